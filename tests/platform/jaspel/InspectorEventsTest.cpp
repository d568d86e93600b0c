// The inspector against a real engine: pausing at the next statement, console calls, exceptions (a timer's too)
// and an inspector destroyed by the script it runs.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "InspectorFixture.h"
#include "helpers/OnThread.h"
#include "platform/secrets/Json.h"

namespace {

using cdptest::Debugger;
using cdptest::json;
using inspectortest::gState;
using inspectortest::Inspector;
using inspectortest::kSample;
using namespace std::chrono_literals;

// Debugger.pause is answered while no script is running, so the request waits for the next script
// to start. WhilePaused then holds the main thread inside Run until the second thread sends the
// resume.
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
  // No thread waits for a pause here, so a request that was still armed would leave this run
  // blocked.
  EXPECT_EQ(Run("run(1)"), "24");  // once only
}

TEST_F(Inspector, AnInspectorDestroyedByTheRunningScriptLetsItFinish) {
  Attach();
  Breakpoint(1);
  // The lambda captures nothing, so it can act as a plain callback; the engine it works on comes
  // in as its first parameter.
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
  // The third argument, {y}, is an object, so it arrives as a handle and not as a value. Reading
  // its properties or calling a function on it goes back to the engine, hence the ticking below.
  ASSERT_TRUE(args[2].contains("objectId"));
  auto props = Ticking([&] { return Properties(debugger, args[2]["objectId"]); });
  EXPECT_EQ(props["y"]["value"], 2);
  // The handle's object becomes `this` and k is 3, so with y = 2 the answer is 6.
  json doubled = Ticking([&] {
    return debugger.Call("Runtime.callFunctionOn", {{"objectId", args[2]["objectId"]},
                                                    {"functionDeclaration", "function (k) { return this.y * k; }"},
                                                    {"arguments", {{{"value", 3}}}}});
  });
  EXPECT_EQ(doubled["result"]["result"]["value"], 6) << doubled;
  // With returnByValue the whole object comes back as JSON, nested list included, instead of as a
  // handle.
  json byValue = Ticking([&] {
    return debugger.Call("Runtime.evaluate", {{"expression", "({list: [1, 'two']})"}, {"returnByValue", true}});
  });
  EXPECT_EQ(byValue["result"]["result"]["value"], cp::secrets::ParseJson(R"({"list": [1, "two"]})"));
  // The top frame has to be the sample's function that called console.log, with no frame of the
  // logging code above it.
  EXPECT_EQ(call["params"]["stackTrace"]["callFrames"][0]["functionName"], "run");
  // The host's log still gets the line.
  bool logged = false;
  for (const auto& line : state.log) logged = logged || line.find("result 24") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(Inspector, UncaughtExceptionsPauseAndAreReportedCaughtOnesDoNot) {
  Attach();
  Ticking([&] { return debugger.Call("Debugger.setPauseOnExceptions", {{"state", "uncaught"}}); });
  // boom is put on globalThis so that the separate scripts below can call it, once inside a try
  // and once without.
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
  // The pause comes at the throw; this second event reports the exception as uncaught.
  json thrown = Ticking([&] { return debugger.Event("Runtime.exceptionThrown"); });
  ASSERT_FALSE(thrown.is_null());
  EXPECT_NE(thrown["params"]["exceptionDetails"]["exception"]["description"].get<std::string>().find("bad move"),
            std::string::npos);
  // The wait above took the expected report, so a match within these 300 ms would be a second one.
  // A null result means none came.
  json again = Ticking([&] {
    return debugger.Take([](const json& m) { return m.value("method", "") == "Runtime.exceptionThrown"; }, 300ms);
  });
  EXPECT_TRUE(again.is_null()) << "one report, not one for each frame it unwinds: " << again;
}

TEST_F(Inspector, AThrowOutOfATimerCallbackIsUncaught) {
  // Loaded before attaching. The returned handler is what the test calls in place of the host's
  // frame tick, and a callback set with setTimeout runs only inside such a call.
  JaspelFunction* tick = Timers();
  ASSERT_NE(tick, nullptr);
  Attach();
  Ticking([&] { return debugger.Call("Debugger.setPauseOnExceptions", {{"state", "uncaught"}}); });
  // A callback's own catch still counts: no pause (it would block here).
  Run("setTimeout(() => { try { throw new Error('handled'); } catch (e) {} }, 0)");
  ASSERT_NE(InvokeJSFunction(tick, false), nullptr);
  Run("setTimeout(() => { throw new Error('late move'); }, 0)");
  // The debugger's side has to be running before the tick is invoked, because the pause blocks the
  // main thread inside InvokeJSFunction. WhilePaused does not fit here, as it starts a script
  // through Run.
  auto side = cp::testing::OnThread([&] {
    json p = debugger.Event("Debugger.paused");
    debugger.Send("Debugger.resume");
    return p;
  });
  // The result is non-null although the callback threw: the error must not escape the tick handler
  // itself.
  ASSERT_NE(InvokeJSFunction(tick, false), nullptr);
  json paused = side.get();
  ASSERT_FALSE(paused.is_null());
  EXPECT_EQ(paused["params"]["reason"], "exception");
  EXPECT_NE(paused["params"]["data"]["description"].get<std::string>().find("late move"), std::string::npos);
  json thrown = Ticking([&] { return debugger.Event("Runtime.exceptionThrown"); });
  ASSERT_FALSE(thrown.is_null());
  EXPECT_NE(thrown["params"]["exceptionDetails"]["exception"]["description"].get<std::string>().find("late move"),
            std::string::npos);
  // This covers both callbacks: neither the handled throw nor a repeat of the late one may be
  // reported.
  json handled = Ticking([&] {
    return debugger.Take([](const json& m) { return m.value("method", "") == "Runtime.exceptionThrown"; }, 300ms);
  });
  EXPECT_TRUE(handled.is_null()) << handled;
  bool logged = false;  // and the timer still logs it
  for (const auto& line : state.log) logged = logged || line.find("late move") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
