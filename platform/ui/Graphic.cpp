/*
 * Turns changes to a graphic into a mesh. A change to the vertices queues Rebuild with
 * CanvasUpdate, which fills a fresh VertexHelper, passes it through the node's modifiers and
 * stores the result. Layout and material requests only raise counters here. Raycast answers only
 * for the state and filters of the node, so callers test the rect themselves.
 */
#include "platform/ui/Graphic.h"

#include "platform/engine/CanvasUpdate.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Canvas.h"

namespace cp::ui {

using cp::engine::Rect;
using cp::engine::Vector2;

void Graphic::color(cp::engine::Color value) {
  if (m_Color == value) return;
  m_Color = value;
  SetVerticesDirty();
}

void Graphic::material(std::shared_ptr<Material> value) {
  if (m_Material == value) return;
  m_Material = std::move(value);
  SetMaterialDirty();
}

cp::engine::RectTransform* Graphic::rectTransform() const {
  return Node() ? Node()->GetComponent<cp::engine::RectTransform>() : nullptr;
}

Canvas* Graphic::canvas() const { return Node() ? Canvas::Of(Node()) : nullptr; }

Rect Graphic::GetPixelAdjustedRect() const {
  auto* rt = rectTransform();
  return rt ? rt->GetRect() : Rect{};
}

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

void Graphic::SetLayoutDirty() { ++layoutDirty_; }

void Graphic::SetVerticesDirty() {
  ++verticesDirty_;
  cp::engine::CanvasUpdate::MarkGraphicRebuild(this, [this] { Rebuild(); });
}

void Graphic::SetMaterialDirty() { ++materialDirty_; }

void Graphic::Rebuild() {
  VertexHelper vh;
  OnPopulateMesh(vh);
  // The loop walks a copy of the component list, so a modifier that adds or removes components
  // does not upset it. Disabled modifiers are still called; one that should then do nothing must
  // check IsActive() itself.
  if (Node())
    for (const auto& c : std::vector(Node()->Components()))
      if (auto* modifier = dynamic_cast<IMeshModifier*>(c.get()); modifier && !c->IsDestroyed())
        modifier->ModifyMesh(vh);
  vh.FillMesh(mesh_);
  ++rebuilds_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  const Rect r = GetPixelAdjustedRect();
  const cp::engine::Color32 c = ToColor32(m_Color);
  vh.Clear();
  vh.AddVert({r.x, r.y, 0}, c, {0, 0});
  vh.AddVert({r.x, r.y + r.height, 0}, c, {0, 1});
  vh.AddVert({r.x + r.width, r.y + r.height, 0}, c, {1, 1});
  vh.AddVert({r.x + r.width, r.y, 0}, c, {1, 0});
  // The corners run (0,0), (0,1), (1,1), (1,0) in texture space, and both triangles share the
  // diagonal 0-2.
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

bool Graphic::Raycast(Vector2 screenPoint, const cp::engine::Camera* eventCamera) {
  if (!IsActiveAndEnabled() || !Node()) return false;
  for (const auto& c : std::vector(Node()->Components())) {
    if (c->IsDestroyed() || !c->Enabled()) continue;
    if (auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.get()))
      if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
  }
  return true;
}

// Writes the fields directly, so nothing is marked dirty on the copy; its mesh and counters stay
// its own.
void Graphic::CopyGraphicSettings(Graphic& to) const {
  to.m_Color = m_Color;
  to.m_Material = m_Material;
  to.raycastTarget = raycastTarget;
  if (auto* from = dynamic_cast<const MaskableGraphic*>(this))
    if (auto* copy = dynamic_cast<MaskableGraphic*>(&to)) copy->maskable = from->maskable;
}

Graphic* BaseMeshEffect::graphic() const { return Node() ? Node()->GetComponent<Graphic>() : nullptr; }

}  // namespace cp::ui
