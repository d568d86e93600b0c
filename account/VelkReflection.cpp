// The unified account adapter as scripts reach it through the reflection path: the facade, the root service and
// the service interfaces with their operations and event subscriptions (a script's subscriber is called on the
// main thread), the records with their fields and dumps, the codes. The crash event stays host-only: its
// subscribers answer on the native crash thread.
// The services themselves are declared in VelkAccountServiceReflection.cpp and VelkServicesReflection.cpp.
#include "account/VelkServiceDeclarations.h"
#include "core/binding/HostListMembers.h"
#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"

using namespace Jaspel::bind;
using namespace Velk;
using namespace Velk::Pravik;

// Registers a member under its own C++ spelling: FLD(RetCode) becomes .field("RetCode",
// &R::RetCode). The macro relies on a local alias R for the record, so each body that uses it
// declares one first. Renaming a member therefore also renames what scripts see, while the labels
// in the text dumps are separate strings and stay as they are.
#define FLD(N) .field(#N, &R::N)

// ---- codes --------------------------------------------------------------------------------------------------

JASPEL_REFLECT(VelkErrorCode) {
// VELK_ERROR_CODES applies this macro to each of its entries, so a code added to that list reaches
// scripts without a change here. The number in the entry is ignored; the constant is read from the
// class by name, which keeps one source for the value.
#define CODE(NAME, VALUE) .constant(#NAME, VelkErrorCode::NAME)
  // The error codes are constants on a constructible class, unlike the three enums below, which
  // get no constructor.
  return Class<VelkErrorCode>().ctor<>() VELK_ERROR_CODES(CODE);
#undef CODE
}
// The same list technique for the enums. E is the alias each body declares for its own enum, so
// one macro serves all three, and as with CODE the entry's number is left unused.
#define VALUE(NAME, V) .constant(#NAME, E::NAME)
JASPEL_REFLECT(VelkMethodID) {
  using E = VelkMethodID;
  // There is no separator between Class<E>() and the list macro because each entry expands to a
  // further chained .constant call; an entry that expanded to anything else would break the
  // expression.
  return Class<E>() VELK_METHOD_IDS(VALUE);
}
JASPEL_REFLECT(VelkFriendReqType) {
  using E = VelkFriendReqType;
  // Built from the list that declares the entries, so the script names follow the C++ names
  // exactly.
  return Class<E>() VELK_FRIEND_REQ_TYPES(VALUE);
}
JASPEL_REFLECT(VelkFunnelStep) {
  using E = VelkFunnelStep;
  // The last use of VALUE, which is undefined right after so that the short name does not leak
  // into the code below.
  return Class<E>() VELK_FUNNEL_STEPS(VALUE);
}
#undef VALUE

// ---- records ------------------------------------------------------------------------------------------------
JASPEL_REFLECT(VelkBaseResult) {
  using R = VelkBaseResult;
  // The result fields shared by the derived records are registered once, here. A derived record
  // lists just the members it adds and gets these through the base named for it in
  // VelkScriptTypes.h, so a new common field belongs in this body and nowhere else.
  return Class<R>().ctor<>() FLD(MethodId) FLD(RetCode) FLD(RetMsg) FLD(ThirdCode) FLD(ThirdMsg) FLD(ExtraJson).method(
      "ToString", &R::ToString);
}
JASPEL_REFLECT(VelkLoginResult) {
  using R = VelkLoginResult;
  // The whole chain is one expression: each FLD hangs a further call on the result of the one
  // before, and the uneven indentation has no meaning. A member left out here compiles without
  // complaint but stays unknown to scripts, so a field added to the record needs its own FLD.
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
  // Registered without the common result fields, as the profile has no base in VelkScriptTypes.h.
  return Class<R>()
      .ctor<>() FLD(UserName) FLD(Birthday) FLD(IsReceiveEmail) FLD(Region) FLD(LangType) FLD(ExtraJson) FLD(Email)
          FLD(Phone) FLD(PhoneAreaCode) FLD(AccountType) FLD(NickName) FLD(UsernamePassVerify) FLD(BirthdayYear)
              FLD(BirthdayMonth) FLD(BirthdayDay)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkAccountResult) {
  using R = VelkAccountResult;
  // ToString is taken as &R::ToString, which names this record's own version, so scripts get the
  // dump with the account fields and the base part inside it.
  return Class<R>()
      .ctor<>() FLD(ChannelID) FLD(Channel) FLD(SeqID) FLD(Username) FLD(Uid) FLD(Token) FLD(Expiretime) FLD(IsRegister)
          FLD(IsSetPassword) FLD(IsReceiveEmail) FLD(VerifyCodeExpireTime) FLD(CanBind) FLD(LoginDays)
              FLD(IsUserNameAvailable) FLD(Profile) FLD(TosAcceptanceVersion) FLD(PpAcceptanceVersion)
                  FLD(TosAcceptanceTime) FLD(PpAcceptanceTime)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkQrCodeResult) {
  using R = VelkQrCodeResult;
  // No ToString is registered at this level, as VelkRecords.cpp defines no dump for this record;
  // just the three added fields are described.
  return Class<R>().ctor<>() FLD(ChannelID) FLD(Channel) FLD(QrCodeUrl);
}
JASPEL_REFLECT(VelkIDTokenResult) {
  using R = VelkIDTokenResult;
  // The script name is IdToken, after the member, while the dump labels the same field id_token.
  return Class<R>().ctor<>() FLD(IdToken).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkExtendResult) {
  using R = VelkExtendResult;
  return Class<R>().ctor<>() FLD(Channel) FLD(ExtendMethodName).method("ToString", &R::ToString);
}
// The results' lists, which scripts read and grow in place.
JASPEL_REFLECT(List<VelkPersonInfo>::element_type) { return ListClass<List<VelkPersonInfo>::element_type>(); }
// List<T> is a handle to a container, and element_type is the container itself, which is what gets
// described. ListClass supplies the whole description, so nothing is chained on. Each of these
// entries has a matching JASPEL_HOST_LIST line in VelkScriptTypes.h; a list of a further record
// type needs both.
JASPEL_REFLECT(List<VelkNoticePictureInfo>::element_type) {
  return ListClass<List<VelkNoticePictureInfo>::element_type>();
}
JASPEL_REFLECT(List<VelkNoticeTextInfo>::element_type) { return ListClass<List<VelkNoticeTextInfo>::element_type>(); }
JASPEL_REFLECT(List<VelkNoticeInfo>::element_type) { return ListClass<List<VelkNoticeInfo>::element_type>(); }
// The element types are described separately, further down; these entries cover the containers
// alone.
JASPEL_REFLECT(List<VelkCutoutRect>::element_type) { return ListClass<List<VelkCutoutRect>::element_type>(); }

