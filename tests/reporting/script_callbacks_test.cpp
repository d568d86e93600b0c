// Script callbacks that the native side calls from its own threads: each call reaches the script on the main
// thread at the next frame, and after an environment reset nothing reaches the gone environment. What a script
// callback does is seen through the crash library's journal (its callbacks call SetUserId with what they heard).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "platform/android/AndroidBridge.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/FaultreyControl.h"
#include "platform/sdk/RavelogControl.h"
#include "ScriptEnv.h"
#include "reporting/Faultrey.h"
#include "reporting/Framon.h"
#include "reporting/Ravelog.h"

namespace {

namespace faultrey = cp::sdk::faultrey;
using cp::engine::Engine;

using reportingtest::Env;

// What the script's callbacks told the crash library, in order.
std::vector<std::string> Heard() {
  // Reads the first argument of each recorded SetUserId call. A test clears the journal after it
  // has made its environment, so the list starts empty.
  std::vector<std::string> out;
  for (const auto& c : faultrey::Calls().Calls("zq_setUserIdAdapter")) out.push_back(c.args.at(0));
  return out;
}

template <class F>
void OnAnotherThread(F&& f) {
  // Joins before returning, so the call has ended on the other thread when the test goes on. What
  // the script has not heard by then is waiting for a frame.
  std::thread(std::forward<F>(f)).join();
}

// Drops the current script environment. The tests call it with callbacks still registered or
// questions still waiting, which is the case where a late call could reach something that is gone.
void ResetEnvironment() { VozIrarozari::JsEnvManager::Instance().ResetJSEnv(std::nullopt); }

// Put in front of each test's first script. The names are set on globalThis so that scripts
// evaluated later in the same environment still find them.
constexpr const char* kPrelude = R"(
  globalThis.A = hostside.Faultrey.FaultreyAgent;
  A.InitWithAppId('0123456789');
  globalThis.tell = (text) => A.SetUserId(text);
)";

}  // namespace

TEST(ScriptCallbacks, TheLogListenerHearsAWorkersLineOnTheMainThreadAtTheNextFrame) {
  auto env = Env();
  faultrey::Calls().Clear();
  // The listener lets through lines that begin with "from a worker", so other log lines cannot
  // disturb the count. Registering null afterwards must neither fail nor replace the listener
  // already there.
  env->Eval(std::string(kPrelude) + R"(
    globalThis.onLog = (condition, stack, type) => { if (condition.startsWith('from a worker')) tell(condition + ' ' + type); };
    A.RegisterLogCallback(onLog);
    A.RegisterLogCallback(null);
  )",
            "log");
  OnAnotherThread([] { cp::engine::EngineLog::Warning("from a worker 1"); });
  EXPECT_TRUE(Heard().empty()) << "never called on the worker";
  Engine::Get().RunFrame();
  // The trailing 2 is the number the script sees for a warning.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"from a worker 1 2"}));

  // Works because onLog is a global: removal goes by the function itself, so a new function with
  // the same body would not match.
  env->Eval("A.UnregisterLogCallback(onLog);", "unregister");
  OnAnotherThread([] { cp::engine::EngineLog::Warning("from a worker 2"); });
  Engine::Get().RunFrame();
  EXPECT_EQ(Heard().size(), 1u) << "removed by the same function";

  // Registers the listener once more, so that the silence below comes from the reset and not from
  // the removal above.
  env->Eval("A.RegisterLogCallback(onLog);", "again");
  ResetEnvironment();
  OnAnotherThread([] { cp::engine::EngineLog::Warning("from a worker 3"); });
  Engine::Get().RunFrame();
  EXPECT_EQ(Heard().size(), 1u) << "the gone environment hears nothing";
}

