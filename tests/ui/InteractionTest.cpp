// The interaction helpers: click-outside dismissal, pull-to-refresh and the scroll selector.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "helpers/ListFixture.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/ImageCodec.h"
#include "platform/engine/Log.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "ui/Interaction/ScreenGlobalClickEvent.h"
#include "ui/Interaction/ScreenShoot.h"
#include "ui/Interaction/ScrollSelector.h"
#include "ui/Interaction/UIPullToRefreshControl.h"
#include "ui/PanzoExtend.h"

using namespace cp::engine;
using namespace VozIrarozari;
using cp::testing::ListScene;

namespace {

// Rects in world space; without a UI camera screen points are world points.
RectTransform* Panel(const char* name, Vector2 at, Vector2 size) {
  // The null parent leaves the rect at the top of the scene, so its anchored position is also its
  // world position.
  auto* r = ListScene::Rect(nullptr, name, size);
  r->SetAnchoredPosition(at);
  return r;
}

// The click registries are static and outlive a test, so each test here has to leave them without
// its own panels. The tests read `log` as the order in which actions ran.
class ClickOutsideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A virtual clock at 30 frames a second makes a frame 1/30 s long, whatever the real time.
    Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
    lower = Panel("Lower", {0, 0}, {400, 400});  // -200..200
    upper = Panel("Upper", {0, 0}, {100, 100});  // -50..50
  }
  void TearDown() override {
    // Entries are removed while the rects still exist, then the rects are destroyed. An entry left
    // behind would hold an action that captures this fixture and would run in a later test.
    for (auto* r : {lower, upper}) {
      ScreenGlobalClickEvent::UnRegisterAll(r);
      DestroyImmediate(r->Node());
    }
    // One test leaves the mouse button down. Without the reset the next test would start with it
    // held.
    Input::Reset();
  }
  // The name is copied into the action, but `log` is reached through `this`, so an action must not
  // run after the fixture is gone. The trailing space separates entries, as in "upper lower ".
  Jaspel::Action<> Note(std::string what) {
    return [this, what] { log += what + " "; };
  }
  RectTransform *lower = nullptr, *upper = nullptr;
  std::string log;
};

// The point (100, 100) lies outside the upper panel's 50 and inside the lower's 200. The first
// click there closes the upper panel and takes it off the stack; the second finds the lower one on
// top, which contains the point, so nothing runs. (300, 300) is outside both.
TEST_F(ClickOutsideTest, OneOutsideClickClosesOnlyTheTopmostStackedPanel) {
  ScreenGlobalClickEvent::RegisterStack(lower, Note("lower"));
  ScreenGlobalClickEvent::RegisterStack(upper, Note("upper"));
  ScreenGlobalClickEvent::RegisterStack(upper, Note("second"));  // already there: the first action stays
  ScreenGlobalClickEvent::CheckClick({10, 10});                  // inside the upper panel
  EXPECT_EQ(log, "");
  ScreenGlobalClickEvent::CheckClick({100, 100});  // outside the upper, inside the lower
  EXPECT_EQ(log, "upper ");
  // An assert rather than an expect, because the next line reads element 0 and must not do so on
  // an empty stack.
  ASSERT_EQ(ScreenGlobalClickEvent::s_stackKeys.size(), 1u);
  EXPECT_EQ(ScreenGlobalClickEvent::s_stackKeys[0].rect.Get(), lower);
  ScreenGlobalClickEvent::CheckClick({100, 100});
  EXPECT_EQ(log, "upper ");
  ScreenGlobalClickEvent::CheckClick({300, 300});
  EXPECT_EQ(log, "upper lower ");
  EXPECT_TRUE(ScreenGlobalClickEvent::s_stackKeys.empty());
}

// The first click misses only the upper panel and logs "upper ". The second misses both and adds
// "upper lower ", the reverse of registration. The null rect is not stored, which is why two keys
// remain and not three.
TEST_F(ClickOutsideTest, GlobalActionsRunOnEveryOutsideClickAndStay) {
  ScreenGlobalClickEvent::RegisterGlobal(lower, Note("lower"));
  ScreenGlobalClickEvent::RegisterGlobal(upper, Note("upper"));
  ScreenGlobalClickEvent::RegisterGlobal(nullptr, Note("null"));
  ScreenGlobalClickEvent::CheckClick({100, 100});
  ScreenGlobalClickEvent::CheckClick({300, 300});  // last registered first
  EXPECT_EQ(log, "upper upper lower ");
  EXPECT_EQ(ScreenGlobalClickEvent::s_globalKeys.size(), 2u);
}

