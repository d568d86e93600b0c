// The inspector tests' fixture: a real engine with the sample module and an inspector on a free port, and a
// debugger of the test's own (a Beast WebSocket client whose reader thread queues what the inspector sends). The
// engine only runs on the test's main thread, so the debugger's side runs on a second thread while the main thread
// ticks the inspector or runs a script that pauses.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Fixture.h"
#include "helpers/CdpClient.h"
#include "helpers/OnThread.h"
#include "platform/jaspel/jaspel.h"
#include "platform/secrets/Json.h"

namespace inspectortest {

using cdptest::Debugger;
using cdptest::Get;
using cdptest::json;
using cdptest::kWait;
using namespace std::chrono_literals;

inline const char* const kSample =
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
inline State* gState = nullptr;

using jaspeltest::ReadSource;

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

  // The timers' built-ins and the tick handler they register (the host's frame tick, run by the test itself).
  JaspelFunction* Timers() {
    static JaspelFunction* tick;
    tick = nullptr;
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
    return tick;
  }
  // Runs the debugger's side on a thread of its own while the main thread ticks the inspector.
  template <typename F>
  auto Ticking(F&& f) {
    auto done = cp::testing::OnThread(std::forward<F>(f));
    auto until = std::chrono::steady_clock::now() + 2 * kWait;
    while (done.wait_for(1ms) != std::future_status::ready && std::chrono::steady_clock::now() < until)
      InspectorTick(engine);
    return done.get();
  }
  // Runs `script` on the main thread while the debugger's side (on its own thread) handles the pause.
  template <typename F>
  auto WhilePaused(const std::string& script, F&& f, std::string* completion = nullptr) {
    auto side = cp::testing::OnThread(std::forward<F>(f));
    std::string r = Run(script);
    if (completion) *completion = r;
    return side.get();
  }

  std::string Path() {
    auto list = cp::secrets::ParseJson(Get(port, "/json/list", "127.0.0.1:" + std::to_string(port)).body);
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

}  // namespace inspectortest
