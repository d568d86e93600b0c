/*
 * Puts the adapter's service interfaces on top of the bridge, so that callers work with interface
 * pointers taken from SDKService while bridge record types stay on this side. Requests go down
 * through the overrides, many of which return nothing; results come back up as bridge records
 * passed to the public OnVelk methods, which feed the event fields. Because a result with no
 * subscriber is dropped, a caller has to subscribe before it makes the request. The crash service
 * runs the other way: the native side asks, and the strings returned upward are the answer.
 * SDKService holds both ends of the lifetime, Init and Close.
 */
#pragma once
// The adapter's one implementation, over the account SDK bridge: the root service and its nine services. Each
// service is made once, on first use, subscribes its relays to its bridge module's events then, and lives for the
// process. A relay converts the bridge record, logs its dump, and hands it to the adapter event's subscribers in
// order (none: an error line, the result dropped; a failing one: its stack logged, the others still called). Operations
// the SDK does not offer log "Waring : function not support" and some answer at once with code 7.
#include "account/Velk.h"
#include "account/VelkConverter.h"

namespace Velk::Pravik {

// An event of a service with its two interface slots. A subscriber added with add_ is called on the main thread,
// as a script's is (a script's is also dropped once its environment is gone).
#define VELK_EVENT_FIELD(HANDLER, R, NAME)                                  \
 public:                                                                    \
  typename ::Velk::EventFor<HANDLER>::type NAME;                            \
  void add_##NAME(const HANDLER& value) override { NAME.AddOnMain(value); } \
  void remove_##NAME(const HANDLER& value) override { NAME.Remove(value); }
// The crash event: its subscribers answer on the native crash thread that asks.
#define VELK_CRASH_EVENT_FIELD(HANDLER, R, NAME)                      \
 public:                                                              \
  typename ::Velk::EventFor<HANDLER>::type NAME;                      \
  void add_##NAME(const HANDLER& value) override { NAME.Add(value); } \
  void remove_##NAME(const HANDLER& value) override { NAME.Remove(value); }

// The account type of an account text: 1 with an "@" in it, else 2. An absent text is an argument error.
int32_t GetAccountType(const Text& account);
// A decimal 32-bit integer (sign and surrounding white space allowed); otherwise a format or overflow error.
int32_t ParseInt32(const Text& text, const char* what);

// Covers login, binding, profile and password work for one signed-in account. Nearly all
// parameters are Text, so the compiler cannot catch two swapped arguments, and the order differs
// between methods that look alike; compare the declaration before copying a call from one to
// another.
class PravikAccountService final : public IAccountService {
 public:
  // Returns a reference to the shared object, which the caller does not own. A reference kept
  // across SDKService::Close no longer names the service in use, because the next use after Close
  // makes a new one with empty events.
  static PravikAccountService& Instance();

  // The macro builds the event type from the handler alone; its middle argument does not appear in
  // the expansion. The field name becomes part of the add_ and remove_ overrides, so a rename has
  // to be made in the interface as well. The field is public, but the hop to the main thread is
  // chosen in add_, so code that adds to the field directly has to choose AddOnMain itself. A
  // handler type with a top-level comma would be split into extra macro arguments.
  VELK_EVENT_FIELD(OnResultHandler<VelkLoginResult>, VelkLoginResult, LoginResultEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkBaseResult>, VelkBaseResult, LoginBaseResultEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkAccountResult>, VelkAccountResult, AccountEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkLoginResult>, VelkLoginResult, ConnectRetEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkQrCodeResult>, VelkQrCodeResult, QrCodeRetEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkIDTokenResult>, VelkIDTokenResult, IDTokenEvents)

