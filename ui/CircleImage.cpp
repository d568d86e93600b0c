/*
 * Builds a disc or ring mesh around the pivot and tests pointer positions against its shape.
 * OnPopulateMesh stores the rim points it emits in the two outline vectors, and
 * IsRaycastLocationValid later reads them through Contains, so a hit test reflects the last mesh
 * build, not the current field values. Update keeps the thickness in range.
 */
#include "ui/CircleImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/Canvas.h"

namespace VozIrarozari {

using cp::engine::Vector2;
using cp::engine::Vector3;

namespace {
// A float truncated toward zero into an int32, saturating, NaN to 0.
std::int32_t TruncateToInt(float v) {
    if (std::isnan(v)) return 0;
    // The float literal rounds to 2147483648, so this also catches the first value past the int32
    // range, where a plain cast would be undefined.
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
}  // namespace

void CircleImage::Awake() {
    innerVertices.clear();
    outterVertices.clear();
}

void CircleImage::Update() {
    const auto* rt = rectTransform();
    const float half = rt ? std::max(rt->GetRect().width / 2, 0.0f) : 0;
    // Flooring half at zero keeps the bounds in order, which std::clamp requires. At a width of
    // 100, a thickness of 60 becomes 50.
    thickness = std::clamp(thickness, 0.0f, half);
}

void CircleImage::OnPopulateMesh(cp::ui::VertexHelper& vh) {
    vh.Clear();
    innerVertices.clear();
    outterVertices.clear();
    if (segements <= 0) return;
    const cp::engine::Rect rect = GetPixelAdjustedRect();
    const auto* rt = rectTransform();
    const float pivotX = rt ? rt->Pivot().x : 0.5f;
    const std::int32_t count = TruncateToInt(fillPercent * static_cast<float>(segements));
    const float step = 6.2831855f / static_cast<float>(segements);
    const float outer = rect.width * pivotX;
    const float inner = outer - thickness;

    const auto& s = overrideSprite();
    const cp::engine::Vector4 uv = s ? s->OuterUV() : cp::engine::Vector4{};
    const Vector2 uvCentre{(uv.x + uv.z) / 2, (uv.y + uv.w) / 2};
    const Vector2 ratio{rect.width != 0 ? (uv.z - uv.x) / rect.width : 0,
                        rect.height != 0 ? (uv.w - uv.y) / rect.height : 0};
    const cp::engine::Color32 colour = cp::ui::ToColor32(m_Color);
    auto add = [&](Vector3 p) { vh.AddVert(p, colour, {uvCentre.x + p.x * ratio.x, uvCentre.y + p.y * ratio.y}); };
    const bool whole = fillPercent == 1.0f;

    if (fill) {
        add({0, 0, 0});
        for (std::int32_t k = 0; k < count; ++k) {
            const float a = static_cast<float>(k) * step;
            const Vector3 p{outer * std::cos(a), outer * std::sin(a), 0};
            add(p);
            outterVertices.push_back(p);
        }
        // Vertex 0 is the centre and the rim starts at 1. For 20 points this loop makes 19
        // triangles, and a full disc needs the closing one from 20 back to 1.
        for (std::int32_t k = 1; k < count; ++k) vh.AddTriangle(k, 0, k + 1);
        if (whole && count > 0) vh.AddTriangle(count, 0, 1);
        return;
    }
    for (std::int32_t k = 0; k < count; ++k) {
        const float a = static_cast<float>(k) * step;
        const float c = std::cos(a), sn = std::sin(a);
        const Vector3 in{inner * c, inner * sn, 0}, out{outer * c, outer * sn, 0};
        add(in);
        innerVertices.push_back(in);
        add(out);
        outterVertices.push_back(out);
    }
    // Inner points sit at even indices and outer ones at odd, so each step joins two neighbouring
    // pairs with two triangles; k = 0 uses vertices 0 to 3.
    for (std::int32_t k = 0; k + 1 < count; ++k) {
        vh.AddTriangle(2 * k + 1, 2 * k, 2 * k + 3);
        vh.AddTriangle(2 * k, 2 * k + 2, 2 * k + 3);
    }
    if (whole && count > 0) {
        vh.AddTriangle(2 * count - 1, 2 * count - 2, 1);
        vh.AddTriangle(2 * count - 2, 0, 1);
    }
}

bool CircleImage::IsRaycastLocationValid(Vector2 screenPoint, const cp::engine::Camera* eventCamera) {
    if (!overrideSprite()) return true;
    Vector2 local;
    cp::ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screenPoint, eventCamera, local);
    return Contains(local, outterVertices, innerVertices);
}

bool CircleImage::Contains(Vector2 p, const std::vector<Vector3>& outterVertices, const std::vector<Vector3>& innerVertices) {
    std::int32_t crossNumber = 0;
    RayCrossing(p, innerVertices, crossNumber);
    RayCrossing(p, outterVertices, crossNumber);
    // Even-odd rule: a point in the ring's opening crosses each outline once, 2 in all, and is
    // outside. A disc leaves the inner list empty, so only the rim counts.
    return (crossNumber & 1) == 1;
}

void CircleImage::RayCrossing(Vector2 p, const std::vector<Vector3>& vertices, std::int32_t& crossNumber) {
    const std::size_t n = vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 a = vertices[i], b = vertices[(i + 1) % n];
        // Each edge includes its lower end but not its upper one, so a ray through a corner where
        // the outline carries on upward counts one crossing. A horizontal edge never passes, which
        // keeps the division below from hitting zero.
        if ((a.y <= p.y && b.y > p.y) || (a.y > p.y && b.y <= p.y)) {
            const float x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
            if (p.x < x) ++crossNumber;
        }
    }
}

std::shared_ptr<cp::engine::Component> CircleImage::CloneForInstantiate() const {
    auto copy = std::make_shared<CircleImage>();
    CopyGraphicSettings(*copy);
    copy->m_Sprite = m_Sprite;
    copy->m_OverrideSprite = m_OverrideSprite;
    copy->fillPercent = fillPercent;
    copy->fill = fill;
    copy->thickness = thickness;
    copy->segements = segements;
    return copy;
}

}  // namespace VozIrarozari
