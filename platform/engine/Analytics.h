#pragma once
// The engine's own usage analytics switches and the audio listener's pause flag. The desktop player collects
// nothing and plays no sound; the switches are kept so that what the host sets can be read back.
#include <atomic>

namespace cp::engine {

class Analytics {
public:
    static void SetEnabled(bool on) { enabled_ = on; }
    static bool Enabled() { return enabled_; }
    static void SetDeviceStatsEnabled(bool on) { deviceStats_ = on; }
    static bool DeviceStatsEnabled() { return deviceStats_; }
    static void SetInitializeOnStartup(bool on) { initOnStartup_ = on; }
    static bool InitializeOnStartup() { return initOnStartup_; }
    static void SetLimitUserTracking(bool on) { limitUserTracking_ = on; }
    static bool LimitUserTracking() { return limitUserTracking_; }

private:
    static inline std::atomic<bool> enabled_{true};
    static inline std::atomic<bool> deviceStats_{true};
    static inline std::atomic<bool> initOnStartup_{true};
    static inline std::atomic<bool> limitUserTracking_{false};
};

class AudioListener {
public:
    static void SetPause(bool paused) { paused_ = paused; }
    static bool Pause() { return paused_; }

private:
    static inline std::atomic<bool> paused_{false};
};

}  // namespace cp::engine