 public:
  void Login(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) override;
  void Logout(const Text& channel, const Text& subChannel, bool channelOnly) override;
  void Bind(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) override;
  // The result is shared, so it stays valid for as long as the caller holds it, whatever the
  // service does next. GetConnectRet and GetWakeUpAccountRet return the same type, so the compiler
  // will not notice if one is used in place of another.
  std::shared_ptr<VelkLoginResult> GetAccountResult() override;
  void AutoLogin() override;
  bool SwitchUser(bool useLaunchUser) override;
  void QueryUserInfo() override;
  // The action type comes first here, while LoginWithConfirmCodeForMail starts with a channel text
  // and BindWithConfirmCode with the code itself followed by a numeric channel.
  void LoginWithConfirmCode(int32_t actionType, const Text& confirmcode, const Text& extraJson) override;
  void ResetGuest() override;
  void LaunchAccountUI(int32_t type, const Text& extraJson) override;
  // No account type is passed, unlike in QueryCanBind, where the caller supplies one. Where a type
  // must be worked out from the text, GetAccountType gives 1 for "a@b" and 2 for "5550100". In
  // this group of queries extraJson comes before channel and langType.
  void QueryVerifyCodeStatus(const Text& account, const Text& verifyCode, int32_t codeType, const Text& areaCode,
                             const Text& extraJson, const Text& channel, const Text& langType) override;
  void QueryRegisterStatus(const Text& account, const Text& areaCode, const Text& extraJson, const Text& channel,
                           const Text& langType) override;
  void QueryReceiveEmail(const Text& account, const Text& areaCode, const Text& extraJson, const Text& channel,
                         const Text& langType) override;
  // The old area code comes second and the password third, whereas ModifyAccountWithVerifyCode has
  // the proof (the code) second and the area code third. Here channel and langType come before
  // extraJson, the reverse of the query methods above.
  void ModifyAccountWithPassword(const Text& oldAccount, const Text& oldPhoneAreaCode, const Text& password,
                                 const Text& newAccount, const Text& newAccountVerifyCode, const Text& newPhoneAreaCode,
                                 const Text& channel, const Text& langType, const Text& extraJson) override;
  void ModifyAccountWithVerifyCode(const Text& oldAccount, const Text& oldAccountVerifyCode,
                                   const Text& oldPhoneAreaCode, const Text& newAccount,
                                   const Text& newAccountVerifyCode, const Text& newPhoneAreaCode, const Text& channel,
                                   const Text& langType, const Text& extraJson) override;
  // Follows the argument order of the query methods: extraJson, then channel, then langType. The
  // codeType has to suit the later step that uses the code, since QueryVerifyCodeStatus takes a
  // codeType too.
  void RequestVerifyCode(const Text& account, int32_t codeType, const Text& areaCode, const Text& extraJson,
                         const Text& channel, const Text& langType) override;
  // The old secret sits between the account and its area code, as in ResetPasswordWithVerifyCode.
  // The two overrides have identical parameter types, so passing a verify code to this one
  // compiles without complaint.
  void ResetPasswordWithOldPassword(const Text& account, const Text& oldPassword, const Text& phoneAreaCode,
                                    const Text& newPassword, const Text& channel, const Text& langType,
                                    const Text& extraJson) override;
  void ResetPasswordWithVerifyCode(const Text& account, const Text& verifyCode, const Text& phoneAreaCode,
                                   const Text& newPassword, const Text& channel, const Text& langType,
                                   const Text& extraJson) override;
  // Names the channel by number and takes the account type from the caller. CanBind is a separate
  // operation that names the channel by text and takes a channelInfo text instead of an account.
  void QueryCanBind(int32_t channelid, int32_t accountPlatType, const Text& account, const Text& phoneAreaCode,
                    const Text& extraJson) override;
  void QueryBindInfo() override;
  void QueryAccountProfile() override;
  // Takes the channel twice, as text and as number, and nothing in the signature ties them
  // together; the caller has to pass a pair that agrees.
  void SetAccountInfo(const Text& channel, int32_t channelId, const Text& langType, int32_t accountPlatType,
                      const Text& extraJson) override;
  void Register(const Text& account, const Text& password, const Text& verifyCode, const Text& phoneAreaCode,
                const std::shared_ptr<VelkAccountProfile>& userProfile, const Text& extraJson) override;
  // Despite the parameter's name this is a profile object, not JSON text; Register takes the same
  // type for its userProfile.
  void ModifyProfile(const std::shared_ptr<VelkAccountProfile>& profileJson) override;
  void QueryDataProtectionAcceptance() override;
  void ModifyDataProtectionAcceptance(const Text& tos_ver, const Text& pp_ver) override;
  void QueryIDToken() override;
  std::shared_ptr<VelkIDTokenResult> GetIDTokenResult() override;
  void QueryUserNameStatus(const Text& userName) override;
  void LoginWithMappedChannel(const Text& channel, const Text& permission, const Text& extraJson) override;
  void BuildMapWithLoggedinChannel() override;
  void QueryLegalDocumentsAcceptedVersion() override;
  void ModifyLegalDocumentsAcceptedVersion(const Text& version) override;
  // Names the channel by number, while Bind names it by text, so the value given to Bind cannot be
  // reused here as it is.
  void Unbind(int32_t channelId, const Text& uid, const Text& extraJson) override;
  // The area code follows the password directly. LoginWithVerifyCode puts the verify code between
  // those two, so its arguments shift by one from the fourth on.
  void LoginWithPassword(const Text& channel, const Text& account, const Text& password, const Text& phoneAreaCode,
                         const Text& permissionList, int32_t supportCaptcha, int32_t machineCheckType,
                         const Text& orvaneResponse, const Text& googleResponse) override;
  void LoginWithVerifyCode(const Text& channel, const Text& account, const Text& password, const Text& verifyCode,
                           const Text& phoneAreaCode, const Text& permissionList) override;
  void RevokeChannelToken() override;
  void CancelAccountDeletion() override;
  // Takes no old account, password or old verify code: the old side is described by its area code
  // alone, and the proof is the new account's code.
  void ModifyAccountWithLoginState(const Text& oldPhoneAreaCode, const Text& newAccount,
                                   const Text& newAccountVerifyCode, const Text& newPhoneAreaCode,
                                   const Text& extraJson) override;
  void GenerateTransferCode(const Text& password) override;
  void QueryTransferCode() override;
  void TransferAccount(const Text& transferCode, const Text& password) override;
  void LoginWithConfirmCodeForMail(const Text& channel, const Text& confirmcode, const Text& extraJson) override;
  void RequestAccountInfo(const Text& extraJson) override;
  void RequestBindDataForAccount(const Text& uid, const Text& token, const Text& extraJson) override;
  void RequestGetRecentLoginDays(const Text& recentDay, const Text& extraJson) override;
  void CanBind(const Text& channel, const Text& channelInfo, const Text& extraJson) override;
  // Connect results have their own event and getter although they share the login result type.
  // Subscribers to LoginResultEvents must therefore not be expected to see them.
  void Connect(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) override;
  void Unconnect(const Text& channel) override;
  std::shared_ptr<VelkLoginResult> GetConnectRet() override;
  void BindUI(const Text& extraJson) override;
  // Of the three getters that return a login result, this one has a matching clear call,
  // ClearWakeUpAccountRet, so a caller can discard the result once it has been handled.
  std::shared_ptr<VelkLoginResult> GetWakeUpAccountRet() override;
  void ClearWakeUpAccountRet() override;
  // Has the same parameter list as CheckLogin, as well as Login, Bind and Connect, so a call sent
  // to the wrong one of them still compiles.
  void Check(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) override;
  void CheckLogin(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) override;
  void BindWithConfirmCode(const Text& confirmCode, int32_t channelID, const Text& extraJson) override;
  void CheckUniversalLink(const Text& channel, const Text& subChannel, const Text& extraJson) override;
  void ChannelPermissionAuth(const Text& channel, const Text& permissions, const Text& subChannel,
                             const Text& extraJson) override;
  // Accepts the call and does nothing, without even the log line that other unsupported operations
  // write. UnInstall is empty too, so neither call changes the service's state.
  void SetInstallChannel(const Text&) override {}
  void UnInstall() override {}

