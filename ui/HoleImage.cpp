/*
 * Draws an image with a rectangular cut-out that follows another rect. The hole is taken to world
 * space, then into this node's local space, and intersected with the own rect; the mesh and the
 * click test both use that result from Cut, so they agree on where the hole is. Update compares
 * world corners with the stored ones and requests a mesh rebuild when either rect has changed.
 */
#include "ui/HoleImage.h"

#include <algorithm>

#include "platform/engine/Scenode.h"
#include "platform/ui/Canvas.h"

using cp::engine::Rect;
using cp::engine::RectTransform;
using cp::engine::Vector2;
using cp::engine::Vector3;

bool HoleImage::IsRectValid() const {
    const auto* own = rectTransform();
    const auto* h = hole.Get();
    if (!own || !h) return false;
    const Rect a = own->GetRect(), b = h->GetRect();
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0;
}

Rect HoleImage::GetLocalRect(const RectTransform* rt) {
    if (!rt) return {};
    const Rect r = rt->GetRect();
    const Vector2 pivot = rt->Pivot();
    // The pivot is the local origin, so a width of 200 with pivot 0.5 puts the left edge at -100.
    return {-r.width * pivot.x, -r.height * pivot.y, r.width, r.height};
}

Rect HoleImage::GetWorldRect(const RectTransform* rt) {
    if (!rt) return {};
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

Rect HoleImage::ConvertToLocalRect(Rect world) const {
    if (!Node()) return {};
    const Vector3 a = Node()->InverseTransformPoint({world.x, world.y, 0});
    const Vector3 b = Node()->InverseTransformPoint({world.x + world.width, world.y + world.height, 0});
    // The node's transform can flip the two corners, so min and max restore a non-negative size.
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
}

Rect HoleImage::GetIntersection(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rects that don't overlap can give a negative size: spans 0 to 10 and 20 to 25 give a width
    // of -10. OnPopulateMesh checks for that before splitting.
    return {x0, y0, x1 - x0, y1 - y0};
}

// Expects the hole to lie within the whole. The left and right strips take the full height, and
// those below and above only the hole's width, so no two overlap. For a 100 by 100 whole with a 20
// by 20 hole at (40, 40), areas of 4000, 4000, 800 and 800 leave out exactly 400.
std::vector<Rect> HoleImage::SplitRects(Rect whole, Rect h) {
    std::vector<Rect> pieces;
    const float wx1 = whole.x + whole.width, wy1 = whole.y + whole.height;
    const float hx1 = h.x + h.width, hy1 = h.y + h.height;
    if (h.x > whole.x) pieces.push_back({whole.x, whole.y, h.x - whole.x, whole.height});
    if (hx1 < wx1) pieces.push_back({hx1, whole.y, wx1 - hx1, whole.height});
    if (h.y > whole.y) pieces.push_back({h.x, whole.y, h.width, h.y - whole.y});
    if (hy1 < wy1) pieces.push_back({h.x, hy1, h.width, wy1 - hy1});
    return pieces;
}

void HoleImage::AddVertex(cp::ui::VertexHelper& vh, Vector2 position, Vector2 uv) const {
    vh.AddVert({position.x, position.y, 0}, cp::ui::ToColor32(m_Color), uv);
}

void HoleImage::GenerateMesh(cp::ui::VertexHelper& vh, const std::vector<Rect>& rects, Rect full) const {
    auto uv = [&](float x, float y) {
        // In a rect from -100 to 100, x = -50 gets u = 0.25, whichever piece the corner belongs
        // to.
        return Vector2{full.width != 0 ? (x - full.x) / full.width : 0, full.height != 0 ? (y - full.y) / full.height : 0};
    };
    for (const Rect& r : rects) {
        if (!(r.width > 0 && r.height > 0)) continue;
        const int i = vh.currentVertCount();
        const float x1 = r.x + r.width, y1 = r.y + r.height;
        AddVertex(vh, {r.x, r.y}, uv(r.x, r.y));
        AddVertex(vh, {r.x, y1}, uv(r.x, y1));
        AddVertex(vh, {x1, y1}, uv(x1, y1));
        AddVertex(vh, {x1, r.y}, uv(x1, r.y));
        vh.AddTriangle(i, i + 1, i + 2);
        vh.AddTriangle(i + 2, i + 3, i);
    }
}

Rect HoleImage::Cut() const {
    return GetIntersection(GetLocalRect(rectTransform()), ConvertToLocalRect(GetWorldRect(hole.Get())));
}

void HoleImage::OnPopulateMesh(cp::ui::VertexHelper& vh) {
    vh.Clear();
    if (IsRectValid()) {
        const Rect local = GetLocalRect(rectTransform());
        const Rect cut = Cut();
        if (cut.width > 0 && cut.height > 0) {
            // A hole covering the whole rect yields no pieces, and the early return then leaves
            // the mesh empty instead of falling back to the full image.
            GenerateMesh(vh, SplitRects(local, cut), local);
            return;
        }
    }
    Image::OnPopulateMesh(vh);
}

bool HoleImage::IsRaycastLocationValid(Vector2 screenPoint, const cp::engine::Camera* eventCamera) {
    if (!Image::IsRaycastLocationValid(screenPoint, eventCamera)) return false;
    if (!hole) return true;
    Vector2 local;
    if (!cp::ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), screenPoint, eventCamera,
                                                                          local))
        return true;
    return !Cut().Contains(local);
}

void HoleImage::OnEnable() {
    Image::OnEnable();
    SetVerticesDirty();
}

HoleImage::Placement HoleImage::PlacementOf(const RectTransform* rt) {
    Placement p;
    if (!rt) return p;
    p.present = true;
    rt->GetWorldCorners(p.corners);
    return p;
}

bool HoleImage::CheckRectTransformChanged() {
    const Placement own = PlacementOf(rectTransform()), h = PlacementOf(hole.Get());
    // The stored placements start as absent, so the first check with an existing rect reports a
    // change.
    const bool changed = !(own == lastOwn_) || !(h == lastHole_);
    lastOwn_ = own;
    lastHole_ = h;
    return changed;
}

void HoleImage::Update() {
    if (CheckRectTransformChanged()) SetVerticesDirty();
}

std::shared_ptr<cp::engine::Component> HoleImage::CloneForInstantiate() const {
    auto copy = std::make_shared<HoleImage>();
    CopyImageSettings(*copy);
    // Still the original's hole; RemapAfterInstantiate replaces it with the map's answer.
    copy->hole = hole;
    return copy;
}

void HoleImage::RemapAfterInstantiate(const cp::engine::InstantiateMap& map) { hole = map.Find(hole.Get()); }
