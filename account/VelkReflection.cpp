// The unified account adapter as scripts reach it through the reflection path: the facade, the root service and
// the service interfaces with their operations and event subscriptions (a script's subscriber is called on the
// main thread), the records with their fields and dumps, the codes. Operations taking text maps stay host-only
// (maps do not cross the script boundary), and so does the crash event, whose subscribers answer on the native
// crash thread.
#include "account/VelkScriptTypes.h"
#include "core/binding/Binder.h"
#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"

using namespace Jaspel::bind;
using namespace Velk;
using namespace Velk::Pravik;

#define FLD(N) .field(#N, &R::N)
// A script's subscription goes to the main thread and is dropped once its environment is gone; remove takes
// either kind.
#define EVENT(IMPL, R, N)                                               \
  .method("add_" #N, member(+[](I* self, const OnResultHandler<R>& h) { \
            if (auto* impl = dynamic_cast<Velk::Pravik::IMPL*>(self))   \
              impl->N.AddScript(h);                                     \
            else                                                        \
              self->add_##N(h);                                         \
          }),                                                           \
          {arg("value")})                                               \
      .method("remove_" #N, &I::remove_##N, {arg("value")})

// ---- codes --------------------------------------------------------------------------------------------------

JASPEL_REFLECT(VelkErrorCode) {
#define CODE(NAME, VALUE) .constant(#NAME, VelkErrorCode::NAME)
  return Class<VelkErrorCode>().ctor<>() VELK_ERROR_CODES(CODE);
#undef CODE
}
#define VALUE(NAME, V) .constant(#NAME, E::NAME)
JASPEL_REFLECT(VelkMethodID) {
  using E = VelkMethodID;
  return Class<E>() VELK_METHOD_IDS(VALUE);
}
JASPEL_REFLECT(VelkFriendReqType) {
  using E = VelkFriendReqType;
  return Class<E>() VELK_FRIEND_REQ_TYPES(VALUE);
}
JASPEL_REFLECT(VelkFunnelStep) {
  using E = VelkFunnelStep;
  return Class<E>() VELK_FUNNEL_STEPS(VALUE);
}
#undef VALUE

// ---- records ------------------------------------------------------------------------------------------------
JASPEL_REFLECT(VelkBaseResult) {
  using R = VelkBaseResult;
  return Class<R>().ctor<>() FLD(MethodId) FLD(RetCode) FLD(RetMsg) FLD(ThirdCode) FLD(ThirdMsg) FLD(ExtraJson).method(
      "ToString", &R::ToString);
}
JASPEL_REFLECT(VelkLoginResult) {
  using R = VelkLoginResult;
  return Class<R>()
      .ctor<>() FLD(OpenId) FLD(Token) FLD(TokenExpire) FLD(FirstLogin) FLD(RegChannelDis) FLD(UserName) FLD(Gender)
          FLD(Birthdate) FLD(PictureUrl) FLD(Pf) FLD(PfKey) FLD(NeedRealNameAuth) FLD(ChannelID) FLD(Channel)
              FLD(ChannelInfo) FLD(ConfirmCode) FLD(ConfirmCodeExpireTime) FLD(BindList)
                  FLD(LegalDocumentsAcceptedVersion) FLD(DeleteAccountStatus) FLD(Email) FLD(DeleteAccountInfo)
                      FLD(TransferCode) FLD(TransferCodeExpire)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkAccountProfile) {
  using R = VelkAccountProfile;
  return Class<R>()
      .ctor<>() FLD(UserName) FLD(Birthday) FLD(IsReceiveEmail) FLD(Region) FLD(LangType) FLD(ExtraJson) FLD(Email)
          FLD(Phone) FLD(PhoneAreaCode) FLD(AccountType) FLD(NickName) FLD(UsernamePassVerify) FLD(BirthdayYear)
              FLD(BirthdayMonth) FLD(BirthdayDay)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkAccountResult) {
  using R = VelkAccountResult;
  return Class<R>()
      .ctor<>() FLD(ChannelID) FLD(Channel) FLD(SeqID) FLD(Username) FLD(Uid) FLD(Token) FLD(Expiretime) FLD(IsRegister)
          FLD(IsSetPassword) FLD(IsReceiveEmail) FLD(VerifyCodeExpireTime) FLD(CanBind) FLD(LoginDays)
              FLD(IsUserNameAvailable) FLD(Profile) FLD(TosAcceptanceVersion) FLD(PpAcceptanceVersion)
                  FLD(TosAcceptanceTime) FLD(PpAcceptanceTime)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkQrCodeResult) {
  using R = VelkQrCodeResult;
  return Class<R>().ctor<>() FLD(ChannelID) FLD(Channel) FLD(QrCodeUrl);
}
JASPEL_REFLECT(VelkIDTokenResult) {
  using R = VelkIDTokenResult;
  return Class<R>().ctor<>() FLD(IdToken).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkExtendResult) {
  using R = VelkExtendResult;
  return Class<R>().ctor<>() FLD(Channel) FLD(ExtendMethodName).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkPersonInfo) {
  using R = VelkPersonInfo;
  return Class<R>()
      .ctor<>() FLD(Openid) FLD(UserName) FLD(Gender) FLD(PictureUrl) FLD(Country) FLD(Province) FLD(City) FLD(Language)
          FLD(ExtraJson)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkFriendResult) {
  using R = VelkFriendResult;
  return Class<R>().ctor<>() FLD(FriendInfoList).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkNoticePictureInfo) {
  using R = VelkNoticePictureInfo;
  return Class<R>()
      .ctor<>() FLD(NoticePicUrl) FLD(NoticePicHashcode) FLD(NoticePicTitle) FLD(NoticePicSize) FLD(ScreenDir)
          FLD(NoticePicRedirectUrl) FLD(ExtraData)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkNoticeTextInfo) {
  using R = VelkNoticeTextInfo;
  return Class<R>()
      .ctor<>() FLD(ContentId) FLD(AppContentId) FLD(NoticeTitle) FLD(NoticeContent) FLD(NoticeRedirectUrl)
          FLD(Language) FLD(UpdateTime) FLD(ExtraData) FLD(PictureList)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkNoticeInfo) {
  using R = VelkNoticeInfo;
  return Class<R>()
      .ctor<>() FLD(NoticeId) FLD(NoticeType) FLD(NoticeGroup) FLD(AppId) FLD(AppNoticeId) FLD(Status) FLD(BeginTime)
          FLD(EndTime) FLD(UpdateTime) FLD(AreaList) FLD(Order) FLD(ContentType) FLD(Language) FLD(TextInfo)
              FLD(PicUrlList) FLD(ContentList) FLD(WebUrl) FLD(ExtraJson)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkNoticeRet) {
  using R = VelkNoticeRet;
  return Class<R>().ctor<>() FLD(NoticeInfoList) FLD(ReqID).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkPushResult) {
  using R = VelkPushResult;
  return Class<R>().ctor<>() FLD(Type) FLD(Notification).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkDeviceLevelResult) {
  using R = VelkDeviceLevelResult;
  return Class<R>().ctor<>() FLD(DeviceLevel).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkToolsResult) {
  using R = VelkToolsResult;
  return Class<R>().ctor<>() FLD(Link) FLD(Url).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkToolsFreeFlowInfo) {
  using R = VelkToolsFreeFlowInfo;
  return Class<R>().ctor<>() FLD(IPAll) FLD(IPConnect) FLD(ISFree) FLD(CCType).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkToolsFreeFlowResult) {
  using R = VelkToolsFreeFlowResult;
  return Class<R>().ctor<>() FLD(FreeFlowInfo).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkDNSResult) {
  using R = VelkDNSResult;
  return Class<R>().ctor<>() FLD(V4) FLD(V6) FLD(Host).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkDetectNetworkResult) {
  using R = VelkDetectNetworkResult;
  return Class<R>()
      .ctor<>() FLD(Internet_router_time) FLD(Local_router_time) FLD(Internet_delay)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkCutoutRect) {
  using R = VelkCutoutRect;
  return Class<R>().ctor<>() FLD(Top) FLD(Bottom) FLD(Left) FLD(Right).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkCutoutInfo) {
  using R = VelkCutoutInfo;
  return Class<R>()
      .ctor<>() FLD(HasCutout) FLD(IsCutoutHidden) FLD(ScreenHeight) FLD(ScreenWidth) FLD(StatusBarHeight)
          FLD(CutoutRects) FLD(SafeArea)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkWebViewRet) {
  using R = VelkWebViewRet;
  return Class<R>().ctor<>() FLD(MsgType) FLD(MsgJsonData) FLD(EmbedProgress) FLD(EmbedUrl).method("ToString",
                                                                                                   &R::ToString);
}
JASPEL_REFLECT(VelkFriendReqInfo) {
  using R = VelkFriendReqInfo;
  return Class<R>()
      .ctor<>() FLD(Type) FLD(User) FLD(Title) FLD(Description) FLD(ImagePath) FLD(ThumbPath) FLD(MediaPath) FLD(Link)
          FLD(ExtraJson)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkLocalNotification) {
  using R = VelkLocalNotification;
  return Class<R>()
      .ctor<>() FLD(Type) FLD(ActionType) FLD(IconType) FLD(Lights) FLD(Ring) FLD(Vibrate) FLD(StyleId) FLD(BuilderId)
          FLD(Content) FLD(CustomContent) FLD(ActionParameter) FLD(PackageDownloadUrl) FLD(IconRes) FLD(FireTime)
              FLD(Date) FLD(Hour) FLD(Min) FLD(Title) FLD(TickerText) FLD(RingRaw) FLD(SmallIcon) FLD(Category)
                  FLD(Importance)
      .method("ToString", &R::ToString)
      .constant("CATEGORY_MSG", R::CATEGORY_MSG)
      .constant("IMPORTANCE_DEFAULT", R::IMPORTANCE_DEFAULT);
}

// ---- facade, root service, services -------------------------------------------------------------------------

JASPEL_REFLECT(UnionAdapterAPI) {
  using A = UnionAdapterAPI;
  return Class<A>()
      .noConstructor()
      .property(
          "SdkService", +[] { return A::SdkService.load(); })
      .method("Init", &A::Init)
      .method("SetDebug", &A::SetDebug, {arg("isdebug")})
      .method("IsDebug", &A::IsDebug)
      .method("GetAccountService", &A::GetAccountService)
      .method("GetFriendService", &A::GetFriendService)
      .method("GetExtendService", &A::GetExtendService)
      .method("GetCrashService", &A::GetCrashService)
      .method("GetNoticeService", &A::GetNoticeService)
      .method("GetPushService", &A::GetPushService)
      .method("GetReportService", &A::GetReportService)
      .method("GetToolsService", &A::GetToolsService)
      .method("GetWebViewService", &A::GetWebViewService)
      .method("UnInstall", &A::UnInstall)
      .method("UpdateSDK", &A::UpdateSDK)
      .method("SetDefaultUserStorage", &A::SetDefaultUserStorage, {arg("dir")})
      .method("SetDefaultSharedStorage", &A::SetDefaultSharedStorage, {arg("dir")});
}
JASPEL_REFLECT(ISDKService) {
  using I = ISDKService;
  return Class<I>()
      .noConstructor()
      .method("Init", &I::Init)
      .method("IsDebug", &I::IsDebug)
      .method("SetDebug", &I::SetDebug, {arg("isdebug")})
      .method("GetAccountService", &I::GetAccountService)
      .method("GetFriendService", &I::GetFriendService)
      .method("GetExtendService", &I::GetExtendService)
      .method("GetCrashService", &I::GetCrashService)
      .method("GetNoticeService", &I::GetNoticeService)
      .method("GetPushService", &I::GetPushService)
      .method("GetReportService", &I::GetReportService)
      .method("GetToolsService", &I::GetToolsService)
      .method("GetWebViewService", &I::GetWebViewService)
      .method("UnInstall", &I::UnInstall)
      .method("UpdateSDK", &I::UpdateSDK)
      .method("SetDefaultUserStorage", &I::SetDefaultUserStorage, {arg("dir")})
      .method("SetDefaultSharedStorage", &I::SetDefaultSharedStorage, {arg("dir")});
}
JASPEL_REFLECT(SDKService) {
  return Class<SDKService>()
      .noConstructor()
      .property(
          "Instance", +[] { return &SDKService::Instance(); })
      .property(
          "initialized", +[] { return SDKService::initialized.load(); });
}
template <class I>
Class<I> AccountServiceMembers(Class<I>&& k) {
  return std::move(k) EVENT(PravikAccountService, VelkLoginResult, LoginResultEvents) EVENT(
             PravikAccountService, VelkBaseResult, LoginBaseResultEvents) EVENT(PravikAccountService, VelkAccountResult,
                                                                                AccountEvents)
      EVENT(PravikAccountService, VelkLoginResult, ConnectRetEvents) EVENT(
             PravikAccountService, VelkQrCodeResult, QrCodeRetEvents) EVENT(PravikAccountService, VelkIDTokenResult,
                                                                            IDTokenEvents)
          .method("Login", &I::Login, {arg("channel"), arg("permissions"), arg("subChannel"), arg("extraJson")})
          .method("Logout", &I::Logout, {arg("channel"), arg("subChannel"), arg("channelOnly")})
          .method("Bind", &I::Bind, {arg("channel"), arg("permissions"), arg("subChannel"), arg("extraJson")})
          .method("GetAccountResult", &I::GetAccountResult)
          .method("AutoLogin", &I::AutoLogin)
          .method("SwitchUser", &I::SwitchUser, {arg("useLaunchUser")})
          .method("QueryUserInfo", &I::QueryUserInfo)
          .method("LoginWithConfirmCode", &I::LoginWithConfirmCode,
                  {arg("actionType"), arg("confirmcode"), arg("extraJson")})
          .method("ResetGuest", &I::ResetGuest)
          .method("LaunchAccountUI", &I::LaunchAccountUI, {arg("type"), arg("extraJson")})
          .method("QueryVerifyCodeStatus", &I::QueryVerifyCodeStatus,
                  {arg("account"), arg("verifyCode"), arg("codeType"), arg("areaCode"), arg("extraJson"),
                   arg("channel"), arg("langType")})
          .method("QueryRegisterStatus", &I::QueryRegisterStatus,
                  {arg("account"), arg("areaCode"), arg("extraJson"), arg("channel"), arg("langType")})
          .method("QueryReceiveEmail", &I::QueryReceiveEmail,
                  {arg("account"), arg("areaCode"), arg("extraJson"), arg("channel"), arg("langType")})
          .method(
              "ModifyAccountWithPassword", &I::ModifyAccountWithPassword,
              {arg("oldAccount"), arg("oldPhoneAreaCode"), arg("password"), arg("newAccount"),
               arg("newAccountVerifyCode"), arg("newPhoneAreaCode"), arg("channel"), arg("langType"), arg("extraJson")})
          .method(
              "ModifyAccountWithVerifyCode", &I::ModifyAccountWithVerifyCode,
              {arg("oldAccount"), arg("oldAccountVerifyCode"), arg("oldPhoneAreaCode"), arg("newAccount"),
               arg("newAccountVerifyCode"), arg("newPhoneAreaCode"), arg("channel"), arg("langType"), arg("extraJson")})
          .method("RequestVerifyCode", &I::RequestVerifyCode,
                  {arg("account"), arg("codeType"), arg("areaCode"), arg("extraJson"), arg("channel"), arg("langType")})
          .method("ResetPasswordWithOldPassword", &I::ResetPasswordWithOldPassword,
                  {arg("account"), arg("oldPassword"), arg("phoneAreaCode"), arg("newPassword"), arg("channel"),
                   arg("langType"), arg("extraJson")})
          .method("ResetPasswordWithVerifyCode", &I::ResetPasswordWithVerifyCode,
                  {arg("account"), arg("verifyCode"), arg("phoneAreaCode"), arg("newPassword"), arg("channel"),
                   arg("langType"), arg("extraJson")})
          .method("QueryCanBind", &I::QueryCanBind,
                  {arg("channelid"), arg("accountPlatType"), arg("account"), arg("phoneAreaCode"), arg("extraJson")})
          .method("QueryBindInfo", &I::QueryBindInfo)
          .method("QueryAccountProfile", &I::QueryAccountProfile)
          .method("SetAccountInfo", &I::SetAccountInfo,
                  {arg("channel"), arg("channelId"), arg("langType"), arg("accountPlatType"), arg("extraJson")})
          .method("Register", &I::Register,
                  {arg("account"), arg("password"), arg("verifyCode"), arg("phoneAreaCode"), arg("userProfile"),
                   arg("extraJson")})
          .method("ModifyProfile", &I::ModifyProfile, {arg("profileJson")})
          .method("QueryDataProtectionAcceptance", &I::QueryDataProtectionAcceptance)
          .method("ModifyDataProtectionAcceptance", &I::ModifyDataProtectionAcceptance, {arg("tos_ver"), arg("pp_ver")})
          .method("QueryIDToken", &I::QueryIDToken)
          .method("GetIDTokenResult", &I::GetIDTokenResult)
          .method("QueryUserNameStatus", &I::QueryUserNameStatus, {arg("userName")})
          .method("LoginWithMappedChannel", &I::LoginWithMappedChannel,
                  {arg("channel"), arg("permission"), arg("extraJson")})
          .method("BuildMapWithLoggedinChannel", &I::BuildMapWithLoggedinChannel)
          .method("QueryLegalDocumentsAcceptedVersion", &I::QueryLegalDocumentsAcceptedVersion)
          .method("ModifyLegalDocumentsAcceptedVersion", &I::ModifyLegalDocumentsAcceptedVersion, {arg("version")})
          .method("Unbind", &I::Unbind, {arg("channelId"), arg("uid"), arg("extraJson")})
          .method("LoginWithPassword", &I::LoginWithPassword,
                  {arg("channel"), arg("account"), arg("password"), arg("phoneAreaCode"), arg("permissionList"),
                   arg("supportCaptcha"), arg("machineCheckType"), arg("orvaneResponse"), arg("googleResponse")})
          .method("LoginWithVerifyCode", &I::LoginWithVerifyCode,
                  {arg("channel"), arg("account"), arg("password"), arg("verifyCode"), arg("phoneAreaCode"),
                   arg("permissionList")})
          .method("RevokeChannelToken", &I::RevokeChannelToken)
          .method("CancelAccountDeletion", &I::CancelAccountDeletion)
          .method("ModifyAccountWithLoginState", &I::ModifyAccountWithLoginState,
                  {arg("oldPhoneAreaCode"), arg("newAccount"), arg("newAccountVerifyCode"), arg("newPhoneAreaCode"),
                   arg("extraJson")})
          .method("GenerateTransferCode", &I::GenerateTransferCode, {arg("password")})
          .method("QueryTransferCode", &I::QueryTransferCode)
          .method("TransferAccount", &I::TransferAccount, {arg("transferCode"), arg("password")})
          .method("LoginWithConfirmCodeForMail", &I::LoginWithConfirmCodeForMail,
                  {arg("channel"), arg("confirmcode"), arg("extraJson")})
          .method("RequestAccountInfo", &I::RequestAccountInfo, {arg("extraJson")})
          .method("RequestBindDataForAccount", &I::RequestBindDataForAccount,
                  {arg("uid"), arg("token"), arg("extraJson")})
          .method("RequestGetRecentLoginDays", &I::RequestGetRecentLoginDays, {arg("recentDay"), arg("extraJson")})
          .method("CanBind", &I::CanBind, {arg("channel"), arg("channelInfo"), arg("extraJson")})
          .method("Connect", &I::Connect, {arg("channel"), arg("permissions"), arg("subChannel"), arg("extraJson")})
          .method("Unconnect", &I::Unconnect, {arg("channel")})
          .method("GetConnectRet", &I::GetConnectRet)
          .method("BindUI", &I::BindUI, {arg("extraJson")})
          .method("GetWakeUpAccountRet", &I::GetWakeUpAccountRet)
          .method("ClearWakeUpAccountRet", &I::ClearWakeUpAccountRet)
          .method("Check", &I::Check, {arg("channel"), arg("permissions"), arg("subChannel"), arg("extraJson")})
          .method("CheckLogin", &I::CheckLogin,
                  {arg("channel"), arg("permissions"), arg("subChannel"), arg("extraJson")})
          .method("BindWithConfirmCode", &I::BindWithConfirmCode,
                  {arg("confirmCode"), arg("channelID"), arg("extraJson")})
          .method("CheckUniversalLink", &I::CheckUniversalLink, {arg("channel"), arg("subChannel"), arg("extraJson")})
          .method("ChannelPermissionAuth", &I::ChannelPermissionAuth,
                  {arg("channel"), arg("permissions"), arg("subChannel"), arg("extraJson")})
          .method("SetInstallChannel", &I::SetInstallChannel, {arg("channel")})
          .method("UnInstall", &I::UnInstall);
}
template <class I>
Class<I> FriendServiceMembers(Class<I>&& k) {
  return std::move(k) EVENT(PravikFriendService, VelkBaseResult, FriendBaseEvents)
      EVENT(PravikFriendService, VelkFriendResult, QuereyFriendEvents)
          .method("SendMessage", &I::SendMessage, {arg("info"), arg("channel")})
          .method("Share", &I::Share, {arg("info"), arg("channel")})
          .method("QueryFriends", &I::QueryFriends,
                  {arg("page"), arg("count"), arg("isInGame"), arg("channel"), arg("subChannel"), arg("extraJson")})
          .method("AddFriend", &I::AddFriend, {arg("info"), arg("channel")});
}
template <class I>
Class<I> ExtendServiceMembers(Class<I>&& k) {
  return std::move(k) EVENT(PravikExtendService, VelkExtendResult, ExtendRetEvents)
      .method("Invoke", &I::Invoke, {arg("channel"), arg("extendMethodName"), arg("paramsJson")});
}
template <class I>
Class<I> CrashServiceMembers(Class<I>&& k) {
  return std::move(k)
      .method("LogInfo", &I::LogInfo, {arg("level"), arg("tag"), arg("log")})
      .method("SetUserValue", &I::SetUserValue, {arg("k"), arg("v")})
      .method("SetUserId", &I::SetUserId, {arg("userId")})
      .method("SetCrashCallback", &I::SetCrashCallback)
      .method("InitCrash", &I::InitCrash)
      .method("SetAutoReportLogLevel", &I::SetAutoReportLogLevel, {arg("level")})
      .method("CloseCrashReport", &I::CloseCrashReport);
}
template <class I>
Class<I> NoticeServiceMembers(Class<I>&& k) {
  return std::move(k) EVENT(PravikNoticeService, VelkNoticeRet, NoticeResultEvents)
      .method("LoadNoticeData", &I::LoadNoticeData,
              {arg("noticeGroup"), arg("language"), arg("region"), arg("partition"), arg("extraJson")});
}
template <class I>
Class<I> PushServiceMembers(Class<I>&& k) {
  return std::move(k) EVENT(PravikPushService, VelkBaseResult, PushBaseResultEvents)
      EVENT(PravikPushService, VelkPushResult, PushNotificationEvents)
          .method("RegisterPush", &I::RegisterPush, {arg("channel"), arg("account")})
          .method("UnregisterPush", &I::UnregisterPush, {arg("channel")})
          .method("SetTag", &I::SetTag, {arg("channel"), arg("tag")})
          .method("DeleteTag", &I::DeleteTag, {arg("channel"), arg("tag")})
          .method("AddLocalNotification", &I::AddLocalNotification, {arg("channel"), arg("localNotification")})
          .method("ClearLocalNotifications", &I::ClearLocalNotifications, {arg("channel")})
          .method("SetAccount", &I::SetAccount, {arg("channel"), arg("account")})
          .method("DeleteAccount", &I::DeleteAccount, {arg("channel"), arg("account")});
}
template <class I>
Class<I> ReportServiceMembers(Class<I>&& k) {
  return std::move(k) EVENT(PravikReportService, VelkDeviceLevelResult, DeviceLevelResultEvents)
      .method("InitReport", &I::InitReport, {arg("channel")})
      .method("SetPushToken", &I::SetPushToken, {arg("pushToken")})
      .method("GetInstanceID", &I::GetInstanceID, {arg("channel")})
      .method("ReportBinary", &I::ReportBinary, {arg("eventName"), arg("data"), arg("length"), arg("specificChannel")})
      .method("FlushOVERSAEvents", &I::FlushOVERSAEvents)
      .method("StartTraceRoute", &I::StartTraceRoute, {arg("id")})
      .method("StopTraceRoute", &I::StopTraceRoute)
      .method("MarkSessionLoad", &I::MarkSessionLoad, {arg("sessionName"), arg("extra_json")})
      .method("SetSessionExtraParam", &I::SetSessionExtraParam, {arg("extra_json")})
      .method("MarkSessionClosed", &I::MarkSessionClosed)
      .method("PostNetworkLatencyInSession", &I::PostNetworkLatencyInSession, {arg("latencyMs")})
      .method("ReportCustomEventStep", &I::ReportCustomEventStep,
              {arg("eventName"), arg("step"), arg("stepName"), arg("result"), arg("errorCode"), arg("paramsJson")})
      .method("ReportLoginStep", &I::ReportLoginStep,
              {arg("step"), arg("stepName"), arg("result"), arg("errorCode"), arg("paramsJson")})
      .method("ReportPayStep", &I::ReportPayStep,
              {arg("step"), arg("stepName"), arg("result"), arg("errorCode"), arg("paramsJson")})
      .method("GetDeviceLevel", &I::GetDeviceLevel)
      .method("QueryDeviceLevel", &I::QueryDeviceLevel)
      .method("SetDeviceLevel", &I::SetDeviceLevel, {arg("level")})
      .method("RequestTrackingAuthorization", &I::RequestTrackingAuthorization)
      .method("CollectionStop", &I::CollectionStop)
      .method("CollectionResume", &I::CollectionResume)
      .method("GetDeviceInfo", &I::GetDeviceInfo, {arg("extra_josn")})
      .method("RestartAnalytics", &I::RestartAnalytics)
      .method("StopAnalytics", &I::StopAnalytics)
      .method("ReportFunnel", &I::ReportFunnel, {arg("step_name"), arg("error_code")})
      .method("ReportFunnelCustomEvent", &I::ReportFunnelCustomEvent,
              {arg("l1_event_name"), arg("l2_event_name"), arg("error_code")});
}
template <class I>
Class<I> ToolsServiceMembers(Class<I>&& k) {
  return std::move(k) EVENT(PravikToolsService, VelkToolsResult, ToolsResultEvents)
      EVENT(PravikToolsService, VelkToolsFreeFlowResult, ToolsFreeFlowResultEvents)
          EVENT(PravikToolsService, VelkDetectNetworkResult, DetectNetWortResultEvents)
              EVENT(PravikToolsService, VelkCutoutInfo, CutoutResultEvents)
                  EVENT(PravikToolsService, VelkDNSResult, DNSResultEvents)
                      EVENT(PravikToolsService, VelkBaseResult, DeepLinkResultEvent)
                          .method("IsAppInstalled", &I::IsAppInstalled, {arg("channel"), arg("extra")})
                          .method("OpenDeepLink", &I::OpenDeepLink, {arg("link")})
                          .method("ConvertShortUrl", &I::ConvertShortUrl, {arg("url"), arg("typeMark")})
                          .method("GetFreeFlowInfo", &I::GetFreeFlowInfo, {arg("key"), arg("extra")})
                          .method("OpenSevrinWebView", &I::OpenSevrinWebView, {arg("jsonStr")})
                          .method("ReportSevrin", &I::ReportSevrin, {arg("serialNumber")})
                          .method("ShowRatingAlert", &I::ShowRatingAlert)
                          .template genericMethod<bool>("GetConfig", &IToolsService::GetConfig<bool>,
                                                        {arg("key"), arg("defValue"), arg("project")})
                          .template genericMethod<std::string>("GetConfig", &IToolsService::GetConfig<std::string>,
                                                               {arg("key"), arg("defValue"), arg("project")})
                          .template genericMethod<int32_t>("GetConfig", &IToolsService::GetConfig<int32_t>,
                                                           {arg("key"), arg("defValue"), arg("project")})
                          .method("GetConfigChannel", &I::GetConfigChannel)
                          .method("GetIpByHost", &I::GetIpByHost, {arg("host")})
                          .method("QueryIpByHost", &I::QueryIpByHost, {arg("host")})
                          .method("GetSDKVersion", &I::GetSDKVersion)
                          .method("LoadCutoutData", &I::LoadCutoutData)
                          .method("StartDetectNetwork", &I::StartDetectNetwork, {arg("id")})
                          .method("RemoveHostCache", &I::RemoveHostCache, {arg("host")})
                          .method("SetDNSRegion", &I::SetDNSRegion, {arg("region")});
}
template <class I>
Class<I> WebViewServiceMembers(Class<I>&& k) {
  return std::move(k) EVENT(PravikWebViewService, VelkWebViewRet, WebViewRetEvents)
      .method("OpenUrl", &I::OpenUrl,
              {arg("url"), arg("screenOrientation"), arg("fullScreenEnable"), arg("encryptEnable"),
               arg("systemBrowserEnable"), arg("extraJson")})
      .method("GetEncodeUrl", &I::GetEncodeUrl, {arg("url")})
      .method("CallJS", &I::CallJS, {arg("jsonJsParam")})
      .method("OpenOktraCenter", &I::OpenOktraCenter,
              {arg("gameName"), arg("actChannelId"), arg("zoneId"), arg("platformId"), arg("partitionId"),
               arg("roleId"), arg("screenType"), arg("extraJson")})
      .method("OpenGameDataAuthCenter", &I::OpenGameDataAuthCenter,
              {arg("url"), arg("screenType"), arg("isFullScreen"), arg("extraJson")})
      .method("Close", &I::Close)
      .method("OpenDeleteAccountUrl", &I::OpenDeleteAccountUrl,
              {arg("url"), arg("screenType"), arg("isFullScreen"), arg("extraJson")})
      .method("SetPosition", &I::SetPosition, {arg("x"), arg("y"), arg("width"), arg("height")});
}

// Each service's members on its interface and on its implementation (what a getter hands a script).
#define SERVICE(FACE, S)                                                              \
  JASPEL_REFLECT(I##FACE) { return FACE##Members(Class<I##FACE>().noConstructor()); } \
  JASPEL_REFLECT(S) {                                                                 \
    return FACE##Members(Class<S>().noConstructor())                                  \
        .property(                                                                    \
            "Instance", +[] { return &S::Instance(); });                              \
  }
SERVICE(AccountService, PravikAccountService)
SERVICE(FriendService, PravikFriendService)
SERVICE(ExtendService, PravikExtendService)
SERVICE(CrashService, PravikCrashService)
SERVICE(NoticeService, PravikNoticeService)
SERVICE(PushService, PravikPushService)
SERVICE(ReportService, PravikReportService)
SERVICE(ToolsService, PravikToolsService)
SERVICE(WebViewService, PravikWebViewService)
#undef SERVICE

JASPEL_REFLECT(DataConverter) {
  using C = DataConverter;
  using namespace Nubrex::Pravik;
  return Class<C>()
      .ctor<>()
      .method("ConvertToVelk", overload<PravikMethodNameID>(&C::ConvertToVelk), {arg("id")})
      .method(
          "ConvertToVelk",
          overload<const std::shared_ptr<PravikBaseRet>&, const std::shared_ptr<VelkBaseResult>&>(&C::ConvertToVelk),
          {arg("ret"), arg("baseResult")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikLoginRet>&>(&C::ConvertToVelk), {arg("ret")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikAccountRet>&>(&C::ConvertToVelk), {arg("ret")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikExtendRet>&>(&C::ConvertToVelk), {arg("ret")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikFriendRet>&>(&C::ConvertToVelk), {arg("ret")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikFriendReqInfo>&>(&C::ConvertToVelk), {arg("info")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikNoticeRet>&>(&C::ConvertToVelk), {arg("ret")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikNoticeInfo>&>(&C::ConvertToVelk), {arg("info")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikNoticeTextInfo>&>(&C::ConvertToVelk), {arg("info")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikNoticePictureInfo>&>(&C::ConvertToVelk),
              {arg("info")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikPushRet>&>(&C::ConvertToVelk), {arg("ret")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikLocalNotification>&>(&C::ConvertToVelk),
              {arg("notification")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikToolsRet>&>(&C::ConvertToVelk), {arg("ret")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikToolsFreeFlowInfo>&>(&C::ConvertToVelk),
              {arg("info")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikToolsFreeFlowRet>&>(&C::ConvertToVelk),
              {arg("ret")})
      .method("ConvertToVelk", overload<const std::shared_ptr<PravikWebViewRet>&>(&C::ConvertToVelk), {arg("ret")})
      .method("ConvertToPravik", overload<const std::shared_ptr<VelkFriendReqInfo>&>(&C::ConvertToPravik),
              {arg("info")})
      .method("ConvertToPravik", overload<const std::shared_ptr<VelkLocalNotification>&>(&C::ConvertToPravik),
              {arg("notification")})
      .method("ConvertToPravik", overload<int32_t>(&C::ConvertToPravik), {arg("type")})
      .method("getLevel", &C::getLevel, {arg("level")});
}

namespace Velk {

void InstallScriptShapes() {
  auto bridge = VozIrarozari::JsEnvManager::AccountShapes;
  VozIrarozari::JsEnvManager::AccountShapes = [bridge](Jaspel::JsEnv& env) {
    if (bridge) bridge(env);
    env.UsingAction<std::shared_ptr<VelkBaseResult>>();
    env.UsingAction<std::shared_ptr<VelkLoginResult>>();
    env.UsingAction<std::shared_ptr<VelkAccountResult>>();
    env.UsingAction<std::shared_ptr<VelkQrCodeResult>>();
    env.UsingAction<std::shared_ptr<VelkIDTokenResult>>();
    env.UsingAction<std::shared_ptr<VelkExtendResult>>();
    env.UsingAction<std::shared_ptr<VelkFriendResult>>();
    env.UsingAction<std::shared_ptr<VelkNoticeRet>>();
    env.UsingAction<std::shared_ptr<VelkPushResult>>();
    env.UsingAction<std::shared_ptr<VelkDeviceLevelResult>>();
    env.UsingAction<std::shared_ptr<VelkToolsResult>>();
    env.UsingAction<std::shared_ptr<VelkToolsFreeFlowResult>>();
    env.UsingAction<std::shared_ptr<VelkDNSResult>>();
    env.UsingAction<std::shared_ptr<VelkDetectNetworkResult>>();
    env.UsingAction<std::shared_ptr<VelkCutoutInfo>>();
    env.UsingAction<std::shared_ptr<VelkWebViewRet>>();
  };
}

}  // namespace Velk
