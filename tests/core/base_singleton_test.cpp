/*
 * Checks that the singleton templates build one instance under contention, let a test swap in its
 * own object, can drop the instance and build another, and recover from a throwing constructor.
 * Constructors and Init count their runs in atomics and sleep briefly, so that a second
 * construction during a race would show in the counters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/host/Singleton.h"

namespace {

std::atomic<int> gInits{0};

// One type per test, so that no test finds the instance another test made in this process.
template <int Tag>
struct Counted : VozIrarozari::Singleton<Counted<Tag>> {
  Counted() {
    ++made;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // widen the race window
  }
  ~Counted() { ++gone; }
  static inline std::atomic<int> made{0};
  static inline std::atomic<int> gone{0};
  int value = 7;
};
using Service = Counted<0>;
using MockedService = Counted<1>;
using ForgottenService = Counted<2>;

struct Based : VozIrarozari::SingletonBase<Based> {
  int initSeen = 0;
  // initSeen is set after the sleep, so a caller handed the instance before Init has finished
  // would read 0.
  void Init() override {
    ++gInits;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    initSeen = 1;
  }
};

template <class F>
std::vector<void*> Race(F get) {
  // Each thread writes just its own slot and the vector is read after the joins, so it needs no
  // lock. The threads spin on go, which makes their first calls fall close together.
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
  EXPECT_EQ(Service::made.load(), 1);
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
  MockedService mock;
  mock.value = 42;
  int before = MockedService::made.load();
  MockedService::MockInstance(&mock);
  EXPECT_EQ(MockedService::Instance().value, 42);
  EXPECT_EQ(MockedService::made.load(), before + 1);  // the real one was created first (plus the mock itself)
}

TEST(BaseSingleton, ForgetInstanceDeletesTheRealOneAndTheNextCallMakesAnother) {
  // made runs 1 for the mock, 2 for the real instance and 3 for fresh; gone runs 1 for the real
  // one and 2 for fresh, as the mock is still alive at the end.
  ForgottenService mock;  // made and gone count the mock too
  ForgottenService::Instance().value = 1;
  ForgottenService::MockInstance(&mock);
  ForgottenService::ForgetInstance();
  EXPECT_EQ(ForgottenService::gone.load(), 1);  // the real one, not the caller's mock
  auto& fresh = ForgottenService::Instance();
  EXPECT_NE(&fresh, &mock);
  EXPECT_EQ(fresh.value, 7);
  EXPECT_EQ(ForgottenService::made.load(), 3);
  ForgottenService::ForgetInstance();
  ForgottenService::ForgetInstance();  // nothing left to delete
  EXPECT_EQ(ForgottenService::gone.load(), 2);
}

namespace {
std::atomic<int> gThrows{1};
struct Flaky : VozIrarozari::Singleton<Flaky> {
  Flaky() {
    // The counter starts at 1: the first construction sees 1 and throws, the second sees 0 and
    // completes.
    if (gThrows-- > 0) throw std::runtime_error("first try fails");
  }
};
}  // namespace

TEST(BaseSingleton, ThrowingConstructorPropagatesAndNextCallRetries) {
  EXPECT_THROW(Flaky::Instance(), std::runtime_error);
  EXPECT_NO_THROW(Flaky::Instance());
}