  // Login and connect results arrive in the same bridge type, so the type cannot tell them apart;
  // what separates them is which relay was subscribed to which bridge event. Subscribing the wrong
  // one would compile and send the results to the wrong event. The record is taken by value, so
  // the relay holds a share of it while it runs.
  void OnVelkLoginRet(std::shared_ptr<bridge::PravikLoginRet> ret);
  void OnVelkLoginBaseRet(std::shared_ptr<bridge::PravikBaseRet> ret);
  void OnVelkConnectRet(std::shared_ptr<bridge::PravikLoginRet> ret);
  void OnVelkAccountRet(std::shared_ptr<bridge::PravikAccountRet> ret);

 private:
  // Private so that Instance stays the one way in. Construction subscribes the relays, so a second
  // object would add a second set of them, and its results would go to events that nobody has
  // joined.
  PravikAccountService();
};

// Sends friend requests and passes back two kinds of result: plain base results and friend lists.
class PravikFriendService final : public IFriendService {
 public:
  static PravikFriendService& Instance();
  // The spelling QuereyFriendEvents is part of the slot names add_QuereyFriendEvents and
  // remove_QuereyFriendEvents, so it can change only together with the interface.
  VELK_EVENT_FIELD(OnResultHandler<VelkBaseResult>, VelkBaseResult, FriendBaseEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkFriendResult>, VelkFriendResult, QuereyFriendEvents)
 public:
  // Shares its parameter types with Share and AddFriend; the choice of method, not the type of the
  // request object, tells the three operations apart.
  void SendMessage(const std::shared_ptr<VelkFriendReqInfo>& info, const Text& channel) override;
  void Share(const std::shared_ptr<VelkFriendReqInfo>& info, const Text& channel) override;
  // Page and count are neighbouring integers, so swapping them compiles and asks for a different
  // slice of the list.
  void QueryFriends(int32_t page, int32_t count, bool isInGame, const Text& channel, const Text& subChannel,
                    const Text& extraJson) override;
  void AddFriend(const std::shared_ptr<VelkFriendReqInfo>& info, const Text& channel) override;
  void OnVelkFriendMessage(std::shared_ptr<bridge::PravikBaseRet> ret);
  void OnVelkFriendQueryFriend(std::shared_ptr<bridge::PravikFriendRet> ret);

