#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

#include "helpers/ListFixture.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Tween.h"
#include "ui/List/GridAndLoop.h"

namespace VozIrarozari::List {
namespace {

using namespace cp::engine;
using cp::testing::ListScene;

// The canonical scene as a vertical grid of 100 x 100 cells: a 600-high view holds 6 rows, so the grid makes
// 8 cells (6 + 2) and wraps them over 800.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
        s = ListScene::Make();
        grid = s.content->Node()->AddComponent<GridAndLoop>();
    }
    // The scene goes with the test: a grid left running would call the next fixture's callbacks.
    void TearDown() override {
        Tweens::KillAll();
        Engine::Get().DestroyImmediate(s.root);
    }
    void Refresh(int count) {
        grid->InitList();
        grid->RequestRefresh(count, Jaspel::Action<>([this] { ++refreshed; }));
    }
    // Moves the content and lets the scroll rect report it from the late update.
    void ScrollTo(float y) {
        s.content->SetAnchoredPosition({0, y});
        Engine::Get().RunFrame();
    }
    std::vector<float> Ys() {
        std::vector<float> out;
        for (auto& r : *grid->childList) out.push_back(r->GetLocPos().y);
        return out;
    }
    std::vector<int> Sorted() {
        auto v = Indexes();
        std::sort(v.begin(), v.end());
        return v;
    }
    std::vector<int> Indexes() {
        std::vector<int> out;
        for (auto& r : *grid->childList) out.push_back(r->dataIndex);
        return out;
    }
    ListScene s;
    GridAndLoop* grid = nullptr;
    int refreshed = 0;
};

TEST_F(GridTest, InitialisationDefaultsAndTheFirstLayout) {
    Refresh(100);
    EXPECT_EQ(grid->startX, 50);
    EXPECT_EQ(grid->startY, -50);
    EXPECT_EQ(grid->ConstraintCount, 1);
    ASSERT_EQ(grid->childList->size(), 8u);
    EXPECT_EQ(grid->Extents(), 400);
    EXPECT_EQ(Ys(), (std::vector<float>{-50, -150, -250, -350, -450, -550, -650, -750}));
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(s.content->Size(), (Vector2{400, 10000}));
    EXPECT_EQ(refreshed, 0);  // the callback waits for the next per-frame step
    Engine::Get().RunFrame();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(grid->GetViewRangeIndex(), (IndexTuple{0, 7}));
}

TEST_F(GridTest, ScrollingWrapsTheCellsThatLeaveTheBand) {
    Refresh(100);
    Engine::Get().RunFrame();
    ScrollTo(350);  // view centre at -650 in the content: rows above -250 are more than 400 away
    EXPECT_EQ(Ys(), (std::vector<float>{-850, -950, -250, -350, -450, -550, -650, -750}));
    EXPECT_EQ(Indexes(), (std::vector<int>{8, 9, 2, 3, 4, 5, 6, 7}));
    ScrollTo(3350);  // far jump: whole band lengths at once
    EXPECT_EQ(Ys(), (std::vector<float>{-3250, -3350, -3450, -3550, -3650, -3750, -3850, -3950}));
    EXPECT_EQ(Indexes(), (std::vector<int>{32, 33, 34, 35, 36, 37, 38, 39}));
    // Back at the top, the last cell would wrap to index -1: refused, it stays far below until needed.
    ScrollTo(0);
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 39}));
    EXPECT_EQ((*grid->childList)[7]->GetLocPos().y, -3950);
}

TEST_F(GridTest, AWrapPastTheDataIsRefused) {
    Refresh(9);
    Engine::Get().RunFrame();
    ScrollTo(350);
    EXPECT_EQ(Ys(), (std::vector<float>{-850, -150, -250, -350, -450, -550, -650, -750}));
    EXPECT_EQ((*grid->childList)[1]->dataIndex, 1);
}

