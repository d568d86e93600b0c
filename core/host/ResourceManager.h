#pragma once
// The resource service scripts use for content: script module texts and the sub-game list from the asset-delivery
// system, asset and scene loads, memory release, image sniffing and downloaded images, and a few tween and
// texture helpers. The members that touch the custom image element are defined in the UI library (ui/), which
// holds that element.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/HostLists.h"
#include "core/binding/HostType.h"
#include "core/binding/TextMaps.h"
#include "core/host/Singleton.h"
#include "platform/assets/Catalogue.h"
#include "platform/assets/Fetchables.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Tween.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"

namespace VozIrarozari {

class BaseImage;

class IJSScriptSniffer {
 public:
  virtual ~IJSScriptSniffer() = default;
  virtual void NotifyJSCodeState(bool bReady) = 0;
};

// The tweens scripts get from the resource service are the engine's.
using Tweener = cp::engine::Tweener;

// The handle of a load of several text assets (a key or a label).
class TextAssetListHandle {
 public:
  struct State {
    cp::assets::AsyncOperationStatus status = cp::assets::AsyncOperationStatus::None;
    std::vector<std::shared_ptr<const cp::assets::TextAsset>> result;
    std::string exception;
  };
  TextAssetListHandle() = default;
  explicit TextAssetListHandle(std::shared_ptr<State> s) : s_(std::move(s)) {}
  bool IsValid() const { return s_ != nullptr; }
  bool IsDone() const { return s_ && s_->status != cp::assets::AsyncOperationStatus::None; }
  cp::assets::AsyncOperationStatus Status() const { return s_ ? s_->status : cp::assets::AsyncOperationStatus::None; }
  const std::vector<std::shared_ptr<const cp::assets::TextAsset>>* Result() const { return s_ ? &s_->result : nullptr; }

 private:
  std::shared_ptr<State> s_;
};

// A routine not yet started, as scripts hold it; starting it hands it to the component once.
class RoutineObject {
 public:
  explicit RoutineObject(cp::engine::Routine r) : routine_(std::move(r)) {}
  // Empty after the first take.
  cp::engine::Routine Take() { return std::move(routine_); }

 private:
  cp::engine::Routine routine_;
};

class ResourceManager : public Singleton<ResourceManager> {
 public:
  struct Game {
    std::string name;
    std::string gameid;
  };
  struct Games {
    std::vector<Game> datas;
  };
  enum class ImageType { Null = 0, Png = 1, Jpg = 2, Gif = 3, Bmp = 4 };
  // Caps of a downloaded image, checked before it is decoded.
  static constexpr std::size_t kMaxImageBytes = 16u << 20;
  static constexpr int kMaxImageSide = 4096;

  using OperationHandle = cp::assets::AsyncOperationHandle<cp::assets::Asset>;

  using StringMap = std::map<std::string, std::string>;
  std::shared_ptr<StringMap> JSTextAssetsDic = std::make_shared<StringMap>();
  using GameList = Jaspel::HostList<std::shared_ptr<Game>>;
  std::shared_ptr<GameList> games = std::make_shared<GameList>();

  const TextAssetListHandle& JSHandle() const { return JSHandle_; }
  void SetJsScriptSniffer(std::shared_ptr<IJSScriptSniffer> _sniffer) { jsScriptSniffer = std::move(_sniffer); }
  const std::shared_ptr<IJSScriptSniffer>& JsScriptSniffer() const { return jsScriptSniffer; }

  // Loads every text asset of the key or label into JSTextAssetsDic; completes at a later frame. A load that
  // finds nothing (or fails) calls back false and leaves the sniffer not ready.
  void LoadJSScript(const std::optional<std::string>& filepath, Jaspel::Action<bool> callback);
  // Loads and parses "games.json"; false when it is missing, not a text asset, or malformed.
  void LoadGamesJson(const std::optional<std::string>& filepath, Jaspel::Action<bool> callback);

  static OperationHandle LoadAssetAsync(const std::optional<std::string>& name);
  static void Release(OperationHandle opHandle) { (void)opHandle; }
  static void LoadScene(const std::optional<std::string>& name);
  static void UnloadUnusedAssets();
  static void GCCollect();
  static void UnloadAllAssetBundles(bool unloadAllObjects);
  static void AnimSetDelay(const std::shared_ptr<Tweener>& t, float time);
  static void AnimSetKill(const std::shared_ptr<Tweener>& t);
  static std::shared_ptr<Tweener> TransformAnimLocalMove(cp::engine::Scenode* target, cp::engine::Vector3 endValue,
                                                         float duration);
  static ImageType GetImgType(const std::shared_ptr<std::vector<std::uint8_t>>& header);
  static ImageType GetImgType(const std::vector<std::uint8_t>* header);
  // Defined in the UI library.
  static cp::engine::Routine EnginexWebRequestGetData(BaseImage* _imageComp, std::optional<std::string> _url);
  // The same routine as an object scripts hold until they start it (Component.StartCoroutine).
  static std::shared_ptr<class RoutineObject> EnginexWebRequestGetDataObject(BaseImage* _imageComp,
                                                                              std::optional<std::string> _url);
  static void ChangeImgColor(cp::ui::Image* _imageComp, cp::engine::Color _color);
  static void CallJsEnvReleaseFunctionsAndObjects();
  static void FlipTexture(std::shared_ptr<cp::engine::Texture>& texture);
  static std::int32_t GetRawImageTextureID(cp::ui::RawImage* rawimage);

 private:
  TextAssetListHandle JSHandle_;
  std::shared_ptr<IJSScriptSniffer> jsScriptSniffer;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::ResourceManager, "VozIrarozari.ResourceManager");
JASPEL_INTERFACE(VozIrarozari::IJSScriptSniffer, "VozIrarozari.IJSScriptSniffer");
JASPEL_CLASS(cp::engine::Tweener, "VozIrarozari.Tweener");
JASPEL_CLASS(VozIrarozari::RoutineObject, "System.Collections.IEnumerator");
JASPEL_NESTED_CLASS(VozIrarozari::ResourceManager::Game, VozIrarozari::ResourceManager, "Game");
JASPEL_HOST_LIST(VozIrarozari::ResourceManager::GameList,
             "System.Collections.Generic.List`1[VozIrarozari.ResourceManager+Game]");
JASPEL_NESTED_ENUM(VozIrarozari::ResourceManager::ImageType, VozIrarozari::ResourceManager, "ImageType");
JASPEL_STRUCT(VozIrarozari::ResourceManager::OperationHandle, "cp.assets.AsyncOperationHandle`1[cp.assets.Asset]");
JASPEL_STRUCT(VozIrarozari::TextAssetListHandle,
              "cp.assets.AsyncOperationHandle`1[System.Collections.Generic.IList`1[cp.assets.TextAsset]]");
JASPEL_CLASS(cp::engine::Texture, "cp.engine.Texture", cp::engine::Object);
JASPEL_CLASS(cp::engine::Texture2D, "cp.engine.Texture2D", cp::engine::Texture);
JASPEL_CLASS(cp::ui::RawImage, "cp.ui.RawImage", cp::engine::Component);
JASPEL_CLASS(cp::assets::Fetchables, "cp.assets.Fetchables");
