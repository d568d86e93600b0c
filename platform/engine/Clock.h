#pragma once
// Frame time. The frame loop calls BeginFrame() before each frame; the clock computes that frame's delta.
//  - RealClock: deltas come from the steady clock; with a target frame rate it sleeps to keep that rate.
//  - VirtualClock: every frame takes exactly 1/frameRate seconds, scaled and real alike; no sleeping.
// Frame count, delta, time scale and times are read on the main thread; RealtimeSinceStartup on any.
#include <atomic>
#include <chrono>

namespace cp::engine {

class Clock {
 public:
  virtual ~Clock() = default;

  int FrameCount() const { return frameCount_; }
  double DeltaTime() const { return deltaTime_ * timeScale_; }
  double UnscaledDeltaTime() const { return deltaTime_; }
  double Time() const { return time_; }
  double UnscaledTime() const { return unscaledTime_; }
  double TimeScale() const { return timeScale_; }
  void SetTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
  double FixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(double s) { fixedDeltaTime_ = s > 0 ? s : fixedDeltaTime_; }
  // 0 or less: as fast as possible (real clock) or 30 per second (virtual clock).
  int TargetFrameRate() const { return targetFrameRate_; }
  virtual void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // Seconds since start-up, unaffected by time scale; any thread.
  virtual double RealtimeSinceStartup() const = 0;

  // Starts the next frame: advances frame count and times by this frame's delta.
  void BeginFrame();

 protected:
  // Seconds the coming frame takes (may sleep, for a real clock with a frame rate).
  virtual double NextDelta() = 0;

 private:
  int frameCount_ = 0;
  bool started_ = false;
  double deltaTime_ = 0, time_ = 0, unscaledTime_ = 0;
  double timeScale_ = 1, fixedDeltaTime_ = 0.02;
  int targetFrameRate_ = 0;
};

class RealClock : public Clock {
 public:
  RealClock();
  double RealtimeSinceStartup() const override;

 protected:
  double NextDelta() override;

 private:
  std::chrono::steady_clock::time_point start_, last_;
};

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(int fps = 30) { SetTargetFrameRate(fps); }
  double RealtimeSinceStartup() const override { return real_.load(); }
  // Test control: real time passes without a frame (a stalled main thread).
  void AdvanceRealtime(double seconds) { real_.store(real_.load() + seconds); }

 protected:
  double NextDelta() override;

 private:
  std::atomic<double> real_{0};
};

}  // namespace cp::engine
