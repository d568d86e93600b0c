#pragma once
// Module loaders of the script environment: where module texts come from.
#include <optional>
#include <string>

namespace Jaspel {

// Source of module texts. ReadFile returns no text when the loader has none for the path, and writes the path
// to show in stacks into debugPath.
class ILoader {
public:
    virtual ~ILoader() = default;
    virtual bool FileExists(const std::string& filepath) = 0;
    virtual std::optional<std::string> ReadFile(const std::string& filepath, std::string& debugPath) = 0;
};

// A loader that can also tell ES modules from common (require) modules.
class IModuleChecker {
public:
    virtual ~IModuleChecker() = default;
    virtual bool IsESM(const std::string& filepath) = 0;
};

// Joins two path parts with one "/" (either may be empty).
std::string PathJoin(const std::string& a, const std::string& b);

// Loader of the argument-less environment: module texts are built-in resources named by the path without its
// ".mjs"/".cjs" ending.
class DefaultLoader : public ILoader, public IModuleChecker {
public:
    DefaultLoader() = default;
    explicit DefaultLoader(std::string root) : root(std::move(root)) {}

    bool FileExists(const std::string& filepath) override;
    std::optional<std::string> ReadFile(const std::string& filepath, std::string& debugPath) override;
    bool IsESM(const std::string& filepath) override;

    static std::string PathToUse(const std::string& filepath);

    std::string root;
};

}  // namespace Jaspel
