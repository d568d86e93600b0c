#include "platform/engine/RectTransform.h"

#include "platform/engine/Engine.h"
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
  float w = parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
  float h = parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
  return {-pivot_.x * w, -pivot_.y * h, w, h};
}

void RectTransform::Apply() {
  Scenode* n = Node();
  if (!n) return;
  Rect parent = ParentRect(n);
  float ax = parent.x + parent.width * Lerp(anchorMin_.x, anchorMax_.x, pivot_.x);
  float ay = parent.y + parent.height * Lerp(anchorMin_.y, anchorMax_.y, pivot_.y);
  n->SetLocalPosition({ax + anchored_.x, ay + anchored_.y, anchored_.z});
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
  Rect r = GetRect();
  if ((r.width == oldSize.x && r.height == oldSize.y) || !Node()) return;
  for (auto& c : std::vector(Node()->Components()))
    if (!c->IsDestroyed())
      Engine::CallHook(c.get(), "OnRectTransformDimensionsChange", [&c] { c->OnRectTransformDimensionsChange(); });
}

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
