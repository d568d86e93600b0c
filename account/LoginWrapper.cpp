/*
 * Starts the account adapter, carries out logins and routes the SDK's results to the script
 * callbacks. AppInit comes first, because it subscribes the handlers that later results arrive
 * through. A login call stores its callback, runs the pre-login steps and then calls the adapter;
 * the result comes back through the delegates in H() to AccountService, which selects the
 * automatic or explicit callback and filters explicit results by channel. The state lives in the
 * AccountService singleton and LoginWrapper's statics, and Close resets both so that the next
 * AppInit starts afresh.
 */
#include "account/LoginWrapper.h"

#include <chrono>
#include <cmath>

#include "account/AppServices.h"
#include "account/LaunchArguments.h"
#include "account/PravikMessageCenter.h"
#include "account/PravikModules.h"
#include "account/PravikRedact.h"
#include "account/PreLoginServices.h"
#include "account/VelkServices.h"
#include "core/host/JsEnvManager.h"
#include "core/host/PlexaLauncher.h"
#include "core/host/VozIrarozariUtils.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/SystemInfo.h"
#include "reporting/Faultrey.h"

namespace VozIrarozari {

using cp::engine::EngineLog;
using Nubrex::Pravik::OrderedJson;

namespace {

void FrameworkLog(const std::string& text) { DefaultCardPlexaLauncher::Instance().WriteLog(text); }

// One delegate per handler, so that removing before adding finds the same subscription.
struct Handlers {
  Velk::OnResultHandler<Velk::VelkLoginResult> login{
      [](std::shared_ptr<Velk::VelkLoginResult> r) { AccountService::Instance().OnLoginRetEvent(r); }};
  Velk::OnResultHandler<Velk::VelkBaseResult> base{
      [](std::shared_ptr<Velk::VelkBaseResult> r) { AccountService::Instance().OnLoginBaseRetEvent(r); }};
  Nubrex::Pravik::OnPravikRetEventHandler<Nubrex::Pravik::PravikBaseRet> init{
      [](std::shared_ptr<Nubrex::Pravik::PravikBaseRet> r) { AccountService::Instance().OnInitRetEvent(r); }};
  Nubrex::Pravik::OnPravikRetEventHandler<Nubrex::Pravik::PravikNoticeRet> notice{
      [](std::shared_ptr<Nubrex::Pravik::PravikNoticeRet> r) { AccountService::Instance().OnNoticeRetEvent(r); }};
  Velk::OnResultHandler<Velk::VelkWebViewRet> webView{
      [](std::shared_ptr<Velk::VelkWebViewRet> r) { AccountService::Instance().WebViewCallBack(r); }};
  Nubrex::Pravik::OnPravikRetEventHandler<Nubrex::Pravik::PravikWebViewRet> bridgeWebView{
      [](std::shared_ptr<Nubrex::Pravik::PravikWebViewRet> r) { AccountService::Instance().OnWebViewRetEvent(r); }};
};
// Built on first use and kept from then on, so each Init passes the very same delegates to remove
// and add.
Handlers& H() {
  static Handlers h;
  return h;
}

// The login dump without its secrets: the token and pfKey never reach a log.
using Nubrex::Pravik::Shown;

}  // namespace

AccountService& AccountService::Instance() {
  static AccountService service;
  return service;
}

void AccountService::Init() {
  cp::engine::Screen::SetSleepTimeout(cp::engine::Screen::kNeverSleep);
  // Collection stays off from start-up until a login begins; SetPravikSensitive then switches it
  // on.
  Nubrex::Pravik::PravikSensitive::SetCouldCollectSensitiveInfo(false);
  try {
    Velk::UnionAdapterAPI::SetDebug(false);
    Velk::UnionAdapterAPI::Init();
    // Both services are looked up before any subscription changes, so a missing one leaves the
    // handlers as they were.
    auto* account = Velk::UnionAdapterAPI::GetAccountService();
    if (!account) throw std::runtime_error("the adapter has no account service");
    auto* webView = Velk::UnionAdapterAPI::GetWebViewService();
    if (!webView) throw std::runtime_error("the adapter has no web-view service");
    // Removing before adding leaves each handler subscribed once even when Init runs again after
    // Close. Without it, one login result would reach the script twice.
    account->remove_LoginResultEvents(H().login);
    account->remove_LoginBaseResultEvents(H().base);
    Nubrex::Pravik::Pravik::remove_InitRetEvent(H().init);
    Nubrex::Pravik::PravikNotice::remove_NoticeRetEvent(H().notice);
    webView->remove_WebViewRetEvents(H().webView);
    account->add_LoginResultEvents(H().login);
    account->add_LoginBaseResultEvents(H().base);
    Nubrex::Pravik::Pravik::add_InitRetEvent(H().init);
    Nubrex::Pravik::PravikNotice::add_NoticeRetEvent(H().notice);
    webView->add_WebViewRetEvents(H().webView);
    // A page's call (413) arrives on the native thread that delivered it: the handler hands it to the main thread.
    Nubrex::Pravik::PravikWebView::WebViewRetEvent().Remove(H().bridgeWebView);
    Nubrex::Pravik::PravikWebView::WebViewRetEvent().Add(H().bridgeWebView);
    // Comes after the notice handler is subscribed, so that the answer to this request has a
    // receiver.
    InitNoticeDate();
  } catch (const std::exception& e) {
    // A failure ends in the log and does not reach AppInit; the steps behind the one that threw
    // are skipped.
    FrameworkLog(std::string("Init 报错了 ") + e.what());
  }
}

void AccountService::Close() {
  auto& self = Instance();
  self.loginCallback.Set({});
  self.autoLoginCallback.Set({});
  self.loginChannel.reset();
  self.loginNeedSelectAccount = false;
  self.firstAutoLogin = true;
  self.popupNoticeBeforeLogin.reset();
  // AppInit tests this flag, so without the reset the next call would only replace callbacks and
  // not start the adapter.
  LoginWrapper::isInited = false;
  LoginWrapper::OnLoginBaseRetEvent = {};
  LoginWrapper::GetLog = {};
  LoginWrapper::Version.reset();
  LoginWrapper::Token.clear();
  LoginWrapper::_WebViewCloseCallback = {};
  LoginWrapper::PravikWebViewRetEvent = {};
  Nubrex::Pravik::PravikMessageCenter::Close();
  Velk::Pravik::SDKService::Close();
  Nubrex::Pravik::Pravik::initialized.store(false);
}

// Requests the notices; the answer arrives in OnNoticeRetEvent. Runs at Init and again at each
// Login, but not for automatic logins.
void AccountService::InitNoticeDate() {
  FrameworkLog("[PravikNotice] InitNoticeDate");
  Nubrex::Pravik::PravikNotice::LoadNoticeData("0", "zh-CN", 156, "1", "0");
}

void AccountService::OnInitRetEvent(const std::shared_ptr<Nubrex::Pravik::PravikBaseRet>& ret) {
  // A null result counts as code -1 and so as a failure. Only code 0 installs the app services.
  const int32_t code = ret ? ret->RetCode : -1;
  FrameworkLog("OnInitRetEvent in Pravik " + std::to_string(code));
  if (code != 0) {
    FrameworkLog("Failed to initialize Pravik.");
    return;
  }
  FrameworkLog("Pravik is initialized successfully. ");
  FrameworkLog("[login] OnPravikInitializeReturnCallback");
  InstallAppServices();
}

// Login and AutoLogin both call this before they reach the adapter, so the steps here run again
// with each attempt and must tolerate repetition. Collection is switched on before the device
// model is handed over.
void AccountService::SetPravikSensitive() {
  EngineLog::Info(" SetPravikSensitive call pravik");
  Nubrex::Pravik::PravikSensitive::SetCouldCollectSensitiveInfo(true);
  Nubrex::Pravik::PravikSensitive::SetSensitiveInfo(
      Nubrex::Pravik::JsonText(OrderedJson{{"Model", cp::engine::Device::Facts().deviceModel}}));
  RunPreLoginStep("LocationService.Init", &LocationService::Init);
  RunPreLoginStep("InitFaultrey", &LoginWrapper::InitFaultrey);
  RunPreLoginStep("InitRVG_Kinesa", &LoginWrapper::InitRVG_Kinesa);
}

bool AccountService::IsUserQRCodeLogin(const std::string& channel) {
  // Without the installed app, a "Lumio" login uses the QR code; other channels use it only when
  // the caller asks for it through `alwaysQr`.
  return channel == "Lumio" && !NubrexCommon::IsKRInstalled();
}

// Callback and channel are stored before the adapter is called, because OnLoginRetEvent needs both
// to deliver the result. Clearing the automatic callback means that a late automatic result finds
// no target and is dropped, so the script does not get two answers.
void AccountService::Login(const std::string& channel, LoginCallback callback, bool alwaysQr) {
  loginCallback = std::move(callback);
  loginChannel = channel;
  autoLoginCallback = nullptr;
  InitNoticeDate();
  SetPravikSensitive();
  const bool qr = alwaysQr || IsUserQRCodeLogin(channel);
  const std::string extra = qr ? Nubrex::Pravik::JsonText(OrderedJson{{"QRCode", true}}) : std::string("{}");
  if (auto* account = Velk::UnionAdapterAPI::GetAccountService()) account->Login(channel, "", "", extra);
}

void AccountService::LoginPravik(const std::string& channel, LoginCallback callback) {
  Login(channel, std::move(callback), false);
}
void AccountService::LoginWithQRCodePravik(const std::string& channel, LoginCallback callback) {
  Login(channel, std::move(callback), true);
}

// Does the same bookkeeping as Login without starting one, so that the result of an account switch
// passes the same callback and channel check.
void AccountService::SetLoginPravikCallback(LoginCallback callback, const std::string& channel) {
  loginCallback = std::move(callback);
  loginChannel = channel;
  autoLoginCallback = nullptr;
}

void AccountService::LogoutPravik() {
  if (auto* account = Velk::UnionAdapterAPI::GetAccountService()) account->Logout("", "", false);
}

void AccountService::SwitchUser(bool useLaunchUser) {
  if (auto* account = Velk::UnionAdapterAPI::GetAccountService()) (void)account->SwitchUser(useLaunchUser);
}

// Sets no loginChannel, because OnLoginRetEvent skips the channel check for automatic results.
// Clearing firstAutoLogin makes CanAutoLogin answer false from here until Close.
void AccountService::AutoLogin(LoginCallback callback) {
  autoLoginCallback = std::move(callback);
  firstAutoLogin = false;
  FrameworkLog("[login] call Pravik::AutoLogin");
  SetPravikSensitive();
  if (auto* account = Velk::UnionAdapterAPI::GetAccountService()) account->AutoLogin();
}

// True only before the first automatic login, with no account selection pending, and when the
// adapter already holds a result with a non-empty open ID.
bool AccountService::CanAutoLogin() {
  if (!firstAutoLogin || loginNeedSelectAccount) return false;
  auto* account = Velk::UnionAdapterAPI::GetAccountService();
  auto ret = account ? account->GetAccountResult() : nullptr;
  return ret && ret->OpenId && !ret->OpenId->empty();
}

// Tells phone from tablet by the screen diagonal in inches. 1080 x 1920 at 400 dpi gives
// sqrt(4852800) / 400, about 5.5, so Andorid (64); 2560 x 1600 at 280 dpi gives about 10.8, so
// Andorid_IPAD (268). Exactly 7 inches counts as a tablet.
int32_t AccountService::GetClientType() {
  const int32_t w = cp::engine::Screen::Width(), h = cp::engine::Screen::Height();
  // The sum wraps as a 32-bit integer, as the device reports it.
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(w) * static_cast<uint32_t>(w) +
                                           static_cast<uint32_t>(h) * static_cast<uint32_t>(h));
  const float diagonal = std::sqrt(static_cast<float>(sum)) / cp::engine::Screen::Dpi();
  // NaN comes from a sum that wrapped to a negative number, or from a zero size divided by zero
  // dpi, and counts as a phone. A real size with zero dpi gives infinity and so a tablet.
  const ClientType type = std::isnan(diagonal) || diagonal < 7.0f ? ClientType::Andorid : ClientType::Andorid_IPAD;
  return static_cast<int32_t>(type);
}

