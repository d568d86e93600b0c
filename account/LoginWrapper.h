#pragma once
// The account layer the scripts log in through: once-only start of the adapter and its result handlers, explicit,
// QR-code and automatic logins with the pre-login steps, the filter that hands only the requested channel's
// login results to the script, base results with wake-up links, and the account facts. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/AppUtils.h"
#include "account/PravikModules.h"
#include "account/Velk.h"
#include "core/binding/Delegate.h"

namespace VozIrarozari {

// (channel id, open id, token, "userName;pictureUrl;retCode", retCode, retMsg)
using LoginCallback = Jaspel::Action<int32_t, std::string, std::string, std::string, int32_t, std::string>;
// The service's login callbacks: its own operations assign them; adding and removing a subscriber swap the list
// atomically, so that may happen on any thread.
using LoginCallbackEvent = Nubrex::Pravik::PravikEvent<void(int32_t, std::string, std::string, std::string, int32_t,
                                                            std::string)>;
using BaseRetCallback = Jaspel::Action<int32_t, int32_t, std::string, std::string>;
using WebViewCloseCallback = Jaspel::Action<>;
using WebViewRetCallback = Jaspel::Action<int32_t, std::string>;  // (methodNameID, msgJsonData)

class AccountService {
 public:
  static AccountService& Instance();

  enum class ClientType : int32_t {
    IOS = 13,
    PC = 32,
    Andorid = 64,
    IPAD = 65,
    APPLET_ANDROID = 136,
    APPLET_IOS = 263,
    Mac = 267,
    Andorid_IPAD = 268,
    PC_DLD = 269,
  };

  // The account SDK's initialisation succeeded: create the app services and install each in its facade.
  static void InstallAppServices();

  void Init();
  // Ends the account layer's process: the service's login callbacks, channel, kept notice and auto-login mark,
  // and the wrapper's start, callbacks, version and cached token go; the adapter's and the bridge's once-only
  // starts run again at the next Init. Main thread, with no login under way.
  static void Close();
  void SetPravikSensitive();
  void LoginPravik(const std::string& channel, LoginCallback callback);
  void LoginWithQRCodePravik(const std::string& channel, LoginCallback callback);
  void SetLoginPravikCallback(LoginCallback callback, const std::string& channel);
  void LogoutPravik();
  void SwitchUser(bool useLaunchUser);
  void AutoLogin(LoginCallback callback);
  bool CanAutoLogin();
  void SetLoginNeedSelectAccount(bool v) { loginNeedSelectAccount = v; }
  LoginInfo GetLoginInfo() { return CurrentLoginInfo(); }
  static int32_t GetClientType();
  static void WriteFielLog(const std::string& text);

  // The handlers (public for the account layer's own tests).
  void OnInitRetEvent(const std::shared_ptr<Nubrex::Pravik::PravikBaseRet>& ret);
  void OnLoginRetEvent(const std::shared_ptr<Velk::VelkLoginResult>& ret);
  void OnLoginBaseRetEvent(const std::shared_ptr<Velk::VelkBaseResult>& ret);
  // Keeps the first type-1000 notice whose time window holds `now` (seconds since 1970, UTC).
  void OnNoticeRetEvent(const std::shared_ptr<Nubrex::Pravik::PravikNoticeRet>& ret);
  void OnNoticeRet(const std::shared_ptr<Nubrex::Pravik::PravikNoticeRet>& ret, int64_t now);
  // The member-name JSON of the kept notice's text while its window still holds.
  std::optional<std::string> GetPopupNoticeBeforeLogin();
  static int64_t GetCurrentTimestamp();
  // The web-view results (account/LoginWebViews.cpp). Called on another thread, they hand the result over to
  // the main thread, in arrival order, and return at once.
  void WebViewCallBack(const std::shared_ptr<Velk::VelkWebViewRet>& ret);
  void OnWebViewRetEvent(const std::shared_ptr<Nubrex::Pravik::PravikWebViewRet>& ret);

  LoginCallbackEvent loginCallback;
  std::optional<std::string> loginChannel;
  bool loginNeedSelectAccount = false;
  LoginCallbackEvent autoLoginCallback;
  bool firstAutoLogin = true;
  std::shared_ptr<Nubrex::Pravik::PravikNoticeInfo> popupNoticeBeforeLogin;

