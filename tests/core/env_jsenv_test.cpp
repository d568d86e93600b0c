/*
 * Exercises a JsEnv from construction to disposal: module lookup, evaluation, tick handlers,
 * timers, delegates, type lookup, the debugger wait and error reporting. Tests put module text
 * into the loader's map before the script that needs it runs, then drive the environment with
 * Eval, ExecuteModule and Tick. Results are judged by host return values, by the captured engine
 * log, or by a script check that throws, which Eval turns into a JsException that fails the test.
 * Environment slots are shared by the whole process, so tests that expect slot 0 rely on the reset
 * in the fixture's SetUp.
 */
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <stdexcept>

#include "core/binding/EngineTypes.h"
#include "core/host/JsEnv.h"
#include "core/host/JsLoader.h"
#include "env_fixture.h"
#include "helpers/CdpClient.h"
#include "helpers/OnThread.h"
#include "platform/engine/Engine.h"
#include "platform/secrets/Json.h"

using Jaspel::JsEnv;
using cp::engine::LogType;

namespace {

// Game modules from memory; the built-in modules as the host serves them, unless a test replaces one.
class MapLoader : public Jaspel::ILoader, public Jaspel::IModuleChecker {
public:
    std::map<std::string, std::string> modules;
    // Paths under jaspel/ are reported as present without a look in the map, because ReadFile
    // falls back to the built-in modules for them. Other paths exist only if a test added them.
    bool FileExists(const std::string& path) override { return path.rfind("jaspel/", 0) == 0 || modules.count(path); }
    std::optional<std::string> ReadFile(const std::string& path, std::string& debugPath) override {
        debugPath = path;
        // The map is asked first, which lets a test replace a built-in module by adding an entry
        // with the same path.
        if (auto it = modules.find(path); it != modules.end()) return it->second;
        return builtins.ReadFile(path, debugPath);
    }
    bool IsESM(const std::string& path) override { return builtins.IsESM(path); }

private:
    VozIrarozari::JsLoader builtins;
};

class JsEnvTest : public envtest::EnvTest {
protected:
    // Shared with each environment a test creates, so entries added or erased later are seen by
    // the next lookup through the same loader.
    std::shared_ptr<MapLoader> loader = std::make_shared<MapLoader>();
};

}  // namespace

TEST_F(JsEnvTest, SlotsAreReusedAfterDisposal) {
    // The second argument is the debugger port; -1 asks for none.
    auto a = std::make_unique<JsEnv>(loader, -1);
    auto b = std::make_unique<JsEnv>(loader, -1);
    EXPECT_EQ(a->Index(), 0);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(JsEnv::FromIndex(1), b.get());
    // Dispose alone frees the slot, although the object a still exists. That is why c gets index 0
    // and not 2.
    a->Dispose();
    EXPECT_EQ(JsEnv::FromIndex(0), nullptr);
    auto c = std::make_unique<JsEnv>(loader, -1);
    EXPECT_EQ(c->Index(), 0);
}