void AccountService::WriteFielLog(const std::string& text) { FrameworkLog(text); }

void AccountService::OnLoginRetEvent(const std::shared_ptr<Velk::VelkLoginResult>& ret) {
  if (!ret) return;
  FrameworkLog("[Login] OnLoginRetEvent RetCode:" + Shown(ret->ToString()));
  if (ret->RetCode == 20) return;  // real-name verification first
  // Method 10101 marks an automatic login; a result of any other method goes to the explicit
  // callback.
  const bool isAuto = ret->MethodId == 10101;
  // The loop below walks this snapshot, so a callback that starts another login, and thereby
  // assigns the stored callbacks, does not change the list being walked.
  const auto targets = (isAuto ? autoLoginCallback : loginCallback).Snapshot();
  if (targets->empty()) {
    FrameworkLog("[Login] OnLoginRetEvent call null");
    return;
  }
  Faultrey::FaultreyAgent::SetUserId(ret->OpenId.value_or(""));
  // Missing parts stay as empty fields so that the positions hold: a user "Player" without a
  // picture and with code 0 gives "Player;;0".
  const std::string headnick =
      ret->UserName.value_or("") + ";" + ret->PictureUrl.value_or("") + ";" + std::to_string(ret->RetCode);
  EngineLog::Info("[Login] OnLoginRetEvent headnick:" + headnick);
  if (!isAuto) {
    const std::string got = ret->Channel.value_or("");
    // After a request for "Lumio", a result for "Lumio" passes and one for another channel is
    // dropped. An empty channel passes only with a non-zero code, so the script still learns of a
    // login that failed before a channel was known.
    const bool pass = loginChannel == ret->Channel || (got.empty() && ret->RetCode != 0);
    if (!pass) {
      FrameworkLog("[Login] OnLoginRetEvent login channel problem ? request=" + loginChannel.value_or("") +
                   " ret=" + got);
      return;
    }
  }
  // The callbacks stay stored: a later result of the same kind reaches them again.
  for (const auto& s : *targets)
    LoginCallbackEvent::HandlerOf(s)(ret->ChannelID, ret->OpenId.value_or(""), ret->Token.value_or(""), headnick,
                                     ret->RetCode, ret->RetMsg.value_or(""));
}

