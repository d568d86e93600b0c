// The inspector against a real engine: scripts announced, breakpoints, stepping, file URLs, modules, variables
// set and run to location.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "InspectorFixture.h"
#include "helpers/OnThread.h"
#include "platform/secrets/Json.h"

namespace {

using cdptest::Debugger;
using cdptest::json;
using inspectortest::Inspector;
using inspectortest::kSample;
using namespace std::chrono_literals;

TEST_F(Inspector, ScriptsAreAnnouncedWithTheirModuleIdsAndSources) {
  Attach();
  // The sample was compiled in SetUp, before the debugger connected, so its announcement shows
  // that scripts loaded earlier are reported to a debugger that attaches later.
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
  // No script has this id, so the request must come back as an error reply.
  json missing = Ticking([&] { return debugger.Call("Debugger.getScriptSource", {{"scriptId", "999"}}); });
  EXPECT_EQ(missing["error"]["code"], -32000);
}

// Lines count from 0, so the breakpoint is on `const sum = a + b`. For run(1), y is 2 and add gets
// a = 2 and b = 10; stepping over the line sets sum to 12, and the script completes with 24.
TEST_F(Inspector, ABreakpointStopsWithFramesLocalsAndEvaluation) {
  Attach();
  json bp = Breakpoint(1);
  ASSERT_EQ(bp["result"]["locations"].size(), 1u) << bp;
  EXPECT_EQ(bp["result"]["locations"][0]["lineNumber"], 1);
  // The second thread gathers the replies here and the main thread checks them after the script
  // has finished, since handles and frame ids have to be used while the script is still paused.
  struct Seen {
    json paused, locals, product, afterStep, stepLocals;
  };
  std::string completion;
  Seen seen = WhilePaused(
      "run(1)",
      [&] {
        Seen s;
        s.paused = debugger.Event("Debugger.paused");
        // Without a pause there are no frames to index below.
        if (s.paused.is_null()) return s;
        const json& top = s.paused["params"]["callFrames"][0];
        s.locals = json(Properties(debugger, top["scopeChain"][0]["object"]["objectId"]));
        // The main thread is blocked in Run, yet calls are still answered: the inspector serves
        // them during the pause, so no ticking is needed.
        s.product = debugger.Call("Debugger.evaluateOnCallFrame",
                                  {{"callFrameId", top["callFrameId"]}, {"expression", "a * b"}});
        debugger.Send("Debugger.stepOver");
        s.afterStep = debugger.Event("Debugger.paused");
        if (!s.afterStep.is_null()) {
          const json& frame = s.afterStep["params"]["callFrames"][0];
          s.stepLocals = json(Properties(debugger, frame["scopeChain"][0]["object"]["objectId"]));
        }
        // Sent whether or not the step was seen, because a script left paused would keep Run from
        // returning.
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
  // No thread is there to resume, so a breakpoint that survived would block this run. With x = 2,
  // y is 3 and the result is (3 + 10) * 2 = 26.
  EXPECT_EQ(Run("run(2)"), "26");
}

TEST_F(Inspector, StepIntoEntersTheCallAndStepOutLeavesIt) {
  Attach();
  Breakpoint(6);
  // Gives a stop as function:line, such as "add:1", or "none" when no pause came, so that a missed
  // stop shows up as a failed comparison.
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
  // Only the function is checked, so the stop may be on the rest of the calling line or on the
  // statement after it.
  EXPECT_EQ(stops[2].substr(0, 4), "run:");
}

// Stepping off the end of a callback stops where the game goes on: in the script that called it, after the
// call, or, for a callback that a built-in called for the host (a timer's), at the next script to run; never
// inside the built-in.
TEST_F(Inspector, SteppingOffTheEndOfACallbackStopsWhereTheGameGoesOn) {
  // The timers' built-ins register their tick handler here; the test later calls it to run the
  // callback as the host would.
  JaspelFunction* tick = Timers();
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
  // From a return statement the three commands have nothing left to step to inside onHook, so all
  // are expected to stop at the same places.
  for (const char* step : {"Debugger.stepOver", "Debugger.stepInto", "Debugger.stepOut"}) {
    SCOPED_TRACE(step);
    // Waits for the breakpoint and issues the step under test. It leaves the script running
    // towards its next stop, which the caller must collect and resume.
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
    // Shared by both threads: the main thread sets it once the tick has returned, and that ends
    // the polling loop on the debugger's side.
    std::atomic<bool> ticked{false};
    auto side = cp::testing::OnThread([&] {
      // The initializer blocks until the breakpoint is hit and the step is sent, so the loop
      // watches only for what follows the step.
      std::vector<std::string> stops{stepAtBreakpoint()};
      // Any stop before the tick returns is a wrong one: noted and resumed.
      while (!ticked) {
        // The short 20 ms wait lets the loop look at the flag again soon when no pause arrives.
        json p = debugger.Take([](const json& m) { return m.value("method", "") == "Debugger.paused"; }, 20ms);
        if (p.is_null()) continue;
        stops.push_back(where(p));
        debugger.Send("Debugger.resume");
      }
      return stops;
    });
    ASSERT_NE(InvokeJSFunction(tick, false), nullptr);
    ticked = true;
    // A single entry means that the step did not stop in the arrow function or in the timers' code
    // before the tick returned.
    EXPECT_EQ(side.get(), std::vector<std::string>{"game/hook.mjs:onHook:2"});
    // The step is still pending after the tick, so it stops the next script at its start:
    // top-level code has an empty function name, which gives "test.js::0" and not a line inside
    // later.
    EXPECT_EQ(WhilePaused("later()", nextStop), "test.js::0");
  }
}

// A module the resolver read from a file is shown under its file:// URL, so that a debugger finds the file;
// breakpoints by that URL, by a pattern of it and by the module's debug path all stop there. A built-in is
// shown under a URL that names no file.
TEST_F(Inspector, ScriptsReadFromFilesAreShownUnderTheirFileUrls) {
  // The resolver lambda cannot capture anything, so it reaches the engine through this static.
  static JaspelIsolate* resolving = nullptr;
  resolving = engine;
  SetModuleResolver(
      engine,
      [](const char* id, int32_t idLen, int32_t env, const char** debugPath, int32_t* debugPathLen, int32_t* textLen) {
        // Static because a pointer into this string is handed out through debugPath and has to
        // stay valid after the resolver returns.
        static const std::string path = "game/on disk";
        // The fixture's resolver still supplies the text; for this one id, only the debug path is
        // replaced and a URL is added.
        const char* text = jaspeltest::Resolve(id, idLen, env, debugPath, debugPathLen, textLen);
        if (std::string(id, static_cast<size_t>(idLen)) == "game/ondisk.mjs") {
          *debugPath = path.c_str();
          *debugPathLen = static_cast<int32_t>(path.size());
          // The URL has the space encoded as %20, while the debug path above has a plain space.
          // The breakpoint requests below cover both spellings.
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
  // Keyed by URL, so each count below asks whether some script was announced under exactly that
  // name.
  for (const json& m : debugger.Received())
    if (m.value("method", "") == "Debugger.scriptParsed") urls[m["params"]["url"]] = m["params"]["scriptId"];
  EXPECT_TRUE(urls.count("file:///data/app/on%20disk.js.txt"));
  EXPECT_TRUE(urls.count("jaspel:log.mjs"));
  EXPECT_FALSE(urls.count("jaspel/log.mjs"));
  EXPECT_TRUE(urls.count("game/sample.mjs"));  // no URL given: the name it was compiled under
  // Four ways to name the same script: the exact URL, the decoded file path, a regular expression
  // over the encoded URL, and the debug path.
  const json asked[] = {{{"url", "file:///data/app/on%20disk.js.txt"}},
                        {{"url", "/data/app/on disk.js.txt"}},
                        {{"urlRegex", "app/on%20disk\\.js\\.txt$"}},
                        {{"url", "game/on disk"}}};
  for (const json& where : asked) {
    SCOPED_TRACE(cp::secrets::DumpJson(where));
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
    // However the breakpoint was named, the frame shows the script under its file URL.
    EXPECT_EQ(paused["params"]["callFrames"][0]["url"], "file:///data/app/on%20disk.js.txt");
    // Removed before the next round, so that each stop can only come from the form being tested.
    Ticking([&] {
      return debugger.Call("Debugger.removeBreakpoint", {{"breakpointId", bp["result"]["breakpointId"]}});
    });
  }
}

TEST_F(Inspector, ModulesAreAnnouncedAndScopedAsModules) {
  Attach();
  // Compiles a plain script under the name test.js, to compare with the sample module.
  Run("globalThis.classic = 1");
  auto parsed = [&](const std::string& url) {
    return Ticking([&] {
      return debugger.Take(
          [&](const json& m) { return m.value("method", "") == "Debugger.scriptParsed" && m["params"]["url"] == url; });
    });
  };
  // value() falls back to false, so an announcement that leaves isModule out counts as a plain
  // script.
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
  // The order runs from the innermost scope outwards. The module scope lies between the function's
  // locals and the script and global scopes.
  EXPECT_EQ(types, (std::vector<std::string>{"local", "module", "script", "global"}));
}

// At the stop sum is already 12, which would give 24. Setting it to 50 makes `return sum * 2` give
// 100, which proves that the running script reads the new value.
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
        // The scope exists but holds no such variable, which is a failed operation (-32000). The
        // next request names a scope beyond the chain, which is an invalid parameter (-32602).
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
  // If the pause never came, the list is empty and the test ends here, before the replies are
  // indexed.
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
        // A null result has size 0, so the size check below catches a missing first pause.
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
    // The script should finish without pausing, so the expected outcome is that this wait runs
    // out. If a pause does come it is resumed, so that the main thread can return from Run.
    json p = debugger.Take([](const json& m) { return m.value("method", "") == "Debugger.paused"; }, 300ms);
    if (!p.is_null()) debugger.Send("Debugger.resume");
    return !p.is_null();
  });
  EXPECT_FALSE(stoppedAgain);
  // With no script paused there is nothing to continue, so the request is refused.
  json notPaused = Ticking([&] {
    return debugger.Call("Debugger.continueToLocation", {{"location", {{"scriptId", id}, {"lineNumber", 8}}}});
  });
  EXPECT_EQ(notPaused["error"]["code"], -32000);
}

}  // namespace
