#pragma once
// The application root's per-frame entry into the device-facts service: a frame counter whose every 90th frame
// runs the service's network poll. The device-facts service installs its poll; until then frames are only
// counted.
#include <functional>

namespace VozIrarozari {

struct DeviceFactsPump {
    static constexpr int kPollInterval = 90;
    static inline int frameCount = 0;
    static inline std::function<void()> networkPoll;

    static void Frame() {
        if (++frameCount % kPollInterval == 0 && networkPoll) networkPoll();
    }
};

}  // namespace VozIrarozari
