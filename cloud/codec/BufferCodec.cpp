#include "cloud/codec/BufferCodec.h"

namespace Nubrex {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one (maximal-subpart rules).
std::size_t ValidSequenceLength(std::string_view s, std::size_t i, std::size_t& invalidLength) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    invalidLength = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    const unsigned char b = byte(i + k);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) break;
  }
  if (k > need) return need + 1;
  invalidLength = k;
  return 0;
}

void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::size_t ValidUtf8Prefix(std::string_view bytes) noexcept {
  std::size_t i = 0, bad = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    // Most texts are ASCII: skip eight bytes at a time while no high bit is set.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    if (i == n) break;
    const std::size_t len = ValidSequenceLength(bytes, i, bad);
    if (len == 0) break;
    i += len;
  }
  return i;
}

std::string ToValidUtf8(std::string_view bytes) {
  std::size_t i = ValidUtf8Prefix(bytes);
  if (i == bytes.size()) return std::string(bytes);
  std::string out(bytes.substr(0, i));
  std::size_t bad = 0;
  while (i < bytes.size()) {
    const std::size_t n = ValidSequenceLength(bytes, i, bad);
    if (n == 0) {
      out.append(kReplacement);
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string ByteConverter::Bytes2String(std::span<const uint8_t> bytes) {
  std::size_t end = 0;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  std::string out;
  std::size_t start = 0, i = 0;
  const auto flush = [&](std::size_t upTo) {
    out.append(ToValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()) + start, upTo - start)));
  };
  while (i < end) {
    if (bytes[i] == 0x14) {
      flush(i);
      AppendCodePoint(out, bytes[i]);
      if (i + 1 < end) AppendCodePoint(out, bytes[i + 1]);
      i += 2;
      start = std::min(i, end);
    } else {
      ++i;
    }
  }
  flush(end);
  return out;
}

}  // namespace Nubrex
