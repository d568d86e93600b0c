/*
 * Captures a rectangle of the screen to an image file in the temporary cache and reports the path
 * through a callback. ScreenShot stores the request in members and starts a coroutine, which waits
 * for the end of the frame, reads the pixels, encodes them and writes the file. The flag
 * isScreenShot marks a request as open, and the first routine to resume clears it. ReadScreen
 * signals failure by an empty result and a reason, which Capture turns into a failed result.
 */
#include "account/ScreenShotBehaviour.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <vector>

#include "core/host/TextFormat.h"
#include "platform/engine/Application.h"
#include "platform/engine/ImageCodec.h"
#include "platform/engine/Log.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/FrameBuffer.h"
#include "platform/ui/Rasteriser.h"

namespace VozIrarozari {

namespace E = cp::engine;
using text::ToText;

namespace {

// Truncated toward zero; out of range, infinite and NaN give the lowest int32, as the engine's conversion does.
int32_t ToInt(float v) { return v >= -2147483648.0f && v < 2147483648.0f ? static_cast<int32_t>(v) : INT32_MIN; }

// An enumeration's name, or its number when it has none.
std::string ModeName(RectCaculateMODE mode) {
    // There is no default case, so a compiler can warn when an enumerator is added. A value
    // without a name, say 7, falls out of the switch and is written as 7.
    switch (mode) {
        case RectCaculateMODE::RectMode_MiniGame: return "RectMode_MiniGame";
        case RectCaculateMODE::RectMode_App: return "RectMode_App";
    }
    return std::to_string(static_cast<int32_t>(mode));
}

std::string LocalStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp is 14 digits for a four-digit year, and 15 bytes with the terminator.
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &local);
    return buf;
}

// The w x h texture that the screen rectangle `rect` is read into at (0, 0): the read covers what the texture
// holds. Empty when the texture would be empty or the part read does not lie wholly on the screen.
std::vector<E::Color32> ReadScreen(E::Rect rect, int32_t w, int32_t h, std::string& why) {
    const int sw = E::Screen::Width(), sh = E::Screen::Height();
    // Tested before the sizes are cast to size_t below, where a negative number would become a
    // huge one.
    if (w <= 0 || h <= 0) {
        why = "the texture would be " + std::to_string(w) + " x " + std::to_string(h);
        return {};
    }
    // The texture size was truncated, so a width of 200.9 comes with w = 200 and is cut to 200
    // here.
    rect.width = std::min(rect.width, static_cast<float>(w));
    rect.height = std::min(rect.height, static_cast<float>(h));
    // Comparisons with NaN are false, so a NaN would slip through the range tests below without
    // this check.
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
                        std::isfinite(rect.height);
    // Touching the edge is allowed: on a screen 1080 wide, x = 880 with width 200 ends at exactly
    // 1080 and passes, while x = 881 fails. A rectangle partly outside is refused, not cropped.
    if (!finite || rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 ||
        rect.x + rect.width > static_cast<float>(sw) || rect.y + rect.height > static_cast<float>(sh)) {
        why = "the rectangle (" + ToText(rect.x) + ", " + ToText(rect.y) + ", " + ToText(rect.width) + ", " +
              ToText(rect.height) + ") is not on the " + std::to_string(sw) + " x " + std::to_string(sh) + " screen";
        return {};
    }
    cp::ui::FrameBuffer screen;
    // Draws into a fresh buffer of its own and reads from that.
    cp::ui::Rasteriser::Render(screen);
    auto read = screen.ReadPixels(rect);
    const std::vector<E::Color32> got = read->GetPixels32();
    // An RGB texture: opaque, black where nothing was read.
    std::vector<E::Color32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), E::Color32{0, 0, 0, 255});
    // Bounds the loops by the smaller of both sizes, so neither buffer is overrun if the read
    // gives other dimensions than the texture.
    const int rw = std::min(read->width(), w), rh = std::min(read->height(), h);
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x) {
            // Source and target rows can differ in length. With 3 pixels read per row and w = 4,
            // the pixel x = 1, y = 2 comes from index 7 and goes to index 9.
            E::Color32 c = got[static_cast<std::size_t>(y) * static_cast<std::size_t>(read->width()) +
                               static_cast<std::size_t>(x)];
            c.a = 255;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = c;
        }
    return pixels;
}

}  // namespace

// The parameters are copied, so the caller may change or drop its object; a null one gives the
// defaults. Parameters and callback have one slot each, so a second call before the frame ends
// replaces them.
void ScreenShotBehaviour::ScreenShot(std::shared_ptr<ScreenShotParam> p, ScreenShotCallback cb) {
    isScreenShot = true;
    param = p ? *p : ScreenShotParam{};
    callback = std::move(cb);
    StartRoutine(Capture(param.rectCaculateMode));
}

E::Routine ScreenShotBehaviour::Capture(RectCaculateMODE mode) {
    // What follows runs after ScreenShot has returned, so it works on the members as they are
    // then.
    co_await E::WaitForEndOfFrame{};
    const bool app = mode == RectCaculateMODE::RectMode_App;
    ScriptLog("OBX1B007 rectCaculateMode = " + ModeName(mode));
    // Of two routines started in the same frame, the second finds the flag cleared and ends
    // without a capture or a callback.
    if (!isScreenShot) co_return;
    isScreenShot = false;
    // NaN and values out of range become the lowest int32, which ReadScreen refuses as a size.
    const int32_t w = ToInt(param.width), h = ToInt(param.height);
    std::vector<E::Color32> pixels;
    std::vector<std::uint8_t> bytes;
    std::string why, extension;
    // A mode value other than RectMode_App, even an unnamed one, takes the PNG branch.
    if (app) {
        pixels = ReadScreen({param.x, param.y, param.width, param.height}, w, h, why);
        ScriptLog("OBX1B007 param x = " + ToText(param.x) + ", y = " + ToText(param.y) + ", width = " +
                  ToText(param.width) + ", height = " + ToText(param.height));
        if (!pixels.empty()) bytes = E::EncodeJpeg(w, h, pixels);
        extension = ".jpg";
    } else {
        const auto sw = static_cast<float>(E::Screen::Width()), sh = static_cast<float>(E::Screen::Height());
        pixels = ReadScreen({param.x * sw, param.y * sh, param.width * sw, param.height * sh}, w, h, why);
        if (!pixels.empty()) bytes = E::EncodePng(w, h, pixels);
        extension = ".png";
    }
    const std::string path = E::Application::TemporaryCachePath() + "/screenshot_" + LocalStamp() + extension;
    auto result = std::make_shared<ScreenShotResult>();
    // The pixels are tested first, since without them bytes is empty too and the log would blame
    // the write. Empty bytes with pixels present mean that encoding failed; then no file is
    // written.
    if (pixels.empty()) {
        E::EngineLog::Error("ScreenShotBehaviour: nothing captured: " + why);
        result->retID = CommonResultID::fail;
    } else if (bytes.empty() || !E::WriteFileAtomically(path, bytes)) {
        E::EngineLog::Error("ScreenShotBehaviour: could not write " + path);
        result->retID = CommonResultID::fail;
    } else {
        result->retID = CommonResultID::success;
        result->tempFilePath = path;
    }
    // By now the file may already exist, so a missing callback loses only the report of its path.
    if (!callback) {
        E::EngineLog::Error("ScreenShotBehaviour: the screenshot has no callback");
        co_return;
    }
    // Failures are delivered here as well, so the receiver must check retID before it uses
    // tempFilePath.
    callback(result);
}

}  // namespace VozIrarozari
