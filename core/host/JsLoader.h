#pragma once
// The host's module loader: the binding layer's built-in modules ("jaspel/...") from the app's built-in
// resources; game modules from the asset-delivery system (key: module path + ".js.txt") or, once a script has
// set a development source folder (GameSrcRoot), from files beneath that folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/host/Loader.h"
#include "core/binding/HostType.h"

namespace VozIrarozari {

class JsLoader : public Jaspel::ILoader, public Jaspel::IModuleChecker {
public:
    JsLoader() : root(std::string()) {}
    explicit JsLoader(std::optional<std::string> root) : root(std::move(root)) {}

    bool FileExists(const std::string& filepath) override;
    // A null debug root cannot form the debug path: an argument-null exception before anything is read.
    std::optional<std::string> ReadFile(const std::string& filepath, std::string& debugPath) override;
    // The file on disk that ReadFile reads for `filepath`, as an absolute path; none for a built-in module, an
    // asset from a bundle or memory, or a file that is not there.
    std::optional<std::filesystem::path> FileRead(const std::string& filepath) const;
    bool IsESM(const std::string& specifier) override;

    const std::optional<std::string>& GameSrcRoot() const { return gameSrcRoot_; }
    // Null or empty: modules come from the asset-delivery system. A folder must lie beneath the content folder
    // or the development source folder (else std::invalid_argument), so a script cannot open the rest of the
    // disk through it.
    void SetGameSrcRoot(std::optional<std::string> folder);

    // The development source folder the player was given (none by default): GameSrcRoot may point beneath
    // it, and the environment manager makes it the debug root of the environment it creates on demand.
    static void SetDevelopmentSourceFolder(std::optional<std::string> folder);
    static std::optional<std::string> DevelopmentSourceFolder();

    // The path without its extension: the part from the last "." after the last directory separator.
    static std::string TrimExt(const std::string& path);
    // Loads the text asset of `address` and waits for it; null (with a log line) when there is none.
    static std::optional<std::string> LoadJsSync(const std::string& address);

    std::optional<std::string> root;  // debug root: only used to build debug paths
    // Told of each game module ReadFile read, with the debug path it gave (a debugger shows the file's URL).
    std::function<void(const std::string& filepath, const std::string& debugPath)> onRead;

   private:
    std::optional<std::string> gameSrcRoot_ = std::string();
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::JsLoader, "VozIrarozari.JsLoader");
