/*
 * Captures the drawn screen and delivers it as text through one coroutine. DoCaptureScreen returns
 * at once, so the result arrives only through the callback.
 */
#include "ui/Interaction/ScreenShoot.h"

#include <memory>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Texture.h"
#include "platform/ui/FrameBuffer.h"
#include "platform/ui/Rasteriser.h"

namespace VozIrarozari {

namespace E = cp::engine;

std::string Base64Encode(const unsigned char* bytes, std::size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three bytes: 4 bytes reserve 8 characters.
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for sizes 0 and 1.
  for (; i + 2 < size; i += 3) {
    unsigned v = static_cast<unsigned>(bytes[i]) << 16 | static_cast<unsigned>(bytes[i + 1]) << 8 | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  // One or two bytes are left over. The single byte 77 gives the sextets 19 and 16, so the text is
  // "TQ==".
  if (i < size) {
    unsigned v = static_cast<unsigned>(bytes[i]) << 16;
    if (i + 1 < size) v |= static_cast<unsigned>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

void ScreenShoot::DoCaptureScreen(const Callback& callback) { StartRoutine(Capture(callback)); }

// The callback is taken by value because the coroutine outlives the caller's reference.
E::Routine ScreenShoot::Capture(Callback callback) {
  co_await E::WaitForEndOfFrame{};
  cp::ui::FrameBuffer screen;
  cp::ui::Rasteriser::Render(screen);
  const int w = E::Screen::Width(), h = E::Screen::Height();
  // RGB: the screen read without its alpha.
  auto texture = screen.ReadPixels({0, 0, static_cast<float>(w), static_cast<float>(h)});
  std::vector<E::Color32> pixels = texture->GetPixels32();
  for (auto& p : pixels) p.a = 255;
  const int tw = texture->width(), th = texture->height();
  // The pixels are already copied out, so drawing the next frame cannot change what is encoded.
  co_await E::NextFrame{};
  std::vector<std::uint8_t> png = E::EncodePng(tw, th, pixels);
  std::string text = Base64Encode(png.data(), png.size());
  if (callback) callback(text);
}

}  // namespace VozIrarozari