 private:
  void InitNoticeDate();
  void Login(const std::string& channel, LoginCallback callback, bool alwaysQr);
  void handleDiifAccount(const std::shared_ptr<Velk::VelkBaseResult>& ret);
  bool IsUserQRCodeLogin(const std::string& channel);
};

class LoginWrapper {
 public:
  static void AppInit(BaseRetCallback loginBaseRetEvent, const std::optional<std::string>& version,
                      Jaspel::Delegate<std::string(int32_t)> getLog);
  static void LoginPravik(const std::string& ChannelName, LoginCallback callback);
  static void LoginWithQRCodePravik(const std::string& ChannelName, LoginCallback callback);
  static void LogoutPravik() { AccountService::Instance().LogoutPravik(); }
  static void AutoLogin(LoginCallback callback) { AccountService::Instance().AutoLogin(std::move(callback)); }
  static bool CanAutoLogin() { return AccountService::Instance().CanAutoLogin(); }
  static void SetLoginNeedSelectAccount(bool v) { AccountService::Instance().SetLoginNeedSelectAccount(v); }
  static void PravikSwitchUser(bool useLaunchUser, LoginCallback callback, const std::string& channel);
  static LoginInfo GetLoginInfo() { return AccountService::Instance().GetLoginInfo(); }
  static int32_t GetAccountType() { return GetLoginInfo().AccountType; }
  static std::string GetToken();
  static std::string getGameHallOpenId();
  static std::string getGameHallAccessToken();
  static std::string getGameHallPlat();
  static void AppQuit();
  static bool IsEditor() { return false; }
  static std::optional<std::string> GetPopupNoticeBeforeLogin() {
    return AccountService::Instance().GetPopupNoticeBeforeLogin();
  }
  // The pre-login services and account statics (PreLoginServices.cpp).
  static void SetPravikSensitive();
  static void InitFaultrey();
  static void InitRVG_Kinesa();
  static void CollectDeviceInfo();
  static std::string GetCurChannelID();
  static std::string GetAppVersion();
  static bool IsZunoInstall();
  static bool IsKRInstall();
  static void ReportException(int32_t type, const std::string& exceptionName, const std::string& exceptionMsg,
                              const std::string& exceptionStack);

  // Web views and the invitation share (account/LoginWebViews.cpp).
  static void OpenUrl(const Nubrex::Pravik::Text& url, bool fullScreen);
  static void OpenUrlFullScreen(const Nubrex::Pravik::Text& url, WebViewCloseCallback callback);
  static void PravikOpenUrl(const Nubrex::Pravik::Text& url, float windowScale, WebViewRetCallback callback,
                            bool showToolbar, bool isUseURLEcode, int32_t orientation);
  static Nubrex::Pravik::Text GetEncodeUrl(const Nubrex::Pravik::Text& url);
  static void WebviewClose(WebViewCloseCallback) {}
  static void Share(int32_t type, const Nubrex::Pravik::Text& strtitle, const Nubrex::Pravik::Text& strcontent,
                    const Nubrex::Pravik::Text& thumpath, const Nubrex::Pravik::Text& strurl,
                    const Nubrex::Pravik::Text& query, ShareDelegate callbacl);
  // The extra JSON of PravikOpenUrl: a scale strictly between 0 and 1 sizes the window, anything else is full screen.
  static std::string PravikOpenUrlExtraJson(float windowScale, bool showToolbar);
  // The invitation page for `openID`, URL-encoded, with the script's query appended as it stands.
  static std::string InviteLink(int32_t channelID, const std::string& openID, const std::string& query);

  static inline bool isInited = false;
  static inline BaseRetCallback OnLoginBaseRetEvent;
  static inline Jaspel::Delegate<std::string(int32_t)> GetLog;
  static inline std::optional<std::string> Version;
  static inline std::string Token;
  static inline WebViewCloseCallback _WebViewCloseCallback;  // one-shot: cleared once it has run
  static inline WebViewRetCallback PravikWebViewRetEvent;     // one-shot: cleared once it has run
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::LoginInfo, "VozIrarozari.LoginInfo");
JASPEL_CLASS(VozIrarozari::LoginWrapper, "VozIrarozari.LoginWrapper");
