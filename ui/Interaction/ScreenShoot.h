#pragma once
// The end-of-frame screen capture: the screen as drawn, as a PNG in standard Base64 text.
#include <cstddef>
#include <string>

#include "core/binding/Delegate.h"
#include "core/binding/EngineTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace VozIrarozari {

class ScreenShoot : public cp::engine::Component {
public:
    static constexpr const char* kTypeName = "VozIrarozari.ScreenShoot";
    using Callback = Jaspel::Action<std::string>;

    // Once this frame has been drawn: reads the whole screen, and a frame later hands its PNG, Base64, to the
    // callback.
    void DoCaptureScreen(const Callback& callback);
    void ScreenShootAndShare() {}

private:
    cp::engine::Routine Capture(Callback callback);
};

// Standard Base64 (with padding) of the bytes.
std::string Base64Encode(const unsigned char* bytes, std::size_t size);

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::ScreenShoot, "VozIrarozari.ScreenShoot", cp::engine::Component);
