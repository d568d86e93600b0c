// The inspector against a real engine, with a debugger of the test's own: a Beast WebSocket client whose
// reader thread queues what the inspector sends. The engine only runs on the test's main thread, so the
// debugger's side runs on a second thread while the main thread ticks the inspector or runs a script that pauses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <boost/asio/read.hpp>
#include "Fixture.h"
#include "helpers/CdpClient.h"
#include "platform/jaspel/InspectorServer.h"
#include "platform/jaspel/jaspel.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using cdptest::Debugger;
using cdptest::Get;
using cdptest::HttpAnswer;
using cdptest::json;
using cdptest::kWait;
using namespace std::chrono_literals;

// The sample game module: line numbers below count from 0, as the protocol does.
const char* const kSample =
    "export function add(a, b) {\n"       // 0
    "  const sum = a + b;\n"              // 1
    "  return sum * 2;\n"                 // 2
    "}\n"                                 // 3
    "export function run(x) {\n"          // 4
    "  let y = x + 1;\n"                  // 5
    "  const r = add(y, 10);\n"           // 6
    "  console.log('result', r, {y});\n"  // 7
    "  return r;\n"                       // 8
    "}\n"                                 // 9
    "globalThis.run = run;\n";            // 10

struct State {
  std::vector<std::string> log;
};
State* gState = nullptr;

// Holds `count` TCP connections to 127.0.0.1:port in a child process (whose descriptors are its own) until
// Release; only system calls run in the child.
class ConnectionHolder {
 public:
  ConnectionHolder(uint16_t port, int count) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(release[1]);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(port);
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      for (int i = 0; i < count; ++i) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(1);
      }
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      while (read(release[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char c = 0;
    held_ = child_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    release_ = release[1];
  }
  ~ConnectionHolder() { Release(); }
  bool Held() const { return held_; }
  void Release() {
    if (release_ >= 0) close(std::exchange(release_, -1));
    if (child_ > 0) waitpid(std::exchange(child_, -1), nullptr, 0);
  }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool held_ = false;
};

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Ends the test binary when `Done` is not called within `limit`: a call that never returns would hang the run.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds limit, const char* what)
      : thread_([this, limit, what] {
          std::unique_lock lock(mutex_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
            fprintf(stderr, "watchdog: %s did not return\n", what);
            _exit(3);
          }
        }) {}
  ~Watchdog() { Done(); }
  void Done() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