// A panel already on the stack is refused, so the new registration holds only if the old entry is
// gone before its action runs. The second click then finds the panel again, and one entry is left
// at the end.
TEST_F(ClickOutsideTest, AStackedActionMayRegisterItsPanelAgain) {
  // The lambda refers to `again` by reference to register itself, so the variable has to live
  // until the last click.
  std::function<void()> again = [&] {
    log += "closed ";
    ScreenGlobalClickEvent::RegisterStack(upper, Jaspel::Action<>(again));
  };
  ScreenGlobalClickEvent::RegisterStack(upper, Jaspel::Action<>(again));
  ScreenGlobalClickEvent::CheckClick({300, 300});
  ScreenGlobalClickEvent::CheckClick({300, 300});
  EXPECT_EQ(log, "closed closed ");
  EXPECT_EQ(ScreenGlobalClickEvent::s_stackKeys.size(), 1u);
}

// A panel freed while registered is passed over and dropped without being read (keyed by its raw address, the
// entry read the freed panel, which ASan and valgrind report, and a new panel at that address was refused).
TEST_F(ClickOutsideTest, APanelFreedWhileRegisteredIsDroppedUnread) {
  auto* gone = Panel("Gone", {0, 0}, {100, 100});
  ScreenGlobalClickEvent::RegisterStack(lower, Note("lower"));
  ScreenGlobalClickEvent::RegisterStack(gone, Note("gone"));
  ScreenGlobalClickEvent::RegisterGlobal(gone, Note("global"));
  // The panel dies while both registries still hold it. The one click must pass over it on the
  // stack, reach `lower` beneath it, and drop the dead global entry as well.
  DestroyImmediate(gone->Node());
  ScreenGlobalClickEvent::CheckClick({300, 300});
  EXPECT_EQ(log, "lower ");
  EXPECT_TRUE(ScreenGlobalClickEvent::s_stackKeys.empty());
  EXPECT_TRUE(ScreenGlobalClickEvent::s_globalKeys.empty());
}

TEST_F(ClickOutsideTest, NullActionsAreDroppedAndThePressOfTheFrameChecks) {
  ScreenGlobalClickEvent::RegisterStack(lower, Note("lower"));
  // The entry with the null action sits on top. It must not use up the click: the same press goes
  // on to `lower`, so the stack ends empty after one press.
  ScreenGlobalClickEvent::RegisterStack(upper, nullptr);
  auto* node = Scenode::Create("Clicks");
  node->AddComponent<ScreenGlobalClickEvent>();
  // Queued input takes effect when a frame runs, so the position and the press arrive together in
  // the first RunFrame. The point is outside both panels.
  Input::QueueMousePosition({300, 300});
  Input::QueueMouseButton(0, true);
  Engine::Get().RunFrame();
  Engine::Get().RunFrame();  // held: no second check
  EXPECT_EQ(log, "lower ");
  EXPECT_TRUE(ScreenGlobalClickEvent::s_stackKeys.empty());
  DestroyImmediate(node);
}

