// The bridge logger, the redaction of every secret in the captured log while the native side gets the texts whole,
// the one-time start, the configuration reads and the crash channels.
#include "account/PravikCrash.h"
#include "account/PravikModules.h"
#include "account/PravikRedact.h"
#include "account/PravikTools.h"
#include "account/VendraPay.h"
#include "pravik_fixture.h"
#include "secret_shapes.h"

using namespace pravtest;
using cp::engine::LogType;

namespace {
Text T(const char* s) { return std::string(s); }
Text N_A() { return std::nullopt; }
}  // namespace

// The loop ends at level Error, and the FullLog calls after it rely on that: their lines appear
// although an ordinary Log call would be dropped.
TEST_F(PravikTest, LevelsGateLinesAndFullLogCutsIntoPieces) {
  struct Case {
    PravikLog::Level level;
    // How many lines each of the three calls should leave at that level. None filters nothing here
    // and behaves like Log.
    std::size_t info, warning, error;
  };
  for (const auto& c : {Case{PravikLog::Level::None, 1, 1, 1}, Case{PravikLog::Level::Log, 1, 1, 1},
                        Case{PravikLog::Level::Warning, 0, 1, 1}, Case{PravikLog::Level::Error, 0, 0, 1}}) {
    log.Clear();
    PravikLog::SetLevel(c.level);
    PravikLog::Log("a");
    PravikLog::LogWarning("b");
    PravikLog::LogError("c");
    EXPECT_EQ(Lines(LogType::Info).size(), c.info);
    EXPECT_EQ(Lines(LogType::Warning).size(), c.warning);
    EXPECT_EQ(Lines(LogType::Error).size(), c.error);
  }
  // Left over from the last row, since the log is cleared before each row and not after it.
  EXPECT_TRUE(Logged(LogType::Error, "Pravik : c"));
  log.Clear();
  // 1100 characters are cut into 512, 512 and 76. The prefix is added to each piece and does not
  // count towards the 512.
  PravikLog::FullLog(std::string(1100, 'x'));  // whatever the level
  // An empty text writes no line, so the count below stays at three.
  PravikLog::FullLog("");
  const auto lines = Lines(LogType::Info);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Pravik : " + std::string(512, 'x'));
  EXPECT_EQ(lines[2], "Pravik : " + std::string(76, 'x'));
}

TEST_F(PravikTest, NoSecretReachesTheLogWhileTheNativeSideGetsItWhole) {
  // Each value is distinct, so a failure names the call that leaked. They cover texts, coordinates
  // sent as numbers, and a token inside a nested JSON text.
  const std::vector<std::string> secrets = {"TOK-1", "PFK-2", "CC-3",  "PW-4",     "OLDPW-5",  "PUSH-6",
                                            "DEV-7", "121.5", "31.25", "NESTED-8", "APPKEY-9", "VC-10"};
  // The handler holds the address of this object, so it has to stay alive and in place until the
  // frames have run.
  Seen<PravikLoginRet> logins;
  PravikLogin::LoginRetEvent().Add(logins.handler);
  Seen<PravikLBSLocationRet> where;
  PravikLBS::LBSLocationRetEvent().Add(where.handler);

  sdk::SetReturn("getLoginRetAdapter", R"({"openid":"o","token":"TOK-1","pfKey":"PFK-2"})");
  // NESTED-8 sits in a JSON text within the JSON, and device_id is not a key of the login record,
  // so masking has to work on the raw answer and not just on mapped members.
  sdk::ScriptAnswer("loginAdapter", 112,
                    R"({"methodNameID":112,"token":"TOK-1","pfKey":"PFK-2","confirm_code":"CC-3",)"
                    R"("extraJson":"{\"access_token\":\"NESTED-8\"}","device_id":"DEV-7"})");
  // Both numbers are exact in binary, so their printed form is predictable and the search below
  // can find them.
  sdk::ScriptAnswer("getLocationAdapter", 1211, R"({"longitude":121.5,"latitude":31.25})");
  sdk::SetConfig("APP_KEY", "APPKEY-9");

  PravikLogin::Login(T("Zuno"), N_A(), T(R"({"password":"PW-4"})"), T("{}"));
  (void)PravikLogin::GetLoginRet();
  PravikLogin::LoginWithConfirmCode(1, T("CC-3"), T("{}"));
  PravikAccount::ResetPassword(T("mail"), 1, T("a@b"), T("PW-4"), T("OLDPW-5"), 1, 1234, N_A(), N_A(), N_A());
  PravikReport::SetPushToken(T("PUSH-6"));
  // The same device value under another spelling of its name, deviceId instead of device_id, this
  // time going out to the native side.
  PravikReport::ReportEvent(
      T("e"),
      std::make_shared<std::map<std::string, std::string>>(std::map<std::string, std::string>{{"deviceId", "DEV-7"}}),
      N_A(), false);
  PravikLBS::GetLocation();
  (void)PravikTools::GetConfig<std::string>("APP_KEY", "");
  PravikTools::UpdateConfig(std::make_shared<std::map<std::string, std::string>>(
      std::map<std::string, std::string>{{"APP_KEY", "APPKEY-9"}}));
  // The wake text is a number, the separator @&@ and then JSON, so the text as a whole does not
  // parse as JSON.
  PravikMessageCenter::Instance()->OnWakeLogin(R"(119@&@{"token":"TOK-1","verify_code":"VC-10"})");
  PravikLog::FullLog(R"({"token":"TOK-1"})");
  // Answers come from the module's thread and reach the subscribers during frames, so nothing can
  // be checked before this.
  Frames(4);
  ASSERT_EQ(logins.records.size(), 1u);
  EXPECT_EQ(logins.records[0]->Token, "TOK-1");  // the records keep what the SDK sent
  ASSERT_EQ(where.records.size(), 1u);

  const auto entries = log.Entries();
  // Guards against an empty success: with logging switched off, no secret would be found either.
  ASSERT_GT(entries.size(), 15u);
  for (const auto& e : entries)
    for (const auto& s : secrets) EXPECT_EQ(e.text.find(s), std::string::npos) << s << " in: " << e.text;

  // The native side got every text as it was.
  EXPECT_EQ(sdk::Calls().Calls("loginWithConfirmcodeAdapter").at(0).args.at(1), "CC-3");
  // The index is the argument's position in the native call; at() throws if the call or the
  // argument is missing, which fails the test.
  EXPECT_EQ(sdk::Calls().Calls("resetPasswordAdapter").at(0).args.at(3), "PW-4");
  EXPECT_EQ(sdk::Calls().Calls("reportSetPushTokenAdapter").at(0).args.at(0), "PUSH-6");
  EXPECT_EQ(sdk::Calls().Calls("updateConfigAdapter").at(0).args.at(0), R"({"APP_KEY":"APPKEY-9"})");
}

