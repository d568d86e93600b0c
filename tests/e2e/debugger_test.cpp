#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "e2e/Player.h"
#include "helpers/CdpClient.h"

namespace {

// A port nobody listens on right now (the player takes it a moment later).
uint16_t FreePort() {
  boost::asio::io_context io;
  cdptest::tcp::acceptor acceptor(io, cdptest::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

}  // namespace

// A debugger attaches to the waiting player, stops the sample game at a breakpoint, reads a local, steps and lets
// the game run to its end. The wait and the pause outlast --seconds: time the engine stands still for the
// debugger does not count against it.
TEST(ScriptDebugger, StopsTheSampleGameAtABreakpointAndSteps) {
  using cdptest::json;
  auto data = e2e::TempData("debugger");
  uint16_t port = FreePort();
  // Past the start-up and the game's three seconds, with room for a loaded machine; the pause lasts longer still.
  constexpr int kSeconds = 6;
  const auto launched = std::chrono::steady_clock::now();
  auto player = std::async(std::launch::async, [&] {
    return e2e::Play("--seconds " + std::to_string(kSeconds) + " --splash-seconds 0 --wait-debugger --debug-port " +
                     std::to_string(port) + " --data " + e2e::Quote(data));
  });
  // The inspector listens once the main scene is built, after the start-up.
  std::string path;
  for (int i = 0; i < 300 && path.empty(); ++i) {
    try {
      json list = json::parse(cdptest::Get(port, "/json/list", "localhost:" + std::to_string(port)).body);
      std::string url = list.at(0).at("webSocketDebuggerUrl");
      path = url.substr(url.find('/', 5));
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_FALSE(path.empty()) << player.get().output;
  cdptest::Debugger debugger;
  debugger.Connect(port, path);
  debugger.Call("Runtime.enable");
  debugger.Call("Debugger.enable");
  // JSApplication.onSecond's "this.seconds++;", its line counted from 0 as the protocol counts.
  int line = 0;
  {
    std::ifstream source(CP_SOURCE_DIR "/content/game/app/JSApplication.js.txt");
    std::string text;
    for (int n = 0; std::getline(source, text); ++n)
      if (text.find("this.seconds++;") != std::string::npos) line = n;
  }
  ASSERT_GT(line, 0);
  json bp = debugger.Call("Debugger.setBreakpointByUrl", {{"urlRegex", "app/JSApplication"}, {"lineNumber", line}});
  ASSERT_TRUE(bp["result"].contains("breakpointId")) << bp;
  debugger.Call("Runtime.runIfWaitingForDebugger");
  // The game's modules load once it runs: the breakpoint is placed then.
  json resolved = debugger.Event("Debugger.breakpointResolved");
  EXPECT_EQ(resolved["params"]["location"]["lineNumber"], line) << resolved;

  json paused = debugger.Event("Debugger.paused");
  ASSERT_FALSE(paused.is_null());
  const json& top = paused["params"]["callFrames"][0];
  EXPECT_EQ(top["functionName"], "onSecond");
  EXPECT_EQ(top["location"]["lineNumber"], line);
  json self = debugger.Call("Runtime.getProperties", {{"objectId", top["this"]["objectId"]}, {"ownProperties", true}});
  int seconds = -1;
  for (const json& p : self["result"]["result"])
    if (p["name"] == "seconds") seconds = p["value"]["value"];
  EXPECT_EQ(seconds, 0);
  std::this_thread::sleep_until(launched + std::chrono::seconds(kSeconds + 1));
  debugger.Send("Debugger.stepOver");
  json stepped = debugger.Event("Debugger.paused");
  ASSERT_FALSE(stepped.is_null());
  EXPECT_EQ(stepped["params"]["callFrames"][0]["location"]["lineNumber"], line + 1);
  debugger.Call("Debugger.removeBreakpoint", {{"breakpointId", bp["result"]["breakpointId"]}});
  debugger.Send("Debugger.resume");

  auto r = player.get();
  std::filesystem::remove_all(data);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("script stopped by the host"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("script debugger: attached, the game starts"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[game] JSApplication quitting after"), std::string::npos) << r.output;
}

TEST(ScriptDebugger, WaitingNeedsAPort) {
  auto r = e2e::Play("--wait-debugger --frames 1");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("--wait-debugger needs --debug-port"), std::string::npos) << r.output;
}
