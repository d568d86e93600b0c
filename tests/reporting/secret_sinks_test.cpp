// Every shape of a secret the host never saw, through every reporting sink: the engine log, the script console,
// a failing timer, the crash report file by each of its paths and the data-reporting upload.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/binding/Errors.h"
#include "core/env_fixture.h"
#include "core/host/JsEnv.h"
#include "core/host/JsLoader.h"
#include "core/host/ScopeExit.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/FaultreyControl.h"
#include "platform/sdk/RavelogControl.h"
#include "platform/secrets/Json.h"
#include "reporting/Faultrey.h"
#include "reporting/Ravelog.h"
#include "secret_shapes.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace reporting_secret_sinks_test {

using namespace Faultrey;
using cp::engine::EngineLog;
using Faultrey::TextMap;  // not another unit's of the batch
namespace fs = std::filesystem;
namespace faultrey = cp::sdk::faultrey;

namespace {

std::string Js(const std::string& text) { return cp::secrets::DumpJson(nlohmann::json(text)); }

class SecretSinksTest : public envtest::EnvTest {
 protected:
  void SetUp() override {
    EnvTest::SetUp();
    (void)cp::engine::Engine::Get();
    data = fs::temp_directory_path() / ("cp_sinks_" + std::to_string(::getpid()));
    fs::remove_all(data);
    faultrey::SetReportFolder(data / "crash");
    FaultreyAgent::ConfigCrashReporter(0);
    FaultreyAgent::InitWithAppId("0123456789");
    ASSERT_TRUE(FaultreyAgent::IsInitialized());
  }
  void TearDown() override { fs::remove_all(data); }

  // What the engine log received while `run` ran.
  static std::string Logged(const std::function<void()>& run) {
    cp::engine::LogCapture capture;
    run();
    std::string out;
    for (const auto& e : capture.Entries()) out += e.text + "\n";
    return out;
  }
  // The newest report file as it lies on disk.
  std::string NewestReportFile() const {
    const auto files = faultrey::ReportFiles();
    if (files.empty()) return {};
    std::ifstream in(files.back(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path data;
  std::shared_ptr<VozIrarozari::JsLoader> loader = std::make_shared<VozIrarozari::JsLoader>();
};

}  // namespace

TEST_F(SecretSinksTest, NoShapeOfASecretComesOutOfAnySink) {
  Jaspel::JsEnv env(loader, -1);
  // Each case writes its crash report in a rate window of its own: the bound on reports is not under test here.
  auto now = std::chrono::steady_clock::now();
  faultrey::SetClock([&now] { return now += faultrey::kRepeatWindow + std::chrono::seconds(1); });
  VozIrarozari::ScopeExit restoreClock([] { faultrey::SetClock(nullptr); });
  const std::size_t filesBefore = faultrey::ReportFiles().size();
  const std::pair<const char*, std::function<std::string(const std::string&)>> sinks[] = {
      {"engine log", [](const std::string& t) { return Logged([&] { EngineLog::Info(t); }); }},
      {"console", [&](const std::string& t) { return Logged([&] { env.Eval("console.log(" + Js(t) + ")"); }); }},
      {"timer error",
       [&](const std::string& t) {
         return Logged([&] {
           env.Eval("setTimeout(() => { throw new Error(" + Js(t) + "); }, 0)");
           env.Tick();
         });
       }},
      {"crash file, script report",
       [&](const std::string& t) {
         FaultreyAgent::ReportException("TypeError", t, "play@game/play.js:3:29\n");
         return NewestReportFile();
       }},
      {"crash file, captured exception",
       [&](const std::string& t) {
         EngineLog::Exception("InvalidOperationException: " + t);
         return NewestReportFile();
       }},
      {"crash file, C++ exception",
       [&](const std::string& t) {
         FaultreyAgent::ReportException(std::runtime_error(t), "while dealing");
         return NewestReportFile();
       }},
      {"crash file, interface report",
       [&](const std::string& t) {
         FaultreyAgent::ReportException(4, "Custom", t, t, TextMap{{"note", t}}, 0, "");
         return NewestReportFile();
       }},
      {"data-reporting upload",
       [](const std::string& t) {
         RVG::CustomInfo info(std::map<std::string, std::string>{{"note", t}, {"scene", "lobby"}});
         RVG::IRavelog::Instance().ReportEvent(1, "play", &info);
         std::string out;
         for (const auto& u : cp::sdk::ravelog::TakeUploads()) {
           out += std::string(u.data.begin(), u.data.end());  // the bytes handed over
           RVG::CustomInfo back;
           if (back.Decode(u.data))
             for (const auto& [k, v] : back.KVInfo) out += " " + k + "=" + v;
         }
         return out;
       }},
  };
  int n = 0;
  for (const auto& [sink, through] : sinks) {
    for (const auto& shape : shapes::SecretShapes()) {
      const std::string marker = "case" + std::to_string(++n) + " ";
      const std::string out = through(marker + shape.text);
      EXPECT_NE(out.find(marker), std::string::npos) << sink << ", " << shape.name << ": it never arrived\n" << out;
      for (const auto& piece : shape.secret)
        EXPECT_EQ(out.find(piece), std::string::npos) << sink << ", " << shape.name << ":\n" << out;
    }
  }
  EXPECT_GE(faultrey::ReportFiles().size(), filesBefore + 4 * shapes::SecretShapes().size());
}

}  // namespace reporting_secret_sinks_test
