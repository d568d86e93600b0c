// The inspector's console evaluations against a real engine and a WebSocket debugger of the test's own: side
// effects refused, time limits, termination, promises, redeclarations, syntax checks, previews, by-value results
// and the console lines kept for a debugger that comes later.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "Fixture.h"
#include "helpers/CdpClient.h"
#include "helpers/OnThread.h"
#include "platform/jaspel/jaspel.h"
#include "platform/secrets/Json.h"

namespace {

using cdptest::Debugger;
using cdptest::Get;
using cdptest::json;
using cdptest::kWait;
using namespace std::chrono_literals;

// The log callbacks capture nothing, so they reach the running fixture's lines through this
// pointer.
std::vector<std::string>* gLog = nullptr;
// Atomic because the debugger's side runs on a thread of its own while the engine's callbacks read
// or write these flags and counts.
std::atomic<int> gHostCalls{0};
std::atomic<bool> gPaused{false};
std::atomic<bool> gStopWanted{false};

using jaspeltest::ReadSource;

class InspectorConsole : public jaspeltest::EngineTest {
 protected:
  void SetUp() override {
    gLog = &log;
    // Installed before the engine and the inspector exist, since the port is read from a logged
    // line further down. All three log callbacks share this one function.
    auto keep = [](const char* t, int32_t n) { gLog->emplace_back(t, static_cast<size_t>(n)); };
    SetLogCallback(keep, keep, keep);
    EngineTest::SetUp();
    gHostCalls = 0;
    SetGlobalFunction(
        engine, "hostCount", [](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t, int64_t) { ++gHostCalls; }, 0);
    // The real console script from the source tree, run before the inspector is created, so the
    // tests exercise the same console module as the program.
    modules.texts["jaspel/log.mjs"] = ReadSource("content/jaspel/log.js");
    JaspelResult* r = ExecuteModule(engine, "jaspel/log.mjs", nullptr);
    ASSERT_NE(r, nullptr) << LastError();
    ResetResult(r);
    ASSERT_TRUE(CreateInspector(engine, 0));
    const std::string listening = "ws://127.0.0.1:";
    // The test learns the port from the address the inspector logs. stoi stops at the first
    // character that is not a digit, so a path behind the port does no harm. Without such a line
    // port stays 0 and the setup fails.
    for (const auto& line : log)
      if (size_t at = line.find(listening); at != std::string::npos)
        port = static_cast<uint16_t>(std::stoi(line.substr(at + listening.size())));
    ASSERT_NE(port, 0);
    // This state exists before a debugger attaches. After it, list.at(3) really pushes, while each
    // keeps a reference to the genuine forEach; both are used to try to slip past the side effect
    // check.
    Run("Array.prototype.at = Array.prototype.push;"  // the game replaces a built-in that only reads
        "globalThis.each = Array.prototype.forEach;"
        "globalThis.x = 1; globalThis.list = [1, 2]; globalThis.counter = {n: 0};"
        "globalThis.bump = function () { globalThis.x = x + 1; return x; };"
        "globalThis.total = function (a) { let s = 0; for (const v of a) s += v; return s; };"
        "globalThis.spin = function () { for (;;) {} };");
  }
  // The connection closes while the engine still exists. The log callbacks go only after the
  // engine, and gLog last, because a line logged during destruction still writes through it.
  void TearDown() override {
    debugger.Close();
    EngineTest::TearDown();
    SetLogCallback(nullptr, nullptr, nullptr);
    gLog = nullptr;
  }

  // The debugger's side on a thread of its own while the main thread ticks the inspector and runs promise jobs.
  template <typename F>
  auto Ticking(F&& f) {
    // The call needs both threads: f blocks until the reply is there, and the reply only comes
    // while this thread ticks. After 4 * kWait the ticking ends, but get() still waits for f to
    // return.
    auto done = cp::testing::OnThread(std::forward<F>(f));
    auto until = std::chrono::steady_clock::now() + 4 * kWait;
    while (done.wait_for(1ms) != std::future_status::ready && std::chrono::steady_clock::now() < until) {
      InspectorTick(engine);
      LogicTick(engine);
    }
    return done.get();
  }
  // Finds the debugger's path from the inspector's target list, connects, and enables the Runtime
  // domain. Each step blocks on the inspector, so each one goes through Ticking.
  void Attach() {
    std::string path = Ticking([&] {
      auto list = cp::secrets::ParseJson(Get(port, "/json/list", "127.0.0.1:" + std::to_string(port)).body);
      std::string url = list.at(0).at("webSocketDebuggerUrl");
      return url.substr(url.find('/', 5));
    });
    Ticking([&] {
      debugger.Connect(port, path);
      return 0;
    });
    Ticking([&] { return debugger.Call("Runtime.enable"); });
  }
  // params is taken by value, so a shared constant such as readOnly can be passed again and again
  // without collecting expressions.
  json Evaluate(const std::string& expression, json params = json::object()) {
    params["expression"] = expression;
    return Ticking([&] { return debugger.Call("Runtime.evaluate", params); });
  }

