#pragma once
// The root of a UI tree. A screen-space overlay canvas covers the screen: its rect is the screen's size divided
// by its scale factor, scaled by that factor and centred on the screen, so world units are screen pixels. A
// camera canvas is placed the same way and reads its points through `worldCamera`; a world-space canvas keeps the
// rect it is given. The scaler sets the scale factor from the screen size.
#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/RectTransform.h"

namespace cp::ui {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "Canvas";
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  cp::engine::Ref<cp::engine::Camera> worldCamera;
  float referencePixelsPerUnit = 100;

  float ScaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float f);
  // Places the canvas's rect over the screen again (screen-space modes).
  void Refresh();
  // The camera that screen points of this canvas go through (null for an overlay).
  cp::engine::Camera* EventCamera() const { return renderMode == RenderMode::ScreenSpaceOverlay ? nullptr : worldCamera; }
  // The nearest canvas at or above the node.
  static Canvas* Of(const cp::engine::Scenode* node);

  void Awake() override { Refresh(); }
  void LateUpdate() override { Refresh(); }
  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override {
    auto copy = std::make_shared<Canvas>();
    copy->renderMode = renderMode;
    copy->worldCamera = worldCamera;
    copy->referencePixelsPerUnit = referencePixelsPerUnit;
    copy->scaleFactor_ = scaleFactor_;
    return copy;
  }
  void RemapAfterInstantiate(const cp::engine::InstantiateMap& map) override { worldCamera = map.Find(worldCamera); }

 private:
  float scaleFactor_ = 1;
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class CanvasScaler : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "CanvasScaler";
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;
  cp::engine::Vector2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0;  // 0 follows the width, 1 the height, between them a logarithmic blend
  float referencePixelsPerUnit = 100;

  // Sets the canvas's scale factor from the screen size now.
  void Handle();
  void Awake() override { Handle(); }
  void Update() override { Handle(); }
  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override {
    auto copy = std::make_shared<CanvasScaler>();
    copy->uiScaleMode = uiScaleMode;
    copy->scaleFactor = scaleFactor;
    copy->referenceResolution = referenceResolution;
    copy->matchWidthOrHeight = matchWidthOrHeight;
    copy->referencePixelsPerUnit = referencePixelsPerUnit;
    return copy;
  }
};

// Conversions between screen points and UI rects.
struct RectTransformUtility {
  // The screen point of a world point: through the camera, or the point itself without one (overlay).
  static cp::engine::Vector2 WorldToScreenPoint(const cp::engine::Camera* cam, cp::engine::Vector3 world);
  // The screen point in the rect's local space (on its plane z = 0). False when the rect is missing.
  static bool ScreenPointToLocalPointInRectangle(const cp::engine::RectTransform* rect, cp::engine::Vector2 screen,
                                                 const cp::engine::Camera* cam, cp::engine::Vector2& local);
  // Whether the screen point lies inside the rect.
  static bool RectangleContainsScreenPoint(const cp::engine::RectTransform* rect, cp::engine::Vector2 screen,
                                           const cp::engine::Camera* cam);
};

}  // namespace cp::ui