// A script keeps a node whose component holds the environment (a script behaviour's): disposal lets go of the node,
// so neither keeps the other alive; disposed from its own script, once the engine has gone.
TEST_F(JsEnvTest, DisposalLetsGoOfTheHostObjectsItsScriptHeld) {
  // Closes the ring under test: the environment's script keeps the node, the node owns this
  // component, and the component owns the environment.
  struct HoldsEnv : cp::engine::Component {
    std::shared_ptr<JsEnv> env;
  };
  loader->modules["game/keep"] = "let kept; export function keep(n) { kept = n; }";
  for (const bool fromItsScript : {false, true}) {
    SCOPED_TRACE(fromItsScript ? "disposed from its own script" : "disposed by the host");
    auto env = std::make_shared<JsEnv>(loader, -1);
    // Watches the environment without owning it, so that expired() at the end shows whether the
    // ring was broken.
    const std::weak_ptr<JsEnv> weak = env;
    auto* node = cp::engine::Scenode::Create("holder");
    node->AddComponent<HoldsEnv>()->env = env;
    // The delegate's signature is declared before ExecuteModule asks for a delegate of that type.
    env->UsingAction<cp::engine::Scenode*>();
    env->ExecuteModule<Jaspel::Action<cp::engine::Scenode*>>("game/keep", "keep")(node);
    cp::engine::Engine::Get().DestroyImmediate(node);
    if (!fromItsScript) {
      env->Dispose();
    } else {
      // The callback holds a raw pointer because the environment stores the callback; a shared_ptr
      // here would make the environment keep itself alive and the final check would fail.
      int64_t data =
          env->AddCallback([raw = env.get()](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t) { raw->Dispose(); });
      SetGlobalFunction(env->Isolate(), "disposeFromScript", &Jaspel::StaticCallbacks::JsEnvCallbackWrap, data);
      env->Eval(std::string("__kwjsRegisterTickHandler(() => disposeFromScript());"));
      // Tick runs the script handler, which calls back into the host and disposes the environment
      // while its own script is still on the stack.
      env->Tick();
      ASSERT_TRUE(env->IsDisposed());
      JsEnv other(loader, -1);
      other.Tick();  // the disposed engine goes now that its script has returned
    }
    // Drops the test's own reference, the last one outside the ring. Disposal must have let go of
    // the node by now for the weak pointer to expire.
    env.reset();
    EXPECT_TRUE(weak.expired());
  }
}

TEST_F(JsEnvTest, DisposeRunsOnceAndLaterUseFails) {
    JsEnv env(loader, -1);
    int disposals = 0;
    // Handlers add up (the built-in dispose hook of an outside engine is one): a failing one does not stop the next.
    env.AddDisposeHandler([] { throw std::runtime_error("hook broke"); });
    env.AddDisposeHandler([&] { ++disposals; });
    env.Dispose();
    // The second call must do nothing: the counter stays at 1.
    env.Dispose();
    EXPECT_EQ(disposals, 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "JsEnv OnDispose failed: hook broke"));
    EXPECT_TRUE(env.IsDisposed());
    EXPECT_EQ(env.Isolate(), nullptr);
    try {
        env.Tick();
        // Without this line a Tick that returns normally would pass the test unnoticed.
        FAIL() << "Tick after Dispose";
    } catch (const Jaspel::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "JsEnv had disposed!");
    }
}

TEST_F(JsEnvTest, FailingBuiltinModuleFreesTheSlotAndTheEngine) {
    loader->modules["jaspel/events.mjs"] = "throw new Error('events broke');";
    // A constructor that throws gets no destructor call, so JsEnv has to give back its slot and
    // engine itself. Repeating the failure shows that nothing piles up: slot 0 is empty after each
    // round.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            JsEnv env(loader, -1);
            FAIL() << "construction should fail";
        } catch (const Jaspel::JsException& e) {
            EXPECT_NE(std::string(e.what()).find("events broke"), std::string::npos);
        }
        EXPECT_EQ(JsEnv::FromIndex(0), nullptr);
    }
    // With the replacement gone, the loader serves the real built-in module again and construction
    // succeeds in slot 0.
    loader->modules.erase("jaspel/events.mjs");
    JsEnv env(loader, -1);
    EXPECT_EQ(env.Index(), 0);
}

TEST_F(JsEnvTest, ThrowingModuleSurfacesItsMessage) {
    loader->modules["thrower"] = "throw new Error('module went wrong');";
    JsEnv env(loader, -1);
    try {
        env.ExecuteModule("thrower");
        FAIL();
    } catch (const Jaspel::JsException& e) {
        EXPECT_NE(std::string(e.what()).find("module went wrong"), std::string::npos);
    }
    // A module that cannot be found raises the same exception type as one that throws.
    EXPECT_THROW(env.ExecuteModule("not-there"), Jaspel::JsException);
}

