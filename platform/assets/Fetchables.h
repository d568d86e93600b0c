#pragma once
// Resource providers and locations of the asset-delivery stand-in. A bundle location names the provider that
// loads it (by id); providers are registered once and stay for the run. Loaded bundles join the lookup of keys,
// labels and scene keys, ahead of the catalogue's folders. The content index of a folder ("catalog.json") lists
// its bundle locations:
//   {"bundles": [{"internalId": "game.bundle", "providerId": "...", "primaryKey": "game",
//                 "hash": "0a1b...", "crc": 0, "timeout": 0, "retryCount": 0, "bundleName": "game"}]}
// A relative internalId lies beneath the index's folder; http(s) addresses are remote.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/Bundle.h"

namespace cp::assets {

struct AssetBundleRequestOptions {
  std::string Hash;
  std::string BundleName;
  std::uint32_t Crc = 0;
  int Timeout = 0;  // seconds without download progress before a remote request is aborted; 0: none
  int RetryCount = 0;
  bool UseWebRequestForLocalBundles = false;
  bool ClearOtherCachedVersionsWhenLoaded = false;
};

struct ResourceLocation {
  std::string InternalId;
  std::string ProviderId;
  std::string PrimaryKey;
  std::string ResourceType = "IAssetBundleResource";
  std::optional<AssetBundleRequestOptions> Data;
  std::string ToString() const { return InternalId; }
};

// What a bundle provider hands back: the loaded bundle behind one load operation.
class IAssetBundleResource {
 public:
  virtual ~IAssetBundleResource() = default;
  virtual std::shared_ptr<AssetBundle> GetAssetBundle() = 0;
};

// One request to a provider. The provider completes it exactly once, on any path.
class ProvideHandle {
 public:
  struct State {
    ResourceLocation location;
    bool done = false, succeeded = false;
    std::shared_ptr<IAssetBundleResource> result;
    std::string exception;
    std::function<void(const State&)> onComplete;  // run once, at completion
  };
  ProvideHandle() = default;
  explicit ProvideHandle(std::shared_ptr<State> s) : s_(std::move(s)) {}
  const ResourceLocation& Location() const { return s_->location; }
  void Complete(std::shared_ptr<IAssetBundleResource> result, bool succeeded, std::string exception);
  bool IsDone() const { return s_->done; }
  bool Succeeded() const { return s_->succeeded; }
  const std::string& Exception() const { return s_->exception; }
  std::shared_ptr<IAssetBundleResource> Result() const { return s_->result; }
  bool IsValid() const { return s_ != nullptr; }

 private:
  std::shared_ptr<State> s_;
};

class IResourceProvider {
 public:
  virtual ~IResourceProvider() = default;
  virtual std::string ProviderId() const = 0;
  virtual void Provide(ProvideHandle handle) = 0;
  virtual std::string GetDefaultType(const ResourceLocation& location) = 0;
  // `location` may be absent (null); `asset` is what Provide completed with, possibly null.
  virtual void Release(const ResourceLocation* location, IAssetBundleResource* asset) = 0;
};

class Fetchables {
 public:
  static constexpr const char* kBundleResourceType = "IAssetBundleResource";

  static void AddResourceProvider(std::shared_ptr<IResourceProvider> provider);
  static std::vector<std::shared_ptr<IResourceProvider>> ResourceProviders();
  // Path of a location as providers see it: the internal id, through the transform when one is set.
  static std::string TransformInternalId(const ResourceLocation& location);
  static void SetInternalIdTransform(std::function<std::string(const ResourceLocation&)> fn);
  // Remote addresses are fetched with a web request.
  static bool ShouldUseWebRequest(const std::string& path);

  // The file behind a path inside the packaged app ("jar:file://<app>!/assets/<rel>"): <rel> beneath the
  // streaming-assets folder; nothing for any other path or one that leads out of that folder.
  static std::optional<std::string> ResolvePackagedPath(const std::string& jarPath);

  // Loads a bundle through its provider and keeps it for lookups; a failed load is an engine error.
  static ProvideHandle LoadBundle(const ResourceLocation& location);
  // Loads every bundle of a content index; the number loaded. An unreadable or malformed index is an engine
  // error and loads nothing.
  static int LoadContentIndex(const std::string& indexPath);
  // Unloads every loaded bundle through its provider's Release.
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  // Lookups over the loaded bundles, the first loaded bundle first.
  static AssetPtr FindAsset(const std::string& key);
  static std::vector<AssetPtr> FindAssetsWithLabel(const std::string& label);
  static std::string FindScene(const std::string& key);

  static void SetResourceVersionNumber(std::optional<std::string> value);
  static std::optional<std::string> GetResourceVersionNumber();
  // The asset system's build path: "aa" beneath the packaged (streaming) assets folder.
  static std::string PersistenRuntimePath();

  // Test control: forgets providers, bundles, the transform and the version.
  static void Reset();
};

}  // namespace cp::assets
