#pragma once
// The engine's cache of downloaded bundles, by bundle name and hash, held in memory for the run. A remote bundle
// with a hash is stored here once downloaded and loaded from here the next time.
#include <optional>
#include <string>
#include <vector>

namespace cp::assets {

class BundleCache {
 public:
  struct Entry {
    std::optional<std::string> bytes;  // none: not cached
    std::string error;                 // set when the cached entry cannot be loaded
  };
  static Entry Load(const std::string& name, const std::string& hash);
  static void Store(const std::string& name, const std::string& hash, std::string bytes);
  static void ClearVersion(const std::string& name, const std::string& hash);
  static void ClearOtherVersions(const std::string& name, const std::string& keepHash);
  // The hashes held for a bundle name, in order.
  static std::vector<std::string> Versions(const std::string& name);

  // Test controls: a cached entry that fails to load (it stays until cleared), and back to empty.
  static void Spoil(const std::string& name, const std::string& hash);
  static void Reset();
};

}  // namespace cp::assets
