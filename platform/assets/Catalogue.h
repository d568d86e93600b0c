#pragma once
// Asset-delivery stand-in: assets addressed by key ("DirIvuZIV.js.txt"), loaded asynchronously from the
// catalogue's locations (folders searched in order) on the catalogue's loader thread.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/assets/Asset.h"

namespace cp::assets {

enum class AsyncOperationStatus { None, Succeeded, Failed };

namespace detail {
struct OperationState {
    std::string key;
    mutable std::mutex mutex;
    std::condition_variable done;
    AsyncOperationStatus status = AsyncOperationStatus::None;
    AssetPtr result;
    std::string exception;
};
}  // namespace detail

// Handle of one load. Copies share the load; a default handle is invalid. T is the asset type asked for: a
// loaded asset of another type fails the load.
template <class T>
class AsyncOperationHandle {
public:
    AsyncOperationHandle() = default;
    explicit AsyncOperationHandle(std::shared_ptr<detail::OperationState> state) : state_(std::move(state)) {}

    bool IsValid() const { return state_ != nullptr; }
    const std::string& Key() const { return state_->key; }
    bool IsDone() const { return Status() != AsyncOperationStatus::None; }
    AsyncOperationStatus Status() const {
        std::lock_guard lock(state_->mutex);
        return state_->status;
    }
    // The loaded asset; null until the load succeeded.
    std::shared_ptr<const T> Result() const {
        std::lock_guard lock(state_->mutex);
        return std::dynamic_pointer_cast<const T>(state_->result);
    }
    // Why the load failed; empty unless it failed.
    std::string OperationException() const {
        std::lock_guard lock(state_->mutex);
        return state_->exception;
    }
    // Blocks until the load has completed and returns its result (null on failure).
    std::shared_ptr<const T> WaitForCompletion() const {
        std::unique_lock lock(state_->mutex);
        state_->done.wait(lock, [&] { return state_->status != AsyncOperationStatus::None; });
        return std::dynamic_pointer_cast<const T>(state_->result);
    }
    bool operator==(const AsyncOperationHandle& o) const { return state_ == o.state_; }

private:
    std::shared_ptr<detail::OperationState> state_;
};

class Catalogue {
public:
    static Catalogue& Instance();
    ~Catalogue();

    // Folders searched in order for a key (the key is the file's path below the folder).
    void AddLocation(std::filesystem::path folder);
    void ClearLocations();
    std::vector<std::filesystem::path> Locations() const;
    // The file on disk that loading `key` reads now, as an absolute path; none when the asset would come from
    // memory or a bundle, or there is none.
    std::optional<std::filesystem::path> FileOf(const std::string& key) const;

    // Starts loading the asset of `key` as a T (TextAsset, BinaryAsset or Asset).
    template <class T>
    AsyncOperationHandle<T> LoadAssetAsync(const std::string& key) {
        return AsyncOperationHandle<T>(Start(key, [](const AssetPtr& a) {
            return std::dynamic_pointer_cast<const T>(a) != nullptr;
        }));
    }

    // Test controls: a key whose load fails with `message`; an asset made in memory (a node template, which no
    // file holds) that a key loads, ahead of the bundles and folders; the keys loaded so far, in order.
    void FailKey(const std::string& key, std::string message);
    void ClearFailures();
    void AddAsset(const std::string& key, AssetPtr asset);
    void ClearAssets();
    std::vector<std::string> Journal() const;

private:
    Catalogue() = default;
    using TypeCheck = bool (*)(const AssetPtr&);
    std::shared_ptr<detail::OperationState> Start(const std::string& key, TypeCheck check);
    void Run();
    void Complete(detail::OperationState& op, TypeCheck check);

    struct Job {
        std::shared_ptr<detail::OperationState> op;
        TypeCheck check;
    };
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::vector<std::filesystem::path> locations_;
    std::unordered_map<std::string, std::string> failures_;
    std::unordered_map<std::string, AssetPtr> added_;
    std::vector<std::string> journal_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace cp::assets
