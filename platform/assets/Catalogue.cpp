/*
 * Queues asset loads and carries them out one after another on a single worker thread, publishing
 * each result through a state shared with the caller's handles. A key is looked up first among
 * injected failures, then assets added in memory, loaded bundles and finally the folders. One
 * mutex guards the queue and the settings, while each load has its own mutex for its outcome. The
 * worker lets go of the catalogue's mutex during a load, so callers can keep queueing.
 */
#include "platform/assets/Catalogue.h"

#include "platform/assets/Fetchables.h"
#include "platform/assets/SafePath.h"

namespace cp::assets {

namespace fs = std::filesystem;

Catalogue& Catalogue::Instance() {
    static Catalogue instance;
    return instance;
}

Catalogue::~Catalogue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep. Jobs still queued are finished before the join returns.
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void Catalogue::AddLocation(fs::path folder) {
    std::lock_guard lock(mutex_);
    locations_.push_back(std::move(folder));
}

void Catalogue::ClearLocations() {
    std::lock_guard lock(mutex_);
    locations_.clear();
}

std::vector<fs::path> Catalogue::Locations() const {
    std::lock_guard lock(mutex_);
    return locations_;
}

std::optional<fs::path> Catalogue::FileOf(const std::string& key) const {
  std::vector<fs::path> locations;
  {
    std::lock_guard lock(mutex_);
    // Follows the lookup order of Complete; a change to one needs the same change in the other.
    if (failures_.count(key) || added_.count(key)) return std::nullopt;
    locations = locations_;
  }
  if (Fetchables::FindAsset(key)) return std::nullopt;
  for (const auto& folder : locations) {
    auto path = ResolveBeneath(folder, key);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) continue;
    fs::path absolute = fs::absolute(*path, ec);
    // If no absolute path can be made, the path is returned as resolved.
    return ec ? *path : absolute.lexically_normal();
  }
  return std::nullopt;
}

void Catalogue::FailKey(const std::string& key, std::string message) {
    std::lock_guard lock(mutex_);
    failures_[key] = std::move(message);
}

void Catalogue::ClearFailures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

void Catalogue::AddAsset(const std::string& key, AssetPtr asset) {
  std::lock_guard lock(mutex_);
  added_[key] = std::move(asset);
}

void Catalogue::ClearAssets() {
  std::lock_guard lock(mutex_);
  added_.clear();
}

std::vector<std::string> Catalogue::Journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

std::shared_ptr<detail::OperationState> Catalogue::Start(const std::string& key, TypeCheck check) {
    auto op = std::make_shared<detail::OperationState>();
    op->key = key;
    {
        std::lock_guard lock(mutex_);
        // Recorded under the same lock as the queue entry, so the journal has the order in which
        // loads run.
        journal_.push_back(key);
        queue_.push_back({op, check});
        // The thread starts with the first load; testing under the mutex keeps two callers from
        // both starting one.
        if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
    return op;
}

void Catalogue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping with nothing left to do
        Job job = std::move(queue_.front());
        queue_.pop_front();
        // Complete locks mutex_ itself, and the mutex is not recursive, so holding it here would
        // deadlock. The job's shared pointer keeps the state alive even if the caller has dropped
        // its handles.
        lock.unlock();
        Complete(*job.op, job.check);
        lock.lock();
    }
}

void Catalogue::Complete(detail::OperationState& op, TypeCheck check) {
    std::vector<fs::path> locations;
    std::string failure;
    bool injected = false;
    AssetPtr asset;
    {
        // Settings are copied when the load runs, not when it was requested, so a folder added
        // while the job waits in the queue still counts.
        std::lock_guard lock(mutex_);
        locations = locations_;
        if (auto it = failures_.find(op.key); it != failures_.end()) {
            injected = true;
            failure = it->second;
        }
        if (auto it = added_.find(op.key); it != added_.end() && !injected) asset = it->second;
    }
    if (!injected && !asset) asset = Fetchables::FindAsset(op.key);  // loaded bundles come before the folders
    if (!injected && !asset) {
        bool validKey = false;
        for (const auto& folder : locations) {
            auto path = ResolveBeneath(folder, op.key);
            if (!path) continue;
            validKey = true;
            std::error_code ec;
            if (!fs::is_regular_file(*path, ec)) continue;
            asset = ReadAssetFile(path->string(), op.key);
            if (asset) break;
        }
        // A key is called invalid only when there are folders and each refused it. Without folders
        // nothing has judged the key, so it is reported as having no asset.
        if (!asset)
            failure = validKey || locations.empty() ? "InvalidKeyException: no asset for key '" + op.key + "'"
                                                    : "InvalidKeyException: key '" + op.key + "' is not a valid key";
    }
    if (asset && !check(asset)) {
        failure = "InvalidKeyException: asset '" + op.key + "' is not of the requested type";
        asset.reset();
    }
    {
        std::lock_guard lock(op.mutex);
        // Result, exception and status change under one lock, so a waiter that sees a final status
        // also sees the matching result.
        op.result = asset;
        op.exception = asset ? std::string() : failure;
        op.status = asset ? AsyncOperationStatus::Succeeded : AsyncOperationStatus::Failed;
    }
    // Copies of a handle share this state and several may be waiting, so all are woken.
    op.done.notify_all();
}

}  // namespace cp::assets
