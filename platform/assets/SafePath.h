#pragma once
// Resolution of relative names (asset keys, module paths) beneath a root folder.
#include <filesystem>
#include <optional>
#include <string_view>

namespace cp::assets {

// The path of `relative` inside `root`, or nothing when `relative` is empty, absolute, has a ".." part, or
// leads out of `root` through a symbolic link. The file need not exist.
std::optional<std::filesystem::path> ResolveBeneath(const std::filesystem::path& root, std::string_view relative);

}  // namespace cp::assets
