/*
 * Loads bundles through registered providers and keeps the successful ones in a process-wide
 * registry, where assets, labels and scenes are looked up. A load picks its provider by id and
 * hands it a handle; completing that handle, at once or later, runs the callback that adds the
 * bundle to the registry. Providers must therefore be registered before a load that names them.
 * The registry's mutex is not held while providers or the transform function run, so these may
 * call back in.
 */
#include "platform/assets/Fetchables.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "platform/assets/SafePath.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/secrets/Json.h"
#include "platform/text/Utf8.h"

namespace cp::assets {

namespace {
// Holds on to the provider that loaded the bundle, so that Release goes to that one whatever the
// provider list contains by then.
struct Loaded {
  ResourceLocation location;
  std::shared_ptr<IResourceProvider> provider;
  std::shared_ptr<IAssetBundleResource> resource;
  std::shared_ptr<AssetBundle> bundle;
};

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<IResourceProvider>> providers;
  std::vector<Loaded> loaded;
  std::function<std::string(const ResourceLocation&)> transform;
  std::optional<std::string> version;
};

Registry& R() {
  static Registry r;
  return r;
}
}  // namespace

void ProvideHandle::Complete(std::shared_ptr<IAssetBundleResource> result, bool succeeded, std::string exception) {
  // Only the first completion counts; later ones, and any on a handle without state, are ignored.
  if (!s_ || s_->done) return;
  s_->done = true;
  s_->succeeded = succeeded;
  s_->result = std::move(result);
  s_->exception = std::move(exception);
  // Runs last, when the state is fully filled in, because the callback reads the outcome from it.
  if (auto cb = std::move(s_->onComplete)) cb(*s_);
}

void Fetchables::AddResourceProvider(std::shared_ptr<IResourceProvider> provider) {
  std::lock_guard lock(R().mutex);
  R().providers.push_back(std::move(provider));
}

std::vector<std::shared_ptr<IResourceProvider>> Fetchables::ResourceProviders() {
  std::lock_guard lock(R().mutex);
  return R().providers;
}

std::string Fetchables::TransformInternalId(const ResourceLocation& location) {
  std::function<std::string(const ResourceLocation&)> fn;
  {
    std::lock_guard lock(R().mutex);
    // Copied so that the function runs without the lock; one that calls another Fetchables method
    // would otherwise deadlock.
    fn = R().transform;
  }
  return fn ? fn(location) : location.InternalId;
}

void Fetchables::SetInternalIdTransform(std::function<std::string(const ResourceLocation&)> fn) {
  std::lock_guard lock(R().mutex);
  R().transform = std::move(fn);
}

bool Fetchables::ShouldUseWebRequest(const std::string& path) {
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  return path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0;
}

std::optional<std::string> Fetchables::ResolvePackagedPath(const std::string& jarPath) {
  static constexpr std::string_view kAssets = "!/assets/";
  if (jarPath.rfind("jar:", 0) != 0) return std::nullopt;
  const auto at = jarPath.find(kAssets);
  if (at == std::string::npos) return std::nullopt;
  auto p = ResolveBeneath(cp::engine::Application::StreamingAssetsPath(), jarPath.substr(at + kAssets.size()));
  if (!p) return std::nullopt;
  return p->string();
}

ProvideHandle Fetchables::LoadBundle(const ResourceLocation& location) {
  auto state = std::make_shared<ProvideHandle::State>();
  state->location = location;
  ProvideHandle handle(state);
  std::shared_ptr<IResourceProvider> provider;
  // There is no break, so of several providers with the same id the one registered last is used.
  for (auto& p : ResourceProviders())
    if (p->ProviderId() == location.ProviderId) provider = p;
  // Local loads finish inside Provide, remote ones at a later frame: either way the bundle joins the lookups.
  state->onComplete = [provider](const ProvideHandle::State& s) {
    auto bundle = s.succeeded && s.result ? s.result->GetAssetBundle() : nullptr;
    if (!bundle) {
      cp::engine::EngineLog::Error("Failed to load bundle " + cp::text::ForLog(s.location.InternalId) + ": " +
                                   cp::text::ForLog(s.exception));
      return;
    }
    std::lock_guard lock(R().mutex);
    R().loaded.push_back({s.location, provider, s.result, bundle});
  };
  if (!provider) {
    handle.Complete(nullptr, false, "UnknownResourceProviderException: no provider '" + location.ProviderId + "'");
  } else {
    try {
      provider->Provide(handle);
    } catch (const std::exception& e) {
      // Turns a throwing provider into a failed load. If the provider had already completed the
      // handle, this call changes nothing.
      handle.Complete(nullptr, false, e.what());
    }
  }
  return handle;
}

