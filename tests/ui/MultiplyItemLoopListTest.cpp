#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/host/JsEnvManager.h"
#include "helpers/ListFixture.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Tween.h"
#include "ui/List/MultiplyItemLoopList.h"

namespace VozIrarozari::List {
namespace {

using namespace cp::engine;
using cp::testing::ListScene;

struct Section {
    int type;
    Vector2 size;
    int across;
    int count;
    bool active = true;
};

// The canonical scene with a multi-layout list on its content: the scene's 100 x 100 cell is the template of item
// type 0, a 50 x 50 one beside it the template of type 1 (both hidden: they are templates, not cells).
class MultiListTest : public ::testing::Test {
protected:
    void Make(bool horizontal) {
        Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
        s = ListScene::Make(horizontal);
        auto* small = ListScene::Rect(s.content->Node(), "Small", {50, 50}, {0, 1}, {0, 1});
        s.cell->Node()->SetActive(false);
        small->Node()->SetActive(false);
        list = s.content->Node()->AddComponent<MultiplyItemLoopList>();
        list->m_arrangeType = horizontal ? GridAndLoopBase::ListArrangeType::Horizontal
                                         : GridAndLoopBase::ListArrangeType::Vertical;
        list->SetItemGoList(std::make_shared<MultiplyItemLoopList::TemplateList>(
            MultiplyItemLoopList::TemplateList{s.cell, small}));
        JsEnvManager::Instance().m_init = true;
        list->onInitializeItem = [this](std::shared_ptr<GridLoopItem>, int32_t sec, int32_t i) {
            filled.emplace_back(sec, i);
        };
        list->onEdgeChange = [this] { ++edges; };
        list->onContentMove = [this] { ++moves; };
        list->InitList();
    }
    void SetUp() override { Make(false); }
    // The scene goes with the test: a list left running would call the next fixture's callbacks.
    void TearDown() override {
        JsEnvManager::Instance().m_init = false;
        Tweens::KillAll();
        Engine::Get().DestroyImmediate(s.root);
    }
    void Load(std::vector<Section> sections, Vector2 start = {}) {
        auto& d = *list->dataContainer;
        d.ClearLayoutInfo();
        d.SetStartPos(start);
        for (const auto& sec : sections) {
            d.AddLayoutInfo(sec.type, sec.size, sec.across, sec.active);
            d.AddSourceDataToCurLayout(sec.count);
        }
        d.Apply();
        list->RefreshImmediately(true);
    }
    // Moves the content and lets the scroll rect report it from its late update.
    void ScrollTo(float along) {
        s.content->SetAnchoredPosition(Along(along));
        Engine::Get().RunFrame();
    }
    Vector2 Along(float v) const { return horizontal() ? Vector2{-v, 0} : Vector2{0, v}; }
    bool horizontal() const { return s.scroll->horizontal; }
    std::vector<int> Shown(int section = 0) {
        std::vector<int> out;
        for (const auto& [i, r] : (*list->dataContainer->activeItemDicList)[static_cast<size_t>(section)]->Entries())
            out.push_back(i);
        return out;
    }
    GridLoopItem* Cell(int section, int i) {
        return (*list->dataContainer->activeItemDicList)[static_cast<size_t>(section)]->Find(i).get();
    }
    const MultiplyListDataContainer::PosList& Corners(int section) {
        return *(*list->dataContainer->itemPosListList)[static_cast<size_t>(section)];
    }
    ListScene s;
    MultiplyItemLoopList* list = nullptr;
    std::vector<std::pair<int, int>> filled;
    int edges = 0, moves = 0;
};

TEST_F(MultiListTest, TwoSectionsLayOutWithTheirCornersAndContentSize) {
    Load({{0, {100, 50}, 1, 3}, {1, {50, 50}, 2, 5}});
    EXPECT_EQ(Corners(0), (MultiplyListDataContainer::PosList{{0, 0}, {0, -50}, {0, -100}}));
    EXPECT_EQ(Corners(1), (MultiplyListDataContainer::PosList{{0, -150}, {50, -150}, {0, -200}, {50, -200}, {0, -250}}));
    EXPECT_EQ(s.content->Size(), (Vector2{100, 300}));
    EXPECT_EQ(Shown(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Shown(1), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Cell(1, 3)->GetLocPos(), (Vector3{75, -225, 0}));  // the middle-centre pivot point of its cell
    EXPECT_EQ(Cell(1, 3)->dataIndexTuple, (IndexTuple{1, 3}));
    EXPECT_EQ(Cell(1, 3)->Go()->Name(), "Small7");
    EXPECT_EQ(filled.size(), 8u);
    EXPECT_EQ(list->GetTotalDataIndex(1, 2), 5);
    EXPECT_EQ(list->GetTotalDataIndex(9, 2), 10);
    EXPECT_EQ(list->GetTotalDataIndex(-1, 2), 2);
}

TEST_F(MultiListTest, AHorizontalListMirrorsTheLayout) {
    TearDown();
    Make(true);
    Load({{0, {50, 100}, 1, 3}, {1, {50, 50}, 2, 5}});
    EXPECT_EQ(Corners(0), (MultiplyListDataContainer::PosList{{0, 0}, {50, 0}, {100, 0}}));
    EXPECT_EQ(Corners(1), (MultiplyListDataContainer::PosList{{150, 0}, {150, -50}, {200, 0}, {200, -50}, {250, 0}}));
    EXPECT_EQ(s.content->Size(), (Vector2{300, 100}));
}

TEST_F(MultiListTest, InactiveAndBrokenSectionsTakeNoSpace) {
    LogCapture log;
    Load({{0, {100, 50}, 1, 2}, {0, {100, 50}, 1, 4, false}, {1, {50, 50}, 0, 3}, {7, {50, 50}, 1, 3},
          {1, {50, 50}, 2, 2}});
    EXPECT_EQ(Corners(4), (MultiplyListDataContainer::PosList{{0, -100}, {50, -100}}));
    EXPECT_TRUE(Corners(1).empty());
    EXPECT_TRUE(Corners(2).empty());
    EXPECT_TRUE(Corners(3).empty());
    EXPECT_EQ(s.content->Size(), (Vector2{100, 150}));
    EXPECT_TRUE(log.Contains(LogType::Error, "MultiplyItemLoopList: section 2 skipped, its gridCount is 0"));
    EXPECT_TRUE(log.Contains(LogType::Error, "MultiplyItemLoopList: section 3 skipped, no template for item type 7"));
    EXPECT_EQ(Shown(4), (std::vector<int>{0, 1}));
}

TEST_F(MultiListTest, SectionsAddedAfterApplyStopTheLayoutAndTheSizing) {
    Load({{0, {100, 50}, 1, 3}});
    LogCapture log;
    list->dataContainer->AddLayoutInfo(1, {50, 50});
    list->RefreshImmediately(true);
    EXPECT_TRUE(log.Contains(LogType::Error, "Item布局样式的数量是1,大于了源数据数量列表的长度1"));
    EXPECT_TRUE(log.Contains(LogType::Error, "Item布局样式是1,大于了源数据数量列表的长度 1"));
    EXPECT_EQ(Shown(0), (std::vector<int>{0, 1, 2}));  // the layout stopped before recycling them
}

TEST_F(MultiListTest, WithoutChildSizesTheCrossSizeStaysAcrossRefreshes) {
    list->useChildSize = false;
    Load({{0, {100, 50}, 1, 3}}, {20, -10});
    EXPECT_EQ(s.content->Size(), (Vector2{400, 160}));
    list->RefreshImmediately(true);
    list->RefreshImmediately(true);
    EXPECT_EQ(s.content->Size(), (Vector2{400, 160}));
    list->useChildSize = true;
    list->RefreshImmediately(true);
    EXPECT_EQ(s.content->Size(), (Vector2{120, 160}));
    EXPECT_EQ(Cell(0, 0)->GetLocPos(), (Vector3{70, -35, 0}));
}

// 100 rows of 100 in a 600-high view: rows 0 to 6 overlap it (row 6 touches its bottom edge).
TEST_F(MultiListTest, ScrollingRecyclesOnlyWhenAnEdgeCrosses) {
    Load({{0, {400, 100}, 1, 100}});
    Engine::Get().RunFrame();
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(list->ActiveItemEdge(), (MultiplyItemLoopList::Edge{-100, 0}));
    GridLoopItem* first = Cell(0, 0);
    filled.clear();
    s.content->SetAnchoredPosition({0, 120});
    EXPECT_EQ(moves, 0);  // nothing before the scroll rect's late update
    Engine::Get().RunFrame();
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Cell(0, 7), first);  // the cell that left was the one reused
    EXPECT_EQ(Cell(0, 7)->GetLocPos(), (Vector3{200, -750, 0}));
    EXPECT_EQ(filled, (std::vector<std::pair<int, int>>{{0, 7}}));
    EXPECT_EQ(list->ActiveItemEdge(), (MultiplyItemLoopList::Edge{-80, 20}));
    EXPECT_EQ(edges, 1);
    EXPECT_EQ(moves, 1);
    ScrollTo(150);  // within the cells' extent: no crossing, nothing refilled, but the move is reported
    EXPECT_EQ(filled.size(), 1u);
    EXPECT_EQ(edges, 1);
    EXPECT_EQ(moves, 2);
    ScrollTo(5000);  // a far move: rows 49 to 56 around the view centre at -5300
    EXPECT_EQ(Shown(), (std::vector<int>{49, 50, 51, 52, 53, 54, 55, 56}));
    EXPECT_EQ(list->childList->size(), 8u);  // cells are made only for what the view holds at once
    EXPECT_EQ(edges, 2);
}

TEST_F(MultiListTest, ViewChecksAndJumps) {
    Load({{0, {400, 100}, 1, 100}, {1, {50, 50}, 2, 10}});
    Engine::Get().RunFrame();
    struct Case { int section, item; bool all, inside; } checks[] = {
        {0, 5, true, true}, {0, 6, false, true}, {0, 6, true, false}, {0, 7, false, false},
        {1, 0, false, false}, {2, 0, false, false}, {0, 100, false, false}, {-1, 0, false, false}};
    for (auto c : checks)
        EXPECT_EQ(list->CheckItemInsideView(c.section, c.item, c.all), c.inside) << c.section << ":" << c.item;
    struct Jump { int section, item; float y; } jumps[] = {
        {0, 50, 4750}, {0, 0, 0}, {1, 9, 10250 - 600}, {0, 3, 50}, {0, 60, 5750}};
    for (auto j : jumps) {
        list->JumpToItem(j.section, j.item);
        EXPECT_EQ(s.content->AnchoredPosition().y, j.y) << j.section << ":" << j.item;
        EXPECT_TRUE(list->CheckItemInsideView(j.section, j.item, true)) << j.section << ":" << j.item;
        EXPECT_TRUE(Cell(j.section, j.item)) << j.section << ":" << j.item;  // shown at once, not next frame
    }
    int before = edges;
    list->JumpToItem(0, 100);  // not an item: nothing moves
    list->JumpToItem(-1, 0);
    EXPECT_EQ(s.content->AnchoredPosition().y, 5750);
    EXPECT_EQ(edges, before);
}

TEST_F(MultiListTest, AHorizontalJumpBringsTheItemIntoViewAndStopsAtBothEnds) {
    TearDown();
    Make(true);
    Load({{0, {100, 600}, 1, 50}});  // 5000 wide, the view 400
    Engine::Get().RunFrame();
    struct Jump { int item; float x; } jumps[] = {{20, -1850}, {0, 0}, {49, -4600}, {1, 0}};
    for (auto j : jumps) {
        list->JumpToItem(0, j.item);
        EXPECT_EQ(s.content->AnchoredPosition().x, j.x) << j.item;
        EXPECT_TRUE(list->CheckItemInsideView(0, j.item, true)) << j.item;
        EXPECT_TRUE(Cell(0, j.item)) << j.item;
    }
}

TEST_F(MultiListTest, PivotsPlaceTheCellsAndAChangeRecyclesThoseShown) {
    Load({{0, {100, 50}, 1, 3}});
    struct Case { MultiplyItemLoopList::PivotPos pivot; float y, pivotY; } cases[] = {
        {MultiplyItemLoopList::PivotPos::TopCenter, -50, 1},
        {MultiplyItemLoopList::PivotPos::BottomCenter, -100, 0},
        {MultiplyItemLoopList::PivotPos::MiddleCenter, -75, 0.5f}};
    for (auto c : cases) {
        filled.clear();
        list->SetPivot(c.pivot);
        EXPECT_TRUE(list->SourceDataRefreshRequested());
        list->Update();
        EXPECT_EQ(Cell(0, 1)->GetLocPos().y, c.y);
        EXPECT_EQ(Cell(0, 1)->RectTrans()->Pivot().y, c.pivotY);
        EXPECT_EQ(filled.size(), 3u);  // refilled with the new pivot
        EXPECT_TRUE(Cell(0, 1)->GetGoActive());
    }
    list->SetPivot(MultiplyItemLoopList::PivotPos::MiddleCenter);  // unchanged: nothing requested
    EXPECT_FALSE(list->SourceDataRefreshRequested());
    list->m_pivot = MultiplyItemLoopList::PivotPos::TopCenter;  // the field alone requests nothing
    EXPECT_FALSE(list->SourceDataRefreshRequested());
}

TEST_F(MultiListTest, EmptyStopAndDispose) {
    Load({{0, {100, 50}, 1, 3}, {1, {50, 50}, 1, 2}});
    auto cells = *list->childList;
    int refreshed = 0;
    list->Empty();  // recycled, still visible until the next refresh hides what stays free
    EXPECT_TRUE(Shown(0).empty());
    EXPECT_TRUE(list->NeedHideUnactive());
    for (auto& c : cells) EXPECT_TRUE(c->GetGoActive());
    Load({{0, {100, 50}, 1, 2}});
    EXPECT_EQ(Shown(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(Cell(0, 0), cells[0].get());  // free cells still visible are reused first
    EXPECT_FALSE(list->NeedHideUnactive());
    int visible = 0;
    for (auto& c : cells) visible += c->GetGoActive();
    EXPECT_EQ(visible, 2);  // the rest were hidden at the end of the refresh
    list->refreshCallBack = [&] { ++refreshed; };
    list->Dirty();
    EXPECT_EQ(refreshed, 0);
    list->Update();
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(list->refreshCallBack);
    list->Stop();
    EXPECT_EQ(list->dataContainer->LayoutCnt(), 0);
    EXPECT_EQ(list->ActiveItemEdge(), (MultiplyItemLoopList::Edge{kListMax, -kListMax}));
    for (auto& c : cells) EXPECT_FALSE(c->GetGoActive());
    list->Dispose();
    for (auto& c : cells) EXPECT_EQ(c->RectTrans(), nullptr);  // back in the pool, their objects destroyed
    EXPECT_TRUE(list->childList->empty());
    EXPECT_TRUE(list->ItemSamples()->empty());
    EXPECT_EQ(s.content->Node()->ChildCount(), 2);  // only the templates are left
}

// A reload that gives a section another type: the cells shown go back under their own type, so the section is
// shown with its new template's cells.
TEST_F(MultiListTest, AReloadThatChangesASectionsTypeShowsItsNewTemplate) {
    Load({{0, {100, 100}, 1, 3}});
    Load({{1, {50, 50}, 1, 3}});
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(Cell(0, i), nullptr) << i;
        EXPECT_EQ(Cell(0, i)->typeIndex, 1) << i;
        EXPECT_EQ(Cell(0, i)->RectTrans()->Size(), (Vector2{50, 50})) << i;
    }
    auto big = list->dataContainer->unActiveItemDic->Find(0);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), 3u);
}

// The in-view test and the edges come from the same numbers: at a content position that rounds the view's
// bottom onto an item's edge, the item touching it counts as in view, so scrolling on still crosses an edge.
TEST_F(MultiListTest, ScrollingOnFromAnEdgeOnTheViewsBorderFillsIn) {
    s.content->SetAnchoredPosition({0, 99.999962f});
    Load({{0, {400, 100}, 1, 20}});
    for (float y : {101.f, 150.f, 230.f, 330.f, 420.f}) {
        ScrollTo(y);
        for (int i = 0; i < 20; ++i) {
            const float top = -100.f * static_cast<float>(i), bottom = top - 100;
            if (std::min(top, -y) - std::max(bottom, -y - 600) > 0.5f) {
                EXPECT_NE(Cell(0, i), nullptr) << y << " " << i;
            }
        }
    }
}

// The scroll rect outlives a list component destroyed on its own: its moves must no longer reach the list.
TEST_F(MultiListTest, AListDestroyedAloneHearsNoMoreScrolling) {
    Load({{0, {400, 100}, 1, 100}});
    Engine::Get().RunFrame();
    Engine::Get().DestroyImmediate(list);
    list = nullptr;
    ScrollTo(500);
    EXPECT_EQ(s.scroll->onValueChanged.ListenerCount(), 0);
}

TEST(MultiListDataTest, TheContainerProtocol) {
    MultiplyListDataContainer d;
    EXPECT_EQ(d.AddSourceDataToLayout(2, 4), 3);
    EXPECT_EQ(*d.sourceDataCount, (std::vector<int32_t>{0, 0, 4}));
    EXPECT_EQ(d.AddSourceDataToLayout(-1, 4), -1);
    d.ClearLayoutInfo();
    EXPECT_EQ(d.AddLayoutInfo(0, {1, 1}), 0);
    EXPECT_EQ(d.AddLayoutInfo(1, {1, 1}, 3), 1);
    EXPECT_EQ(d.GetLayoutInfo(), 1);
    d.AddLayoutInfo(0, {1, 1}, 1, false);
    d.AddSourceDatasToLayout(0, 5);
    auto counts = d.dataCntList;
    d.Apply();
    EXPECT_EQ(*counts, (std::vector<int32_t>{5, 0, 0}));  // refilled, not replaced; missing counts are 0
    EXPECT_EQ(d.activeItemDicList->size(), 3u);
    EXPECT_EQ(d.AddSourceDataToCurLayout(2), 1);
    d.sourceDataCount->push_back(9);
    d.Apply();
    EXPECT_EQ(*d.dataCntList, (std::vector<int32_t>{5, 0, 2}));
    d.UpdateSizeConfigByIndex(1, {7, 8});
    d.UpdateSizeConfigByIndex(5, {7, 8});
    d.UpdateSizeConfigByIndex(-1, {7, 8});
    EXPECT_EQ((*d.layoutInfoList)[1]->itemSize, (Vector2{7, 8}));
    EXPECT_EQ(d.GetItemByIndex(9, 0), nullptr);
    EXPECT_EQ(d.GetItemByIndex(0, 0), nullptr);
    d.Stop();
    EXPECT_EQ(d.LayoutCnt(), 0);
    EXPECT_EQ(d.sourceDataCount->size(), 3u);
    d.Dispose();
    EXPECT_TRUE(d.sourceDataCount->empty());
    EXPECT_TRUE(d.activeItemDicList->empty());
    d.layoutInfoList = nullptr;
    EXPECT_THROW(d.LayoutCnt(), Jaspel::NullReferenceException);
}

}  // namespace
}  // namespace VozIrarozari::List