  std::vector<std::string> log;
  uint16_t port = 0;
  Debugger debugger;
};

// What an evaluation's reply says: "refused", "timeout", "terminated", "exception: ..." or the value as JSON.
std::string Outcome(const json& reply) {
  if (reply.is_null()) return "no reply";
  // A protocol error means that the request itself was turned down. An exception thrown by the
  // script arrives inside result instead.
  if (reply.contains("error")) return "error: " + cp::secrets::DumpJson(reply["error"]);
  const json& r = reply["result"];
  if (r.contains("exceptionDetails")) {
    const json& details = r["exceptionDetails"];
    std::string text = details.value("text", "");
    std::string description = details.contains("exception") ? details["exception"].value("description", "") : "";
    // A prefix test: a refused side effect surfaces as an EvalError. An expression throwing an
    // EvalError of its own would read as "refused" too.
    if (description.rfind("EvalError", 0) == 0) return "refused";
    if (description.find("timed out") != std::string::npos) return "timeout";
    if (text == "Execution was terminated") return "terminated";
    return "exception: " + text + " " + description;
  }
  // Objects come without a value, and so does undefined, so these are named by their type: a
  // promise that is not awaited gives "object".
  return r["result"].contains("value") ? cp::secrets::DumpJson(r["result"]["value"]) : r["result"].value("type", "?");
}

TEST_F(InspectorConsole, EvaluationsWithoutSideEffectsReadButNeverWrite) {
  Attach();
  const json readOnly = {{"throwOnSideEffect", true}, {"timeout", 5000}};
  struct Case {
    const char* expression;
    json params;
    const char* outcome;
  } cases[] = {
      {"globalThis.x = x + 1", readOnly, "refused"},
      {"x = 5", readOnly, "refused"},
      {"delete globalThis.x", readOnly, "refused"},
      {"bump()", readOnly, "refused"},  // a write in a function it calls
      {"list.push(3)", readOnly, "refused"},
      {"Array.prototype.push.call(list, 3)", readOnly, "refused"},
      {"Reflect.apply(hostCount, null, [])", readOnly, "refused"},  // host functions, however reached
      {"[0].map(hostCount)", readOnly, "refused"},
      {"'a'.replace('a', hostCount)", readOnly, "refused"},
      {"Object.assign(counter, {n: 1})", readOnly, "refused"},
      {"[[1]].forEach(Array.prototype.push, list)", readOnly, "refused"},  // a writing built-in as a callback
      {"[counter].forEach(Object.freeze)", readOnly, "refused"},
      {"[[list, 3]].forEach(Function.prototype.call, Array.prototype.push)", readOnly, "refused"},
      {"[0].map(Array.prototype.push.bind(list))", readOnly, "refused"},
      {"list.at(3)", readOnly, "refused"},
      {"each.call([[1]], Array.prototype.push, list)", readOnly,
       "refused"},  // held since before the check  // a built-in the game replaced before the debugger came
      {"[0, 1, ''].filter(Boolean).length + [1, 2].map((v) => v * 2)[1]", readOnly, "5"},
      {"'abc'.replace('b', (m) => m.toUpperCase())", readOnly, R"("aBc")"},
      {"hostCount()", readOnly, "refused"},
      {"console.log('seen')", readOnly, "refused"},
      {"Promise.resolve().then(() => { globalThis.x = 9; })", readOnly, "refused"},
      {"(async () => 1)()", readOnly, "refused"},
      {"var fresh = 1", readOnly, "refused"},
      {"x + 1", readOnly, "2"},
      {"Math.max(x, 5) + [1, 2, 3].map((v) => v * 2).join('')", readOnly, R"("5246")"},
      {"total(list)", readOnly, "3"},  // its own locals and a loop are fine
      {"'abc'.toUpperCase() + JSON.stringify({k: x, l: list.slice(1)})", readOnly, R"("ABC{\"k\":1,\"l\":[2]}")"},
      {"Object.keys(counter).length + new Map().size + [...'ab'].length", readOnly, "3"},
      {"(() => { const o = {}; let n = 0; while (n < 3) ++n; return n; })()", readOnly, "3"},
      {"for (;;) {}", {{"throwOnSideEffect", true}, {"timeout", 100}}, "timeout"},
      {"spin()", {{"timeout", 100}}, "timeout"},
      {"x * 2", {{"timeout", 60000}}, "2"},
      {"x", {{"timeout", -1}}, R"(error: {"code":-32602,"message":"timeout: non-negative number expected"})"},
  };
  // The cases share one engine and run in order, so the later results also show that the earlier
  // writes did not happen: "x + 1" is 2 only while x is still 1, and total(list) is 3 only while
  // list is [1, 2].
  for (const Case& c : cases) EXPECT_EQ(Outcome(Evaluate(c.expression, c.params)), c.outcome) << c.expression;
  EXPECT_EQ(Run("JSON.stringify([x, list, counter, typeof fresh])"), R"([1,[1,2],{"n":0},"undefined"])");
  // The refused Object.freeze callback left counter unfrozen, and the check left the game's
  // forEach in place as the same function object.
  EXPECT_EQ(Run("[Array.prototype.forEach === each, Object.isFrozen(counter)].join()"), "true,false");
  // Counts entries into the host function itself, so a call that was refused only after it had run
  // would show here.
  EXPECT_EQ(gHostCalls.load(), 0);
  for (const std::string& line : log) EXPECT_EQ(line.find("seen"), std::string::npos) << line;
  // Without the check the same writes happen.
  EXPECT_EQ(Outcome(Evaluate("bump()")), "2");
}

TEST_F(InspectorConsole, TerminateExecutionOrTheDebuggerLeavingEndsARunningEvaluation) {
  Attach();
  // Both requests go out before either reply is awaited. The loop cannot answer by itself, so
  // waiting for the first reply before sending the second would leave nothing to end it.
  auto replies = Ticking([&] {
    int evaluation = debugger.Send("Runtime.evaluate", {{"expression", "for (;;) {}"}});
    int terminate = debugger.Send("Runtime.terminateExecution");
    return std::make_pair(debugger.Reply(evaluation), debugger.Reply(terminate));
  });
  EXPECT_EQ(Outcome(replies.first), "terminated");
  EXPECT_TRUE(replies.second.contains("result")) << replies.second;
  EXPECT_EQ(Outcome(Evaluate("x")), "1");  // and the next one runs

  // No reply is awaited here: the connection closes with spin() possibly still running, and that
  // alone has to bring the engine back.
  Ticking([&] {
    debugger.Send("Runtime.evaluate", {{"expression", "spin()"}});
    debugger.Close();
    return 0;
  });
  bool gone = false;
  // InspectorTick returns false once no debugger is attached. The loop allows about five seconds,
  // 500 rounds of 10 ms.
  for (int i = 0; i < 500 && !gone; ++i, std::this_thread::sleep_for(10ms)) gone = !InspectorTick(engine);
  EXPECT_TRUE(gone);
  EXPECT_EQ(Run("x"), "1");
}

// The host's watchdog stands still while a script is paused: a loop typed while paused counts as running, so the
// host's stop ends it, and the paused script with it.
TEST_F(InspectorConsole, ALoopTypedWhilePausedEndsAtItsTimeoutOrWhenTheHostStopsIt) {
  SetPauseCallback([](bool paused) { gPaused = paused; });
  // Returning true lets the script go on. A wanted stop therefore takes effect only when gPaused
  // is false, so the last loop below can end only if the pause callback reports running while it
  // is evaluated.
  SetInterruptCallback([] { return gPaused.load() || !gStopWanted.load(); });
  // These callbacks are not tied to the fixture's engine. The destructor resets them on each way
  // out of the test, a failed ASSERT included, so that later tests do not inherit a stop.
  struct Restore {
    ~Restore() {
      SetInterruptCallback(nullptr);
      SetPauseCallback(nullptr);
      gStopWanted = false;
      gPaused = false;
    }
  } restore;
  Attach();
  Ticking([&] { return debugger.Call("Debugger.enable"); });
  std::atomic<bool> asking{false}, done{false};
  // Asks again every 10 ms, because a single request could arrive before the typed loop has
  // started.
  std::thread requester([&] {
    while (!done) {
      if (asking) RequestInterrupt();
      std::this_thread::sleep_for(10ms);
    }
  });
  // Not through Ticking: the main thread is needed for Run below and stays inside it while the
  // script is paused, so the debugger's side has to proceed alone.
  auto side = cp::testing::OnThread([&] {
    std::vector<std::string> out;
    json paused = debugger.Event("Debugger.paused");
    // The empty result then fails the size check at the end, instead of the code below reading
    // fields of a missing event.
    if (paused.is_null()) return out;
    std::string frame = paused["params"]["callFrames"][0]["callFrameId"];
    auto onFrame = [&](json params) {
      params["callFrameId"] = frame;
      return Outcome(debugger.Call("Debugger.evaluateOnCallFrame", params));
    };
    out.push_back(onFrame({{"expression", "for (;;) {}"}, {"timeout", 100}}));
    out.push_back(onFrame({{"expression", "local + 1"}}));
    // local is a constant 41. The refused assignment must leave it so, which the next line
    // confirms: 41 * 2 + total([1]) = 83.
    out.push_back(onFrame({{"expression", "local = 5"}, {"throwOnSideEffect", true}}));
    out.push_back(onFrame({{"expression", "local * 2 + total([1])"}, {"throwOnSideEffect", true}}));
    // Set before asking, so that the first interrupt requested already finds the stop wanted. The
    // other way round, that interrupt could find nothing to stop.
    gStopWanted = true;  // the run has to end: the host stops what runs
    asking = true;
    out.push_back(onFrame({{"expression", "for (;;) {}"}}));
    return out;
  });
  std::string completion = Run("(function () { const local = 41; debugger; return local; })()");
  auto outcomes = side.get();
  done = true;
  // Joined before the first ASSERT: returning from the test with a joinable std::thread would end
  // the whole process.
  requester.join();
  ASSERT_EQ(outcomes.size(), 5u);
  EXPECT_EQ(outcomes[0], "timeout");
  EXPECT_EQ(outcomes[1], "42");
  EXPECT_EQ(outcomes[2], "refused");
  EXPECT_EQ(outcomes[3], "83");
  EXPECT_EQ(outcomes[4], "terminated");
  // The stop reaches beyond the typed loop. The paused function does not return 41 but ends with
  // the host's error, which Run hands back as exception text.
  EXPECT_NE(completion.find("script stopped by the host"), std::string::npos) << completion;
}

TEST_F(InspectorConsole, ConsoleEvaluations) {
  Attach();
  // Promises awaited: settled ones at once, pending ones once their jobs ran.
  EXPECT_EQ(Outcome(Evaluate("Promise.resolve(7)", {{"awaitPromise", true}})), "7");
  // Awaiting null leaves the promise pending until its jobs have run, which the LogicTick in
  // Ticking takes care of.
  EXPECT_EQ(Outcome(Evaluate("(async () => { await null; return 8; })()", {{"awaitPromise", true}})), "8");
  // Only the first 24 characters are compared, since the description goes on with the rest of the
  // error's text.
  EXPECT_EQ(Outcome(Evaluate("Promise.reject(new Error('no'))", {{"awaitPromise", true}})).substr(0, 24),
            "exception: Uncaught Erro");
  EXPECT_EQ(Outcome(Evaluate("Promise.resolve(7)")), "object");

  // A console's declarations can be entered again.
  const json repl = {{"replMode", true}};
  EXPECT_EQ(Outcome(Evaluate("let a = 1", repl)), "undefined");
  EXPECT_EQ(Outcome(Evaluate("let a = 2; class K { f() { return a; } }", repl)), "undefined");
  EXPECT_EQ(Outcome(Evaluate("class K { f() { return a * 10; } }\nnew K().f()", repl)), "20");
  // Redeclaring is allowed from one entry to the next, not within a single one, where it stays an
  // error.
  EXPECT_EQ(Outcome(Evaluate("let q = 1; let q = 2", repl)).substr(0, 20), "exception: Uncaught ");
  EXPECT_EQ(Outcome(Evaluate("const c = 1", repl)), "undefined");
  EXPECT_EQ(Outcome(Evaluate("const c = 2; c * 10", repl)), "20");
  // Awaiting at the top level: the completion once the promise settles; its declarations are kept.
  EXPECT_EQ(Outcome(Evaluate("const w = await Promise.resolve(5);\nlet [v] = [await w];\nw + v", repl)), "10");
  // w is still 5 from the entry before, and the class declared after the await is visible in the
  // same entry, so 5 + "function" gives the text.
  EXPECT_EQ(Outcome(Evaluate("await null; class J {}\nw + typeof J", repl)), R"("5function")");
  EXPECT_EQ(Outcome(Evaluate("await (async () => { throw new Error('late'); })()", repl)).substr(0, 24),
            "exception: Uncaught Erro");

  // By value without running the object's own code; what cannot be copied is an error.
  json byValue = Evaluate(
      "({n: 1, list: [1, undefined, () => 1], toJSON() { globalThis.ran = 1; return 'j'; },"
      " get g() { globalThis.ran = 2; return 3; }})",
      {{"returnByValue", true}});
  // undefined and the function become null inside the array. toJSON and the accessor are left out,
  // and ran staying undefined shows that neither was called.
  EXPECT_EQ(byValue["result"]["result"]["value"], cp::secrets::ParseJson(R"({"n": 1, "list": [1, null, null]})"))
      << byValue;
  EXPECT_EQ(Run("typeof ran"), "undefined");
  // The first object contains itself, and the second would need a billion elements. Both have to
  // give an error rather than endless or huge output.
  for (const char* uncopyable :
       {"const loop = {}; loop.self = loop; loop", "const sparse = []; sparse.length = 1e9; sparse"})
    EXPECT_EQ(Evaluate(uncopyable, {{"returnByValue", true}})["error"]["code"], -32000) << uncopyable;

  // Previews: the first properties, accessors named but not run.
  json previewed = Evaluate("({a: 1, b: 'two', c: [1], get d() { globalThis.ran = 3; }, e: null, f: 6})",
                            {{"generatePreview", true}});
  const json& preview = previewed["result"]["result"]["preview"];
  ASSERT_TRUE(preview.is_object()) << previewed;
  // The object has six properties and the preview holds five, so f is cut off and overflow says
  // so.
  EXPECT_TRUE(preview["overflow"].get<bool>());
  ASSERT_EQ(preview["properties"].size(), 5u);
  // Preview values are text even for numbers, hence "1" in quotes.
  EXPECT_EQ(preview["properties"][0], cp::secrets::ParseJson(R"({"name": "a", "type": "number", "value": "1"})"));
  EXPECT_EQ(preview["properties"][1]["value"], "two");
  EXPECT_EQ(preview["properties"][2]["subtype"], "array");
  EXPECT_EQ(preview["properties"][3]["type"], "accessor");
  EXPECT_EQ(preview["properties"][4]["subtype"], "null");
  EXPECT_EQ(Run("typeof ran"), "undefined");
  json array = Evaluate("[10, 20]", {{"generatePreview", true}});
  EXPECT_EQ(array["result"]["result"]["preview"]["properties"].size(), 2u) << array;
  // A map's and a set's entries, read without the game's replaced methods.
  Run("Map.prototype.entries = Set.prototype.values = function () { globalThis.ran = 4; return [][Symbol.iterator](); "
      "}");
  json map = Evaluate("new Map([['k', 1], [{o: 1}, 'v']])", {{"generatePreview", true}});
  const json& mapEntries = map["result"]["result"]["preview"]["entries"];
  ASSERT_EQ(mapEntries.size(), 2u) << map;
  EXPECT_EQ(mapEntries[0]["key"]["description"], "k");
  EXPECT_EQ(mapEntries[0]["value"]["description"], "1");
  EXPECT_EQ(mapEntries[0]["value"]["type"], "number");
  EXPECT_EQ(mapEntries[1]["key"]["description"], "Object");
  json set = Evaluate("new Set([1, 2, 3, 4, 5, 6])", {{"generatePreview", true}});
  // Six elements, of which five are shown: the same limit as for properties. The last one shown is
  // 5.
  EXPECT_EQ(set["result"]["result"]["preview"]["entries"].size(), 5u) << set;
  EXPECT_TRUE(set["result"]["result"]["preview"]["overflow"].get<bool>());
  EXPECT_EQ(set["result"]["result"]["preview"]["entries"][4]["value"]["description"], "5");
  // Would be "number" had the preview gone through the replaced entries or values, which set ran
  // to 4.
  EXPECT_EQ(Run("typeof ran"), "undefined");
  Run("console.log({logged: true})");  // a console's arguments always come with one
  json call = Ticking([&] { return debugger.Event("Runtime.consoleAPICalled"); });
  EXPECT_EQ(call["params"]["args"][0]["preview"]["properties"][0]["name"], "logged") << call;

  // Syntax checks run nothing.
  struct Check {
    const char* expression;
    int line;  // -1: no error
  } checks[] = {{"globalThis.compiled = 1", -1}, {"1 +", 0}, {"\n\nlet = = 1", 2}, {"let a = 1", -1}};
  for (const Check& c : checks) {
    json reply = Ticking([&] {
      return debugger.Call(
          "Runtime.compileScript",
          {{"expression", c.expression}, {"sourceURL", ""}, {"persistScript", false}, {"executionContextId", 1}});
    });
    ASSERT_TRUE(reply.contains("result")) << reply;
    if (c.line < 0) {
      EXPECT_FALSE(reply["result"].contains("exceptionDetails")) << c.expression << reply;
    } else {
      EXPECT_EQ(reply["result"]["exceptionDetails"]["lineNumber"], c.line) << c.expression << reply;
      EXPECT_EQ(reply["result"]["exceptionDetails"]["exception"]["className"], "SyntaxError");
    }
  }
  // The first check assigns this global, so it would exist if compiling had also run the text.
  EXPECT_EQ(Run("typeof compiled"), "undefined");
  // Asking for the script to be kept is turned down as an invalid parameter, not silently ignored.
  json kept = Ticking([&] {
    return debugger.Call("Runtime.compileScript", {{"expression", "1"}, {"sourceURL", ""}, {"persistScript", true}});
  });
  EXPECT_EQ(kept["error"]["code"], -32602);

  json heap = Ticking([&] { return debugger.Call("Runtime.getHeapUsage"); });
  EXPECT_GT(heap["result"]["usedSize"].get<double>(), 0);
  EXPECT_GE(heap["result"]["totalSize"].get<double>(), heap["result"]["usedSize"].get<double>());
}

TEST_F(InspectorConsole, LinesLoggedBeforeTheDebuggerCameAreReplayedBounded) {
  Run("for (let i = 0; i < 1100; ++i) console.log('early', i); console.warn('last')");
  Attach();
  std::vector<json> lines;
  for (const json& m : Ticking([&] { return debugger.Received(); }))
    if (m.value("method", "") == "Runtime.consoleAPICalled") lines.push_back(m["params"]);
  // 1100 lines and the warning make 1101, and the latest 1000 are kept. The oldest 101, "early 0"
  // to "early 100", are dropped, so the first one replayed is "early 101".
  ASSERT_EQ(lines.size(), 1000u);
  // The two arguments of console.log arrive joined into a single string.
  EXPECT_EQ(lines.front()["args"][0]["value"], "early 101");
  EXPECT_EQ(lines.front()["type"], "log");
  EXPECT_EQ(lines.back()["args"][0]["value"], "last");
  EXPECT_EQ(lines.back()["type"], "warning");
  // Discarded, they are not replayed to the next debugger.
  Ticking([&] { return debugger.Call("Runtime.discardConsoleEntries"); });
  debugger.Close();
  // Ticks until the inspector has noticed that the first debugger left, for at most 500 rounds of
  // 2 ms, before the next one connects.
  for (int i = 0; i < 500 && InspectorTick(engine); ++i) std::this_thread::sleep_for(2ms);
  Debugger next;
  std::string path = Ticking([&] {
    auto list = cp::secrets::ParseJson(Get(port, "/json/list", "127.0.0.1:" + std::to_string(port)).body);
    std::string url = list.at(0).at("webSocketDebuggerUrl");
    return url.substr(url.find('/', 5));
  });
  Ticking([&] {
    next.Connect(port, path);
    return next.Call("Runtime.enable");
  });
  json replayed = Ticking([&] {
    // Absence can only be observed for a limited time: null means that no console line came within
    // 300 ms after Runtime.enable was answered.
    return next.Take([](const json& m) { return m.value("method", "") == "Runtime.consoleAPICalled"; }, 300ms);
  });
  EXPECT_TRUE(replayed.is_null()) << replayed;
}

}  // namespace
