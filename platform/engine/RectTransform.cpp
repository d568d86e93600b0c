/*
 * Derives a node's rectangle and local position from its anchors, pivot, size and anchored
 * position. Rectangles are not cached: GetRect asks the parent's, and so climbs until a parent has
 * no RectTransform. Apply writes the node's local position from the anchored one, and
 * LocalPositionChanged goes the other way. The anchor, pivot and size setters end in Changed,
 * which places the node and passes a change of size down through SizeChanged.
 */
#include "platform/engine/RectTransform.h"

#include "platform/engine/CanvasUpdate.h"
#include "platform/engine/Scenode.h"

namespace cp::engine {

namespace {
Rect ParentRect(const Scenode* node) {
  Scenode* p = node ? node->Parent() : nullptr;
  auto* rt = p ? p->GetComponent<RectTransform>() : nullptr;
  return rt ? rt->GetRect() : Rect{};
}
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

Rect RectTransform::GetRect() const {
  Rect parent = ParentRect(Node());
  // The anchors' span takes a share of the parent and sizeDelta_ is added. With a parent 200 wide,
  // anchors 0 and 1 and a delta of -20, the width is 180; with equal anchors it is the delta
  // alone.
  float w = parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
  float h = parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
  return {-pivot_.x * w, -pivot_.y * h, w, h};
}

Vector2 RectTransform::AnchorReference() const {
  Rect parent = ParentRect(Node());
  // The pivot picks the point between the anchors: for a parent from -100 to 100, anchors 0.5 and
  // 1 and pivot 0.5, the fraction is 0.75 and the reference x is 50.
  return {parent.x + parent.width * Lerp(anchorMin_.x, anchorMax_.x, pivot_.x),
          parent.y + parent.height * Lerp(anchorMin_.y, anchorMax_.y, pivot_.y)};
}

void RectTransform::Apply() {
  Scenode* n = Node();
  if (!n) return;
  Vector2 ref = AnchorReference();
  n->localPosition_ = {ref.x + anchored_.x, ref.y + anchored_.y, anchored_.z};
}

void RectTransform::LocalPositionChanged() {
  Scenode* n = Node();
  if (!n) return;
  Vector2 ref = AnchorReference();
  Vector3 p = n->localPosition_;
  anchored_ = {p.x - ref.x, p.y - ref.y, p.z};
}

// On waking, the node's current local position wins and the anchored position is recomputed from
// it.
void RectTransform::Awake() { LocalPositionChanged(); }

std::shared_ptr<Component> RectTransform::CloneForInstantiate() const {
  auto copy = std::make_shared<RectTransform>();
  copy->anchorMin_ = anchorMin_;
  copy->anchorMax_ = anchorMax_;
  copy->pivot_ = pivot_;
  copy->sizeDelta_ = sizeDelta_;
  copy->anchored_ = anchored_;
  return copy;
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  Rect r = GetRect();
  Matrix4x4 m = Node() ? Node()->LocalToWorld() : Matrix4x4{};
  out[0] = m.MultiplyPoint({r.x, r.y, 0});
  out[1] = m.MultiplyPoint({r.x, r.y + r.height, 0});
  out[2] = m.MultiplyPoint({r.x + r.width, r.y + r.height, 0});
  out[3] = m.MultiplyPoint({r.x + r.width, r.y, 0});
}

void RectTransform::Changed(Vector2 oldSize) {
  Apply();
  Vector2 size = Size();
  // SizeChanged uses Node() unchecked, so the null test must come first. A change that only moves
  // the rectangle stops here.
  if (!Node() || (size.x == oldSize.x && size.y == oldSize.y)) return;
  SizeChanged(size - oldSize);
}

void RectTransform::SizeChanged(Vector2 delta) {
  CanvasUpdate::DimensionsChanged(Node());
  // Children keep their anchored positions: they move with their anchors, and stretched ones resize.
  for (const auto& child : Node()->Children()) {
    if (child->IsDestroyed()) continue;
    auto* rt = child->GetComponent<RectTransform>();
    if (!rt) continue;
    rt->Apply();
    Vector2 span = rt->anchorMax_ - rt->anchorMin_;
    // Only a child stretched along a changed axis changes size and recurses: a parent 40 wider
    // with a span of 0.5 makes the child 20 wider. Others are just placed again.
    if ((span.x != 0 && delta.x != 0) || (span.y != 0 && delta.y != 0)) rt->SizeChanged({delta.x * span.x, delta.y * span.y});
  }
}

// The old rectangle is read before the field is written, because GetRect computes from the current
// fields.
#define CP_RECT_SETTER(Name, field)     \
  void RectTransform::Name(Vector2 v) { \
    Rect r = GetRect();                 \
    field = v;                          \
    Changed({r.width, r.height});       \
  }
CP_RECT_SETTER(SetAnchorMin, anchorMin_)
CP_RECT_SETTER(SetAnchorMax, anchorMax_)
CP_RECT_SETTER(SetPivot, pivot_)
CP_RECT_SETTER(SetSizeDelta, sizeDelta_)
#undef CP_RECT_SETTER

void RectTransform::SetAnchoredPosition3D(Vector3 v) {
  anchored_ = v;
  Apply();
}

}  // namespace cp::engine