 private:
  PravikFriendService();
};

// Loads notices for a group, language, region and partition. The region arrives as text but has to
// fit the ParseInt32 rule: " 7 " is read as 7, "abc" is a format error, and "2147483648" is an
// overflow error, being one above the largest 32-bit value. The text returned by LoadNoticeData is
// separate from the notices, which come through the event.
class PravikNoticeService final : public INoticeService {
 public:
  static PravikNoticeService& Instance();
  VELK_EVENT_FIELD(OnResultHandler<VelkNoticeRet>, VelkNoticeRet, NoticeResultEvents)
 public:
  // A region that is not a decimal 32-bit integer fails before anything is requested.
  Text LoadNoticeData(const Text& noticeGroup, const Text& language, const Text& region, const Text& partition,
                      const Text& extraJson) override;
  void OnVelkNoticeRet(std::shared_ptr<bridge::PravikNoticeRet> ret);

 private:
  PravikNoticeService();
};

// Handles push registration, tags, accounts and local notifications. Two relays feed two events:
// base results go to one and push records to the other, so a caller interested in both has to
// subscribe twice.
class PravikPushService final : public IPushService {
 public:
  static PravikPushService& Instance();
  VELK_EVENT_FIELD(OnResultHandler<VelkBaseResult>, VelkBaseResult, PushBaseResultEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkPushResult>, VelkPushResult, PushNotificationEvents)
 public:
  void RegisterPush(const Text& channel, const Text& account) override;
  void UnregisterPush(const Text& channel) override;
  void SetTag(const Text& channel, const Text& tag) override;
  void DeleteTag(const Text& channel, const Text& tag) override;
  // The notification is passed as a shared object that the caller may still hold; do not assume
  // that later changes to it are either seen or ignored.
  void AddLocalNotification(const Text& channel,
                            const std::shared_ptr<VelkLocalNotification>& localNotification) override;
  void ClearLocalNotifications(const Text& channel) override;
  void SetAccount(const Text& channel, const Text& account) override;
  void DeleteAccount(const Text& channel, const Text& account) override;
  void OnVelkPushBaseRet(std::shared_ptr<bridge::PravikBaseRet> ret);
  void OnVelkPushRet(std::shared_ptr<bridge::PravikPushRet> ret);

