#pragma once
// The bundle provider that descrambles local bundles before the engine's bundle loader reads them; remote bundles
// are fetched as the asset system's own bundle resource does and are not descrambled.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/assets/Fetchables.h"
#include "platform/engine/Component.h"
#include "platform/web/WebRequest.h"

namespace ResourceManagement::ResourceProviders {

using cp::assets::AssetBundle;
using cp::assets::AssetBundleCreateRequest;
using cp::assets::AssetBundleRequestOptions;
using cp::assets::ProvideHandle;
using cp::assets::ResourceLocation;

enum class LoadType { None = 0, Local = 1, Web = 2 };
const char* LoadTypeName(LoadType t);

struct DownloadStatus {
  std::int64_t TotalBytes = 0;
  std::int64_t DownloadedBytes = 0;
  bool IsDone = false;
};

class CryptAssetBundleResource : public cp::assets::IAssetBundleResource,
                                 public std::enable_shared_from_this<CryptAssetBundleResource> {
 public:
  // How long a "jar:" read may block the main thread; the original waited without a limit.
  static constexpr std::chrono::seconds kPackagedReadLimit{30};

  void Start(ProvideHandle provideHandle);
  std::shared_ptr<AssetBundle> GetAssetBundle() override;
  // The stand-in loads a bundle's assets with the bundle, so there is never a preload request.
  std::shared_ptr<AssetBundleCreateRequest> GetAssetPreloadRequest() { return nullptr; }
  float PercentComplete();
  DownloadStatus GetDownloadStatus();
  void Unload();
  // Synchronous completion: true when the operation is done.
  bool WaitForCompletionHandler();

  // Where the bundle is read from; `path` receives the path.
  LoadType GetLoadInfo(const ResourceLocation& location, std::string& path);
  void BeginOperation();
  void LoadLocalAssetBundle(const std::string& path, std::uint32_t crc, bool useWebRequest);
  void CompleteBundleLoad(std::shared_ptr<AssetBundle> bundle);
  static std::string GetEncryptedCachePath();
  // The cached bundle of `hash` beneath the persistent "aa" folder; nothing unless the hash is plain hexadecimal.
  static std::optional<std::string> GetEncryptedAssetLocalPath(const std::string& hash);
  // One frame of a remote request's stall rule: true when the request has to be aborted.
  bool StepTimeout(double deltaTime, std::int64_t downloadedBytes);

  bool IsCompleted() const { return m_Completed; }
  const std::string& TransformedInternalId() const { return m_TransformedInternalId; }
  int Retries() const { return m_Retries; }

 private:
  void BeginWebRequest();
  // A remote bundle with a hash loads from the engine's bundle cache when it is there; a cached copy that
  // fails to load is cleared (false: download it).
  bool LoadFromBundleCache();
  std::string CacheName() const;
  void PollWebRequest();
  void WebRequestDone();
  void Fail(const std::string& exception);

  std::shared_ptr<AssetBundle> m_AssetBundle;
  std::unique_ptr<cp::web::WebRequest> m_WebRequest;  // the download handler and the request in flight
  std::shared_ptr<AssetBundleCreateRequest> m_RequestOperation;
  ProvideHandle m_ProvideHandle;
  std::optional<AssetBundleRequestOptions> m_Options;
  int m_Retries = 0;
  std::int64_t m_BytesToDownload = 0;
  std::int64_t m_DownloadedBytes = 0;
  bool m_Completed = false;
  LoadType m_LoadType = LoadType::None;
  std::string m_TransformedInternalId;
  double m_TimeoutTimer = 0;
  int m_TimeoutOverFrames = 0;
  std::int64_t m_LastDownloadedByteCount = 0;
};

class CryptAssetBundleProvider : public cp::assets::IResourceProvider {
 public:
  static constexpr const char* kProviderId = "ResourceManagement.ResourceProviders.CryptAssetBundleProvider";
  std::string ProviderId() const override { return kProviderId; }
  void Provide(ProvideHandle providerInterface) override;
  std::string GetDefaultType(const ResourceLocation& location) override;
  // An absent location: std::invalid_argument naming "location".
  void Release(const ResourceLocation* location, cp::assets::IAssetBundleResource* asset) override;
  void WaitForAllUnloadingBundlesToComplete() {}
};

// Registers the provider when it wakes: place it in the first scene, before any bundle is loaded.
class CryptFetchableInitializer : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "CryptFetchableInitializer";
  void Awake() override;
  void OnDestroy() override {}
};

}  // namespace ResourceManagement::ResourceProviders
