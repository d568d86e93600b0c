#pragma once
// UTF-8 <-> code points for the text stand-in: a malformed byte sequence becomes U+FFFD, never dropped.
#include <string>
#include <string_view>

namespace cp::ui {

std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);
void AppendUtf8(char32_t c, std::string& out);

}  // namespace cp::ui
