// A script exception reported through the started crash agent ends as a report file in the data folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "core/binding/Errors.h"
#include "core/env_fixture.h"
#include "core/host/JsEnv.h"
#include "core/host/JsLoader.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/FaultreyControl.h"
#include "platform/secrets/Json.h"
#include "reporting/Faultrey.h"

using namespace Faultrey;
namespace fs = std::filesystem;
namespace faultrey = cp::sdk::faultrey;

namespace {

// What the account layer registers before each login: it answers "todo".
class ZqCrashCallBackLike : public FaultreyCallback {
public:
  // The text returned here must come back as extraData in the report file, which the first test
  // checks.
  std::string_view OnCrashBaseRetEvent(int32_t, int32_t) override { return "todo"; }
};

class ScriptReportTest : public envtest::EnvTest {
protected:
  void SetUp() override {
    EnvTest::SetUp();
    (void)cp::engine::Engine::Get();
    // The process id keeps two runs of the test program apart. Both tests of one process get the
    // same path, so it is emptied before use as well as in TearDown.
    data = fs::temp_directory_path() / ("cp_crash_" + std::to_string(::getpid()));
    fs::remove_all(data);
    // The folder is set before the agent starts, so that reports land where OnlyReportFile looks
    // for them.
    faultrey::SetReportFolder(data / "crash");
    // The account layer's start sequence.
    FaultreyAgent::ConfigDebugMode(false);
    FaultreyAgent::ConfigCrashServerUrl("https://crash.example.invalid/pb/async");
    FaultreyAgent::ConfigCrashReporter(0);
    FaultreyAgent::SetAppVersion("1.2.3");
    FaultreyAgent::RegisterCrashCallback(std::make_shared<ZqCrashCallBackLike>());
    FaultreyAgent::InitWithAppId("0123456789");
  }
  void TearDown() override { fs::remove_all(data); }

  // Lists the folder itself, so a leftover of another name counts too. The checks do not stop the
  // test; with no file it returns a null JSON instead of indexing an empty vector.
  nlohmann::json OnlyReportFile() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(data / "crash")) files.push_back(entry.path());
    EXPECT_EQ(files.size(), 1u) << "one file, and no temporary one left";
    if (files.empty()) return {};
    EXPECT_EQ(files[0].extension(), ".json");
    std::ifstream in(files[0]);
    return cp::secrets::ParseJson(in);
  }

  fs::path data;
  std::shared_ptr<VozIrarozari::JsLoader> loader = std::make_shared<VozIrarozari::JsLoader>();
};

}  // namespace

TEST_F(ScriptReportTest, AScriptExceptionEndsAsAReportFile) {
  Jaspel::JsEnv env(loader, -1);
  try {
    // The message carries one part that must survive, the reason, and one that must not, the
    // token's value.
    env.Eval(std::string("function deal() { throw new TypeError('no card left, session token=s3cr3t'); }\ndeal();"),
             "game/deal.js");
    // Reached only if Eval returns normally; a throw leaves the block before it.
    FAIL() << "the script should throw";
  } catch (const Jaspel::JsException& e) {
    FaultreyAgent::ReportException(e, "while dealing");
  }
  const auto report = OnlyReportFile();
  // This overload names the report after the host exception class, not after the script's
  // TypeError; the second test gets the script's name by passing it.
  EXPECT_EQ(report["name"], "JsException");
  const std::string message = report["message"];
  EXPECT_NE(message.find("no card left"), std::string::npos) << message;
  EXPECT_NE(message.find("***while dealing"), std::string::npos) << message;
  EXPECT_EQ(report["extraData"], "todo");
  EXPECT_EQ(report["appId"], "0123456789");
  EXPECT_EQ(report["appVersion"], "1.2.3");
  // The whole dump is searched, so a copy of the token in the stack trace or another field fails
  // as well.
  EXPECT_EQ(cp::secrets::DumpJson(report).find("s3cr3t"), std::string::npos) << "the token is masked";
  EXPECT_EQ(faultrey::ReportFiles().size(), 1u);
}

TEST_F(ScriptReportTest, AScriptReportsItsOwnExceptionWithItsStack) {
  Jaspel::JsEnv env(loader, -1);
  // The exception is kept on globalThis because the next Eval has to find it there.
  env.Eval(std::string(R"(
    globalThis.caught = null;
    function play() { null.card; }
    try { play(); } catch (e) { globalThis.caught = e; }
  )"), "game/play.js");
  // What the login wrapper hands over for a script: its type, name, message and stack.
  env.Eval(std::string("if (!(globalThis.caught instanceof TypeError)) throw new Error('no TypeError');"), "check");
  // The values are written out here, not read from the caught object. The nullopt extras are what
  // makes params null below.
  FaultreyAgent::ReportException(4, "TypeError", "null has no properties", "play@game/play.js:3:29\n", std::nullopt,
                                 0, "");
  const auto report = OnlyReportFile();
  EXPECT_EQ(report["name"], "TypeError");
  // Stored as given, with its colons and final newline.
  EXPECT_EQ(report["stackTrace"], "play@game/play.js:3:29\n");
  EXPECT_TRUE(report["params"].is_null());
}
