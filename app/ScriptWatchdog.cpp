#include "app/ScriptWatchdog.h"

#include <algorithm>

#include "platform/jaspel/jaspel.h"

namespace cp::app {

namespace {
std::atomic<bool> gSignalled{false};
std::atomic<ScriptWatchdog*> gWatchdog{nullptr};
constexpr auto kPoll = std::chrono::milliseconds(20);
}  // namespace

ScriptWatchdog::ScriptWatchdog() {
  gWatchdog.store(this);
  SetInterruptCallback(&ScriptWatchdog::GoOn);
  thread_ = std::thread([this] { Watch(); });
}

ScriptWatchdog::~ScriptWatchdog() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
  SetInterruptCallback(nullptr);
  gWatchdog.store(nullptr);
}

void ScriptWatchdog::FrameStarting(double budgetSeconds) {
  if (budgetSeconds < 0) {
    deadline_.store(0);
    return;
  }
  // Capped (about 30 years) so that a huge frame limit cannot overflow the clock's count.
  auto budget = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(budgetSeconds, 1e9)));
  deadline_.store((Clock::now() + budget).time_since_epoch().count());
}

void ScriptWatchdog::FrameEnded() { deadline_.store(0); }

void ScriptWatchdog::StopAll() { gSignalled.store(true); }

bool ScriptWatchdog::StopWanted() const {
  if (gSignalled.load()) return true;
  Clock::rep deadline = deadline_.load();
  return deadline != 0 && Clock::now().time_since_epoch().count() >= deadline;
}

bool ScriptWatchdog::GoOn() {
  ScriptWatchdog* w = gWatchdog.load();
  if (!w || !w->StopWanted()) return true;
  w->stopped_.store(true);
  return false;
}

void ScriptWatchdog::Watch() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kPoll, [this] { return quit_; })) {
    // Asked again every poll while it holds: a frame may run several scripts in turn.
    if (StopWanted()) RequestInterrupt();
  }
}

}  // namespace cp::app
