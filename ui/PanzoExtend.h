#pragma once
// The static UI helpers that scripts call: text, colour and layout shortcuts, styled text, a clip rectangle, the
// shared gray material, screen geometry, saving a render texture, and remote images with a disk cache (in the
// temporary cache folder, named by the upper-case hex MD5 of the address) and a memory cache of decoded textures.
// Main thread only; the asynchronous members continue on the main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/binding/Delegate.h"
#include "core/binding/HostType.h"
#include "core/host/ResourceManager.h"
#include "platform/engine/Math.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Material.h"
#include "platform/ui/RenderTexture.h"
#include "platform/ui/StyledText.h"
#include "ui/BaseImage.h"
#include "ui/Task.h"

namespace VozIrarozari {

class PanzoExtend {
 public:
  using Url = std::optional<std::string>;
  using Callback = Jaspel::Action<bool, std::string>;
  using Callback3 = Jaspel::Action<bool, std::string, std::string>;
  using TextureCallback = std::function<void(const std::shared_ptr<cp::engine::Texture2D>&)>;

  // Bounds on what a download may be: its body, and each side of the image (checked before decoding).
  static constexpr std::uint64_t kMaxImageBytes = 16u << 20;
  static constexpr int kMaxImageSide = 4096;
  static constexpr long kTimeoutMs = 10000;

  static std::int32_t MaxCacheTextureCount;

  static void SetTextWithEllipisi(cp::ui::Text* textComponent, const Url& str);
  static void ForceRebuildLayoutImmediate(cp::engine::Scenode* transform);
  static void GridLayoutGroupSetRowCount(cp::engine::Scenode* transform, std::int32_t row);
  static void GridLayoutGroupSetColumnCount(cp::engine::Scenode* transform, std::int32_t column);
  static void SetTextColor(cp::ui::Text* text, const Url& color);
  static void SetImageColor(cp::ui::Image* img, const Url& color);
  static cp::engine::Color GetColor(const Url& color);
  static void SetTextContent4StyledText(cp::engine::Scenode* transform, const Url& context);
  static void SetTextContentAndSetInfo4StyledText(cp::engine::Scenode* transform, const Url& context,
                                                  std::shared_ptr<cp::ui::Material> material, std::int32_t fontsize);
  static void SetHorLayoutWidth(cp::engine::Scenode* transform, std::int32_t width);
  static void SetImageGrandientContent(cp::engine::Scenode* transform, cp::engine::Color color1,
                                       cp::engine::Color color2, float angle);
  static void SetInputsCallback(cp::engine::Scenode* transform, Jaspel::Action<std::string> confirmAction,
                                Jaspel::Action<std::string> completeAction);
  static void SetClipMask(cp::engine::RectTransform* mask, const std::shared_ptr<cp::ui::Material>& mat);
  static std::string GetTextContent4StyledText(cp::engine::Scenode* transform);
  static Task HttpGet(BaseImage* image, Url url, Callback callback);
  static Task HttpGet(cp::ui::Image* image, Url url, Callback callback);
  static Task HttpGet(Url url, Callback3 callback);
  static void DeleteHttpGetTempImage(const Url& url);
  static std::string GetTempImageFullName(const Url& url);
  static cp::engine::Vector2 GetDeviceResolution();
  static void SaveShareCodeRenderTextureImage(cp::ui::RenderTexture* rt, Callback3 callback);
  static Task SetGray(cp::ui::Graphic* graphic, bool isGray);
  static void ClickOnInputsComponent(cp::engine::Scenode* go);
  static void SetButtonInteractable(cp::ui::Button* button, bool interactable);
  static cp::engine::Rect RectTransformToScreenSpace(cp::engine::RectTransform* transform);
  static cp::engine::Rect PixelAdjustRect(cp::engine::RectTransform* rectTrans, cp::ui::Canvas* canvas);
  static void ClearCacheTexture(bool unloadUnused);
  // The pull-to-refresh control on `go`: its refresh callback, and whether it is enabled. Without a control an
  // error is logged and nothing changes.
  static void SetPullToRefreshCallback(cp::engine::Scenode* go, const Jaspel::Action<>& callback = nullptr);
  static void SetUIPullToRefreshControlComponentStatus(cp::engine::Scenode* go, bool isEnabled);

  static constexpr const char* kGrayShader = "Assets/FetchableResources/Common/Shader/UIGrayEffect.shader";
  static constexpr int kHideAndDontSave = 61;

  // Private helpers (the custom image's download uses them too).
  // Loads the shared gray material once (it stays none when the asset is no shader).
  static Task GetGrayMaterialAsync();
  static std::shared_ptr<cp::ui::Material> GrayMaterial();
  static Task HttpGetInternal(Url url, TextureCallback textureCallback, Callback callback);
  static std::string GetMd5Hash(const std::string& text);
  static void CacheTexture(const std::shared_ptr<cp::engine::Texture2D>& texture, const std::string& name);
  static bool ExistCacheTexture(const std::string& name);
  static std::shared_ptr<cp::engine::Texture2D> GetTextureFromCache(const std::string& name);
  // The decoded image, cached; null (nothing cached) when the bytes do not decode within the bounds.
  static std::shared_ptr<cp::engine::Texture2D> NewTexture2D(const std::string& name, const std::string& bytes);
  static std::size_t CachedTextureCount();
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::PanzoExtend, "VozIrarozari.PanzoExtend");
JASPEL_CLASS(cp::ui::Text, "cp.ui.Text", cp::ui::MaskableGraphic);
JASPEL_CLASS(cp::ui::Button, "cp.ui.Button", cp::engine::Component);
JASPEL_CLASS(cp::ui::Canvas, "cp.ui.Canvas", cp::engine::Component);
JASPEL_CLASS(cp::ui::Material, "cp.ui.Material", cp::engine::Object);
JASPEL_CLASS(cp::ui::RenderTexture, "cp.ui.RenderTexture", cp::engine::Texture);
