/*
 * Turns encoded image bytes into a texture through stb_image, and a texture into a sprite that
 * covers it.
 */
#include "ui/ImageDecode.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdint>
#include <vector>

namespace VozIrarozari {

std::shared_ptr<cp::engine::Texture2D> DecodeImageBytes(const std::string& bytes, int maxSide) {
  int w = 0, h = 0, channels = 0;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  // stb_image takes the length as an int, so longer input is cut to that range.
  const int n = static_cast<int>(std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(INT32_MAX)));
  if (!stbi_info_from_memory(data, n, &w, &h, &channels)) return nullptr;
  if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) return nullptr;
  // The final 4 asks for RGBA whatever the file holds, and the deleter frees the buffer on each
  // way out.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, n, &w, &h, &channels, 4), stbi_image_free);
  if (!pixels) return nullptr;
  std::vector<cp::engine::Color32> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const stbi_uc* p = pixels.get() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      // Rows are written in reverse order, since stb_image delivers the top row first: with a
      // height of 4, row 0 lands in row 3.
      out[static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = {p[0], p[1], p[2], p[3]};
    }
  auto texture = std::make_shared<cp::engine::Texture2D>(1, 1);
  texture->Reinitialize(w, h, std::move(out));
  return texture;
}

// Needs a non-null texture, so a null from DecodeImageBytes must be caught before this call.
std::shared_ptr<cp::ui::Sprite> MakeSprite(const std::shared_ptr<cp::engine::Texture2D>& texture) {
  return cp::ui::Sprite::Create(
      texture, {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())});
}

}  // namespace VozIrarozari