TEST_F(GridTest, IndexArithmeticRoundsHalvesToEven) {
    Refresh(100);
    struct Case { float y; int index; } cases[] = {{-100, 0}, {-200, 2}, {-300, 2}, {-399, 3}, {-50, 0}};
    for (auto c : cases) EXPECT_EQ(grid->GetRealIndexByLocPos({50, c.y, 0}), c.index) << c.y;
    grid->ConstraintCount = 3;
    grid->maxIndex = 10;
    EXPECT_EQ(grid->GetRowsOrLines(), 4);
    EXPECT_EQ(grid->GetItemPosByDataIndex(7), (Vector2{150, -250}));
    EXPECT_EQ(grid->GetRealIndexByLocPos({150, -250, 0}), 7);
    grid->ConstraintCount = 0;  // set below 1 after initialisation: one per line, no division by zero
    EXPECT_EQ(grid->GetRowsOrLines(), 10);
    grid->cell_y = 0;
    grid->UpdateGrid();
}

TEST(ListMathTest, ConversionsSaturateAndTheSentinelsStayFloat) {
    struct Case { double v; int round, ceil; } cases[] = {
        {2.5, 2, 3}, {3.5, 4, 4}, {-2.5, -2, -2}, {-0.5, 0, 0}, {1e300, INT32_MAX, INT32_MAX},
        {-1e300, INT32_MIN, INT32_MIN}, {std::nan(""), 0, 0},
        // unlike the binder's script conversion, +infinity saturates high: an overflowing size is not negative
        {INFINITY, INT32_MAX, INT32_MAX}, {-INFINITY, INT32_MIN, INT32_MIN}};
    for (auto c : cases) {
        EXPECT_EQ(RoundHalfEven(c.v), c.round) << c.v;
        EXPECT_EQ(CeilUp(c.v), c.ceil) << c.v;
    }
    static_assert(std::is_same_v<decltype(kListMax), const float>);
    EXPECT_EQ(kListMax, 3.4028235e38f);
}

TEST_F(GridTest, ExpandedCellsStretchAcrossTheContent) {
    grid->childForceExpand = true;
    grid->ConstraintCount = 2;
    grid->childSpacing = 20;
    grid->paddingLeft = 10;
    grid->paddingRight = 10;
    Refresh(10);
    EXPECT_EQ(grid->cell_x, 180);  // (400 - 10 - 10 - 20) / 2
    EXPECT_EQ(grid->startX, 100);
    EXPECT_EQ((*grid->childList)[1]->GetLocPos().x, 300);
    EXPECT_EQ((*grid->childList)[1]->RectTrans()->Size(), (Vector2{180, 100}));
    EXPECT_EQ(grid->GetRealIndexByLocPos({300, -150, 0}), 3);
}

