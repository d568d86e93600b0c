#pragma once
// 2D textures of the engine stand-in: pixels held in memory (row 0 at the bottom), RGBA or alpha only, a native
// handle per texture, and a registry by name so elements that name their texture (the raw image) can find it.
// Alpha-only textures (glyph atlases) read as white with their alpha, so a vertex colour tints them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace cp::engine {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(Color32, Color32) = default;
};

enum class TextureFormat { Alpha8 = 1, RGBA32 = 4 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };
enum class FilterMode { Point = 0, Bilinear = 1 };

class Texture : public Object {
 public:
  virtual ~Texture() = default;
  TextureWrapMode wrapMode = TextureWrapMode::Clamp;
  FilterMode filterMode = FilterMode::Bilinear;
};

class Texture2D : public Texture {
 public:
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32);
  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  std::vector<Color32> GetPixels32() const;
  // Needs width * height pixels (else std::invalid_argument); an alpha texture keeps their alpha.
  void SetPixels32(std::vector<Color32> pixels);
  // Replaces size and pixels with a decoded image (the caller decodes, this only takes the result).
  void Reinitialize(int width, int height, std::vector<Color32> pixels);
  // The texel at (x, y), row 0 at the bottom; the caller keeps x and y inside the texture.
  Color32 Texel(int x, int y) const {
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    if (format_ == TextureFormat::Alpha8) return {255, 255, 255, data_[i]};
    const std::uint8_t* p = &data_[i * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // The raw bytes, 1 or 4 per texel, rows from the bottom.
  const std::vector<std::uint8_t>& GetRawTextureData() const { return data_; }
  // Writes a w x h block of raw texels at (x, y), rows from the bottom; false (nothing written) when the block
  // does not lie inside the texture or `bytes` is too short.
  bool SetRawRegion(int x, int y, int w, int h, const std::uint8_t* bytes, std::size_t size);
  std::int64_t GetNativeTexturePtr() const { return native_; }

  // The shared opaque white 4 x 4 texture an element without a texture draws with.
  static const std::shared_ptr<Texture2D>& whiteTexture();

  // Registry by name (textures are kept alive by whoever holds them; the registry holds weak references). A
  // texture's names go with it, unless a name was given to another texture meanwhile.
  static void Register(const std::string& name, const std::shared_ptr<Texture2D>& texture);
  static std::shared_ptr<Texture2D> Find(const std::string& name);
  // Test control: how many names the registry holds.
  static std::size_t RegisteredNames();

  ~Texture2D() override;

 private:
  std::size_t Bpp() const { return format_ == TextureFormat::Alpha8 ? 1 : 4; }
  int width_, height_;
  TextureFormat format_;
  std::vector<std::uint8_t> data_;
  std::int64_t native_;
  std::vector<std::string> names_;  // under the registry's lock
};

}  // namespace cp::engine
