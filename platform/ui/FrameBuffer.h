#pragma once
// The screen as pixels: RGBA, row 0 at the bottom (screen points have y up), what the rasteriser draws into and
// what screenshots read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Texture.h"

namespace cp::ui {

class FrameBuffer {
 public:
  FrameBuffer() = default;
  FrameBuffer(int width, int height, cp::engine::Color32 fill = {0, 0, 0, 255});
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<cp::engine::Color32>& pixels() const { return pixels_; }
  // The pixel at (x, y); the caller keeps both inside.
  cp::engine::Color32& At(int x, int y) {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }
  cp::engine::Color32 At(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }
  void Resize(int width, int height, cp::engine::Color32 fill = {0, 0, 0, 255});
  void Clear(cp::engine::Color32 fill = {0, 0, 0, 255});

  // The pixels of a screen rectangle (clipped to the buffer), as a new RGBA texture.
  std::shared_ptr<cp::engine::Texture2D> ReadPixels(cp::engine::Rect rect) const;
  std::vector<std::uint8_t> EncodePng() const;
  // Written under a temporary name and renamed into place; false on a write error.
  bool SavePng(const std::string& path) const;
  // A PNG file's pixels (null when it is none).
  static std::optional<FrameBuffer> LoadPng(const std::string& path);

 private:
  int width_ = 0, height_ = 0;
  std::vector<cp::engine::Color32> pixels_;
};

}  // namespace cp::ui