TEST_F(JsEnvTest, EvalRunsTextAndRefusesNull) {
    JsEnv env(loader, -1);
    EXPECT_NO_THROW(env.Eval(std::string("globalThis.x = 1 + 1;"), "chunk"));
    EXPECT_THROW(env.Eval(std::string("throw new Error('eval failed')"), "chunk"), Jaspel::JsException);
    try {
        // A missing text is a host usage error with its own exception type, unlike the script
        // failure above, which is a JsException.
        env.Eval(std::nullopt, "chunk");
        FAIL();
    } catch (const Jaspel::InvalidProgramException& e) {
        EXPECT_STREQ(e.what(), "eval null string");
    }
}

TEST_F(JsEnvTest, ResolverTable) {
    loader->modules["game/esm"] = "export const x = 1;";
    JsEnv env(loader, -1);
    // The first two names resolve to fixed text that exports a global, with no entry in the map.
    // An unknown module gives no text, yet its debug path is still filled in.
    struct Case {
        const char* id;
        std::optional<std::string> text;
        const char* debugPath;
    } cases[] = {
        {"hostside", "export default globalThis.hostside", "hostside"},
        {"jaspel", "export default globalThis.jaspel", "jaspel"},
        {"game/none", std::nullopt, "game/none"},
        {"game/esm", "export const x = 1;", "game/esm"},
    };
    for (const auto& c : cases) {
        std::string debugPath;
        EXPECT_EQ(env.ResolveModuleContent(c.id, debugPath), c.text) << c.id;
        EXPECT_EQ(debugPath, c.debugPath) << c.id;
    }
}

TEST_F(JsEnvTest, CommonModuleWrapperQuotesTheSpecifier) {
    loader->modules["lib/it's.cjs"] = "module.exports = 1;";
    JsEnv env(loader, -1);
    // Starts non-empty so that the check below can tell that the resolver cleared it.
    std::string debugPath = "x";
    auto text = env.ResolveModuleContent("lib/it's.cjs", debugPath);
    ASSERT_TRUE(text);
    // The specifier ends up inside a single-quoted script string, so its quote must be escaped:
    // it's becomes it\'s. Whitespace is part of the comparison too.
    EXPECT_EQ(*text, "\n" + std::string(20, ' ') + "export default jaspel.require('lib/it\\'s.cjs');\n\n" +
                         std::string(16, ' '));
    EXPECT_EQ(debugPath, "");
}

TEST_F(JsEnvTest, ResolverErrorBecomesAThrowingModuleThatCannotBreakOut) {
    struct ThrowingLoader : MapLoader {
        bool FileExists(const std::string& path) override {
            // Built-in modules are still reported as present, otherwise the environment could not
            // be constructed. The error is raised for other paths only.
            if (path.rfind("jaspel/", 0) == 0) return true;
            throw std::runtime_error("it's \"bad\"\n'); globalThis.pwned = true; ('");
        }
    };
    auto bad = std::make_shared<ThrowingLoader>();
    JsEnv env(bad, -1);
    std::string debugPath;
    // The resolver is a static callback that receives the environment's slot index, not a pointer.
    // Both the specifier and the loader's message carry quotes and script text, to test the
    // escaping of each.
    auto text = Jaspel::StaticCallbacks::ModuleResolverCallback("x'); globalThis.pwned=1;('", env.Index(), debugPath);
    ASSERT_TRUE(text);
    // rfind with position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(text->rfind("throw new Error(", 0), 0u);
    EXPECT_TRUE(log.Contains(LogType::Error, "ModuleResolverWrap hostside exception:it's"));
    // The text runs as one throw with the whole message, and nothing else.
    try {
        env.Eval(*text + "\n;globalThis.after = true;", "chunk");
        FAIL();
    } catch (const Jaspel::JsException& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("resolve module x'); globalThis.pwned=1;(' error: it's \"bad\""), std::string::npos) << what;
    }
    // Neither the specifier nor the message may have run as code, so the global they try to set
    // must still be missing.
    EXPECT_NO_THROW(env.Eval(std::string("if (globalThis.pwned) throw new Error('escaped');"), "chunk"));
}

