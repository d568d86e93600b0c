/*
 * Finds the text of a script module in one of three places: built-in resources for the "jaspel/"
 * prefix, the asset catalogue while gameSrcRoot_ is null or empty, and otherwise a file beneath
 * that folder. FileExists, ReadFile and FileRead each make this choice for themselves, in the same
 * order, so a change to it must be made in all three. The development folder is shared by all
 * loaders and has to be set before SetGameSrcRoot is given a folder beneath it.
 */
#include "core/host/JsLoader.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/binding/Errors.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/Catalogue.h"
#include "platform/assets/SafePath.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

using cp::engine::EngineLog;
namespace fs = std::filesystem;

namespace {
// Searching backwards from position 0 can match at the start alone, so "jaspel/a" passes and
// "x/jaspel/a" does not.
bool IsBuiltin(const std::string& path) { return path.rfind("jaspel/", 0) == 0; }

// The file of a module beneath the source folder. A name that would leave the folder is an error, so the
// import fails with a clear message instead of reading outside files.
fs::path SourceFile(const std::string& srcRoot, const std::string& filepath) {
    auto path = cp::assets::ResolveBeneath(srcRoot, filepath);
    if (!path) throw std::invalid_argument("module path '" + filepath + "' is outside the source folder");
    return *path;
}
// A function-local static is built on first use, so it is ready even for callers that run during
// static initialisation.
std::optional<std::string>& DevelopmentFolder() {
    static std::optional<std::string> folder;
    return folder;
}

// Compares whole path components. For the folder /a/b, the path /a/b/c matches, but /a/bc does
// not, though a plain string prefix test would accept it.
bool SameOrBeneath(const fs::path& path, const fs::path& folder) {
    auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

// weakly_canonical resolves links in the part that exists and accepts a tail that does not, so a
// folder can be checked before it is created. Failure gives an empty path instead of an exception.
fs::path Canonical(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::path() : p;
}
}  // namespace

void JsLoader::SetDevelopmentSourceFolder(std::optional<std::string> folder) { DevelopmentFolder() = std::move(folder); }

std::optional<std::string> JsLoader::DevelopmentSourceFolder() { return DevelopmentFolder(); }

void JsLoader::SetGameSrcRoot(std::optional<std::string> folder) {
    if (folder && !folder->empty()) {
        // A folder that cannot be resolved comes back empty and is refused below.
        fs::path wanted = Canonical(*folder);
        bool allowed = false;
        for (const std::optional<std::string>& base : {std::optional(cp::engine::Application::ContentPath()), DevelopmentFolder()})
            if (base && !base->empty() && !wanted.empty()) allowed = allowed || SameOrBeneath(wanted, Canonical(*base));
        if (!allowed)
            throw std::invalid_argument("GameSrcRoot '" + *folder +
                                        "' is not beneath the content folder or the development source folder");
    }
    // Reached after the check, so a refused folder leaves the previous root in force. The path is
    // kept as given, not in canonical form.
    gameSrcRoot_ = std::move(folder);
}

std::string JsLoader::TrimExt(const std::string& path) {
    auto sep = path.find_last_of("/\\");
    auto dot = path.find_last_of('.');
    // A dot before the last separator belongs to a directory: "a.b/main" is returned whole, while
    // "a/x.min.js" gives "a/x.min".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
    return path.substr(0, dot);
}

bool JsLoader::IsESM(const std::string& specifier) {
    // Everything except ".cjs" counts as an ES module, names without an extension included. The
    // size test keeps size() - 4 from wrapping around on short names.
    return !(specifier.size() >= 4 && specifier.compare(specifier.size() - 4, 4, ".cjs") == 0);
}

bool JsLoader::FileExists(const std::string& filepath) {
    if (IsBuiltin(filepath)) return true;
    if (!gameSrcRoot_ || gameSrcRoot_->empty()) return true;  // a missing asset is found out when it is read
    std::error_code ec;
    // The error code turns a failed lookup into false, but a name that leaves the folder still
    // throws from SourceFile.
    return fs::is_regular_file(SourceFile(*gameSrcRoot_, filepath), ec);
}

std::optional<std::string> JsLoader::ReadFile(const std::string& filepath, std::string& debugPath) {
    if (!root) throw Jaspel::ArgumentNullException("argument null: the loader's debug root is null");
    // Set before the lookup, so the caller has the debug path even when no text is found.
    debugPath = Jaspel::PathJoin(*root, filepath);
    if (IsBuiltin(filepath)) {
        // Built-in resources are looked up without the extension: "jaspel/init.mjs" loads
        // "jaspel/init". This branch returns without calling onRead.
        auto asset = cp::assets::BuiltinResources::Instance().Load(TrimExt(filepath));
        if (!asset) return std::nullopt;
        auto text = std::dynamic_pointer_cast<const cp::assets::TextAsset>(asset);
        if (!text) throw Jaspel::InvalidCastException("built-in resource '" + TrimExt(filepath) + "' is not a text asset");
        return text->text();
    }
    std::optional<std::string> text;
    if (!gameSrcRoot_ || gameSrcRoot_->empty()) {
      // The suffix follows the full name, extension included, so "ui/main.mjs" becomes
      // "ui/main.mjs.js.txt".
      text = LoadJsSync(filepath + ".js.txt");
    } else {
      // Binary mode hands over the bytes as stored, without newline translation.
      std::ifstream in(SourceFile(*gameSrcRoot_, filepath), std::ios::binary);
      if (!in) return std::nullopt;
      std::ostringstream read;
      read << in.rdbuf();
      text = read.str();
    }
    if (text && onRead) onRead(filepath, debugPath);
    return text;
}

std::optional<fs::path> JsLoader::FileRead(const std::string& filepath) const {
  if (IsBuiltin(filepath)) return std::nullopt;
  if (!gameSrcRoot_ || gameSrcRoot_->empty()) return cp::assets::Catalogue::Instance().FileOf(filepath + ".js.txt");
  // Unlike ReadFile, this gives no result instead of throwing when the name leaves the folder.
  auto path = cp::assets::ResolveBeneath(*gameSrcRoot_, filepath);
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec)) return std::nullopt;
  fs::path absolute = fs::absolute(*path, ec);
  return ec ? *path : absolute.lexically_normal();
}

std::optional<std::string> JsLoader::LoadJsSync(const std::string& address) {
    try {
        auto op = cp::assets::Catalogue::Instance().LoadAssetAsync<cp::assets::TextAsset>(address);
        // Blocks the caller until the load has finished. A missing asset and a std::exception both
        // end as null, so ReadFile cannot tell them apart.
        auto asset = op.WaitForCompletion();
        if (asset) return asset->text();
        EngineLog::Warning("LoadJsSync  Failed " + address + " " + op.OperationException());
        return std::nullopt;
    } catch (const std::exception& e) {
        EngineLog::Error("LoadJsSync " + address + " got exception " + e.what());
        return std::nullopt;
    }
}

}  // namespace VozIrarozari
