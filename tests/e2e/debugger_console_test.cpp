#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "e2e/Player.h"
#include "helpers/CdpClient.h"
#include "helpers/OnThread.h"

namespace {

using cdptest::json;
using namespace std::chrono_literals;

using cdptest::FreePort;

}  // namespace

// A loop typed in the console while the game is paused ends at its timeout, and without one when the player's
// --seconds run out: the evaluation is time the engine runs, not time it stands still for the debugger. The host's
// stop then ends the paused script too, and the player ends.
TEST(ScriptDebuggerConsole, ALoopTypedWhilePausedEndsAtItsTimeoutOrTheRunsEnd) {
  auto data = e2e::TempData("debugger-console");
  uint16_t port = FreePort();
  auto player = cp::testing::OnThread([&] {
    return e2e::Play("--seconds 4 --splash-seconds 0 --wait-debugger --debug-port " + std::to_string(port) +
                     " --data " + e2e::Quote(data));
  });
  cdptest::Debugger debugger;
  int line = cdptest::AttachToSampleGame(debugger, port);
  ASSERT_NE(line, -1) << player.get().output;
  ASSERT_GT(line, 0);
  debugger.Call("Debugger.setBreakpointByUrl", {{"urlRegex", "app/JSApplication"}, {"lineNumber", line}});
  debugger.Call("Runtime.runIfWaitingForDebugger");
  json paused = debugger.Take([](const json& m) { return m.value("method", "") == "Debugger.paused"; }, 60s);
  ASSERT_FALSE(paused.is_null());
  const std::string frame = paused["params"]["callFrames"][0]["callFrameId"];

  json timed = debugger.Call("Debugger.evaluateOnCallFrame",
                             {{"callFrameId", frame}, {"expression", "for (;;) {}"}, {"timeout", 200}});
  EXPECT_NE(timed["result"]["exceptionDetails"]["exception"].value("description", "").find("timed out"),
            std::string::npos)
      << timed;
  int endless = debugger.Send("Debugger.evaluateOnCallFrame", {{"callFrameId", frame}, {"expression", "for (;;) {}"}});
  json stopped = debugger.Take([&](const json& m) { return m.value("id", 0) == endless; }, 60s);
  EXPECT_EQ(stopped["result"]["exceptionDetails"]["text"], "Execution was terminated") << stopped;

  auto r = player.get();
  std::filesystem::remove_all(data);
  EXPECT_NE(r.output.find("script stopped by the host"), std::string::npos) << r.output;
}
