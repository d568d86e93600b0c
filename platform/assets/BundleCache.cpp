/*
 * Keeps downloaded bundle bytes in one process-wide map keyed by the pair of name and hash, so
 * several versions of a bundle can sit side by side. Every operation takes the same mutex for its
 * whole length, and bytes are copied out, so a result stays usable after its entry is cleared.
 */
#include "platform/assets/BundleCache.h"

#include <map>
#include <mutex>
#include <utility>

namespace cp::assets {
namespace {

struct Cached {
  std::string bytes;
  bool spoilt = false;
};
struct State {
  std::mutex mu;
  std::map<std::pair<std::string, std::string>, Cached> entries;
};
State& S() {
  static State s;
  return s;
}

}  // namespace

BundleCache::Entry BundleCache::Load(const std::string& name, const std::string& hash) {
  std::lock_guard lock(S().mu);
  auto it = S().entries.find({name, hash});
  if (it == S().entries.end()) return {};
  // Bytes are present but empty here, which tells an unreadable entry from a miss, where bytes is
  // unset and error is empty.
  if (it->second.spoilt) return {std::string(), "the cached bundle " + name + " (" + hash + ") could not be read"};
  return {it->second.bytes, ""};
}

void BundleCache::Store(const std::string& name, const std::string& hash, std::string bytes) {
  std::lock_guard lock(S().mu);
  // Replaces an entry of the same name and hash, and with it a spoilt mark.
  S().entries[{name, hash}] = Cached{std::move(bytes), false};
}

void BundleCache::ClearVersion(const std::string& name, const std::string& hash) {
  std::lock_guard lock(S().mu);
  S().entries.erase({name, hash});
}

void BundleCache::ClearOtherVersions(const std::string& name, const std::string& keepHash) {
  std::lock_guard lock(S().mu);
  // erase returns the following entry, so the iterator stays valid. With h1 and h2 held and h2
  // kept, h1 goes; if keepHash is not held, every version of that name goes.
  for (auto it = S().entries.begin(); it != S().entries.end();)
    it = it->first.first == name && it->first.second != keepHash ? S().entries.erase(it) : std::next(it);
}

std::vector<std::string> BundleCache::Versions(const std::string& name) {
  std::lock_guard lock(S().mu);
  std::vector<std::string> out;
  // The map sorts by name, then hash, so the hashes come out ascending; spoilt entries are listed
  // too.
  for (const auto& [key, entry] : S().entries)
    if (key.first == name) out.push_back(key.second);
  return out;
}

void BundleCache::Spoil(const std::string& name, const std::string& hash) {
  std::lock_guard lock(S().mu);
  auto it = S().entries.find({name, hash});
  if (it != S().entries.end()) it->second.spoilt = true;
}

void BundleCache::Reset() {
  std::lock_guard lock(S().mu);
  S().entries.clear();
}

}  // namespace cp::assets
