#include "platform/engine/Texture.h"

#include <atomic>
#include <map>
#include <stdexcept>

namespace cp::engine {

namespace {
std::atomic<std::int64_t> g_nextNative{0x10000};
std::mutex g_mutex;
std::map<std::string, std::weak_ptr<Texture2D>>& Names() {
  static std::map<std::string, std::weak_ptr<Texture2D>> names;
  return names;
}
}  // namespace

Texture2D::Texture2D(int width, int height)
    : width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)),
      native_(g_nextNative.fetch_add(0x100)) {}

void Texture2D::SetPixels32(std::vector<Color32> pixels) {
  if (pixels.size() != pixels_.size()) throw std::invalid_argument("Texture2D: wrong number of pixels");
  pixels_ = std::move(pixels);
}

void Texture2D::Reinitialize(int width, int height, std::vector<Color32> pixels) {
  if (width < 0 || height < 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw std::invalid_argument("Texture2D: wrong number of pixels");
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
}

void Texture2D::Register(const std::string& name, const std::shared_ptr<Texture2D>& texture) {
  std::lock_guard lock(g_mutex);
  Names()[name] = texture;
}

std::shared_ptr<Texture2D> Texture2D::Find(const std::string& name) {
  std::lock_guard lock(g_mutex);
  auto it = Names().find(name);
  return it == Names().end() ? nullptr : it->second.lock();
}

}  // namespace cp::engine