// The list scene's view carries the control; content 1200 high in a 600 view, resting at its top edge.
class PullTest : public ::testing::Test {
 protected:
  // The animator's node is a child of the view, and the control is told about it through its
  // animator list. The view is switched off while the control is added and filled in.
  void SetUp() override {
    Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
    s = ListScene::Make();
    // With free movement and no inertia the scroll rect neither pulls the content back nor lets it
    // glide on. The content stays where PullTo puts it unless the control itself moves it.
    s.scroll->movementType = cp::ui::MovementType::Unrestricted;
    s.scroll->inertia = false;
    auto* loading = Scenode::Create("Loading", s.view->Node());
    animator = loading->AddComponent<Animator>();
    // The control must not wake before its direction, animators and callback are set, so the view
    // becomes active again only after those lines.
    s.view->Node()->SetActive(false);
    pull = s.view->Node()->AddComponent<PullToRefresh::UIPullToRefreshControl>();
    pull->m_pullDirection = PullToRefresh::RefreshPullDirection::Top;
    pull->m_LoadingAnimatorList = {animator};
    pull->m_OnRefresh = [this] { ++refreshes; };
    s.view->Node()->SetActive(true);
    Engine::Get().RunFrame();
  }
  void TearDown() override { DestroyImmediate(s.root); }
  // Each call passes a new event with its default button, which the control accepts as the primary
  // one.
  void Drag(bool on) {
    auto e = std::make_shared<cp::ui::PointerEventData>();
    on ? pull->OnBeginDrag(e) : pull->OnEndDrag(e);
  }
  // Moves the content to `y` below its resting place and runs a frame.
  void PullTo(float y) {
    // Y grows upwards, so a pull of 60 is an anchored y of -60.
    s.content->SetAnchoredPosition({0, -y});
    Engine::Get().RunFrame();
  }
  // At 30 frames a second, 15 frames are 0.5 s and 30 are 1 s.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().RunFrame();
  }
  // Both parts are needed: the indicator's node has to be switched on and its animator told to
  // play.
  bool Loading() const { return animator->Node()->ActiveSelf() && animator->GetBool("Loading"); }
  ListScene s;
  Animator* animator = nullptr;
  PullToRefresh::UIPullToRefreshControl* pull = nullptr;
  int refreshes = 0;
};

// A pull of 30 gives a progress of 0.6, so the full distance is 50. At 60 the indicator appears,
// but the refresh waits for the release.
TEST_F(PullTest, APullPastTheDistanceRefreshesOnceHoldsOpenAndCloses) {
  EXPECT_FALSE(Loading());
  Drag(true);
  PullTo(30);
  EXPECT_FLOAT_EQ(pull->Progress(), 0.6f);
  EXPECT_FALSE(Loading());
  PullTo(60);
  EXPECT_TRUE(Loading());
  EXPECT_EQ(refreshes, 0);
  Drag(false);
  // 59 is a step back from 60 yet still past the distance of 50. The refresh must have begun by
  // the end of this frame.
  PullTo(59);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(pull->IsRefreshing());
  EXPECT_EQ(pull->Progress(), 0);
  EXPECT_FLOAT_EQ(s.content->AnchoredPosition().y, -50);  // held at the pull distance
  Frames(30);                                             // 1 s: still open, and not triggered again
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(pull->IsRefreshing());
  // Together with the 30 frames above this makes 46, about 1.53 s, just past the 1.5 s that a
  // refresh lasts by default.
  Frames(16);
  EXPECT_FALSE(pull->IsRefreshing());
  EXPECT_FALSE(pull->IsPulled());
  EXPECT_FALSE(Loading());
}

// The second pull goes to 80, well past the distance, while the first refresh is still open. The
// 60 frames are 2 s, longer than the default duration, so only EndRefreshing can have closed it.
TEST_F(PullTest, ReleasingAgainWhileRefreshingStartsNoSecondRefresh) {
  pull->m_RefreshDuration = 0;  // until the script ends it
  Drag(true);
  PullTo(60);
  Drag(false);
  PullTo(59);
  Drag(true);
  PullTo(80);
  Drag(false);
  PullTo(79);
  Frames(60);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(pull->IsRefreshing());
  pull->EndRefreshing();
  EXPECT_FALSE(pull->IsRefreshing());
  EXPECT_FALSE(Loading());
}

// The second refresh starts about 1.1 s after the first. Twenty frames later, at about 1.77 s, the
// first timer would have fired, while the second is due near 2.6 s. The last 30 frames go past
// that.
TEST_F(PullTest, AnEndedRefreshsTimerDoesNotEndTheNextOne) {
  Drag(true);
  PullTo(60);
  Drag(false);
  PullTo(59);
  Frames(15);  // 0.5 s
  pull->EndRefreshing();
  // The content returns to its edge so that the next pull starts from rest and not from a position
  // already past the distance.
  PullTo(0);
  Frames(15);  // 1 s: the next refresh
  Drag(true);
  PullTo(60);
  Drag(false);
  PullTo(59);
  EXPECT_EQ(refreshes, 2);
  Frames(20);  // past the first refresh's 1.5 s
  EXPECT_TRUE(pull->IsRefreshing());
  Frames(30);
  EXPECT_FALSE(pull->IsRefreshing());
}