// A crash question is answered at once from the script's last answer (asked ahead at registration with crash type
// 0); the question then reaches the script on the main thread and its new answer serves the next question.
TEST(ScriptCallbacks, CrashQuestionsAreAnsweredAtOnceAndReachTheScriptOnTheMainThread) {
  auto env = Env();
  faultrey::Calls().Clear();
  env->Eval(std::string(kPrelude) + R"(
    let asked = 0;
    A.RegisterCrashCallback({ OnCrashBaseRetEvent(id, type) { ++asked; tell('crash ' + id + ' ' + type); return 'extra ' + id + ' #' + asked; } });
    A.RegisterCrashLogCallback({
      OnSetLogPathEvent(id, type) { tell('path ' + id + ' ' + type); return '/logs/' + type; },
      OnLogUploadResultEvent(id, type, result) { tell('upload ' + id + ' ' + type + ' ' + result); },
    });
  )",
            "crash");
  // Registration asks both crash questions and the log path with type 0. An upload result is news
  // rather than a question, so 1014 is not asked ahead. The counter in the script now stands at 2.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"crash 1011 0", "crash 1012 0", "path 1013 0"}));
  // Forgets the calls made at registration, so the next check shows that the questions themselves
  // run no script.
  faultrey::Calls().Clear();

  // "#1" is the answer given at registration, and "/logs/0" below still carries type 0 although
  // the question has type 2. The answer to a question is the one prepared before it.
  EXPECT_EQ(faultrey::AskCallback(1011, 2, 0), "extra 1011 #1");
  EXPECT_EQ(faultrey::AskCallback(1013, 2, 0), "/logs/0");
  (void)faultrey::AskCallback(1014, 2, 7);
  EXPECT_TRUE(Heard().empty()) << "the crash thread never runs the script";
  Engine::Get().RunFrame();
  // The frame delivers the waiting questions in the order they were asked, now with their real
  // crash type 2 and, for the upload, the result 7.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"crash 1011 2", "path 1013 2", "upload 1014 2 7"}));
  // Asking ahead used #1 and #2 for 1011 and 1012, so the question delivered in the frame produced
  // #3.
  EXPECT_EQ(faultrey::AskCallback(1011, 2, 0), "extra 1011 #3") << "the script's latest answer";
  EXPECT_EQ(faultrey::AskCallback(1013, 2, 0), "/logs/2");

  // The last two questions have not been delivered yet, so the reset also has to stop calls that
  // are already waiting.
  ResetEnvironment();
  faultrey::Calls().Clear();
  EXPECT_EQ(faultrey::AskCallback(1011, 2, 0), "") << "gone with its environment";
  EXPECT_EQ(faultrey::AskCallback(1013, 2, 0), "");
  Engine::Get().RunFrame();
  EXPECT_TRUE(Heard().empty());
}

TEST(ScriptCallbacks, ACallbackObjectWithoutTheInterfacesMethodsIsRefused) {
  auto env = Env();
  // The helper passes when the error contains the wanted text. No error, or another one, throws
  // out of the script. Objects are checked at registration, so a missing method shows there and
  // not at the first crash or notice.
  env->Eval(std::string(kPrelude) + R"(
    const refused = (f, want) => {
      try { f(); } catch (e) { if (String(e.message).includes(want)) return; throw new Error('other error: ' + e.message); }
      throw new Error('not refused: ' + want);
    };
    refused(() => A.RegisterCrashCallback({}), 'Faultrey.FaultreyCallback needs a method OnCrashBaseRetEvent');
    refused(() => A.RegisterCrashLogCallback({ OnSetLogPathEvent() { return ''; } }),
            'Faultrey.FaultreyLogCallback needs a method OnLogUploadResultEvent');
    refused(() => hostside.Nubrex.Kinesa.KinesaHelper.RegisterCallback({ notify: 1 }),
            'Nubrex.Kinesa.IKinesaCallback needs a method notifySystemInfo');
  )",
            "refused");
}