TEST_F(JsEnvTest, TickHandlersRunInOrderAndAFailureStopsOnlyThatFrame) {
    JsEnv env(loader, -1);
    // Measured first, so that the count below does not depend on how many handlers the built-in
    // modules register.
    size_t builtin = env.TickHandlerCount();  // the timers' own
    env.Eval(std::string(R"(
        globalThis.calls = [];
        globalThis.failNext = 1;
        __kwjsRegisterTickHandler(() => calls.push('a'));
        __kwjsRegisterTickHandler(() => { calls.push('b'); if (failNext-- > 0) throw new Error('b failed'); });
        __kwjsRegisterTickHandler(() => calls.push('c'));
        // Not functions, or not exactly one argument: ignored without an error.
        __kwjsRegisterTickHandler();
        __kwjsRegisterTickHandler(5);
        __kwjsRegisterTickHandler(() => calls.push('x'), () => calls.push('y'));
    )"),
             "chunk");
    // Of the six registrations only the three with exactly one function argument count.
    EXPECT_EQ(env.TickHandlerCount(), builtin + 3);
    try {
        env.Tick();
        FAIL();
    } catch (const Jaspel::JsException& e) {
        EXPECT_NE(std::string(e.what()).find("b failed"), std::string::npos) << e.what();
    }
    // failNext was 1, so b throws in the first frame only. That frame records a and b and skips c;
    // this one records a, b and c, which gives 'ab' + 'abc' = 'ababc'.
    env.Tick();
    env.Eval(std::string("if (calls.join('') !== 'ababc') throw new Error('calls: ' + calls.join(''));"), "check");
}

TEST_F(JsEnvTest, LogExceptionWithoutScriptLogGoesToStdout) {
    JsEnv env(loader, -1);
    // No script log module is in the loader here, so the message must fall back to standard output
    // as well as reach the engine log.
    testing::internal::CaptureStdout();
    env.logException("something failed");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(log.Contains(LogType::Error, "something failed"));
    EXPECT_FALSE(out.empty());
}

TEST_F(JsEnvTest, LogExceptionReachesTheScriptLog) {
    loader->modules["DirIvuZIV"] = envtest::kLogModule;
    JsEnv env(loader, -1);
    env.logException("boom text");
    env.Eval(std::string("if (globalThis.__log.join() !== 'boom text') throw new Error(String(globalThis.__log));"),
             "check");
}

TEST_F(JsEnvTest, ExportOfAnImportingModuleIsCalledThroughADelegate) {
    loader->modules["game/b"] = "export function twice(x) { return 2 * x; }";
    // './b' is resolved against the importing module's folder, which gives game/b.
    loader->modules["game/a"] = "import { twice } from './b'; export function add(x, y) { return twice(x) + y; }";
    JsEnv env(loader, -1);
    env.UsingFunc<int32_t, int32_t, int32_t>();
    auto add = env.ExecuteModule<Jaspel::Delegate<int32_t(int32_t, int32_t)>>("game/a", "add");
    ASSERT_TRUE(add);
    // twice(20) + 2 = 42 shows that the import was linked and both arguments arrived in order.
    EXPECT_EQ(add(20, 2), 42);
    // The same export asked again is the same host delegate.
    EXPECT_TRUE(add == (env.ExecuteModule<Jaspel::Delegate<int32_t(int32_t, int32_t)>>("game/a", "add")));
    // An export that does not exist gives an empty delegate and does not throw.
    EXPECT_FALSE((env.ExecuteModule<Jaspel::Action<std::string>>("game/a", "missing")));
    // An empty export name asks for the module namespace itself.
    EXPECT_TRUE(env.ExecuteModule<std::shared_ptr<Jaspel::JSObject>>("game/a", ""));
}

TEST_F(JsEnvTest, ModuleNamespaceNeedsAScriptObjectType) {
    JsEnv env(loader, -1);
    // Construction may log module lookups of its own; clearing them leaves only what the call
    // below adds.
    log.Clear();
    try {
        env.ExecuteModule<Jaspel::Action<>>("game/a", "");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "T must be Jaspel.JSObject when getting the module namespace");
    }
    // The type is checked before any loading starts. That is also why game/a need not exist in the
    // loader here.
    EXPECT_FALSE(log.Contains(LogType::Info, "ResolveModuleContent"));
}

