/*
 * Checks the log's delivery to subscribers, the worker pool's draining and shutdown, and the
 * camera's projection to the screen. Log lines reach any-thread subscribers during the logging
 * call, and main-thread subscribers at the next frame if they came from another thread. The
 * threaded tests hold workers or handlers at a known point with atomics, futures and sleeps, so
 * that a wait which ends too early is noticed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/WorkerPool.h"

using namespace cp::engine;

TEST(EngineLogTest, MainThreadSubscribersHearOtherThreadsAtTheNextFrame) {
  Engine::Get();
  std::vector<std::string> main, any;
  // Guards `any`, whose handler runs on whichever thread logs. `main` needs no lock, as its
  // handler runs on the main thread only.
  std::mutex mu;
  auto m = EngineLog::Subscribe(LogThread::MainThread, [&](const LogEntry& e) {
    EXPECT_TRUE(Engine::Get().IsMainThread());
    main.push_back(e.text);
  });
  auto a = EngineLog::Subscribe(LogThread::AnyThread, [&](const LogEntry& e) {
    std::lock_guard lock(mu);
    any.push_back(e.text);
  });
  EngineLog::Info("on main");
  std::thread([] { EngineLog::Warning("on worker"); }).join();
  EXPECT_EQ(main, std::vector<std::string>{"on main"});
  EXPECT_EQ(any, (std::vector<std::string>{"on main", "on worker"}));
  Engine::Get().RunFrame();
  EXPECT_EQ(main, (std::vector<std::string>{"on main", "on worker"}));
  EngineLog::Unsubscribe(m);
  EngineLog::Unsubscribe(a);
}

TEST(EngineLogTest, SubscriberThatLogsDoesNotRecurseAndThrowingSubscriberIsContained) {
  LogCapture capture;
  int calls = 0;
  auto id = EngineLog::Subscribe(LogThread::AnyThread, [&](const LogEntry&) {
    ++calls;
    EngineLog::Info("nested");
    throw std::runtime_error("subscriber broke");
  });
  EXPECT_NO_THROW(EngineLog::Error("outer"));
  // The nested line reaches the capture but not this subscriber again; otherwise the handler would
  // call itself without end.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(capture.Contains(LogType::Info, "nested"));
  EngineLog::Unsubscribe(id);
}

TEST(WorkerPoolTest, RunsTasksOffTheMainThreadAndLogsFailures) {
  LogCapture capture;
  WorkerPool pool(2);
  std::atomic<int> done{0};
  std::atomic<bool> offMain{true};
  auto mainId = std::this_thread::get_id();
  for (int i = 0; i < 20; ++i)
    pool.Submit([&] {
      if (std::this_thread::get_id() == mainId) offMain = false;
      ++done;
    });
  pool.Submit([] { throw std::runtime_error("task broke"); });
  // Returns after every submitted task has finished, the throwing one included, so the counters
  // below are final.
  pool.Drain();
  EXPECT_EQ(done.load(), 20);
  EXPECT_TRUE(offMain.load());
  EXPECT_TRUE(capture.Contains(LogType::Exception, "task broke"));
}

TEST(CameraTest, ProjectsTheViewCentreToTheScreenCentre) {
  auto* cam = Scenode::Create("cam")->AddComponent<Camera>();
  cam->Node()->SetLocalPosition({0, 0, -10});
  Vector3 s = cam->WorldToScreenPoint({0, 0, 0});
  // The centre at 640, 360 means a screen of 1280 by 720, and z is the distance ahead of the
  // camera: from -10 to 0 is 10. In the orthographic case 5 units up reach y = 720, the top edge,
  // so y grows upward at 72 pixels a unit.
  EXPECT_FLOAT_EQ(s.x, 640);
  EXPECT_FLOAT_EQ(s.y, 360);
  EXPECT_FLOAT_EQ(s.z, 10);
  cam->orthographic = true;
  Vector3 top = cam->WorldToScreenPoint({0, 5, 0});
  EXPECT_FLOAT_EQ(top.y, 720);
}

TEST(EngineLogTest, UnsubscribeWaitsForACallRunningOnAnotherThread) {
  std::atomic<bool> entered{false}, finished{false};
  auto id = EngineLog::Subscribe(LogThread::AnyThread, [&](const LogEntry& e) {
    if (e.text != "slow") return;
    entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    finished = true;
  });
  std::thread writer([] { EngineLog::Info("slow"); });
  // Polls for about two seconds at least, so that Unsubscribe is called while the handler is in
  // its sleep.
  for (int i = 0; i < 2000 && !entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(entered.load());
  EngineLog::Unsubscribe(id);
  EXPECT_TRUE(finished.load());  // the handler's state may be freed once Unsubscribe returns
  writer.join();
}

TEST(WorkerPoolTest, DrainWaitsUntilATasksCapturesAreGone) {
  struct SlowToDie {
    std::atomic<bool>* gone = nullptr;
    // The flag is set only after the sleep, so a Drain() that returned when the task's body ended,
    // before its captures were destroyed, would find it false.
    ~SlowToDie() {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      *gone = true;
    }
  };
  std::atomic<bool> gone{false};
  WorkerPool pool(1);
  auto held = std::make_shared<SlowToDie>();
  held->gone = &gone;
  // The move hands the only reference to the task, so the object dies with it.
  pool.Submit([held = std::move(held)] {});
  pool.Drain();
  EXPECT_TRUE(gone.load());
}

TEST(WorkerPoolTest, ShutdownDropsQueuedTasksAndBoundsTheWaitForRunningOnes) {
  WorkerPool pool(2);
  std::promise<void> release;
  // A shared future lets both workers wait on the one promise; each task holds its own copy.
  std::shared_future<void> go = release.get_future().share();
  std::atomic<int> started{0}, queuedRan{0};
  for (int i = 0; i < 2; ++i)
    pool.Submit([&, go] {
      ++started;
      go.wait();
    });
  auto dropped = std::make_shared<int>(0);
  std::weak_ptr<int> droppedCaptures = dropped;
  for (int i = 0; i < 1000; ++i) pool.Submit([&queuedRan, dropped] { ++queuedRan; });
  // With the test's own reference gone, only the queued tasks keep the value alive, so the weak
  // pointer expires when the last of them is dropped.
  dropped.reset();
  while (started.load() < 2) std::this_thread::yield();
  // Both workers are held by the test: the wait ends at its bound.
  EXPECT_FALSE(pool.Shutdown(std::chrono::milliseconds(20)));
  EXPECT_TRUE(droppedCaptures.expired()) << "the queued tasks went on the calling thread";
  release.set_value();
  pool.Drain();
  EXPECT_EQ(queuedRan.load(), 0) << "a dropped task never runs";
  std::atomic<bool> later{false};
  pool.Submit([&] { later = true; });
  pool.Drain();
  EXPECT_TRUE(later.load()) << "the pool takes new work after a shutdown";
  EXPECT_TRUE(pool.Shutdown(std::chrono::seconds(30)));
}

TEST(EngineLogTest, ALongLineIsCutAtACharacterBoundary) {
  LogCapture log;
  // Only one byte is left for a character of three, so the cut falls before it. The bytes reported
  // as cut are 3 + 1048576 = 1048579.
  std::string text(EngineLog::kMaxLineBytes - 1, 'a');
  text += "\xE2\x82\xAC";  // a character across the cut
  text += std::string(1 << 20, 'b');
  EngineLog::Error(text);
  EngineLog::Info("short");
  const auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, std::string(EngineLog::kMaxLineBytes - 1, 'a') + " ... [" +
                                 std::to_string(text.size() - (EngineLog::kMaxLineBytes - 1)) + " bytes cut]");
  EXPECT_EQ(entries[1].text, "short");
}
