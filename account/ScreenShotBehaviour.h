#pragma once
// The screenshot component of the share service: captures a rectangle of the screen at the end of the frame into
// a JPEG (app mode, pixels) or PNG (mini-game mode, screen fractions) in the temporary cache folder.
#include <memory>

#include "account/AppServiceCommon.h"
#include "core/services/Bridges.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace VozIrarozari {

class ScreenShotBehaviour : public cp::engine::Component {
public:
    bool isScreenShot = false;
    ScreenShotParam param;
    EnvCallback<std::shared_ptr<ScreenShotResult>> callback;

    // A second request before the frame's end replaces the first: one file, to the last caller.
    void ScreenShot(std::shared_ptr<ScreenShotParam> param, ScreenShotCallback callback);

private:
    cp::engine::Routine Capture(RectCaculateMODE mode);
};

}  // namespace VozIrarozari
