// The services that start before a login (crash reporting, data reporting, device adaptation, location) against
// the stand-ins' journals, a failing one, the location query and the account statics.
#include <gtest/gtest.h>

#include <algorithm>

#include "account/AccountSettings.h"
#include "account/LoginWrapper.h"
#include "account/PravikMessageCenter.h"
#include "account/PreLoginServices.h"
#include "app_services_fixture.h"
#include "core/services/DeviceInfoManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Permission.h"
#include "platform/engine/SystemInfo.h"
#include "platform/sdk/FaultreyControl.h"
#include "platform/sdk/KinesaControl.h"
#include "platform/sdk/PravikControl.h"
#include "platform/sdk/RavelogControl.h"
#include "reporting/Faultrey.h"

using namespace VozIrarozari;
namespace pravik = cp::sdk::pravik;
namespace faultrey = cp::sdk::faultrey;
namespace ravelog = cp::sdk::ravelog;
namespace kinesa = cp::sdk::kinesa;

namespace {

// Starts a test with the account layer running, its start-up traffic already answered and the four
// SDK journals empty, so that a test sees just the calls it causes. The log and the permission
// switch are handled here too, since the services under test report through one and ask the other.
class PreLoginTest : public apptest::AppServiceTest {
 protected:
  void SetUp() override {
    AppServiceTest::SetUp();
    pravik::Reset();  // a fresh module: the message centre's callback again
    Nubrex::Pravik::PravikMessageCenter::Instance()->Init();
    // Set before the account layer starts, so that the -1 checked in the first test must come from
    // that start and not from an earlier test.
    cp::engine::Screen::SetSleepTimeout(cp::engine::Screen::kSystemSetting);
    AccountService::Instance().Init();
    // Takes in what the start-up calls were answered, so that a late result does not use up a
    // frame that a test counts on.
    Answer();
    for (auto* j : Journals()) j->Clear();
    kinesa::SetInitError(std::nullopt);
    // The stored callback is static and outlives a test. One left behind may refer to local
    // variables of a test that has ended, so it is dropped here.
    LocationService::_queryCallBack = nullptr;
    // The version that the start of crash reporting is expected to pass on and to log as
    // "InitFaultrey:3.1.4".
    LoginWrapper::Version = "3.1.4";
  }
  // Takes back the scripted failure and the granted permissions before the base fixture shuts
  // down, as both would otherwise carry over into later tests.
  void TearDown() override {
    kinesa::SetInitError(std::nullopt);
    cp::engine::Permission::Reset();
    AppServiceTest::TearDown();
  }
  static std::vector<cp::sdk::Journal*> Journals() {
    return {&pravik::Calls(), &faultrey::Calls(), &ravelog::Calls(), &kinesa::Calls()};
  }
  // Lets the account SDK stand-in answer; the message centre hands over one result per frame.
  void Answer(int frames = 1) {
    // One frame delivers at most one result, so a test passes as many frames as there are answers
    // to get through.
    Pump([] { pravik::WaitIdle(); }, frames);
  }
  // The entries of every stand-in in the order the host called them, keeping only those named in `keep`.
  static std::vector<std::string> CallOrder(const std::vector<std::string>& keep) {
    std::vector<cp::sdk::SdkCall> all;
    for (auto* j : Journals())
      for (auto& c : j->All()) all.push_back(std::move(c));
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
    std::vector<std::string> out;
    // Entries that are not in the keep list are dropped without a sign, so an entry a test expects
    // must be named there or it can never appear in the result.
    for (const auto& c : all)
      if (std::find(keep.begin(), keep.end(), c.entry) != keep.end()) out.push_back(c.entry);
    return out;
  }
  // In the engine log or the script's log.
  bool Logged(std::string_view part) {
    // Looks for a part of a line, not a whole one. Both logs are searched because the tests use
    // this to show that a value is absent as well as present, and a private value must appear in
    // neither.
    for (const auto& e : log.Entries())
      if (e.text.find(part) != std::string::npos) return true;
    for (const auto& line : Lines(""))
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  // Empties both places that Logged searches; clearing one alone would let an older line satisfy a
  // later check.
  void ClearLogs() {
    log.Clear();
    Run("globalThis.__log = []");
  }
  cp::engine::LogCapture log;
};

// The entries whose relative order the login tests compare. Other SDK calls may come and go
// without breaking those tests, while a repeated or misplaced entry from this list does break
// them.
const std::vector<std::string> kLandmarks = {"logoutAdapter",
                                             "loadNoticeDataAdapter",
                                             "setCouldCollectSensitiveInfoAdapter",
                                             "setSensitiveInfoAdapter",
                                             "zq_configDebugModeAdapter",
                                             "zq_configCrashServerUrlAdapter",
                                             "zq_configAutoReportLogLevelAdapter",
                                             "zq_setAppVersionAdapter",
                                             "zq_enginexCrashCallback",
                                             "zq_initWithAppIdAdapter",
                                             "rvg_set_router_address",
                                             "getConfigChannelAdapter",
                                             "rvg_initialize",
                                             "Kinesa_InitEnginex",
                                             "rvg_enable_device_info",
                                             "loginAdapter",
                                             "autoLoginAdapter"};

// The expected order for one run of the services: crash reporting, then data reporting, with the
// device service between rvg_initialize and rvg_enable_device_info. It gives eleven entries when
// the crash agent starts in this run and ten when it was started before.
std::vector<std::string> ServicesInOrder(bool agentStarts) {
  std::vector<std::string> v = {"zq_configDebugModeAdapter", "zq_configCrashServerUrlAdapter",
                                "zq_configAutoReportLogLevelAdapter", "zq_setAppVersionAdapter",
                                "zq_enginexCrashCallback"};
  if (agentStarts) v.push_back("zq_initWithAppIdAdapter");  // only the first start reaches the SDK
  for (const char* e : {"rvg_set_router_address", "getConfigChannelAdapter", "rvg_initialize", "Kinesa_InitEnginex",
                        "rvg_enable_device_info"})
    v.push_back(e);
  return v;
}

// Checks the order of the start-up calls for three ways in, a channel login, an auto-login and the
// script's own call, and then the arguments the services were given.
TEST_F(PreLoginTest, EveryLoginStartsTheServicesInOrderBeforeItsRequest) {
  EXPECT_EQ(cp::engine::Screen::SleepTimeout(), -1);  // the account layer's start keeps the screen on

  // The agent stays started for the whole process, so another test may already have started it.
  // The state is read before the login, because afterwards it is true either way.
  const bool agentStarts = !Faultrey::FaultreyAgent::IsInitialized();
  // The channel travels from here through getConfigChannelAdapter into the second argument of
  // rvg_initialize, which is why that entry must come before the initialisation.
  pravik::SetConfigChannel("store7");
  LoginWrapper::LoginPravik("Zuno", nullptr);
  // A channel login first logs out and asks for the notices, then sets the sensitive information,
  // runs the services and sends its own request last.
  std::vector<std::string> want = {"logoutAdapter", "loadNoticeDataAdapter", "setCouldCollectSensitiveInfoAdapter",
                                   "setSensitiveInfoAdapter"};
  for (const auto& e : ServicesInOrder(agentStarts)) want.push_back(e);
  want.push_back("loginAdapter");
  EXPECT_EQ(CallOrder(kLandmarks), want);
  EXPECT_TRUE(Faultrey::FaultreyAgent::IsInitialized());

  // The expected hosts and ids are read from the same settings the services use, so changing the
  // configuration does not break the test; just the fixed parts of the addresses are spelt out.
  const auto& settings = AccountSettings::Get();
  EXPECT_EQ(faultrey::Calls().Calls("zq_configDebugModeAdapter")[0].args[0], "0");
  EXPECT_EQ(faultrey::Calls().Calls("zq_configCrashServerUrlAdapter")[0].args[0],
            "https://" + settings.crashUploadHost + "/pb/async");
  EXPECT_EQ(faultrey::Calls().Calls("zq_configAutoReportLogLevelAdapter")[0].args[0], "0");
  EXPECT_EQ(faultrey::Calls().Calls("zq_setAppVersionAdapter")[0].args[0], "3.1.4");
  // Without a start in this run the entry has no call, and indexing its first one would read past
  // an empty list.
  if (agentStarts) {
    EXPECT_EQ(faultrey::Calls().Calls("zq_initWithAppIdAdapter")[0].args[0], settings.serviceAppId);
  }
  EXPECT_EQ(ravelog::Calls().Calls("rvg_set_router_address")[0].args,
            (std::vector<std::string>{"0", "https://" + settings.reportRouteHost + ":8013/rvg/v2/route"}));
  EXPECT_EQ(ravelog::Calls().Calls("rvg_initialize")[0].args,
            (std::vector<std::string>{settings.serviceAppId, "store7", "0"}));
  EXPECT_EQ(ravelog::Calls().Calls("rvg_enable_device_info")[0].args[0], "1");
  EXPECT_TRUE(Logged("InitFaultrey:3.1.4"));
  EXPECT_TRUE(Logged("[Login] InitRVG_Kinesa:"));

  // Auto-login: the same services, no logout and no notices; the agent starts only once.
  for (auto* j : Journals()) j->Clear();
  LoginWrapper::AutoLogin(nullptr);
  want = {"setCouldCollectSensitiveInfoAdapter", "setSensitiveInfoAdapter"};
  // The login above has started the agent, so this run must not contain zq_initWithAppIdAdapter
  // whatever the state was before the test.
  for (const auto& e : ServicesInOrder(false)) want.push_back(e);
  want.push_back("autoLoginAdapter");
  EXPECT_EQ(CallOrder(kLandmarks), want);

  // The script's own call starts crash reporting once more before the rest.
  for (auto* j : Journals()) j->Clear();
  LoginWrapper::SetPravikSensitive();
  // The five crash reporting entries are listed here and come again at the head of
  // ServicesInOrder, so in this path they are expected twice, once before and once after the
  // sensitive information.
  want = {"zq_configDebugModeAdapter", "zq_configCrashServerUrlAdapter", "zq_configAutoReportLogLevelAdapter",
          "zq_setAppVersionAdapter",   "zq_enginexCrashCallback",        "setCouldCollectSensitiveInfoAdapter",
          "setSensitiveInfoAdapter"};
  for (const auto& e : ServicesInOrder(false)) want.push_back(e);
  EXPECT_EQ(CallOrder(kLandmarks), want);
  pravik::SetConfigChannel(std::nullopt);
}

// A service that throws while starting must cost neither the login request nor its result: the
// failure is logged and the login goes on.
TEST_F(PreLoginTest, AFailingServiceIsLoggedAndTheLoginStillReachesTheScript) {
  kinesa::SetInitError("device service vanished");
  pravik::ScriptAnswer("loginAdapter", 112, R"({"methodNameID":112,"retCode":0,"openid":"o1","channel":"Zuno"})");
  std::vector<std::string> got;
  LoginWrapper::LoginPravik("Zuno", [&](int32_t, std::string open, std::string, std::string, int32_t code,
                                        std::string) { got.push_back(open + ":" + std::to_string(code)); });
  EXPECT_EQ(pravik::Calls().Count("loginAdapter"), 1u);
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Error, "InitRVG_Kinesa failed"));
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Error, "device service vanished"));
  EXPECT_EQ(ravelog::Calls().Count("rvg_enable_device_info"), 0u);  // the rest of that service did not run
  Answer(6);                                                        // the logout's and the notices' answers come first
  // Exactly one call with the scripted id and code, so the logout and notice answers that came
  // before it did not reach this callback.
  EXPECT_EQ(got, (std::vector<std::string>{"o1:0"}));
}