std::string ReadSource(const std::string& rel) {
  std::ifstream in(std::string(CP_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Inspector : public jaspeltest::EngineTest {
 protected:
  void SetUp() override {
    gState = &state;
    auto keep = [](const char* t, int32_t n) { gState->log.emplace_back(t, static_cast<size_t>(n)); };
    SetLogCallback(keep, keep, keep);
    EngineTest::SetUp();
    modules.texts["jaspel/log.mjs"] = ReadSource("content/jaspel/log.js");
    modules.texts["game/sample.mjs"] = kSample;
    Module("jaspel/log.mjs");
    ASSERT_TRUE(CreateInspector(engine, 0));
    const std::string listening = "ws://127.0.0.1:";
    for (const auto& line : state.log)
      if (size_t at = line.find(listening); at != std::string::npos)
        port = static_cast<uint16_t>(std::stoi(line.substr(at + listening.size())));
    ASSERT_NE(port, 0);
    Module("game/sample.mjs");
  }
  void TearDown() override {
    debugger.Close();
    EngineTest::TearDown();
    SetLogCallback(nullptr, nullptr, nullptr);
    gState = nullptr;
  }

  void Module(const char* id) {
    JaspelResult* r = ExecuteModule(engine, id, nullptr);
    ASSERT_NE(r, nullptr) << id << ": " << LastError();
    ResetResult(r);
  }

  // Runs the debugger's side on a thread of its own while the main thread ticks the inspector.
  template <typename F>
  auto Ticking(F&& f) {
    auto done = std::async(std::launch::async, std::forward<F>(f));
    auto until = std::chrono::steady_clock::now() + 2 * kWait;
    while (done.wait_for(1ms) != std::future_status::ready && std::chrono::steady_clock::now() < until)
      InspectorTick(engine);
    return done.get();
  }
  // Runs `script` on the main thread while the debugger's side (on its own thread) handles the pause.
  template <typename F>
  auto WhilePaused(const std::string& script, F&& f, std::string* completion = nullptr) {
    auto side = std::async(std::launch::async, std::forward<F>(f));
    std::string r = Run(script);
    if (completion) *completion = r;
    return side.get();
  }

  std::string Path() {
    auto list = json::parse(Get(port, "/json/list", "127.0.0.1:" + std::to_string(port)).body);
    std::string url = list.at(0).at("webSocketDebuggerUrl");
    return url.substr(url.find('/', 5));
  }
  void Attach(bool enable = true) {
    std::string path = Ticking([&] { return Path(); });
    Ticking([&] {
      debugger.Connect(port, path);
      return 0;
    });
    if (!enable) return;
    Ticking([&] { return debugger.Call("Runtime.enable"); });
    Ticking([&] { return debugger.Call("Debugger.enable"); });
  }
  std::string SampleId() {
    for (const json& m : debugger.Received())
      if (m.value("method", "") == "Debugger.scriptParsed" && m["params"]["url"] == "game/sample.mjs")
        return m["params"]["scriptId"];
    return "";
  }
  json Breakpoint(int line) {
    return Ticking([&] {
      return debugger.Call("Debugger.setBreakpointByUrl", {{"url", "game/sample.mjs"}, {"lineNumber", line}});
    });
  }
  // The names and values of a scope object (or any object) on the paused side.
  static std::map<std::string, json> Properties(Debugger& d, const std::string& objectId) {
    std::map<std::string, json> out;
    json reply = d.Call("Runtime.getProperties", {{"objectId", objectId}, {"ownProperties", true}});
    for (const json& p : reply["result"]["result"]) out[p["name"]] = p.value("value", json());
    return out;
  }

  State state;
  uint16_t port = 0;
  Debugger debugger;
};

TEST(InspectorHost, OnlyLoopbackNamesPass) {
  struct Case {
    const char* host;
    bool loopback;
  } cases[] = {{"localhost", true},
               {"LOCALHOST:9229", true},
               {"127.0.0.1:9229", true},
               {"127.1.2.3", true},
               {"[::1]:9229", true},
               {"[::1]", true},
               {"evil.example", false},
               {"evil.example:9229", false},
               {"localhost.evil.example", false},
               {"192.168.1.2:9229", false},
               {"", false},
               {"localhost:", false},
               {"localhost:92x9", false},
               {"[::1", false},
               {"127.0.0.1:9229:1", false}};
  for (const Case& c : cases) EXPECT_EQ(cp::jaspel::IsLoopbackHost(c.host), c.loopback) << c.host;
}

TEST_F(Inspector, APortThatCannotBeHadFailsTheInspectorOnly) {
  JaspelIsolate* other = CreateJSEngine();
  ASSERT_NE(other, nullptr);
  state.log.clear();
  EXPECT_FALSE(CreateInspector(other, port));  // taken by the first engine's inspector
  EXPECT_FALSE(CreateInspector(other, -1));
  EXPECT_FALSE(CreateInspector(other, 65536));
  EXPECT_FALSE(CreateInspector(engine, 0));  // one inspector an engine
  EXPECT_EQ(state.log.size(), 4u);
  EXPECT_FALSE(InspectorTick(other));
  DestroyJSEngine(other);
  // Destroyed with its engine, the inspector gives its port back.
  DestroyJSEngine(engine);
  engine = CreateJSEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(CreateInspector(engine, port));
}

TEST_F(Inspector, DiscoveryNamesTheTargetAndRefusesForeignHosts) {
  std::string self = "127.0.0.1:" + std::to_string(port);
  auto answers = Ticking([&] {
    return std::vector<HttpAnswer>{
        Get(port, "/json/list", self), Get(port, "/json/version", "localhost"), Get(port, "/json?t=1", self),
        Get(port, "/json/list", "evil.example:" + std::to_string(port)), Get(port, "/elsewhere", self)};
  });
  ASSERT_EQ(answers[0].status, 200);
  json list = json::parse(answers[0].body);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["webSocketDebuggerUrl"], "ws://" + self + "/" + list[0]["id"].get<std::string>());
  EXPECT_EQ(answers[1].status, 200);
  EXPECT_EQ(json::parse(answers[1].body)["Protocol-Version"], "1.3");
  EXPECT_EQ(answers[2].status, 200);
  EXPECT_EQ(answers[3].status, 403);
  EXPECT_EQ(answers[4].status, 404);

  // The WebSocket upgrade checks the Host header too, and a second debugger waits its turn.
  std::string path = Ticking([&] { return Path(); });
  bool foreignRefused = Ticking([&] {
    asio::io_context io;
    websocket::stream<tcp::socket> ws(io);
    tcp::resolver resolver(io);
    asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    beast::error_code ec;
    ws.handshake("rebound.example", path, ec);
    return static_cast<bool>(ec);
  });
  EXPECT_TRUE(foreignRefused);
  Attach(false);
  bool secondRefused = Ticking([&] {
    Debugger second;
    try {
      second.Connect(port, path);
    } catch (const std::exception&) {
      return true;
    }
    return false;
  });
  EXPECT_TRUE(secondRefused);
}

TEST_F(Inspector, TickReportsADebuggerOnceItSaysToRun) {
  EXPECT_FALSE(InspectorTick(engine));
  Attach();
  EXPECT_FALSE(InspectorTick(engine));
  Ticking([&] { return debugger.Call("Runtime.runIfWaitingForDebugger"); });
  EXPECT_TRUE(InspectorTick(engine));
  debugger.Close();
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i, std::this_thread::sleep_for(2ms)) gone = !InspectorTick(engine);
  EXPECT_TRUE(gone);
}

TEST_F(Inspector, ScriptsAreAnnouncedWithTheirModuleIdsAndSources) {
  Attach();
  std::string id = SampleId();
  ASSERT_FALSE(id.empty());
  json source = Ticking([&] { return debugger.Call("Debugger.getScriptSource", {{"scriptId", id}}); });
  EXPECT_EQ(source["result"]["scriptSource"], kSample);
  // A module compiled later is announced when it is parsed.
  modules.texts["game/late.mjs"] = "export const late = 1;\n";
  Module("game/late.mjs");
  json parsed = Ticking([&] {
    return debugger.Take([](const json& m) {
      return m.value("method", "") == "Debugger.scriptParsed" && m["params"]["url"] == "game/late.mjs";
    });
  });
  ASSERT_FALSE(parsed.is_null());
  EXPECT_EQ(parsed["params"]["endLine"], 1);  // "export const late = 1;\n" ends on an empty second line
  EXPECT_EQ(parsed["params"]["endColumn"], 0);
  json missing = Ticking([&] { return debugger.Call("Debugger.getScriptSource", {{"scriptId", "999"}}); });
  EXPECT_EQ(missing["error"]["code"], -32000);
}

TEST_F(Inspector, ABreakpointStopsWithFramesLocalsAndEvaluation) {
  Attach();
  json bp = Breakpoint(1);
  ASSERT_EQ(bp["result"]["locations"].size(), 1u) << bp;
  EXPECT_EQ(bp["result"]["locations"][0]["lineNumber"], 1);
  struct Seen {
    json paused, locals, product, afterStep, stepLocals;
  };
  std::string completion;
  Seen seen = WhilePaused(
      "run(1)",
      [&] {
        Seen s;
        s.paused = debugger.Event("Debugger.paused");
        if (s.paused.is_null()) return s;
        const json& top = s.paused["params"]["callFrames"][0];
        s.locals = json(Properties(debugger, top["scopeChain"][0]["object"]["objectId"]));
        s.product = debugger.Call("Debugger.evaluateOnCallFrame",
                                  {{"callFrameId", top["callFrameId"]}, {"expression", "a * b"}});
        debugger.Send("Debugger.stepOver");
        s.afterStep = debugger.Event("Debugger.paused");
        if (!s.afterStep.is_null()) {
          const json& frame = s.afterStep["params"]["callFrames"][0];
          s.stepLocals = json(Properties(debugger, frame["scopeChain"][0]["object"]["objectId"]));
        }
        debugger.Send("Debugger.resume");
        return s;
      },
      &completion);
  ASSERT_FALSE(seen.paused.is_null());
  const json& frames = seen.paused["params"]["callFrames"];
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0]["functionName"], "add");
  EXPECT_EQ(frames[0]["location"]["lineNumber"], 1);
  EXPECT_EQ(frames[0]["location"]["scriptId"], SampleId());
  EXPECT_EQ(frames[1]["functionName"], "run");
  EXPECT_EQ(frames[1]["location"]["lineNumber"], 6);
  EXPECT_EQ(frames[0]["scopeChain"][0]["type"], "local");
  EXPECT_EQ(seen.paused["params"]["hitBreakpoints"][0], bp["result"]["breakpointId"]);
  EXPECT_EQ(seen.locals["a"]["value"], 2);
  EXPECT_EQ(seen.locals["b"]["value"], 10);
  EXPECT_EQ(seen.product["result"]["result"]["value"], 20);
  ASSERT_FALSE(seen.afterStep.is_null());
  EXPECT_EQ(seen.afterStep["params"]["callFrames"][0]["location"]["lineNumber"], 2);
  EXPECT_EQ(seen.stepLocals["sum"]["value"], 12);
  EXPECT_EQ(completion, "24");
  EXPECT_FALSE(Ticking([&] { return debugger.Event("Debugger.resumed"); }).is_null());

  // Removed, the breakpoint no longer stops the script.
  Ticking([&] { return debugger.Call("Debugger.removeBreakpoint", {{"breakpointId", bp["result"]["breakpointId"]}}); });
  EXPECT_EQ(Run("run(2)"), "26");
}