JASPEL_REFLECT(VelkPersonInfo) {
  using R = VelkPersonInfo;
  return Class<R>()
      .ctor<>() FLD(Openid) FLD(UserName) FLD(Gender) FLD(PictureUrl) FLD(Country) FLD(Province) FLD(City) FLD(Language)
          FLD(ExtraJson)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkFriendResult) {
  using R = VelkFriendResult;
  // FriendInfoList is registered as the list handle itself, so a script that adds to the list
  // changes the record's own container and not a copy of it.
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
  // PictureList is registered like a plain field; what a script can do with its contents comes
  // from the list description above.
  return Class<R>()
      .ctor<>() FLD(ContentId) FLD(AppContentId) FLD(NoticeTitle) FLD(NoticeContent) FLD(NoticeRedirectUrl)
          FLD(Language) FLD(UpdateTime) FLD(ExtraData) FLD(PictureList)
      .method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkNoticeInfo) {
  using R = VelkNoticeInfo;
  // This record is not a result, so it carries no return code of its own; that sits on the
  // VelkNoticeRet which holds the notices.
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
  // The script name DeviceLevel differs from the dump's label device_level.
  return Class<R>().ctor<>() FLD(DeviceLevel).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkToolsResult) {
  using R = VelkToolsResult;
  return Class<R>().ctor<>() FLD(Link) FLD(Url).method("ToString", &R::ToString);
}
JASPEL_REFLECT(VelkToolsFreeFlowInfo) {
  using R = VelkToolsFreeFlowInfo;
  // The unusual capitals in IPAll, IPConnect, ISFree and CCType are the members' own, and scripts
  // have to spell them the same way.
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
  // These members keep their underscores and leading capitals in the script names, unlike the
  // other records' fields.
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
  // The two constants at the end come from the class and not from an object, so they are
  // registered as constants beside the fields Category and Importance.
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
  // Scripts can't create the facade. SdkService is given a getter alone, and the getter loads the
  // value anew on each read, so a script sees the current service and not the one present at
  // registration. The unary plus turns the captureless lambda into a plain function pointer.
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
  // The same operations, with the same argument names, as on the facade, so scripts can work
  // through either. An operation added to one usually needs its line in the other to keep the two
  // in step.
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
  // Only what the class adds is listed: the service operations come from ISDKService, its base in
  // VelkScriptTypes.h. Instance hands out the address of the object that SDKService::Instance()
  // refers to, so the script side gets a pointer to an existing object and never a new one. The
  // initialized flag is loaded at each read, so it can change between two reads.
  return Class<SDKService>()
      .noConstructor()
      .property(
          "Instance", +[] { return &SDKService::Instance(); })
      .property(
          "initialized", +[] { return SDKService::initialized.load(); });
}

// The directive for the bridge's namespace stays inside this body, so the short Pravik record
// names are usable in the overload lists below without opening that namespace to the rest of the
// code.
JASPEL_REFLECT(DataConverter) {
  using C = DataConverter;
  using namespace Nubrex::Pravik;
  // ConvertToVelk and ConvertToPravik are overloaded, so their bare address is ambiguous;
  // overload<...> picks one version by its exact parameter types, const and reference included.
  // The base conversion has to name both parameters, because a default argument is no part of a
  // function's type. getLevel has a single version and needs no such help. A conversion added to
  // the class needs its own line here.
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

// Extends a hook that the script environment manager holds, so it works for environments on which
// the hook runs afterwards. Each call wraps the hook once more; a second call would repeat all the
// registrations below for every environment.
void InstallScriptShapes() {
  // The earlier hook is copied before the assignment replaces it. The lambda must hold that copy:
  // if it read AccountShapes when it runs, it would find itself there and call itself without end.
  auto bridge = VozIrarozari::JsEnvManager::AccountShapes;
  VozIrarozari::JsEnvManager::AccountShapes = [bridge](Jaspel::JsEnv& env) {
    // The earlier hook may be empty, and calling an empty one would fail. When there is one, its
    // shapes are registered before the adapter's.
    if (bridge) bridge(env);
    // One line for each payload a result event can carry: the base result and every record that
    // derives from it in VelkScriptTypes.h. A derived result is not covered by the base line,
    // because an action on shared_ptr<VelkLoginResult> is a different C++ type from one on
    // shared_ptr<VelkBaseResult>. A new result type for an event needs its own line.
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
    // The plain info records have no line in this list, since they reach scripts as parts of a
    // result.
    env.UsingAction<std::shared_ptr<VelkWebViewRet>>();
  };
}

}  // namespace Velk
