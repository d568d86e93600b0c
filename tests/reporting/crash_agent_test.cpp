/*
 * Checks which log lines, explicit reports and uncaught exceptions the crash agent turns into
 * reports, and what those reports contain. Tests feed the agent through its log hooks, the engine
 * log or its public calls, then read back the library's report texts and the lines LogCapture
 * gathered. Others pose the library's crash-time questions to registered callbacks, or move a
 * clock to test the bounds on repeats, rate and folder size. Many checks compare absolute counts,
 * so those tests need to begin with no reports left over.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <stdlib.h>

#include "platform/android/AndroidBridge.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/StackTrace.h"
#include "platform/sdk/FaultreyControl.h"
#include "platform/secrets/Json.h"
#include "reporting/Faultrey.h"
#include "reporting/Ostrel.h"

using namespace Faultrey;
using cp::engine::EngineLog;
using cp::engine::LogType;
using nlohmann::json;
namespace faultrey = cp::sdk::faultrey;

namespace {

struct Report {
  std::string name, message, stack, extras;
};

// Gives the library's exception reports, oldest first, parsed into their four texts. Entries of
// another kind are left out, so an index here need not match one in faultrey::Reports().
std::vector<Report> Reports() {
  std::vector<Report> out;
  for (const auto& text : faultrey::Reports()) {
    const auto j = cp::secrets::ParseJson(text);
    if (j.value("kind", "") != "exception") continue;
    out.push_back({j["name"], j["message"], j["stackTrace"], j["extras"]});
  }
  return out;
}

class CrashAgentTest : public ::testing::Test {
protected:
  // The engine is fetched first, and by the test's own thread, because that decides which thread
  // counts as main. A failed start skips the test body.
  void SetUp() override {
    (void)cp::engine::Engine::Get();  // this thread is the main thread
    FaultreyAgent::InitWithAppId("0123456789");
    ASSERT_TRUE(FaultreyAgent::IsInitialized());
  }
  cp::engine::LogCapture log;
};

// The log as the engine raises it: a main-thread line reaches both hooks, another thread's only the any-thread one.
void Raise(bool mainThread, const std::string& text, const std::string& stack, EngineLogType type) {
  const auto t = static_cast<int32_t>(type);
  if (mainThread) FaultreyAgent::_OnLogCallbackHandlerMain(text, stack, t);
  FaultreyAgent::_OnLogCallbackHandlerThreaded(text, stack, t);
}

const std::string kViaExceptionLog = std::string(cp::engine::kExceptionLogFrame) + "\nGame.Board.Deal ()\n";
const std::string kPlainStack = "Game.Board.Deal ()\n";

}  // namespace

// Each case sends one line to the hooks and compares just the reports it added. Text that parses
// gives its type and reason; text that does not is reported whole under EnginexLogException. On a
// worker, a line that parses counts only with the exception-logging frame in its stack. Levels
// other than Exception and the agent's own prefixed lines give nothing.
TEST_F(CrashAgentTest, CaptureMatrix) {
  struct Case {
    const char* what;
    bool mainThread;
    std::string text, stack;
    EngineLogType type;
    std::vector<std::pair<std::string, std::string>> reports;  // name, reason
  };
  const std::vector<Case> cases = {
      {"main thread, no exception-logging frame",
       true,
       "NullReferenceException: no card",
       kPlainStack,
       EngineLogType::Exception,
       {{"NullReferenceException", "no card"}}},
      {"main thread, through the exception-logging call",
       true,
       "NullReferenceException: no card",
       kViaExceptionLog,
       EngineLogType::Exception,
       {{"NullReferenceException", "no card"}}},
      {"worker, matching text, not from the exception-logging call",
       false,
       "NullReferenceException: no card",
       kPlainStack,
       EngineLogType::Exception,
       {}},
      {"worker, through the exception-logging call",
       false,
       "NullReferenceException: no card",
       kViaExceptionLog,
       EngineLogType::Exception,
       {{"NullReferenceException", "no card"}}},
      {"worker, text that does not match",
       false,
       "Exception in the deck",
       kPlainStack,
       EngineLogType::Exception,
       {{"EnginexLogException", "Exception in the deck"}}},
      {"main thread, text without the word",
       true,
       "Worker task: boom",
       kPlainStack,
       EngineLogType::Exception,
       {{"EnginexLogException", "Worker task: boom"}}},
      {"main thread, empty text: each hook reports, the library writes it once",
       true,
       "",
       kPlainStack,
       EngineLogType::Exception,
       {{"EnginexLogException", ""}}},
      {"error", true, "NullReferenceException: no card", kPlainStack, EngineLogType::Error, {}},
      {"assertion", true, "NullReferenceException: no card", kPlainStack, EngineLogType::Assert, {}},
      {"warning", true, "NullReferenceException: no card", kPlainStack, EngineLogType::Warning, {}},
      {"plain log", true, "NullReferenceException: no card", kPlainStack, EngineLogType::Log, {}},
      {"agent's own line",
       true,
       "[FaultreyAgent] <Log> NullReferenceException: x",
       kPlainStack,
       EngineLogType::Exception,
       {}},
  };
  // Each case in a repeat window of its own: the library writes a report identical to a recent one only once.
  auto now = std::chrono::steady_clock::time_point{};
  faultrey::SetClock([&now] { return now; });
  for (const auto& c : cases) {
    now += faultrey::kRepeatWindow;
    // Reports() grows at its end, so the entries from this index on are the case's own. That holds
    // while fewer texts are stored than the library's limit, kKeptReports.
    const std::size_t before = Reports().size();
    Raise(c.mainThread, c.text, c.stack, c.type);
    const auto all = Reports();
    std::vector<std::pair<std::string, std::string>> got;
    for (std::size_t i = before; i < all.size(); ++i) got.emplace_back(all[i].name, all[i].message);
    EXPECT_EQ(got, c.reports) << c.what;
  }
  // The clock refers to the local now, so it has to go before now does.
  faultrey::SetClock(nullptr);
}

TEST_F(CrashAgentTest, EngineExceptionLinesAreReportedOnceFromAnyThread) {
  // These lines go through the engine's log and not straight to the hooks, so the test also covers
  // the agent's link to that log. The join keeps the worker's report second.
  EngineLog::Exception("InvalidOperationException: bad state");
  std::thread([] { EngineLog::Exception("InvalidOperationException: worker state"); }).join();
  EngineLog::Error("InvalidOperationException: only an error");
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].name, "InvalidOperationException");
  EXPECT_EQ(reports[0].message, "bad state");
  EXPECT_EQ(reports[1].message, "worker state");
  EXPECT_FALSE(reports[0].stack.empty());
  EXPECT_EQ(reports[0].stack.find("Faultrey"), std::string::npos) << "the agent's own frames are cleaned away";
}

// The type runs to the last colon before the first blank: "a:b:c rest of it" splits into "a:b" and
// "c rest of it". Blanks and line breaks right after that colon are dropped, later ones stay. A
// reason may be empty, a type may not.
TEST(ExceptionText, ParserTable) {
  struct Case {
    std::string text;
    bool matches;
    std::string type, reason;
  } cases[] = {
      {"System.IO.IOException: disk full", true, "System.IO.IOException", "disk full"},
      {"a:b:c rest of it", true, "a:b", "c rest of it"},
      {"Type:\n  first\nsecond", true, "Type", "first\nsecond"},
      {"Type:", true, "Type", ""},
      {" Leading: blank", false, "", ""},
      {":no type", false, "", ""},
      {"NoColon at all", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string type, reason;
    EXPECT_EQ(ParseExceptionText(c.text, type, reason), c.matches) << c.text;
    if (c.matches) {
      EXPECT_EQ(type, c.type) << c.text;
      EXPECT_EQ(reason, c.reason) << c.text;
    }
  }
}

// A colon between class and method becomes a point, and each kept frame ends in a line break. The
// source path is cut to start at /assets/, matched by case: with /Assets/ it stays whole and the
// colon before its line number becomes a point too. In the third row one line of six is kept.
TEST(FrameCleaning, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Game.Deck:Shuffle () (at /home/u/proj/assets/Scripts/Deck.cs:12)",
       "Game.Deck.Shuffle () (at /assets/Scripts/Deck.cs:12)\n"},
      {"Game.Deck:Shuffle () (at /home/u/proj/Assets/Scripts/Deck.cs:12)",
       "Game.Deck.Shuffle () (at /home/u/proj/Assets/Scripts/Deck.cs.12)\n"},
      {"FaultreyAgent.Report ()\nGame.Card..ctor ()\nstd::function<void()>::operator()\n\n   \nGame.A:B ()",
       "Game.A.B ()\n"},
      {"  padded:line  ", "padded.line\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanStackTrace(c.in), c.out) << c.in;
}

// No entries give an empty string and not {}. Keys come out in sorted order, so accessToken
// precedes say although it was passed second. A value is masked because of its key's name, and
// quotes and line breaks are escaped.
TEST(Extras, WrittenByTheJsonWriterWithSecretsMasked) {
  EXPECT_EQ(ExtrasText({}), "");
  EXPECT_EQ(ExtrasText({{"a", "1"}, {"b", "2"}}), R"({"a" : "1", "b" : "2"})");
  EXPECT_EQ(ExtrasText({{"say", "a \"quote\"\n"}, {"accessToken", "t0k3n"}}),
            R"({"accessToken" : "***", "say" : "a \"quote\"\n"})");
}

TEST_F(CrashAgentTest, TokensNeverReachAReportOrTheLog) {
  // Covers two ways to mask: pay_token is hidden because of its key, while the note and the
  // message keep their words and lose only what follows password= or token=, up to the next blank.
  FaultreyAgent::SetLogCallbackExtrasHandler([] {
    return TextMap{{"pay_token", "p4yt0k3n"}, {"note", "password=hunter2"}};
  });
  FaultreyAgent::ReportException("LoginException", "refused token=abc123secret for player", "Game.Login ()");
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message, "refused token=*** for player");
  EXPECT_EQ(reports[0].extras, R"({"note" : "password=***", "pay_token" : "***"})");
  // The raw report texts, the library's log records and the engine log are searched too, since the
  // parsed fields could be masked while another route still carried the value.
  for (const auto& text : faultrey::Reports()) {
    EXPECT_EQ(text.find("abc123secret"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
  }
  for (const auto& [level, text] : faultrey::LogRecords()) EXPECT_EQ(text.find("abc123secret"), std::string::npos);
  for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find("abc123secret"), std::string::npos) << e.text;
}

TEST_F(CrashAgentTest, DebugModeLinesDoNotFeedBack) {
  FaultreyAgent::ConfigDebugMode(true);
  // The agent's own line comes back through the log hooks and starts nothing.
  EXPECT_TRUE(log.Contains(LogType::Info, "[FaultreyPlugin-Enginex]:Enable the log message print to console"));
  EXPECT_FALSE(log.Contains(LogType::Info, "Not report exception"));
  log.Clear();
  EngineLog::Info("a plain line");
  // One diagnostic line per hook, and nothing that the diagnostic lines themselves would start.
  std::size_t notReported = 0;
  for (const auto& e : log.Entries()) notReported += e.text.find("Not report exception for level LogDebug") != std::string::npos;
  EXPECT_EQ(notReported, 2u);
  // One plain line plus a diagnostic from each of the two hooks makes 3. If those diagnostics were
  // examined in turn, the count would go on growing.
  EXPECT_EQ(log.Entries().size(), 3u);
  EXPECT_TRUE(Reports().empty());
}

// Does not use the fixture, whose SetUp would already have started the agent; IsInitialized must
// still be false when this test begins.
TEST(CrashAgentStart, EmptyAppIdStartsNothingAndASecondStartOnlyLogs) {
  (void)cp::engine::Engine::Get();
  cp::engine::LogCapture log;
  FaultreyAgent::InitWithAppId("");
  EXPECT_FALSE(FaultreyAgent::IsInitialized());
  FaultreyAgent::ReportException("X", "y", "z");
  EXPECT_TRUE(faultrey::Reports().empty());
  FaultreyAgent::InitWithAppId("0123456789");
  // The message about the second start is expected at Info, so debug mode is turned on first.
  // Clearing the calls afterwards makes the count of 0 speak for the second start alone.
  FaultreyAgent::ConfigDebugMode(true);
  faultrey::Calls().Clear();
  FaultreyAgent::InitWithAppId("0123456789");
  EXPECT_TRUE(log.Contains(LogType::Info, ":FaultreyAgent has already been initialized."));
  EXPECT_EQ(faultrey::Calls().Count("zq_initWithAppIdAdapter"), 0u);
}

namespace {
struct Custom : std::logic_error {
  using std::logic_error::logic_error;
};
}  // namespace

// Four calls give three reports, since a null exception pointer is ignored. The name is the bare
// type name without its namespace, and a thrown value that is no std::exception, such as the int,
// is reported as well.
TEST_F(CrashAgentTest, UnhandledExceptionsOfEveryTypeAreReported) {
  FaultreyAgent::_OnUncaughtExceptionHandler(std::make_exception_ptr(std::runtime_error("base")));
  FaultreyAgent::_OnUncaughtExceptionHandler(std::make_exception_ptr(Custom("derived")));
  FaultreyAgent::_OnUncaughtExceptionHandler(std::make_exception_ptr(42));
  FaultreyAgent::_OnUncaughtExceptionHandler(nullptr);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].name, "runtime_error");
  EXPECT_EQ(reports[0].message, "base");
  EXPECT_EQ(reports[1].name, "Custom");
  EXPECT_EQ(reports[2].name, "int");
  EXPECT_NE(reports[0].stack, "") << "the frames of the failing point";
}

namespace {
class ZqLikeCallback : public FaultreyCallback {
public:
  explicit ZqLikeCallback(std::string answer) : answer_(std::move(answer)) {}
  // The view points into answer_, so it is good only while this object lives.
  std::string_view OnCrashBaseRetEvent(int32_t, int32_t) override { return answer_; }

private:
  std::string answer_;
};
class OtherCallback : public FaultreyCallback {
public:
  std::string_view OnCrashBaseRetEvent(int32_t, int32_t) override { return "other"; }
};
}  // namespace

TEST_F(CrashAgentTest, CrashSubscribersDoNotGrowWithRepeatedLogins) {
  for (const char* answer : {"first", "second", "todo"}) FaultreyAgent::RegisterCrashCallback(std::make_shared<ZqLikeCallback>(answer));
  EXPECT_EQ(OstrelCrash::CrashBaseRetEvent().SubscriberCount(), 1);
  EXPECT_EQ(faultrey::AskCallback(1011, 2, 0), "todo");
  FaultreyAgent::RegisterCrashCallback(std::make_shared<OtherCallback>());
  EXPECT_EQ(OstrelCrash::CrashBaseRetEvent().SubscriberCount(), 2);
  EXPECT_EQ(faultrey::AskCallback(1012, 2, 0), "other") << "the last subscriber's text is the answer";
  EXPECT_EQ(faultrey::Calls().Count("zq_setEnginexCallback"), 1u) << "the native callback is installed once";
}

TEST_F(CrashAgentTest, CrashQuestionsAreAnsweredOnTheCrashThreadWithoutTheFrame) {
  struct Probe : FaultreyCallback {
    std::thread::id thread;
    std::string_view OnCrashBaseRetEvent(int32_t, int32_t) override {
      thread = std::this_thread::get_id();
      // The callback's own lines stay out of the capture.
      EngineLog::Exception("NullReferenceException: inside the crash callback");
      return "todo";
    }
  };
  auto probe = std::make_shared<Probe>();
  FaultreyAgent::RegisterCrashCallback(probe);
  // No RunFrame is called, so both answers in the report must have come without the main loop.
  const auto report = cp::secrets::ParseJson(faultrey::RaiseNativeCrash(11));
  EXPECT_EQ(report["extraData"], "todo");
  EXPECT_EQ(report["extraMessage"], "todo");
  EXPECT_EQ(probe->thread, faultrey::CrashThreadId());
  EXPECT_NE(probe->thread, std::this_thread::get_id());
  EXPECT_TRUE(Reports().empty()) << "no report of the callback's own line";
  EXPECT_FALSE(FaultreyAgent::callbackThreads.Contains(Reporting::ManagedThreadId()));
}

// The callback's own exception line would start another report, which could question the callback
// again, and so on without end. Only the two outer lines may be reported, on the main thread and
// on a worker alike.
TEST_F(CrashAgentTest, ACallbackThatLogsDuringACapturedReportIsNotCapturedAgain) {
  struct Chatty : FaultreyCallback {
    std::string_view OnCrashBaseRetEvent(int32_t, int32_t) override {
      EngineLog::Exception("NullReferenceException: from the callback");
      return "todo";
    }
  };
  FaultreyAgent::RegisterCrashCallback(std::make_shared<Chatty>());
  EngineLog::Exception("InvalidOperationException: captured");
  std::thread([] { EngineLog::Exception("InvalidOperationException: from a worker"); }).join();
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].message, "captured");
  EXPECT_EQ(reports[1].message, "from a worker");
}

TEST_F(CrashAgentTest, QuestionsWithoutSubscriberAnswerEmptyAndSayWhyOnTheNextFrame) {
  OstrelCrash::ConfigCallBack();
  EXPECT_EQ(faultrey::AskCallback(1013, 2, 0), "");
  EXPECT_EQ(faultrey::AskCallback(1099, 0, 0), "");
  EXPECT_FALSE(log.Contains(LogType::Error, "No callback for OnCrashSetLogPathMessage !"))
      << "the crash thread writes no log line itself";
  // The message is held until the main thread runs a frame, which is why it appears only after
  // this call.
  cp::engine::Engine::Get().RunFrame();
  EXPECT_TRUE(log.Contains(LogType::Error, "[FaultreyPlugin-Enginex]No callback for OnCrashSetLogPathMessage !"));
}

// An operation tries to load the library while it is not loaded. With the load made to throw, two
// operations log two failures, yet both still call the library. The failure is not remembered, so
// after Reset the third call loads it. The library must not be loaded when the test begins.
TEST(CrashBridge, AFailedCoreLoadIsRetriedByTheNextOperation) {
  (void)cp::engine::Engine::Get();
  cp::engine::LogCapture log;
  cp::android::Bridge::SetAnswer(OstrelCrash::GAME_AGENT_CLASS, "loadFaultreyCoreSo",
                                 [](const cp::android::Call&) -> cp::android::Value { throw std::runtime_error("no lib"); });
  OstrelCrash::SetAppVersion("1.0");
  OstrelCrash::SetAppVersion("1.1");
  std::size_t failures = 0;
  for (const auto& e : log.Entries())
    failures += e.text.rfind("[FaultreyPlugin-Enginex]loadSo with unknown error = \nno lib\n", 0) == 0;
  EXPECT_EQ(failures, 2u);
  EXPECT_FALSE(OstrelCrash::IsLoadedSo());
  EXPECT_EQ(faultrey::Calls().Count("zq_setAppVersionAdapter"), 2u) << "the operation still reaches the library";
  cp::android::Bridge::Reset();
  OstrelCrash::SetAppVersion("1.2");
  EXPECT_TRUE(OstrelCrash::IsLoadedSo());
}

// The same call is made at both levels: silent first, then written with the device id masked
// whole. The bool is written as True, with a capital.
TEST(CrashBridge, BridgeLinesAreLevelGatedAndMasked) {
  cp::engine::LogCapture log;
  OstrelCrash::SetDeviceId("dev-1234");
  EXPECT_FALSE(log.Contains(LogType::Info, "SetDeviceId")) << "level Error writes no diagnostic line";
  OstrelCrash::ConfigDebugMode(true);
  OstrelCrash::SetDeviceId("dev-1234");
  OstrelCrash::SetScene("lobby", true);
  EXPECT_TRUE(log.Contains(LogType::Info, "[FaultreyPlugin-Enginex]SetDeviceId deviceId = ***"));
  EXPECT_TRUE(log.Contains(LogType::Info, "[FaultreyPlugin-Enginex]SetScene sceneId = lobby, upload = True"));
  for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find("dev-1234"), std::string::npos);
}

TEST_F(CrashAgentTest, LogCallbacksGiveTheLogPathAndHearTheUploadResult) {
  struct LogCallback : FaultreyLogCallback {
    std::vector<int32_t> results;
    std::string_view OnSetLogPathEvent(int32_t, int32_t) override { return "/data/logs/game.log"; }
    void OnLogUploadResultEvent(int32_t methodId, int32_t, int32_t result) override {
      // Packs both numbers into one: method 1014 with result 0 gives 1014 * 10 + 0 = 10140. This
      // is unambiguous for results from 0 to 9.
      results.push_back(methodId * 10 + result);
    }
  };
  auto callback = std::make_shared<LogCallback>();
  FaultreyAgent::RegisterCrashLogCallback(callback);
  const auto report = cp::secrets::ParseJson(faultrey::RaiseNativeCrash(11));
  EXPECT_EQ(report["logPath"], "/data/logs/game.log");
  EXPECT_EQ(callback->results, std::vector<int32_t>{10140});
}

// Four events, two reports. The explicit one leaves capture running; the first uncaught line asks
// to quit, and after it neither a log line nor an unhandled exception is reported. The raw texts
// are read because Report has no quitProgram field.
TEST_F(CrashAgentTest, WithAutoQuitTheFirstUncaughtReportEndsCapture) {
  FaultreyAgent::ConfigAutoQuitApplication(true);
  FaultreyAgent::ReportException("Explicit", "not uncaught", "Game.A ()");
  EngineLog::Exception("InvalidOperationException: uncaught");
  EngineLog::Exception("InvalidOperationException: after the quit report");
  FaultreyAgent::_OnUncaughtExceptionHandler(std::make_exception_ptr(std::runtime_error("late")));
  const auto all = faultrey::Reports();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(cp::secrets::ParseJson(all[0])["quitProgram"].get<bool>()) << "an explicit report never asks to quit";
  EXPECT_TRUE(cp::secrets::ParseJson(all[1])["quitProgram"].get<bool>());
}

namespace {

// A report folder of its own and a clock the test moves.
class CrashBoundsTest : public CrashAgentTest {
 protected:
  // The agent is started first, then the folder and clock are set. mkdtemp rewrites the six X in
  // place, so the name must be a writable array.
  void SetUp() override {
    CrashAgentTest::SetUp();
    char name[] = "/tmp/crash-bounds-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    faultrey::SetReportFolder(folder);
    faultrey::SetClock([this] { return now; });
  }
  void TearDown() override {
    // The clock captures this, so it must be taken away before the fixture is destroyed. The
    // folder setting is cleared before the folder goes, so that no report is aimed at a deleted
    // one.
    faultrey::SetClock(nullptr);
    faultrey::SetReportFolder({});
    std::filesystem::remove_all(folder);
  }
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
  }
  std::filesystem::path folder;
  std::chrono::steady_clock::time_point now{};
};

}  // namespace

// Of 50 equal reports one is written and 49 are counted. The changed message makes a second file,
// and the first text, sent again after the window, makes a third that carries the 49.
TEST_F(CrashBoundsTest, IdenticalReportsWithinTheWindowAreCountedNotRepeated) {
  for (int i = 0; i < 50; ++i) FaultreyAgent::ReportException("Game", "every frame", "Game.Tick ()");
  EXPECT_EQ(FilesInFolder(), 1u);
  EXPECT_EQ(faultrey::RepeatsCounted(), 49u);
  FaultreyAgent::ReportException("Game", "another", "Game.Tick ()");
  EXPECT_EQ(FilesInFolder(), 2u) << "a different report is written";
  now += faultrey::kRepeatWindow;
  FaultreyAgent::ReportException("Game", "every frame", "Game.Tick ()");
  const auto all = faultrey::Reports();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(cp::secrets::ParseJson(all.back()).value("repeats", 0), 49)
      << "the next one after the window carries the count";
}

// The numbered messages differ, so the repeat rule does not fold them and only the rate limit
// acts: the 10 over it are dropped. Moving the clock by kRepeatWindow opens a new rate window too,
// and the next report tells of the 10.
TEST_F(CrashBoundsTest, ReportsAreRateLimitedAndTheirTextsCapped) {
  const int over = 10;
  for (int i = 0; i < faultrey::kReportsPerWindow + over; ++i)
    FaultreyAgent::ReportException("Game", "failure " + std::to_string(i), "Game.Tick ()");
  EXPECT_EQ(FilesInFolder(), static_cast<std::size_t>(faultrey::kReportsPerWindow));
  EXPECT_EQ(faultrey::DroppedOverRate(), static_cast<std::uint64_t>(over));
  now += faultrey::kRepeatWindow;
  FaultreyAgent::ReportException("Game", std::string(1 << 20, 'm'), "Game.Tick ()");
  const auto last = cp::secrets::ParseJson(faultrey::Reports().back());
  EXPECT_EQ(last.value("droppedBefore", 0), over);
  const std::string message = last["message"];
  // The 1 MiB message is cut to the cap, and the 64 spare bytes leave room for the note about the
  // cut.
  EXPECT_LT(message.size(), faultrey::kMaxTextBytes + 64);
  EXPECT_NE(message.find("bytes cut]"), std::string::npos);
}

TEST_F(CrashBoundsTest, TheFolderKeepsItsBoundOldestRemovedFirst) {
  const int total = static_cast<int>(faultrey::kMaxFolderFiles) + 20;
  for (int i = 0; i < total; ++i) {
    // Opening a new window before each group of kReportsPerWindow keeps the rate limit out of
    // play, so only the folder's bound removes files. With 20 over the bound, "failure 0" to
    // "failure 19" are the ones to go.
    if (i % faultrey::kReportsPerWindow == 0) now += faultrey::kRepeatWindow;
    FaultreyAgent::ReportException("Game", "failure " + std::to_string(i), "Game.Tick ()");
  }
  EXPECT_EQ(FilesInFolder(), faultrey::kMaxFolderFiles);
  std::set<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    kept.insert(cp::secrets::ParseJson(in)["message"].get<std::string>());
  }
  EXPECT_FALSE(kept.count("failure 0")) << "the oldest went";
  EXPECT_TRUE(kept.count("failure " + std::to_string(total - 1))) << "the newest stays";
  EXPECT_LE(faultrey::Reports().size(), faultrey::kKeptReports) << "the library keeps only the latest texts";
  for (const auto& p : faultrey::ReportFiles()) EXPECT_TRUE(std::filesystem::exists(p)) << p;
}
