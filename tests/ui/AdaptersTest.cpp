// The screen adapters and small behaviours.
#include <gtest/gtest.h>

#include <cmath>

#include "helpers/ListFixture.h"
#include "platform/android/AndroidBridge.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/SystemInfo.h"
#include "ui/Adapters/ScreenAdapters.h"
#include "ui/DebugPluginControl.h"

using namespace cp::engine;
using cp::testing::ListScene;

namespace {

// The adapter applies the larger of the two side gaps to both sides, so the content stays centred.
// With a safe area from 80 to 2280 on a 2340 wide screen the gaps are 80 and 60, and both anchors
// move by 80/2340.
TEST(SafeArea, AnchorsPerDevice) {
  struct Case {
    const char* model;
    int width;
    Rect safe;
    // A fraction of the screen width, not pixels: a gap of 120 on a width of 2000 gives 0.06.
    float inset;
  };
  const Case cases[] = {
      {"HUAWEI P40", 2340, {0, 0, 2340, 1080}, 132.0f / 2340},  // notch hidden from the safe area
      {"HUAWEI P40", 2340, {80, 0, 2200, 1080}, 80.0f / 2340},  // already inset: as reported
      {"Pixel 7", 2000, {100, 0, 1900, 1080}, 0.05f},           // the larger side on both
      {"Pixel 7", 2000, {0, 0, 2000, 1080}, 0},
      {"Pixel 7", 2000, {0, 0, 1880, 1080}, 0.06f},
  };
  for (const auto& c : cases) {
    DeviceFacts facts;
    facts.deviceModel = c.model;
    // Model, resolution and safe area are global and have to be in place before Start, which sets
    // the anchors from them.
    Device::SetFacts(facts);
    Screen::SetResolution(c.width, 1080);
    Screen::SetSafeArea(c.safe);
    auto* rect = ListScene::Rect(nullptr, "Safe", {0, 0});
    rect->Node()->AddComponent<SafeAreaAdapter>()->Start();
    EXPECT_NEAR(rect->AnchorMin().x, c.inset, 1e-6) << c.model << " " << c.safe.x;
    EXPECT_NEAR(rect->AnchorMax().x, 1 - c.inset, 1e-6) << c.model << " " << c.safe.x;
    // Only the horizontal anchors are inset; vertically the rect spans the full height.
    EXPECT_EQ(rect->AnchorMin().y, 0);
    EXPECT_EQ(rect->AnchorMax().y, 1);
    DestroyImmediate(rect->Node());
  }
  // A screen without a width leaves the anchors alone.
  Screen::SetResolution(0, 0);
  auto* rect = ListScene::Rect(nullptr, "Safe", {0, 0});
  rect->Node()->AddComponent<SafeAreaAdapter>()->Start();
  // Both components at 0.5 are the values the rect had before Start.
  EXPECT_EQ(rect->AnchorMin(), (Vector2{0.5f, 0.5f}));
  DestroyImmediate(rect->Node());
  // Device facts and the resolution outlive the test, so both are put back for the tests that
  // follow.
  Device::ResetFacts();
  Screen::SetResolution(1280, 720);
}

TEST(BackgroundCover, ScaleRule) {
  // The larger ratio wins so that no edge is left bare: 1920/1600 is 1.2 and 1080/1200 is 0.9,
  // giving 1.2.
  EXPECT_FLOAT_EQ(CSBGScale::CoverScale(1920, 1080, 1600, 1200), 1.2f);
  // Both ratios are 0.5 here, but the result does not go below 1, so a large background is not
  // shrunk.
  EXPECT_FLOAT_EQ(CSBGScale::CoverScale(800, 600, 1600, 1200), 1);
  EXPECT_FLOAT_EQ(CSBGScale::CoverScale(1920, 1080, 0, 0), 1);  // a zero-sized background stays
  auto* parent = ListScene::Rect(nullptr, "Parent", {1920, 1080});
  auto* bg = ListScene::Rect(parent->Node(), "Bg", {1600, 1200});
  auto* image = bg->Node()->AddComponent<cp::ui::Image>();
  auto* scale = parent->Node()->AddComponent<CSBGScale>();
  scale->mBG = image;
  scale->Start();
  // The factor comes out as for the parent's 1920x1080 and goes to x and y; z stays 1.
  EXPECT_EQ(bg->Node()->LocalScale(), (Vector3{1.2f, 1.2f, 1}));
  DestroyImmediate(parent->Node());
}

TEST(BackKey, EscapeLogsAndAsksTheAndroidSideToQuit) {
  Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
  cp::android::Bridge::Reset();
  // Answered here: the stand-in's own answer would end this test program's frame loop.
  int quits = 0;
  cp::android::Bridge::SetAnswer("com.cardplexa.app.MainActivity.instance", "doQuitApplication",
                                 [&](const cp::android::Call&) {
                                   ++quits;
                                   return cp::android::Value{};
                                 });
  // Created before the frames run, so that it catches the line logged during the Escape frame.
  LogCapture log;
  auto* node = Scenode::Create("Keys");
  node->AddComponent<GlobalSystemKeyHandler>();
  Input::QueueKey(KeyCode::Space, true);
  Engine::Get().RunFrame();
  // Space is the control case: a frame with another key must make no call across the bridge.
  EXPECT_TRUE(cp::android::Bridge::Journal().empty());
  Input::QueueKey(KeyCode::Escape, true);
  Engine::Get().RunFrame();
  auto journal = cp::android::Bridge::Journal();
  // An ASSERT, because the lines below index both entries. Quitting takes two steps: reading the
  // static instance, then calling the method on it.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].target, "com.cardplexa.app.MainActivity");
  EXPECT_EQ(journal[0].method, "get:instance");
  EXPECT_EQ(journal[1].target, "com.cardplexa.app.MainActivity.instance");
  EXPECT_EQ(journal[1].method, "doQuitApplication");
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(log.Contains(LogType::Info, "[GlobalSystemKeyHandler]SystemKey: Escape pressed"));
  DestroyImmediate(node);
  Input::Reset();
  // The answer set above refers to the local quits, so it must not remain in use after this test
  // returns.
  cp::android::Bridge::Reset();
}

TEST(ToggleDecorator, FollowsTheToggle) {
  auto* node = Scenode::Create("Toggle");
  auto* toggle = node->AddComponent<cp::ui::Toggle>();
  auto* item = node->AddComponent<ToggleItem>();
  item->toggleOnGo = Scenode::Create("On", node);
  item->toggleOffGo = Scenode::Create("Off", node);
  item->toggleText = node->AddComponent<cp::ui::Text>();
  item->onColor = {0, 1, 0, 1};
  item->offColor = {1, 0, 0, 1};
  // Start runs after the fields are filled: it finds the Toggle on the same node and applies the
  // colour for its current state.
  item->Start();
  EXPECT_EQ(item->toggle, toggle);
  EXPECT_EQ(item->toggleText->color(), item->onColor);
  // The handler is called directly, so this checks the switch of objects and colour without a
  // click.
  item->onToggleChanged(false);
  EXPECT_FALSE(item->toggleOnGo->ActiveSelf());
  EXPECT_TRUE(item->toggleOffGo->ActiveSelf());
  EXPECT_EQ(item->toggleText->color(), item->offColor);
  DestroyImmediate(node);
}

TEST(AspectRatio, FirstInstanceAndRequestedHeightRoundsHalvesToEven) {
  auto* node = Scenode::Create("Aspect");
  auto* first = node->AddComponent<VozIrarozari::AspectRatioController>();
  auto* second = node->AddComponent<VozIrarozari::AspectRatioController>();
  // A second controller on the same node does not replace the first as the shared instance.
  EXPECT_EQ(VozIrarozari::AspectRatioController::Instance(), first);
  EXPECT_EQ(first->aspectRatioWidth, 16);
  // Height is width divided by the ratio: 1001/2 is 500.5 and gives 500, 1003/2 is 501.5 and gives
  // 502. Rounding halves up would turn the first into 501.
  for (auto [width, want] : {std::pair{1001, 500}, {1003, 502}}) {
    Screen::SetResolution(width, 720);
    second->SetAspectRatio(2, 1, true);
    EXPECT_EQ(Screen::Height(), want) << width;
  }
  second->SetAspectRatio(4, 0, true);  // no height to ask for
  // Still the 502 from the last loop pass, since a ratio with a zero height changes nothing.
  EXPECT_EQ(Screen::Height(), 502);
  second->SetAspectRatio(4, 3, false);
  EXPECT_FLOAT_EQ(second->aspect, 4.0f / 3);
  DestroyImmediate(node);
  // Destroying the node must also clear the shared instance, or it would point at a dead
  // component.
  EXPECT_EQ(VozIrarozari::AspectRatioController::Instance(), nullptr);
  Screen::SetResolution(1280, 720);
}

TEST(SmallBehaviours, MaskAndConsole) {
  auto* node = Scenode::Create("Mask");
  // The node stays inactive while it is put together, so the button reference and the console
  // child are in place when activation starts the components.
  node->SetActive(false);
  auto* button = node->AddComponent<cp::ui::Button>();
  node->AddComponent<MaskAdapter>()->maskButton = button;
  Scenode::Create(InGameConsole::kConsoleChild, node);
  node->AddComponent<InGameConsole>();
  node->SetActive(true);
  EXPECT_FALSE(button->Enabled());
  // The button is checked right after activation, but the console child is expected to be gone
  // only after a frame has run.
  Engine::Get().RunFrame();
  EXPECT_EQ(node->Find(InGameConsole::kConsoleChild), nullptr);
  DestroyImmediate(node);
}

}  // namespace

namespace {
TEST(DebugTools, AMissingTemplateIsLoggedAndGivesNone) {
  LogCapture log;
  VozIrarozari::DebugPluginControl control;
  // Load reports a missing template through a null result and an error line with the requested
  // path, so callers have to check the pointer.
  EXPECT_EQ(control.Load("debug/console", nullptr), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "Failed to load prefab: debug/console"));
  EXPECT_NEAR(VozIrarozari::DebugPluginControl::scale.x, 0.013333333, 1e-8);
}
}  // namespace
