#pragma once
// Scene components that adapt the UI to the device on their own, and a few small behaviours the scenes carry.
// Each acts only at its wake, start, enable or per-frame moments, from the fields the scene sets.
#include <memory>
#include <string>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/host/JsBehaviour.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Event.h"
#include "platform/ui/Image.h"

// Insets the UI horizontally, symmetrically, by the larger side of the safe area; devices known to hide their
// notch from the safe area get a fixed inset.
class SafeAreaAdapter : public cp::engine::Component {
 public:
  cp::engine::Ref<cp::engine::RectTransform> rectTransform;
  static std::vector<std::string> SpecialDevices;
  static int32_t SafeX;

  void AdaptSafeArea();
  cp::engine::Rect GetSafeArea() const;
  bool IsSpecialDevice() const;
  bool IsXXXDevice(const std::string& device) const;

  void Start() override;
};

// Enlarges a background uniformly until it covers its parent.
class CSBGScale : public cp::engine::Component {
 public:
  cp::engine::Ref<cp::ui::Image> mBG;
  void Awake() override;
  void Start() override;
  static float CoverScale(float srcWidth, float srcHeight, float destWidth, float destHeight);
};

class BackgroundAdapter : public cp::engine::Component {
 public:
  std::vector<cp::engine::RectTransform*> m_Rect;
  void Start() override { Adapt(); }
  void OnEnable() override { Adapt(); }
  void OnRectTransformDimensionsChange() override { Adapt(); }

 private:
  void Adapt();
  void Resize(cp::engine::RectTransform*) {}
};

// The Android back key leaves the app through the Android side.
class GlobalSystemKeyHandler : public cp::engine::Component {
 public:
  void Update() override;
};

class ToggleItem : public cp::engine::Component {
 public:
  cp::engine::Ref<cp::ui::Toggle> toggle;
  cp::engine::Ref<cp::engine::Scenode> toggleOnGo;
  cp::engine::Ref<cp::engine::Scenode> toggleOffGo;
  cp::engine::Ref<cp::ui::Text> toggleText;
  cp::engine::Color onColor{1, 1, 1, 1}, offColor{1, 1, 1, 1};
  void Start() override;
  void onToggleChanged(bool value);
};

class MaskAdapter : public cp::engine::Component {
 public:
  cp::engine::Ref<cp::ui::Button> maskButton;
  void Awake() override;
};

// Removes the in-game debug console that development scenes carry.
class InGameConsole : public cp::engine::Component {
 public:
  static constexpr const char* kConsoleChild = "IngameDebugConsole";
  void Awake() override;
};

// Outlines raycast targets in the editor; nothing in a player.
class DrawRaycastTarget : public cp::engine::Component {
 public:
  cp::engine::Color colorDebug{1, 0, 0, 1};
  static cp::engine::Vector3 fourCorners[4];
};

namespace VozIrarozari::UIScaleHelper {
class UIScaleHelper : public cp::engine::Component {
 public:
  std::vector<std::shared_ptr<VozIrarozari::Obj2JS>> m_lstObj2JS;
  static cp::engine::Vector3 s_scalePCUI;
};
}  // namespace VozIrarozari::UIScaleHelper

namespace VozIrarozari {

class AspectRatioController : public cp::engine::Component {
 public:
  static AspectRatioController* Instance() { return s_AspectRatioController; }
  static AspectRatioController* s_AspectRatioController;

  Jaspel::Action<int32_t, int32_t, bool> jsOnResolutionChange;
  Jaspel::Action<> jsOnCloseWindow;
  Jaspel::Action<> DoMaximize;
  cp::ui::Event<int32_t, int32_t, bool> resolutionChangedEvent;
  bool allowFullscreen = true;
  float aspectRatioWidth = 16, aspectRatioHeight = 9;
  int32_t minWidthPixel = 512, minHeightPixel = 512, maxWidthPixel = 2048, maxHeightPixel = 2048;
  float MinAspectRatioWidth = 4, MinAspectRatioHeight = 3, MaxAspectRatioWidth = 21, MaxAspectRatioHeight = 9;
  float aspect = 1.0f;
  int32_t setWidth = -1, setHeight = -1;
  bool wasFullscreenLastFrame = false, started = false;
  int32_t pixelHeightOfCurrentScreen = 1960, pixelWidthOfCurrentScreen = 1080;
  bool isMaximizedWindow = false, quitStarted = false;

  void SetAspectRatio(float newAspectWidth, float newAspectHeight, bool apply);
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace VozIrarozari