// Follows one location from the SDK to the stored callback, then hands the handler records
// directly to cover a null, a failed and a good result.
TEST_F(PreLoginTest, LocationResultsReachTheStoredCallbackOncePerResult) {
  std::vector<std::string> got;
  auto cb = [&](int32_t code, cp::engine::Vector2 p) {
    got.push_back(std::to_string(code) + "@" + std::to_string(p.x) + "," + std::to_string(p.y));
  };
  // Both coordinates can be held exactly by a float, so they print without rounding noise further
  // down.
  pravik::ScriptAnswer("getLocationAdapter", 1211,
                       R"({"methodNameID":1211,"retCode":0,"latitude":22.25,"longitude":113.5})");
  // Three login attempts subscribe the handler once.
  for (int i = 0; i < 3; ++i) AccountService::Instance().SetPravikSensitive();
  LocationService::QueryLocation(cb);
  EXPECT_EQ(pravik::Calls().Count("getLocationAdapter"), 1u);
  Answer(3);
  // A handler subscribed three times would have called back three times for this single answer.
  EXPECT_EQ(got, (std::vector<std::string>{"0@22.250000,113.500000"}));
  // A position is private: the callback gets it, but neither log may contain either coordinate.
  EXPECT_FALSE(Logged("22.25"));
  EXPECT_FALSE(Logged("113.5"));

  struct Case {
    std::shared_ptr<Nubrex::Pravik::PravikLBSLocationRet> ret;
    std::string result, line;
  };
  // The latitude is set although the result failed. The callback is still expected to get 0,0,
  // which shows that coordinates are passed on for a successful result alone.
  auto failed = std::make_shared<Nubrex::Pravik::PravikLBSLocationRet>();
  failed->RetCode = 9;
  failed->RetMsg = "denied";
  failed->ThirdCode = 4;
  failed->ThirdMsg = "gps off";
  failed->Latitude = 1;
  // The return code is left at its default, which counts as success. The position is narrowed to
  // float on its way to the callback, so 39.9 is expected back as 39.900002 and 116.4 as
  // 116.400002.
  auto ok = std::make_shared<Nubrex::Pravik::PravikLBSLocationRet>();
  ok->Latitude = 39.9;
  ok->Longitude = 116.4;
  const Case cases[] = {
      {nullptr, "-1@0.000000,0.000000", "[LocationService] ret=null"},
      {failed, "9@0.000000,0.000000", "[LocationService] RetCode=9 RetMsg=denied ThirdCode=4 ThirdMsg=gps off"},
      {ok, "0@39.900002,116.400002", "[LocationService] Lat=*** Lon=***"},
  };
  for (const auto& c : cases) {
    got.clear();
    ClearLogs();
    // Calls the handler without the SDK. The callback given to QueryLocation is still stored, so
    // it receives these results too; a null record reaches it as code -1.
    LocationService::OnLocationRet(c.ret);
    EXPECT_EQ(got, (std::vector<std::string>{c.result}));
    EXPECT_TRUE(Logged(c.line)) << c.line;
  }
  LocationService::_queryCallBack = nullptr;
  LocationService::OnLocationRet(ok);  // no callback: nothing to call
}

