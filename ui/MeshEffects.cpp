/*
 * Rewrites the vertices of a built UI mesh, either tinting them along a gradient or mirroring
 * them. Both effects leave the mesh alone when inactive or when the graphic or its rect is
 * missing. The gradient edits vertices in place through a matrix made from the rect and the angle,
 * while the flip takes the triangles out, moves them and puts them back.
 */
#include "ui/MeshEffects.h"

#include <algorithm>
#include <cmath>

namespace VozIrarozari {

using cp::engine::Color;
using cp::engine::Vector2;

void GradientEffect::ModifyMesh(cp::ui::VertexHelper& vh) {
    if (!IsActive()) return;
    const cp::ui::Graphic* g = graphic();
    const auto* rt = g ? g->rectTransform() : nullptr;
    if (!rt) return;
    const Matrix2x3 m = LocalPositionMatrix(rt->GetRect(), RotationDir(Angle));
    cp::ui::UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        // The second row gives t, where 1 is Color1 and 0 is Color2. Slanted angles need the
        // clamp: at 45 degrees the top right corner gives 0.5 + 0.707 = 1.207, which must count as
        // 1.
        const float t = std::clamp(m.m12 + m.m10 * v.position.x + m.m11 * v.position.y, 0.0f, 1.0f);
        const Color own = cp::ui::ToColor(v.color);
        v.color = cp::ui::ToColor32({(Color2.r + t * (Color1.r - Color2.r)) * own.r,
                                     (Color2.g + t * (Color1.g - Color2.g)) * own.g,
                                     (Color2.b + t * (Color1.b - Color2.b)) * own.b,
                                     (Color2.a + t * (Color1.a - Color2.a)) * own.a});
        vh.SetUIVertex(v, i);
    }
}

GradientEffect::Matrix2x3 GradientEffect::LocalPositionMatrix(cp::engine::Rect rect, Vector2 dir) {
    const float w = rect.width != 0 ? rect.width : 1, h = rect.height != 0 ? rect.height : 1;
    // The rect's centre in units of its size, which makes the centre map to 0.5 whatever the
    // pivot.
    const float ox = rect.x / w + 0.5f, oy = rect.y / h + 0.5f;
    return {dir.x / w, dir.y / h, 0.5f - (dir.x * ox - dir.y * oy),
            dir.y / w, dir.x / h, 0.5f - (dir.y * ox + dir.x * oy)};
}

Vector2 GradientEffect::RotationDir(float angle) {
    const float a = angle * 0.017453292f;
    return {std::cos(a), std::sin(a)};
}

std::shared_ptr<cp::engine::Component> GradientEffect::CloneForInstantiate() const {
    auto copy = std::make_shared<GradientEffect>();
    copy->Color1 = Color1;
    copy->Color2 = Color2;
    copy->Angle = Angle;
    return copy;
}

void FlipImage::FlipType(EFlipType type) {
    m_FlipType = type;
    Dirty();
}

void FlipImage::ModifyMesh(cp::ui::VertexHelper& vh) {
    if (!IsActive()) return;
    const cp::ui::Graphic* g = graphic();
    const auto* rt = g ? g->rectTransform() : nullptr;
    if (!rt) return;
    vh.GetUIVertexStream(vertexCache);
    // The helper must be empty before the stream goes back in, or the unflipped triangles would
    // stay in the mesh.
    vh.Clear();
    const cp::engine::Rect r = rt->GetRect();
    ApplyFlip(vertexCache, {r.x + r.width / 2, r.y + r.height / 2});
    vh.AddUIVertexTriangleStream(vertexCache);
    vertexCache.clear();
}

void FlipImage::ApplyFlip(std::vector<cp::ui::UIVertex>& vertices, Vector2 pivot) const {
    const bool h = m_FlipType == EFlipType::Horizontal || m_FlipType == EFlipType::HorizontalAndVertical;
    const bool v = m_FlipType == EFlipType::Vertical || m_FlipType == EFlipType::HorizontalAndVertical;
    for (auto& vertex : vertices) {
        // With the centre at 50, a vertex at x = 10 moves to 90.
        if (h) vertex.position.x = 2 * pivot.x - vertex.position.x;
        if (v) vertex.position.y = 2 * pivot.y - vertex.position.y;
    }
}

std::shared_ptr<cp::engine::Component> FlipImage::CloneForInstantiate() const {
    auto copy = std::make_shared<FlipImage>();
    copy->m_FlipType = m_FlipType;
    return copy;
}

}  // namespace VozIrarozari
