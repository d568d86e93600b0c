/*
 * Vets a relative name in two stages, first by its text alone and then by where the file system
 * leads, and returns the plain joined path, not the resolved one.
 */
#include "platform/assets/SafePath.h"

#include <algorithm>
#include <system_error>

namespace cp::assets {

namespace fs = std::filesystem;

std::optional<fs::path> ResolveBeneath(const fs::path& root, std::string_view relative) {
    if (relative.empty() || root.empty()) return std::nullopt;
    if (relative.find('\0') != std::string_view::npos) return std::nullopt;
    fs::path rel(relative);
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    for (const auto& part : rel) {
        if (part == "..") return std::nullopt;
    }
    fs::path joined = root / rel.lexically_normal();
    // A link inside the folder must not lead out of it.
    std::error_code ec;
    fs::path realRoot = fs::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    // A root ending in a slash has an empty last component, which would match nothing in the
    // comparison below.
    if (realRoot.filename().empty()) realRoot = realRoot.parent_path();
    fs::path realPath = fs::weakly_canonical(joined, ec);
    if (ec) return std::nullopt;
    // Comparing whole components keeps /data2/x from passing as beneath /data.
    auto mismatch = std::mismatch(realRoot.begin(), realRoot.end(), realPath.begin(), realPath.end());
    if (mismatch.first != realRoot.end()) return std::nullopt;
    return joined;
}

}  // namespace cp::assets