// Either the fine or the coarse location permission is enough, while having none or holding an
// unrelated one is not.
TEST_F(PreLoginTest, LocationAuthorisation) {
  using cp::engine::Permission;
  struct Case {
    const char* granted;
    bool authorized;
  } cases[] = {{nullptr, false},
               {Permission::FineLocation, true},
               {Permission::CoarseLocation, true},
               {"android.permission.CAMERA", false}};
  for (const auto& c : cases) {
    // Permissions outlive a row, so without this the fine location granted in the second row would
    // also make the camera row pass as authorised.
    Permission::Reset();
    if (c.granted) Permission::SetGranted(c.granted, true);
    ClearLogs();
    EXPECT_EQ(LocationService::IsLocationAuthorized(), c.authorized) << (c.granted ? c.granted : "none");
    EXPECT_TRUE(Logged(c.authorized ? "[LocationService] Location authorized!"
                                    : "[LocationService] Location NOT aurthorized!"));
  }
}

TEST_F(PreLoginTest, TheCrashCallbackAnswersOnTheCrashThread) {
  // Registers the callback that the next lines ask. The fixture has cleared the journals but does
  // not itself start crash reporting.
  LoginWrapper::InitFaultrey();
  // The answer is a fixed text: the next line asks with other numbers and expects the same.
  EXPECT_EQ(faultrey::AskCallback(1011, 0, 0), "todo");
  EXPECT_EQ(faultrey::AskCallback(1012, 3, 0), "todo");
}

