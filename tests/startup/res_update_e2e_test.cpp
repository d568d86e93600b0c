// The resource-update stage end to end: the real start-up scene, the update manager over the update-component
// stand-in, and a loopback https server with a throw-away CA serving a resource version.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "StartupHarness.h"
#include "core/host/JsEnv.h"
#include "core/host/JsLoader.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/sdk/FileFetch.h"
#include "platform/sdk/NubrexControl.h"
#include "platform/sdk/YandleControl.h"
#include "platform/sdk/YandleInstall.h"
#include "platform/secrets/Json.h"
#include "startup/MarlovoRes.h"
#include "startup/MarlovoVersionHelper.h"

using cp::testing::StartupHarness;
using VozIrarozari::MarlovoVersionHelper;

namespace {

const std::string kModule = "export const resources = '1.2.1.0';\n" + std::string(20000, '/');
const char* kModulePath = "game/app/JSApplication.js.txt";

int Lines(const StartupHarness& h, const std::string& part) {
  int n = 0;
  for (const auto& e : h.log.Entries()) n += e.text.find(part) != std::string::npos;
  return n;
}

enum class Fault { None, WrongBytes, DropMidFile, Drip };

struct ResServer {
  std::atomic<int> versionRequests{0};
};

// Serves the configuration with a resource entry for `resVersion` and the update service under /marlovo, which
// offers `offered` (by default the same version).
void Serve(StartupHarness& h, ResServer& rs, const std::string& resVersion, Fault fault, bool forcePopTips = false,
           std::string offered = "") {
  if (offered.empty()) offered = resVersion;
  h.server->Bind();
  nlohmann::json entry = {{"platform", "android"},   {"content", "新 资源"},  {"minVersion", "1.0.0"},
                          {"maxVersion", "1.2.9"},   {"resVersion", resVersion}, {"forcePopTips", forcePopTips ? 1 : 0}};
  h.ServeConfig(
      cp::secrets::DumpJson(nlohmann::json{{"versionInfo", nlohmann::json::array()}, {"resUpdateInfo", {entry}}}));
  nlohmann::json list = {{"files", {{{"path", kModulePath}, {"size", kModule.size()}, {"sha256", cp::sdk::Sha256Hex(kModule)}}}}};
  h.server->http().Get("/marlovo/version.json", [&rs, offered](const httplib::Request&, httplib::Response& r) {
    ++rs.versionRequests;
    r.set_content(
        cp::secrets::DumpJson(nlohmann::json{{"resVersion", offered}, {"resFileList", offered + "/filelist.json"}}),
        "application/json");
  });
  h.server->http().Get("/marlovo/" + offered + "/filelist.json",
                       [l = cp::secrets::DumpJson(list)](const httplib::Request&, httplib::Response& r) {
                         r.set_content(l, "application/json");
                       });
  h.server->http().Get("/marlovo/" + offered + "/" + kModulePath, [fault, &h](const httplib::Request&,
                                                                              httplib::Response& r) {
    if (fault == Fault::Drip) {
      // The true length, a byte at a time, until the test ends.
      r.set_content_provider(kModule.size(), "application/octet-stream",
                             [&h](size_t offset, size_t, httplib::DataSink& sink) {
                               if (h.gateOpen || offset >= kModule.size()) return false;
                               std::this_thread::sleep_for(std::chrono::milliseconds(5));
                               return sink.write(kModule.data() + offset, 1);
                             });
      return;
    }
    if (fault == Fault::DropMidFile) {
      r.set_content_provider(kModule.size(), "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        sink.write(kModule.data(), kModule.size() / 2);
        return true;
      });
      return;
    }
    r.set_content(fault == Fault::WrongBytes ? std::string(kModule.size(), 'z') : kModule, "application/octet-stream");
  });
  VozIrarozari::MarlovoConfig::Deployment d;
  d.downloadUrl = d.downloadUrlTest = h.server->url("/marlovo");
  VozIrarozari::MarlovoConfig::Configure(d);
  h.StartServer();
}

