/*
 * Builds the mesh of an image that shows its sprite once and then reflected on one or both axes. A
 * rebuild enters through OnPopulateMesh, which picks a generator by image type; the generators
 * reverse texture coordinates on the mirrored side instead of needing a second sprite. The size
 * methods double the same axes, so layout and native size agree with what is drawn. The two
 * scratch arrays are refilled by each sliced build and carry nothing between calls.
 */
#include "ui/MirrorImage.h"

namespace VozIrarozari {

using cp::engine::Rect;
using cp::engine::Vector2;
using cp::engine::Vector4;

std::array<Vector2, 4> MirrorImage::s_VertScratch;
std::array<Vector2, 4> MirrorImage::s_UVScratch;

void MirrorImage::mirrorType(MirrorType value) {
    // Setting the same type again returns early and so costs no mesh rebuild.
    if (value == m_mirrorType) return;
    m_mirrorType = value;
    SetVerticesDirty();
}

void MirrorImage::OnPopulateMesh(cp::ui::VertexHelper& vh) {
    // With no sprite there is nothing to mirror, so the base class draws the plain rect. Filled
    // has no mirrored form here and leaves the mesh empty.
    if (!overrideSprite()) {
        Image::OnPopulateMesh(vh);
        return;
    }
    switch (type()) {
        case Type::Simple: GenerateSimpleSprite(vh, preserveAspect()); break;
        case Type::Sliced: GenerateSlicedSprite(vh); break;
        case Type::Tiled: GenerateTiledSprite(vh); break;
        case Type::Filled: vh.Clear(); break;
    }
}

Vector4 MirrorImage::GetDrawingDimensions(bool preserveAspect) const {
    return DrawingDimensions(sprite().get(), preserveAspect);
}

Vector4 MirrorImage::GetAdjustedBorders(Vector4 border, Rect adjustedRect) const {
    return AdjustedBorders(border, adjustedRect, Axes());
}

void MirrorImage::GenerateSimpleSprite(cp::ui::VertexHelper& vh, bool preserveAspect) {
    const Vector4 v = GetDrawingDimensions(preserveAspect);
    const Vector4 uv = sprite() ? sprite()->OuterUV() : Vector4{};
    const float x0 = v.x, y0 = v.y, x1 = v.z, y1 = v.w;
    const float umin = uv.x, vmin = uv.y, umax = uv.z, vmax = uv.w;
    const bool h = m_mirrorType == MirrorType::Horizontal || m_mirrorType == MirrorType::Quarter;
    const bool vert = m_mirrorType == MirrorType::Vertical || m_mirrorType == MirrorType::Quarter;
    // The seam: the middle of a mirrored axis, or the far edge of an axis that is not mirrored.
    // For a rect from 0 to 100, Horizontal puts xs at 50 and keeps ys at the top.
    const float xs = h ? (x0 + x1) / 2 : x1;
    const float ys = vert ? (y0 + y1) / 2 : y1;
    const cp::engine::Color32 c = cp::ui::ToColor32(m_Color);
    auto add = [&](float x, float y, float u, float w) { vh.AddVert({x, y, 0}, c, {u, w}); };
    vh.Clear();
    // Vertices 0 to 3 are the sprite as it is, clockwise from the bottom left. The reflected parts
    // below reuse the vertices on the seam, so the triangle indices depend on this order.
    add(x0, y0, umin, vmin);
    add(x0, ys, umin, vmax);
    add(xs, ys, umax, vmax);
    add(xs, y0, umax, vmin);
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
    switch (m_mirrorType) {
        case MirrorType::Horizontal:
            // Vertices 4 and 5 form the right edge and take umin again, so u runs from umin up to
            // umax at the seam and back.
            add(x1, y0, umin, vmin);
            add(x1, y1, umin, vmax);
            vh.AddTriangle(3, 2, 5);
            vh.AddTriangle(5, 4, 3);
            break;
        case MirrorType::Vertical:
            add(x0, y1, umin, vmin);
            add(x1, y1, umax, vmin);
            vh.AddTriangle(1, 4, 5);
            vh.AddTriangle(5, 2, 1);
            break;
        case MirrorType::Quarter:
            // Quarter makes nine vertices and eight triangles: 4 and 5 close the lower right part,
            // then 6, 7 and 8 run along the top from right to left. Vertex 2, the centre, belongs
            // to all four parts and holds the sprite's top right corner.
            add(x1, y0, umin, vmin);
            add(x1, ys, umin, vmax);
            vh.AddTriangle(3, 2, 5);
            vh.AddTriangle(5, 4, 3);
            add(x1, y1, umin, vmin);
            add(xs, y1, umax, vmin);
            add(x0, y1, umin, vmin);
            vh.AddTriangle(6, 5, 2);
            vh.AddTriangle(2, 7, 6);
            vh.AddTriangle(7, 2, 1);
            vh.AddTriangle(1, 8, 7);
            break;
    }
}

void MirrorImage::GenerateSlicedSprite(cp::ui::VertexHelper& vh) {
    // Without borders there is nothing to slice, and the simple mesh stretches over the rect
    // without keeping the aspect.
    if (!hasBorder()) {
        GenerateSimpleSprite(vh, false);
        return;
    }
    const auto& s = overrideSprite();
    const Vector4 outer = s ? s->OuterUV() : Vector4{}, inner = s ? s->InnerUV() : Vector4{};
    Vector4 padding = s ? s->padding : Vector4{}, border = s ? s->border : Vector4{};
    const Rect r = GetPixelAdjustedRect();
    const float ppu = multipliedPixelsPerUnit();
    // Border and padding are in sprite pixels and become rect units here; a zero ratio skips the
    // division.
    if (ppu != 0) {
        border = {border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu};
        padding = {padding.x / ppu, padding.y / ppu, padding.z / ppu, padding.w / ppu};
    }
    border = GetAdjustedBorders(border, r);
    s_VertScratch = {Vector2{padding.x, padding.y}, Vector2{border.x, border.y},
                     Vector2{r.width - border.z, r.height - border.w}, Vector2{r.width - padding.z, r.height - padding.w}};
    s_UVScratch = {Vector2{outer.x, outer.y}, Vector2{inner.x, inner.y}, Vector2{inner.z, inner.w},
                   Vector2{outer.z, outer.w}};
    // The right and top borders take the sizes of the left and bottom ones, and their texture mirrors them.
    s_VertScratch[2] = {r.width - (s_VertScratch[1].x - s_VertScratch[0].x),
                        r.height - (s_VertScratch[1].y - s_VertScratch[0].y)};
    switch (m_mirrorType) {
        case MirrorType::Horizontal:
            // Columns 1 and 2 now share inner.x, so the middle stretches one line of the texture,
            // and the last column runs from inner.x back to outer.x as the reflection of the
            // first.
            s_UVScratch[2] = {inner.x, inner.w};
            s_UVScratch[3] = {outer.x, outer.w};
            break;
        case MirrorType::Vertical:
            s_UVScratch[2] = {inner.z, inner.y};
            s_UVScratch[3] = {outer.z, outer.y};
            break;
        case MirrorType::Quarter:
            s_UVScratch[2] = {inner.x, inner.y};
            s_UVScratch[3] = {outer.x, outer.y};
            break;
    }
    // The rect's corner is added last because the positions above are measured from zero using the
    // width and height alone.
    for (auto& v : s_VertScratch) v = v + Vector2{r.x, r.y};
    vh.Clear();
    const cp::engine::Color32 c = cp::ui::ToColor32(m_Color);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter() && x == 1 && y == 1) continue;
            const auto xi = static_cast<std::size_t>(x), yi = static_cast<std::size_t>(y);
            AddQuad(vh, {s_VertScratch[xi].x, s_VertScratch[yi].y}, {s_VertScratch[xi + 1].x, s_VertScratch[yi + 1].y}, c,
                    {s_UVScratch[xi].x, s_UVScratch[yi].y}, {s_UVScratch[xi + 1].x, s_UVScratch[yi + 1].y});
        }
}

