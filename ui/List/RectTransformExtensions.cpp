/*
 * Measures, moves and resizes UI rectangles, and describes where nodes sit in the scene tree.
 * World corners are gathered over a subtree into bounds, which can then be converted to another
 * node's space. The centring and clamping helpers work out a target centre and apply it through
 * GetWordCenter and SetWordCenter, with SetRealSize doing the stretching. Targets that are no
 * longer alive are left alone or give an empty result.
 */
#include "ui/List/RectTransformExtensions.h"

#include <algorithm>

namespace VozIrarozari::List {

using cp::engine::Alive;
using R = RectTransformExtensions;

namespace {
constexpr float kFloatMax = 3.4028235e38f;
}

// Grows min and max in place, so the caller must seed them first. Corners 0 and 2 are diagonal
// opposites, and testing both for each limit keeps a mirrored rect in order.
void R::GetRect(RectTransform* content, Vector2& min, Vector2& max) {
    if (!Alive(content)) return;
    Vector3 c[4];
    content->GetWorldCorners(c);
    min.x = std::min({min.x, c[0].x, c[2].x});
    min.y = std::min({min.y, c[0].y, c[2].y});
    max.x = std::max({max.x, c[0].x, c[2].x});
    max.y = std::max({max.y, c[0].y, c[2].y});
    for (const auto& child : content->Node()->Children()) {
        if (child->IsDestroyed()) continue;
        // A child without a RectTransform is skipped together with everything below it. Inactive
        // children still count.
        if (auto* rt = child->GetComponent<RectTransform>()) GetRect(rt, min, max);
    }
}

R::Bounds R::WorldBounds(RectTransform* content) {
    // Seeded inside out so that the first corner replaces both limits. Corners (0,0) and (100,50)
    // give centre (50,25) and extents (50,25).
    Vector2 min{kFloatMax, kFloatMax}, max{-kFloatMax, -kFloatMax};
    GetRect(content, min, max);
    Vector3 size{max.x - min.x, max.y - min.y, 0};
    return {{(max.x + min.x) / 2, (max.y + min.y) / 2, 0}, size * 0.5f};
}

R::Bounds R::RelativeBounds(RectTransform* content) {
    Scenode* parent = Alive(content) ? content->Node()->Parent() : nullptr;
    return RelativeBounds(content, parent);
}

R::Bounds R::RelativeBounds(RectTransform* content, Scenode* relativeTo) {
    Bounds b = WorldBounds(content);
    // Without a live reference node, as for a top-level rect, the world values are returned
    // unchanged.
    if (!Alive(relativeTo)) return b;
    // The size is a vector: it goes through the inverse transform without the translation (the point
    // transform of a size would shift it by the node's position).
    Vector3 size = b.extents * 2;
    Vector3 local = relativeTo->InverseTransformPoint(size) - relativeTo->InverseTransformPoint({});
    Vector3 center = relativeTo->InverseTransformPoint(b.center);
    local.z = 0;
    center.z = 0;
    return {center, local * 0.5f};
}

// The offset from pivot to middle in the rect's own space: a width of 100 with pivot.x 0 gives 50,
// and with pivot.x 0.5 gives 0.
R::Vector2 R::GetLocalCenter(RectTransform* rectTrans) {
    if (!Alive(rectTrans)) return {};
    cp::engine::Rect r = rectTrans->GetRect();
    Vector2 pivot = rectTrans->Pivot();
    return {r.width * (0.5f - pivot.x), r.height * (0.5f - pivot.y)};
}

R::Vector3 R::GetWordCenter(RectTransform* rectTrans) {
    if (!Alive(rectTrans)) return {};
    Vector2 c = GetLocalCenter(rectTrans);
    return rectTrans->Node()->TransformPoint({c.x, c.y, 0});
}

// Moves the node by the difference between wanted and current centre, so any pivot works: a centre
// at x 50 wanted at 80 shifts the position by 30.
void R::SetWordCenter(RectTransform* rectTrans, Vector3 center) {
    if (!Alive(rectTrans)) return;
    Scenode* n = rectTrans->Node();
    n->SetPosition(n->Position() + (center - GetWordCenter(rectTrans)));
}

// The size delta is added to the part of the parent that the anchors span, so that part is taken
// off first. With a parent 800 wide and a wanted width of 300, anchors 0 to 1 give -500, while
// anchors that coincide give 300. Without a parent rect nothing changes.
void R::SetRealSize(RectTransform* rectTrans, Vector2 size) {
    if (!Alive(rectTrans)) return;
    Scenode* parent = rectTrans->Node()->Parent();
    auto* p = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (!p) return;
    Vector2 ps = p->Size();
    Vector2 span = rectTrans->AnchorMax() - rectTrans->AnchorMin();
    rectTrans->SetSizeDelta({size.x - ps.x * span.x, size.y - ps.y * span.y});
}

void R::SetImageRealSize(cp::ui::Image* image) {
    if (!Alive(image)) return;
    const auto& sprite = image->overrideSprite();
    auto* rt = image->Node()->GetComponent<RectTransform>();
    if (!sprite || !rt) return;
    float ppu = image->pixelsPerUnit();
    // Sprite pixels become layout units: 200 pixels at 2 pixels per unit make a width of 100.
    SetRealSize(rt, {sprite->width / ppu, sprite->height / ppu});
}

// Centres the target between two x positions in world space. A missing side falls back to the
// root's width laid out around x 0: width 1000 at scale 0.01 gives w = 10, so pivots 0 and 1 yield
// -5 and 5, the centre is 0, and stretching asks for 10 / 0.01 = 1000 units.
void R::HorizontalLocalCenter(RectTransform* target, RectTransform* uiRoot, RectTransform* left, float leftPivot,
                              RectTransform* right, float rightPivot, bool stretchArea) {
    if (!Alive(target) || !Alive(uiRoot)) return;
    float scale = uiRoot->Node()->LocalScale().x;
    float w = uiRoot->GetRect().width * scale;
    float l = (leftPivot - 0.5f) * w;
    float r = w * (rightPivot - 0.5f);
    Vector3 lc[4], rc[4];
    if (Alive(left)) {
        left->GetWorldCorners(lc);
        l = lc[0].x + (lc[3].x - lc[0].x) * leftPivot;
    }
    if (Alive(right)) {
        // When both sides are the same live rect, lc has just been filled and can be reused.
        if (right == left) std::copy(lc, lc + 4, rc);
        else right->GetWorldCorners(rc);
        r = rc[0].x + (rc[3].x - rc[0].x) * rightPivot;
    }
    Vector3 c = GetWordCenter(target);
    SetWordCenter(target, {(r + l) / 2, c.y, c.z});
    if (stretchArea) SetRealSize(target, {(r - l) / scale, target->GetRect().height});
}

void R::VerticalLocalCenter(RectTransform* target, RectTransform* uiRoot, RectTransform* bottom, float bottomPivot,
                            RectTransform* top, float topPivot, bool stretchArea) {
    if (!Alive(target) || !Alive(uiRoot)) return;
    float scale = uiRoot->Node()->LocalScale().x;  // the root's x scale on this axis too, as scripts expect
    float h = uiRoot->GetRect().height * scale;
    float b = (bottomPivot - 0.5f) * h;
    float t = h * (topPivot - 0.5f);
    Vector3 bc[4], tc[4];
    if (Alive(bottom)) {
        bottom->GetWorldCorners(bc);
        // Corners 0 and 1 run up one side, so a pivot of 0 picks the bottom edge and 1 the top
        // edge.
        b = bc[0].y + (bc[1].y - bc[0].y) * bottomPivot;
    }
    if (Alive(top)) {
        if (top == bottom) std::copy(bc, bc + 4, tc);
        else top->GetWorldCorners(tc);
        t = tc[0].y + (tc[1].y - tc[0].y) * topPivot;
    }
    // The centre moves to the middle of the band; x and z stay the visual centre's, so the target does not
    // slide sideways by its pivot offset.
    Vector3 c = GetWordCenter(target);
    SetWordCenter(target, {c.x, (t + b) / 2, c.z});
    if (stretchArea) SetRealSize(target, {target->GetRect().width, (t - b) / scale});
}

// Clamps the rect's centre in the root's local space, measured around its origin; safeArea narrows
// the x range only. With a root 1000 wide, safeArea 50 and a rect 200 wide, limitX is 450, so a
// centre at x 400 is pulled back to 350.
void R::LimitPosInSafeArea(RectTransform* rectTrans, RectTransform* uiRoot, float safeArea) {
    if (!Alive(uiRoot) || !Alive(rectTrans)) return;
    Vector2 rs = uiRoot->Size(), s = rectTrans->Size();
    Vector3 c = uiRoot->Node()->InverseTransformPoint(GetWordCenter(rectTrans));
    float limitX = rs.x / 2 - safeArea, hw = s.x / 2, hy = rs.y / 2, hh = s.y / 2;
    float x = c.x, y = c.y;
    if (x - hw < -limitX) x = hw - limitX;
    if (y - hh < -hy) y = hh - hy;
    // Runs after the left check and uses its result, so a rect too wide for the band ends up
    // aligned to the right limit; the top limit wins likewise.
    if (x + hw > limitX) x = limitX - hw;
    if (y + hh > hy) y = hy - hh;
    Vector3 w = uiRoot->Node()->TransformPoint({x, y, 0});
    SetWordCenter(rectTrans, {w.x, w.y, 0});
}

std::string R::GetNodePath(Scenode* node, Scenode* root, bool includeRoot) {
    if (!Alive(node)) return "";
    if (node == root) return includeRoot ? node->Name() : "";
    std::string path = node->Name();
    for (Scenode* cur = node;;) {
        Scenode* p = cur->Parent();
        // Without includeRoot the walk stops one step early, at the root's child: for A/B/C with
        // root A the result is "B/C", otherwise "A/B/C". If root is not an ancestor, the path runs
        // up to the topmost node.
        if (!p || (includeRoot ? cur : p) == root) break;
        path = p->Name() + "/" + path;
        cur = p;
    }
    return path;
}

std::shared_ptr<Jaspel::IntList> R::GetNodeTransIndexes(Scenode* node, Scenode* root) {
    if (!Alive(node)) return nullptr;
    auto out = std::make_shared<Jaspel::IntList>();
    if (node == root) return out;
    for (Scenode* cur = node; cur;) {
        // Inserted at the front so the list reads from the root down: child 2 of the root's child
        // 0 gives {0, 2}. The root's own index is left out.
        out->insert(out->begin(), cur->SiblingIndex());
        cur = cur->Parent();
        if (cur == root) break;
    }
    return out;
}

// Counts descendants without the node itself: two children, one of which has three of its own,
// give 5.
int32_t R::GetDeepChildCount(Scenode* node) {
    if (!Alive(node)) return 0;
    int32_t n = node->ChildCount();
    for (const auto& c : node->Children()) n += GetDeepChildCount(c.get());
    return n;
}

// Appends in depth-first order, parent before children, without clearing the list or adding the
// start node. A child that is switched off hides its whole subtree unless includeInactive is set.
void R::GetDeepChildList(Scenode* node, const std::shared_ptr<ScenodeList>& refChildList, bool includeInactive) {
    if (!refChildList || !Alive(node)) return;
    for (const auto& c : node->Children()) {
        if (c->IsDestroyed() || !(includeInactive || c->ActiveSelf())) continue;
        refChildList->push_back(c.get());
        GetDeepChildList(c.get(), refChildList, includeInactive);
    }
}

}  // namespace VozIrarozari::List
