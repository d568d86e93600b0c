#pragma once
// Download speed samplers of the update: one sample per second of frame time, the newest weighted most.
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

namespace Nubrex::Marlovo {

class MarlovoSpeedCounter {
public:
  virtual ~MarlovoSpeedCounter() = default;
  virtual void StartSpeedCounter();
  virtual void StopSpeedCounter();
  void SetSize(uint32_t size) { currentSize = size; }
  // One step per frame, with the engine's frame time.
  void SpeedCounter();
  void SpeedCounter(float deltaTime);
  // Bytes per second: the samples weighted 1, 4, 9, 16, 25 from the oldest.
  uint32_t GetSpeed() const;
  uint32_t GetCurrentSpeed() const { return speed; }

  uint32_t currentSize = 0;
  uint32_t lastCurrentSize = 0;
  std::deque<uint32_t> mSpeedCountList;
  uint32_t speed = 0;
  bool doTimer = false;
  float timer = 1.0f;
};

// The same, except that a start or stop also forgets the last size, so the first step samples at once.
class QuadrinUpdateSpeedCounter : public MarlovoSpeedCounter {
public:
  void StartSpeedCounter() override;
  void StopSpeedCounter() override;
};

// KiB per second between two readings of the local clock.
class VantorMarlovoSpeedCounter {
public:
  using Clock = std::chrono::system_clock;

  double GetDownloadSpeed(uint64_t nowSize);
  const std::string& GetTimeInterval() const { return mTimeInterval; }
  double GetAverageSpeed() const;
  void ResetSpeedCounter();
  virtual Clock::time_point getCurrentTime() const { return Clock::now(); }
  virtual ~VantorMarlovoSpeedCounter() = default;

  std::string mTimeInterval = "null";
  Clock::time_point mLastTime{};
  uint64_t mLastSize = 0;
  int64_t mTotalSpeed = 0;
  double mCalcNum = 0;
};

}  // namespace Nubrex::Marlovo
