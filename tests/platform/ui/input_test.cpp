// Input of the stand-in and the UI event system that turns it into pointer events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputModule.h"

using namespace cp::engine;
using namespace cp::ui;

namespace {

// Writes every pointer event it gets as "Kind@node".
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  // Must be set before the first event arrives, because Note follows it unchecked. The vector
  // belongs to the fixture.
  std::vector<std::string>* log = nullptr;
  void Note(const char* kind) { log->push_back(std::string(kind) + "@" + Node()->Name()); }
  void OnPointerEnter(PointerEventPtr) override { Note("Enter"); }
  void OnPointerExit(PointerEventPtr) override { Note("Exit"); }
  void OnPointerDown(PointerEventPtr) override { Note("Down"); }
  void OnPointerUp(PointerEventPtr) override { Note("Up"); }
  void OnPointerClick(PointerEventPtr) override { Note("Click"); }
  void OnBeginDrag(PointerEventPtr) override { Note("BeginDrag"); }
  void OnDrag(PointerEventPtr) override { Note("Drag"); }
  void OnEndDrag(PointerEventPtr) override { Note("EndDrag"); }
};

// A 1280 x 720 overlay canvas with a 200 x 100 panel in its middle (x 540..740, y 310..410) that records, and an
// image child of the panel (x 540..590) without handlers of its own.
class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
    Screen::SetResolution(1280, 720);
    // Input is static state; without the reset, a button or touch left by an earlier test would
    // leak into this one.
    Input::Reset();
    events = Scenode::Create("EventSystem");
    events->AddComponent<UIEventSystem>();
    canvas = Scenode::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    auto* panel = Scenode::Create("Panel", canvas);
    panel->AddComponent<RectTransform>()->SetSizeDelta({200, 100});
    panel->AddComponent<Image>();
    panel->AddComponent<Recorder>()->log = &log;
    auto* child = Scenode::Create("Icon", panel);
    auto* rect = child->AddComponent<RectTransform>();
    rect->SetSizeDelta({50, 100});
    // The panel's centre is at x 640, so the icon's is at 565, and its width of 50 gives 540..590.
    rect->SetAnchoredPosition({-75, 0});
    child->AddComponent<Image>();
  }
  // Destroys the nodes at once, while the log the recorder points to still exists, and leaves no
  // second event system for the next test.
  void TearDown() override {
    DestroyImmediate(events);
    DestroyImmediate(canvas);
    Input::Reset();
  }
  // Queues the step and runs one frame.
  void Frame(Vector2 at, int button = 0) {
    Input::QueueMousePosition(at);
    // Zero queues no button change, so a button pressed in an earlier frame stays held during
    // moves.
    if (button) Input::QueueMouseButton(0, button > 0);
    Engine::Get().RunFrame();
  }
  // Joins the events with spaces and empties the log, so each call returns what came since the
  // last one.
  std::string Log() {
    std::string out;
    for (auto& l : log) out += (out.empty() ? "" : " ") + l;
    log.clear();
    return out;
  }
  Scenode *events = nullptr, *canvas = nullptr;
  std::vector<std::string> log;
};

// Queued input takes effect when a frame runs. The Down and Up queries hold for that one frame,
// while GetMouseButton and GetKey hold for as long as the button or key is down.
TEST(Input, DownAndUpLastOneFrameAndTouchesAdvance) {
  Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
  Input::Reset();
  Input::QueueMouseButton(0, true);
  Input::QueueTouch(3, TouchPhase::Began, {10, 20});
  Input::QueueKey(KeyCode::Escape, true);
  Engine::Get().RunFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0) && Input::GetMouseButton(0) && Input::GetKeyDown(KeyCode::Escape));
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0)->phase, TouchPhase::Began);
  Input::QueueTouch(3, TouchPhase::Moved, {15, 20});
  Engine::Get().RunFrame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0) || Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetMouseButton(0) && Input::GetKey(KeyCode::Escape));
  EXPECT_EQ(Input::GetTouch(0)->phase, TouchPhase::Moved);
  // The delta is counted from the touch's previous position: 15 - 10 = 5.
  EXPECT_EQ(Input::GetTouch(0)->deltaPosition, (Vector2{5, 0}));
  Input::QueueMouseButton(0, false);
  Input::QueueTouch(3, TouchPhase::Ended, {15, 20});
  Engine::Get().RunFrame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0) && !Input::GetMouseButton(0));
  EXPECT_EQ(Input::GetTouch(0)->phase, TouchPhase::Ended);
  // An ended touch stays listed for the frame that reports its end and is gone in the next.
  Engine::Get().RunFrame();
  EXPECT_EQ(Input::TouchCount(), 0);
  EXPECT_EQ(Input::GetTouch(0), nullptr);
  // A button for which nothing was queued reads as not pressed.
  EXPECT_FALSE(Input::GetMouseButtonDown(7));
}

