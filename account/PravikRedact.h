#pragma once
// The account layer's one way to put a text in a log line: through the host's masking service, so tokens, pfKey,
// confirm and verification codes, passwords, push tokens, device identifiers and coordinates never show, whether
// the layer saw them before or not. A JSON text stays JSON (at any depth, inside strings that hold JSON too).
// The texts sent to the native side stay as they are.
#include <optional>
#include <string>
#include <string_view>

namespace Nubrex::Pravik {

std::string Shown(std::string_view text);
inline std::string Shown(const std::string& text) { return Shown(std::string_view(text)); }
inline std::string Shown(const char* text) { return Shown(std::string_view(text)); }
// None shows as the empty text.
std::string Shown(const std::optional<std::string>& text);

}  // namespace Nubrex::Pravik
