/*
 * Carries out the steps around a login that are not the login itself: crash agent, data reporting,
 * device ids, location and installed-app checks. RunPreLoginStep shields the login from a step
 * that throws. A location query stores its callback, asks the SDK and gets its answer through the
 * one subscribed handler, which passes on a code and a position. InitRVG_Kinesa starts the two
 * reporters that CollectDeviceInfo reads the ids from, so it belongs before it.
 */
#include "account/PreLoginServices.h"

#include <exception>

#include "account/AccountSettings.h"
#include "account/LoginWrapper.h"
#include "account/PravikRedact.h"
#include "account/PravikTools.h"
#include "core/host/PlexaLauncher.h"
#include "core/host/VozIrarozariUtils.h"
#include "core/services/DeviceInfoManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Permission.h"
#include "reporting/Kinesa.h"
#include "reporting/Ravelog.h"

namespace VozIrarozari {

using cp::engine::EngineLog;
using Nubrex::Pravik::PravikLBSLocationRet;

namespace {

// One delegate, so that removing before adding finds the same subscription.
const Nubrex::Pravik::OnPravikRetEventHandler<PravikLBSLocationRet>& LocationHandler() {
  static const Nubrex::Pravik::OnPravikRetEventHandler<PravikLBSLocationRet> h{
      [](std::shared_ptr<PravikLBSLocationRet> r) { LocationService::OnLocationRet(r); }};
  return h;
}

// Without a tools service the answer is false, the same as for an app that is not installed.
bool AppInstalled(const std::string& package) {
  auto* tools = Velk::UnionAdapterAPI::GetToolsService();
  return tools && tools->IsAppInstalled(package, "");
}

}  // namespace

// The view points at a string literal, which lives as long as the program, so nothing is allocated
// and the result stays valid after the return.
std::string_view ZqCrashCallBack::OnCrashBaseRetEvent(int32_t, int32_t) { return "todo"; }

// ---- LocationService ----------------------------------------------------------------------------------------

void LocationService::Init() {
  // Removal has to come first: in the opposite order it would take away the handler just added. On
  // the first run it finds nothing to remove.
  Nubrex::Pravik::PravikLBS::remove_LBSLocationRetEvent(LocationHandler());
  Nubrex::Pravik::PravikLBS::add_LBSLocationRetEvent(LocationHandler());
}

void LocationService::QueryLocation(QueryCallback callback) {
  // Stored before the request, so that an answer finds it however soon it comes. There is one
  // slot: a new query replaces the earlier callback, and a result still on its way then goes to
  // the new one.
  _queryCallBack = std::move(callback);
  Nubrex::Pravik::PravikLBS::GetLocation();
}

// Either permission is enough, fine or coarse. This only looks the state up and does not ask the
// user for anything.
bool LocationService::IsLocationAuthorized() {
  using cp::engine::Permission;
  if (Permission::HasUserAuthorizedPermission(Permission::FineLocation) ||
      Permission::HasUserAuthorizedPermission(Permission::CoarseLocation)) {
    WriteScriptLog("[LocationService] Location authorized!");
    return true;
  }
  WriteScriptLog("[LocationService] Location NOT aurthorized!");
  return false;
}

// Each outcome ends in one code and one position: a null result gives -1, an SDK error its
// RetCode, success 0. Both failures leave the position at (0, 0), which is also a real place, so a
// caller must go by the code.
void LocationService::OnLocationRet(const std::shared_ptr<PravikLBSLocationRet>& ret) {
  int32_t code = 0;
  cp::engine::Vector2 position{0, 0};
  if (!ret) {
    WriteScriptLog("[LocationService] ret=null");
    code = -1;
  } else if (ret->RetCode != 0) {
    WriteScriptLog("[LocationService] RetCode=" + std::to_string(ret->RetCode) +
                   " RetMsg=" + Nubrex::Pravik::Shown(ret->RetMsg) + " ThirdCode=" + std::to_string(ret->ThirdCode) +
                   " ThirdMsg=" + Nubrex::Pravik::Shown(ret->ThirdMsg));
    code = ret->RetCode;
  } else {
    // Where the player is stays out of the log.
    WriteScriptLog("[LocationService] Lat=*** Lon=***");
    // The vector holds floats. At a longitude near 121 degrees neighbouring values lie about
    // 0.0000076 degrees apart, which is less than a metre.
    position = {static_cast<float>(ret->Latitude), static_cast<float>(ret->Longitude)};
  }
  // The call goes through a local copy, so a callback that starts another QueryLocation can
  // replace the stored one while it is still running. With no callback stored, the result is only
  // logged.
  if (_queryCallBack) {
    QueryCallback call = _queryCallBack;  // stays stored: a later result calls it again
    call(code, position);
  }
}

// The step is a plain function pointer, so it can be a static method but not a lambda with
// captures. The second catch covers thrown values that are not std::exception and so have no text
// to log.
void RunPreLoginStep(const char* name, void (*step)()) {
  try {
    step();
  } catch (const std::exception& e) {
    EngineLog::Error(std::string("[Login] ") + name + " failed, the login goes on without it: " + e.what());
  } catch (...) {
    EngineLog::Error(std::string("[Login] ") + name + " failed, the login goes on without it");
  }
}

// ---- the login wrapper's pre-login services and account statics --------------------------------------------

void LoginWrapper::SetPravikSensitive() {
  // Only the crash agent runs under the shield. The account service's call below it is made even
  // if the agent failed, but what that call throws goes on to the caller.
  RunPreLoginStep("InitFaultrey", &InitFaultrey);
  AccountService::Instance().SetPravikSensitive();
}

// Address, version and callback are handed over before InitWithAppId, so the agent has them when
// it starts. If one of these calls throws, the rest are skipped, the start included.
void LoginWrapper::InitFaultrey() {
  using Faultrey::FaultreyAgent;
  const auto& settings = AccountSettings::Get();
  // A version that was never set becomes the empty text.
  const std::string version = Version.value_or("");
  DefaultCardPlexaLauncher::Instance().WriteLog("InitFaultrey:" + version);
  FaultreyAgent::ConfigDebugMode(false);
  FaultreyAgent::ConfigCrashServerUrl("https://" + settings.crashUploadHost + "/pb/async");
  FaultreyAgent::ConfigCrashReporter(0);
  FaultreyAgent::SetAppVersion(version);
  FaultreyAgent::RegisterCrashCallback(std::make_shared<ZqCrashCallBack>());
  FaultreyAgent::InitWithAppId(settings.serviceAppId);
}

void LoginWrapper::InitRVG_Kinesa() {
  const auto& settings = AccountSettings::Get();
  EngineLog::Info("[Login] InitRVG_Kinesa:");
  auto& rvg = RVG::IRavelog::Instance();
  // The router address is set before Initialize, which then gets the channel from the native
  // configuration. The setting must be a bare host name, since scheme, port and path are added
  // here.
  rvg.SetRouterAddress(false, "https://" + settings.reportRouteHost + ":8013/rvg/v2/route");
  (void)rvg.Initialize(settings.serviceAppId, Nubrex::Pravik::PravikTools::GetConfigChannel(), false);
  Nubrex::Kinesa::KinesaHelper::Init();
  rvg.EnableDeviceInfo(true);
}

// The manager keeps the ids as they were read; only the log lines pass through Shown, and they do
// so whole, prefix included.
void LoginWrapper::CollectDeviceInfo() {
  auto& facts = DeviceInfoManager::Instance();
  facts.SetDeviceID(RVG::IRavelog::Instance().GetStringDeviceInfo("DeviceID"));
  // Device identifiers never reach a log in the clear.
  EngineLog::Info(Nubrex::Pravik::Shown("[Login]Acquired DeviceID: " + facts.GetDeviceID()));
  facts.SetOAID(Nubrex::Kinesa::KinesaHelper::GetDataFromKinesa("OAID", ""));
  EngineLog::Info(Nubrex::Pravik::Shown("[Login]Acquired OAID: " + facts.GetOAID()));
}

// Asks the tools module directly, while NubrexCommon::GetChannelID goes through the service
// adapter and has to allow for its absence.
std::string LoginWrapper::GetCurChannelID() { return Nubrex::Pravik::PravikTools::GetConfigChannel(); }
std::string LoginWrapper::GetAppVersion() { return cp::engine::Application::Version(); }
bool LoginWrapper::IsZunoInstall() { return NubrexCommon::IsZunoInstalled(); }
bool LoginWrapper::IsKRInstall() { return NubrexCommon::IsKRInstalled(); }

void LoginWrapper::ReportException(int32_t type, const std::string& exceptionName, const std::string& exceptionMsg,
                                   const std::string& exceptionStack) {
  Faultrey::FaultreyAgent::ReportException(type, exceptionName, exceptionMsg, exceptionStack, std::nullopt, 0, "");
}

}  // namespace VozIrarozari

// ---- NubrexCommon -------------------------------------------------------------------------------------------

bool NubrexCommon::IsKRInstalled() {
  return VozIrarozari::AppInstalled(VozIrarozari::AccountSettings::Get().lumioPackage);
}
bool NubrexCommon::IsZunoInstalled() {
  return VozIrarozari::AppInstalled(VozIrarozari::AccountSettings::Get().zunoPackage);
}
// No service gives the empty text, which a caller cannot tell from a channel that is not
// configured.
std::string NubrexCommon::GetChannelID() {
  auto* tools = Velk::UnionAdapterAPI::GetToolsService();
  return tools ? tools->GetConfigChannel() : std::string();
}