 private:
  PravikPushService();
};

// Opens pages and special centres in a web view and reports back through a single event, so
// results of the different open calls reach the same subscribers.
class PravikWebViewService final : public IWebViewService {
 public:
  static PravikWebViewService& Instance();
  VELK_EVENT_FIELD(OnResultHandler<VelkWebViewRet>, VelkWebViewRet, WebViewRetEvents)
 public:
  // Three flags follow each other: full screen, encryption, system browser. They are plain bools,
  // so a wrong order compiles and silently changes how the page is opened.
  void OpenUrl(const Text& url, int32_t screenOrientation, bool fullScreenEnable, bool encryptEnable,
               bool systemBrowserEnable, const Text& extraJson) override;
  Text GetEncodeUrl(const Text& url) override;
  void CallJS(const Text& jsonJsParam) override;
  void OpenOktraCenter(const Text& gameName, const Text& actChannelId, const Text& zoneId, const Text& platformId,
                       const Text& partitionId, const Text& roleId, int32_t screenType, const Text& extraJson) override;
  // Has the same signature as OpenDeleteAccountUrl, so the compiler cannot tell a mix-up between
  // the two.
  void OpenGameDataAuthCenter(const Text& url, int32_t screenType, bool isFullScreen, const Text& extraJson) override;
  void Close() override;
  void OpenDeleteAccountUrl(const Text& url, int32_t screenType, bool isFullScreen, const Text& extraJson) override;
  void SetPosition(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void OnVelkWebViewRet(std::shared_ptr<bridge::PravikWebViewRet> ret);

 private:
  PravikWebViewService();
};

// Gathers device, link, configuration, network and DNS helpers. Some answer in the return value
// and others through one of the six events, so check the return type before waiting for an event.
class PravikToolsService final : public IToolsService {
 public:
  static PravikToolsService& Instance();
  VELK_EVENT_FIELD(OnResultHandler<VelkToolsResult>, VelkToolsResult, ToolsResultEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkToolsFreeFlowResult>, VelkToolsFreeFlowResult, ToolsFreeFlowResultEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkDetectNetworkResult>, VelkDetectNetworkResult, DetectNetWortResultEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkCutoutInfo>, VelkCutoutInfo, CutoutResultEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkDNSResult>, VelkDNSResult, DNSResultEvents)
  VELK_EVENT_FIELD(OnResultHandler<VelkBaseResult>, VelkBaseResult, DeepLinkResultEvent)
 public:
  bool IsAppInstalled(const Text& channel, const Text& extra) override;
  void OpenDeepLink(const Text& link) override;
  // The bool cannot carry the converted address, so a true return must not be read as the
  // conversion itself being at hand.
  bool ConvertShortUrl(const Text& url, const Text& typeMark) override;
  bool UpdateConfig(const TextMap& configsDic, const Text& project) override;
  bool GetFreeFlowInfo(const Text& key, const Text& extra) override;
  void OpenSevrinWebView(const Text& jsonStr) override;
  void ReportSevrin(const Text& serialNumber) override;
  void ShowRatingAlert() override;
  // Returns std::string rather than Text, and a std::string has no absent state, so a caller
  // cannot tell a missing value from an empty one by type.
  std::string GetConfigChannel() override;
  // Returns its answer within the call, while QueryIpByHost returns nothing and leaves the caller
  // to wait for an event. Code that needs the address on the next line has to use this one.
  std::string GetIpByHost(const Text& host) override;
  void QueryIpByHost(const Text& host) override;
  std::string GetSDKVersion() override;
  void LoadCutoutData() override;
  void StartDetectNetwork(const Text& id) override;
  void RemoveHostCache(const Text& host) override;
  void SetDNSRegion(const Text& region) override;
  void OnVelkToolsRet(std::shared_ptr<bridge::PravikToolsRet> ret);
  void OnVelkToolsFreeFlowRet(std::shared_ptr<bridge::PravikToolsFreeFlowRet> ret);