// The right button must neither start a drag nor end one begun with the primary button. Disabling
// in the middle of a pull has to clear the drag, the pulled state and the indicator together.
TEST_F(PullTest, DragStateFollowsThePrimaryButtonOnlyAndDisablingClearsAll) {
  auto e = std::make_shared<cp::ui::PointerEventData>();
  e->button = cp::ui::PointerButton::Right;
  pull->OnBeginDrag(e);
  EXPECT_FALSE(pull->GetIsDragging());
  Drag(true);
  pull->OnEndDrag(e);
  EXPECT_TRUE(pull->GetIsDragging());
  PullTo(60);
  pull->SetEnabled(false);
  EXPECT_FALSE(pull->GetIsDragging());
  EXPECT_FALSE(pull->IsPulled());
  EXPECT_FALSE(Loading());
  pull->OnBeginDrag(std::make_shared<cp::ui::PointerEventData>());  // not active
  EXPECT_FALSE(pull->GetIsDragging());
  // The control is still disabled here, so the null event throws even when a drag would have been
  // ignored.
  EXPECT_THROW(pull->OnBeginDrag(nullptr), std::exception);
}

TEST_F(PullTest, AContentBackAtTheEdgeEndsTheRefresh) {
  // With no timer running, only the content's position can end the refresh below. Half a unit from
  // the edge already counts as back.
  pull->m_RefreshDuration = 0;
  Drag(true);
  PullTo(60);
  Drag(false);
  PullTo(59);
  ASSERT_TRUE(pull->IsRefreshing());
  PullTo(0.5f);  // the script put the list back
  EXPECT_FALSE(pull->IsRefreshing());
  EXPECT_EQ(refreshes, 1);
}

TEST_F(PullTest, TheHelperLibrarySetsTheCallbackAndTheStatus) {
  // The new callback adds 10 where the fixture's adds 1. A count of 10 shows that it replaced the
  // old one; 11 would mean both ran.
  PanzoExtend::SetPullToRefreshCallback(s.view->Node(), [this] { refreshes += 10; });
  PanzoExtend::SetUIPullToRefreshControlComponentStatus(s.view->Node(), false);
  EXPECT_FALSE(pull->Enabled());
  PanzoExtend::SetUIPullToRefreshControlComponentStatus(s.view->Node(), true);
  Drag(true);
  PullTo(60);
  Drag(false);
  PullTo(59);
  EXPECT_EQ(refreshes, 10);
  // Leaving out the callback clears the one that is set.
  PanzoExtend::SetPullToRefreshCallback(s.view->Node());
  EXPECT_FALSE(pull->m_OnRefresh);
  // The capture starts just before the two failing calls: `s.root` carries no control, and the
  // second call gets no node at all. Both must log an error and leave the existing control
  // enabled.
  LogCapture log;
  PanzoExtend::SetPullToRefreshCallback(s.root, [] {});
  PanzoExtend::SetUIPullToRefreshControlComponentStatus(nullptr, false);
  EXPECT_TRUE(log.Contains(LogType::Error, "[PanzoExtend: SetPullToRefreshCallback] UIPullToRefreshControl component is null"));
  EXPECT_TRUE(log.Contains(LogType::Error,
                           "[PanzoExtend: SetUIPullToRefreshControlComponentStatus] UIPullToRefreshControl component is null"));
  EXPECT_TRUE(pull->Enabled());
}

namespace SV = ScrollSelectorView;

