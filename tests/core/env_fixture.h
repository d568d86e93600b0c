#pragma once
// Shared set-up of the script host tests: a temporary game folder served by the asset catalogue, the real
// built-in modules as built-in resources, and an engine log capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/host/JsEnvManager.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/Catalogue.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "helpers/ProcessState.h"

namespace envtest {

namespace fs = std::filesystem;

class GameFolder {
public:
    GameFolder() {
        path_ = fs::temp_directory_path() / ("cp_env_" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~GameFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    // Writes a game module as the asset-delivery system holds it: key = module path + ".js.txt".
    void Module(const std::string& specifier, const std::string& text) const { File(specifier + ".js.txt", text); }
    void File(const std::string& rel, const std::string& text) const {
        fs::create_directories((path_ / rel).parent_path());
        std::ofstream(path_ / rel, std::ios::binary) << text;
    }

private:
    fs::path path_;
};

// A script log that the tests can read back: "DirIvuZIV" "writeLog" appends to globalThis.__log.
inline const char* kLogModule = R"(
globalThis.__log = globalThis.__log || [];
export function writeLog(text) { globalThis.__log.push(text); }
)";

class EnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        cp::testing::ResetProcessState();  // whatever an earlier test of this process left
        cp::assets::BuiltinResources::Instance().SetRoot(fs::path(CP_SOURCE_DIR) / "content");
        cp::assets::Catalogue::Instance().AddLocation(game.path());
    }
    GameFolder game;
    cp::engine::LogCapture log;
};

}  // namespace envtest