void MirrorImage::GenerateTiledSprite(cp::ui::VertexHelper& vh) { TiledMesh(vh, overrideSprite().get(), Axes()); }

void MirrorImage::SetNativeSize() {
    const auto& s = sprite();
    auto* rt = rectTransform();
    const float ppu = pixelsPerUnit();
    // The ratio is tested before it divides the sprite size.
    if (!s || !rt || ppu == 0) return;
    float w = s->width / ppu, h = s->height / ppu;
    // A 64 by 32 sprite at ratio 1 becomes 128 by 32 for Horizontal, 64 by 64 for Vertical and 128
    // by 64 for Quarter.
    if (m_mirrorType != MirrorType::Vertical) w *= 2;
    if (m_mirrorType != MirrorType::Horizontal) h *= 2;
    // The anchors are brought together so that the size delta is the whole size and not an
    // addition to a stretched span.
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta({w, h});
    SetAllDirty();
}

float MirrorImage::preferredWidth() const {
    return Image::preferredWidth() * (m_mirrorType != MirrorType::Vertical ? 2.0f : 1.0f);
}

float MirrorImage::preferredHeight() const {
    return Image::preferredHeight() * (m_mirrorType != MirrorType::Horizontal ? 2.0f : 1.0f);
}

std::shared_ptr<cp::engine::Component> MirrorImage::CloneForInstantiate() const {
    auto copy = std::make_shared<MirrorImage>();
    CopyImageSettings(*copy);
    copy->m_mirrorType = m_mirrorType;
    return copy;
}

}  // namespace VozIrarozari