TEST_F(Inspector, StepIntoEntersTheCallAndStepOutLeavesIt) {
  Attach();
  Breakpoint(6);
  auto where = [](const json& paused) {
    if (paused.is_null()) return std::string("none");
    const json& f = paused["params"]["callFrames"][0];
    return f["functionName"].get<std::string>() + ":" + std::to_string(f["location"]["lineNumber"].get<int>());
  };
  auto stops = WhilePaused("run(1)", [&] {
    std::vector<std::string> out;
    out.push_back(where(debugger.Event("Debugger.paused")));
    debugger.Send("Debugger.stepInto");
    out.push_back(where(debugger.Event("Debugger.paused")));
    debugger.Send("Debugger.stepOut");
    out.push_back(where(debugger.Event("Debugger.paused")));
    debugger.Send("Debugger.resume");
    return out;
  });
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0], "run:6");
  EXPECT_EQ(stops[1], "add:1");
  EXPECT_EQ(stops[2].substr(0, 4), "run:");
}

// Stepping off the end of a callback stops where the game goes on: in the script that called it, after the
// call, or, for a callback that a built-in called for the host (a timer's), at the next script to run; never
// inside the built-in.
TEST_F(Inspector, SteppingOffTheEndOfACallbackStopsWhereTheGameGoesOn) {
  static JaspelFunction* tick = nullptr;
  SetGlobalFunction(
      engine, "__kwjsRegisterTickHandler",
      [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        tick = GetFunctionFromValue(e, GetArgumentValue(info, 0), false);
      },
      0);
  modules.texts["jaspel/init.mjs"] = ReadSource("content/jaspel/init.js");
  modules.texts["jaspel/timer.mjs"] = ReadSource("content/jaspel/timer.js");
  modules.texts["game/hook.mjs"] =
      "export function onHook() {\n"            // 0
      "  const twice = 2 * 21;\n"               // 1
      "  return twice;\n"                       // 2
      "}\n"                                     // 3
      "function relay(f) { return f(); }\n"     // 4
      "export function outer() {\n"             // 5
      "  relay(onHook);\n"                      // 6
      "  return 'outer done';\n"                // 7
      "}\n"                                     // 8
      "function later() { return 'later'; }\n"  // 9
      "globalThis.onHook = onHook;\n"           // 10
      "globalThis.outer = outer;\n"             // 11
      "globalThis.later = later;\n";            // 12
  Module("jaspel/init.mjs");
  Module("jaspel/timer.mjs");
  Module("game/hook.mjs");
  ASSERT_NE(tick, nullptr);
  Attach();
  Ticking([&] { return debugger.Call("Debugger.setBreakpointByUrl", {{"url", "game/hook.mjs"}, {"lineNumber", 2}}); });
  auto where = [](const json& paused) {
    if (paused.is_null()) return std::string("none");
    const json& f = paused["params"]["callFrames"][0];
    return f["url"].get<std::string>() + ":" + f["functionName"].get<std::string>() + ":" +
           std::to_string(f["location"]["lineNumber"].get<int>());
  };
  auto nextStop = [&] {
    json next = debugger.Event("Debugger.paused");
    debugger.Send("Debugger.resume");
    return where(next);
  };
  for (const char* step : {"Debugger.stepOver", "Debugger.stepInto", "Debugger.stepOut"}) {
    SCOPED_TRACE(step);
    auto stepAtBreakpoint = [&] {
      json p = debugger.Event("Debugger.paused");
      debugger.Send(step);
      return where(p);
    };
    // Called through a function that has no step point left after the call: its caller, after the call.
    EXPECT_EQ(WhilePaused("outer()",
                          [&] {
                            stepAtBreakpoint();
                            return nextStop();
                          }),
              "game/hook.mjs:outer:7");
    // Called by the timers' tick: the next script entry, here the game's next call.
    Run("setTimeout(() => onHook(), 0)");
    std::atomic<bool> ticked{false};
    auto side = std::async(std::launch::async, [&] {
      std::vector<std::string> stops{stepAtBreakpoint()};
      // Any stop before the tick returns is a wrong one: noted and resumed.
      while (!ticked) {
        json p = debugger.Take([](const json& m) { return m.value("method", "") == "Debugger.paused"; }, 20ms);
        if (p.is_null()) continue;
        stops.push_back(where(p));
        debugger.Send("Debugger.resume");
      }
      return stops;
    });
    ASSERT_NE(InvokeJSFunction(tick, false), nullptr);
    ticked = true;
    EXPECT_EQ(side.get(), std::vector<std::string>{"game/hook.mjs:onHook:2"});
    EXPECT_EQ(WhilePaused("later()", nextStop), "test.js::0");
  }
}