// The extras of a report are the map the script gave last; a script Error reports with its own name, text and
// stack.
TEST(ScriptCallbacks, ReportExtrasComeFromTheScriptsLastMapAndAScriptErrorIsReported) {
  auto env = Env();
  faultrey::Calls().Clear();
  // The handler counts how often it is asked, which makes the number in a report show which answer
  // was used.
  env->Eval(std::string(kPrelude) + R"(
    let round = 0;
    A.SetLogCallbackExtrasHandler(() => ({ round: String(++round) }));
    function deal() { A.ReportException(new TypeError('bad card'), 'while dealing'); }
    deal();
  )",
            "extras");
  // Reported from a worker before any frame, so it has to use the answer already held, round 1.
  OnAnotherThread([] { Faultrey::FaultreyAgent::ReportException("WorkerError", "before the frame", "Worker.Run ()"); });
  Engine::Get().RunFrame();
  OnAnotherThread([] { Faultrey::FaultreyAgent::ReportException("WorkerError", "after it", "Worker.Run ()"); });
  const auto reports = faultrey::Calls().Calls("zq_reportExceptionAdapter");
  ASSERT_EQ(reports.size(), 3u);
  const auto& script = reports[0].args;
  EXPECT_EQ(script.at(1), "TypeError");
  // The script's own text is added after the error's message, with a line break and three
  // asterisks between them.
  EXPECT_EQ(script.at(2), "bad card\n***while dealing");
  EXPECT_NE(script.at(3).find("deal"), std::string::npos) << "the error's own stack: " << script.at(3);
  EXPECT_EQ(script.at(4), R"({"round" : "1"})");
  EXPECT_EQ(reports[1].args.at(4), R"({"round" : "1"})") << "the script is asked again at the next frame, not before";
  // The first two reports each had the script asked again in the frame, so the round went from 1
  // to 2 and then 3.
  EXPECT_EQ(reports[2].args.at(4), R"({"round" : "3"})") << "asked once per report, at the frame";

  ResetEnvironment();
  OnAnotherThread([] { Faultrey::FaultreyAgent::ReportException("WorkerError", "after the reset", "Worker.Run ()"); });
  Engine::Get().RunFrame();
  const auto after = faultrey::Calls().Calls("zq_reportExceptionAdapter");
  ASSERT_EQ(after.size(), 4u);
  // The answer held from before the reset must be dropped too; otherwise round 3 or later would
  // still appear here.
  EXPECT_EQ(after[3].args.at(4), "") << "no extras from a gone environment";
}