TEST_F(PreLoginTest, DeviceIdentifiersReachTheDeviceFactsButNotTheLog) {
  ravelog::SetDeviceInfo("DeviceID", "dev-7f3a9c");
  kinesa::SetAnswer("OAID", "oaid-55e1b2");
  LoginWrapper::CollectDeviceInfo();
  EXPECT_EQ(DeviceInfoManager::Instance().GetDeviceID(), "dev-7f3a9c");
  EXPECT_EQ(DeviceInfoManager::Instance().GetOAID(), "oaid-55e1b2");
  // The label must be logged even though its value is not, so the log still shows that the step
  // ran. The checks below then search for the values themselves.
  EXPECT_TRUE(Logged("[Login]Acquired DeviceID: "));
  EXPECT_TRUE(Logged("[Login]Acquired OAID: "));
  EXPECT_FALSE(Logged("dev-7f3a9c"));
  EXPECT_FALSE(Logged("oaid-55e1b2"));
  kinesa::Reset();
}

TEST_F(PreLoginTest, AccountStatics) {
  const auto& settings = AccountSettings::Get();
  pravik::SetConfigChannel("store7");
  EXPECT_EQ(LoginWrapper::GetCurChannelID(), "store7");
  EXPECT_EQ(NubrexCommon::GetChannelID(), "store7");
  pravik::SetConfigChannel(std::nullopt);

  // The application's version is shared by the whole process, so it is kept here and put back
  // after the check.
  const std::string version = cp::engine::Application::Version();
  cp::engine::Application::SetVersion("9.8.7");
  EXPECT_EQ(LoginWrapper::GetAppVersion(), "9.8.7");
  cp::engine::Application::SetVersion(version);

  pravik::SetReturn("isAppInstalledAdapter", "1");
  EXPECT_TRUE(LoginWrapper::IsZunoInstall());
  EXPECT_TRUE(LoginWrapper::IsKRInstall());
  // The answer is changed between calls, so the third query shows that the result is asked for
  // again and not remembered from the first.
  pravik::SetReturn("isAppInstalledAdapter", "0");
  EXPECT_FALSE(NubrexCommon::IsZunoInstalled());
  const auto asked = pravik::Calls().Calls("isAppInstalledAdapter");
  // The fixture emptied the journal, so the three queries above account for every entry, and the
  // indexes below follow the order in which they were made.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].args, (std::vector<std::string>{settings.zunoPackage, ""}));
  // The second query must ask for a different package from the first; as both were answered "1",
  // the results alone could not tell them apart.
  EXPECT_EQ(asked[1].args, (std::vector<std::string>{settings.lumioPackage, ""}));

  // Crash reporting is started first, and its own calls are then cleared, leaving the journal to
  // the report alone.
  LoginWrapper::InitFaultrey();
  faultrey::Calls().Clear();
  LoginWrapper::ReportException(3, "ScriptError", "card missing", "at deal (game.js:4)");
  const auto reports = faultrey::Calls().Calls("zq_reportExceptionAdapter");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].args[0], "3");
  EXPECT_EQ(reports[0].args[1], "ScriptError");
  EXPECT_EQ(reports[0].args[2], "card missing");
  EXPECT_EQ(reports[0].args[3], "at deal (game.js:4)");
}

