/*
 * Stops scripts that run past a frame's deadline or past a stop signal. The main loop brackets
 * each frame with FrameStarting and FrameEnded, which set and clear an atomic deadline; the thread
 * in Watch polls it and requests an interrupt when StopWanted holds. The engine's callback GoOn
 * then decides for itself, notes the stop and returns false. The static callbacks find the object
 * through gWatchdog, so one watchdog may exist at a time.
 */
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
  SetPauseCallback(&ScriptWatchdog::EnginePaused);
  thread_ = std::thread([this] { Watch(); });
}

// quit_ changes under the mutex so that the waiting thread cannot miss it, and the join comes
// before the members it uses go away.
ScriptWatchdog::~ScriptWatchdog() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
  SetPauseCallback(nullptr);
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

void ScriptWatchdog::EnginePaused(bool paused) {
  ScriptWatchdog* w = gWatchdog.load();
  if (!w) return;
  const Clock::rep now = Clock::now().time_since_epoch().count();
  if (paused) {
    if (w->pauseDepth_++ == 0) w->pausedSince_.store(now);
    return;
  }
  // Pauses may nest: just the end of the outermost one counts, and an end without a start is
  // ignored.
  if (w->pauseDepth_ == 0 || --w->pauseDepth_ > 0) return;
  const Clock::rep since = w->pausedSince_.load();
  // The deadline moves first: the watching thread may read it as soon as the pause ends.
  if (Clock::rep deadline = w->deadline_.load(); deadline != 0) w->deadline_.store(deadline + (now - since));
  w->pausedTotal_.fetch_add(now - since);
  w->pausedSince_.store(0);
}

double ScriptWatchdog::PausedSeconds() const {
  Clock::rep total = pausedTotal_.load();
  if (Clock::rep since = pausedSince_.load(); since != 0) total += Clock::now().time_since_epoch().count() - since;
  return std::chrono::duration<double>(Clock::duration(total)).count();
}

bool ScriptWatchdog::StopWanted() const {
  if (gSignalled.load()) return true;
  if (pausedSince_.load() != 0) return false;
  Clock::rep deadline = deadline_.load();
  return deadline != 0 && Clock::now().time_since_epoch().count() >= deadline;
}

bool ScriptWatchdog::GoOn() {
  ScriptWatchdog* w = gWatchdog.load();
  // Asked again because the frame may have ended since the request; a late request must not stop
  // the next frame's script.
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