// A view of five items over a cell template with an animator, a text, an image and a button.
class SelectorTest : public ::testing::Test {
 protected:
  // The root stays inactive until the cell, view and column refer to one another, so none of them
  // wakes with a missing reference. The callback is set before the data, so a selection made by
  // UpdateData itself would be recorded too.
  void SetUp() override {
    Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
    root = Scenode::Create("Selector");
    root->SetActive(false);
    auto* cellNode = Scenode::Create("CellTemplate", root);
    // The template is only a source for copies and stays hidden; the view creates its cells from
    // it.
    cellNode->SetActive(false);
    auto* cell = cellNode->AddComponent<SV::Cell>();
    cell->animator = cellNode->AddComponent<Animator>();
    cell->message = Scenode::Create("Text", cellNode)->AddComponent<cp::ui::Text>();
    cell->image = cellNode->AddComponent<cp::ui::Image>();
    cell->button = cellNode->AddComponent<cp::ui::Button>();
    cell->selectedFontSize = 40;
    cell->unselectedFontSize = 20;
    cell->selectedTextColor = {1, 0, 0, 1};
    cell->selectedColor = {0, 1, 0, 1};
    auto* viewNode = Scenode::Create("View", root);
    scroller = viewNode->AddComponent<ScrollCells::Scroller>();
    view = viewNode->AddComponent<SV::ScrollView>();
    view->scroller = scroller;
    view->CellPrefab = cellNode;
    column = root->AddComponent<SV::ScrollSelectorColumn>();
    column->scrollView = view;
    root->SetActive(true);
    // The scroller's position is stored with the index, which lets a test tell whether the report
    // came before or after the move.
    column->SetSelectedCallback([this](int32_t i) { selected.push_back({i, scroller->Position()}); });
    auto items = std::make_shared<SV::ItemList>();
    for (const char* m : {"a", "b", "c", "d", "e"}) items->push_back(std::make_shared<SV::ItemData>(m));
    column->UpdateData(items);
  }
  void TearDown() override { DestroyImmediate(root); }
  // The view reuses its cells, so a cell can be hidden while still holding an index. Only a
  // visible one counts, and null means that the item is not on show. The cast holds because the
  // template carries an SV::Cell.
  SV::Cell* CellOf(int index) {
    for (auto& c : view->Cells())
      if (c && c->Index == index && c->IsVisible()) return static_cast<SV::Cell*>(c.Get());
    return nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().RunFrame();
  }
  Scenode* root = nullptr;
  ScrollCells::Scroller* scroller = nullptr;
  SV::ScrollView* view = nullptr;
  SV::ScrollSelectorColumn* column = nullptr;
  std::vector<std::pair<int, float>> selected;
};

// Five items have indexes 0 to 4, so 5 is the first one past the end. An index of -1 stands for no
// selection and must still be there after the refused calls.
TEST_F(SelectorTest, SelectionsOutOfRangeAndRepeatedCallNothing) {
  for (int i : {-1, 5, 99}) {
    column->SelectCell(i);
    column->JumpTo(i);
  }
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(view->Context->SelectedIndex, -1);
  column->SelectCell(2);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].first, 2);
  // Twelve frames are 0.4 s, enough for the 0.35 s scroll to finish.
  Frames(12);  // 0.35 s and a little
  EXPECT_FLOAT_EQ(scroller->Position(), 2);
  column->JumpTo(0);
  column->SelectCell(0);  // already selected: the view moves, nothing is reported
  // SelectCell(2) and JumpTo(0) made one report each; repeating 0 adds no third.
  EXPECT_EQ(selected.size(), 2u);
  EXPECT_TRUE(scroller->IsScrolling());
}

TEST_F(SelectorTest, JumpToReportsTheSelectionBeforeItMoves) {
  column->JumpTo(3);
  ASSERT_EQ(selected.size(), 1u);
  // The recorded position is 0, where the view stood before the jump, although the index is
  // already 3.
  EXPECT_EQ(selected[0], (std::pair<int, float>{3, 0}));
  EXPECT_FLOAT_EQ(scroller->Position(), 3);
  EXPECT_FALSE(scroller->IsScrolling());
}

