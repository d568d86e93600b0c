/*
 * Pins down the geometry and hierarchy helpers of RectTransformExtensions with results worked out
 * by hand. Where a ListScene is made, its root spans -500 to 500 both ways, its view -200 to 200
 * by -300 to 300, and its content starts at the view's top edge and runs down past its bottom; the
 * expected numbers follow from these edges. The tests place a rect, call a helper and read back a
 * world centre, a size or corners. The hierarchy test builds a small tree of its own instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "helpers/ListFixture.h"
#include "ui/List/RectTransformExtensions.h"

namespace VozIrarozari::List {
namespace {

using namespace cp::engine;
using cp::testing::ListScene;
using X = RectTransformExtensions;

TEST(RectGeometry, WorldBoundsCoverTheSubtreeAndRelativeBoundsMoveOnlyTheCentre) {
    auto s = ListScene::Make();
    // The content: x -200..200, y -900..300 in the world; its cell lies inside.
    Bounds b = X::WorldBounds(s.content);
    EXPECT_EQ(b.center, (Vector3{0, -300, 0}));
    EXPECT_EQ(b.extents, (Vector3{200, 600, 0}));
    ListScene::Rect(s.content->Node(), "Outside", {10, 10})->SetAnchoredPosition({500, 0});
    b = X::WorldBounds(s.content);
    // The added node ends at 500 + 5 = 505 and the content starts at -200, so the union is 705
    // wide; extents hold half of that.
    EXPECT_EQ(b.extents.x, (505 + 200) / 2.0f);
    // Relative to a moved and scaled node: the centre goes through the point transform, the size only
    // through the scale (as a vector; the point transform would shift it by the node's position).
    auto* frame = Scenode::Create("Frame");
    frame->SetLocalPosition({100, 50, 7});
    frame->SetLocalScale({2, 2, 1});
    Bounds w = X::WorldBounds(s.view);
    Bounds r = X::RelativeBounds(s.view, frame);
    // The frame's z of 7 leaves no trace: the centre's z is 0, not -7.
    EXPECT_EQ(r.center, (Vector3{(w.center.x - 100) / 2, (w.center.y - 50) / 2, 0}));
    EXPECT_EQ(r.extents, (Vector3{w.extents.x / 2, w.extents.y / 2, 0}));
    EXPECT_EQ(X::RelativeBounds(s.view, nullptr), w);
    EXPECT_EQ(X::RelativeBounds(s.cell).center, (Vector3{50, -50, 0}));  // relative to its parent, the content
}

TEST(RectGeometry, GetRectOnlyWidens) {
    auto s = ListScene::Make();
    Vector2 min{-1000, 0}, max{0, 0};
    // min and max go in as a box and come out grown. The cell's top at 300 raises max.y from 0; on
    // the other three sides the box already reaches far enough.
    X::GetRect(s.cell, min, max);
    EXPECT_EQ(min, (Vector2{-1000, 0}));
    EXPECT_EQ(max, (Vector2{0, 300}));
}

TEST(RectGeometry, CentresOfRectsWhateverTheirPivot) {
    struct Case {
        Vector2 pivot, size, local;
    } cases[] = {{{0.5f, 0.5f}, {100, 40}, {0, 0}}, {{0, 1}, {100, 40}, {50, -20}}, {{1, 0}, {10, 10}, {-5, 5}}};
    for (const Case& c : cases) {
        auto* rt = ListScene::Rect(nullptr, "r", c.size, {0.5f, 0.5f}, {0.5f, 0.5f}, c.pivot);
        // The centre lies (0.5 - pivot) x size away from the pivot: pivot (0, 1) with size 100 x
        // 40 gives (50, -20).
        EXPECT_EQ(X::GetLocalCenter(rt), c.local);
        rt->Node()->SetLocalPosition({10, 10, 0});
        EXPECT_EQ(X::GetWordCenter(rt), (Vector3{10 + c.local.x, 10 + c.local.y, 0}));
        X::SetWordCenter(rt, {0, 0, 0});
        EXPECT_EQ(X::GetWordCenter(rt), (Vector3{}));
    }
    EXPECT_EQ(X::GetLocalCenter(nullptr), (Vector2{}));
    EXPECT_EQ(X::GetWordCenter(nullptr), (Vector3{}));
}

TEST(RectGeometry, RealSizeWhateverTheAnchors) {
    auto* parent = ListScene::Rect(nullptr, "p", {300, 100});
    auto* stretched = ListScene::Rect(parent->Node(), "s", {0, 0}, {0, 0}, {1, 1});
    // With the anchors stretched over the 300 x 100 parent, the size delta is the difference from
    // the parent: 200 - 300 = -100 and 50 - 100 = -50.
    X::SetRealSize(stretched, {200, 50});
    EXPECT_EQ(stretched->SizeDelta(), (Vector2{-100, -50}));
    EXPECT_EQ(stretched->Size(), (Vector2{200, 50}));
    auto* orphan = Scenode::Create("plain");
    auto* child = ListScene::Rect(orphan, "c", {10, 10});
    X::SetRealSize(child, {99, 99});
    // The parent has no RectTransform, so there is no parent rect to work from and the child keeps
    // its size.
    EXPECT_EQ(child->SizeDelta(), (Vector2{10, 10}));

    auto* imageNode = Scenode::Create("img", parent->Node());
    auto* imageRect = imageNode->AddComponent<RectTransform>();
    auto* image = imageNode->AddComponent<cp::ui::Image>();
    auto sprite = std::make_shared<cp::ui::Sprite>();
    sprite->width = 200;
    sprite->height = 100;
    sprite->pixelsPerUnit = 200;  // over the default reference of 100: 2 pixels per unit
    image->SetSprite(sprite);
    X::SetImageRealSize(image);
    EXPECT_EQ(imageRect->Size(), (Vector2{100, 50}));
    X::SetImageRealSize(nullptr);
}

TEST(RectGeometry, HorizontalCentringBetweenEdges) {
    auto s = ListScene::Make();
    auto* target = ListScene::Rect(s.root, "t", {100, 50});
    target->SetAnchoredPosition({300, 40});
    X::HorizontalLocalCenter(target, s.rootRect);
    EXPECT_EQ(X::GetWordCenter(target), (Vector3{0, 40, 0}));
    // Null edges with pivots 0 and 1 stand for the root's own left and right ends, and the last
    // argument also stretches the target over that span of 1000.
    X::HorizontalLocalCenter(target, s.rootRect, nullptr, 0, nullptr, 1, true);
    EXPECT_EQ(target->Size(), (Vector2{1000, 50}));
    // Between the view's right edge (x 200) and the root's right end (x 500).
    X::HorizontalLocalCenter(target, s.rootRect, s.view, 1, nullptr, 1, true);
    EXPECT_EQ(X::GetWordCenter(target).x, 350);
    EXPECT_EQ(target->Size().x, 300);
    X::HorizontalLocalCenter(nullptr, s.rootRect);
}

TEST(RectGeometry, VerticalCentringKeepsTheTargetsHorizontalCentre) {
    auto s = ListScene::Make();
    // A target whose pivot is not centred sideways: its visual centre stays where it was.
    auto* target = ListScene::Rect(s.root, "t", {100, 50}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f});
    target->SetAnchoredPosition({100, 200});
    // The pivot sits on the target's left edge at 100, so the visual centre is at 150; it is read
    // before the calls below move the target.
    float x = X::GetWordCenter(target).x;
    X::VerticalLocalCenter(target, s.rootRect);  // default pivots 0 and 0: both edges at the root's bottom
    EXPECT_EQ(X::GetWordCenter(target), (Vector3{x, -500, 0}));
    X::VerticalLocalCenter(target, s.rootRect, s.view, 1, nullptr, 1, true);  // view top (300) to root top (500)
    EXPECT_EQ(X::GetWordCenter(target), (Vector3{x, 400, 0}));
    EXPECT_EQ(target->Size(), (Vector2{100, 200}));
}

TEST(RectGeometry, LimitPosInSafeAreaKeepsTheRectInTheBand) {
    auto s = ListScene::Make();
    // The margin of 50 leaves a band from -450 to 450. A width of 1200 cannot fit, so the right
    // limit wins and the left edge falls at 450 - 1200 = -750. Vertically no margin applies: a
    // height of 50 held under the top at 500 puts the centre at 475.
    struct Case {
        float width, x, y, wantLeft, wantRight;
        float wantY;
    } cases[] = {
        {100, 480, 0, 350, 450, 0},      // past the right limit
        {100, -480, 0, -450, -350, 0},   // past the left limit
        {1200, 0, 0, -750, 450, 0},      // wider than the band: right-aligned
        {100, 0, 520, -50, 50, 475},     // vertically the full root height counts
    };
    for (const Case& c : cases) {
        auto* rt = ListScene::Rect(s.root, "r", {c.width, 50});
        rt->SetAnchoredPosition({c.x, c.y});
        X::LimitPosInSafeArea(rt, s.rootRect, 50);
        Vector3 corners[4];
        rt->GetWorldCorners(corners);
        EXPECT_EQ(corners[0].x, c.wantLeft) << c.width << " at " << c.x;
        EXPECT_EQ(corners[2].x, c.wantRight) << c.width << " at " << c.x;
        EXPECT_EQ(X::GetWordCenter(rt).y, c.wantY);
    }
}

TEST(RectHierarchy, PathsIndexesAndDescendants) {
    auto* a = Scenode::Create("a");
    auto* b = Scenode::Create("b", a);
    Scenode::Create("b0", a);
    auto* c = Scenode::Create("c", b);
    auto* hidden = Scenode::Create("hidden", b);
    Scenode::Create("under", hidden);
    hidden->SetActive(false);
    struct PathCase {
        Scenode* node;
        Scenode* root;
        bool includeRoot;
        std::string want;
    } paths[] = {{c, nullptr, true, "a/b/c"}, {c, b, false, "c"}, {c, b, true, "b/c"}, {c, a, false, "b/c"},
                 {c, c, false, ""},         {c, c, true, "c"},   {nullptr, a, true, ""}, {c, hidden, true, "a/b/c"}};
    // hidden is no ancestor of c, so in the last case the walk runs up to the top and the full
    // path comes out.
    for (const PathCase& p : paths) EXPECT_EQ(X::GetNodePath(p.node, p.root, p.includeRoot), p.want) << p.want;

    auto indexes = [](const std::shared_ptr<Jaspel::IntList>& l) { return std::vector<int32_t>(*l); };
    // The index of a depends on which other top-level nodes exist, so it is read and not assumed.
    EXPECT_EQ(indexes(X::GetNodeTransIndexes(c, nullptr)), (std::vector<int32_t>{a->SiblingIndex(), 0, 0}));
    EXPECT_EQ(indexes(X::GetNodeTransIndexes(hidden, a)), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(X::GetNodeTransIndexes(c, c)->empty());
    // A null node gives a null list, whereas a node measured from itself gives an empty one.
    EXPECT_EQ(X::GetNodeTransIndexes(nullptr), nullptr);

    EXPECT_EQ(X::GetDeepChildCount(a), 5);
    EXPECT_EQ(X::GetDeepChildCount(nullptr), 0);
    auto names = [](const std::vector<Scenode*>& v) {
        std::string s;
        for (auto* n : v) s += n->Name() + " ";
        return s;
    };
    auto list = std::make_shared<VozIrarozari::List::ScenodeList>();
    X::GetDeepChildList(a, list, false);
    EXPECT_EQ(names(*list), "b c b0 ");  // pre-order; an inactive child is skipped with its subtree
    list->clear();
    X::GetDeepChildList(a, list, true);
    EXPECT_EQ(names(*list), "b c hidden under b0 ");
    X::GetDeepChildList(a, nullptr, true);
}

}  // namespace
}  // namespace VozIrarozari::List
