#pragma once
// The layout node of a UI object: a component that places its node inside the parent's rectangle.
// Anchors are fractions of the parent's rectangle (a parent without a RectTransform counts as an empty rectangle
// at its origin); the pivot is a fraction of this rectangle. The anchored position is the pivot's offset from the
// anchor reference point, and the node's local position follows it both ways: writing one moves the other.
// When this rectangle's size changes (its own values, or the parent's rectangle for stretched anchors), the
// children are placed again and OnRectTransformDimensionsChange reaches the node's components once the setter has
// returned: in the frame's layout phase (CanvasUpdate), never from inside the setter.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace cp::engine {

class RectTransform : public Component {
 public:
  static constexpr const char* kTypeName = "RectTransform";

  Vector2 AnchorMin() const { return anchorMin_; }
  Vector2 AnchorMax() const { return anchorMax_; }
  Vector2 Pivot() const { return pivot_; }
  Vector2 SizeDelta() const { return sizeDelta_; }
  Vector3 AnchoredPosition3D() const { return anchored_; }
  Vector2 AnchoredPosition() const { return {anchored_.x, anchored_.y}; }
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetPivot(Vector2 v);
  void SetSizeDelta(Vector2 v);
  void SetAnchoredPosition3D(Vector3 v);
  void SetAnchoredPosition(Vector2 v) { SetAnchoredPosition3D({v.x, v.y, anchored_.z}); }

  // This rectangle in its own node's space (its origin at the pivot).
  Rect GetRect() const;
  Vector2 Size() const {
    Rect r = GetRect();
    return {r.width, r.height};
  }
  // Corners in world space: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vector3 out[4]) const;
  // Places the node again from its anchored position (after the parent's rectangle changed).
  void Apply();

  void Awake() override;
  std::shared_ptr<Component> CloneForInstantiate() const override;

  // Internal (Scenode): the local position was written; the anchored position follows.
  void LocalPositionChanged();

 private:
  Vector2 AnchorReference() const;
  void Changed(Vector2 oldSize);
  void SizeChanged(Vector2 delta);
  Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f}, sizeDelta_{100, 100};
  Vector3 anchored_;
};

}  // namespace cp::engine
