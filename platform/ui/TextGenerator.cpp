/*
 * Turns a string and its settings into positioned glyph quads, or into a preferred width or
 * height. Parse strips markup and gives each remaining character its size and colour; Lay splits
 * those items into measured lines; Populate then drops lines that do not fit, aligns the rest in
 * the box and emits one quad per glyph that has a width. The two measuring calls stop after Lay
 * and leave the stored results alone, while each Populate replaces them.
 */
#include "platform/ui/TextGenerator.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/ui/ColorUtility.h"
#include "platform/ui/Font.h"
#include "platform/ui/Utf8Text.h"

namespace cp::ui {

namespace {

using cp::engine::Color;
using cp::engine::Color32;

// Under the default rounding mode halves go to the even neighbour: 0.5 gives 127.5, stored as 128.
std::uint8_t Channel(float c) { return static_cast<std::uint8_t>(std::nearbyint(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }
Color32 To32(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

struct Item {
  char32_t c;
  int size;  // units
  Color32 color;
  int index;  // in the text's code points
};

// A recognised rich-text tag starting at `i` (a "<"): its length, and its effect on the size and colour stacks.
std::size_t TagAt(const std::u32string& s, std::size_t i, std::vector<int>& sizes, std::vector<Color32>& colors) {
  // The tag ends at the first ">" after `i`. Returning 0 here, or for any body not matched below,
  // makes Parse keep the "<" as text. For "<size=20>" at 0, `close` is 8 and the length 9.
  const std::size_t close = s.find(U'>', i);
  if (close == std::u32string::npos) return 0;
  const std::string body = EncodeUtf8(std::u32string_view(s).substr(i + 1, close - i - 1));
  const std::size_t len = close - i + 1;
  // Bold, italic and material tags are swallowed without touching either stack, so they do not
  // change the layout.
  if (body == "b" || body == "/b" || body == "i" || body == "/i" || body == "/material") return len;
  if (body.rfind("material=", 0) == 0) return len;
  if (body == "/size") {
    // The bottom entry is the settings' own size and is never popped, so `sizes.back()` stays
    // valid; a surplus closing tag is swallowed with no effect.
    if (sizes.size() > 1) sizes.pop_back();
    return len;
  }
  if (body == "/color") {
    if (colors.size() > 1) colors.pop_back();
    return len;
  }
  if (body.rfind("size=", 0) == 0) {
    int v = 0;
    const char* b = body.data() + 5;
    const char* e = body.data() + body.size();
    auto r = std::from_chars(b, e, v);
    // The whole value must be a positive integer: "20px", "0" and an out-of-range number all leave
    // the tag as visible text.
    if (r.ec != std::errc() || r.ptr != e || v <= 0) return 0;
    sizes.push_back(v);
    return len;
  }
  if (body.rfind("color=", 0) == 0) {
    std::string value = body.substr(6);
    // One matching pair of quotes is removed. The length test keeps a lone quote from counting as
    // both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    Color c;
    if (!ColorUtility::TryParseHtmlString(value, c)) return 0;
    colors.push_back(To32(c));
    return len;
  }
  return 0;
}

std::vector<Item> Parse(std::string_view text, const TextGenerationSettings& s) {
  const std::u32string u = DecodeUtf8(text);
  std::vector<Item> items;
  items.reserve(u.size());
  std::vector<int> sizes{s.fontSize};
  std::vector<Color32> colors{To32(s.color)};
  for (std::size_t i = 0; i < u.size();) {
    if (s.richText && u[i] == U'<') {
      if (std::size_t len = TagAt(u, i, sizes, colors)) {
        i += len;
        continue;
      }
    }
    // The index counts markup too: "a<b>c" with rich text on yields items with indices 0 and 4.
    items.push_back({u[i], sizes.back(), colors.back(), static_cast<int>(i)});
    ++i;
  }
  return items;
}

bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Rounds to whole pixels, at least 1, so a tiny scale never asks the font for size 0. Size 14 at
// scale 1.5 gives 21.
int Pixels(int size, float scale) { return std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale))); }

struct Line {
  std::vector<Item> items;  // the line break that ends it included
  float width = 0;          // pixels, without a trailing line break
  float height = 0;
  float ascent = 0;
};

std::vector<Line> Lay(const std::vector<Item>& items, const TextGenerationSettings& s, bool wrap) {
  Font& font = *s.font;
  const float limit = s.generationExtents.x * s.scaleFactor;
  // A width of zero or less turns wrapping off, so lines then end at line breaks alone.
  const bool wrapping = wrap && s.horizontalOverflow == HorizontalWrapMode::Wrap && limit > 0;
  // Starting with one line keeps `lines.back()` valid and gives empty text one line with a height.
  std::vector<Line> lines(1);
  auto advance = [&](const Item& it) { return it.c == U'\n' ? 0.0f : font.Advance(it.c, Pixels(it.size, s.scaleFactor)); };
  auto widthOf = [&](const std::vector<Item>& v) {
    float w = 0;
    for (const auto& it : v) w += advance(it);
    return w;
  };
  for (const Item& it : items) {
    Line* line = &lines.back();
    const float a = advance(it);
    // The small tolerance stops float error in the summed advances from breaking a line that fits
    // exactly.
    if (wrapping && it.c != U'\n' && !line->items.empty() && line->width + a > limit + 1e-3f) {
      // The last break chance: after a space, or between two characters where either is CJK.
      std::size_t cut = 0;
      // Searches backwards for the latest break. With 10 px characters and a limit of 45, the last
      // "b" of "aa bb" would reach 50; `cut` becomes 3, "aa " stays and "b" is carried down to be
      // joined by the new one.
      for (std::size_t k = line->items.size(); k > 0; --k) {
        const char32_t before = line->items[k - 1].c;
        const char32_t after = k < line->items.size() ? line->items[k].c : it.c;
        if (before == U' ' || IsCjk(before) || IsCjk(after)) {
          cut = k;
          break;
        }
      }
      if (cut == 0) cut = line->items.size();
      std::vector<Item> carried(line->items.begin() + static_cast<std::ptrdiff_t>(cut), line->items.end());
      line->items.resize(cut);
      line->width = widthOf(line->items);
      lines.push_back({});
      line = &lines.back();
      line->items = std::move(carried);
      line->width = widthOf(line->items);
    }
    line->items.push_back(it);
    line->width += a;
    // The break stays on the line it ends, so a trailing one leaves an empty last line that still
    // takes height.
    if (it.c == U'\n') lines.push_back({});
  }
  for (Line& line : lines) {
    // Starting from the base size gives an empty line its height and keeps smaller inline sizes
    // from shrinking a line.
    int px = Pixels(s.fontSize, s.scaleFactor);
    for (const auto& it : line.items) px = std::max(px, Pixels(it.size, s.scaleFactor));
    line.height = font.LineHeight(px) * s.lineSpacing;
    line.ascent = font.Ascent(px);
  }
  return lines;
}

}  // namespace

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& s) {
  visible_ = 0;
  lines_.clear();
  quads_.clear();
  if (!s.font) return false;
  Font& font = *s.font;
  const std::vector<Item> items = Parse(text, s);
  std::vector<Line> lines = Lay(items, s, true);
  const float boxW = s.generationExtents.x * s.scaleFactor, boxH = s.generationExtents.y * s.scaleFactor;
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    float used = 0;
    std::size_t keep = 0;
    while (keep < lines.size() && used + lines[keep].height <= boxH + 1e-3f) used += lines[keep++].height;
    lines.resize(keep);
  }
  float total = 0;
  for (const auto& l : lines) total += l.height;
  const int anchor = static_cast<int>(s.textAnchor);
  // Relies on TextAnchor listing three columns per row: LowerCenter is 7, so column 1 and row 2.
  const int column = anchor % 3, row = anchor / 3;
  const float left = -s.pivot.x * boxW, top = (1 - s.pivot.y) * boxH;
  // Y grows upwards. With a 100 px high box, pivot 0.5 and 40 px of text, `top` is 50 and the
  // first line starts at 50, 20 or -10 for the upper, middle and lower rows. Text taller than the
  // box makes the offset negative and starts above it.
  float y = top - (row == 0 ? 0 : row == 1 ? (boxH - total) / 2 : boxH - total);
  const auto& atlas = font.Atlas();
  for (const Line& line : lines) {
    lines_.push_back({line.items.empty() ? (items.empty() ? 0 : static_cast<int>(items.size())) : line.items.front().index,
                      line.height});
    float x = left + (column == 0 ? 0 : column == 1 ? (boxW - line.width) / 2 : boxW - line.width);
    const float baseline = y - line.ascent;
    for (const Item& it : line.items) {
      ++visible_;
      if (it.c == U'\n') continue;
      const int px = Pixels(it.size, s.scaleFactor);
      const Glyph& g = font.GetGlyph(it.c, px);
      if (g.width > 0) {
        GlyphQuad q;
        // `bearingY` is the glyph's top above the baseline, so subtracting the height gives the
        // bottom edge: 10 and 12 put it 2 px below the baseline.
        q.rect = {x + g.bearingX, baseline + g.bearingY - static_cast<float>(g.height), static_cast<float>(g.width),
                  static_cast<float>(g.height)};
        q.uvMin = {static_cast<float>(g.atlasX) / static_cast<float>(atlas.width),
                   static_cast<float>(g.atlasY) / static_cast<float>(atlas.height)};
        q.uvMax = {static_cast<float>(g.atlasX + g.width) / static_cast<float>(atlas.width),
                   static_cast<float>(g.atlasY + g.height) / static_cast<float>(atlas.height)};
        q.color = it.color;
        quads_.push_back(q);
      }
      // Glyphs without a width, which get no quad, still move the pen.
      x += g.advance;
    }
    y -= line.height;
  }
  return true;
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& s) {
  if (!s.font) return 0;
  float w = 0;
  // Wrapping is off, so the width is that of the longest line between explicit breaks.
  for (const Line& l : Lay(Parse(text, s), s, false)) w = std::max(w, l.width);
  return w;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& s) {
  if (!s.font) return 0;
  float h = 0;
  // Wraps to the extents' width but never truncates, so the result can exceed the extents' height.
  for (const Line& l : Lay(Parse(text, s), s, true)) h += l.height;
  return h;
}

}  // namespace cp::ui
