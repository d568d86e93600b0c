/*
 * Run-time default instances come from the binder and UTF-8 checks from the text library; only the
 * byte-string decoder has logic of its own.
 */
#include "cloud/codec/BufferCodec.h"

#include <algorithm>

#include "core/binding/Binder.h"
#include "platform/text/Utf8.h"

namespace Nubrex {

Jaspel::HostObject BasicClassTypeUtil::CreateObject(const Jaspel::TypeInfo* type) {
  return Jaspel::bind::NewDefaultInstance(type);
}

Jaspel::HostObject BasicClassTypeUtil::CreateListItem(const Jaspel::TypeInfo* listType) {
  if (!listType) throw Jaspel::ArgumentNullException("listType");
  if (listType->genericArgs.empty()) return {};
  return CreateObject(listType->genericArgs.front());
}

std::size_t ValidUtf8Prefix(std::string_view bytes) noexcept { return cp::text::ValidPrefix(bytes); }

std::string ToValidUtf8(std::string_view bytes) { return cp::text::Sanitize(bytes); }

std::string ByteConverter::Bytes2String(std::span<const uint8_t> bytes) {
  // The first zero ends the text even directly after a 0x14.
  std::size_t end = 0;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  std::string out;
  std::size_t start = 0, i = 0;
  const auto flush = [&](std::size_t upTo) {
    out.append(ToValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()) + start, upTo - start)));
  };
  while (i < end) {
    // The pair bypasses UTF-8 repair: 41 14 C8 flushes "A", then appends U+0014 and U+00C8.
    if (bytes[i] == 0x14) {
      flush(i);
      cp::text::AppendUtf8(bytes[i], out);
      if (i + 1 < end) cp::text::AppendUtf8(bytes[i + 1], out);
      i += 2;
      // With 0x14 last and end 3, i becomes 4; unclamped, the final flush would underflow its
      // length.
      start = std::min(i, end);
    } else {
      ++i;
    }
  }
  flush(end);
  return out;
}

}  // namespace Nubrex