TEST_F(JsEnvTest, ExportOfAThrowingModuleFailsWithTheScriptMessage) {
    // f is hoisted and exists before the throw, yet the caller must get the module's error and not
    // a delegate.
    loader->modules["game/bad"] = "export function f() {} throw new Error('cannot load me');";
    JsEnv env(loader, -1);
    try {
        env.ExecuteModule<Jaspel::Action<>>("game/bad", "f");
        FAIL();
    } catch (const Jaspel::JsException& e) {
        EXPECT_NE(std::string(e.what()).find("cannot load me"), std::string::npos) << e.what();
    }
}

TEST_F(JsEnvTest, ScriptErrorInADelegateReachesTheScriptLogOnce) {
    loader->modules["DirIvuZIV"] = envtest::kLogModule;
    loader->modules["game/f"] = "export function fail() { throw new Error('delegate broke'); }";
    JsEnv env(loader, -1);
    auto fail = env.ExecuteModule<Jaspel::Action<>>("game/f", "fail");
    EXPECT_THROW(fail(), Jaspel::JsException);
    // The error is thrown to the host caller and also written to the script log, and exactly one
    // entry may result.
    env.Eval(std::string("if (__log.length !== 1 || !__log[0].includes('delegate broke')) throw new Error(String(__log));"),
             "check");
}

TEST_F(JsEnvTest, FailingScriptLogDoesNotRecurse) {
    loader->modules["DirIvuZIV"] = "export function writeLog(t) { throw new Error('log is broken'); }";
    JsEnv env(loader, -1);
    testing::internal::CaptureStdout();
    // writeLog itself throws. Its failure goes to standard output while the original message still
    // reaches the engine log; passing it back to the script log would loop.
    env.logException("first failure");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("log is broken"), std::string::npos);
    EXPECT_TRUE(log.Contains(LogType::Error, "first failure"));
}

TEST_F(JsEnvTest, WaitingForADebuggerWithoutInspectorDoesNotHang) {
    // Holds the port for as long as this object lives, so it has to be created before the
    // environment tries to listen.
    cdptest::TakenPort taken;
    JsEnv env(loader, taken.port());  // the port is taken: no inspector
    EXPECT_FALSE(env.HasInspector());
    env.WaitDebugger();
    EXPECT_TRUE(log.Contains(LogType::Info, "OBX1B431 debugPort != -1"));
    EXPECT_TRUE(log.Contains(LogType::Warning, "WaitDebugger: no inspector"));
    auto pending = env.WaitDebuggerAsync();
    env.Tick();
    // A wait of zero seconds only polls the future. With no inspector it stays unsettled, even
    // after a tick.
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
}

TEST_F(JsEnvTest, WaitDebuggerReturnsOnceADebuggerAttaches) {
    // The temporary ends with this statement, leaving a port number for the environment to listen
    // on.
    uint16_t port = cdptest::TakenPort().port();
    JsEnv env(loader, port);
    ASSERT_TRUE(env.HasInspector());
    auto pending = env.WaitDebuggerAsync();
    env.Tick();
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    cdptest::Debugger debugger;
    // The client needs its own thread, because WaitDebugger blocks this one and the inspector
    // answers from within that wait.
    auto attach = cp::testing::OnThread([&] {
      auto list = cp::secrets::ParseJson(cdptest::Get(port, "/json/list", "localhost").body);
      std::string url = list.at(0).at("webSocketDebuggerUrl");
      debugger.Connect(port, url.substr(url.find('/', 5)));
      return debugger.Call("Runtime.runIfWaitingForDebugger");
    });
    env.WaitDebugger();  // the inspector answers from inside this wait
    EXPECT_TRUE(attach.get().contains("result"));
    env.Tick();
    // The future is settled by the tick after the debugger attached. The assertion comes before
    // get(), which would block on an unsettled future.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(pending.get());
    debugger.Close();
    env.Dispose();
}