 protected:
  // The type of the default value picks the overload: 0 selects int32_t, 0.5f is promoted to
  // double, and an unsigned int is ambiguous. A bare literal such as "x" selects this bool
  // overload, since pointer to bool is a built-in conversion and beats the one to std::string; a
  // text default has to be a std::string already. The overloads are protected, so callers holding
  // the concrete class cannot reach them directly.
  bool GetConfigValue(const std::string& key, bool defValue, const Text& project) override;
  int32_t GetConfigValue(const std::string& key, int32_t defValue, const Text& project) override;
  int64_t GetConfigValue(const std::string& key, int64_t defValue, const Text& project) override;
  double GetConfigValue(const std::string& key, double defValue, const Text& project) override;
  std::string GetConfigValue(const std::string& key, std::string defValue, const Text& project) override;

 private:
  PravikToolsService();
};

// Sends analytics events, session marks and step reports. Unlike the other services here it
// declares no relay of its own, and its defaulted constructor subscribes nothing.
class PravikReportService final : public IReportService {
 public:
  static PravikReportService& Instance();
  VELK_EVENT_FIELD(OnResultHandler<VelkDeviceLevelResult>, VelkDeviceLevelResult, DeviceLevelResultEvents)
 public:
  bool InitReport(const Text& channel) override;
  void ReportEvent(const Text& eventName, const TextMap& paramsDic, const Text& spChannels, bool isRealTime) override;
  void SetPushToken(const Text& pushToken) override;
  std::string GetInstanceID(const Text& channel) override;
  void ReportRevenue(const Text&, const TextMap&, const Text&, const Text&, const Text&, const Text&) override;
  void ReportBinary(const Text&, const Text&, int32_t, const Text&) override;
  void FlushOVERSAEvents() override;
  void StartTraceRoute(const Text&) override;
  std::string StopTraceRoute() override;
  void MarkSessionLoad(const Text&, const Text&) override;
  void SetSessionExtraParam(const Text&) override;
  void MarkSessionClosed() override;
  void PostNetworkLatencyInSession(int32_t) override;
  // The bool and the int32_t after it convert into each other silently, so swapped arguments
  // compile. ReportLoginStep and ReportPayStep drop the leading event name and are otherwise the
  // same shape, so a step sent through the wrong one is not caught either.
  void ReportCustomEventStep(const Text&, uint32_t, const Text&, bool, int32_t, const Text&) override;
  void ReportLoginStep(uint32_t, const Text&, bool, int32_t, const Text&) override;
  void ReportPayStep(uint32_t, const Text&, bool, int32_t, const Text&) override;
  int32_t GetDeviceLevel() override;
  // Returns nothing, unlike GetDeviceLevel, which gives the level in the call;
  // DeviceLevelResultEvents is the event that carries a device level result.
  void QueryDeviceLevel() override;
  void SetDeviceLevel(int32_t) override;
  void RequestTrackingAuthorization() override;
  void CollectionStop() override;
  void CollectionResume() override;
  std::string GetDeviceInfo(const Text&) override;
  void RestartAnalytics() override;
  void StopAnalytics() override;
  // Takes a funnel step value, while ReportFunnelCustomEvent takes two texts in its place, for
  // steps outside that type.
  void ReportFunnel(VelkFunnelStep, int32_t) override;
  void ReportFunnelCustomEvent(const Text&, const Text&, int32_t) override;