// Expects a non-null result, which its caller has checked. Code 1012 is only logged; 1013 also
// blocks CanAutoLogin until the script resets the flag through SetLoginNeedSelectAccount or Close
// runs.
void AccountService::handleDiifAccount(const std::shared_ptr<Velk::VelkBaseResult>& ret) {
  FrameworkLog("handleDiifAccount " + Shown(ret->ToString()));
  if (ret->RetCode == 1012) FrameworkLog("handleDiifAccount LOGIN_NEED_LOGIN");
  if (ret->RetCode == 1013) {
    FrameworkLog("handleDiifAccount LOGIN_NEED_SELECT_ACCOUNT");
    loginNeedSelectAccount = true;
  }
}

void AccountService::OnLoginBaseRetEvent(const std::shared_ptr<Velk::VelkBaseResult>& ret) {
  if (!ret) return;
  WriteScriptLog("[Login] OnLoginBaseRetEvent " + Shown(ret->ToString()));
  // The script hears of the result before the 10109 handling below, so inside this callback the
  // account-selection flag and the wake-up data do not yet reflect it.
  if (LoginWrapper::OnLoginBaseRetEvent)
    LoginWrapper::OnLoginBaseRetEvent(ret->MethodId, ret->RetCode, ret->RetMsg.value_or(""),
                                      ret->ExtraJson.value_or(""));
  else
    WriteScriptLog("[Login] OnLoginBaseRetEvent callback is null");
  if (ret->MethodId == 10109) {
    handleDiifAccount(ret);
    WriteScriptLog("OBX1B123 the handleDiifAccount, baseRet整体内容 = " + Shown(ret->ToString()));
    WriteScriptLog("OBX1B123 the handleDiifAccount, baseRet中的ExtraJson = " + Nubrex::Pravik::Shown(ret->ExtraJson));
    // Passes the optional itself, so the parser can tell absent JSON from empty JSON; the script
    // callback above gets an empty string for both.
    WakeUpService::Inst().parseWakeUpJson(ret->ExtraJson);
  }
}

