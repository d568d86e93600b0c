#pragma once
// A texture that is drawn into (by the rasteriser or a test) rather than loaded: its pixels are a frame buffer.
// One render texture at a time may be the active render target, which pixel reads take their pixels from.
#include "platform/engine/Texture.h"
#include "platform/ui/FrameBuffer.h"

namespace cp::ui {

class RenderTexture : public cp::engine::Texture {
 public:
  RenderTexture(int width, int height) : buffer(width, height, {0, 0, 0, 0}) {}
  int width() const { return buffer.width(); }
  int height() const { return buffer.height(); }
  FrameBuffer buffer;

  static RenderTexture*& active() {
    static RenderTexture* current = nullptr;
    return current;
  }
};

}  // namespace cp::ui