TEST(PravikRedact, JsonAndFreeText) {
  // Names match in any letter case and at any depth: in an object, in a list, and in JSON held as
  // a text, which is written back with its escapes.
  EXPECT_EQ(Shown(R"({"a":1,"token":"x","n":{"Password":"y","list":[{"OAID":"z"}]},"e":"{\"pfKey\":\"k\"}"})"),
            R"({"a":1,"token":"***","n":{"Password":"***","list":[{"OAID":"***"}]},"e":"{\"pfKey\":\"***\"}"})");
  // An empty secret is left as it is, and a name that merely begins like a secret's, such as
  // confirm_code_expire_time, keeps its value.
  EXPECT_EQ(Shown(R"({"token":"","confirm_code_expire_time":5,"openid":"o"})"),
            R"({"token":"","confirm_code_expire_time":5,"openid":"o"})");
  // Text that is not JSON is searched for name=value pairs; the masked value ends at the space, so
  // channel=x survives.
  EXPECT_EQ(Shown("SetPushToken pushToken=abc channel=x"), "SetPushToken pushToken=*** channel=x");
  EXPECT_EQ(Shown(std::optional<std::string>()), "");
}

// The bridge's and the payment bridge's loggers, for every shape of a secret the host never saw.
TEST_F(PravikTest, AccountAndPaymentLogsMaskEveryShape) {
  PravikLog::SetLevel(PravikLog::Level::Log);
  VendraPay::ULog::level = VendraPay::ULog::Level::Log;
  // The lambdas capture nothing, which lets them convert to plain function pointers.
  const std::pair<const char*, void (*)(std::string_view)> sinks[] = {
      {"account log", [](std::string_view t) { PravikLog::Log(t); }},
      {"account full log", [](std::string_view t) { PravikLog::FullLog(t); }},
      {"payment log", [](std::string_view t) { VendraPay::ULog::Log(t); }},
  };
  int n = 0;
  for (const auto& [sink, write] : sinks) {
    for (const auto& shape : shapes::SecretShapes()) {
      // The marker proves that the line was written at all; without it, a silent logger would pass
      // the search for secrets.
      const std::string marker = "case" + std::to_string(++n) + " ";
      log.Clear();
      write(marker + shape.text);
      // All lines are joined because the full log may spread one text over several entries.
      std::string out;
      for (const auto& e : log.Entries()) out += e.text + "\n";
      EXPECT_NE(out.find(marker), std::string::npos) << sink << ", " << shape.name << ": nothing logged";
      for (const auto& piece : shape.secret)
        EXPECT_EQ(out.find(piece), std::string::npos) << sink << ", " << shape.name << ": " << out;
    }
  }
}