// A module the resolver read from a file is shown under its file:// URL, so that a debugger finds the file;
// breakpoints by that URL, by a pattern of it and by the module's debug path all stop there. A built-in is
// shown under a URL that names no file.
TEST_F(Inspector, ScriptsReadFromFilesAreShownUnderTheirFileUrls) {
  static JaspelIsolate* resolving = nullptr;
  resolving = engine;
  SetModuleResolver(
      engine,
      [](const char* id, int32_t idLen, int32_t env, const char** debugPath, int32_t* debugPathLen, int32_t* textLen) {
        static const std::string path = "game/on disk";
        const char* text = jaspeltest::Resolve(id, idLen, env, debugPath, debugPathLen, textLen);
        if (std::string(id, static_cast<size_t>(idLen)) == "game/ondisk.mjs") {
          *debugPath = path.c_str();
          *debugPathLen = static_cast<int32_t>(path.size());
          const std::string url = "file:///data/app/on%20disk.js.txt";
          SetModuleUrl(resolving, url.data(), static_cast<int32_t>(url.size()));
        }
        return text;
      },
      0);
  modules.texts["game/ondisk.mjs"] =
      "export function probe(n) {\n"  // 0
      "  return n + 1;\n"             // 1
      "}\n"
      "globalThis.probe = probe;\n";
  Attach();
  Module("game/ondisk.mjs");
  std::map<std::string, std::string> urls;  // scriptId -> url
  // Once it is answered, what was sent before it has arrived too.
  Ticking([&] { return debugger.Call("Runtime.evaluate", {{"expression", "1"}}); });
  for (const json& m : debugger.Received())
    if (m.value("method", "") == "Debugger.scriptParsed") urls[m["params"]["url"]] = m["params"]["scriptId"];
  EXPECT_TRUE(urls.count("file:///data/app/on%20disk.js.txt"));
  EXPECT_TRUE(urls.count("jaspel:log.mjs"));
  EXPECT_FALSE(urls.count("jaspel/log.mjs"));
  EXPECT_TRUE(urls.count("game/sample.mjs"));  // no URL given: the name it was compiled under
  const json asked[] = {{{"url", "file:///data/app/on%20disk.js.txt"}},
                        {{"url", "/data/app/on disk.js.txt"}},
                        {{"urlRegex", "app/on%20disk\\.js\\.txt$"}},
                        {{"url", "game/on disk"}}};
  for (const json& where : asked) {
    SCOPED_TRACE(where.dump());
    json params = where;
    params["lineNumber"] = 1;
    json bp = Ticking([&] { return debugger.Call("Debugger.setBreakpointByUrl", params); });
    ASSERT_EQ(bp["result"]["locations"].size(), 1u) << bp;
    json paused = WhilePaused("probe(1)", [&] {
      json p = debugger.Event("Debugger.paused");
      debugger.Send("Debugger.resume");
      return p;
    });
    ASSERT_FALSE(paused.is_null());
    EXPECT_EQ(paused["params"]["callFrames"][0]["url"], "file:///data/app/on%20disk.js.txt");
    Ticking([&] {
      return debugger.Call("Debugger.removeBreakpoint", {{"breakpointId", bp["result"]["breakpointId"]}});
    });
  }
}

