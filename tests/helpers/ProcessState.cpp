// Compiled into every test program; CP_LINKS_<library> says which libraries the program has (cp_test), so each
// program resets only the state it can reach. Upper layers first: their objects stand on the lower ones.
#include "helpers/ProcessState.h"

#include <gtest/gtest.h>

#include <memory>

#if CP_LINKS_core
#include "core/host/JsEnvManager.h"
#include "core/host/Log.h"
#include "core/host/ResourceManager.h"
#include "core/services/Bridges.h"
#include "core/services/DeviceInfoManager.h"
#endif
#if CP_LINKS_account
#include "account/EnginexShare.h"
#include "account/LoginWrapper.h"
#include "account/VendraPay.h"
#endif
#if CP_LINKS_reporting
#include "reporting/Faultrey.h"
#include "reporting/Framon.h"
#include "reporting/Kinesa.h"
#include "reporting/Ravelog.h"
#endif
#if CP_LINKS_startup
#include "startup/MarlovoVersionHelper.h"
#include "startup/UpdateConfigManager.h"
#endif
#if CP_LINKS_platform_assets
#include "platform/assets/BundleCache.h"
#include "platform/assets/Catalogue.h"
#include "platform/assets/Fetchables.h"
#endif
#if CP_LINKS_platform_sdk
#include "platform/sdk/AdRewardControl.h"
#include "platform/sdk/DeskWinControl.h"
#include "platform/sdk/FaultreyControl.h"
#include "platform/sdk/FramonControl.h"
#include "platform/sdk/HttpDnsService.h"
#include "platform/sdk/KesmirControl.h"
#include "platform/sdk/KinesaControl.h"
#include "platform/sdk/PravikControl.h"
#include "platform/sdk/RavelogControl.h"
#include "platform/sdk/ShareControl.h"
#include "platform/sdk/VendraControl.h"
#include "platform/sdk/VoiceControl.h"
#include "platform/sdk/YandleControl.h"
#endif
#if CP_LINKS_platform_android
#include "platform/android/AndroidBridge.h"
#endif
#if CP_LINKS_platform_engine
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Permission.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/WorkerPool.h"
#endif

namespace cp::testing {

void ResetProcessState() {
#if CP_LINKS_platform_engine
  // Scene objects go first: their destructors may still reach the services below.
  auto& engine = engine::Engine::Get();
#if CP_LINKS_cloud
  // The game-cloud layer keeps its object manager in the persistent scene for the whole process, as on the
  // device: everything else goes, as a scene load would take it.
  for (engine::Scene* scene : engine.Scenes()) {
    if (scene == engine.PersistentScene()) continue;
    const auto roots = scene->Roots();  // a copy: each destroy changes the list
    for (const auto& root : roots) engine.DestroyImmediate(root.get());
  }
#else
  engine.Shutdown();
#endif
#endif
#if CP_LINKS_account
#if CP_LINKS_platform_sdk
  // The answers the account module still owes land first, so that the close below drops them.
  sdk::pravik::WaitIdle();
#endif
  // With it the bridge's events lose the tests' subscribers, which die with them.
  VozIrarozari::AccountService::Close();
  // Made with the first share, it subscribes to the adapter's friend service, which is made anew.
  VozIrarozari::Nubrex4Share::ForgetInstance();
  VendraPay::VendraPayService::Close();
#endif
#if CP_LINKS_reporting
  // The crash agent first: its log hook would report what the resets below log.
  Faultrey::FaultreyAgent::Close();
  Nubrex::Framon::FramonAgent::Close();
  Nubrex::Kinesa::KinesaServiceAndroid::ForgetInstance();
  RVG::RavelogOberverManager::GetInstance().Close();
  RVG::RvgLog::SetLevel(RVG::RvgLogPriority::Debug);
#endif
#if CP_LINKS_startup
  VozIrarozari::UpdateConfigManager::ForgetInstance();
  VozIrarozari::MarlovoVersionHelper::ForgetAppVersion();
  VozIrarozari::MarlovoVersionHelper::IngnoreCache = false;
#endif
#if CP_LINKS_core
  // Before the environment goes: the device facts may hold a script observer.
  VozIrarozari::DeviceInfoManager::ForgetInstance();
  // The bridges the account layer installs: a new process has none.
  VozIrarozari::ShareManager::SetShare(nullptr);
  VozIrarozari::VoiceManager::SetVoice(nullptr);
  VozIrarozari::ADVManager::SetADV(nullptr);
  VozIrarozari::UserManager::SetUser(nullptr);
  VozIrarozari::MiscManager::SetMisc(nullptr);
  auto& mgr = VozIrarozari::JsEnvManager::Instance();
  mgr.Dispose();
  mgr.bLaunched = false;
  mgr.m_debugPort = -1;
  mgr.m_debugRoot.reset();
  mgr.m_jsLoader.reset();
  VozIrarozari::JsEnvManager::OnJsEnvCreate = {};
  VozIrarozari::LogSink::SetWriter(nullptr);
  // Its text assets and lists are filled by tests; a new process starts with none.
  VozIrarozari::ResourceManager::ForgetInstance();
#endif
#if CP_LINKS_platform_assets
  assets::Catalogue::Instance().ClearLocations();
  assets::Fetchables::Reset();
  assets::BundleCache::Reset();
#endif
#if CP_LINKS_platform_sdk
  // The game-cloud library (nubrex) is left as it is: the cloud layer registers with it once per process, and its
  // tests that need it new run in a fresh process (tests/helpers/FreshProcess.h).
  sdk::adreward::Reset();
  sdk::deskwin::Reset();
  sdk::faultrey::Reset();
  sdk::framon::Reset();
  sdk::httpdns::Reset();
  sdk::kesmir::Reset();
  sdk::kinesa::Reset();
  sdk::pravik::Reset();
  sdk::ravelog::Reset();
  sdk::share::Reset();
  sdk::vendra::Reset();
  sdk::voice::Reset();
  sdk::yandle::Reset();
#endif
#if CP_LINKS_platform_android
  android::Bridge::Reset();
#endif
#if CP_LINKS_platform_engine
  engine.Workers().Drain();
  engine.ForgetQuit();
  engine.SetClock(std::make_unique<engine::RealClock>());
  engine::Prefs::Close();
  engine::Input::Reset();
  engine::Permission::Reset();
  engine::SystemInfo::SetGraphics({});
  engine::Application::SetVersion("1.0.0");
  engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
#endif
}

namespace {

// Runs the reset after each test, whatever fixture (or none) the test has.
class ResetAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { ResetProcessState(); }
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
  return true;
}();

}  // namespace

}  // namespace cp::testing