 private:
  PravikReportService() = default;
};

// Passes logs, user values and exceptions to the crash channel and lets subscribers add text to a
// crash report. The asking thread waits for a returned string, so this path cannot be posted to
// the main thread like the other events: that thread may be the one that crashed.
class PravikCrashService final : public ICrashService {
 public:
  static PravikCrashService& Instance();
  // Subscribers run on whichever thread asks, so they must not touch state that belongs to the
  // main thread without their own protection. The message and data questions share this one event,
  // so a subscriber has to tell them apart by the result it is given.
  VELK_CRASH_EVENT_FIELD(OnStringRetEventHandler<VelkBaseResult>, VelkBaseResult, CrashBaseRetEvents)
 public:
  void LogInfo(int32_t level, const Text& tag, const Text& log) override;
  void SetUserValue(const Text& k, const Text& v) override;
  void SetUserId(const Text& userId) override;
  void SetCrashCallback() override;
  void InitCrash() override;
  void SetAutoReportLogLevel(int32_t level) override;
  void ReportException(int32_t type, const Text& exceptionName, const Text& exceptionMsg, const Text& exceptionStack,
                       const TextMap& extInfo) override;
  void CloseCrashReport() override;
  // The answers for the native crash SDK: the extra message (10701) and the extra data (10703) callbacks.
  std::string OnVelkCrashCallbackMessage(const std::shared_ptr<bridge::PravikBaseRet>& ret);
  // Returns a std::string, so some string is handed back even when nobody has subscribed. The
  // record is taken by reference, which relies on the caller keeping it alive for the length of
  // the call.
  std::string OnVelkCrashCallbackData(const std::shared_ptr<bridge::PravikBaseRet>& ret);

 private:
  PravikCrashService();
};

// Forwards calls by method name with JSON parameters, for channel features that have no method of
// their own. Invoke has a string return and the service also has an event, so a reply can come by
// either path and callers need to know which one their method uses.
class PravikExtendService final : public IExtendService {
 public:
  static PravikExtendService& Instance();
  VELK_EVENT_FIELD(OnResultHandler<VelkExtendResult>, VelkExtendResult, ExtendRetEvents)
 public:
  std::string Invoke(const Text& channel, const Text& extendMethodName, const Text& paramsJson) override;
  void OnVelkExtendRet(std::shared_ptr<bridge::PravikExtendRet> ret);

 private:
  PravikExtendService();
};

// The root that hands out the other services and controls start and end. Init is an override
// callable through the interface, while Close is a static of this class and needs the concrete
// type.
class SDKService final : public ISDKService {
 public:
  // Close has to wait until no result is being delivered because a relay runs on a service object
  // that Close forgets, and its event's subscriber list would change underneath it.
  static SDKService& Instance();
  // Static, so the flag belongs to the process and not to one SDKService object; inline lets the
  // header define it without creating a copy in each file that includes it. Atomic access covers
  // the flag alone and does not make the work in Init or Close safe to run at the same time.
  static inline std::atomic<bool> initialized{false};
  // Ends the adapter's process: the bridge's events lose their subscribers, the services are forgotten (the next
  // use makes each anew) and the next Init runs again. Main thread, with no result being delivered.
  static void Close();

  // Once per process: the bridge's log level from its debug flag (Log when set, else Error), its message centre,
  // the crash channel, then "Pravik initialed !".
  void Init() override;
  bool IsDebug() override;
  // After Init this changes the flag only, not the bridge's log level.
  void SetDebug(bool isdebug) override;
  // These getters return plain pointers that the caller must not delete or keep across Close. A
  // service subscribes its relays when first made, so a bridge event raised before that point does
  // not reach it; fetch the service early if its first results matter.
  IAccountService* GetAccountService() override;
  IFriendService* GetFriendService() override;
  IExtendService* GetExtendService() override;
  ICrashService* GetCrashService() override;
  INoticeService* GetNoticeService() override;
  IPushService* GetPushService() override;
  IReportService* GetReportService() override;
  IToolsService* GetToolsService() override;
  IWebViewService* GetWebViewService() override;
  // Empty, so this call leaves services and subscriptions as they are; ending the adapter is the
  // job of the static Close.
  void UnInstall() override {}
  void UpdateSDK() override;
  void SetDefaultUserStorage(const Text& dir) override;
  void SetDefaultSharedStorage(const Text& dir) override;

 private:
  SDKService() = default;
};

}  // namespace Velk::Pravik