TEST_F(JsEnvTest, ReleasingADelegateKeepsTheSameFunctionAsTickHandler) {
    loader->modules["game/tick"] = R"(
        globalThis.n = 0;
        export function handler() { globalThis.n++; }
        __kwjsRegisterTickHandler(handler);
    )";
    JsEnv env(loader, -1);
    {
        // The inner scope drops the host's delegate before the release, while the tick handler
        // list still refers to the same script function.
        auto same = env.ExecuteModule<Jaspel::Action<>>("game/tick", "handler");
        same();
    }
    env.ReleaseFunctionsAndObjects();
    env.Tick();
    env.Tick();
    // One direct call and two ticks make 3. A smaller number would mean that the release also took
    // away the tick handler.
    env.Eval(std::string("if (n !== 3) throw new Error('n = ' + n);"), "check");
}

TEST_F(JsEnvTest, LoadTypeFindsKnownTypesByScriptName) {
    JsEnv env(loader, -1);
    // Makes the type known to the binding first, so that the script can then find it by name.
    env.Binding().Types().GetTypeId(Jaspel::TypeOf<cp::engine::Scenode>());
    env.Eval(std::string(R"(
        if (typeof __kwjsLoadType('cp.engine.Scenode') !== 'function') throw new Error('no class');
        if (__kwjsLoadType('cp.engine.NoSuchType') !== undefined) throw new Error('unknown type found');
        if (__kwjsLoadType(42) !== undefined) throw new Error('a number names no type');
        if (typeof hostside.cp.engine.Scenode !== 'function') throw new Error('hostside misses it');
    )"),
             "check");
}

