/*
 * Keeps thread ids and waiting log lines in fixed arrays of atomics. A slot is claimed with one
 * compare-exchange, so a full array gives false instead of a wait. A line's slot goes from 0 to 1
 * to 2 in Push, and Drain sets it back to 0.
 */
#include "reporting/CrashPath.h"

#include <algorithm>
#include <cstring>

namespace Reporting {

int32_t ManagedThreadId() noexcept {
  static std::atomic<int32_t> next{1};
  thread_local const int32_t id = next.fetch_add(1);
  return id;
}

bool ThreadIdSet::Add(int32_t id) noexcept {
  for (auto& s : slots_) {
    int32_t empty = 0;
    if (s.compare_exchange_strong(empty, id)) return true;
  }
  return false;
}

void ThreadIdSet::Remove(int32_t id) noexcept {
  for (auto& s : slots_) {
    int32_t expected = id;
    if (s.compare_exchange_strong(expected, 0)) return;
  }
}

bool ThreadIdSet::Contains(int32_t id) const noexcept {
  return std::any_of(slots_.begin(), slots_.end(), [id](const std::atomic<int32_t>& s) { return s.load() == id; });
}

bool DeferredLines::Push(int level, const char* text) noexcept {
  for (auto& s : slots_) {
    int free = 0;
    if (!s.state.compare_exchange_strong(free, 1)) continue;
    s.sequence = next_.fetch_add(1);
    s.level = level;
    std::size_t n = text ? std::strlen(text) : 0;
    // If a three-byte character starts at byte 510, text[511] is a continuation byte: n steps back
    // to 510 and the whole character is left out.
    if (n > kLength - 1) {
      n = kLength - 1;
      while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;  // whole UTF-8 characters
    }
    if (n) std::memcpy(s.text, text, n);
    s.text[n] = '\0';
    // Stored last, so Drain, which reads only slots in state 2, finds the text complete.
    s.state.store(2);
    return true;
  }
  return false;
}

std::vector<std::pair<int, std::string>> DeferredLines::Drain() {
  std::vector<std::tuple<uint64_t, int, std::string>> ready;
  for (auto& s : slots_) {
    if (s.state.load() != 2) continue;
    ready.emplace_back(s.sequence, s.level, std::string(s.text));
    s.state.store(0);
  }
  std::sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  std::vector<std::pair<int, std::string>> out;
  for (auto& [seq, level, text] : ready) out.emplace_back(level, std::move(text));
  return out;
}

}  // namespace Reporting