// Runs the start-up to "AppMain" and two frames on, when the start-up scene is gone.
void RunToAppMain(StartupHarness& h, const std::string& policy) {
  h.Launch(policy);
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  h.RunFrames(2);
}

void ExpectFinishedOnceAndReleased(const StartupHarness& h) {
  EXPECT_EQ(Lines(h, "OnResUpdateFinish"), 1) << "finished once, never ignored";
  EXPECT_FALSE(VozIrarozari::UIInterface::DialogShowAction) << "the slots are emptied with the scene";
  EXPECT_FALSE(VozIrarozari::UIInterface::RefreshOperationAction);
  EXPECT_EQ(cp::sdk::yandle::LiveVersionManagers(), 0u);
}

TEST(ResUpdateE2E, NewVersionIsInstalledBeforeAppMain) {
  cp::sdk::yandle::Reset();
  StartupHarness h;
  ResServer rs;
  Serve(h, rs, "1.2.1.0", Fault::None);
  RunToAppMain(h, "cancel");
  EXPECT_TRUE(cp::testing::ReadFile(h.persistent / kModulePath) == kModule);
  EXPECT_EQ(MarlovoVersionHelper::GetResVersion(), "1.2.1.0");
  EXPECT_EQ(Lines(h, "ResUpdate NeedUpdate 1.2.0.0 1.2.1.0"), 1);
  EXPECT_EQ(Lines(h, "[dialog]"), 0) << "a small download on Wi-Fi asks nothing";
  ExpectFinishedOnceAndReleased(h);
}

TEST(ResUpdateE2E, FaultsShowTheRetryDialogAndInstallNothing) {
  struct Case {
    Fault fault;
    const char* policy;
    int dialogs;
  };
  for (const Case c : {Case{Fault::WrongBytes, "cancel", 1}, Case{Fault::DropMidFile, "confirm,cancel", 2}}) {
    cp::sdk::yandle::Reset();
    StartupHarness h;
    ResServer rs;
    Serve(h, rs, "1.2.1.0", c.fault);
    RunToAppMain(h, c.policy);
    EXPECT_EQ(Lines(h, "[dialog] ConfirmDialog \"提示\": 更新遇到一点小问题，请检查网络后重试"), c.dialogs);
    EXPECT_EQ(rs.versionRequests, c.dialogs) << "each retry runs the job again";
    EXPECT_FALSE(std::filesystem::exists(h.persistent / kModulePath));
    EXPECT_NE(MarlovoVersionHelper::GetResVersion(), "1.2.1.0");
    ExpectFinishedOnceAndReleased(h);
  }
}

// A server that drips the file meets the download's deadline: the stage's retry dialog shows, as for any failed
// download, and the start-up goes on.
TEST(ResUpdateE2E, ADrippedFileEndsAtItsDeadlineInTheRetryDialog) {
  cp::sdk::yandle::Reset();
  cp::sdk::yandle::SetDeadlines(10000, 300, 60000, std::uint64_t{1} << 40);
  StartupHarness h;
  ResServer rs;
  Serve(h, rs, "1.2.1.0", Fault::Drip);
  RunToAppMain(h, "cancel");
  EXPECT_EQ(Lines(h, "[dialog] ConfirmDialog \"提示\": 更新遇到一点小问题，请检查网络后重试 -> cancel"), 1);
  EXPECT_FALSE(std::filesystem::exists(h.persistent / kModulePath));
  EXPECT_NE(MarlovoVersionHelper::GetResVersion(), "1.2.1.0");
  ExpectFinishedOnceAndReleased(h);
  cp::sdk::yandle::Reset();
}