TEST_F(PravikTest, InitRunsOnceAndSetsTheLevelFromTheDebugSwitch) {
  // Has to be set before Init(), which reads it to choose the level. SetUp left the level at Log,
  // so finding Error afterwards shows that Init() did its work.
  Pravik::isDebug = false;
  Pravik::Init();
  EXPECT_EQ(PravikLog::GetLevel(), PravikLog::Level::Error);
  EXPECT_TRUE(sdk::CallbackInstalled());
  log.Clear();
  Pravik::Init();
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PravikTest, ConfigReadsTheirTypes) {
  struct Case {
    const char* value;
    bool asBool;
  };
  // Only "1" reads as true; even the word "true" gives false.
  for (const auto& c : {Case{"1", true}, Case{"true", false}, Case{"2", false}, Case{"", false}}) {
    sdk::SetConfig("K", c.value);
    EXPECT_EQ(PravikTools::GetConfig<bool>("K", false), c.asBool) << c.value;
  }
  sdk::SetConfig("N", "42");
  EXPECT_EQ(PravikTools::GetConfig<int32_t>("N", 0), 42);
  EXPECT_EQ(PravikTools::GetConfig<int32_t>("unset", 9), 9);
  sdk::SetConfig("N", "x");
  // A value that is set but cannot be converted throws; the default is used for an unset key only.
  EXPECT_THROW(PravikTools::GetConfig<int32_t>("N", 0), JsonMappingError);
  EXPECT_TRUE(Logged(LogType::Info, "GetConfig key=N defValue=0 typeof(T)=Int32"));
  EXPECT_TRUE(Logged(LogType::Info, "GetConfig string val=***"));
}

namespace {
// Global because the channel operations are plain functions without captures. It is not cleared
// during the test, so later checks count the earlier calls too.
std::vector<std::string> g_channelCalls;
void MorvetInit() { g_channelCalls.push_back("Init"); }
void BLevel(int32_t level) { g_channelCalls.push_back("B level " + std::to_string(level)); }
}  // namespace

TEST_F(PravikTest, CrashChannelsComeFromTheFixedRegistryOnly) {
  // Unset: of the bridge's lines only the level line (the configuration reads write their own).
  log.Clear();
  // With the enable switch unset, this writes no bridge line, whereas setting the level is logged
  // regardless.
  PravikCrash::InitCrash();
  PravikCrash::SetAutoReportLogLevel(3);
  std::vector<std::string> bridge;
  for (const auto& e : log.Entries())
    if (e.text.rfind("Pravik : ", 0) == 0) bridge.push_back(e.text);
  EXPECT_EQ(bridge, std::vector<std::string>{"Pravik : SetAutoReportLogLevel, level= 3"});

  // Enabled with the default channel, which no class answers.
  sdk::SetConfig("CRASH_REPORT_ENABLE", "1");
  log.Clear();
  // Has to run before the registrations below, since the failure depends on the default channel
  // having no entry yet.
  PravikCrash::InitCrash();
  EXPECT_TRUE(Logged(LogType::Info, "Init Crash, channel= Nubrex.Pravik.PravikMorvetCrash"));
  ASSERT_EQ(Lines(LogType::Error).size(), 1u);
  EXPECT_EQ(Lines(LogType::Error)[0].rfind("Pravik : InitCrash failed ", 0), 0u);

  // Registered channels, named in any letter case; empty entries skipped; a missing operation named.
  PravikCrash::RegisterCrashChannel("Nubrex.Pravik.PravikMorvetCrash", {&MorvetInit, nullptr});
  // The name B in the configuration becomes the full class name, which matches this lower-case
  // entry. Each channel lacks the operation that the other one has.
  PravikCrash::RegisterCrashChannel("nubrex.pravik.pravikbcrash", {nullptr, &BLevel});
  // Splits into four parts, of which the first and third are empty.
  sdk::SetConfig("CRASH_REPORT_CHANNEL", ",Morvet,,B");
  log.Clear();
  PravikCrash::InitCrash();
  PravikCrash::SetAutoReportLogLevel(4);
  // Two channels and two operations give four attempts: two reach a function and are recorded
  // here, the other two become the error lines below.
  EXPECT_EQ(g_channelCalls, (std::vector<std::string>{"Init", "B level 4"}));
  EXPECT_EQ(Lines(LogType::Error),
            (std::vector<std::string>{"Pravik : cannot get this method, methodName=Init",
                                      "Pravik : cannot get this method, methodName= SetAutoReportLogLevel"}));

  // A class name in the configuration reaches nothing outside the registry.
  sdk::SetConfig("CRASH_REPORT_CHANNEL", "../../Evil");
  log.Clear();
  PravikCrash::InitCrash();
  EXPECT_EQ(Lines(LogType::Error).size(), 1u);
  // Still the two calls from before, so the unknown name ran no registered function.
  EXPECT_EQ(g_channelCalls.size(), 2u);
}