TEST_F(SelectorTest, CellsShowTheirItemsInTheSelectedStyleAndPoseByPlace) {
  column->JumpTo(1);
  SV::Cell* focus = CellOf(1);
  SV::Cell* next = CellOf(2);
  ASSERT_TRUE(focus && next);
  EXPECT_EQ(focus->message->GetText(), "b");
  EXPECT_EQ(focus->message->fontSize(), 40);
  EXPECT_EQ(focus->message->color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(focus->image->color(), (Color{0, 1, 0, 1}));
  EXPECT_EQ(next->message->GetText(), "c");
  EXPECT_EQ(next->message->fontSize(), 20);
  // The place in the view is turned into a time in the "scroll" animation: 0.5 is the centre, and
  // the next cell lies 0.2 further, at 0.7.
  EXPECT_FLOAT_EQ(focus->animator->NormalizedTime(), 0.5f);
  EXPECT_FLOAT_EQ(next->animator->NormalizedTime(), 0.7f);
  EXPECT_EQ(focus->animator->StateHash(), Animator::StringToHash("scroll"));
  // At speed 0 the animator holds the pose it was given instead of playing on from it.
  EXPECT_EQ(focus->animator->speed, 0);
  Frames(1);  // the cells start: a click on one selects it
  next->button->Click();
  EXPECT_EQ(view->Context->SelectedIndex, 2);
  EXPECT_EQ(selected.back().first, 2);
}

// A column without a view ignores calls, and so does a bare view when asked to select or jump. A
// bare cell, or a bare view given null data, throws instead.
TEST_F(SelectorTest, AColumnWithoutAViewAndBareCellsAndViews) {
  SV::ScrollSelectorColumn lone;
  lone.UpdateData(nullptr);
  lone.SelectCell(0);
  lone.SetSelectedCallback([](int32_t) {});
  SV::Cell bare;
  EXPECT_THROW(bare.UpdateContent(std::make_shared<SV::ItemData>("x")), std::exception);
  EXPECT_THROW(bare.UpdatePosition(0.3f), std::exception);
  // The position is kept although the call threw, so it is stored before the missing animator is
  // touched.
  EXPECT_FLOAT_EQ(bare.currentPosition, 0.3f);
  SV::ScrollView empty;
  empty.SelectCell(0);
  empty.JumpTo(0);
  EXPECT_THROW(empty.UpdateData(nullptr), std::exception);
  column->UpdateData(nullptr);  // ignored
  EXPECT_EQ(view->ItemsSource().size(), 5u);
}

// Gathers six bits per character and writes out a byte once eight are there. For "Zg==", Z is 25
// and g is 32, so the value is 25 * 64 + 32 = 1632 with 12 bits; shifted right by 4 it gives 102,
// the letter f. The 4 bits left over are dropped.
std::string Base64Decode(const std::string& text) {
  std::string out;
  int bits = 0, value = 0;
  for (char c : text) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The offset in the alphabet is the character's six-bit value: A is 0, a is 26, 0 is 52 and /
    // is 63.
    const char* at = std::strchr(alphabet, c);
    // Padding or a foreign character ends the decoding, and what was read so far is returned.
    if (c == '=' || !at) break;
    value = value << 6 | static_cast<int>(at - alphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  return out;
}

// Inputs of 0 to 3 bytes cover the empty text and both padding lengths. The last has bytes above
// 127, which must be treated as unsigned, and a one-byte tail after a full group of three.
TEST(Base64, StandardAlphabetAndPadding) {
  for (auto [in, want] : {std::pair<std::string, std::string>{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                          {"\xff\xfe\xfd\x3e", "//79Pg=="}}) {
    EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>(in.data()), in.size()), want) << want;
    EXPECT_EQ(Base64Decode(want), in);
  }
}

// A 64 x 48 screen with a red 20 x 10 panel in its middle: the capture is a PNG of the screen showing it.
TEST(ScreenCapture, TheCallbackGetsABase64PngOfTheScreen) {
  Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
  // The resolution is shared by the whole process, so the test puts it back at the end.
  Screen::SetResolution(64, 48);
  auto* canvas = Scenode::Create("ShotCanvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<cp::ui::Canvas>();
  auto* panel = Scenode::Create("Panel", canvas);
  panel->AddComponent<RectTransform>()->SetSizeDelta({20, 10});
  panel->AddComponent<cp::ui::Image>()->color(Color{1, 0, 0, 1});
  auto* shooter = canvas->AddComponent<ScreenShoot>();
  std::optional<std::string> got;
  // The callback writes to `got` by reference in a later frame, so `got` has to live until then.
  shooter->DoCaptureScreen([&](std::string text) { got = std::move(text); });
  Engine::Get().RunFrame();
  EXPECT_FALSE(got);  // read at the end of the frame, encoded a frame later
  Engine::Get().RunFrame();
  ASSERT_TRUE(got);
  std::string png = Base64Decode(*got);
  auto image = DecodeImage(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 64);
  EXPECT_EQ(image->height(), 48);
  // The panel covers x from 22 to 42 and y from 19 to 29, so (32, 24) is inside it. The point (2,
  // 2) is outside and must be opaque without any red.
  EXPECT_EQ(image->Texel(32, 24), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(image->Texel(2, 2).r, 0);
  EXPECT_EQ(image->Texel(2, 2).a, 255);
  DestroyImmediate(canvas);
  Screen::SetResolution(1280, 720);
}

}  // namespace
