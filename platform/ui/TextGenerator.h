#pragma once
// Text layout of the stand-in toolkit over real glyph metrics (Font). Sizes in the settings are in UI units; the
// generator lays out in pixels (units times the scale factor), as an engine does for a scaled canvas, so a
// measured width divided by the scale factor gives units again.
//
// Layout rules, in order:
//   1. With rich text on, the tags <b> <i> <size=N> <color=X> <material=N> and their closing forms are markup (not
//      drawn, not counted); <size=N> sets the size of what follows. Any other "<" is an ordinary character.
//   2. "\n" ends a line. With horizontal wrapping and a width, a line that would grow past the width breaks at its
//      last break chance (after a space; before or after a CJK character or mark), else before the character
//      that does not fit; a line always keeps at least one character.
//   3. Line height = the font's line height at the line's largest size times the line spacing. With vertical
//      truncation only whole lines that fit the height are kept.
//   4. Visible characters: the characters (line breaks included) of the kept lines.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Texture.h"

namespace cp::ui {

class Font;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };
enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

struct TextGenerationSettings {
  std::shared_ptr<Font> font;
  cp::engine::Color color{1, 1, 1, 1};
  int fontSize = 14;
  float lineSpacing = 1;
  bool richText = true;
  float scaleFactor = 1;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  cp::engine::Vector2 generationExtents;  // the rectangle's size in units
  cp::engine::Vector2 pivot{0.5f, 0.5f};
};

// One drawn glyph: its rectangle in pixels relative to the pivot of the extents, its texture rectangle in the
// font's atlas (fractions), and its colour.
struct GlyphQuad {
  cp::engine::Rect rect;
  cp::engine::Vector2 uvMin, uvMax;
  cp::engine::Color32 color;
};

struct TextLine {
  int startCharIdx = 0;  // index (code points, markup included) of the line's first character in the text
  float height = 0;      // pixels
};

class TextGenerator {
 public:
  // Lays the text out; false (and nothing laid out) without a font.
  bool Populate(std::string_view text, const TextGenerationSettings& settings);
  // Width in pixels of the widest line laid out without wrapping; height of all lines in pixels.
  float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
  float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

  int characterCountVisible() const { return visible_; }
  const std::vector<TextLine>& lines() const { return lines_; }
  const std::vector<GlyphQuad>& quads() const { return quads_; }

 private:
  int visible_ = 0;
  std::vector<TextLine> lines_;
  std::vector<GlyphQuad> quads_;
};

}  // namespace cp::ui