int Fetchables::LoadContentIndex(const std::string& indexPath) {
  std::ifstream in(indexPath, std::ios::binary);
  nlohmann::json index = cp::secrets::ParseJsonOrDiscarded(in);
  // An unreadable index counts as zero bundles. Below, a faulty single entry is skipped and the
  // rest still load.
  if (!in.is_open() || index.is_discarded() || !index.is_object() || !index.contains("bundles") ||
      !index["bundles"].is_array()) {
    cp::engine::EngineLog::Error("Content index " + indexPath + " cannot be read");
    return 0;
  }
  const auto folder = std::filesystem::path(indexPath).parent_path();
  int count = 0;
  for (const auto& b : index["bundles"]) {
    if (!b.is_object()) continue;
    ResourceLocation loc;
    const std::string id = b.value("internalId", "");
    // Web addresses are kept as they are; anything else is a path relative to the index file's own
    // folder and must stay beneath it.
    if (ShouldUseWebRequest(id)) {
      loc.InternalId = id;
    } else if (auto p = ResolveBeneath(folder, id)) {
      loc.InternalId = p->string();
    } else {
      cp::engine::EngineLog::Error("Content index " + indexPath + ": bundle path '" + id + "' is refused");
      continue;
    }
    loc.ProviderId = b.value("providerId", "");
    loc.PrimaryKey = b.value("primaryKey", "");
    AssetBundleRequestOptions o;
    o.Hash = b.value("hash", "");
    o.BundleName = b.value("bundleName", "");
    o.Crc = b.value("crc", 0u);
    o.Timeout = b.value("timeout", 0);
    o.RetryCount = b.value("retryCount", 0);
    o.UseWebRequestForLocalBundles = b.value("useWebRequestForLocalBundles", false);
    loc.Data = o;
    auto h = LoadBundle(loc);
    // Counts loads finished by now. A remote bundle that completes at a later frame still joins
    // the registry but is not in the number returned.
    if (h.IsDone() && h.Succeeded()) ++count;
  }
  return count;
}

void Fetchables::UnloadAllAssetBundles(bool unloadAllObjects) {
  std::vector<Loaded> loaded;
  {
    std::lock_guard lock(R().mutex);
    // Taking the list out under the lock ends lookups in these bundles at once and lets Release
    // run unlocked. The local list keeps each bundle and resource alive until its provider has
    // been called.
    loaded.swap(R().loaded);
  }
  for (auto& l : loaded) {
    if (unloadAllObjects) l.bundle->Unload(true);
    l.provider->Release(&l.location, l.resource.get());
  }
}

AssetPtr Fetchables::FindAsset(const std::string& key) {
  std::lock_guard lock(R().mutex);
  // Bundles are asked in the order they finished loading, so the earliest one holding the key
  // wins. An unloaded bundle answers null and is passed over.
  for (auto& l : R().loaded)
    if (auto a = l.bundle->LoadAsset(key)) return a;
  return nullptr;
}

std::vector<AssetPtr> Fetchables::FindAssetsWithLabel(const std::string& label) {
  std::lock_guard lock(R().mutex);
  std::vector<AssetPtr> out;
  // Unlike FindAsset, this does not stop at the first bundle: if two bundles carry the same key
  // under the label, both assets are returned.
  for (auto& l : R().loaded)
    for (auto& k : l.bundle->KeysWithLabel(label))
      if (auto a = l.bundle->LoadAsset(k)) out.push_back(a);
  return out;
}

std::string Fetchables::FindScene(const std::string& key) {
  std::lock_guard lock(R().mutex);
  // An empty name means "not here", so the search goes on to the next bundle.
  for (auto& l : R().loaded)
    if (auto s = l.bundle->SceneName(key); !s.empty()) return s;
  return {};
}

void Fetchables::SetResourceVersionNumber(std::optional<std::string> value) {
  std::lock_guard lock(R().mutex);
  R().version = std::move(value);
}

std::optional<std::string> Fetchables::GetResourceVersionNumber() {
  std::lock_guard lock(R().mutex);
  return R().version;
}

std::string Fetchables::PersistenRuntimePath() {
  return (std::filesystem::path(cp::engine::Application::StreamingAssetsPath()) / "aa").string();
}

void Fetchables::Reset() {
  std::lock_guard lock(R().mutex);
  R().providers.clear();
  // Drops the entries without calling Unload or the provider's Release, unlike
  // UnloadAllAssetBundles.
  R().loaded.clear();
  R().transform = nullptr;
  R().version.reset();
}

}  // namespace cp::assets
