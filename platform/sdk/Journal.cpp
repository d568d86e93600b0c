#include "platform/sdk/Journal.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace cp::sdk {

void Journal::Record(SdkCall call) {
  static std::atomic<uint64_t> next{0};
  std::lock_guard lock(mutex_);
  call.seq = ++next;  // under the lock: a journal's own order and its stamps agree
  calls_.push_back(std::move(call));
  // Trimmed in batches, so a bounded journal costs no more per call than an unbounded one.
  if (limit_ && calls_.size() >= 2 * limit_)
    calls_.erase(calls_.begin(), calls_.end() - static_cast<std::ptrdiff_t>(limit_));
}

void Journal::SetLimit(std::size_t calls) {
  std::lock_guard lock(mutex_);
  limit_ = calls;
}

std::vector<SdkCall> Journal::All() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> Journal::Entries(const std::vector<std::string_view>& skip) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& c : calls_)
    if (std::find(skip.begin(), skip.end(), c.entry) == skip.end()) out.push_back(c.entry);
  return out;
}

std::vector<SdkCall> Journal::Calls(std::string_view entry) const {
  std::lock_guard lock(mutex_);
  std::vector<SdkCall> out;
  for (const auto& c : calls_)
    if (c.entry == entry) out.push_back(c);
  return out;
}

std::size_t Journal::Count(std::string_view entry) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const SdkCall& c) { return c.entry == entry; }));
}

void Journal::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace cp::sdk
