#pragma once
// What every native SDK stand-in does at its C entries: journal the call without ever throwing, and hand out
// text results as the C allocator's copies.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdk/Journal.h"

namespace cp::sdk {

inline void RecordCall(Journal& journal, std::string entry, std::vector<std::string> args = {},
                       std::vector<uint8_t> bytes = {}) noexcept {
  try {
    journal.Record(SdkCall{std::move(entry), std::move(args), std::move(bytes)});
  } catch (...) {
    // out of memory: the call goes unrecorded, the entry still answers
  }
}

// A NUL-terminated copy the caller releases with free (null when out of memory).
inline char* MallocText(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace cp::sdk
