#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/host/Singleton.h"

namespace {

std::atomic<int> gMade{0}, gInits{0};

struct Service : VozIrarozari::Singleton<Service> {
  Service() {
    ++gMade;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // widen the race window
  }
  int value = 7;
};

struct Based : VozIrarozari::SingletonBase<Based> {
  int initSeen = 0;
  void Init() override {
    ++gInits;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    initSeen = 1;
  }
};

template <class F>
std::vector<void*> Race(F get) {
  std::vector<void*> seen(16);
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = get();
    });
  go = true;
  for (auto& t : threads) t.join();
  return seen;
}

}  // namespace

TEST(BaseSingleton, ManyThreadsOneConstruction) {
  auto seen = Race([] { return static_cast<void*>(&Service::Instance()); });
  for (void* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(gMade.load(), 1);
}

TEST(BaseSingleton, InitRunsOnceBeforeAnyCallerSeesTheInstance) {
  std::atomic<int> sawUninitialised{0};
  auto seen = Race([&] {
    auto& b = Based::Inst();
    if (b.initSeen != 1) ++sawUninitialised;
    return static_cast<void*>(&b);
  });
  for (void* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(gInits.load(), 1);
  EXPECT_EQ(sawUninitialised.load(), 0);
}

TEST(BaseSingleton, MockInstanceReplacesAfterCreatingTheReal) {
  Service mock;
  mock.value = 42;
  int before = gMade.load();
  Service::MockInstance(&mock);
  EXPECT_EQ(Service::Instance().value, 42);
  EXPECT_EQ(gMade.load(), before + 1);  // the real one was created first (plus the mock itself)
}

namespace {
std::atomic<int> gThrows{1};
struct Flaky : VozIrarozari::Singleton<Flaky> {
  Flaky() {
    if (gThrows-- > 0) throw std::runtime_error("first try fails");
  }
};
}  // namespace

TEST(BaseSingleton, ThrowingConstructorPropagatesAndNextCallRetries) {
  EXPECT_THROW(Flaky::Instance(), std::runtime_error);
  EXPECT_NO_THROW(Flaky::Instance());
}
