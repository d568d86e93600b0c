/*
 * Turns a growing byte count into speed figures in two ways. The frame-driven counter takes the
 * latest size, samples its growth about once a second into a queue of at most five, and averages
 * that queue on request. Sampling runs only between start and stop. The clock-driven counter works
 * from the gap between two calls and keeps a running total for its average.
 */
#include "cloud/update/MarlovoSpeedCounter.h"

#include <cmath>

#include "core/host/TextFormat.h"
#include "platform/engine/Engine.h"

namespace Nubrex::Marlovo {

void MarlovoSpeedCounter::StartSpeedCounter() {
  doTimer = true;
  mSpeedCountList.clear();
  speed = 0;
}

void MarlovoSpeedCounter::StopSpeedCounter() {
  doTimer = false;
  mSpeedCountList.clear();
  speed = 0;
}

void MarlovoSpeedCounter::SpeedCounter() {
  SpeedCounter(static_cast<float>(cp::engine::Engine::Get().GetClock().DeltaTime()));
}

void MarlovoSpeedCounter::SpeedCounter(float deltaTime) {
  if (!doTimer) return;
  // Counts down to the next sample. The reset to a full second drops any overshoot, so one long
  // frame still yields one sample.
  timer -= deltaTime;
  if (timer > 0) return;
  timer = 1.0f;
  // A size below the last one means the download started over (a retry, a new stage): count from zero
  // rather than wrapping around 2^32.
  const uint32_t sample = currentSize >= lastCurrentSize ? currentSize - lastCurrentSize : currentSize;
  lastCurrentSize = currentSize;
  if (mSpeedCountList.size() >= 5) mSpeedCountList.pop_front();
  mSpeedCountList.push_back(sample);
  speed = sample;
}

// Samples of 100, 200 and 300, oldest first, give (100 + 800 + 2700) / 14 = 257. An empty list
// divides by 1 and gives 0.
uint32_t MarlovoSpeedCounter::GetSpeed() const {
  uint64_t sum = 0, weights = 0, k = 0;
  for (uint32_t s : mSpeedCountList) {
    ++k;
    sum += static_cast<uint32_t>(static_cast<uint32_t>(k * k) * s);
    weights += k * k;
  }
  return static_cast<uint32_t>(sum / (weights ? weights : 1));
}

void QuadrinUpdateSpeedCounter::StartSpeedCounter() {
  MarlovoSpeedCounter::StartSpeedCounter();
  lastCurrentSize = 0;
  timer = 0;
}

void QuadrinUpdateSpeedCounter::StopSpeedCounter() {
  MarlovoSpeedCounter::StopSpeedCounter();
  lastCurrentSize = 0;
  timer = 0;
}

double VantorMarlovoSpeedCounter::GetDownloadSpeed(uint64_t nowSize) {
  const auto now = getCurrentTime();
  // A first or unchanged reading only moves the baseline, and stays out of the average.
  if (nowSize == mLastSize || mLastSize == 0) {
    mLastTime = now;
    mLastSize = nowSize;
    return 0;
  }
  const double ms = std::chrono::duration<double, std::milli>(now - mLastTime).count();
  const uint64_t previous = mLastSize;
  mLastTime = now;
  mLastSize = nowSize;
  mTimeInterval.clear();
  // AppendDouble adds to the string, hence the clear before it.
  VozIrarozari::text::AppendDouble(mTimeInterval, ms);
  // Unsigned difference, as the sizes are unsigned; a smaller size wraps.
  const double result = static_cast<double>(nowSize - previous) * 1000.0 / (ms * 1024.0);
  // A zero interval gives infinity, which must not reach the integer cast. Fractions are dropped:
  // 3.9 adds 3.
  if (std::isfinite(result)) mTotalSpeed += static_cast<int64_t>(std::trunc(result));
  mCalcNum += 1;
  return result;
}

double VantorMarlovoSpeedCounter::GetAverageSpeed() const {
  return mCalcNum == 0 ? 0 : static_cast<double>(mTotalSpeed) / mCalcNum;
}

void VantorMarlovoSpeedCounter::ResetSpeedCounter() {
  // A zero size makes the next reading a fresh baseline, so the old mLastTime is never measured
  // against.
  mLastSize = 0;
  mTotalSpeed = 0;
  mCalcNum = 0;
}

}  // namespace Nubrex::Marlovo
