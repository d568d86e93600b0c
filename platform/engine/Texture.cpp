/*
 * Stores texels as a flat byte array, row after row, and converts to and from Color32 at the
 * edges. Beside the pixels runs a mutex-guarded registry from names to weak references. Each
 * texture also remembers its own names, so that its destructor can remove the entries without
 * searching the whole map.
 */
#include "platform/engine/Texture.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <stdexcept>

namespace cp::engine {

namespace {
// Handles are unique within the process and 0x100 apart: 0x10000, then 0x10100. The atomic counter
// lets textures be created on several threads.
std::atomic<std::int64_t> g_nextNative{0x10000};
// Never destroyed: a texture kept by a static may go after them at exit.
std::mutex& g_mutex = *new std::mutex;
std::map<std::string, std::weak_ptr<Texture2D>>& Names() {
  static auto* names = new std::map<std::string, std::weak_ptr<Texture2D>>;
  return *names;
}
// Widens before multiplying, so large sizes do not overflow int. Callers must rule out negative
// values first.
std::size_t Area(int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h); }
}  // namespace

// Negative sizes become 0, giving an empty texture. The byte array is sized through Bpp(), which
// reads format_, so format_ must stay declared before data_.
Texture2D::Texture2D(int width, int height, TextureFormat format)
    : width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      format_(format),
      data_(Area(width_, height_) * Bpp()),
      native_(g_nextNative.fetch_add(0x100)) {}

std::vector<Color32> Texture2D::GetPixels32() const {
  std::vector<Color32> out(Area(width_, height_));
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out[Area(y, width_) + static_cast<std::size_t>(x)] = Texel(x, y);
  return out;
}

void Texture2D::SetPixels32(std::vector<Color32> pixels) {
  if (pixels.size() != Area(width_, height_)) throw std::invalid_argument("Texture2D: wrong number of pixels");
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const Color32 c = pixels[i];
    if (format_ == TextureFormat::Alpha8) {
      data_[i] = c.a;
    } else {
      std::uint8_t* p = &data_[i * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  }
}

void Texture2D::Reinitialize(int width, int height, std::vector<Color32> pixels) {
  // Checked before anything is changed, so a failed call leaves the old image intact. The format
  // stays as it was created.
  if (width < 0 || height < 0 || pixels.size() != Area(width, height))
    throw std::invalid_argument("Texture2D: wrong number of pixels");
  width_ = width;
  height_ = height;
  data_.assign(Area(width, height) * Bpp(), 0);
  SetPixels32(std::move(pixels));
}

bool Texture2D::SetRawRegion(int x, int y, int w, int h, const std::uint8_t* bytes, std::size_t size) {
  // Comparing w with width_ - x avoids the overflow that x + w could have.
  if (x < 0 || y < 0 || w < 0 || h < 0 || w > width_ - x || h > height_ - y) return false;
  const std::size_t row = static_cast<std::size_t>(w) * Bpp();
  if (size < row * static_cast<std::size_t>(h)) return false;
  for (int j = 0; j < h; ++j) {
    // In an RGBA texture 4 wide, a block at (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const std::size_t dst = (Area(y + j, width_) + static_cast<std::size_t>(x)) * Bpp();
    std::copy_n(bytes + row * static_cast<std::size_t>(j), row, data_.begin() + static_cast<std::ptrdiff_t>(dst));
  }
  return true;
}

const std::shared_ptr<Texture2D>& Texture2D::whiteTexture() {
  static const std::shared_ptr<Texture2D> white = [] {
    auto t = std::make_shared<Texture2D>(4, 4);
    t->SetPixels32(std::vector<Color32>(16, Color32{255, 255, 255, 255}));
    return t;
  }();
  return white;
}

Texture2D::~Texture2D() {
  if (names_.empty()) return;
  std::lock_guard lock(g_mutex);
  for (const auto& name : names_) {
    // The weak references to this texture have expired by the time its destructor runs, which
    // tells its own entries from those reused for a live texture.
    auto it = Names().find(name);
    // Expired: it named this texture (a name given to another texture since holds that one).
    if (it != Names().end() && it->second.expired()) Names().erase(it);
  }
}

// A name already in use passes to the new texture. A null texture keeps the name in the registry,
// but Find then returns null for it.
void Texture2D::Register(const std::string& name, const std::shared_ptr<Texture2D>& texture) {
  std::lock_guard lock(g_mutex);
  Names()[name] = texture;
  if (texture) texture->names_.push_back(name);
}

std::size_t Texture2D::RegisteredNames() {
  std::lock_guard lock(g_mutex);
  return Names().size();
}

std::shared_ptr<Texture2D> Texture2D::Find(const std::string& name) {
  std::lock_guard lock(g_mutex);
  auto it = Names().find(name);
  // The caller gets a shared reference that keeps the texture alive, or null if it is already
  // gone.
  return it == Names().end() ? nullptr : it->second.lock();
}

}  // namespace cp::engine
