/*
 * Turns colour text into a colour by packing it as a 32-bit RGBA value, red in the top byte, and
 * then splitting that into floats from 0 to 1. Text starting with a hash is read as hex digits;
 * other text is lowercased and looked up in a table of names.
 */
#include "platform/ui/ColorUtility.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace cp::ui {

namespace {
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Named {
  const char* name;
  std::uint32_t rgba;
};
constexpr Named kNames[] = {
    {"red", 0xFF0000FF},     {"cyan", 0x00FFFFFF},   {"blue", 0x0000FFFF},      {"darkblue", 0x0000A0FF},
    {"lightblue", 0xADD8E6FF}, {"purple", 0x800080FF}, {"yellow", 0xFFFF00FF},  {"lime", 0x00FF00FF},
    {"fuchsia", 0xFF00FFFF}, {"white", 0xFFFFFFFF},  {"silver", 0xC0C0C0FF},    {"grey", 0x808080FF},
    {"black", 0x000000FF},   {"orange", 0xFFA500FF}, {"brown", 0xA52A2AFF},     {"maroon", 0x800000FF},
    {"green", 0x008000FF},   {"olive", 0x808000FF},  {"navy", 0x000080FF},      {"teal", 0x008080FF},
    {"aqua", 0x00FFFFFF},    {"magenta", 0xFF00FFFF},
};

cp::engine::Color FromRgba(std::uint32_t v) {
  auto ch = [&](int shift) { return static_cast<float>((v >> shift) & 0xFF) / 255.0f; };
  return {ch(24), ch(16), ch(8), ch(0)};
}
}  // namespace

bool ColorUtility::TryParseHtmlString(std::string_view text, cp::engine::Color& color) {
  // Cleared first, so each failing return below leaves the same result.
  color = {0, 0, 0, 0};
  if (text.empty()) return false;
  if (text[0] == '#') {
    const std::string_view digits = text.substr(1);
    const std::size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    std::uint32_t v = 0;
    for (char c : digits) {
      const int h = Hex(c);
      if (h < 0) return false;
      v = (v << 4) | static_cast<std::uint32_t>(h);
      // "#F80" becomes 0xFF8800 here, and the opaque alpha appended after the loop makes it
      // 0xFF8800FF.
      if (n <= 4) v = (v << 4) | static_cast<std::uint32_t>(h);  // short forms double each digit
    }
    if (n == 3 || n == 6) v = (v << 8) | 0xFF;
    color = FromRgba(v);
    return true;
  }
  std::string lower(text);
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF, which bytes above 127 can be.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& named : kNames)
    if (lower == named.name) {
      color = FromRgba(named.rgba);
      return true;
    }
  return false;
}

}  // namespace cp::ui
