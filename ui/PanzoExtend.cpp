/*
 * Fetches images by URL for UI images and gathers small helpers for layout, text, colour and
 * screen geometry. HttpGet wraps the target image in a callback and hands over to HttpGetInternal,
 * which tries the texture map in memory, then the file in the temporary folder, then the network.
 * Files and textures share one name, the MD5 of the URL plus an extension chosen from the image's
 * leading bytes. The texture map and the hash memo are process-wide and have no lock, so the
 * functions that touch them must run on one thread.
 */
#include "ui/PanzoExtend.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "core/binding/Errors.h"
#include "core/host/Log.h"
#include "core/host/ResourceManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/ColorUtility.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Utf8Text.h"
#include "platform/web/WebRequest.h"
#include "ui/ImageDecode.h"

namespace VozIrarozari {

using cp::engine::EngineLog;
using cp::engine::Texture2D;
using Type = ResourceManager::ImageType;

// Reaching this count empties the whole map instead of dropping one entry: with 20 held, storing
// the next texture leaves just that one. A value of zero or less clears before each store.
std::int32_t PanzoExtend::MaxCacheTextureCount = 20;

namespace {

std::map<std::string, std::shared_ptr<Texture2D>>& CacheTextures() {
  static std::map<std::string, std::shared_ptr<Texture2D>> m;
  return m;
}
// Maps a text to its digest. Entries stay for the life of the process and cannot go stale, since
// the same text gives the same digest.
std::map<std::string, std::string>& CacheMd5Hashs() {
  static std::map<std::string, std::string> m;
  return m;
}

std::string CacheFolder() { return cp::engine::Application::TemporaryCachePath(); }

const std::string& Need(const PanzoExtend::Url& s, const char* name) {
  // Only a missing string is refused; an empty one passes. The returned reference points into the
  // argument and lives no longer than it.
  if (!s) throw Jaspel::ArgumentNullException(name);
  return *s;
}

Type KindOf(const std::string& bytes) {
  // At most 8 leading bytes are copied, and the minimum keeps a shorter body from being read past
  // its end.
  const std::vector<std::uint8_t> header(bytes.begin(),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 8)));
  return ResourceManager::GetImgType(&header);
}
// A null result also means that the kind is not accepted. A GIF is recognised and named in
// messages but has no extension, so it is refused. The extensions here must match the ones
// GetTempImageFullName looks for, or saved files would not be found again.
const char* Extension(Type t) { return t == Type::Png ? ".png" : t == Type::Jpg ? ".jpg" : t == Type::Bmp ? ".bmp" : nullptr; }
const char* KindName(Type t) {
  switch (t) {
    case Type::Png: return "Png";
    case Type::Jpg: return "Jpg";
    case Type::Gif: return "Gif";
    case Type::Bmp: return "Bmp";
    default: return "Null";
  }
}

