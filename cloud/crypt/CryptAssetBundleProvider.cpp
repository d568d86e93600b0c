/*
 * Turns a bundle location into a loaded asset bundle and reports the result through the provide
 * handle. Provide makes a resource for the request; Start resets it, settles load type and path,
 * and begins. A local load reads and descrambles the bytes first; a web load tries the bundle
 * cache, then polls a download through posted engine callbacks. Both routes end in
 * CompleteBundleLoad or Fail, which empty the stored handle and set m_Completed, the flag that
 * late callbacks test. The resource must be owned by a shared_ptr before Start, as the callbacks
 * use shared_from_this.
 */
#include "cloud/crypt/CryptAssetBundleProvider.h"

#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>

#include "cloud/crypt/CryptLogger.h"
#include "cloud/crypt/CryptUtility.h"
#include "core/host/Log.h"
#include "platform/assets/BundleCache.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/FileFetch.h"
#include "platform/text/Utf8.h"

namespace ResourceManagement::ResourceProviders {

namespace fs = std::filesystem;
using cp::assets::Fetchables;
using cp::engine::EngineLog;
using cp::text::ForLog;
using Framework::Log::Log;
using VozIrarozari::text::ToText;
using ZyQuillet::Crypt::CryptLogger;
using ZyQuillet::Crypt::CryptUtility;
using ZyQuillet::Crypt::FileStream;
using ZyQuillet::Crypt::MemoryStream;
using ZyQuillet::Crypt::StreamProcessor;

namespace {
std::string InvalidPath(const std::string& path) { return "Invalid path in AssetBundleProvider: '" + path + "'."; }

bool IsAndroid() { return cp::engine::Application::Platform() == cp::engine::RuntimePlatform::Android; }

// rfind with position 0 can match only at the start, so the rest of a long string is not searched.
bool StartsWith(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }

// Gate for a hash that becomes a file name: separators and dots fail, and so does an empty hash,
// which would name the cache folder itself. 64 digits is the length of a SHA-256 in hexadecimal.
bool IsPlainHex(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool IsSha256(const std::string& s) { return s.size() == 64 && IsPlainHex(s); }

// Compares without regard to case, since the index may write a digest as "AB" where the computed
// one reads "ab".
bool SameHex(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Failures worth another try: no connection, or the server's own trouble.
bool ShouldRetry(const cp::web::WebRequest& r) {
  // A 503 is tried again, while a 404 is final.
  return r.GetResult() == cp::web::Result::ConnectionError ||
         (r.GetResult() == cp::web::Result::ProtocolError && r.GetResponseCode() >= 500);
}

// The desktop web stand-in reads local files by absolute path.
std::string WebTarget(const std::string& url) {
  if (StartsWith(url, "file:///")) return url.substr(7);
  if (auto p = Fetchables::ResolvePackagedPath(url)) return *p;
  return url;
}
}  // namespace

const char* LoadTypeName(LoadType t) {
  switch (t) {
    case LoadType::Local: return "Local";
    case LoadType::Web: return "Web";
    default: return "None";
  }
}

// The resource ---------------------------------------------------------------------------------------------------

void CryptAssetBundleResource::Start(ProvideHandle provideHandle) {
  m_Retries = 0;
  m_AssetBundle.reset();
  m_RequestOperation.reset();
  m_WebRequest.reset();
  m_Completed = false;
  // The handle must be stored before GetLoadInfo reads its location, and GetLoadInfo must run
  // before BeginOperation, which relies on the m_Options, path and load type set here.
  m_ProvideHandle = std::move(provideHandle);
  m_LoadType = GetLoadInfo(m_ProvideHandle.Location(), m_TransformedInternalId);
  BeginOperation();
}

// Besides returning the type, this replaces m_Options with the location's options, which the later
// steps read for the CRC, hash, timeout and retries.
LoadType CryptAssetBundleResource::GetLoadInfo(const ResourceLocation& location, std::string& path) {
  m_Options = location.Data;
  if (!m_Options) {
    // Without options the type is None, which BeginOperation turns into a failed handle with an
    // empty path in its message.
    path.clear();
    return LoadType::None;
  }
  path = Fetchables::TransformInternalId(location);
  LoadType type;
  // Tested before ShouldUseWebRequest, so that for "jar:" paths on Android the bundle's own option
  // decides. Local still reads through a web request later, but descrambles the bytes.
  if (IsAndroid() && StartsWith(path, "jar:")) {
    type = m_Options->UseWebRequestForLocalBundles ? LoadType::Web : LoadType::Local;
  } else if (Fetchables::ShouldUseWebRequest(path)) {
    type = LoadType::Web;
  } else if (m_Options->UseWebRequestForLocalBundles) {
    // The error goes to ec instead of being thrown, because Start calls this outside the try block
    // in BeginOperation.
    std::error_code ec;
    auto full = fs::absolute(path, ec);
    path = "file:///" + (ec ? path : full.string());
    type = LoadType::Web;
  } else {
    type = LoadType::Local;
  }
  if (type == LoadType::Local)
    EngineLog::Info("GetLoadInfo InternalId=" + ForLog(location.InternalId) +
                    "  ProviderId=" + ForLog(location.ProviderId) + " PrimaryKey=" + ForLog(location.PrimaryKey) +
                    " ResourceType=" + ForLog(location.ResourceType));
  return type;
}

void CryptAssetBundleResource::BeginOperation() {
  EngineLog::Info(std::string("BeginOperation: GetLoadInfo: loadType=") + LoadTypeName(m_LoadType) +
                  " InternalId=" + ForLog(m_TransformedInternalId));
  // The local readers report trouble by throwing; the catch below turns that into a failed handle,
  // so the waiting side still gets an answer.
  try {
    if (m_LoadType == LoadType::Local) {
      const std::uint32_t crc = m_Options ? m_Options->Crc : 0;
      std::error_code ec;
      // A "jar:" path names an entry inside an archive, which is_regular_file cannot see, so it
      // has to be picked out before the file test.
      if (IsAndroid() && StartsWith(m_TransformedInternalId, "jar:")) {
        LoadLocalAssetBundle(m_TransformedInternalId, crc, true);
      } else if (fs::is_regular_file(m_TransformedInternalId, ec)) {
        LoadLocalAssetBundle(m_TransformedInternalId, crc, false);
      } else {
        // With no file at the given path, the copy named by the bundle's hash in the "aa" folder
        // is tried instead.
        const std::string hash = m_Options ? m_Options->Hash : std::string();
        auto cached = GetEncryptedAssetLocalPath(hash);
        if (!cached) {
          // Only a plain hexadecimal hash names a cache file: anything else could walk out of the folder.
          if (!hash.empty())
            EngineLog::Warning("Bundle hash '" + ForLog(hash) + "' is not hexadecimal: no cache lookup");
          Fail(InvalidPath(m_TransformedInternalId));
          return;
        }
        // The cached file has not been checked for existence: if it is absent, FileStream throws
        // and the catch reports that. Its name is the hash, so the hash is also the key it is
        // descrambled with.
        LoadLocalAssetBundle(*cached, crc, false);
      }
      if (m_RequestOperation) {
        // The captured pointer keeps the resource alive until the callback runs, and the
        // m_Completed test keeps a finished resource from completing an emptied handle.
        auto self = shared_from_this();
        m_RequestOperation->OnCompleted([self](cp::engine::AsyncOperation&) {
          if (!self->m_Completed) self->CompleteBundleLoad(self->m_RequestOperation->assetBundle);
        });
      }
    } else if (m_LoadType == LoadType::Web) {
      // Over plain http only the index's SHA-256 of the bytes vouches for them, checked before the load.
      if (StartsWith(m_TransformedInternalId, "http://") && !IsSha256(m_Options ? m_Options->Hash : std::string())) {
        Fail("Refused plain http for asset bundle without a SHA-256 digest: " + m_TransformedInternalId);
        return;
      }
      // True means the cached copy loaded and the handle has already been completed, so no request
      // may be started.
      if (LoadFromBundleCache()) return;
      BeginWebRequest();
    } else {
      Fail(InvalidPath(m_TransformedInternalId));
    }
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// Reads the whole bundle into memory, descrambles it and starts the load; completion is left to
// the callback that BeginOperation attaches. Bytes without a valid scramble header pass through
// unchanged, so plain local bundles load too.
void CryptAssetBundleResource::LoadLocalAssetBundle(const std::string& path, std::uint32_t crc, bool useWebRequest) {
  Log::Info(CryptLogger::LogTag, "LoadLocalAssetBundle: path=" + ForLog(path) + " crc=" + std::to_string(crc) +
                                     " useWebRequest=" + ToText(useWebRequest));
  std::unique_ptr<MemoryStream> plain;
  // The last part of the path is the descrambling key: "/data/aa/ab12" gives "ab12". A scrambled
  // file that has been renamed no longer descrambles correctly.
  const std::string key = fs::path(path).filename().string();
  if (useWebRequest) {
    auto request = cp::web::WebRequest::Get(WebTarget(path));
    request->Send();
    // This blocks the caller until the read ends or the limit passes; the request is aborted
    // before the throw so that it does not run on.
    if (!request->Wait(kPackagedReadLimit)) {
      request->Abort();
      throw std::runtime_error("Reading " + path + " took longer than " +
                               std::to_string(kPackagedReadLimit.count()) + " s");
    }
    if (request->GetResult() != cp::web::Result::Success) throw std::runtime_error(request->GetError());
    const auto& text = request->GetText();
    MemoryStream downloaded(ZyQuillet::Crypt::Bytes(text.begin(), text.end()));
    plain = StreamProcessor::ProcessStream(downloaded, key);
  } else {
    FileStream file(path);
    plain = StreamProcessor::ProcessStream(file, key);
  }
  auto bytes = plain->TakeBuffer();
  m_RequestOperation = cp::assets::LoadFromMemoryAsync(
      key, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), crc);
}

// A null bundle means the load failed; the handle then gets this resource with a false status and
// the loader's error text, if there is one.
void CryptAssetBundleResource::CompleteBundleLoad(std::shared_ptr<AssetBundle> bundle) {
  EngineLog::Info("CompleteBundleLoad " + ForLog(bundle ? bundle->name() : std::string()) +
                  " result=" + ToText(bundle != nullptr));
  m_AssetBundle = bundle;
  // The handle keeps this resource as its result: holding the handle past completion would be a cycle.
  ProvideHandle handle = std::exchange(m_ProvideHandle, ProvideHandle());
  if (m_AssetBundle) {
    handle.Complete(shared_from_this(), true, "");
  } else {
    // The bytes were there but are no bundle: say so, not that the path was wrong.
    const std::string why =
        m_RequestOperation && !m_RequestOperation->error.empty() ? m_RequestOperation->error : "not an asset bundle";
    handle.Complete(shared_from_this(), false,
                    "Unable to load asset bundle from : " + m_TransformedInternalId + " (" + why + ")");
  }
  m_Completed = true;
}

// Sets m_Completed before telling the handle, so code that runs inside Complete already sees the
// resource as done. The exchange leaves an empty handle behind, so a caller must not go on to
// complete the load afterwards.
void CryptAssetBundleResource::Fail(const std::string& exception) {
  m_Completed = true;
  std::exchange(m_ProvideHandle, ProvideHandle()).Complete(shared_from_this(), false, exception);
}

std::string CryptAssetBundleResource::GetEncryptedCachePath() {
  return (fs::path(cp::engine::Application::PersistentDataPath()) / "aa").string();
}

std::optional<std::string> CryptAssetBundleResource::GetEncryptedAssetLocalPath(const std::string& hash) {
  if (!IsPlainHex(hash)) return std::nullopt;
  return (fs::path(GetEncryptedCachePath()) / hash).string();
}

// Remote bundles ---------------------------------------------------------------------------------------------------

std::string CryptAssetBundleResource::CacheName() const {
  // Name under which the cache files the bundle, with the hash as its version. Without a bundle
  // name the last part of the path is used: "a/ui.bundle" gives "ui.bundle". Load, Store and the
  // clearing calls must agree on it, or a stored copy would not be found.
  if (m_Options && !m_Options->BundleName.empty()) return m_Options->BundleName;
  return fs::path(m_TransformedInternalId).filename().string();
}

bool CryptAssetBundleResource::LoadFromBundleCache() {
  // Without a hash there is no version to ask the cache for, and WebRequestDone does not store
  // such a bundle either.
  if (!m_Options || m_Options->Hash.empty()) return false;
  const std::string name = CacheName();
  const auto cached = cp::assets::BundleCache::Load(name, m_Options->Hash);
  if (!cached.bytes) return false;
  // An error that came with the bytes skips the load and goes straight to clearing the entry.
  std::string error = cached.error;
  if (error.empty()) {
    m_RequestOperation = cp::assets::LoadFromMemoryAsync(fs::path(m_TransformedInternalId).filename().string(),
                                                         *cached.bytes, m_Options->Crc);
    // The bundle is read straight after the call, without a wait, so a request that has no bundle
    // yet counts as failed here.
    if (m_RequestOperation->assetBundle) {
      CompleteBundleLoad(m_RequestOperation->assetBundle);
      return true;
    }
    error = m_RequestOperation->error.empty() ? "not an asset bundle" : m_RequestOperation->error;
    m_RequestOperation.reset();
  }
  EngineLog::Warning(
      "Web request failed to load from cache. The cached AssetBundle will be cleared from the cache and "
      "re-downloaded. Retrying...\n" +
      error);
  // Cleared before the download starts; otherwise a bad copy would be found and rejected again at
  // the next load if the download fails.
  cp::assets::BundleCache::ClearVersion(name, m_Options->Hash);
  return false;
}

// Starts one attempt and is used for the first request as well as for each retry.
void CryptAssetBundleResource::BeginWebRequest() {
  m_WebRequest = cp::web::WebRequest::Get(WebTarget(m_TransformedInternalId));
  if (StartsWith(m_TransformedInternalId, "https://")) m_WebRequest->SetHttpsOnly(true);  // redirects too
  m_WebRequest->Send();
  // The stall counters start again with the attempt, so a retry gets the full timeout and its byte
  // count is not compared with the previous attempt's.
  m_TimeoutTimer = 0;
  m_TimeoutOverFrames = 0;
  m_LastDownloadedByteCount = 0;
  auto self = shared_from_this();
  cp::engine::Engine::Get().Post([self] { self->PollWebRequest(); });
}

// Measures the time since the last new byte, not the whole download, so a slow transfer that keeps
// moving is left alone. A timeout of zero or less turns the rule off.
bool CryptAssetBundleResource::StepTimeout(double deltaTime, std::int64_t downloadedBytes) {
  if (!m_Options || m_Options->Timeout <= 0) return false;
  if (downloadedBytes > m_LastDownloadedByteCount) {
    m_LastDownloadedByteCount = downloadedBytes;
    m_TimeoutTimer = 0;
    m_TimeoutOverFrames = 0;
    return false;
  }
  m_TimeoutTimer += deltaTime;
  ++m_TimeoutOverFrames;
  // Both limits must be passed, so one long frame cannot end a request. With a timeout of 10, a
  // single 12-second frame gives a timer of 12 but a frame count of 1; the abort comes at the
  // sixth frame in a row without new bytes.
  return m_TimeoutTimer >= m_Options->Timeout && m_TimeoutOverFrames > 5;
}

void CryptAssetBundleResource::PollWebRequest() {
  // A poll may already be queued when WaitForCompletionHandler finishes the request; it then finds
  // nothing to do and does not post itself again.
  if (!m_WebRequest || m_Completed) return;
  m_DownloadedBytes = static_cast<std::int64_t>(m_WebRequest->GetDownloadedBytes());
  if (!m_WebRequest->IsDone()) {
    // A stalled request fails at once and does not use up a retry, since retries are decided in
    // WebRequestDone.
    if (StepTimeout(cp::engine::Engine::Get().GetClock().UnscaledDeltaTime(), m_DownloadedBytes)) {
      m_WebRequest->Abort();
      m_WebRequest.reset();
      EngineLog::Warning("Request timeout");
      Fail("Unable to load asset bundle from : " + m_TransformedInternalId);
      return;
    }
    auto self = shared_from_this();
    cp::engine::Engine::Get().Post([self] { self->PollWebRequest(); });
    return;
  }
  WebRequestDone();
}

// Handles a finished request: checks and loads the body on success, otherwise retries or fails.
// Both the poll and the synchronous wait come through here.
void CryptAssetBundleResource::WebRequestDone() {
  auto& r = *m_WebRequest;
  if (r.GetResult() == cp::web::Result::Success) {
    // The digest is compared before the loader sees any of the bytes. A digest of another length
    // counts as a mismatch.
    if (StartsWith(m_TransformedInternalId, "http://") &&
        !SameHex(cp::sdk::Sha256Hex(r.GetText()), m_Options ? m_Options->Hash : std::string())) {
      m_WebRequest.reset();
      EngineLog::Warning("Asset bundle digest mismatch: " + ForLog(m_TransformedInternalId));
      Fail("Asset bundle digest mismatch: " + m_TransformedInternalId);
      return;
    }
    // The total is set nowhere else, so GetDownloadStatus may show received bytes against a total
    // of zero while the request is still running.
    m_BytesToDownload = m_DownloadedBytes = static_cast<std::int64_t>(r.GetText().size());
    m_RequestOperation = cp::assets::LoadFromMemoryAsync(fs::path(m_TransformedInternalId).filename().string(),
                                                         r.GetText(), m_Options ? m_Options->Crc : 0);
    // Stored after the loader has accepted the bytes, so a broken download does not enter the
    // cache, and other versions are cleared once the new one has been handed to Store.
    if (m_RequestOperation->assetBundle && m_Options && !m_Options->Hash.empty()) {
      cp::assets::BundleCache::Store(CacheName(), m_Options->Hash, r.GetText());
      if (m_Options->ClearOtherCachedVersionsWhenLoaded)
        cp::assets::BundleCache::ClearOtherVersions(CacheName(), m_Options->Hash);
    }
    // r refers to this request, so the body must have been loaded and stored before this point,
    // and r must not be used after it.
    m_WebRequest.reset();
    CompleteBundleLoad(m_RequestOperation->assetBundle);
    return;
  }
  // A copy of the text, because starting a retry replaces the request.
  const std::string error = r.GetError();
  const int retryCount = m_Options ? m_Options->RetryCount : 0;
  // RetryCount counts the extra attempts: a value of 3 allows four requests in all.
  if (m_Retries < retryCount && ShouldRetry(r)) {
    ++m_Retries;
    EngineLog::Warning("Web request failed, retrying (" + std::to_string(m_Retries) + "/" + std::to_string(retryCount) +
                       ")...\n" + ForLog(error));
    BeginWebRequest();
    return;
  }
  m_WebRequest.reset();
  if (!error.empty()) EngineLog::Warning(ForLog(error));
  Fail("Unable to load asset bundle from : " + m_TransformedInternalId);
}

// Blocks for a web load until the request ends, then finishes it on the spot. The result can still
// be false if WebRequestDone began a retry, so the caller has to call again. For a local load it
// just reports the state.
bool CryptAssetBundleResource::WaitForCompletionHandler() {
  if (m_Completed) return true;
  if (m_LoadType == LoadType::Web) {
    while (m_WebRequest && !m_WebRequest->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_WebRequest) {
      m_DownloadedBytes = static_cast<std::int64_t>(m_WebRequest->GetDownloadedBytes());
      WebRequestDone();
    }
  }
  return m_Completed;
}

std::shared_ptr<AssetBundle> CryptAssetBundleResource::GetAssetBundle() { return m_AssetBundle; }

float CryptAssetBundleResource::PercentComplete() {
  // A failed load also reports 1, since this tells whether work is left and not whether it
  // succeeded.
  if (m_Completed) return 1.0f;
  if (m_WebRequest) return m_WebRequest->GetDownloadProgress();
  return m_RequestOperation ? m_RequestOperation->Progress() : 0.0f;
}

DownloadStatus CryptAssetBundleResource::GetDownloadStatus() {
  // A local load downloads nothing, so its byte counts stay zero and only the done flag has
  // meaning.
  if (m_LoadType != LoadType::Web) return {0, 0, m_Completed};
  return {m_BytesToDownload, m_DownloadedBytes, m_Completed};
}

// The request operation is dropped as well, because it refers to the bundle through its own
// assetBundle. A second call finds nothing left to unload.
void CryptAssetBundleResource::Unload() {
  if (m_AssetBundle) {
    m_AssetBundle->Unload(true);
    m_AssetBundle.reset();
  }
  m_RequestOperation.reset();
}

// The provider -------------------------------------------------------------------------------------------------------

void CryptAssetBundleProvider::Provide(ProvideHandle providerInterface) {
  // The provider keeps no reference: after this returns, the resource lives on through the
  // handle's result or the callbacks that captured it.
  auto resource = std::make_shared<CryptAssetBundleResource>();
  resource->Start(std::move(providerInterface));
}

std::string CryptAssetBundleProvider::GetDefaultType(const ResourceLocation& location) {
  EngineLog::Info("CryptAssetBundleProvider: GetDefaultType  location=" + ForLog(location.ToString()) +
                  " type=" + Fetchables::kBundleResourceType);
  return Fetchables::kBundleResourceType;
}

void CryptAssetBundleProvider::Release(const ResourceLocation* location, cp::assets::IAssetBundleResource* asset) {
  if (!location) throw std::invalid_argument("Value cannot be null. (Parameter 'location')");
  // The cast gives null for a null asset and for a resource of another class, and both end in the
  // warning below.
  auto* resource = dynamic_cast<CryptAssetBundleResource*>(asset);
  if (!resource) {
    EngineLog::Warning("Releasing null asset bundle from location " + ForLog(location->ToString()) +
                       ".  This is an indication that the bundle failed to load.");
    return;
  }
  resource->Unload();
}

void CryptFetchableInitializer::Awake() {
  EngineLog::Warning("CryptFetchableInitializer Awake");
  Log::Info(CryptLogger::LogTag, "Add Provider begin...");
  Fetchables::AddResourceProvider(std::make_shared<CryptAssetBundleProvider>());
  Log::Info(CryptLogger::LogTag, "Add Provider end...");
}

}  // namespace ResourceManagement::ResourceProviders