// The device class arrives on the monitor's worker thread; the device adaptation notice through the engine's
// message from any thread. Both reach the script on the main thread.
TEST(ScriptCallbacks, TheDeviceClassAndTheSystemNoticeReachTheScriptOnTheMainThread) {
  auto env = Env();
  faultrey::Calls().Clear();
  // Static because the answer below runs on a worker and must not depend on this test's stack. The
  // next line sets them to zero for this run.
  static std::atomic<int> answered{0}, answeredOnMain{0};
  answered = answeredOnMain = 0;
  cp::android::Bridge::SetAnswer(Nubrex::Framon::FramonAgent::kAgentClass, "checkDCLSByZobSync",
                                 [](const cp::android::Call&) -> cp::android::Value {
                                   // Adds 1 if the answer is given on the main thread, so a final
                                   // 0 proves that it never was.
                                   answeredOnMain += Engine::Get().IsMainThread();
                                   ++answered;
                                   return 3;
                                 });
  // InitContext comes before the check, because without a start a device class query does not get
  // as far as the agent.
  env->Eval(std::string(kPrelude) + R"(
    const F = hostside.Nubrex.Framon.FramonAgent;
    F.InitContext('app', false, 0);
    F.CheckDeviceClassAsync('domain', (deviceClass) => tell('class ' + deviceClass));
    hostside.Nubrex.Kinesa.KinesaHelper.RegisterCallback({ notifySystemInfo(json) { tell('kinesa ' + json); } });
  )",
            "device");
  // The worker needs time and its answer needs a frame, so the loop gives both: up to 600 rounds
  // of 100 ms, about a minute, ending as soon as something is heard.
  for (int i = 0; i < 600 && Heard().empty(); ++i) {
    Engine::Get().RunFrame();
    if (Heard().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(Heard(), (std::vector<std::string>{"class 3"}));
  EXPECT_EQ(answeredOnMain.load(), 0) << "the native side answered on its own thread";

  OnAnotherThread([] { Engine::Get().SendMessage("KinesaScenode", "notifySystemInfo", R"({"fps":60})"); });
  Engine::Get().RunFrame();
  EXPECT_EQ(Heard(), (std::vector<std::string>{"class 3", R"(kinesa {"fps":60})"}));

  // Starts a check whose answer is meant to come too late: the environment is reset at once,
  // before a frame could deliver anything.
  env->Eval(R"(hostside.Nubrex.Framon.FramonAgent.CheckDeviceClassAsync('domain', (c) => tell('late ' + c));)", "late");
  ResetEnvironment();
  // Waits for the worker's second answer without running frames, so the late result is still
  // undelivered when the frame below runs.
  for (int i = 0; i < 600 && answered.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(answered.load(), 2);
  Engine::Get().RunFrame();
  OnAnotherThread([] { Engine::Get().SendMessage("KinesaScenode", "notifySystemInfo", "{}"); });
  Engine::Get().RunFrame();
  EXPECT_EQ(Heard().size(), 2u) << "nothing reaches the gone environment";
}

// An upload's result comes on the poll thread; the script's observer hears it on the main thread.
TEST(ScriptCallbacks, AScriptsUploadObserverHearsThePollThreadsResultOnTheMainThread) {
  auto env = Env();
  faultrey::Calls().Clear();
  // A short interval keeps the wait for the poll thread small.
  RVG::RavelogOberverManager::GetInstance().SetPollInterval(std::chrono::milliseconds(5));
  // The length is passed as a BigInt, 3n. The script throws if the start fails, so a wrong start
  // shows up here and not as a timeout in the loop below.
  env->Eval(std::string(kPrelude) + R"(
    const R = hostside.RVG.IRavelog.Instance;
    const observer = { OnFileNotify(src, event, file, result) { tell(['upload', src, event, file, result].join(' ')); } };
    const started = R.UploadBinaryByBLB(3, 'e', 'f', new Uint8Array([1, 2, 3]).buffer, 3n, observer);
    if (started !== 0) throw new Error('upload start ' + started);
  )",
            "upload");
  // Frames have to keep running while the poll thread works, since the observer in the script is
  // called from a frame.
  for (int i = 0; i < 600 && Heard().empty(); ++i) {
    Engine::Get().RunFrame();
    if (Heard().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(Heard(), (std::vector<std::string>{"upload 3 e f 0"}));
  (void)cp::sdk::ravelog::TakeUploads();
}

// The performance monitor's events: a script adds and removes its handler by function; a notice raised off the
// main thread reaches it at the next frame.
TEST(ScriptCallbacks, MonitorEventHandlersAreAddedAndRemovedByFunction) {
  auto env = Env();
  faultrey::Calls().Clear();
  // Both handlers are globals, so the later removal can name the same function.
  env->Eval(std::string(kPrelude) + R"(
    const F = hostside.Nubrex.Framon.FramonAgent;
    globalThis.onLog = (code, msg, ext) => tell('log ' + code + ' ' + msg + ' ' + ext);
    globalThis.onQuality = (q) => tell('quality ' + q);
    F.add_sLogNotifyEvent(onLog);
    F.add_sQualityNotifyEvent(onQuality);
    F.OnQualityNotify('high');
  )",
            "events");
  EXPECT_EQ(Heard(), (std::vector<std::string>{"quality high"})) << "raised on the main thread: at once";
  OnAnotherThread([] { Nubrex::Framon::FramonAgent::OnLogNotify(7, "m", "x"); });
  // Still the one entry from before: the notice raised on the other thread waits for the frame.
  EXPECT_EQ(Heard().size(), 1u);
  Engine::Get().RunFrame();
  EXPECT_EQ(Heard(), (std::vector<std::string>{"quality high", "log 7 m x"}));

  env->Eval("hostside.Nubrex.Framon.FramonAgent.remove_sLogNotifyEvent(onLog);", "remove");
  OnAnotherThread([] { Nubrex::Framon::FramonAgent::OnLogNotify(8, "m", "x"); });
  Engine::Get().RunFrame();
  // Stays at 2, because notice 8 finds no handler after the removal.
  EXPECT_EQ(Heard().size(), 2u);

  ResetEnvironment();
  // Raised on the main thread, where a handler is called at once, so this also tests the direct
  // way into a gone environment.
  Nubrex::Framon::FramonAgent::OnQualityNotify("low");
  Engine::Get().RunFrame();
  EXPECT_EQ(Heard().size(), 2u) << "nothing reaches the gone environment";
}

TEST(ScriptCallbacks, AnExtrasMapWithAValueThatIsNotATextIsRefusedWithALine) {
  auto env = Env();
  faultrey::Calls().Clear();
  // Created before the script runs, because the refusal is logged while the script is being
  // evaluated.
  cp::engine::LogCapture log;
  // The value 1 is a number and is not turned into "1". The report itself still goes out, without
  // extras.
  env->Eval(std::string(kPrelude) + R"(
    A.SetLogCallbackExtrasHandler(() => new Map([['round', 1]]));
    A.ReportException('CardError', 'bad card', 'Game.Deal ()');
  )",
            "refused extras");
  const auto reports = faultrey::Calls().Calls("zq_reportExceptionAdapter");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].args.at(4), "") << "no map rather than a coerced one";
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Error,
                           "[FaultreyAgent] the extras handler's value was refused: invalid cast from script number "
                           "to string at key 'round'"))
      << "the refusal names the entry";
}