TEST_F(JsEnvTest, HostsideTellsNamespacesFromUnknownNames) {
    // Rt.* are declared for the reflection path by the reflection tests of this program.
    JsEnv env(loader, -1);
    env.Binding().Types().GetTypeId(Jaspel::TypeOf<cp::engine::Scenode>());
    const std::string unknown = " is neither a host type nor a namespace";
    // Each row pairs an expression with its result as text, or with "raised " and the error
    // message. Box$1 is the script spelling of Rt.Box`1, since a backtick cannot stand in a script
    // identifier.
    const std::pair<const char*, std::string> cases[] = {
        {"typeof hostside.Rt.Calc", "function"},
        {"typeof hostside.Rt.Box$1", "function"},
        {"hostside.Rt.Calc === hostside.Rt.Calc", "true"},
        {"typeof hostside.Rt", "object"},
        {"typeof hostside.cp.engine", "object"},
        {"typeof hostside.cp.engine.Scenode", "function"},
        {"hostside.Rt.NoSuchType.Foo", "raised hostside.Rt.NoSuchType" + unknown},
        {"hostside.Rt.NoSuchType()", "raised hostside.Rt.NoSuchType" + unknown},
        {"new hostside.Rt.NoSuchType()", "raised hostside.Rt.NoSuchType" + unknown},
        {"hostside.cp.enigne.Scenode", "raised hostside.cp.enigne" + unknown},
        {"hostside.NoSuchRoot.Rt.Calc", "raised hostside.NoSuchRoot" + unknown},
        {"hostside.Rt.Cal.Foo", "raised hostside.Rt.Cal" + unknown},  // a prefix of a type's name is none
    };
    for (const auto& [expr, expected] : cases) {
        SCOPED_TRACE(expr);
        try {
            // The script keeps only the text between "hostside exception:" and ",stack:", so the
            // comparison ignores the wrapper's prefix and the stack. The outer braces keep got
            // local to this round, since all rows share one environment.
            env.Eval("{ let got; try { got = String(" + std::string(expr) +
                         "); } catch (e) { got = 'raised ' + e.message.replace(/^.*hostside exception:/, '')"
                         ".split(',stack:')[0]; }"
                         "if (got !== '" + expected + "') throw new Error('got ' + got); }",
                     "case");
        } catch (const std::exception& e) {
            // Recorded and not rethrown, so the remaining rows still run.
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(JsEnvTest, GenericTypesAndMethodsThroughTheBuiltInHelpers) {
    // Rt.Box`1 and Rt.Calc are declared for the reflection path by the reflection tests of this program.
    JsEnv env(loader, -1);
    // The generic helper and the lookup by full name must return the very same class, so they are
    // compared by identity. echo is called with an explicit receiver because it is taken out of
    // its class.
    env.Eval(std::string(R"(
        const Int = jaspel.loadType('int');
        const Box = jaspel.$generic(hostside.Rt.Box$1, Int);
        if (Box !== jaspel.loadType('Rt.Box`1[int]')) throw new Error('not the instantiation');
        if (new Box(4).Get() !== 4) throw new Error('box');
        const echo = jaspel.$genericMethod(hostside.Rt.Calc, 'Echo', Int);
        if (echo.call(new hostside.Rt.Calc(), 5) !== 'int 5') throw new Error('echo');
        if (jaspel.getNestedTypes('Rt.Outer').Length !== 1) throw new Error('nested');
    )"),
             "check");
}

TEST_F(JsEnvTest, HostErrorInAGlobalFunctionIsLoggedAndRaisedInTheScript) {
    loader->modules["DirIvuZIV"] = envtest::kLogModule;
    JsEnv env(loader, -1);
    // AddCallback returns the number that JsEnvCallbackWrap later uses to find this lambda; the
    // wrapper also turns the host exception into a script error.
    int64_t data = env.AddCallback([](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t) {
        throw Jaspel::InvalidOperationException("failing is not available");
    });
    SetGlobalFunction(env.Isolate(), "failing", &Jaspel::StaticCallbacks::JsEnvCallbackWrap, data);
    env.Eval(std::string(R"(
        let caught = '';
        try { failing(); } catch (e) { caught = String(e.message); }
        if (!caught.startsWith('JsEnvCallbackWrap hostside exception:failing is not available,stack:'))
            throw new Error('caught: ' + caught);
        if (__log.length !== 1 || __log[0] !== caught) throw new Error('log: ' + __log);
    )"),
             "check");
    EXPECT_TRUE(log.Contains(LogType::Error, "JsEnvCallbackWrap hostside exception:failing"));
}

// An out-of-memory in a timer fails that frame once; the next frame's timers and the clock still run.
TEST_F(JsEnvTest, AnOutOfMemoryFailsOneFrameAndTheNextRuns) {
    JsEnv env(loader, -1);
    // 8 << 20 is 8388608, small enough for the endless array to fill quickly. The limit is set
    // after construction.
    SetHeapLimit(uint64_t{8} << 20);
    env.Eval(std::string("globalThis.ran = 0;"
                         "setTimeout(() => { const a = []; for (;;) a.push({ n: a.length }); }, 0);"
                         "setTimeout(() => ++ran, 0);"
                         "setInterval(() => ++ran, 0);"));
    // The timer's failure is logged and does not leave Tick as an exception.
    env.Tick();
    EXPECT_TRUE(log.Contains(LogType::Error, "out of memory")) << "the failing timer is reported";
    for (int frame = 0; frame < 3; ++frame) env.Tick();
    // Asks for at least 2 rather than an exact count, so the result does not depend on which
    // timers still ran in the failing frame.
    env.Eval(std::string("if (ran < 2) throw new Error('timers stopped after the out-of-memory: ' + ran)"));
    // The limit is not tied to env, so it is reset before later tests run.
    SetHeapLimit(0);
}

TEST_F(JsEnvTest, TimersFollowTheEngineClockSoVirtualTimeMovesThem) {
    auto clock = std::make_unique<cp::engine::VirtualClock>(30);
    // The engine takes ownership of the clock below; this pointer stays usable only while the
    // engine keeps that clock.
    auto* virtualClock = clock.get();
    cp::engine::Engine::Get().SetClock(std::move(clock));
    JsEnv env(loader, -1);
    env.Eval(std::string("globalThis.fired = false; setTimeout(() => { fired = true; }, 5000);"));
    env.Tick();
    env.Eval(std::string("if (fired) throw new Error('too early');"));
    // 5.0 seconds equals the timer's 5000 milliseconds. The timer still needs the following tick
    // to fire.
    virtualClock->AdvanceRealtime(5.0);  // no real time passes
    env.Tick();
    env.Eval(std::string("if (!fired) throw new Error('virtual time did not move the timer');"));
}
