/*
 * These tests drive the coroutine routines that a component starts, using a virtual clock so that
 * waits pass by frame count and not by wall time. The fixture installs a fresh clock and a host
 * component, a test starts a routine on it, and RunFrame then resumes the routine as its wait
 * comes due. The first tests cover when each kind of wait ends. The later ones cover how a routine
 * ends: by an exception, with its node or component, or by being refused because its owner is
 * inactive or going away.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using namespace cp::engine;

namespace {

struct Host : Component {};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards and the
    // tests still need to steer the clock that the engine now holds.
    auto c = std::make_unique<VirtualClock>(10);  // 0.1 s per frame
    clock = c.get();
    Engine::Get().SetClock(std::move(c));
    host = Scenode::Create("host")->AddComponent<Host>();
  }
  // Frames run until `done` or the limit; returns the frames it took.
  int RunUntil(const bool& done, int limit = 1000) {
    // The flag is a reference that routines set from inside RunFrame, so it is read again before
    // each frame. A flag already set gives 0, and one that is never set gives the limit, so a
    // stuck routine fails a check instead of hanging the test.
    int n = 0;
    while (!done && n < limit) {
      Engine::Get().RunFrame();
      ++n;
    }
    return n;
  }
  VirtualClock* clock;
  Host* host;
};

// The coroutine keeps references to its arguments across each wait, so the log, the counter and
// the clock must outlive the routine.
Routine Steps(std::vector<std::string>& log, int& frameAtStep, Clock& clock) {
  log.push_back("begin");
  co_await NextFrame{};
  frameAtStep = clock.FrameCount();
  log.push_back("next");
  co_await WaitForEndOfFrame{};
  log.push_back("end-of-frame");
}

}  // namespace

TEST_F(RoutineTest, RunsToFirstWaitThenResumesNextFrameAndAtEndOfFrame) {
  std::vector<std::string> log;
  int frameAtStep = -1;
  host->StartRoutine(Steps(log, frameAtStep, *clock));
  // StartRoutine itself runs the body up to its first wait, so "begin" is there before any frame.
  EXPECT_EQ(log, std::vector<std::string>{"begin"});
  Engine::Get().RunFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "next", "end-of-frame"}));
  EXPECT_EQ(frameAtStep, 1);
}

TEST_F(RoutineTest, ScaledSecondsFollowTimeScaleAndRealtimeDoesNot) {
  bool scaledDone = false, realDone = false;
  // The flag is a parameter and not a capture: a coroutine keeps its parameters in its own frame,
  // while captures stay in the lambda object and are lost with it.
  auto waitScaled = [](bool& flag) -> Routine {
    co_await WaitForSeconds{1.0};
    flag = true;
  };
  auto waitReal = [](bool& flag) -> Routine {
    co_await WaitForRealtime{1.0};
    flag = true;
  };
  // Each frame adds 0.1 s of real time but 0.05 s of scaled time. After 10 frames the real wait is
  // over and the scaled one stands at 0.5 s, so it needs 10 frames more.
  clock->SetTimeScale(0.5);
  host->StartRoutine(waitScaled(scaledDone));
  host->StartRoutine(waitReal(realDone));
  int realFrames = RunUntil(realDone);
  EXPECT_EQ(realFrames, 10);  // 1 s at 0.1 s per frame
  EXPECT_FALSE(scaledDone);   // only 0.5 scaled seconds so far
  EXPECT_EQ(RunUntil(scaledDone), 10);
}

TEST_F(RoutineTest, TenSecondsOfRealTimeTakeNoTimeUnderTheVirtualClock) {
  bool done = false;
  auto wait = [](bool& flag) -> Routine {
    co_await WaitForRealtime{10.0};
    flag = true;
  };
  host->StartRoutine(wait(done));
  // The jump comes before any frame, so the first frame already finds the wait over and the count
  // is 1 instead of 100.
  clock->AdvanceRealtime(10.0);  // a stalled main thread
  EXPECT_EQ(RunUntil(done), 1);
}

TEST_F(RoutineTest, WaitsForAnOperationAndStopsWithItsNode) {
  Engine::Get().RegisterScene("Extra", [](Scene&) {});
  bool loaded = false;
  int steps = 0;
  auto waitLoad = [](bool& flag) -> Routine {
    // The load is additive so that the current scene, which holds both hosts, stays while the
    // routine waits.
    auto op = Engine::Get().LoadSceneAsync("Extra", LoadSceneMode::Additive);
    co_await op;
    flag = op->IsDone();
  };
  auto forever = [](int& n) -> Routine {
    for (;;) {
      ++n;
      co_await NextFrame{};
    }
  };
  auto* other = Scenode::Create("other")->AddComponent<Host>();
  other->StartRoutine(forever(steps));
  host->StartRoutine(waitLoad(loaded));
  // If the load never finished, RunUntil would return its limit of 10 and this check would fail.
  EXPECT_LE(RunUntil(loaded, 10), 3);
  other->Node()->SetActive(false);
  // The count is read after the node is switched off, so a single further step in the next frame
  // would show.
  int before = steps;
  Engine::Get().RunFrame();
  EXPECT_EQ(steps, before);
}

TEST_F(RoutineTest, ThrowingRoutineIsLoggedAndEnds) {
  LogCapture log;
  auto bad = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("routine broke");
  };
  host->StartRoutine(bad());
  Engine::Get().RunFrame();
  // The first frame resumes the routine and it throws. The second would add to the count if the
  // ended routine were still being run.
  Engine::Get().RunFrame();
  EXPECT_EQ(log.Count(LogType::Exception), 1u);
  EXPECT_TRUE(log.Contains(LogType::Exception, "routine broke"));
}

TEST_F(RoutineTest, RoutineThatDestroysItsOwnerImmediatelyIsSafe) {
  bool after = false;
  auto selfDestruct = [](Host* h, bool& flag) -> Routine {
    co_await NextFrame{};
    // The routine is still running while its owner goes, so its own frame has to last until the
    // next co_await, where it stops for good.
    DestroyImmediate(h->Node());
    co_await NextFrame{};
    flag = true;  // never reached: the routine stopped with its owner
  };
  host->StartRoutine(selfDestruct(host, after));
  for (int i = 0; i < 3; ++i) Engine::Get().RunFrame();
  EXPECT_FALSE(after);
}

namespace {
// This destroys the component and not its node, then throws with no wait in between, so the
// exception comes out when the owner is already gone.
Routine DieThenThrow(Component* self) {
  co_await WaitForEndOfFrame{};
  DestroyImmediate(self);
  throw std::runtime_error("after its owner went");
}

// Once, at render time (after the frame's last look at its components), adds a component running DieThenThrow.
struct Spawner : Component {
  bool done = false;
  void OnRenderObject() override {
    // exchange returns the old value and sets the flag in one step, so the first render passes and
    // later ones return. Without it each frame would add another "late" node.
    if (std::exchange(done, true)) return;
    auto* h = Scenode::Create("late")->AddComponent<Host>();
    h->StartRoutine(DieThenThrow(h));
  }
};
}  // namespace

TEST_F(RoutineTest, RoutineThatDestroysItsOwnerAndThrowsIsLogged) {
  LogCapture log;
  Scenode::Create("spawner")->AddComponent<Spawner>();
  Engine::Get().RunFrame();  // Start
  Engine::Get().RunFrame();
  EXPECT_TRUE(log.Contains(LogType::Exception, "after its owner went"));
  // The node outlives its component, so FindNode still finds it and just the component lookup is
  // null.
  EXPECT_EQ(Engine::Get().FindNode("late")->GetComponent<Host>(), nullptr);
}

TEST_F(RoutineTest, StartOnADestroyedComponentIsRefused) {
  LogCapture log;
  auto* node = Scenode::Create("n");
  // The shared pointer must be taken while the node still exists, since destroying the node drops
  // the component's owner.
  auto keep = std::static_pointer_cast<Component>(node->AddComponent<Host>()->shared_from_this());
  DestroyImmediate(node);  // the node is freed; the component lives on through `keep`
  bool ran = false;
  auto body = [](bool& flag) -> Routine {
    flag = true;
    co_return;
  };
  // Calling body only builds the coroutine; its first statement would run inside StartRoutine. A
  // refusal returns 0 and leaves the flag unset.
  EXPECT_EQ(keep->StartRoutine(body(ran)), 0u);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(log.Contains(LogType::Error, "inactive"));
}

namespace {
// Starts a routine from its own OnDestroy; the routine would touch the freed component.
struct StartsOnDestroy : Component {
  int steps = 0;
  static Routine Touch(StartsOnDestroy* self) {
    co_await NextFrame{};
    ++self->steps;
  }
  void OnDestroy() override { StartRoutine(Touch(this)); }
};
}  // namespace

TEST_F(RoutineTest, RoutineStartedWhileItsOwnerIsBeingDestroyedIsRefused) {
  LogCapture log;
  auto* c = Scenode::Create("dying")->AddComponent<StartsOnDestroy>();
  DestroyImmediate(c->Node());
  // An accepted routine would resume one frame after its start and write to the component, so two
  // frames give that time to happen.
  Engine::Get().RunFrame();
  Engine::Get().RunFrame();
  EXPECT_TRUE(log.Contains(LogType::Error, "Routine couldn't be started"));
}