TEST_F(Inspector, ModulesAreAnnouncedAndScopedAsModules) {
  Attach();
  Run("globalThis.classic = 1");
  auto parsed = [&](const std::string& url) {
    return Ticking([&] {
      return debugger.Take(
          [&](const json& m) { return m.value("method", "") == "Debugger.scriptParsed" && m["params"]["url"] == url; });
    });
  };
  EXPECT_EQ(parsed("game/sample.mjs")["params"].value("isModule", false), true);
  EXPECT_EQ(parsed("test.js")["params"].value("isModule", false), false);
  Breakpoint(1);
  json paused = WhilePaused("run(1)", [&] {
    json p = debugger.Event("Debugger.paused");
    debugger.Send("Debugger.resume");
    return p;
  });
  ASSERT_FALSE(paused.is_null());
  std::vector<std::string> types;
  for (const json& scope : paused["params"]["callFrames"][0]["scopeChain"]) types.push_back(scope["type"]);
  EXPECT_EQ(types, (std::vector<std::string>{"local", "module", "script", "global"}));
}

TEST_F(Inspector, SetVariableValueChangesWhatTheScriptReads) {
  Attach();
  Breakpoint(2);  // return sum * 2;
  std::string completion;
  auto replies = WhilePaused(
      "run(1)",
      [&] {
        std::vector<json> out;
        json paused = debugger.Event("Debugger.paused");
        if (paused.is_null()) return out;
        std::string frame = paused["params"]["callFrames"][0]["callFrameId"];
        out.push_back(debugger.Call(
            "Debugger.setVariableValue",
            {{"scopeNumber", 0}, {"variableName", "sum"}, {"newValue", {{"value", 50}}}, {"callFrameId", frame}}));
        out.push_back(debugger.Call(
            "Debugger.setVariableValue",
            {{"scopeNumber", 0}, {"variableName", "nowhere"}, {"newValue", {{"value", 1}}}, {"callFrameId", frame}}));
        out.push_back(debugger.Call(
            "Debugger.setVariableValue",
            {{"scopeNumber", 9}, {"variableName", "sum"}, {"newValue", {{"value", 1}}}, {"callFrameId", frame}}));
        debugger.Send("Debugger.resume");
        return out;
      },
      &completion);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_TRUE(replies[0].contains("result")) << replies[0];
  EXPECT_EQ(completion, "100");
  EXPECT_EQ(replies[1]["error"]["code"], -32000) << replies[1];
  EXPECT_EQ(replies[2]["error"]["code"], -32602) << replies[2];
}

// Run to cursor: the script goes on to the location and stops there once.
TEST_F(Inspector, ContinueToLocationStopsThereOnce) {
  Attach();
  json bp = Breakpoint(1);
  std::string id = SampleId();
  std::string completion;
  json reached = WhilePaused(
      "run(1)",
      [&] {
        if (debugger.Event("Debugger.paused").is_null()) return json();
        json reply = debugger.Call("Debugger.continueToLocation",
                                   {{"location", {{"scriptId", id}, {"lineNumber", 8}, {"columnNumber", 0}}}});
        json p = debugger.Event("Debugger.paused");
        debugger.Send("Debugger.resume");
        return json{reply, p};
      },
      &completion);
  ASSERT_EQ(reached.size(), 2u);
  EXPECT_TRUE(reached[0].contains("result")) << reached[0];
  const json& top = reached[1]["params"]["callFrames"][0];
  EXPECT_EQ(top["functionName"], "run");
  EXPECT_EQ(top["location"]["lineNumber"], 8);
  EXPECT_EQ(completion, "24");
  Ticking([&] { return debugger.Call("Debugger.removeBreakpoint", {{"breakpointId", bp["result"]["breakpointId"]}}); });
  bool stoppedAgain = WhilePaused("run(1)", [&] {
    json p = debugger.Take([](const json& m) { return m.value("method", "") == "Debugger.paused"; }, 300ms);
    if (!p.is_null()) debugger.Send("Debugger.resume");
    return !p.is_null();
  });
  EXPECT_FALSE(stoppedAgain);
  json notPaused = Ticking([&] {
    return debugger.Call("Debugger.continueToLocation", {{"location", {{"scriptId", id}, {"lineNumber", 8}}}});
  });
  EXPECT_EQ(notPaused["error"]["code"], -32000);
}

