#pragma once
// Asset bundles of the asset-delivery stand-in, in our own small container (all integers little-endian):
//   "CPAB" | u32 entry count | entries | u32 CRC-32 of every byte before it
//   entry: u8 kind (0 asset, 1 scene) | u32 key length, key | u32 label count, per label u32 length and text |
//          u32 data length, data (an asset's bytes, or the registered name of a scene)
// Any structural fault, or a CRC that does not match, makes the whole bundle fail to load, so bytes that were
// descrambled with the wrong key never load as a half-right bundle.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/engine/AsyncOperation.h"

namespace cp::assets {

struct BundleEntry {
  enum class Kind : std::uint8_t { Asset = 0, Scene = 1 };
  Kind kind = Kind::Asset;
  std::string key;
  std::vector<std::string> labels;
  std::string data;
};

class AssetBundle : public Asset {
 public:
  // The container bytes of `entries`.
  static std::string Pack(const std::vector<BundleEntry>& entries);
  // The bundle, or null with `error` set. A non-zero `crc` must equal the container's own CRC. A key that
  // appears twice is logged as a warning and its first entry kept.
  static std::shared_ptr<AssetBundle> Parse(std::string name, std::string_view bytes, std::uint32_t crc,
                                            std::string& error);

  explicit AssetBundle(std::string name) : Asset(std::move(name)) {}
  // Null when the bundle holds no such asset, or after Unload.
  AssetPtr LoadAsset(const std::string& key) const;
  // Keys of the assets carrying `label`, in bundle order.
  std::vector<std::string> KeysWithLabel(const std::string& label) const;
  // The registered scene name of a scene key; empty when there is none.
  std::string SceneName(const std::string& key) const;
  std::vector<std::string> Keys() const { return order_; }
  // With `unloadAllLoadedObjects` the bundle's assets are dropped too; without, objects already handed out stay
  // valid (they are shared) and only the bundle closes.
  void Unload(bool unloadAllLoadedObjects);
  bool IsUnloaded() const { return unloaded_; }

 private:
  std::map<std::string, AssetPtr> assets_;
  std::map<std::string, std::string> scenes_;
  std::map<std::string, std::vector<std::string>> labels_;
  std::vector<std::string> order_;
  bool unloaded_ = false;
};

// The engine's asynchronous bundle load; the stand-in parses at once, so the request is done on return.
class AssetBundleCreateRequest : public cp::engine::AsyncOperation {
 public:
  std::shared_ptr<AssetBundle> assetBundle;
  std::string error;
};

// Loads a bundle from its plain bytes (read, not kept: the assets hold their own copies). `name` is the bundle's name (its file name).
std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::string name, std::string_view bytes,
                                                              std::uint32_t crc);

}  // namespace cp::assets
