/*
 * Drives the base behaviour of a scrolling list through a small subclass on a built scene, under a
 * virtual clock. Moves asked for before the first frame are queued and run when the list starts;
 * afterwards they take effect at once. InitList makes the scroll rect known, so tests that need it
 * call that first, and some check what happens before. A cloned cell gets a record in childList,
 * which goes back to a pool on Dispose.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "helpers/ListFixture.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Tween.h"
#include "ui/List/GridAndLoopBase.h"

namespace VozIrarozari::List {
namespace {

using namespace cp::engine;
using cp::testing::ListScene;

// The least list: it wires itself to the canonical scene and opens the protected helpers.
class ProbeList : public GridAndLoopBase {
public:
    // The content is the list's own node and the scroll rect sits two parents above it, so this
    // works only with that nesting. Until it has run, the list has no scroll rect.
    void InitValue() override {
        SetContentRect(Node()->GetComponent<cp::engine::RectTransform>());
        SetScrollRect(Node()->Parent()->Parent()->GetComponent<cp::ui::ScrollRect>());
    }
    using GridAndLoopBase::InstantiateItem;
    using GridAndLoopBase::InstantiateItemFromLoadRes;
    void AddTween(TweenPtr t) { m_tweenerList.push_back(std::move(t)); }
};

class ListBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
        s = ListScene::Make();
        // Adding the component does not start it; the first RunFrame does, which leaves tests room
        // to queue calls before the start.
        list = s.content->Node()->AddComponent<ProbeList>();
    }
    // Tweens are global, so one left running would go on moving nodes in the next test.
    void TearDown() override { Tweens::KillAll(); }
    ListScene s;
    ProbeList* list = nullptr;
};

TEST_F(ListBaseTest, PositionAndResetBeforeTheStartWaitForIt) {
    s.content->Node()->SetLocalPosition({0, 10, 0});
    list->ResetPosition();
    list->Position({0, 40, 0});
    list->ResetPosition();  // moved behind the Position, not added twice
    // The last request decides: the queue ends with this move, so y finishes at 70; had the reset
    // run last it would be 10.
    list->Position({0, 70, 0});
    int started = 0;
    EXPECT_FALSE(list->isStarted);
    Engine::Get().RunFrame();
    EXPECT_TRUE(list->isStarted);
    EXPECT_EQ(list->ContentStartPos(), (Vector3{0, 10, 0}));  // captured before the queued moves
    EXPECT_EQ(s.content->Node()->LocalPosition(), (Vector3{0, 70, 0}));
    EXPECT_FALSE(list->onStart);
    // Once started, both act at once; a second start changes nothing.
    list->onStart = [&] { ++started; };
    list->ResetPosition();
    EXPECT_EQ(s.content->Node()->LocalPosition(), (Vector3{0, 10, 0}));
    list->Start();
    EXPECT_EQ(started, 0);
}

TEST_F(ListBaseTest, AStartCallbackSetFromInsideTheStartCallbackIsKept) {
    Jaspel::Action<> next([] {});
    list->onStart = [&] { list->onStart = next; };
    Engine::Get().RunFrame();
    // If the start cleared the slot after the call instead of before it, next would be lost here.
    EXPECT_TRUE(list->onStart == next);
}

TEST_F(ListBaseTest, AScriptStartCallbackRunsBeforeTheQueuedMoves) {
    std::vector<std::string> order;
    // Records the height at the moment of the call: 0 shows that the queued move to 5 has not run
    // yet.
    list->onStart = [&] { order.push_back("script:" + std::to_string(int(s.content->Node()->LocalPosition().y))); };
    list->Position({0, 5, 0});
    Engine::Get().RunFrame();
    EXPECT_EQ(order, std::vector<std::string>{"script:0"});
    EXPECT_EQ(s.content->Node()->LocalPosition().y, 5);
}

TEST_F(ListBaseTest, ClonesOfTheSampleBecomeRecords) {
    list->InitList();
    std::vector<int> added;
    // Packs both numbers into one: type 1 with indexes 0 to 2 gives 10, 11 and 12, and type 2 with
    // index 3 gives 23.
    list->onAddNewItemAction = [&](int32_t type, std::shared_ptr<GridLoopItem> r) { added.push_back(type * 10 + r->transIndex); };
    s.cell->SetSizeDelta({120, 80});
    for (int i = 0; i < 3; ++i) list->InstantiateItem(s.cell, 1);
    auto fourth = list->InstantiateItem(s.cell, 2, 0);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->Go()->Name(), "Cell4");
    EXPECT_EQ(fourth->Go()->Parent(), s.content->Node());
    EXPECT_EQ(fourth->Go()->Position(), s.cell->Node()->Position());
    EXPECT_EQ(fourth->RectTrans()->SizeDelta(), (Vector2{120, 80}));
    EXPECT_EQ(fourth->typeIndex, 2);
    // transIndex counts the records made before, here three, and does not follow the insert
    // position 0.
    EXPECT_EQ(fourth->transIndex, 3);
    EXPECT_EQ(list->childList->front(), fourth);  // inserted at 0
    EXPECT_EQ(added, (std::vector<int>{10, 11, 12, 23}));
    EXPECT_EQ(fourth->GetLocPos(), fourth->Go()->LocalPosition());

    EXPECT_EQ(list->InstantiateItemFromLoadRes("no-such-cell"), nullptr);
    EXPECT_EQ(list->childList->size(), 4u);
    cp::assets::BuiltinResources::Instance().Add(
        "cells/Row", std::make_shared<cp::assets::NodeTemplate>("cells/Row", [](Scenode* parent) {
            auto* n = Scenode::Create("Row", parent);
            n->AddComponent<cp::engine::RectTransform>();
            n->SetLocalScale({3, 3, 3});
            return n;
        }));
    auto row = list->InstantiateItemFromLoadRes("cells/Row");
    ASSERT_NE(row, nullptr);
    // The name is the load path, not the node's own name, followed by the new record count.
    EXPECT_EQ(row->Go()->Name(), "cells/Row5");
    EXPECT_EQ(row->Go()->LocalScale(), (Vector3{1, 1, 1}));

    // Dispose returns every record to its pool.
    auto pool = ObjectFactory::GetObjectPool(Jaspel::TypeOf<GridLoopItem>());
    int cached = pool->CacheCount();
    list->Dispose();
    EXPECT_TRUE(list->childList->empty());
    // Four clones and one loaded row go back, but the pool stops at PoolSize, hence the minimum.
    EXPECT_EQ(pool->CacheCount(), std::min(cached + 5, ObjectFactory::PoolSize));
}

TEST_F(ListBaseTest, UpdateItemWithoutAScriptHostOnlySetsTheIndexes) {
    bool called = false;
    list->onInitializeItem = [&](std::shared_ptr<GridLoopItem>, int32_t, int32_t) { called = true; };
    auto item = GridLoopItem::Pop();
    list->UpdateItem(item, 2, 9);
    EXPECT_EQ(item->transIndex, 2);
    EXPECT_EQ(item->dataIndex, 9);
    EXPECT_FALSE(called);
}

TEST_F(ListBaseTest, ArrangeTypeWaitsForTheScrollRectAndMeasuresFollowTheView) {
    list->SetArrangeType(GridAndLoopBase::ListArrangeType::Horizontal);  // no scroll rect yet: kept
    EXPECT_FALSE(s.scroll->horizontal);
    list->InitList();
    EXPECT_TRUE(s.scroll->horizontal);
    EXPECT_FALSE(s.scroll->vertical);
    list->SetArrangeType(GridAndLoopBase::ListArrangeType::Vertical);
    EXPECT_TRUE(s.scroll->vertical);
    list->InitWarpParams();
    EXPECT_EQ(list->ScrollRectSize(), (Vector2{400, 600}));
    EXPECT_EQ(list->HalfScrollRectSize(), (Vector2{200, 300}));
    EXPECT_EQ(list->ScrCenterToContent(), (Vector2{200, -300}));
    s.content->SetAnchoredPosition({0, 100});
    list->InitWarpParams();
    // Half the view height is 300, and content raised by 100 adds to it: -300 - 100 = -400.
    EXPECT_EQ(list->ScrCenterToContent(), (Vector2{200, -400}));
    s.scroll->movementType = cp::ui::MovementType::Clamped;
    list->UpdateRectSize();
    EXPECT_EQ(s.scroll->movementType, cp::ui::MovementType::Elastic);
}

TEST_F(ListBaseTest, StopScrollMovementLeavesTheContentWhereTheSlideHadBroughtIt) {
    list->StopScrollMovement();  // no scroll rect yet: only the tweens
    list->InitList();
    list->AddTween(Tweens::LocalMove(s.content->Node(), {0, 300, 0}, 1));
    s.scroll->SetVelocity({0, 800});
    Tweens::Tick(0.5f);
    float y = s.content->Node()->LocalPosition().y;
    list->StopScrollMovement();
    // Long enough to finish the one-second tween at 300, so an unchanged y proves that it was
    // killed.
    Tweens::Tick(1);
    EXPECT_EQ(s.content->Node()->LocalPosition().y, y);
    EXPECT_EQ(s.scroll->velocity(), (Vector2{}));
}

TEST_F(ListBaseTest, RequestFlagsAndStopList) {
    list->CheckSourceDataRefresh();
    EXPECT_FALSE(list->IsInitData());
    list->RequestSourceDataRefresh();
    list->CheckSourceDataRefresh();
    EXPECT_TRUE(list->IsInitData());
    EXPECT_FALSE(list->SourceDataRefreshRequested());
    EXPECT_EQ(list->GetProspectivedCount(), 0);
    EXPECT_EQ(list->GetViewRangeIndex(), (IndexTuple{0, 0}));
    list->InitList();
    auto item = list->InstantiateItem(s.cell);
    item->AddAnimStatusFlag(AnimStatus::Linkage);
    item->SetLocPos({9, 9, 0});
    item->Execute();
    // The linkage has begun but no time has passed, so the cell reaches its target only because
    // stopping jumps it there and clears the flag.
    list->StopList();
    EXPECT_EQ(item->animStatus, AnimStatus::Default);
    EXPECT_EQ(item->GetTransLocPos(), (Vector3{9, 9, 0}));
    auto* loose = s.cell;
    loose->Node()->SetLocalScale({2, 2, 2});
    // Only the middle switch is on, and it puts the scale back to 1.
    list->ResetLocal(loose, false, true, false);
    EXPECT_EQ(loose->Node()->LocalScale(), (Vector3{1, 1, 1}));
    list->ResetLocal(nullptr);
}

}  // namespace
}  // namespace VozIrarozari::List