TEST(InspectorServer, ClosingTheServerSendsTheDebuggerACloseFrame) {
  auto server = std::make_unique<cp::jaspel::InspectorServer>("t", "test");
  std::string error;
  ASSERT_TRUE(server->Listen(0, error)) << error;
  asio::io_context io;
  websocket::stream<tcp::socket> ws(io);
  auto client = std::async(std::launch::async, [&] {
    tcp::resolver resolver(io);
    asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(server->Port())));
    ws.handshake("127.0.0.1", "/t");
    ws.text(true);
    ws.write(asio::buffer(std::string("{}")));
  });
  auto deadline = std::chrono::steady_clock::now() + 4 * kWait;
  while (client.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < deadline)
    server->RunFor(10ms);
  client.get();
  while (!server->Connected() && std::chrono::steady_clock::now() < deadline) server->RunFor(10ms);
  ASSERT_TRUE(server->Connected());
  auto read = std::async(std::launch::async, [&] {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws.read(buffer, ec);
    return ec;
  });
  server.reset();
  EXPECT_EQ(read.get(), websocket::error::closed);
  EXPECT_EQ(ws.reason().code, websocket::close_code::going_away);
}

TEST_F(Inspector, PauseStopsTheNextScriptAtItsFirstStatement) {
  Attach();
  Ticking([&] { return debugger.Call("Debugger.pause"); });
  json paused = WhilePaused("run(1)", [&] {
    json p = debugger.Event("Debugger.paused");
    debugger.Send("Debugger.resume");
    return p;
  });
  ASSERT_FALSE(paused.is_null());
  EXPECT_EQ(paused["params"]["callFrames"][0]["url"], "test.js");
  EXPECT_EQ(Run("run(1)"), "24");  // once only
}

TEST_F(Inspector, AnInspectorDestroyedByTheRunningScriptLetsItFinish) {
  Attach();
  Breakpoint(1);
  SetGlobalFunction(
      engine, "dropInspector",
      [](JaspelIsolate* e, JaspelCallInfo*, intptr_t, int32_t, int64_t) { DestroyInspector(e); }, 0);
  EXPECT_EQ(Run("dropInspector(); run(1)"), "24");
  EXPECT_FALSE(InspectorTick(engine));
}

TEST_F(Inspector, ConsoleCallsArriveWithTheirArguments) {
  Attach();
  EXPECT_EQ(Run("run(1)"), "24");
  json call = Ticking([&] { return debugger.Event("Runtime.consoleAPICalled"); });
  ASSERT_FALSE(call.is_null());
  const json& args = call["params"]["args"];
  EXPECT_EQ(call["params"]["type"], "log");
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0]["value"], "result");
  EXPECT_EQ(args[1]["value"], 24);
  ASSERT_TRUE(args[2].contains("objectId"));
  auto props = Ticking([&] { return Properties(debugger, args[2]["objectId"]); });
  EXPECT_EQ(props["y"]["value"], 2);
  json doubled = Ticking([&] {
    return debugger.Call("Runtime.callFunctionOn", {{"objectId", args[2]["objectId"]},
                                                    {"functionDeclaration", "function (k) { return this.y * k; }"},
                                                    {"arguments", {{{"value", 3}}}}});
  });
  EXPECT_EQ(doubled["result"]["result"]["value"], 6) << doubled;
  json byValue = Ticking([&] {
    return debugger.Call("Runtime.evaluate", {{"expression", "({list: [1, 'two']})"}, {"returnByValue", true}});
  });
  EXPECT_EQ(byValue["result"]["result"]["value"], json::parse(R"({"list": [1, "two"]})"));
  EXPECT_EQ(call["params"]["stackTrace"]["callFrames"][0]["functionName"], "run");
  // The host's log still gets the line.
  bool logged = false;
  for (const auto& line : state.log) logged = logged || line.find("result 24") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(Inspector, UncaughtExceptionsPauseAndAreReportedCaughtOnesDoNot) {
  Attach();
  Ticking([&] { return debugger.Call("Debugger.setPauseOnExceptions", {{"state", "uncaught"}}); });
  Run("globalThis.boom = function () { throw new Error('bad move'); }");
  EXPECT_EQ(Run("try { boom(); } catch (e) { 'caught'; }"), "caught");  // no pause: it would block here
  std::string completion;
  json paused = WhilePaused(
      "boom()",
      [&] {
        json p = debugger.Event("Debugger.paused");
        debugger.Send("Debugger.resume");
        return p;
      },
      &completion);
  ASSERT_FALSE(paused.is_null());
  EXPECT_EQ(paused["params"]["reason"], "exception");
  EXPECT_NE(paused["params"]["data"]["description"].get<std::string>().find("bad move"), std::string::npos);
  EXPECT_NE(completion.find("bad move"), std::string::npos);
  json thrown = Ticking([&] { return debugger.Event("Runtime.exceptionThrown"); });
  ASSERT_FALSE(thrown.is_null());
  EXPECT_NE(thrown["params"]["exceptionDetails"]["exception"]["description"].get<std::string>().find("bad move"),
            std::string::npos);
  json again = Ticking([&] {
    return debugger.Take([](const json& m) { return m.value("method", "") == "Runtime.exceptionThrown"; }, 300ms);
  });
  EXPECT_TRUE(again.is_null()) << "one report, not one for each frame it unwinds: " << again;
}

