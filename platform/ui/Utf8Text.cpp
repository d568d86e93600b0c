/*
 * Forwards the UI layer's UTF-8 conversions unchanged to the text module, so both share one set of
 * decoding rules.
 */
#include "platform/ui/Utf8Text.h"

#include "platform/text/Utf8.h"

namespace cp::ui {

std::u32string DecodeUtf8(std::string_view s) { return text::DecodeUtf8(s); }

void AppendUtf8(char32_t c, std::string& out) { text::AppendUtf8(c, out); }

std::string EncodeUtf8(std::u32string_view s) { return text::EncodeUtf8(s); }

}  // namespace cp::ui