TEST(ScriptCallbacks, ACallbackObjectWithoutItsInterfacesMethodsIsRefused) {
  auto env = Env();
  // A property that is there but is not a function, like notifySystemInfo: 5, is refused with the
  // same text as a missing one. Mismatches are collected and thrown together at the end, so one
  // run shows them all.
  env->Eval(std::string(kPrelude) + R"(
    const I = hostside.RVG.IRavelog.Instance, K = hostside.Nubrex.Kinesa.KinesaHelper;
    const fails = (f) => { try { f(); return 'no error'; } catch (e) { return String(e.message); } };
    const cases = [
      [() => A.RegisterCrashCallback({}), 'Faultrey.FaultreyCallback needs a method OnCrashBaseRetEvent'],
      [() => A.RegisterCrashLogCallback({ OnSetLogPathEvent: () => '' }),
       'Faultrey.FaultreyLogCallback needs a method OnLogUploadResultEvent'],
      [() => K.RegisterCallback({ notifySystemInfo: 5 }), 'Nubrex.Kinesa.IKinesaCallback needs a method notifySystemInfo'],
      [() => I.UploadBinaryByBLB(4, 'e', 'f', new ArrayBuffer(1), 1n, {}), 'RVG.IRavelogObserver needs a method OnFileNotify'],
      [() => A.RegisterCrashCallback(new hostside.RVG.CustomInfo()), 'invalid'],
      [() => A.RegisterCrashCallback(5), 'invalid arguments to RegisterCrashCallback'],
    ];
    const wrong = [];
    for (const [f, want] of cases) {
      const got = fails(f);
      if (!got.includes(want)) wrong.push(want + ' <- ' + got);
    }
    if (wrong.length) throw new Error(wrong.join('\n'));
  )",
            "callback refusals");
}

TEST(ScriptCallbacks, TheExtrasHandlersHostMapIsTakenAndANumberIsRefused) {
  auto env = Env();
  faultrey::Calls().Clear();
  cp::engine::LogCapture log;
  // The first handler returns a map that belongs to the host, the second a plain number. Each is
  // set before its own report, so the two reports show both cases in order.
  env->Eval(std::string(kPrelude) + R"(
    const kv = new hostside.RVG.CustomInfo({ seat: 'east' }).KVInfo;
    A.SetLogCallbackExtrasHandler(() => kv);
    A.ReportException('CardError', 'host map', 'Game.Deal ()');
    A.SetLogCallbackExtrasHandler(() => 5);
    A.ReportException('CardError', 'a number', 'Game.Deal ()');
  )",
            "host map extras");
  const auto reports = faultrey::Calls().Calls("zq_reportExceptionAdapter");
  ASSERT_EQ(reports.size(), 2u);
  // The expected text is built by the same function from the same pair, so this checks the content
  // and not the spacing.
  EXPECT_EQ(reports[0].args.at(4), Faultrey::ExtrasText({{"seat", "east"}})) << "the host map as it is";
  // The refused value also clears what was held: the second report must not carry the seat of the
  // first.
  EXPECT_EQ(reports[1].args.at(4), "") << "no map rather than a coerced one";
  // The refusal names no key here, because the whole value was wrong and not an entry in a map.
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Error,
                           "[FaultreyAgent] the extras handler's value was refused: invalid cast from script number"));
}
