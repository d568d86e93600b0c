#pragma once
// Set-up of the script-service tests: the environment of the manager with a data folder of its own, the
// preference store inside it, and `Text(expr)` that evaluates a script expression and reads it back as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/host/JsEnvManager.h"
#include "env_fixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/WorkerPool.h"

namespace servicetest {

namespace fs = std::filesystem;

class ServiceTest : public envtest::EnvTest {
protected:
    void SetUp() override {
        EnvTest::SetUp();
        data = game.path() / "persistent";
        fs::create_directories(data);
        cp::engine::Application::SetPersistentDataPath(data.string());
        cp::engine::Prefs::Open((game.path() / "prefs.sqlite3").string());
        game.Module("test/probe.mjs", "export function probe() { return String(globalThis.__out); }");
        Start();
    }
    void TearDown() override {
        cp::engine::Engine::Get().Workers().Drain();
        cp::engine::Prefs::Close();
    }
    // A fresh environment with the services' short names as globals.
    void Start() {
        Run(R"(
            globalThis.V = hostside.VozIrarozari;
            globalThis.FS = V.FileSystemManager;
            globalThis.seen = [];
            globalThis.err = (f) => { try { f(); return 'no error'; } catch (e) { return String(e.message); } };
            globalThis.arr = (a) => { const r = []; for (let i = 0; i < a.Length; i++) r.push(a.get_Item(i)); return r; };
            globalThis.note = (tag) => (v) => seen.push(tag + ':' + (typeof v === 'object' && v ? arr(v).sort().join('+') : String(v)));
        )");
    }
    VozIrarozari::JsEnvManager& mgr() { return VozIrarozari::JsEnvManager::Instance(); }
    void Run(const std::string& code) { mgr().GetJSEnv()->Eval(code, "test"); }
    std::string Text(const std::string& expr) {
        Run("globalThis.__out = (" + expr + ");");
        auto probe = mgr().GetJSEnv()->ExecuteModule<Jaspel::Delegate<std::string()>>("test/probe.mjs", "probe");
        return probe();
    }
    // Finishes the pool's file work, then runs the frame that delivers its callbacks.
    void Settle() {
        cp::engine::Engine::Get().Workers().Drain();
        cp::engine::Engine::Get().RunFrame();
    }
    void Write(const std::string& rel, const std::string& bytes) {
        fs::create_directories((data / rel).parent_path());
        std::ofstream(data / rel, std::ios::binary) << bytes;
    }
    std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path data;
};

}  // namespace servicetest