// Whole seconds, the unit in which the notice windows are compared.
int64_t AccountService::GetCurrentTimestamp() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void AccountService::OnNoticeRetEvent(const std::shared_ptr<Nubrex::Pravik::PravikNoticeRet>& ret) {
  OnNoticeRet(ret, GetCurrentTimestamp());
}

// Takes `now` as a parameter so that the entire list is judged against one moment, and a test can
// choose it.
void AccountService::OnNoticeRet(const std::shared_ptr<Nubrex::Pravik::PravikNoticeRet>& ret, int64_t now) {
  // Cleared before the checks, so a null result, a missing list or a list without a match also
  // removes the notice kept earlier.
  popupNoticeBeforeLogin = nullptr;
  if (!ret) return;
  FrameworkLog("OnNoticeRetEvent in Pravik " + ret->ToString() + "currentTime " + std::to_string(now));
  if (!ret->NoticeInfoList) return;
  for (const auto& n : *ret->NoticeInfoList) {
    if (!n) continue;
    // A notice without its text prints empty members instead of ending the scan.
    const auto* t = n->TextInfo.get();
    FrameworkLog((t ? t->NoticeTitle.value_or("") : "") + " 有效时间[" + std::to_string(n->BeginTime) + ", " +
                 std::to_string(n->EndTime) + "] type=" + std::to_string(n->NoticeType) +
                 " content=" + (t ? t->NoticeContent.value_or("") : "") + "  all=" + (t ? t->ToJsonString() : ""));
    // Both ends belong to the window: with [100, 200] a notice matches at 100 and at 200, but not
    // at 201. The first match wins, so the order of the list decides between overlapping notices.
    if (n->BeginTime <= now && now <= n->EndTime && n->NoticeType == 1000) {
      popupNoticeBeforeLogin = n;
      break;
    }
  }
}

