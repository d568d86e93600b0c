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
using BaseRetCallback = Jaspel::Action<int32_t, int32_t, std::string, std::string>;

class AccountService {
 public:
  static AccountService& Instance();

  // The account SDK's initialisation succeeded: create the app services and install each in its facade.
  static void InstallAppServices();

  void Init();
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

  LoginCallback loginCallback;
  std::optional<std::string> loginChannel;
  bool loginNeedSelectAccount = false;
  LoginCallback autoLoginCallback;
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

  static inline bool isInited = false;
  static inline BaseRetCallback OnLoginBaseRetEvent;
  static inline Jaspel::Delegate<std::string(int32_t)> GetLog;
  static inline std::optional<std::string> Version;
  static inline std::string Token;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::LoginInfo, "VozIrarozari.LoginInfo");
JASPEL_CLASS(VozIrarozari::LoginWrapper, "VozIrarozari.LoginWrapper");
