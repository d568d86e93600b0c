#pragma once
// Image files to and from textures: PNG, JPEG and BMP decoded, PNG and JPEG encoded. Sizes are checked before decoding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Texture.h"

namespace cp::engine {

struct DecodeLimits {
  int maxSide = 4096;  // a wider or taller image is refused before its pixels are decoded
};

// An RGBA texture of the image, or null when the bytes are no image of a known kind or it exceeds the limits
// (`tooLarge` then tells which, when given).
std::shared_ptr<Texture2D> DecodeImage(const std::uint8_t* bytes, std::size_t size, DecodeLimits limits = {},
                                       bool* tooLarge = nullptr);
// Width and height of an image without decoding it; false when it is none.
bool ImageSize(const std::uint8_t* bytes, std::size_t size, int& width, int& height);
// PNG bytes of width x height RGBA pixels given bottom row first (as textures hold them).
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<Color32>& pixels);
// Writes PNG bytes to `path` under a temporary name and renames it into place; false on a write error.
bool WritePngFile(const std::string& path, int width, int height, const std::vector<Color32>& pixels);
// Baseline JPEG bytes (quality 1 to 100) of width x height pixels given bottom row first; alpha is dropped.
// Empty when the size does not match the pixels or the encoder fails.
std::vector<std::uint8_t> EncodeJpeg(int width, int height, const std::vector<Color32>& pixels, int quality = 75);
// Writes the bytes under a temporary name and renames them into place (replacing a file of that name).
bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace cp::engine