std::optional<std::string> AccountService::GetPopupNoticeBeforeLogin() {
  const auto n = popupNoticeBeforeLogin;
  const int64_t now = GetCurrentTimestamp();
  // The window is tested again because it may have closed since the notice was kept. The scan
  // accepts a notice without text, hence the TextInfo check.
  if (!n || n->BeginTime > now || now > n->EndTime || !n->TextInfo) return std::nullopt;
  return n->TextInfo->ToJsonString();
}

// ---- LoginWrapper -------------------------------------------------------------------------------------------

void LoginWrapper::AppInit(BaseRetCallback loginBaseRetEvent, const std::optional<std::string>& version,
                           Jaspel::Delegate<std::string(int32_t)> getLog) {
  // Only the first call after start-up or Close records the version and starts the adapter. Later
  // calls just replace the two script callbacks, and their version is ignored.
  if (!isInited) {
    Version = version;
    JsEnvManager::Instance().SetAppLaunch();
    // The wake-up data is reset before the handlers are subscribed; resetting it afterwards could
    // wipe parameters that a base result had already delivered.
    WakeUpService::Inst().Init();
    AccountService::Instance().Init();
    isInited = true;
  }
  OnLoginBaseRetEvent = std::move(loginBaseRetEvent);
  GetLog = std::move(getLog);
}

// Logs out first, so the request does not build on the previous account. PravikSwitchUser, in
// contrast, leaves the current login in place.
void LoginWrapper::LoginPravik(const std::string& ChannelName, LoginCallback callback) {
  FrameworkLog("[Login] LoginPravik channel:" + ChannelName);
  LogoutPravik();
  AccountService::Instance().LoginPravik(ChannelName, std::move(callback));
}

// Forces the QR code for whatever channel is given, where LoginPravik leaves that choice to
// IsUserQRCodeLogin.
void LoginWrapper::LoginWithQRCodePravik(const std::string& ChannelName, LoginCallback callback) {
  FrameworkLog("[Login] LoginWithQRCodePravik channel:" + ChannelName);
  LogoutPravik();
  AccountService::Instance().LoginWithQRCodePravik(ChannelName, std::move(callback));
}

void LoginWrapper::PravikSwitchUser(bool useLaunchUser, LoginCallback callback, const std::string& channel) {
  FrameworkLog(std::string("[Login] PravikSwitchUser useLaunchUser:") + (useLaunchUser ? "True" : "False"));
  // Must precede SwitchUser, so that the result meets the new callback and channel instead of
  // those of the last login.
  AccountService::Instance().SetLoginPravikCallback(std::move(callback), channel);
  AccountService::Instance().SwitchUser(useLaunchUser);
}

// Returns the adapter's current token and remembers it. If the account result has an empty token,
// the remembered one is returned, which may be empty too. With no service or no account result the
// answer is "", even when a token is remembered.
std::string LoginWrapper::GetToken() {
  try {
    auto* account = Velk::UnionAdapterAPI::GetAccountService();
    if (!account) throw std::runtime_error("the adapter has no account service");
    auto ret = account->GetAccountResult();
    if (!ret) throw std::runtime_error("no account result yet");
    if (!ret->Token || ret->Token->empty()) {
      // The log shows only whether a cached token exists, not its text.
      FrameworkLog(std::string("GetToken use cached token: ") + (Token.empty() ? "" : "***"));
      return Token;
    }
    Token = *ret->Token;
    return Token;
  } catch (const std::exception& e) {
    EngineLog::Warning(std::string("GetToken ") + e.what());
    return "";
  }
}

std::string LoginWrapper::getGameHallOpenId() { return PlatformTicketStore::OpenId; }
std::string LoginWrapper::getGameHallAccessToken() { return PlatformTicketStore::AccessToken; }
std::string LoginWrapper::getGameHallPlat() {
  switch (PlatformTicketStore::Plat) {
    case PlatformTicketStore::PlatformEnum::PLAT_ZUNO: return "ZUNO";
    case PlatformTicketStore::PlatformEnum::PLAT_KR: return "KR";
  }
  // Reached only if Plat holds a number outside the enumerators, for example after a cast from an
  // integer.
  return "unknown";
}

void LoginWrapper::AppQuit() { cp::engine::Application::Quit(); }

}  // namespace VozIrarozari