TEST_F(GridTest, SlideContentAlignsTheIndexAndRelaysOut) {
    Refresh(100);
    Engine::Get().RunFrame();
    struct Case { GridAndLoopBase::AlignType align; float y; } cases[] = {
        {GridAndLoopBase::AlignType::Left, 500}, {GridAndLoopBase::AlignType::Middle, 250},
        {GridAndLoopBase::AlignType::Right, 0}};
    for (auto c : cases) {
        grid->SlideContent(5, c.align);
        EXPECT_EQ(s.content->Node()->LocalPosition().y, c.y);
    }
    grid->SlideContent(5, GridAndLoopBase::AlignType::Left);
    // Re-laid out in the same call: the view shows rows 5 to 10, the cells cover 4 to 11.
    EXPECT_EQ(Sorted(), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    grid->SlideContent(1000, GridAndLoopBase::AlignType::Left);
    EXPECT_EQ(s.content->Node()->LocalPosition().y, 9400);  // clamped to the content's end
    grid->SlideContent(0, GridAndLoopBase::AlignType::Left, true, 1);
    Tweens::Tick(0.5f);
    EXPECT_GT(s.content->Node()->LocalPosition().y, 0);
    Tweens::Tick(1);
    EXPECT_EQ(s.content->Node()->LocalPosition().y, 0);
    auto shown = Sorted();  // the tween wrapped the cells on its way: rows 0 to 5 are covered
    for (int row = 0; row < 6; ++row) EXPECT_TRUE(std::count(shown.begin(), shown.end(), row)) << row;
}

// Left and Right alignment used to leave the first cell half a cell off its place, and every later layout kept
// the offset: one index shown twice, its neighbour never.
TEST_F(GridTest, SlidesWithEveryAlignmentLeaveTheCellsOnTheirPlaces) {
    using A = GridAndLoopBase::AlignType;
    for (bool horizontal : {true, false}) {
        for (A align : {A::Left, A::Middle, A::Right}) {
            SCOPED_TRACE(std::string(horizontal ? "horizontal" : "vertical") + " align " +
                         std::to_string(static_cast<int>(align)));
            TearDown();
            s = ListScene::Make(horizontal);
            grid = s.content->Node()->AddComponent<GridAndLoop>();
            if (!horizontal) grid->cell_y = 70;
            Refresh(300);
            Engine::Get().RunFrame();
            auto onPlaces = [&] {
                std::vector<int> seen;
                for (auto& r : *grid->childList) {
                    if (!r->GetGoActive()) continue;
                    Vector2 want = grid->GetItemPosByDataIndex(r->dataIndex);
                    EXPECT_EQ(r->GetLocPos().x, want.x) << r->dataIndex;
                    EXPECT_EQ(r->GetLocPos().y, want.y) << r->dataIndex;
                    seen.push_back(r->dataIndex);
                }
                std::sort(seen.begin(), seen.end());
                EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "an index shown twice";
                return seen;
            };
            grid->SlideContent(254, align);
            auto seen = onPlaces();
            EXPECT_TRUE(std::count(seen.begin(), seen.end(), 254));
            EXPECT_TRUE(std::count(seen.begin(), seen.end(), 255));
            grid->RequestRefresh(510, nullptr);
            onPlaces();
            s.content->SetAnchoredPosition({0, 0});
            Engine::Get().RunFrame();
            seen = onPlaces();
            EXPECT_EQ(seen.front(), 0);
        }
    }
}

// The scroll rect outlives a grid destroyed on its own: a scroll must not call into the freed grid (under ASan
// or valgrind this read freed memory).
TEST_F(GridTest, AGridDestroyedAloneHearsNoMoreScrolling) {
    Refresh(100);
    Engine::Get().RunFrame();
    Engine::Get().DestroyImmediate(grid);
    grid = nullptr;
    EXPECT_EQ(s.scroll->onValueChanged.ListenerCount(), 0);
    ScrollTo(500);
}

TEST_F(GridTest, PausedListRunsOnlyTheShowAction) {
    Refresh(100);
    int shown = 0;
    Jaspel::Action<> show([&] { ++shown; });
    grid->showItemAction_AddListener(show);
    grid->pauseListRefresh = true;
    grid->RequestRestPosition(Jaspel::Action<>([this] { ++refreshed; }));
    Engine::Get().RunFrame();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(grid->ResetPositionRequest(), ResetPosStyle::HideItemScenode);
    grid->showItemAction_RemoveListener(show);
    grid->pauseListRefresh = false;
    Engine::Get().RunFrame();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(grid->ResetPositionRequest(), ResetPosStyle::None);
}

TEST_F(GridTest, CullingHidesOutsideTheBandUntilACellFallsPastTheData) {
    grid->cullContent = true;
    Refresh(100);
    Engine::Get().RunFrame();
    ScrollTo(150);  // band -150 .. -1050 (exclusive): the first row leaves it
    EXPECT_FALSE((*grid->childList)[0]->GetActive());
    EXPECT_TRUE((*grid->childList)[1]->GetActive());
    ScrollTo(0);
    EXPECT_TRUE((*grid->childList)[0]->GetActive());
    grid->RequestRefresh(3, nullptr);  // cells past the data are hidden and culling stops for good
    EXPECT_TRUE(grid->IsOverOut());
    grid->RequestRefresh(100, nullptr);
    ScrollTo(150);
    EXPECT_TRUE((*grid->childList)[0]->GetActive());
}

}  // namespace
}  // namespace VozIrarozari::List