TEST_F(PointerTest, TapsDragsAndHovers) {
  struct Case {
    const char* name;
    std::vector<std::pair<Vector2, int>> frames;  // position, button (1 press, -1 release)
    const char* want;
  };
  // The drag threshold lies between the samples: 5 units, or (5, 2), start nothing, while 20 start
  // BeginDrag and a Drag in the same frame. Once a drag has begun, the release gives Up and
  // EndDrag but no Click. A release frame that also moves handles the move first, hence Exit,
  // BeginDrag and Drag before Up when the button is let go at x 900.
  const Case cases[] = {
      {"tap inside", {{{640, 360}, 1}, {{640, 360}, -1}}, "Enter@Panel Down@Panel Up@Panel Click@Panel Exit@Panel"},
      {"tap on a child goes to the parent's handlers",
       {{{560, 360}, 1}, {{560, 360}, -1}},
       "Enter@Panel Down@Panel Up@Panel Click@Panel Exit@Panel"},
      {"tap outside", {{{100, 100}, 1}, {{100, 100}, -1}}, ""},
      {"release outside: a drag, no click",
       {{{640, 360}, 1}, {{900, 360}, -1}},
       "Enter@Panel Down@Panel Exit@Panel BeginDrag@Panel Drag@Panel Up@Panel EndDrag@Panel"},
      {"drag",
       {{{640, 360}, 1}, {{645, 360}, 0}, {{660, 360}, 0}, {{680, 360}, -1}},
       "Enter@Panel Down@Panel BeginDrag@Panel Drag@Panel Drag@Panel Up@Panel EndDrag@Panel Exit@Panel"},
      {"a move below the threshold is still a click",
       {{{640, 360}, 1}, {{645, 362}, -1}},
       "Enter@Panel Down@Panel Up@Panel Click@Panel Exit@Panel"},
      {"hover in and out",
       {{{100, 100}, 0}, {{640, 360}, 0}, {{650, 360}, 0}, {{100, 100}, 0}},
       "Enter@Panel Exit@Panel"},
  };
  for (const auto& c : cases) {
    Frame({0, 0});  // every case starts outside, nothing held
    // Drops whatever the move to the corner logged, so a case sees its own events alone.
    log.clear();
    for (auto [at, button] : c.frames) Frame(at, button);
    // Leaves the panel; in the tap cases this is the frame that yields the closing Exit.
    Frame({0, 0});
    std::string got = Log();
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// No move away is needed here: lifting the finger ends the hover as well, so Exit follows the
// click by itself.
TEST_F(PointerTest, ATouchPressesAndLeavesWhenLifted) {
  Input::QueueTouch(0, TouchPhase::Began, {640, 360});
  Engine::Get().RunFrame();
  Input::QueueTouch(0, TouchPhase::Ended, {640, 360});
  Engine::Get().RunFrame();
  EXPECT_EQ(Log(), "Enter@Panel Down@Panel Up@Panel Click@Panel Exit@Panel");
}

TEST_F(PointerTest, AClickPressesAButtonOnlyWhileItCanBePressed) {
  auto* panel = canvas->Find("Panel");
  // Sits on the same node as the recorder and the image, so the pointer events of the panel reach
  // it.
  auto* button = panel->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Frame({640, 360}, 1);
  Frame({640, 360}, -1);
  // The second press and release hit the same spot, yet the count stays at 1.
  button->SetInteractable(false);
  Frame({640, 360}, 1);
  Frame({640, 360}, -1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(EventSystem::Current(), events->GetComponent<UIEventSystem>());
  // An event system on an inactive node no longer counts as the current one. The node itself lives
  // on until TearDown destroys it.
  events->SetActive(false);
  EXPECT_EQ(EventSystem::Current(), nullptr);
}

}  // namespace
