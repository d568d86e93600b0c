#pragma once
// The HTML colour parser: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex digits of either case) and the colour
// names red, cyan, blue, darkblue, lightblue, purple, yellow, lime, fuchsia, white, silver, grey, black, orange,
// brown, maroon, green, olive, navy, teal, aqua and magenta (any case). On failure the colour is (0, 0, 0, 0).
#include <string_view>

#include "platform/engine/Math.h"

namespace cp::ui {

struct ColorUtility {
  static bool TryParseHtmlString(std::string_view text, cp::engine::Color& color);
};

}  // namespace cp::ui
