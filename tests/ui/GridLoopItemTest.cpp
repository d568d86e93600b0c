/*
 * Tests the record behind one list cell: status flags are added first, Execute starts the matching
 * animations, and a completion or a cancel clears the flags. The view plays the in and out
 * animations and reports back through a stored callback, while the record itself runs the linkage
 * move as a tween. A hide asked for during an out animation waits until that animation ends or is
 * cancelled. Records come from a pool and are reset when they go back, apart from their source
 * data.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/Tween.h"
#include "ui/List/GridLoopItem.h"

namespace VozIrarozari::List {
namespace {

using namespace cp::engine;

// A view with in and out animations that the test completes by hand, and a journal of what it was asked.
class AnimView : public ListObjectBehaviour, public IListItemAnim {
public:
    std::vector<std::string> log;
    // Kept instead of called, so the test chooses the moment at which an animation ends.
    Jaspel::Action<> inDone, outDone;
    std::function<void(bool)> onShow;
    bool shown = true;
    void OnItemIn(Jaspel::Action<> done) override {
        log.push_back("in");
        inDone = std::move(done);
    }
    void OnItemOut(Jaspel::Action<> done) override {
        log.push_back("out");
        outDone = std::move(done);
    }
    void CancelItemIn() override { log.push_back("cancel-in"); }
    void CancelItemOut() override { log.push_back("cancel-out"); }
    void ResetItemAnim() override { log.push_back("reset"); }
    void SetActive(bool on) override {
        shown = on;
        log.push_back(on ? "show" : "hide");
        // Runs after the log entry, so a hook that changes the item again finds this call already
        // recorded.
        if (onShow) onShow(on);
    }
};

class ItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* node = Scenode::Create("cell");
        rect = node->AddComponent<RectTransform>();
        view = node->AddComponent<AnimView>();
        item = GridLoopItem::Pop();
        item->SetRectTrans(rect);
        item->SetNode(view);
        item->OnAnimComplete([this](std::shared_ptr<GridLoopItem>) { ++completions; });
    }
    void TearDown() override { Tweens::KillAll(); }
    // Empties the log as it reads it, so each expectation sees only what happened since the last
    // call. A space follows each entry, hence the trailing space in the expected strings.
    std::string Log() {
        std::string s;
        for (auto& l : view->log) s += l + " ";
        view->log.clear();
        return s;
    }
    RectTransform* rect = nullptr;
    AnimView* view = nullptr;
    std::shared_ptr<GridLoopItem> item;
    int completions = 0;
};

TEST_F(ItemTest, HideDuringTheOutAnimationWaitsForItUnlessShownAgain) {
    item->AddAnimStatusFlag(AnimStatus::ItemOut);
    item->Execute();
    item->SetActive(false);
    item->SetActive(false);  // waits once
    // The record counts as hidden and loses its data index at once, though the view has not been
    // told yet: the log holds only the out animation.
    EXPECT_FALSE(item->GetActive());
    EXPECT_EQ(item->dataIndex, -1);
    EXPECT_EQ(Log(), "out ");
    // Completion runs the waiting hide, then resets the animation; the two hide calls yield one
    // hide.
    view->outDone();
    EXPECT_EQ(Log(), "hide reset ");
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(item->animStatus, AnimStatus::Default);

    // Shown again before the out-animation ends: it stays shown.
    item->AddAnimStatusFlag(AnimStatus::ItemOut);
    item->Execute();
    item->SetActive(false);
    // Showing withdraws the waiting hide, so completion has only the reset left to do.
    item->SetActive(true);
    Log();
    view->outDone();
    EXPECT_EQ(Log(), "reset ");
    EXPECT_TRUE(view->shown);
}

TEST_F(ItemTest, CancellingAnOutAnimationHidesACellWhoseHideWaited) {
    // Both ways of cancelling must run the waiting hide, or the cell would stay visible with its
    // animation gone.
    for (bool wholeCancel : {true, false}) {
        item->AddAnimStatusFlag(AnimStatus::ItemOut);
        item->Execute();
        item->SetActive(false);
        Log();
        if (wholeCancel) item->Cancel();
        else item->CancelAnimOut();
        EXPECT_EQ(Log(), "cancel-out hide ") << wholeCancel;
        EXPECT_EQ(item->animStatus, AnimStatus::Default);
        EXPECT_EQ(completions, 0);  // a cancel completes nothing
        item->SetActive(true);
    }
}

TEST_F(ItemTest, AHideRegisteredFromInsideTheOutCompletionIsKept) {
    item->AddAnimStatusFlag(AnimStatus::ItemOut);
    item->Execute();
    item->SetActive(false);
    // While the waiting hide runs, the script starts the next out-animation and hides again.
    view->onShow = [this](bool on) {
        if (on) return;
        view->onShow = nullptr;
        item->AddAnimStatusFlag(AnimStatus::ItemOut);
        item->SetActive(false);
    };
    view->outDone();
    Log();
    item->Execute();
    view->outDone();
    // The hide made during the first completion waits for the second animation, and must not be
    // wiped when the first one finishes its own hide.
    EXPECT_EQ(Log(), "out hide reset ");
}

TEST_F(ItemTest, InAndOutExcludeEachOther) {
    item->AddAnimStatusFlag(AnimStatus::ItemOut);
    item->AddAnimStatusFlag(AnimStatus::ItemIn);
    // Adding a flag cancels the opposite one even before Execute has started anything.
    EXPECT_EQ(Log(), "cancel-out ");
    EXPECT_EQ(item->animStatus, AnimStatus::Default | AnimStatus::ItemIn);
    item->AddAnimStatusFlag(AnimStatus::ItemOut);
    EXPECT_EQ(Log(), "cancel-in ");
    item->AddAnimStatusFlag(static_cast<AnimStatus>(3));  // not a single flag: ignored
    EXPECT_EQ(item->animStatus, AnimStatus::Default | AnimStatus::ItemOut);
    item->CancelAnimOut();
    item->AddAnimStatusFlag(AnimStatus::ItemIn);
    item->Execute();
    view->inDone();
    EXPECT_EQ(completions, 1);
}

TEST_F(ItemTest, LinkageMovesToTheTargetAndIsRetargetedWithoutASecondTween) {
    rect->Node()->SetLocalPosition({0, 0, 0});
    // One second of movement after half a second of delay.
    item->SetAnimCfg({1.0f, 0.5f});
    item->AddAnimStatusFlag(AnimStatus::Linkage);
    item->SetLocPos({100, 0, 0});
    EXPECT_EQ(item->GetLocPos(), (Vector3{100, 0, 0}));   // the target, before anything moved
    EXPECT_EQ(item->GetTransLocPos(), (Vector3{0, 0, 0}));
    item->Execute();
    Tweens::Tick(0.5f);  // the delay
    EXPECT_EQ(item->GetTransLocPos().x, 0);
    Tweens::Tick(0.5f);
    // Half the duration covers three quarters of the way, since the move slows towards its end: 1
    // - 0.5 * 0.5 = 0.75.
    EXPECT_FLOAT_EQ(item->GetTransLocPos().x, 75);
    item->SetLocPosXOrY(false, 40);  // re-target: keeps x 100, y becomes 40
    // The running tween takes the new target; a second one would fight over the same position and
    // could complete twice.
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    Tweens::Tick(1.0f);
    EXPECT_EQ(item->GetTransLocPos(), (Vector3{100, 40, 0}));
    EXPECT_FALSE(item->IsInAnimLinkage());
    EXPECT_EQ(completions, 1);
    // Without a linkage flag a position is set at once.
    item->SetLocPos({5, 5, 0});
    EXPECT_EQ(rect->Node()->LocalPosition(), (Vector3{5, 5, 0}));
}

TEST_F(ItemTest, CancelAnimLinkageJumpsToTheTargetAndCompletes) {
    item->AddAnimStatusFlag(AnimStatus::Linkage);
    item->SetLocPos({0, 90, 0});
    item->Execute();
    Tweens::Tick(0.1f);
    // Unlike cancelling an out animation, this counts as a completion: the cell is put on its
    // target at y 90 and the tween is removed.
    item->CancelAnimLinkage();
    EXPECT_EQ(item->GetTransLocPos(), (Vector3{0, 90, 0}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(item->HasLinkageTween());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST(ItemPlain, AViewWithoutAnimationsLeavesTheFlagsAndCompletesNothing) {
    auto* node = Scenode::Create("cell");
    auto* rect = node->AddComponent<RectTransform>();
    auto* view = node->AddComponent<ListObjectBehaviour>();
    auto item = GridLoopItem::Pop();
    int completions = 0;
    item->OnAnimComplete([&](std::shared_ptr<GridLoopItem>) { ++completions; });
    item->SetRectTrans(rect);
    item->SetNode(view);
    EXPECT_EQ(item->ItemAnim(), nullptr);
    item->AddAnimStatusFlag(AnimStatus::ItemIn);
    item->Execute();
    // Neither call can start anything without an animation interface, so the flag stays until
    // Cancel removes it.
    item->AnimIn();
    EXPECT_EQ(item->animStatus, AnimStatus::Default | AnimStatus::ItemIn);
    EXPECT_EQ(completions, 0);
    // With a view, showing and hiding is the view's business: the node stays as it is.
    item->SetActiveImmediately(false);
    EXPECT_TRUE(node->ActiveSelf());
    item->Cancel();
    EXPECT_EQ(item->animStatus, AnimStatus::Default);
    // Without a view the node itself is switched.
    item->SetNode(nullptr);
    item->SetActive(false);
    EXPECT_FALSE(node->ActiveSelf());
    EXPECT_FALSE(item->GetGoActive());
}

TEST(ItemView, DestructionClearsTheHooksAndKeepsTheTemplate) {
    auto* node = Scenode::Create("cell");
    auto* view = node->AddComponent<ListObjectBehaviour>();
    view->m_jsOnSelect = [] {};
    view->m_jsOnActive = [](bool) {};
    view->m_jsOnCellRefresh = [](std::vector<Jaspel::HostObject>) {};
    view->SetTemplate(Jaspel::HostObject::Box<std::string>("data"));
    auto keep = view->shared_from_this();  // the engine lets go of a destroyed component
    DestroyImmediate(view);
    EXPECT_FALSE(view->m_jsOnSelect);
    EXPECT_FALSE(view->m_jsOnActive);
    EXPECT_FALSE(view->m_jsOnCellRefresh);
    EXPECT_EQ(view->Template().Unbox<std::string>(), "data");
}

TEST(ItemPlain, DirtyIndexFollowsTheFlags) {
    auto item = GridLoopItem::Pop();
    // An out flag picks the first number, even together with linkage; in or linkage alone picks
    // the second; with none of them dataIndex is used.
    item->dirtyData = {3, 7, DirtyType::OrderChange};
    item->dataIndex = 5;
    struct Case {
        AnimStatus status;
        int32_t want;
    } cases[] = {{AnimStatus::Default, 5},
                 {AnimStatus::Default | AnimStatus::ItemIn, 7},
                 {AnimStatus::Default | AnimStatus::ItemOut, 3},
                 {AnimStatus::Default | AnimStatus::Linkage, 7},
                 {AnimStatus::Default | AnimStatus::ItemOut | AnimStatus::Linkage, 3}};
    for (const Case& c : cases) {
        item->animStatus = c.status;
        EXPECT_EQ(item->GetDirtyIndex(), c.want) << static_cast<int>(c.status);
    }
}

TEST(ItemPlain, PooledRecordsResetOnReturnAndKeepTheirData) {
    auto* node = Scenode::Create("cell");
    auto* rect = node->AddComponent<RectTransform>();
    node->SetLocalPosition({1, 2, 0});
    auto fresh = std::make_shared<GridLoopItem>();
    // A record built directly has no flags at all, while one from Pop has Default. Without a rect
    // it has no position to return, so reading one throws.
    EXPECT_EQ(static_cast<int>(fresh->animStatus), 0);
    EXPECT_EQ(fresh->AnimCfg().itemLinkageAnimDuration, 0.3f);
    EXPECT_THROW(fresh->GetLocPos(), Jaspel::NullReferenceException);

    auto item = GridLoopItem::Pop();
    EXPECT_EQ(item->animStatus, AnimStatus::Default);
    item->SetRectTrans(rect);
    EXPECT_EQ(item->Go(), node);
    EXPECT_EQ(item->GetLocPos(), (Vector3{1, 2, 0}));
    item->SetSourceData(Jaspel::HostObject::Box<int32_t>(4));
    item->typeIndex = 2;
    item->dataIndexTuple = {1, 2};
    item->Dispose();
    EXPECT_EQ(item->RectTrans(), nullptr);
    EXPECT_EQ(item->typeIndex, 0);
    EXPECT_EQ(item->dataIndexTuple, (IndexTuple{-1, -1}));
    EXPECT_EQ(item->SourceData().Unbox<int32_t>(), 4);  // kept until the record is used again
    // Clearing the rect leaves the node reference in place.
    EXPECT_EQ(item->Go(), node);
    // The pool hands out the very object just returned, so a pointer kept after Dispose refers to
    // a record that may already serve another cell.
    EXPECT_EQ(GridLoopItem::Pop(), item);
}

}  // namespace
}  // namespace VozIrarozari::List
