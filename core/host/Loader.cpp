/*
 * Serves script modules from the app's built-in resources. FileExists and ReadFile both map the
 * module path through PathToUse, so they agree on which resource a path means. IsESM looks at the
 * extension of the path it is given, which PathToUse would remove.
 */
#include "core/host/Loader.h"

#include "core/host/JsEnv.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/engine/Log.h"

namespace Jaspel {

namespace {
bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

std::string PathJoin(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (b.front() == '/') return b;  // an absolute second part replaces the first, as a path join does
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}

std::string DefaultLoader::PathToUse(const std::string& filepath) {
    // The two module extensions are cut and others stay: "a/b.mjs" gives "a/b", but "a/b.js" is
    // unchanged.
    if (EndsWith(filepath, ".cjs") || EndsWith(filepath, ".mjs")) return filepath.substr(0, filepath.size() - 4);
    return filepath;
}

bool DefaultLoader::FileExists(const std::string& filepath) {
    // Existence is tested by loading the resource, whatever its type; ReadFile throws later if it
    // is not text.
    return cp::assets::BuiltinResources::Instance().Load(PathToUse(filepath)) != nullptr;
}

std::optional<std::string> DefaultLoader::ReadFile(const std::string& filepath, std::string& debugPath) {
    cp::engine::EngineLog::Info("OBX1B431 Loader ReadFile, the filepath = " + filepath);
    // The debug path keeps the extension that the resource lookup drops.
    debugPath = PathJoin(root, filepath);
    auto asset = cp::assets::BuiltinResources::Instance().Load(PathToUse(filepath));
    if (!asset) return std::nullopt;
    auto text = std::dynamic_pointer_cast<const cp::assets::TextAsset>(asset);
    if (!text) throw InvalidCastException("built-in resource '" + PathToUse(filepath) + "' is not a text asset");
    return text->text();
}

// A name without an extension is not an ES module here, the reverse of JsLoader::IsESM.
bool DefaultLoader::IsESM(const std::string& filepath) { return filepath.size() >= 4 && EndsWith(filepath, ".mjs"); }

}  // namespace Jaspel
