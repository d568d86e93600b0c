#pragma once
// 2D textures of the engine stand-in: RGBA pixels held in memory (row 0 at the bottom), a native handle per
// texture, and a registry by name so elements that name their texture (the raw image) can find it.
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

class Texture : public Object {
 public:
  virtual ~Texture() = default;
};

class Texture2D : public Texture {
 public:
  Texture2D(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  std::vector<Color32> GetPixels32() const { return pixels_; }
  // Needs width * height pixels (else std::invalid_argument).
  void SetPixels32(std::vector<Color32> pixels);
  // Replaces size and pixels with a decoded image (the caller decodes, this only takes the result).
  void Reinitialize(int width, int height, std::vector<Color32> pixels);
  std::int64_t GetNativeTexturePtr() const { return native_; }

  // Registry by name (textures are kept alive by whoever holds them; the registry holds weak references).
  static void Register(const std::string& name, const std::shared_ptr<Texture2D>& texture);
  static std::shared_ptr<Texture2D> Find(const std::string& name);

 private:
  int width_, height_;
  std::vector<Color32> pixels_;
  std::int64_t native_;
};

}  // namespace cp::engine
