#pragma once
// Keeps the account SDK's secrets out of every log line: tokens, pfKey, confirm and verification codes,
// passwords, push tokens, device identifiers and coordinates. The texts sent to the native side stay as they are.
#include <string>
#include <string_view>

namespace Nubrex::Pravik {

// True for a key that names one of those secrets ("token", "pfKey", "confirm_code", "longitude", ...).
bool IsPravikSecret(std::string_view key);
// A JSON text with the value of every secret key replaced by "***", at any depth and inside strings that hold JSON
// themselves; a text that is not JSON is cleared as free text.
std::string RedactJson(std::string_view json);
// Free text with the value after every "secret=", "secret:" (quoted or not) replaced by "***".
std::string RedactText(std::string_view text);

}  // namespace Nubrex::Pravik
