#pragma once
// A thread-safe journal of the calls that the host made into a native SDK stand-in.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace cp::sdk {

struct SdkCall {
  std::string entry;              // the C entry's name
  std::vector<std::string> args;  // text forms of the scalar and text arguments; an absent text is "<null>"
  std::vector<uint8_t> bytes;     // a byte-array argument, copied
  uint64_t seq = 0;               // process-wide calling order, across every stand-in's journal
};

class Journal {
public:
  void Record(SdkCall call);
  std::vector<SdkCall> All() const;
  // The entry names in calling order, leaving out those in `skip` (say, the per-frame pump).
  std::vector<std::string> Entries(const std::vector<std::string_view>& skip = {}) const;
  std::vector<SdkCall> Calls(std::string_view entry) const;
  std::size_t Count(std::string_view entry) const;
  void Clear();
  // Keeps at least the latest `calls` calls and drops older ones (0: every call, the default).
  void SetLimit(std::size_t calls);

 private:
  mutable std::mutex mutex_;
  std::vector<SdkCall> calls_;
  std::size_t limit_ = 0;
};

// Text of an argument as the journal keeps it.
inline std::string ArgText(const char* text) { return text ? std::string(text) : std::string("<null>"); }

}  // namespace cp::sdk