TEST_F(Inspector, AThrowOutOfATimerCallbackIsUncaught) {
  static JaspelFunction* tick = nullptr;
  SetGlobalFunction(
      engine, "__kwjsRegisterTickHandler",
      [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        tick = GetFunctionFromValue(e, GetArgumentValue(info, 0), false);
      },
      0);
  modules.texts["jaspel/init.mjs"] = ReadSource("content/jaspel/init.js");
  modules.texts["jaspel/timer.mjs"] = ReadSource("content/jaspel/timer.js");
  Module("jaspel/init.mjs");
  Module("jaspel/timer.mjs");
  ASSERT_NE(tick, nullptr);
  Attach();
  Ticking([&] { return debugger.Call("Debugger.setPauseOnExceptions", {{"state", "uncaught"}}); });
  // A callback's own catch still counts: no pause (it would block here).
  Run("setTimeout(() => { try { throw new Error('handled'); } catch (e) {} }, 0)");
  ASSERT_NE(InvokeJSFunction(tick, false), nullptr);
  Run("setTimeout(() => { throw new Error('late move'); }, 0)");
  auto side = std::async(std::launch::async, [&] {
    json p = debugger.Event("Debugger.paused");
    debugger.Send("Debugger.resume");
    return p;
  });
  ASSERT_NE(InvokeJSFunction(tick, false), nullptr);
  json paused = side.get();
  ASSERT_FALSE(paused.is_null());
  EXPECT_EQ(paused["params"]["reason"], "exception");
  EXPECT_NE(paused["params"]["data"]["description"].get<std::string>().find("late move"), std::string::npos);
  json thrown = Ticking([&] { return debugger.Event("Runtime.exceptionThrown"); });
  ASSERT_FALSE(thrown.is_null());
  EXPECT_NE(thrown["params"]["exceptionDetails"]["exception"]["description"].get<std::string>().find("late move"),
            std::string::npos);
  json handled = Ticking([&] {
    return debugger.Take([](const json& m) { return m.value("method", "") == "Runtime.exceptionThrown"; }, 300ms);
  });
  EXPECT_TRUE(handled.is_null()) << handled;
  bool logged = false;  // and the timer still logs it
  for (const auto& line : state.log) logged = logged || line.find("late move") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(Inspector, ADebuggerThatLeavesWhilePausedResumesTheScript) {
  Attach();
  Breakpoint(1);
  std::string completion;
  json paused = WhilePaused(
      "run(1)",
      [&] {
        json p = debugger.Event("Debugger.paused");
        debugger.Close();
        return p;
      },
      &completion);
  ASSERT_FALSE(paused.is_null());
  EXPECT_EQ(completion, "24");
  // Its breakpoints left with it, and the next debugger can attach.
  EXPECT_EQ(Run("run(1)"), "24");
  Debugger next;
  std::string path = Ticking([&] { return Path(); });
  Ticking([&] {
    next.Connect(port, path);
    return 0;
  });
  json reply = Ticking([&] { return next.Call("Runtime.evaluate", {{"expression", "run(3)"}}); });
  EXPECT_EQ(reply["result"]["result"]["value"], 28);
}

TEST_F(Inspector, ConnectionsBeyondTheDescriptorLimitStopNeitherTicksNorTheNextDebugger) {
  std::string path = Ticking([&] { return Path(); });
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  {
    ConnectionHolder holder(port, 64);  // before the limit drops: the holder's pipes need descriptors too
    ASSERT_TRUE(holder.Held());
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 10);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    struct Restore {
      rlimit limit;
      ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};
    {
      Watchdog watchdog(120s, "InspectorTick with descriptors exhausted");
      // Long enough for the listener to run out of descriptors and retry several times. A tick that waits for
      // held connections to time out (10 s each) is the fault; a loaded machine's tick takes milliseconds.
      auto until = std::chrono::steady_clock::now() + 1s;
      auto longest = std::chrono::steady_clock::duration::zero();
      for (int ticks = 0; std::chrono::steady_clock::now() < until || ticks < 100; ++ticks) {
        auto start = std::chrono::steady_clock::now();
        InspectorTick(engine);
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
      }
      EXPECT_LT(longest, 5s);
    }
    holder.Release();
    // Once the others have gone, a debugger attaches and is answered, the limit still low.
    Ticking([&] {
      debugger.Connect(port, path);
      return 0;
    });
    json reply = Ticking([&] { return debugger.Call("Runtime.evaluate", {{"expression", "run(3)"}}); });
    EXPECT_EQ(reply["result"]["result"]["value"], 28);
  }
}

TEST(InspectorServer, ASessionThatNeverSpeaksIsClosedAndFreesTheSlot) {
  cp::jaspel::InspectorServer server("t", "test");
  server.SetSilenceLimit(200ms);
  std::string error;
  ASSERT_TRUE(server.Listen(0, error)) << error;
  auto poll = [&](auto&& until) {
    auto deadline = std::chrono::steady_clock::now() + 4 * kWait;
    bool met = false;
    while (!(met = until()) && std::chrono::steady_clock::now() < deadline) server.RunFor(10ms);
    return met;
  };
  Debugger silent;
  auto connected = std::async(std::launch::async, [&] { silent.Connect(server.Port(), "/t"); });
  ASSERT_TRUE(poll([&] { return connected.wait_for(0s) == std::future_status::ready; }));
  connected.get();
  ASSERT_TRUE(poll([&] { return server.Connected(); }));
  EXPECT_TRUE(poll([&] { return !server.Connected(); }));
  EXPECT_TRUE(server.TakeSessionEnded());
  // One that speaks at once stays past the limit.
  Debugger speaking;
  auto attached = std::async(std::launch::async, [&] {
    speaking.Connect(server.Port(), "/t");
    speaking.SendRaw("hello");
  });
  ASSERT_TRUE(poll([&] { return !server.TakeMessages().empty(); }));
  attached.get();
  auto later = std::chrono::steady_clock::now() + 600ms;
  poll([&] { return std::chrono::steady_clock::now() > later; });
  EXPECT_TRUE(server.Connected());
}

