// The resource service's members that touch the custom image element, which lives in this library.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wuseless-cast"
#endif
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <atomic>
#include <memory>

#include "core/binding/Errors.h"
#include "platform/engine/Log.h"
#include "core/host/ResourceManager.h"
#include "platform/assets/Fetchables.h"
#include "platform/engine/RectTransform.h"
#include "platform/web/WebRequest.h"
#include "ui/BaseImage.h"

namespace VozIrarozari {

namespace {
// Decodes an image within the caps; null when it is too large or does not decode.
std::shared_ptr<cp::engine::Texture2D> Decode(const std::string& bytes, int width, int height) {
  int w = 0, h = 0, channels = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int n = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(data, n, &w, &h, &channels)) return nullptr;
  if (w <= 0 || h <= 0 || w > ResourceManager::kMaxImageSide || h > ResourceManager::kMaxImageSide) {
    cp::engine::EngineLog::Warning("OBX1B429 image is too large: " + std::to_string(w) + "x" + std::to_string(h));
    return nullptr;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, n, &w, &h, &channels, 4),
                                                    stbi_image_free);
  if (!pixels) return nullptr;
  auto texture = std::make_shared<cp::engine::Texture2D>(width, height);
  std::vector<cp::engine::Color32> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Decoded rows run top to bottom; texture rows bottom to top.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const stbi_uc* p = pixels.get() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4;
      out[static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) + x] = {p[0], p[1], p[2], p[3]};
    }
  texture->Reinitialize(w, h, std::move(out));
  return texture;
}
}  // namespace

cp::engine::Routine ResourceManager::EnginexWebRequestGetData(BaseImage* _imageComp, std::optional<std::string> _url) {
  cp::engine::Ref<BaseImage> image(_imageComp);
  const std::string url = _url.value_or("");
  // Only web addresses: the web stand-in would also read local files by path.
  std::unique_ptr<cp::web::WebRequest> request = cp::web::WebRequest::Get(cp::assets::Fetchables::ShouldUseWebRequest(url) ? url : "refused:" + url);
  auto options = cp::web::DefaultOptions();
  options.maxMemoryBody = kMaxImageBytes;
  request->SetOptions(options);
  request->Send();
  while (!request->IsDone()) co_await cp::engine::NextFrame{};
  if (request->GetResult() == cp::web::Result::ConnectionError ||
      request->GetResult() == cp::web::Result::ProtocolError) {
    cp::engine::EngineLog::Info("OBX1B429 request is network error");
    co_return;
  }
  if (request->GetResult() != cp::web::Result::Success) {
    cp::engine::EngineLog::Info("OBX1B429 download handler is not done");
    co_return;
  }
  const std::string& bytes = request->GetText();
  const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 8)));
  const ImageType type = GetImgType(&header);
  if (type != ImageType::Png && type != ImageType::Jpg && type != ImageType::Bmp) co_return;
  auto* target = image.Get();
  if (!target) co_return;
  int width = 0, height = 0;
  if (auto* rect = target->Node() ? target->Node()->GetComponent<cp::engine::RectTransform>() : nullptr) {
    width = static_cast<int>(rect->GetRect().width);
    height = static_cast<int>(rect->GetRect().height);
  }
  auto texture = Decode(bytes, width, height);
  if (!texture) co_return;
  static std::atomic<int> counter{0};
  const std::string name = "downloaded-image-" + std::to_string(counter.fetch_add(1));
  cp::engine::Texture2D::Register(name, texture);
  auto sprite = std::make_shared<cp::ui::Sprite>();
  sprite->texture = name;
  sprite->textureObject = texture;
  sprite->width = static_cast<float>(texture->width());
  sprite->height = static_cast<float>(texture->height());
  target->sprite(sprite);
}

std::shared_ptr<RoutineObject> ResourceManager::EnginexWebRequestGetDataObject(BaseImage* _imageComp,
                                                                              std::optional<std::string> _url) {
  return std::make_shared<RoutineObject>(EnginexWebRequestGetData(_imageComp, std::move(_url)));
}

void ResourceManager::ChangeImgColor(BaseImage* _imageComp, cp::engine::Color _color) {
  if (!cp::engine::Alive(_imageComp)) throw Jaspel::NullReferenceException();
  _imageComp->color(_color);
}

}  // namespace VozIrarozari
