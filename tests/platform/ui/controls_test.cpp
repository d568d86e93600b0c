/*
 * Drives events, buttons, sliders and video players, and compares what their listeners heard with
 * the expected calls. An event delivers to the listeners it had when the invocation began, so
 * changes made by a listener count from the next one. The video test also needs the engine's clock
 * and frames, as playback advances with them.
 */
#include <gtest/gtest.h>

#include <memory>

#include <stdexcept>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/VideoPlayer.h"

using cp::engine::Scenode;

namespace {

TEST(UiEvent, AFailingListenerIsLoggedAndTheOthersStillRun) {
  cp::engine::LogCapture log;
  cp::ui::Event<int> e;
  std::vector<int> heard;
  // Declared before the first listener, which captures it by reference and reads the id assigned
  // further down. The second invocation removes the same id again, which must do no harm.
  cp::ui::Event<int>::Id second = 0;
  e.AddListener([&](int v) {
    heard.push_back(v);
    e.RemoveListener(second);  // applies from the next invocation
  });
  second = e.AddListener([](int) { throw std::runtime_error("boom"); });
  e.AddListener([&](int v) { heard.push_back(v * 10); });
  e.Invoke(1);
  e.Invoke(2);
  EXPECT_EQ(heard, (std::vector<int>{1, 10, 2, 20}));
  EXPECT_EQ(log.Count(cp::engine::LogType::Exception), 1u);
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Exception, "boom"));
}

TEST(Event, ListenersMayRaiseItAgainAddListenersAndDestroyIt) {
  auto owned = std::make_unique<cp::ui::Event<int>>();
  auto& e = *owned;
  std::vector<int> heard;
  e.AddListener([&](int v) {
    heard.push_back(v);
    if (v == 1) {
      e.AddListener([&](int w) { heard.push_back(w * 100); });  // runs from the next invocation
      e.Invoke(2);                                               // sees the listener just added
    }
  });
  e.AddListener([&](int v) {
    heard.push_back(v * 10);
    if (v == 3) owned.reset();  // the last listener destroys the event it runs in
  });
  e.Invoke(1);
  // The nested Invoke(2) gives 2, 20, 200 before the outer one goes on with 10. There is no 100,
  // since the outer invocation began before the third listener was added.
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 20, 200, 10}));
  heard.clear();
  // From here on e refers to a destroyed event. The third listener still adds 300, so an
  // invocation has to finish without the event object.
  e.Invoke(3);
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(heard, (std::vector<int>{3, 30, 300}));
}

TEST(Button, ClicksOnlyWhenItCanBePressed) {
  auto* node = Scenode::Create("Button");
  auto* b = node->AddComponent<cp::ui::Button>();
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  EXPECT_TRUE(b->Click());
  b->SetInteractable(false);
  EXPECT_FALSE(b->Click());
  b->SetInteractable(true);
  // The button is interactable again, so the refusal comes from the inactive node alone.
  node->SetActive(false);
  EXPECT_FALSE(b->Click());
  EXPECT_EQ(clicks, 1);
}

TEST(Slider, ClampsAndReportsRealChanges) {
  auto* s = Scenode::Create("Slider")->AddComponent<cp::ui::Slider>();
  std::vector<float> heard;
  s->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
  s->SetValue(0.5f);
  s->SetValue(0.5f);
  // 7 is clamped to 1 and -1 to 0; the repeated 0.5 above reports nothing.
  s->SetValue(7);
  s->SetValue(-1);
  EXPECT_EQ(heard, (std::vector<float>{0.5f, 1.0f, 0.0f}));
}

TEST(VideoPlayer, LoopPointOncePerPassInRealTime) {
  auto clock = std::make_unique<cp::engine::VirtualClock>(10);
  clock->SetTimeScale(0);  // playback follows real time, not the game clock
  cp::engine::Engine::Get().SetClock(std::move(clock));
  auto* once = Scenode::Create("Once")->AddComponent<cp::ui::VideoPlayer>();
  auto* loop = Scenode::Create("Loop")->AddComponent<cp::ui::VideoPlayer>();
  once->SetClip("clip", 1.0);
  loop->SetClip("clip", 1.0);
  loop->SetLooping(true);
  int onceEnds = 0, loopEnds = 0;
  once->loopPointReached.AddListener([&](cp::ui::VideoPlayer*) { ++onceEnds; });
  loop->loopPointReached.AddListener([&](cp::ui::VideoPlayer*) { ++loopEnds; });
  once->Play();
  loop->Play();
  // 35 frames of 0.1 s end midway between the third and fourth loop point, so small rounding
  // errors cannot change the counts.
  cp::engine::Engine::Get().RunFrames(36);  // first frame starts, then 3.5 s of playback
  EXPECT_EQ(onceEnds, 1);
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_EQ(loopEnds, 3);
  EXPECT_TRUE(loop->IsPlaying());

  auto* none = Scenode::Create("NoClip")->AddComponent<cp::ui::VideoPlayer>();
  none->Play();
  EXPECT_FALSE(none->IsPlaying());
}

}  // namespace
