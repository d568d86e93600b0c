/*
 * Turns a file on disk or bytes in memory into a named asset, choosing text or binary by extension
 * alone, never by content.
 */
#include "platform/assets/Asset.h"

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

namespace cp::assets {

namespace {
bool IsTextExtension(const std::string& path) {
    static constexpr std::array<std::string_view, 8> kText = {".txt", ".js", ".mjs", ".cjs", ".json", ".bytes", ".xml",
                                                              ".csv"};
    // Stopping at a slash too keeps a dot in a folder name from counting: "a.js/readme" has no
    // extension. The comparison below is case-sensitive, so ".TXT" is binary.
    auto dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return false;
    std::string_view ext(path.c_str() + dot);
    for (auto t : kText)
        if (ext == t) return true;
    return false;
}
}  // namespace

AssetPtr ReadAssetFile(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream buf;
    // An empty file makes this insertion fail, but that marks only buf, so the result is an empty
    // asset, not null.
    buf << in.rdbuf();
    if (in.bad()) return nullptr;
    if (IsTextExtension(path)) return std::make_shared<TextAsset>(name, buf.str());
    return std::make_shared<BinaryAsset>(name, buf.str());
}

AssetPtr MakeAsset(const std::string& name, std::string bytes) {
    if (IsTextExtension(name)) return std::make_shared<TextAsset>(name, std::move(bytes));
    return std::make_shared<BinaryAsset>(name, std::move(bytes));
}

}  // namespace cp::assets
