// The resource service's members that touch the custom image element, which lives in this library.

#include <atomic>
#include <memory>

#include "core/binding/Errors.h"
#include "platform/engine/ImageCodec.h"
#include "platform/engine/Log.h"
#include "core/host/ResourceManager.h"
#include "platform/assets/Fetchables.h"
#include "platform/engine/RectTransform.h"
#include "platform/web/WebRequest.h"
#include "ui/BaseImage.h"

namespace VozIrarozari {

namespace {
// Decodes an image within the caps; null when it is too large or does not decode.
std::shared_ptr<cp::engine::Texture2D> Decode(const std::string& bytes) {
  bool tooLarge = false;
  auto texture = cp::engine::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                         {ResourceManager::kMaxImageSide}, &tooLarge);
  if (tooLarge) {
    int w = 0, h = 0;
    cp::engine::ImageSize(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), w, h);
    cp::engine::EngineLog::Warning("OBX1B429 image is too large: " + std::to_string(w) + "x" + std::to_string(h));
  }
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
  if (request->GetResult() == cp::web::Result::ConnectionError) {
    cp::engine::EngineLog::Info("OBX1B429 request is network error");
    co_return;
  }
  // An answer with an error status is still a downloaded body: its bytes are sniffed like any other.
  if (request->GetResult() != cp::web::Result::Success && request->GetResult() != cp::web::Result::ProtocolError) {
    cp::engine::EngineLog::Info("OBX1B429 download handler is not done");
    co_return;
  }
  const std::string& bytes = request->GetText();
  const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 8)));
  const ImageType type = GetImgType(&header);
  if (type != ImageType::Png && type != ImageType::Jpg && type != ImageType::Bmp) co_return;
  auto* target = image.Get();
  if (!target) co_return;
  auto texture = Decode(bytes);
  if (!texture) co_return;
  static std::atomic<int> counter{0};
  const std::string name = "downloaded-image-" + std::to_string(counter.fetch_add(1));
  cp::engine::Texture2D::Register(name, texture);
  target->sprite(cp::ui::Sprite::Create(
      texture, {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())}));
}

std::shared_ptr<RoutineObject> ResourceManager::EnginexWebRequestGetDataObject(BaseImage* _imageComp,
                                                                              std::optional<std::string> _url) {
  return std::make_shared<RoutineObject>(EnginexWebRequestGetData(_imageComp, std::move(_url)));
}

}  // namespace VozIrarozari