bool IsWebAddress(const std::string& url) {
  auto starts = [&](const char* p) {
    const std::size_t n = std::char_traits<char>::length(p);
    // The length is checked before any character is indexed. Letters of the URL are lowered before
    // the comparison, so the prefixes passed in must be lower case.
    if (url.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

// Reads a cache file; empty when it is missing, unreadable or larger than any accepted download.
std::string ReadCacheFile(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The size is tested before any content is loaded; a file of exactly the limit is still read.
  if (ec || size > PanzoExtend::kMaxImageBytes) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Written under a temporary name and renamed, so a reader never sees half a file.
void WriteCacheFile(const std::string& path, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  // The process id and the counter keep two writers of the same image from sharing a temporary
  // file. It lies in the target's own folder because a rename cannot cross file systems.
  const std::string tmp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing pushes buffered bytes out so that a write error shows in the test below. The
    // enclosing block then closes the file before it is renamed.
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      throw std::runtime_error("cannot write " + path);
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw std::runtime_error("cannot write " + path);
  }
}

std::string NotAnImage(const std::string& url, Type kind, std::size_t length) {
  return "http request fail url error url=" + url + ",type = " + KindName(kind) +
         ", web.downloadHandler.data.Length =" + std::to_string(length);
}

void Call(const PanzoExtend::Callback& cb, bool ok, std::string text) {
  if (cb) cb(ok, std::move(text));
}

// The first active and enabled camera of the loaded scenes, depth first.
cp::engine::Camera* MainCamera() {
  std::function<cp::engine::Camera*(cp::engine::Scenode*)> find = [&](cp::engine::Scenode* n) -> cp::engine::Camera* {
    // An inactive node ends the search of its whole subtree.
    if (!n->ActiveInHierarchy()) return nullptr;
    for (const auto& c : n->Components())
      if (auto* cam = dynamic_cast<cp::engine::Camera*>(c.get()); cam && !cam->IsDestroyed() && cam->Enabled()) return cam;
    for (const auto& child : n->Children())
      if (auto* cam = find(child.get())) return cam;
    return nullptr;
  };
  for (auto* scene : cp::engine::Engine::Get().Scenes())
    for (const auto& root : scene->Roots())
      if (auto* cam = find(root.get())) return cam;
  return nullptr;
}

// The first T on the node or beneath it, depth first, on active nodes only.
template <class T>
T* InChildren(cp::engine::Scenode* node) {
  // A missing node gives null like a failed search, so callers that test just the result do
  // nothing for it.
  if (!cp::engine::Alive(node) || !node->ActiveInHierarchy()) return nullptr;
  if (auto* c = node->GetComponent<T>()) return c;
  for (const auto& child : node->Children())
    if (auto* c = InChildren<T>(child.get())) return c;
  return nullptr;
}

}  // namespace

void PanzoExtend::ForceRebuildLayoutImmediate(cp::engine::Scenode* transform) {
  auto* rect = cp::engine::Alive(transform) ? transform->GetComponent<cp::engine::RectTransform>() : nullptr;
  if (!rect) return;
  try {
    // Direct children that fit themselves to their content are rebuilt first, because the parent's
    // layout depends on their final sizes.
    for (const auto& child : transform->Children()) {
      auto* childRect = child->GetComponent<cp::engine::RectTransform>();
      if (childRect && child->GetComponent<cp::ui::ContentSizeFitter>())
        cp::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(childRect);
    }
  } catch (...) {
    // The parent is still rebuilt when a child fails, and the child's exception then goes on to
    // the caller.
    cp::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    throw;
  }
  cp::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
}

namespace {
void SetGridConstraint(cp::engine::Scenode* transform, cp::ui::GridLayoutGroup::Constraint kind, std::int32_t count) {
  // A missing node throws, while a node without a grid is left alone.
  if (!cp::engine::Alive(transform)) throw Jaspel::NullReferenceException();
  if (auto* grid = transform->GetComponent<cp::ui::GridLayoutGroup>()) {
    grid->constraint = kind;
    grid->constraintCount = count;
  }
}
}  // namespace

void PanzoExtend::GridLayoutGroupSetRowCount(cp::engine::Scenode* transform, std::int32_t row) {
  SetGridConstraint(transform, cp::ui::GridLayoutGroup::Constraint::FixedRowCount, row);
}

void PanzoExtend::GridLayoutGroupSetColumnCount(cp::engine::Scenode* transform, std::int32_t column) {
  SetGridConstraint(transform, cp::ui::GridLayoutGroup::Constraint::FixedColumnCount, column);
}

void PanzoExtend::SetTextContent4StyledText(cp::engine::Scenode* transform, const Url& context) {
  EngineLog::Info("OBX1B429 SetTextContent4StyledText");
  // Changes the first styled text found on active nodes; a missing string clears it.
  if (auto* styled = InChildren<cp::ui::StyledText>(transform)) styled->text = context.value_or("");
}

void PanzoExtend::SetTextContentAndSetInfo4StyledText(cp::engine::Scenode* transform, const Url& context,
                                                      std::shared_ptr<cp::ui::Material> material, std::int32_t fontsize) {
  EngineLog::Info("OBX1B429 SetTextContentAndSetInfo4StyledText");
  auto* styled = InChildren<cp::ui::StyledText>(transform);
  if (!styled) return;
  styled->text = context.value_or("");
  // A null material and a font size of 0 both mean keep the current one, whereas the text is
  // replaced even when the string is missing.
  if (material) styled->fontMaterial = std::move(material);
  if (fontsize != 0) styled->fontSize = static_cast<float>(fontsize);
}

std::string PanzoExtend::GetTextContent4StyledText(cp::engine::Scenode* transform) {
  auto* styled = InChildren<cp::ui::StyledText>(transform);
  // An empty result can mean either an empty text or that no styled text was found.
  return styled ? styled->text : "";
}

void PanzoExtend::SetHorLayoutWidth(cp::engine::Scenode* transform, std::int32_t width) {
  if (auto* element = InChildren<cp::ui::LayoutElement>(transform)) element->preferredWidth = static_cast<float>(width);
}

cp::engine::Rect PanzoExtend::PixelAdjustRect(cp::engine::RectTransform* rectTrans, cp::ui::Canvas*) {
  if (!cp::engine::Alive(rectTrans)) throw Jaspel::NullReferenceException();
  // The stand-in's canvases are not pixel-perfect, so the rect is not snapped to pixels.
  return rectTrans->GetRect();
}

void PanzoExtend::SetTextWithEllipisi(cp::ui::Text* textComponent, const Url& str) {
  if (!cp::engine::Alive(textComponent)) throw Jaspel::NullReferenceException();
  const std::string& s = Need(str, "str");
  auto* rect = textComponent->Node()->GetComponent<cp::engine::RectTransform>();
  // The string is laid out in the component's current rect, so the cut depends on its size at the
  // time of the call. A later resize does not repeat it.
  auto settings = textComponent->GetGenerationSettings(rect ? rect->Size() : cp::engine::Vector2{});
  auto& generator = textComponent->cachedTextGenerator();
  generator.Populate(s, settings);
  // Counting is done in code points, not bytes, so a cut cannot split a multi-byte character. If 7
  // of 10 characters are visible, the text becomes the first 7 followed by three dots; a negative
  // count is treated as 0 and leaves just the dots.
  const std::u32string chars = cp::ui::DecodeUtf8(s);
  const int count = generator.characterCountVisible();
  if (static_cast<std::size_t>(std::max(count, 0)) < chars.size())
    textComponent->SetText(cp::ui::EncodeUtf8(std::u32string_view(chars).substr(0, static_cast<std::size_t>(std::max(0, count)))) +
                           "...");
  else
    textComponent->SetText(s);
}

void PanzoExtend::SetTextColor(cp::ui::Text* text, const Url& color) {
  cp::engine::Color c;
  // The colour is parsed first, so a string that does not parse returns quietly even when the text
  // component is missing.
  if (cp::ui::ColorUtility::TryParseHtmlString(color.value_or(""), c)) {
    if (!cp::engine::Alive(text)) throw Jaspel::NullReferenceException();
    text->SetColor(c);
  }
}

cp::engine::Color PanzoExtend::GetColor(const Url& color) {
  cp::engine::Color c;
  // The parse result is not tested, so a bad string raises no error here.
  cp::ui::ColorUtility::TryParseHtmlString(color.value_or(""), c);
  return c;
}

void PanzoExtend::SetInputsCallback(cp::engine::Scenode*, Jaspel::Action<std::string>, Jaspel::Action<std::string>) {}

void PanzoExtend::DeleteHttpGetTempImage(const Url&) {}

void PanzoExtend::ClickOnInputsComponent(cp::engine::Scenode*) {}

void PanzoExtend::SetButtonInteractable(cp::ui::Button* button, bool interactable) {
  if (!cp::engine::Alive(button)) throw Jaspel::NullReferenceException();
  button->SetInteractable(interactable);
}

// Returns 32 upper-case hex digits, two for each of the 16 digest bytes: 0x3A gives 3 and then A.
// Cached files are named this way, so changing the format would make existing ones unreachable.
std::string PanzoExtend::GetMd5Hash(const std::string& text) {
  auto& memo = CacheMd5Hashs();
  if (auto it = memo.find(text); it != memo.end()) return it->second;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 failed");
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  memo.emplace(text, out);
  return out;
}

std::string PanzoExtend::GetTempImageFullName(const Url& url) {
  const std::string name = GetMd5Hash(Need(url, "s"));
  EngineLog::Info("OBX1B429 The Checked MD5 File Name = " + name);
  // The URL does not tell the image kind, so each accepted extension is tried and the first file
  // found wins. The result is a bare file name without the folder, and an empty string means none
  // was found. Textures held in memory are not consulted.
  for (const char* ext : {"png", "jpg", "bmp"}) {
    std::error_code ec;
    if (std::filesystem::exists(CacheFolder() + "/" + name + "." + ext, ec)) {
      EngineLog::Info(std::string("OBX1B429 The Checked MD5 File OK[") + ext + "]");
      return name + "." + ext;
    }
  }
  EngineLog::Info("OBX1B429 The Checked MD5 File Fail");
  return "";
}

void PanzoExtend::CacheTexture(const std::shared_ptr<Texture2D>& texture, const std::string& name) {
  if (!texture) return;
  auto& cache = CacheTextures();
  // Room is made before the insert, so the new texture survives the clearing.
  if (static_cast<std::int64_t>(cache.size()) >= MaxCacheTextureCount) ClearCacheTexture(true);
  // An existing entry is kept when the name is taken, and the new texture is not stored.
  if (!cache.emplace(name, texture).second) EngineLog::Error("CacheTexture same name, name = " + name);
  LogSink::WriteLog("PanzoExtend Cache texture current count = " + std::to_string(cache.size()));
}

bool PanzoExtend::ExistCacheTexture(const std::string& name) { return CacheTextures().count(name) != 0; }

std::shared_ptr<Texture2D> PanzoExtend::GetTextureFromCache(const std::string& name) {
  auto& cache = CacheTextures();
  auto it = cache.find(name);
  return it == cache.end() ? nullptr : it->second;
}

std::size_t PanzoExtend::CachedTextureCount() { return CacheTextures().size(); }

void PanzoExtend::ClearCacheTexture(bool unloadUnused) {
  // The map lets go of its textures before the unload runs. Ones still shared by a sprite or a
  // caller stay alive.
  CacheTextures().clear();
  if (unloadUnused) ResourceManager::UnloadUnusedAssets();
  LogSink::WriteLog("PanzoExtend clear texture cache");
}

// Decodes, registers and caches in one step. Bytes that fail to decode return null before anything
// is registered or stored. The name must be the cache file name, since HttpGetInternal looks
// textures up by it.
std::shared_ptr<Texture2D> PanzoExtend::NewTexture2D(const std::string& name, const std::string& bytes) {
  auto texture = DecodeImageBytes(bytes, kMaxImageSide);
  if (!texture) return nullptr;
  Texture2D::Register(name, texture);
  LogSink::WriteLog("PanzoExtend new texture " + name + ", width = " + std::to_string(texture->width()) +
                    ", height = " + std::to_string(texture->height()));
  CacheTexture(texture, name);
  return texture;
}

// The arguments are taken by value because the coroutine can be suspended over many frames, after
// the caller's own variables are gone. Outcomes are reported through the callback: true once a
// texture has been delivered, false with a message for a refused address, a failed request or
// unusable bytes.
Task PanzoExtend::HttpGetInternal(Url urlArg, TextureCallback textureCallback, Callback callback) {
  const std::string url = Need(urlArg, "s");
  std::string fileName = GetTempImageFullName(url);
  if (!fileName.empty()) {
    std::shared_ptr<Texture2D> texture = GetTextureFromCache(fileName);
    if (!texture) {
      const std::string path = CacheFolder() + "/" + fileName;
      const std::string bytes = ReadCacheFile(path);
      // The kind is judged from the content and not from the file's extension. An unaccepted kind
      // and a failed decode both leave the texture null, which leads to the removal below and then
      // to the network.
      if (Extension(KindOf(bytes))) {
        EngineLog::Info("OBX1B429 缓存中标");
        texture = NewTexture2D(fileName, bytes);
      }
      if (!texture) {
        // A broken cache file is dropped and the image fetched again.
        EngineLog::Warning("OBX1B429 the cached file does not decode and is fetched again: " + fileName);
        std::error_code ec;
        std::filesystem::remove(path, ec);
      }
    }
    if (texture) {
      if (textureCallback) textureCallback(texture);
      Call(callback, true, "PanzoExtend HttpGet Succeed");
      co_return;
    }
  }
  std::string failure;
  try {
    if (!IsWebAddress(url)) {
      Call(callback, false, "http request fail url error url=" + url + ", web.error =only http and https addresses are fetched");
      co_return;
    }
    auto request = cp::web::WebRequest::Get(url);
    // The size limit and the timeout are set before Send so that they govern the whole transfer.
    request->SetOptions(cp::web::DefaultOptions());
    request->SetMaxBodyBytes(kMaxImageBytes);
    request->SetTotalTimeoutMs(kTimeoutMs);
    // Completion is polled once a frame, which leaves the main thread free while the transfer
    // runs.
    request->Send();
    while (!request->IsDone()) co_await NextFrameTask{};
    if (request->GetResult() != cp::web::Result::Success) {
      Call(callback, false, "http request fail url error url=" + url + ", web.error =" + request->GetError());
      co_return;
    }
    const std::string& bytes = request->GetText();
    const Type kind = KindOf(bytes);
    if (!Extension(kind)) {
      Call(callback, false, NotAnImage(url, kind, bytes.size()));
      co_return;
    }
    fileName = GetMd5Hash(url) + Extension(kind);
    // Memory is checked again because another request for the same URL may have finished during
    // the wait, or the file may have vanished while its texture stayed cached. A texture found
    // here is used without writing a file.
    std::shared_ptr<Texture2D> texture = GetTextureFromCache(fileName);
    if (!texture) {
      texture = NewTexture2D(fileName, bytes);
      // Bytes that do not decode (or an image past the size bounds) are neither shown nor kept.
      if (!texture) {
        Call(callback, false, NotAnImage(url, kind, bytes.size()));
        co_return;
      }
      // A failed write throws to the handler below before the texture callback runs, so the image
      // is not shown and the callback receives false.
      WriteCacheFile(CacheFolder() + "/" + fileName, bytes);
      EngineLog::Info("OBX1B429 图片已经保存");
    }
    // The texture is delivered first, so the image has been updated by the time the caller hears
    // of success.
    if (textureCallback) textureCallback(texture);
    Call(callback, true, "PanzoExtend HttpGet Succeed");
  } catch (const std::exception& e) {
    failure = "http request fail " + url + "\n" + e.what();
  }
  if (!failure.empty()) {
    // The message was carried out of the handler, so the callback runs after the exception has
    // been dealt with.
    EngineLog::Info(failure);
    Call(callback, false, failure);
  }
}

namespace {
// These two overloads hide the different setter names of the image classes, which lets ShowOn
// serve both.
void ShowSprite(cp::ui::Image& image, std::shared_ptr<cp::ui::Sprite> s) { image.SetSprite(std::move(s)); }
void ShowSprite(BaseImage& image, std::shared_ptr<cp::ui::Sprite> s) { image.sprite(std::move(s)); }

// Shows the fetched texture on the image unless the image is gone or already shows a sprite of that texture.
template <class I>
PanzoExtend::TextureCallback ShowOn(I* image) {
  // The image is held through a Ref and looked up when the texture arrives, because it may be
  // destroyed during the download and a raw pointer would then dangle.
  return [target = cp::engine::Ref<I>(image)](const std::shared_ptr<Texture2D>& texture) {
    I* img = target.Get();
    if (!img || !texture) return;
    // Asking for the same picture again keeps the current sprite instead of making another for the
    // same texture.
    if (img->sprite() && img->sprite()->texture == texture) return;
    ShowSprite(*img, MakeSprite(texture));
  };
}
}  // namespace

Task PanzoExtend::HttpGet(BaseImage* image, Url url, Callback callback) {
  // The raw image pointer is used just to build the callback, before the wait begins.
  co_await HttpGetInternal(std::move(url), ShowOn(image), std::move(callback));
}

Task PanzoExtend::HttpGet(cp::ui::Image* image, Url url, Callback callback) {
  co_await HttpGetInternal(std::move(url), ShowOn(image), std::move(callback));
}

Task PanzoExtend::HttpGet(Url, Callback3) { return Task(); }

cp::engine::Vector2 PanzoExtend::GetDeviceResolution() {
  const auto list = cp::engine::Screen::Resolutions();
  // The first listed mode is the answer, so an empty list has to be refused before front is
  // called.
  if (list.empty()) throw Jaspel::HostError("Index was outside the bounds of the array.");
  const auto& r = list.front();
  EngineLog::Info("OBX1B007 GetDeviceResolution: " + std::to_string(r.width) + " x " + std::to_string(r.height) + " @ " +
                  std::to_string(r.refreshRate) + "Hz");
  return {static_cast<float>(r.width), static_cast<float>(r.height)};
}

cp::engine::Rect PanzoExtend::RectTransformToScreenSpace(cp::engine::RectTransform* transform) {
  if (!cp::engine::Alive(transform)) throw Jaspel::NullReferenceException();
  cp::engine::Vector3 corners[4];
  transform->GetWorldCorners(corners);
  cp::engine::Camera* camera = MainCamera();
  if (!camera) throw Jaspel::NullReferenceException("null reference: there is no main camera");
  // Corners 0 and 2 are diagonal opposites, enough to span the rect. Screen points (100, 50) and
  // (300, 150) give position (100, 50) and size 200 by 100; the size turns negative if the second
  // point lies left of or below the first.
  const cp::engine::Vector3 a = camera->WorldToScreenPoint(corners[0]);
  const cp::engine::Vector3 b = camera->WorldToScreenPoint(corners[2]);
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

}  // namespace VozIrarozari
