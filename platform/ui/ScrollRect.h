#pragma once
// A scroll view: moves its content rect inside its viewport by dragging, with inertia after a release and an
// elastic spring back (or a hard clamp) at the edges. Deterministic: every step uses the frame's unscaled delta
// time. Bounds are measured in the viewport's space; a content smaller than the view counts as the view's size
// (grown around the content's pivot).
//
// Value-changed is raised from LateUpdate only, once per frame in which the content position, the content bounds
// or the view bounds differ from the last frame's: a script or list that writes the content position never gets
// a synchronous event from its own write.
#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/RectTransform.h"
#include "platform/ui/Event.h"
#include "platform/ui/PointerEvents.h"

namespace cp::ui {

enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

class ScrollRect : public cp::engine::Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  static constexpr const char* kTypeName = "ScrollRect";

  cp::engine::Ref<cp::engine::RectTransform> content;
  cp::engine::Ref<cp::engine::RectTransform> viewport;  // empty: the scroll rect's own rect
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds the spring takes, about
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  Event<cp::engine::Vector2> onValueChanged;

  cp::engine::Vector2 velocity() const { return velocity_; }
  void SetVelocity(cp::engine::Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool IsDragging() const { return dragging_; }

  // 0 at the left or bottom end, 1 at the right or top end.
  cp::engine::Vector2 NormalizedPosition();
  void SetNormalizedPosition(cp::engine::Vector2 v);
  float HorizontalNormalizedPosition() { return NormalizedPosition().x; }
  float VerticalNormalizedPosition() { return NormalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(v, 0); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(v, 1); }

  // Drag events (screen points; a primary button only). The event camera converts them; null: overlay.
  void OnBeginDrag(const PointerEventData& e, const cp::engine::Camera* cam = nullptr);
  void OnDrag(const PointerEventData& e, const cp::engine::Camera* cam = nullptr);
  void OnEndDrag(const PointerEventData& e);
  // The same from the event system, through the camera of the scroll rect's canvas.
  void OnBeginDrag(PointerEventPtr e) override;
  void OnDrag(PointerEventPtr e) override;
  void OnEndDrag(PointerEventPtr e) override;

  cp::engine::RectTransform* ViewRect() const;
  void LateUpdate() override;
  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;
  void RemapAfterInstantiate(const cp::engine::InstantiateMap& map) override;

 private:
  struct Box {
    cp::engine::Vector2 min, max;
    bool operator==(const Box&) const = default;
    cp::engine::Vector2 Size() const { return max - min; }
  };
  void UpdateBounds();
  cp::engine::Vector2 CalculateOffset(cp::engine::Vector2 delta) const;
  void SetContentAnchoredPosition(cp::engine::Vector2 p);
  void SetNormalizedAxis(float v, int axis);
  bool LocalCursor(const PointerEventData& e, const cp::engine::Camera* cam, cp::engine::Vector2& out) const;

  Box view_, content_, prevView_, prevContent_;
  cp::engine::Vector2 velocity_, prevPosition_, dragStartCursor_, contentStart_;
  bool dragging_ = false, hasPrev_ = false;
};

}  // namespace cp::ui