// Reaches the same services through the script bindings, so argument conversion and the script
// callback are covered as well as the values.
TEST_F(PreLoginTest, ScriptsQueryTheLocationAndTheStatics) {
  pravik::ScriptAnswer("getLocationAdapter", 1211,
                       R"({"methodNameID":1211,"retCode":0,"latitude":1.5,"longitude":2.5})");
  pravik::SetConfigChannel("store7");
  Run(R"(
        globalThis.where = [];
        V.LocationService.Init();
        V.LocationService.QueryLocation((code, p) => where.push(code + ':' + typeof p));
        globalThis.facts = [hostside.NubrexCommon.GetChannelID(), V.LoginWrapper.GetCurChannelID(),
                            V.LoginWrapper.IsKRInstall(), V.LocationService.IsLocationAuthorized()].join();
    )");
  // Gives the location answer time to travel through the message centre and back into the script
  // before the list is read.
  Answer(2);
  // (The vector's members need the engine types' wrappers, which this program does not link.)
  EXPECT_EQ(Text("where.join()"), "0:object");
  // The last two are false because this test scripts no installed app and grants no location
  // permission.
  EXPECT_EQ(Text("facts"), "store7,store7,false,false");
  pravik::SetConfigChannel(std::nullopt);
}

}  // namespace
