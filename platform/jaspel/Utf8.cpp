/*
 * Hands the engine's text conversions on to the shared text functions; Utf8ToUtf16 alone empties
 * its output first, so a reused string holds just the new text.
 */
#include "platform/jaspel/Utf8.h"

#include "platform/text/Utf8.h"

namespace cp::jaspel {

bool IsAscii(const char* s, size_t n) { return text::IsAscii(s, n); }

void Utf8ToUtf16(const char* s, size_t n, std::u16string& out) {
  out.clear();
  text::Utf8ToUtf16(s, n, out);
}

void AppendCodePointAsUtf16(uint32_t cp, std::u16string& out) { text::AppendUtf16(cp, out); }

void AppendLatin1AsUtf8(const unsigned char* s, size_t n, std::string& out) { text::Latin1ToUtf8(s, n, out); }

void AppendUtf16AsUtf8(const char16_t* s, size_t n, std::string& out) { text::Utf16ToUtf8(s, n, out); }

}  // namespace cp::jaspel
