/*
 * Measures and rasterises characters with FreeType, caching results by pixel size and code point.
 * Advances have their own cache, so measuring text takes no atlas space; only a request for a full
 * glyph copies a bitmap into the atlas. The FreeType face holds one current size shared by all
 * calls, so each metric or render call sets its size first.
 */
#include "platform/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/Log.h"

namespace cp::ui {

struct Font::Face {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // The face goes before the library, since closing the library also destroys the faces it still
  // owns.
  ~Face() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

namespace {
// FreeType's 26.6 fixed point counts 64ths of a pixel, so 96 means 1.5.
float FromFixed(FT_Pos v) { return static_cast<float>(v) / 64.0f; }
}  // namespace

Font::Font(std::string path) : name_(std::move(path)), face_(std::make_unique<Face>()) {
  // If this or the next step throws, the already built face_ member is still destroyed and
  // releases whatever was opened.
  if (FT_Init_FreeType(&face_->lib) != 0) throw std::runtime_error("FreeType failed to start");
  if (FT_New_Face(face_->lib, name_.c_str(), 0, &face_->face) != 0)
    throw std::runtime_error("font cannot be read: " + name_);
  atlas_.width = kAtlasSize;
  atlas_.height = kAtlasSize;
  atlas_.alpha.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
}

Font::~Font() = default;

std::shared_ptr<Font> Font::Default() {
  static std::shared_ptr<Font> font = Load(kDefaultPath);
  return font;
}

std::shared_ptr<Font> Font::Load(const std::string& path) { return std::shared_ptr<Font>(new Font(path)); }

void Font::SetSize(int pixelSize) {
  if (pixelSize == currentSize_) return;
  // A width of 0 tells FreeType to use the height for both.
  FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(std::max(1, pixelSize)));
  currentSize_ = pixelSize;
}

float Font::LineHeight(int pixelSize) {
  SetSize(pixelSize);
  return FromFixed(face_->face->size->metrics.height);
}

float Font::Ascent(int pixelSize) {
  SetSize(pixelSize);
  return FromFixed(face_->face->size->metrics.ascender);
}

float Font::Advance(char32_t c, int pixelSize) {
  const auto key = std::make_pair(pixelSize, c);
  if (auto it = advances_.find(key); it != advances_.end()) return it->second;
  const float a = Render(c, pixelSize, false).advance;
  advances_.emplace(key, a);
  return a;
}

const Glyph& Font::GetGlyph(char32_t c, int pixelSize) {
  const auto key = std::make_pair(pixelSize, c);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  // References handed out stay valid as more glyphs are added, because std::map does not move its
  // elements. A glyph that found no atlas room is cached too, so its warning is not repeated for
  // that size.
  return glyphs_.emplace(key, Render(c, pixelSize, true)).first->second;
}

Glyph Font::Render(char32_t c, int pixelSize, bool withBitmap) {
  SetSize(pixelSize);
  FT_Face f = face_->face;
  const FT_UInt index = FT_Get_Char_Index(f, static_cast<FT_ULong>(c));
  Glyph g;
  // A failed load yields an empty glyph with zero advance, which the callers cache like any other.
  if (FT_Load_Glyph(f, index, withBitmap ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0) return g;
  g.advance = FromFixed(f->glyph->advance.x);
  if (!withBitmap) return g;
  const FT_Bitmap& bm = f->glyph->bitmap;
  g.bearingX = static_cast<float>(f->glyph->bitmap_left);
  g.bearingY = static_cast<float>(f->glyph->bitmap_top);
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  if (w == 0 || h == 0) return g;
  int x = 0, y = 0;
  if (!Place(w, h, x, y)) {
    cp::engine::EngineLog::Warning("the glyph atlas of " + name_ + " is full; a glyph is not drawn");
    return g;
  }
  g.width = w;
  g.height = h;
  g.atlasX = x;
  g.atlasY = y;
  // Bitmap rows run top to bottom; atlas rows bottom to top.
  for (int r = 0; r < h; ++r) {
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
    // With y = 1 and h = 10, source row 0 lands in atlas row 10 and row 9 in row 1.
    std::uint8_t* dst = atlas_.alpha.data() + static_cast<std::size_t>(y + h - 1 - r) * static_cast<std::size_t>(atlas_.width) +
                        static_cast<std::size_t>(x);
    std::copy(src, src + w, dst);
  }
  ++atlas_.version;
  return g;
}

// Packs bitmaps left to right on shelves as tall as their tallest glyph. A first 10x12 glyph goes
// to (1, 1) and moves shelfX_ to 12; when a row is full, the next shelf starts at y = 1 + 12 + 1 =
// 14. Space is never reclaimed.
bool Font::Place(int w, int h, int& x, int& y) {
  // Checked before a new shelf is opened, so a glyph too wide for any row does not use one up.
  if (w + 2 > atlas_.width) return false;
  if (shelfX_ + w + 1 > atlas_.width) {
    shelfY_ += shelfH_ + 1;
    shelfX_ = 1;
    shelfH_ = 0;
  }
  if (shelfY_ + h + 1 > atlas_.height) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

}  // namespace cp::ui
