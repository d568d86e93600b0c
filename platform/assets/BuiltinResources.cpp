#include "platform/assets/BuiltinResources.h"

#include <algorithm>
#include <system_error>

#include "platform/assets/SafePath.h"

namespace cp::assets {

namespace fs = std::filesystem;

BuiltinResources& BuiltinResources::Instance() {
    static BuiltinResources instance;
    return instance;
}

void BuiltinResources::SetRoot(fs::path root) {
    std::lock_guard lock(mutex_);
    root_ = std::move(root);
}

fs::path BuiltinResources::Root() const {
    std::lock_guard lock(mutex_);
    return root_;
}

void BuiltinResources::Add(std::string name, AssetPtr asset) {
    std::lock_guard lock(mutex_);
    added_[std::move(name)] = std::move(asset);
}

void BuiltinResources::Remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    added_.erase(name);
}

void BuiltinResources::Clear() {
    std::lock_guard lock(mutex_);
    added_.clear();
    root_.clear();
    journal_.clear();
}

AssetPtr BuiltinResources::Load(std::string_view name) {
    fs::path root;
    {
        std::lock_guard lock(mutex_);
        journal_.emplace_back(name);
        if (auto it = added_.find(std::string(name)); it != added_.end()) return it->second;
        root = root_;
    }
    if (root.empty()) return nullptr;
    auto base = ResolveBeneath(root, name);
    if (!base) return nullptr;
    // The file of the resource is the one whose name without extension is the resource's last part; when
    // several match (init.js and init.txt), the first in name order is taken so the choice is stable.
    std::error_code ec;
    fs::path dir = base->parent_path();
    std::string stem = base->filename().string();
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.has_extension() && p.stem() == stem && it->is_regular_file(ec)) candidates.push_back(p);
    }
    if (candidates.empty()) return nullptr;
    std::sort(candidates.begin(), candidates.end());
    // Re-check the chosen file itself: it may be a link that leads out of the folder.
    auto rel = candidates.front().lexically_relative(root).generic_string();
    if (!ResolveBeneath(root, rel)) return nullptr;
    return ReadAssetFile(candidates.front().string(), std::string(name));
}

std::vector<std::string> BuiltinResources::Journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

}  // namespace cp::assets
