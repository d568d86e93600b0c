// The one UTF-8 codec of the host, header-only so that every layer can use it. Malformed input is never
// dropped or truncated: each maximal invalid subsequence of UTF-8 and each lone surrogate of UTF-16 becomes one
// U+FFFD, and a code point that is a surrogate or past U+10FFFF is encoded as U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cp::text {

inline constexpr char32_t kReplacement = 0xFFFD;

// True when every byte is below 0x80 (then the bytes are also valid Latin-1 and UTF-16 code units).
inline bool IsAscii(const char* s, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s + i, 8);
    if (w & 0x8080808080808080ull) return false;
  }
  for (; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) & 0x80) return false;
  return true;
}

// The length (1 to 4) of the well-formed sequence at s[i], or 0 when it is malformed; then *bad is the length
// of its maximal invalid subsequence. The lead byte decides how many continuation bytes follow and the range
// of the first one, which rejects overlong forms, surrogates and code points past U+10FFFF.
inline std::size_t SequenceLength(const char* str, std::size_t n, std::size_t i, std::size_t* bad = nullptr) {
  const auto* s = reinterpret_cast<const unsigned char*>(str);
  const unsigned char c = s[i];
  if (c < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    if (bad) *bad = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need && i + k < n; ++k) {
    const unsigned char b = s[i + k];
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) break;
  }
  if (k > need) return need + 1;
  if (bad) *bad = k;
  return 0;
}

// Decodes the code point at s[i] and moves i past it; a maximal invalid subsequence gives U+FFFD.
inline char32_t Next(const char* str, std::size_t n, std::size_t& i) {
  const auto* s = reinterpret_cast<const unsigned char*>(str);
  std::size_t bad = 0;
  const std::size_t len = SequenceLength(str, n, i, &bad);
  if (len == 0) {
    i += bad;
    return kReplacement;
  }
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = s[i] & kLeadMask[len];
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
  i += len;
  return cp;
}

// Appends one code point as UTF-8.
inline void AppendUtf8(char32_t cp, std::string& out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Appends one code point as UTF-16 (a surrogate pair above U+FFFF).
inline void AppendUtf16(char32_t cp, std::u16string& out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Decodes the code point at s[i] of UTF-16 and moves i past it; a lone surrogate gives U+FFFD.
inline char32_t Next16(const char16_t* s, std::size_t n, std::size_t& i) {
  const char32_t c = s[i++];
  if (c < 0xD800 || c > 0xDFFF) return c;
  if (c <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) return 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
  return kReplacement;
}

inline void Utf16ToUtf8(const char16_t* s, std::size_t n, std::string& out) {
  out.reserve(out.size() + n);
  for (std::size_t i = 0; i < n;) AppendUtf8(Next16(s, n, i), out);
}

inline void Utf8ToUtf16(const char* s, std::size_t n, std::u16string& out) {
  out.reserve(out.size() + n);
  for (std::size_t i = 0; i < n;) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out.push_back(static_cast<char16_t>(s[i++]));
      continue;
    }
    AppendUtf16(Next(s, n, i), out);
  }
}

inline std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(Next(s.data(), s.size(), i));
  return out;
}

inline std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf8(c, out);
  return out;
}

// Latin-1 bytes as UTF-8.
inline void Latin1ToUtf8(const unsigned char* s, std::size_t n, std::string& out) {
  if (IsAscii(reinterpret_cast<const char*>(s), n)) {
    out.append(reinterpret_cast<const char*>(s), n);
    return;
  }
  out.reserve(out.size() + n);
  for (std::size_t i = 0; i < n; ++i) AppendUtf8(s[i], out);
}

// The length of the longest prefix of s that is well-formed UTF-8.
inline std::size_t ValidPrefix(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    // Most texts are ASCII: skip eight bytes at a time while no high bit is set.
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    if (i == n) break;
    const std::size_t len = SequenceLength(s.data(), n, i);
    if (len == 0) break;
    i += len;
  }
  return i;
}

// s with every maximal invalid subsequence replaced by U+FFFD (s itself when it is well-formed).
inline std::string Sanitize(std::string_view s) {
  std::size_t i = ValidPrefix(s);
  if (i == s.size()) return std::string(s);
  std::string out(s.substr(0, i));
  while (i < s.size()) {
    std::size_t bad = 0;
    const std::size_t len = SequenceLength(s.data(), s.size(), i, &bad);
    if (len == 0) {
      out.append("\xEF\xBF\xBD");
      i += bad;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

// Outside text made safe for one log line: control characters (line breaks, tabs, NUL, escape sequences)
// are written as \n, \r, \t or \xNN, so a name chosen by a script or a peer cannot forge a line of its own.
inline std::string ForLog(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F) {
      out.push_back(ch);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace cp::text