TEST_F(Inspector, TheCallsACommandLineDebuggerMakesAtStartAreAnswered) {
  Attach(false);
  const char* const calls[] = {"Runtime.enable",
                               "Profiler.enable",
                               R"(Profiler.setSamplingInterval {"interval": 100})",
                               "Debugger.enable",
                               R"(Debugger.setPauseOnExceptions {"state": "none"})",
                               R"(Debugger.setAsyncCallStackDepth {"maxDepth": 0})",
                               R"(Debugger.setBlackboxPatterns {"patterns": []})",
                               "Runtime.runIfWaitingForDebugger",
                               "Profiler.disable"};
  for (std::string call : calls) {
    size_t space = call.find(' ');
    json params = space == std::string::npos ? json::object() : json::parse(call.substr(space + 1));
    json reply = Ticking([&] { return debugger.Call(call.substr(0, space), params); });
    EXPECT_TRUE(reply.contains("result") && !reply.contains("error")) << call << " -> " << reply;
  }
}

TEST_F(Inspector, TheProtocolDescriptionListsTheDomainsAndCommandsAnswered) {
  HttpAnswer answer = Ticking([&] { return Get(port, "/json/protocol", "127.0.0.1:" + std::to_string(port)); });
  ASSERT_EQ(answer.status, 200);
  json protocol = json::parse(answer.body, nullptr, false);
  ASSERT_TRUE(protocol.contains("domains")) << answer.body;
  std::map<std::string, std::set<std::string>> commands;
  for (const json& domain : protocol["domains"])
    for (const json& command : domain["commands"]) commands[domain["domain"]].insert(command["name"]);
  EXPECT_TRUE(commands["Runtime"].count("evaluate"));
  EXPECT_TRUE(commands["Debugger"].count("setBreakpointByUrl"));
  EXPECT_TRUE(commands["Profiler"].count("enable"));
  EXPECT_FALSE(commands.count("Nowhere"));
  EXPECT_EQ(protocol["version"]["major"], "1");
}

TEST_F(Inspector, ALargeMessageGoesOutAsOneFrame) {
  std::string path = Ticking([&] { return Path(); });
  // The frame header straight off the socket: fin bit and opcode, then the payload length.
  auto header = Ticking([&] {
    asio::io_context io;
    websocket::stream<tcp::socket> ws(io);
    tcp::resolver resolver(io);
    asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws.handshake("127.0.0.1", path);
    ws.text(true);
    ws.write(asio::buffer(
        json{{"id", 1}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "'x'.repeat(20000)"}}}}.dump()));
    unsigned char head[4];
    asio::read(ws.next_layer(), asio::buffer(head));
    return std::vector<int>{head[0], head[1], head[2] << 8 | head[3]};
  });
  EXPECT_EQ(header[0], 0x81);  // fin, text
  EXPECT_EQ(header[1], 126);   // a 16-bit length follows
  EXPECT_GT(header[2], 20000);
}

TEST_F(Inspector, MalformedMessagesGetProtocolErrors) {
  Attach(false);
  struct Case {
    std::string message;
    int code;
  } cases[] = {
      {"not json", -32700},
      {"[1, 2]", -32600},
      {R"({"method": "Runtime.enable"})", -32600},
      {R"({"id": 1})", -32600},
      {R"({"id": 2, "method": "Nowhere.nothing"})", -32601},
      {R"({"id": 3, "method": "Runtime.enable", "params": 7})", -32602},
      {R"({"id": 4, "method": "Debugger.setBreakpointByUrl", "params": {"url": "x", "lineNumber": -1}})", -32602},
      {R"({"id": 5, "method": "Debugger.setBreakpointByUrl", "params": {"lineNumber": 1}})", -32602},
      {R"({"id": 6, "method": "Runtime.getProperties", "params": {"objectId": "nope"}})", -32000},
      {R"({"id": 7, "method": "Debugger.resume"})", -32000},
      {R"({"id": 8, "method": "Debugger.evaluateOnCallFrame", "params": {"callFrameId": "1:0", "expression": "1"}})",
       -32000},
      {R"({"id": 9, "method": "constructor"})", -32601},
  };
  for (const Case& c : cases) {
    json reply = Ticking([&] {
      debugger.SendRaw(c.message);
      return debugger.Take([](const json& m) { return m.contains("error"); });
    });
    EXPECT_EQ(reply["error"]["code"], c.code) << c.message << " -> " << reply;
  }
  json fine = Ticking([&] { return debugger.Call("Runtime.evaluate", {{"expression", "6 * 7"}}); });
  EXPECT_EQ(fine["result"]["result"]["value"], 42);
}

}  // namespace
