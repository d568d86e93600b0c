#pragma once
// The host's module loader: the binding layer's built-in modules ("jaspel/...") from the app's built-in
// resources; game modules from the asset-delivery system (key: module path + ".js.txt") or, once a script has
// set a development source folder (GameSrcRoot), from files beneath that folder.
#include <optional>
#include <string>

#include "core/host/Loader.h"
#include "core/binding/HostType.h"

namespace VozIrarozari {

class JsLoader : public Jaspel::ILoader, public Jaspel::IModuleChecker {
public:
    JsLoader() = default;
    explicit JsLoader(std::string root) : root(std::move(root)) {}

    bool FileExists(const std::string& filepath) override;
    std::optional<std::string> ReadFile(const std::string& filepath, std::string& debugPath) override;
    bool IsESM(const std::string& specifier) override;

    const std::string& GameSrcRoot() const { return gameSrcRoot_; }
    void SetGameSrcRoot(std::string folder) { gameSrcRoot_ = std::move(folder); }

    // The path without its extension: the part from the last "." after the last directory separator.
    static std::string TrimExt(const std::string& path);
    // Loads the text asset of `address` and waits for it; null (with a log line) when there is none.
    static std::optional<std::string> LoadJsSync(const std::string& address);

    std::string root;  // debug root: only used to build debug paths

private:
    std::string gameSrcRoot_;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::JsLoader, "VozIrarozari.JsLoader");
