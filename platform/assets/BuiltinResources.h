#pragma once
// The app's built-in resources: assets packed into the player itself, loaded synchronously by name. A resource's
// name is its path below the resource folder without the file extension ("jaspel/init" for jaspel/init.js).
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/Asset.h"

namespace cp::assets {

class BuiltinResources {
public:
    static BuiltinResources& Instance();

    // Folder that holds the resources on disk; empty: only added resources exist.
    void SetRoot(std::filesystem::path root);
    std::filesystem::path Root() const;
    // Adds (or replaces) a resource in memory; it wins over a file of the same name.
    void Add(std::string name, AssetPtr asset);
    void Remove(const std::string& name);
    void Clear();  // forgets added resources and the root

    // The resource, or null when there is none. Names are relative; "..", absolute names and links out of the
    // folder find nothing.
    AssetPtr Load(std::string_view name);

    // Test control: every name passed to Load, in order.
    std::vector<std::string> Journal() const;

private:
    mutable std::mutex mutex_;
    std::filesystem::path root_;
    std::unordered_map<std::string, AssetPtr> added_;
    std::vector<std::string> journal_;
};

}  // namespace cp::assets
