// The built-in script modules under content/jaspel, run in the host's order on a real engine, with a small
// host of the test's own: tick handlers, a loader object, a type lookup and a log sink.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "platform/jaspel/jaspel.h"

namespace {

// State shared between a test and the callbacks it registers. Those are plain function pointers
// that cannot capture the fixture, so they reach this object through gHost.
struct Host {
  JaspelIsolate* engine = nullptr;
  std::map<std::string, std::string> files;  // the loader's files (ES and CommonJS modules)
  std::map<std::string, int> reads;
  std::vector<JaspelFunction*> tickHandlers;
  std::vector<std::pair<int, std::string>> log;
  std::string resolved, debugPath;
  int32_t loaderClass = -1, pointClass = -1, listClass = -1;
};
// Set before the engine is created and cleared after it is destroyed, because log and script
// callbacks use it without a null check.
Host* gHost = nullptr;

using jaspeltest::ReadSource;

// Copies an argument's text by its length, so embedded zero characters survive. An argument that
// gives no text becomes an empty string.
std::string Arg(JaspelIsolate* e, JaspelCallInfo* info, int i) {
  int32_t n = 0;
  const char* s = GetStringFromValue(e, GetArgumentValue(info, i), &n, false);
  return s ? std::string(s, static_cast<size_t>(n)) : std::string();
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test must come first: the sizes are unsigned, so a tail longer than the text would
  // make the subtraction wrap.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The environment's resolution rules in miniature: built-in globals, CommonJS wrappers, loader files.
const char* ResolveBuiltin(const char* id, int32_t idLen, int32_t, const char** debugPath, int32_t* debugPathLen,
                           int32_t* textLen) {
  std::string spec(id, static_cast<size_t>(idLen));
  Host& h = *gHost;
  if (spec == "hostside" || spec == "jaspel") {
    // The generated module exports the existing global, so an import and the global name give the
    // very same object.
    h.resolved = "export default globalThis." + spec;
  } else if (spec.rfind("jaspel/", 0) == 0 && EndsWith(spec, ".mjs")) {
    // The id "jaspel/timer.mjs" loses its last 4 characters and is read from
    // "content/jaspel/timer.js". An empty read counts as not found.
    h.resolved = ReadSource("content/" + spec.substr(0, spec.size() - 4) + ".js");
    if (h.resolved.empty()) return nullptr;
  } else if (EndsWith(spec, ".cjs")) {
    // A CommonJS file is not handed over as module text. The import gets a small ES module that
    // calls jaspel.require, so importing and requiring share one cache.
    h.resolved = "\n                    export default jaspel.require('" + spec + "');\n\n                ";
  } else {
    auto it = h.files.find(spec);
    if (it == h.files.end()) return nullptr;
    h.resolved = it->second;
    // Only loader files report a debug path; the other branches leave the caller's output values
    // as they were.
    h.debugPath = "src/" + spec;
    *debugPath = h.debugPath.c_str();
    *debugPathLen = static_cast<int32_t>(h.debugPath.size());
  }
  *textLen = static_cast<int32_t>(h.resolved.size());
  // The pointer leads into the host's string and holds until the next resolution replaces that
  // string. The same goes for the debug path.
  return h.resolved.data();
}

class BuiltinModules : public ::testing::Test {
 protected:
  void SetUp() override {
    gHost = &host;
    // The three sinks store levels 0, 1 and 2, which the tests match with console.log,
    // console.warn and console.error.
    SetLogCallback([](const char* t, int32_t n) { gHost->log.emplace_back(0, std::string(t, static_cast<size_t>(n))); },
                   [](const char* t, int32_t n) { gHost->log.emplace_back(1, std::string(t, static_cast<size_t>(n))); },
                   [](const char* t, int32_t n) { gHost->log.emplace_back(2, std::string(t, static_cast<size_t>(n))); });
    e = host.engine = CreateJSEngine();
    ASSERT_NE(e, nullptr);
    SetModuleResolver(e, ResolveBuiltin, 0);
    InstallHost();
    // The host functions are installed before this loop because the modules call them while
    // loading. The first module that fails ends SetUp with its name and error.
    for (const char* m : {"init", "log", "hostside", "events", "timer", "promises", "polyfill", "cjsload", "modular"}) {
      JaspelResult* r = ExecuteModule(e, (std::string("jaspel/") + m + ".mjs").c_str(), nullptr);
      ASSERT_NE(r, nullptr) << m << ": " << LastError();
      ResetResult(r);
    }
  }
  void TearDown() override {
    // The engine goes first, while the log sinks and gHost still work, so anything it reports on
    // the way out has somewhere to go. The check covers a SetUp that failed to create it.
    if (e) DestroyJSEngine(e);
    SetLogCallback(nullptr, nullptr, nullptr);
    gHost = nullptr;
  }

  void InstallHost() {
    SetGlobalFunction(
        e, "__kwjsRegisterTickHandler",
        [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t len, int64_t) {
          // Any other argument count or type is ignored, so a wrong registration shows up as a
          // missing handler in the tests.
          if (len == 1 && GetJsValueType(e, GetArgumentValue(info, 0), false) == JASPEL_FUNCTION)
            gHost->tickHandlers.push_back(GetFunctionFromValue(e, GetArgumentValue(info, 0), false));
        },
        0);
    host.loaderClass = _RegisterClass(e, -1, "Loader", nullptr, nullptr, 0);
    RegisterFunction(
        e, host.loaderClass, "FileExists", false,
        [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
          ReturnBoolean(e, info, gHost->files.count(Arg(e, info, 0)) > 0);
        },
        0);
    RegisterFunction(
        e, host.loaderClass, "ReadFile", false,
        [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
          std::string path = Arg(e, info, 0);
          // Misses are counted too. The tests read this count to tell a cached module from one
          // that was loaded again.
          ++gHost->reads[path];
          auto it = gHost->files.find(path);
          if (it == gHost->files.end()) return ReturnNull(e, info);
          std::string debug = "src/" + path;
          // The second argument is a holder that the script passes in. The file text is the return
          // value, and the debug path travels back through the holder.
          SetStringToOutValue(e, GetArgumentValue(info, 1), debug.data(), static_cast<int32_t>(debug.size()));
          ReturnString(e, info, it->second.data(), static_cast<int32_t>(it->second.size()));
        },
        0);
    SetGlobalFunction(
        e, "__kwjsGetLoader",
        [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
          // The handle is a fixed number, so each call gives the script the same loader object.
          ReturnObject(e, info, gHost->loaderClass, 2);
        },
        0);
    host.pointClass = _RegisterClass(e, -1, "Demo.Point", nullptr, nullptr, 0);
    // Scripts cannot write the backtick in a dotted name, so they ask for List$1 and the lookup
    // arrives here as "Demo.List`1".
    host.listClass = _RegisterClass(e, -1, "Demo.List`1", nullptr, nullptr, 0);
    SetGlobalFunction(
        e, "__kwjsLoadType",
        [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
          std::string name = Arg(e, info, 0);
          // An unknown name sets no return value, so the script gets undefined.
          if (name == "Demo.Point") ReturnClass(e, info, gHost->pointClass);
          if (name == "Demo.List`1") ReturnClass(e, info, gHost->listClass);
        },
        0);
    SetGlobalFunction(
        e, "__kwjsCheckNamespace",
        [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
          std::string name = Arg(e, info, 0);
          if (name == "Demo") return ReturnBoolean(e, info, true);
          // The second argument chooses how a miss is reported: when true it throws, otherwise the
          // answer is false. The pointer is tested first because the argument may be left out.
          if (GetArgumentValue(info, 1) && GetBooleanFromValue(e, GetArgumentValue(info, 1), false)) {
            std::string text = "no " + name;
            return ThrowException(e, text.data(), static_cast<int32_t>(text.size()));
          }
          ReturnBoolean(e, info, false);
        },
        0);
  }

  // One host frame: promise jobs and destructors, then the tick handlers.
  void Tick() {
    LogicTick(e);
    // ASSERT_NE returns from Tick alone, so a failing handler skips the later handlers but the
    // calling test goes on.
    for (JaspelFunction* f : host.tickHandlers) ASSERT_NE(InvokeJSFunction(f, false), nullptr);
  }

  // Runs a script and gives its result as text. A failed script comes back as "<exception> " plus
  // the error, so tests can search both outcomes the same way. The text is copied before
  // ResetResult because it belongs to the result.
  std::string Run(const std::string& code) {
    JaspelResult* r = Eval(e, code.data(), static_cast<int32_t>(code.size()), "chunk");
    if (!r) return "<exception> " + LastError();
    int32_t n = 0;
    const char* s = GetStringFromResult(r, &n);
    std::string out = s ? std::string(s, static_cast<size_t>(n)) : "<null>";
    ResetResult(r);
    return out;
  }

  std::string LastError() {
    int32_t n = 0;
    // The length comes back separately, so the text is copied by count and not up to a zero
    // character.
    const char* t = GetLastExceptionInfo(e, &n);
    return std::string(t, static_cast<size_t>(n));
  }

  bool Logged(int level, const std::string& part) {
    for (auto& [l, text] : host.log)
      if (l == level && text.find(part) != std::string::npos) return true;
    return false;
  }

  Host host;
  JaspelIsolate* e = nullptr;
};

TEST_F(BuiltinModules, GlobalsAndConsoleReachTheHostLog) {
  EXPECT_EQ(Run("[global === globalThis, typeof jaspel.$ref, typeof hostside].join()"), "true,function,object");
  Run("console.log('hello', 1, {a: [2]}); console.warn('careful'); console.error(new Error('bad'))");
  EXPECT_TRUE(Logged(0, "hello 1 {\"a\":[2]}"));
  EXPECT_TRUE(Logged(1, "careful"));
  EXPECT_TRUE(Logged(2, "Error: bad"));
}

TEST_F(BuiltinModules, HolderCarriesHostOutValues) {
  host.files["x.txt"] = "text";
  // ReadFile returns "text" and writes "src/x.txt" over 'before' in the holder; $set then stores
  // 5, which the value property shows.
  EXPECT_EQ(Run("const r = jaspel.$ref('before'); const t = jaspel.getLoader().ReadFile('x.txt', r);"
                "[t, jaspel.$unref(r), (jaspel.$set(r, 5), r.value)].join()"),
            "text,src/x.txt,5");
}

TEST_F(BuiltinModules, HostsideFindsTypesByDottedName) {
  // Comparing two lookups with === shows that the same class object comes back each time.
  EXPECT_EQ(Run("String(hostside.Demo.Point === hostside.Demo.Point && typeof hostside.Demo.Point === 'function')"),
            "true");
  EXPECT_EQ(Run("String(hostside.Demo.List$1 !== undefined && typeof hostside.Demo.List$1 === 'function')"), "true");
  EXPECT_EQ(Run("typeof hostside.Demo"), "object");
  // The message is the one thrown by the host's namespace check, so it names the first part that
  // could not be found. It is stored on globalThis so that the last expression can return it.
  EXPECT_EQ(Run("try { hostside.Demo.Nothing.Here; } catch (e) { globalThis.m = e.message; } m"), "no Demo.Nothing");
  EXPECT_EQ(Run("import('hostside').then(m => globalThis.same = m.default === hostside); 0"), "0");
  // The import settles in a promise job, so its result is not visible until the tick has run.
  LogicTick(e);
  EXPECT_EQ(Run("String(same)"), "true");
}

TEST_F(BuiltinModules, TimersRunOnTheTickHandler) {
  // The timer module registered its one handler during SetUp; the timers below all hang on it.
  ASSERT_EQ(host.tickHandlers.size(), 1u);
  Run("globalThis.seen = [];"
      "setTimeout(() => seen.push('b'), 0); setTimeout((x) => seen.push(x), 0, 'c');"
      "const gone = setTimeout(() => seen.push('cleared'), 0); clearTimeout(gone);"
      "setTimeout(() => { throw new Error('timer broke'); }, 0);"
      "setTimeout(() => seen.push('later'), 1e6);"
      "globalThis.ticks = 0; globalThis.iv = setInterval(() => { if (++ticks === 3) clearInterval(iv); }, 1);");
  // Even a delay of 0 waits for the next tick and never fires inside setTimeout.
  EXPECT_EQ(Run("seen.join()"), "");
  Tick();
  EXPECT_EQ(Run("seen.join()"), "b,c");
  // The timer that throws is reported as an error, and the interval set after it still gets to
  // run.
  EXPECT_TRUE(Logged(2, "timer broke"));
  // This test uses real time, so it sleeps 2 ms a round for the 1 ms interval and gives up after
  // 200 rounds.
  for (int i = 0; i < 200 && Run("String(ticks)") != "3"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Tick();
  }
  EXPECT_EQ(Run("String(ticks)"), "3");
  // The interval cleared itself from inside its own callback. One more tick shows that the count
  // stays at 3.
  Tick();
  EXPECT_EQ(Run("seen.join() + ':' + ticks"), "b,c:3");
}

TEST_F(BuiltinModules, UnhandledRejectionsAreReportedAtTheTick) {
  Run("Promise.reject(new Error('nobody caught me')); Promise.reject(1).catch(() => {});");
  Tick();
  EXPECT_TRUE(Logged(2, "nobody caught me"));
  // Once a handler is registered it receives the reason itself, here the string 'mine'.
  Run("globalThis.got = ''; jaspel.onUnhandledRejection((r) => { got = String(r); }); Promise.reject('mine')");
  Tick();
  EXPECT_EQ(Run("got"), "mine");
  // f is added twice but the first emit calls it once, so n is 1. After off, the second emit
  // leaves it alone. An event without handlers is no error, and a handler that throws is logged.
  EXPECT_EQ(Run("jaspel.emit('none'); let n = 0; const f = () => n++; jaspel.on('e', f); jaspel.on('e', f);"
                "jaspel.on('e', () => { throw new Error('handler broke'); }); jaspel.emit('e'); jaspel.off('e', f);"
                "jaspel.emit('e'); String(n)"),
            "1");
  EXPECT_TRUE(Logged(2, "handler broke"));
}

TEST_F(BuiltinModules, RequireLoadsCommonJsWithCacheAndClearModuleCache) {
  // The two files require each other. a sets early before it asks for b, so b sees a half-filled
  // exports object with 'A' in it, and both() gives 'A' + 'A'.
  host.files["lib/a.cjs"] =
      "exports.early = 'A'; const b = require('./b.cjs'); exports.both = () => 'A' + b.fromA; module.exports.b = b;";
  host.files["lib/b.cjs"] = "const a = require('./a'); exports.fromA = a.early; exports.name = __filename;";
  host.files["lib/data.json"] = "{\"k\": [1, 2]}";
  host.files["lib/bad.cjs"] = "exports.x = 1;\nnull.boom;";
  host.files["main.mjs"] = "import a from 'lib/a.cjs'; export default a.both() + ':' + a.b.name;";
  JaspelResult* r = ExecuteModule(e, "main.mjs", "default");
  ASSERT_NE(r, nullptr) << LastError();
  int32_t n = 0;
  const char* s = GetStringFromResult(r, &n);
  EXPECT_EQ(std::string(s, static_cast<size_t>(n)), "AA:lib/b.cjs");
  ResetResult(r);
  EXPECT_EQ(Run("String(jaspel.require('lib/a.cjs') === jaspel.require('lib/a.cjs'))"), "true");
  EXPECT_EQ(Run("String(jaspel.require('lib/data.json').k[1])"), "2");
  // The file was imported once and required several times, with and without its extension, yet it
  // was read a single time.
  EXPECT_EQ(host.reads["lib/a.cjs"], 1);
  std::string failure = Run("jaspel.require('lib/bad.cjs')");
  EXPECT_NE(failure.find("TypeError"), std::string::npos) << failure;
  EXPECT_NE(failure.find("src/lib/bad.cjs:2"), std::string::npos) << "the module's own path in the stack: " << failure;
  EXPECT_NE(Run("jaspel.require('lib/missing')").find("module not found: lib/missing"), std::string::npos);

  Run("global.clearModuleCache()");
  EXPECT_EQ(Run("jaspel.require('lib/a.cjs').both()"), "AA");
  // Clearing the cache makes the next require read the file again, so the count goes from 1 to 2.
  EXPECT_EQ(host.reads["lib/a.cjs"], 2);
  r = ExecuteModule(e, "main.mjs", nullptr);
  ASSERT_NE(r, nullptr) << LastError();
  ResetResult(r);
}

TEST_F(BuiltinModules, DisposeClearsTimers) {
  Run("globalThis.fired = false; setTimeout(() => { fired = true; }, 0)");
  JaspelResult* r = ExecuteModule(e, "jaspel/dispose.mjs", "default");
  ASSERT_NE(r, nullptr) << LastError();
  // The function handle is taken before the result is reset and stays valid after it.
  JaspelFunction* dispose = GetFunctionFromResult(r);
  ResetResult(r);
  ASSERT_NE(InvokeJSFunction(dispose, false), nullptr);
  // The timer was due at once, so this tick would have fired it if dispose had left it in place.
  Tick();
  EXPECT_EQ(Run("String(fired)"), "false");
}

TEST_F(BuiltinModules, BuiltinsHaveOneIdAndTheJaspelGlobalStaysAsItIs) {
  Run("globalThis.imported = ''; import('jaspel/init').then(() => imported += 'init,', (e) => imported += e);"
      "import('jaspel/timer.js').then(() => imported += 'timer', (e) => imported += e); 0");
  LogicTick(e);
  EXPECT_EQ(Run("imported"), "init,timer");
  // Without an extension or with .js, the id leads to the module already loaded as .mjs. A second
  // run would have registered a second handler.
  EXPECT_EQ(host.tickHandlers.size(), 1u) << "the timer module ran once";
  // In sloppy mode the writes are dropped without an error: the two functions stay and mine is
  // never added. Strict mode turns the same write into a TypeError.
  EXPECT_EQ(Run("jaspel.require = null; jaspel.getLoader = 1; jaspel.mine = 2;"
                "[typeof jaspel.require, typeof jaspel.getLoader, typeof jaspel.mine].join()"),
            "function,function,undefined");
  EXPECT_NE(Run("'use strict'; jaspel.require = null").find("TypeError"), std::string::npos);
}

TEST_F(BuiltinModules, CommonJsErrorsNameTheirFileLineAndColumn) {
  host.files["lib/first.cjs"] = "null.boom;";
  host.files["lib/syntax.cjs"] = "exports.a = 1;\nexports.b = (;";
  std::string first = Run("jaspel.require('lib/first.cjs')");
  // Whatever wraps the file's code must add neither a line nor a column before it, or the error
  // would not be at 1:1.
  EXPECT_NE(first.find("@src/lib/first.cjs:1:1\n"), std::string::npos) << "line 1 is not shifted: " << first;
  std::string syntax = Run("jaspel.require('lib/syntax.cjs')");
  EXPECT_NE(syntax.find("SyntaxError"), std::string::npos) << syntax;
  EXPECT_NE(syntax.find("\n@src/lib/syntax.cjs:2:"), std::string::npos) << syntax;
}

// The host clock in milliseconds. It is a global because the clock callback cannot capture.
double gNow = 0;

TEST_F(BuiltinModules, TimersFollowTheHostClock) {
  SetClockCallback([] { return gNow; });
  Run("globalThis.fired = []; setTimeout(() => fired.push('a'), 1000); setInterval(() => fired.push('i'), 400)");
  Tick();
  EXPECT_EQ(Run("fired.join()"), "");
  gNow = 999;
  Tick();
  // The interval was due at 400 and 800 but fires just once at 999, so missed runs are not made
  // up.
  EXPECT_EQ(Run("fired.join()"), "i");
  gNow = 1000;
  Tick();
  // The interval fires again only 1 ms later, so its next due time is not counted from the late
  // firing at 999. The timeout was set first and runs first.
  EXPECT_EQ(Run("fired.join()"), "i,a,i");
  // The callback is set without naming an engine, so it is taken back here to keep later tests on
  // the real clock.
  SetClockCallback(nullptr);
}

}  // namespace