// A move that fails on this device is not the network's fault: the dialog does not say so.
TEST(ResUpdateE2E, ALocalInstallFailureDoesNotBlameTheNetwork) {
  cp::sdk::yandle::Reset();
  cp::sdk::yandle::InjectMoveFailure(0);
  StartupHarness h;
  ResServer rs;
  Serve(h, rs, "1.2.1.0", Fault::None);
  RunToAppMain(h, "cancel");
  EXPECT_EQ(Lines(h, "[dialog] ConfirmDialog \"提示\": "), 1);
  EXPECT_EQ(Lines(h, "请检查网络"), 0);
  EXPECT_FALSE(std::filesystem::exists(h.persistent / kModulePath));
  ExpectFinishedOnceAndReleased(h);
}

// A start after a kill in the middle of the install finishes it (the staged files still verify) or undoes it,
// before anything else, with the server gone: never the new game module beside the old recorded version.
TEST(ResUpdateE2E, AnInstallCutShortIsWholeAtTheNextStartWithTheServerDown) {
  for (const bool spoil : {false, true}) {
    SCOPED_TRACE(spoil ? "spoilt" : "intact");
    cp::sdk::yandle::Reset();
    cp::sdk::yandle::InjectInstallStop(0);
    StartupHarness h;
    // A device past its first run (which would wipe the folder) with an older version installed.
    MarlovoVersionHelper::SetNotFirstRunAfterInstall();
    MarlovoVersionHelper::SetResVersion("1.2.0.5");
    std::filesystem::create_directories((h.persistent / kModulePath).parent_path());
    cp::testing::WriteFile(h.persistent / kModulePath, "export const resources = 'old';");
    ResServer rs;
    Serve(h, rs, "1.2.1.0", Fault::None);
    h.Launch("cancel");
    const auto journal = cp::sdk::yandle::JournalPath(VozIrarozari::MarlovoConfig::UpdateTempPath());
    ASSERT_TRUE(h.RunUntil([&] { return std::filesystem::exists(journal); }));
    h.server->Stop();
    if (spoil)
      cp::testing::WriteFile(
          std::filesystem::path(VozIrarozari::MarlovoConfig::UpdateTempPath()) / "yandle-staging" / kModulePath,
          "spoilt");
    // The next start: a fresh start-up scene over the same folders.
    cp::engine::Engine::Get().LoadScene("Startup");
    ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
    EXPECT_EQ(cp::testing::ReadFile(h.persistent / kModulePath), spoil ? "export const resources = 'old';" : kModule);
    EXPECT_EQ(MarlovoVersionHelper::GetResVersion(), spoil ? "1.2.0.5" : "1.2.1.0");
    EXPECT_EQ(Lines(h, spoil ? "resource install was undone" : "resource install was completed: version 1.2.1.0"), 1);
    EXPECT_FALSE(std::filesystem::exists(journal));
  }
}

