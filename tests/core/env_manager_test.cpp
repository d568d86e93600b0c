/*
 * Takes the JsEnvManager singleton through the life of its script environment: creation on demand,
 * running modules, failure, disposal and reset, including a reset called by a script that is still
 * running in the environment being replaced. Scripts leave their results on globalThis and
 * ExpectScript evaluates a condition against them. Since a new environment starts with fresh
 * globals, finding a value undefined also shows that the old environment's state did not carry
 * over. The tests share the singleton, so they count on starting with no environment.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include "core/binding/EngineTypes.h"
#include "core/host/JsEnvManager.h"
#include "core/host/Log.h"
#include "env_fixture.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace core_env_manager_test {

using cp::engine::LogType;
using VozIrarozari::JsEnvManager;

namespace {

class JsEnvManagerTest : public envtest::EnvTest {
protected:
    JsEnvManager& mgr = JsEnvManager::Instance();
    // Throws (failing the test) unless the script condition holds in the current environment.
    void ExpectScript(const std::string& condition) {
        // GetJSEnv creates an environment when there is none, so this check can itself bring one
        // to life. The condition is quoted as a script literal because it often holds quotes of
        // its own.
        mgr.GetJSEnv()->Eval("if (!(" + condition + ")) throw new Error(" + Jaspel::JsStringLiteral("failed: " + condition) + ");", "check");
    }
    // Shadows a built-in module with one that throws, which makes creating an environment fail;
    // removing the entry lets creation succeed again.
    void BreakBuiltin(bool broken) {
        auto& res = cp::assets::BuiltinResources::Instance();
        if (broken)
            res.Add("jaspel/events", std::make_shared<cp::assets::TextAsset>("jaspel/events", "throw new Error('no events');"));
        else
            res.Remove("jaspel/events");
    }
};

}  // namespace

TEST_F(JsEnvManagerTest, InitCreatesOnceAndKeepsTheFirstArguments) {
    EXPECT_FALSE(mgr.IsEnvValid());
    mgr.Init(-1, std::string("dbg"));
    auto env = mgr.GetJSEnv();
    ASSERT_TRUE(env);
    EXPECT_TRUE(mgr.IsEnvValid());
    EXPECT_EQ(mgr.GetJsLoader()->root, "dbg");
    // With an environment already present, Init changes neither it nor the remembered port and
    // root.
    mgr.Init(9229, std::string("other"));
    EXPECT_EQ(mgr.GetJSEnv(), env);
    EXPECT_EQ(mgr.m_debugPort, -1);
    EXPECT_EQ(mgr.m_debugRoot, "dbg");
    EXPECT_TRUE(log.Contains(LogType::Info, "dbg"));
}

TEST_F(JsEnvManagerTest, EvalRunsTheMjsModuleOfThePath) {
    game.Module("game/main.mjs", "globalThis.mainRuns = (globalThis.mainRuns || 0) + 1;");
    mgr.Eval("game/main.js");  // no environment yet: nothing happens
    EXPECT_FALSE(mgr.IsEnvValid());
    mgr.GetJSEnv();
    mgr.Eval("game/main.js");
    // Both spellings are trimmed to "game/main" and given ".mjs", so the catalogue key is
    // "game/main.mjs.js.txt". The second call finds the module already evaluated and the counter
    // stays at 1.
    mgr.Eval("game/main");  // the same module: evaluated once
    ExpectScript("globalThis.mainRuns === 1");
    EXPECT_EQ(cp::assets::Catalogue::Instance().Journal().back(), "game/main.mjs.js.txt");
}

TEST_F(JsEnvManagerTest, FailedCreationLeavesNothingBehindAndIsRetried) {
    BreakBuiltin(true);
    // Repeated so that a leak would show: each failed attempt must give slot 0 back, which is why
    // the later success still gets index 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(mgr.GetJSEnv(), Jaspel::JsException);
        EXPECT_FALSE(mgr.IsEnvValid());
        EXPECT_FALSE(mgr.m_jsEnv);
        EXPECT_EQ(Jaspel::JsEnv::FromIndex(0), nullptr);
    }
    BreakBuiltin(false);
    auto env = mgr.GetJSEnv();
    EXPECT_EQ(env->Index(), 0);
}

TEST_F(JsEnvManagerTest, ThrowingCreateHookDisposesTheNewEnvironment) {
    std::shared_ptr<Jaspel::JsEnv> seen;
    // The hook runs before the manager counts the environment as valid. Keeping a reference in
    // seen lets the test inspect the environment after the manager has dropped it.
    JsEnvManager::OnJsEnvCreate = [&](const std::shared_ptr<Jaspel::JsEnv>& env) {
        seen = env;
        EXPECT_FALSE(JsEnvManager::Instance().IsEnvValid());
        throw std::runtime_error("hook failed");
    };
    EXPECT_THROW(mgr.Init(-1, std::nullopt), std::runtime_error);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->IsDisposed());
    EXPECT_FALSE(mgr.IsEnvValid());
    EXPECT_FALSE(mgr.m_jsEnv);
    // The hook is static and captures a local by reference, so it must be cleared before this test
    // returns; left in place it would also make the next creation throw.
    JsEnvManager::OnJsEnvCreate = nullptr;
    EXPECT_FALSE(mgr.GetJSEnv()->IsDisposed());
}

TEST_F(JsEnvManagerTest, DisposeThenGetMakesAFreshEnvironment) {
    auto first = mgr.GetJSEnv();
    mgr.SetAppLaunch();
    mgr.Dispose();
    EXPECT_TRUE(first->IsDisposed());
    EXPECT_FALSE(mgr.IsEnvValid());
    EXPECT_TRUE(mgr.IsAppLaunch());
    auto second = mgr.GetJSEnv();
    EXPECT_NE(first, second);
    // Index 0 is free again although first is still referenced: disposal releases the slot, not
    // the last shared pointer.
    EXPECT_EQ(second->Index(), 0);
}

TEST_F(JsEnvManagerTest, ResetReloadsChunksInOrderAndStopsAtAFailure) {
    game.Module("a.mjs", "globalThis.order = (globalThis.order || '') + 'a';");
    game.Module("b.mjs", "throw new Error('b is broken');");
    game.Module("c.mjs", "globalThis.order = (globalThis.order || '') + 'c';");
    auto first = mgr.GetJSEnv();
    // Set directly on the manager to show that a reset builds the new loader from the remembered
    // root.
    mgr.m_debugRoot = "kept";
    // The failure in "b" is logged as a warning instead of thrown. Loading stops there, so "c"
    // never runs and order stays 'a', but the new environment remains usable.
    mgr.ResetJSEnv(std::vector<std::string>{"a", "b", "c"});
    EXPECT_TRUE(first->IsDisposed());
    EXPECT_TRUE(mgr.IsEnvValid());
    EXPECT_EQ(mgr.GetJsLoader()->root, "kept");
    ExpectScript("globalThis.order === 'a'");
    EXPECT_TRUE(log.Contains(LogType::Warning, "b is broken"));

    auto second = mgr.GetJSEnv();
    mgr.ResetJSEnv(std::nullopt);
    EXPECT_TRUE(second->IsDisposed());
    ExpectScript("globalThis.order === undefined");
}

TEST_F(JsEnvManagerTest, CSImportTrimsTheExtensionAndRefusesEmptyNames) {
    // An empty module name is refused before any environment is created, and the error names both
    // arguments.
    auto empty = JsEnvManager::CSImport(std::string(""), std::string("Thing"));
    EXPECT_FALSE(empty);
    EXPECT_TRUE(log.Contains(LogType::Error, "CSImport 参数错误: modulename='', exportee='Thing'"));
    EXPECT_FALSE(mgr.IsEnvValid());
    EXPECT_FALSE(JsEnvManager::CSImport(std::string("game/util"), std::nullopt));

    game.Module("game/util", "export const Thing = { kind: 'thing' };");
    // The extension is trimmed and none is put back, so the key is "game/util.js.txt"; Eval, by
    // contrast, adds ".mjs" to the name.
    EXPECT_TRUE(JsEnvManager::CSImport(std::string("game/util.mjs"), std::string("Thing")));
    EXPECT_EQ(cp::assets::Catalogue::Instance().Journal().back(), "game/util.js.txt");
}

TEST_F(JsEnvManagerTest, LaunchSendsFrameworkLinesToTheScriptLog) {
    game.Module("DirIvuZIV", envtest::kLogModule);
    VozIrarozari::LogSink::WriteLog("before launch");
    EXPECT_TRUE(log.Contains(LogType::Warning, "UnwrittenToFile: before launch"));
    mgr.SetAppLaunch();
    // Once launched, lines go to the script log instead of the engine log. The earlier line is not
    // replayed, so the script sees this one alone.
    VozIrarozari::LogSink::WriteLog("after launch");
    ExpectScript("globalThis.__log.join('|') === 'after launch'");
}

TEST_F(JsEnvManagerTest, TheHostsDelegateShapesAreRegistered) {
    game.Module("game/cb", R"(
        globalThis.got = [];
        export function onInt(i) { got.push(i); }
        export function onVec(i, v) { got.push(i + ':' + typeof v); }
        export function onFlag(b, s, n) { got.push(b + s + n); }
        export function name(i) { return 'n' + i; }
    )");
    auto env = mgr.GetJSEnv();
    // Value-type parameters and results need a registered shape; unregistered, no delegate can be made.
    EXPECT_THROW((env->ExecuteModule<Jaspel::Action<double>>("game/cb", "onInt")), std::exception);
    env->ExecuteModule<Jaspel::Action<int32_t>>("game/cb", "onInt")(7);
    // The vector reaches the script as an object, giving "1:object"; the next call concatenates
    // true, "x" and 5 into "truex5".
    env->ExecuteModule<Jaspel::Action<int32_t, cp::engine::Vector2>>("game/cb", "onVec")(1, {2, 3});
    env->ExecuteModule<Jaspel::Action<bool, std::string, int32_t>>("game/cb", "onFlag")(true, "x", 5);
    EXPECT_EQ((env->ExecuteModule<Jaspel::Delegate<std::string(int32_t)>>("game/cb", "name")(4)), "n4");
    ExpectScript("got.join('|') === '7|1:object|truex5'");
}

TEST_F(JsEnvManagerTest, ResetFromInsideATickHandlerDestroysTheOldEngineOnceItsScriptReturns) {
    auto first = mgr.GetJSEnv();
    int64_t data = first->AddCallback([this](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t) {
        mgr.ResetJSEnv(std::nullopt);
    });
    // The value from AddCallback travels as the function's data, which ties the shared
    // JsEnvCallbackWrap to the lambda above.
    SetGlobalFunction(first->Isolate(), "resetFromScript", &Jaspel::StaticCallbacks::JsEnvCallbackWrap, data);
    // After the reset the rest of the old script must not reach the new environment, which took its slot.
    first->Eval(std::string(R"(__kwjsRegisterTickHandler(() => {
        resetFromScript();
        try { __kwjsRegisterTickHandler(() => { globalThis.stale = 1; }); } catch (e) {}
        globalThis.after = 1;
    });)"));
    first->Tick();  // the handler resets the environment while its own script still runs
    EXPECT_TRUE(first->IsDisposed());
    auto second = mgr.GetJSEnv();
    ASSERT_NE(second, first);
    // The old engine still ran when the new environment was made: its slot was not free to take.
    EXPECT_NE(second->Index(), first->Index());
    // If the old script had managed to register its second handler here, these ticks would run it
    // and set stale.
    second->Tick();
    second->Tick();
    Jaspel::JsEnv third;  // the old engine is gone now, and its slot with it
    EXPECT_EQ(third.Index(), first->Index());
    EXPECT_FALSE(log.Contains(LogType::Error, "refused")) << "the old engine was never destroyed";
    ExpectScript("globalThis.after === undefined && globalThis.stale === undefined");
}

TEST_F(JsEnvManagerTest, AResetFromAScriptKeepsTheDebugPortForTheNewEnvironment) {
    int port = 0;
    {
        boost::asio::io_context io;
        // Port 0 asks the system for any free port. The scope closes the probe before Init, which
        // needs that port itself.
        boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::address_v4::loopback(), 0});
        port = probe.local_endpoint().port();
    }
    mgr.Init(port, std::nullopt);
    auto first = mgr.GetJSEnv();
    ASSERT_TRUE(first->HasInspector());
    int64_t data = first->AddCallback([this](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t) {
        mgr.ResetJSEnv(std::nullopt);
    });
    SetGlobalFunction(first->Isolate(), "resetFromScript", &Jaspel::StaticCallbacks::JsEnvCallbackWrap, data);
    first->Eval(std::string("resetFromScript();"));  // the old engine outlives the reset until this returns
    auto second = mgr.GetJSEnv();
    ASSERT_NE(second, first);
    EXPECT_EQ(mgr.m_debugPort, port);
    // The old engine was still alive when this environment was made, so its inspector must have
    // released the port during the reset, not at destruction.
    EXPECT_TRUE(second->HasInspector()) << "the old environment still held the port";
}

TEST_F(JsEnvManagerTest, ModuleThatResetsTheEnvironmentWhileTheManagerRunsIt) {
    game.Module("game/reload.mjs", "resetFromScript(); globalThis.after = 1; throw new Error('failed after reset');");
    // Held weakly, and env goes out of scope below, so the manager owns the one strong reference.
    // The reset drops it while the module is still running.
    std::weak_ptr<Jaspel::JsEnv> first;
    {
        auto env = mgr.GetJSEnv();
        first = env;
        int64_t data = env->AddCallback([this](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t) {
            mgr.ResetJSEnv(std::nullopt);
        });
        SetGlobalFunction(env->Isolate(), "resetFromScript", &Jaspel::StaticCallbacks::JsEnvCallbackWrap, data);
    }
    try {
        // The environment has to outlive the reset until the module returns, and the error thrown
        // after the reset must still reach this caller.
        mgr.Eval("game/reload");  // only the manager holds the environment that runs the module
        ADD_FAILURE() << "the module's error was lost";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("failed after reset"), std::string::npos) << e.what();
    }
    // Nothing may keep the old environment once Eval has finished.
    EXPECT_TRUE(first.expired());
    ASSERT_TRUE(mgr.IsEnvValid());
    // Ticks the replacement to show that it works; the old module's after was set on the old
    // globals and must not appear here.
    mgr.Tick();
    ExpectScript("globalThis.after === undefined");
}

TEST_F(JsEnvManagerTest, TheDevelopmentSourceFolderIsTheDebugRootOfTheEnvironmentMadeOnDemand) {
    VozIrarozari::JsLoader::SetDevelopmentSourceFolder(game.path().string());
    auto& manager = JsEnvManager::Instance();
    manager.GetJSEnv();
    ASSERT_TRUE(manager.GetJsLoader());
    EXPECT_EQ(manager.GetJsLoader()->root, game.path().string());
    std::string debugPath;
    // Called for debugPath alone, which is the loader's root joined with the module name.
    manager.GetJsLoader()->ReadFile("DirIvuZIV", debugPath);
    EXPECT_EQ(debugPath, (game.path() / "DirIvuZIV").string());
    // The folder is static and this fixture does not reset it, so a later environment made on
    // demand would otherwise take it as its debug root.
    VozIrarozari::JsLoader::SetDevelopmentSourceFolder(std::nullopt);
}

}  // namespace core_env_manager_test
