/*
 * Holds the screen's pixels in one row-major vector and moves them to and from textures and PNG
 * data. Its length has to stay width times height, because At indexes it without a bounds check
 * and the encoders receive it together with both dimensions. Resizing therefore refills the whole
 * vector, discarding the old picture.
 */
#include "platform/ui/FrameBuffer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/engine/ImageCodec.h"

namespace cp::ui {

using cp::engine::Color32;

FrameBuffer::FrameBuffer(int width, int height, Color32 fill) { Resize(width, height, fill); }

void FrameBuffer::Resize(int width, int height, Color32 fill) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
}

void FrameBuffer::Clear(Color32 fill) { std::fill(pixels_.begin(), pixels_.end(), fill); }

std::shared_ptr<cp::engine::Texture2D> FrameBuffer::ReadPixels(cp::engine::Rect rect) const {
  const int x0 = std::clamp(static_cast<int>(std::floor(rect.x)), 0, width_);
  const int y0 = std::clamp(static_cast<int>(std::floor(rect.y)), 0, height_);
  // The far edge is clamped from the near one, so a rect outside the buffer gives zero size rather
  // than a negative one. With a width of 100, x = -5 and width 20 give columns 0 to 14.
  const int x1 = std::clamp(static_cast<int>(std::floor(rect.x + rect.width)), x0, width_);
  const int y1 = std::clamp(static_cast<int>(std::floor(rect.y + rect.height)), y0, height_);
  auto texture = std::make_shared<cp::engine::Texture2D>(x1 - x0, y1 - y0);
  std::vector<Color32> out;
  out.reserve(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) out.push_back(At(x, y));
  texture->SetPixels32(std::move(out));
  return texture;
}

std::vector<std::uint8_t> FrameBuffer::EncodePng() const { return cp::engine::EncodePng(width_, height_, pixels_); }

bool FrameBuffer::SavePng(const std::string& path) const {
  return cp::engine::WritePngFile(path, width_, height_, pixels_);
}

std::optional<FrameBuffer> FrameBuffer::LoadPng(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto texture = cp::engine::DecodeImage(bytes.data(), bytes.size(), {1 << 14});
  if (!texture) return std::nullopt;
  FrameBuffer fb(texture->width(), texture->height());
  // Replaces the default fill with the decoded pixels, whose count matches the texture's
  // dimensions used above.
  fb.pixels_ = texture->GetPixels32();
  return fb;
}

}  // namespace cp::ui