TEST(ResUpdateE2E, NoUpdateDueGoesStraightOn) {
  // Only the first three parts of the version count: 1.2.0.9 is not newer than the installed 1.2.0.0.
  cp::sdk::yandle::Reset();
  StartupHarness h;
  ResServer rs;
  Serve(h, rs, "1.2.0.9", Fault::None);
  h.Launch("cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  EXPECT_EQ(Lines(h, "ResUpdate not need update 1.2.0.0 1.2.0.9"), 1);
  EXPECT_EQ(rs.versionRequests, 0);
  EXPECT_EQ(Lines(h, "OnResUpdateFinish"), 1);
}

TEST(ResUpdateE2E, ServiceWithNothingNewerStoresItsVersionAndFinishesOnce) {
  // The configuration promises 1.2.1.0 but the service has nothing beyond the installed version: the stage ends
  // at the check, before the client completes, and the reported version is stored even though it is the same.
  cp::sdk::yandle::Reset();
  StartupHarness h;
  ResServer rs;
  Serve(h, rs, "1.2.1.0", Fault::None, false, "1.2.0.0");
  RunToAppMain(h, "cancel");
  EXPECT_EQ(Lines(h, "ResUpdate onMarlovoCheckUpdateEvent False"), 1);
  EXPECT_EQ(Lines(h, "ResUpdate OnComplete True"), 1) << "the client still completes on the next frame";
  EXPECT_EQ(MarlovoVersionHelper::GetResVersion(), "1.2.0.0");
  EXPECT_FALSE(std::filesystem::exists(h.persistent / kModulePath));
  ExpectFinishedOnceAndReleased(h);
}

TEST(ResUpdateE2E, ManagerThatCannotStartEndsTheStage) {
  cp::sdk::yandle::Reset();
  cp::sdk::yandle::SetInitError(cp::sdk::yandle::kInitNoServer);
  StartupHarness h;
  ResServer rs;
  Serve(h, rs, "1.2.1.0", Fault::None);
  RunToAppMain(h, "cancel");
  EXPECT_EQ(Lines(h, "ResUpdate OnComplete False"), 1);
  EXPECT_EQ(rs.versionRequests, 0);
  ExpectFinishedOnceAndReleased(h);
}

TEST(ResUpdateE2E, CancelledSizePromptStopsTheUpdate) {
  cp::sdk::yandle::Reset();
  StartupHarness h;
  ResServer rs;
  Serve(h, rs, "1.2.1.0", Fault::None, /*forcePopTips=*/true);
  RunToAppMain(h, "cancel");
  EXPECT_EQ(Lines(h, "\"资源更新\""), 1);
  EXPECT_FALSE(std::filesystem::exists(h.persistent / kModulePath));
  ExpectFinishedOnceAndReleased(h);
}

TEST(ResUpdateE2E, ConfirmedSizePromptDownloads) {
  cp::sdk::yandle::Reset();
  StartupHarness h;
  ResServer rs;
  Serve(h, rs, "1.2.1.0", Fault::None, /*forcePopTips=*/true);
  RunToAppMain(h, "confirm");
  EXPECT_EQ(Lines(h, "\"资源更新\": 新\u00a0资源 -> confirm"), 1) << "the entry's text with no-break spaces";
  EXPECT_TRUE(cp::testing::ReadFile(h.persistent / kModulePath) == kModule);
  ExpectFinishedOnceAndReleased(h);
}

}  // namespace

// A later start with the update already installed skips the download, yet a script's gateway connector still
// finds the game-cloud core up, brought up with the deployment's id and key.
TEST(GatewayAfterInstalledUpdate, AScriptConnectorWorksWhenNoUpdateIsDue) {
  cp::sdk::yandle::Reset();
  cp::sdk::nubrex::Calls().Clear();
  StartupHarness h;
  ResServer rs;
  Serve(h, rs, "1.2.0.9", Fault::None);
  VozIrarozari::MarlovoConfig::Deployment d;
  d.downloadUrl = d.downloadUrlTest = h.server->url("/marlovo");
  d.gameId = 42;
  d.gameKey = "0123456789abcdef0123456789abcdef";
  VozIrarozari::MarlovoConfig::Configure(d);
  RunToAppMain(h, "cancel");
  EXPECT_EQ(rs.versionRequests, 0) << "no update was due";
  cp::assets::BuiltinResources::Instance().SetRoot(std::string(CP_SOURCE_DIR) + "/content");
  Jaspel::JsEnv env(std::make_shared<VozIrarozari::JsLoader>(), -1);
  EXPECT_NO_THROW(env.Eval(std::string(R"({
    const N = hostside.Nubrex;
    const c = N.INubrex.Instance.CreateConnector(N.ConnectorType.Wirelo, false, false, 0);
    if (!c) throw new Error('no connector');
    N.INubrex.Instance.DestroyConnector(c);
  })"),
                           "game"));
  const auto inits = cp::sdk::nubrex::Calls().Calls("nubrex_init");
  ASSERT_EQ(inits.size(), 1u);
  const auto& b = inits[0].bytes;
  ASSERT_GE(b.size(), 12u);
  EXPECT_EQ(b[11], 42) << "the game id after the empty plug-in name";
  EXPECT_NE(std::string(b.begin(), b.end()).find(d.gameKey), std::string::npos) << "the key of the deployment";
  for (const auto& e : h.log.Entries()) EXPECT_EQ(e.text.find(d.gameKey), std::string::npos) << e.text;
}
