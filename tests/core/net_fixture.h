#pragma once
// Shared set-up of the script service tests: a live script environment, an app data folder, and frames run
// until a condition holds (bounded in real time).
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/host/JsEnvManager.h"
#include "core/env_fixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/web/support/LoopbackServer.h"

namespace nettest {

class ServicesTest : public envtest::EnvTest {
protected:
    void SetUp() override {
        EnvTest::SetUp();
        cp::engine::Engine::Get();  // this thread is the main thread
        persistent = data.path() / "persistent";
        std::filesystem::create_directories(persistent);
        std::filesystem::create_directories(data.path() / "temporary");
        cp::engine::Application::SetPersistentDataPath(persistent.string());
        cp::engine::Application::SetTemporaryCachePath((data.path() / "temporary").string());
        mgr.GetJSEnv();
    }
    template <class P>
    bool RunUntil(P pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            cp::engine::Engine::Get().RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Frames for a while, for what must not happen.
    void RunFor(std::chrono::milliseconds span) {
        RunUntil([] { return false; }, span);
    }

    VozIrarozari::JsEnvManager& mgr = VozIrarozari::JsEnvManager::Instance();
    cp::testing::TempDir data;
    std::filesystem::path persistent;
};

}  // namespace nettest
