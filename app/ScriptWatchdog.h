#pragma once
// Ends a script that keeps a frame from finishing once the run has to end: after SIGINT or SIGTERM, or once
// the frame has run past what is left of the player's --seconds or --frames limit. A thread of its own asks
// the script engine to interrupt; the engine then stops the running script (its caller logs the failure), the
// frame finishes and the player ends as it does at its limits. Time with the engine paused in the script
// debugger (or waiting for one to say to run) does not count against the limit.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace cp::app {

class ScriptWatchdog {
 public:
  ScriptWatchdog();
  ~ScriptWatchdog();
  ScriptWatchdog(const ScriptWatchdog&) = delete;
  ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

  // Before each frame: scripts of this frame may run `budgetSeconds` of real time (negative: no limit).
  void FrameStarting(double budgetSeconds);
  // After each frame: no deadline until the next one.
  void FrameEnded();
  // From a signal handler (only an atomic store): every running script is stopped from now on.
  static void StopAll();
  // Whether a script was stopped because the run had to end: the player ends after this frame.
  bool Stopped() const { return stopped_.load(); }
  // Main thread: the engine stands still for the debugger (true) or goes on (false). The time between moves the
  // frame's deadline on; a signal still stops the script.
  static void EnginePaused(bool paused);
  // Real seconds spent paused so far, for the player's own --seconds count.
  double PausedSeconds() const;

 private:
  using Clock = std::chrono::steady_clock;
  void Watch();
  bool StopWanted() const;
  static bool GoOn();  // the engine's interrupt callback

  std::atomic<bool> stopped_{false};
  std::atomic<Clock::rep> deadline_{0};  // steady-clock ticks; 0: none
  std::atomic<Clock::rep> pausedSince_{0};  // steady-clock ticks; 0: not paused
  std::atomic<Clock::rep> pausedTotal_{0};
  int pauseDepth_ = 0;  // main thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace cp::app
