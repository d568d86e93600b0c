/*
 * Turns each clock's own frame delta into the shared scaled and unscaled times.
 */
#include "platform/engine/Clock.h"

#include <thread>

namespace cp::engine {

void Clock::BeginFrame() {
  double d = NextDelta();
  if (d < 0) d = 0;
  deltaTime_ = d;
  ++frameCount_;
  unscaledTime_ += d;
  // Scaling applies per frame, so a new scale affects only time to come: 0.1 s at scale 0.5 adds
  // 0.05.
  time_ += d * timeScale_;
}

RealClock::RealClock() : start_(std::chrono::steady_clock::now()), last_(start_) {}

double RealClock::RealtimeSinceStartup() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double RealClock::NextDelta() {
  auto now = std::chrono::steady_clock::now();
  if (TargetFrameRate() > 0) {
    // Due time counts from the previous frame's actual time, so a late frame is not made up by
    // shorter ones.
    auto due = last_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(1.0 / TargetFrameRate()));
    if (now < due) {
      std::this_thread::sleep_until(due);
      now = std::chrono::steady_clock::now();
    }
  }
  double d = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  return d;
}

double VirtualClock::NextDelta() {
  double d = 1.0 / (TargetFrameRate() > 0 ? TargetFrameRate() : 30);
  real_.store(real_.load() + d);
  return d;
}

}  // namespace cp::engine
