#pragma once
// A font of the text stand-in: real glyph metrics and bitmaps from FreeType over a font file. The default font is
// the CJK font that scripts/install-deps installs, so Chinese, Latin and punctuation have their true widths.
// Glyphs are rendered on demand into one alpha-8 atlas per font (row 0 at the bottom, as textures are), which the
// text's mesh samples. Main thread only, like every UI element that uses it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cp::ui {

// Alpha-8 pixels: one coverage byte per pixel; `version` changes whenever glyphs are added.
struct GlyphAtlas {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
  std::uint64_t version = 0;
  std::uint8_t At(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

struct Glyph {
  float advance = 0;                    // pen advance in pixels
  float bearingX = 0, bearingY = 0;     // bitmap's left and top edge from the pen on the baseline
  int width = 0, height = 0;            // bitmap size (0 for blanks)
  int atlasX = 0, atlasY = 0;           // bitmap's bottom-left in the atlas
};

class Font {
 public:
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  static constexpr int kAtlasSize = 1024;

  // The default font, loaded once (std::runtime_error naming the file when it cannot be read).
  static std::shared_ptr<Font> Default();
  // A font from a file (a collection's first face).
  static std::shared_ptr<Font> Load(const std::string& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& name() const { return name_; }
  // Pen advance of a code point at a pixel size (the replacement glyph's for one the font lacks).
  float Advance(char32_t c, int pixelSize);
  // Distance between baselines, and the ascent above the baseline, at a pixel size.
  float LineHeight(int pixelSize);
  float Ascent(int pixelSize);
  // The glyph with its bitmap in the atlas (rendered on first use).
  const Glyph& GetGlyph(char32_t c, int pixelSize);
  const GlyphAtlas& Atlas() const { return atlas_; }

 private:
  struct Face;
  explicit Font(std::string path);
  void SetSize(int pixelSize);
  Glyph Render(char32_t c, int pixelSize, bool withBitmap);
  bool Place(int w, int h, int& x, int& y);

  std::string name_;
  std::unique_ptr<Face> face_;
  int currentSize_ = 0;
  std::map<std::pair<int, char32_t>, float> advances_;
  std::map<std::pair<int, char32_t>, Glyph> glyphs_;
  GlyphAtlas atlas_;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;  // a 1-pixel gutter keeps neighbours from bleeding
};

}  // namespace cp::ui
