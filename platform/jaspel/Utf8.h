// UTF-8 <-> UTF-16 conversion that never truncates: invalid UTF-8 and lone surrogates become U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cp::jaspel {

// True when every byte is below 0x80 (then the bytes are also valid Latin-1 and UTF-16 code units).
bool IsAscii(const char* s, size_t n);

// Decodes UTF-8 into UTF-16, replacing each maximal invalid subsequence by one U+FFFD.
void Utf8ToUtf16(const char* s, size_t n, std::u16string& out);

// Appends one code point as UTF-16 (a surrogate pair above U+FFFF); a surrogate or a value above U+10FFFF
// becomes U+FFFD.
void AppendCodePointAsUtf16(uint32_t cp, std::u16string& out);

// Appends the UTF-8 form of Latin-1 or UTF-16 text; an unpaired surrogate becomes U+FFFD.
void AppendLatin1AsUtf8(const unsigned char* s, size_t n, std::string& out);
void AppendUtf16AsUtf8(const char16_t* s, size_t n, std::string& out);

}  // namespace cp::jaspel
