// The account SDK bridge as scripts reach it through the reflection path: the modules' operations, handlers and
// event subscriptions, the records with their members, the codes and enumerations. The crash event is host-only:
// its subscribers answer on the native crash thread, where scripts never run.
// The modules are declared in PravikModulesReflection.cpp.
#include "account/PravikScriptTypes.h"
#include "core/binding/Binder.h"
#include "core/binding/HostListMembers.h"
#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"

using namespace Jaspel::bind;
using namespace Nubrex::Pravik;

// Begins a record's declaration and must come first after return, with FLD calls chained behind
// it. It offers scripts an empty record and one built from a JSON text, so R needs both a default
// constructor and one that accepts Text; otherwise the declaration does not compile.
#define RECORD(R) Class<R>().ctor<>().ctor<Text>({arg("json")})
// Exposes the member under its exact C++ name: FLD(R, RetCode) becomes .field("RetCode",
// &R::RetCode). A member without a FLD line is not declared to scripts, so a new one must be added
// here as well as in the record.
#define FLD(R, N) .field(#N, &R::N)

// overload<const Text&> picks the form of Fill that takes a JSON text; a bare &R::Fill could not
// be resolved if Fill has several forms. Only the chosen form is declared. There is no
// constructor, since this type serves as the common JSON behaviour and not as a record of its own.
JASPEL_REFLECT(JsonSerializable) {
  using R = JsonSerializable;
  return Class<R>()
      .noConstructor()
      .method("Fill", overload<const Text&>(&R::Fill), {arg("json")})
      .method("ToString", &R::ToString)
      .method("ToJsonString", &R::ToJsonString);
}

// RetCode, RetMsg, ThirdCode and ThirdMsg are listed in this declaration alone; the more specific
// results below list only what they add.
JASPEL_REFLECT(PravikBaseRet) {
  using R = PravikBaseRet;
  return RECORD(R) FLD(R, MethodNameId) FLD(R, RetCode) FLD(R, RetMsg) FLD(R, ThirdCode) FLD(R, ThirdMsg)
      FLD(R, ExtraJson);
}
JASPEL_REFLECT(PravikLoginRet) {
  using R = PravikLoginRet;
  return RECORD(R) FLD(R, OpenId) FLD(R, Token) FLD(R, TokenExpire) FLD(R, FirstLogin) FLD(R, RegChannelDis)
      FLD(R, UserName) FLD(R, Gender) FLD(R, Birthdate) FLD(R, PictureUrl) FLD(R, Pf) FLD(R, PfKey) FLD(R, RealNameAuth)
          FLD(R, ChannelId) FLD(R, Channel) FLD(R, ChannelInfo) FLD(R, ConfirmCode) FLD(R, ConfirmCodeExpireTime)
              FLD(R, BindList);
}
JASPEL_REFLECT(PravikToolsRet) { return RECORD(PravikToolsRet) FLD(PravikToolsRet, Link); }
JASPEL_REFLECT(PravikToolsFreeFlowInfo) {
  using R = PravikToolsFreeFlowInfo;
  return RECORD(R) FLD(R, IPAll) FLD(R, IPConnect) FLD(R, ISFree) FLD(R, CCType);
}
JASPEL_REFLECT(PravikToolsFreeFlowRet) {
  return RECORD(PravikToolsFreeFlowRet) FLD(PravikToolsFreeFlowRet, FreeFlowInfo);
}
JASPEL_REFLECT(PravikAccountRet) {
  using R = PravikAccountRet;
  return RECORD(R) FLD(R, ChannelID) FLD(R, Channel) FLD(R, SeqID) FLD(R, Username) FLD(R, Uid) FLD(R, Token)
      FLD(R, Expiretime) FLD(R, IsRegister) FLD(R, IsSetPassword) FLD(R, IsReceiveEmail) FLD(R, VerifyCodeExpireTime);
}
JASPEL_REFLECT(PravikFriendReqInfo) {
  using R = PravikFriendReqInfo;
  return RECORD(R) FLD(R, Type) FLD(R, User) FLD(R, Title) FLD(R, Desc) FLD(R, ImagePath) FLD(R, ThumbPath)
      FLD(R, MediaPath) FLD(R, Link) FLD(R, ExtraJson);
}
JASPEL_REFLECT(PravikPersonInfo) {
  using R = PravikPersonInfo;
  return RECORD(R) FLD(R, Openid) FLD(R, UserName) FLD(R, Gender) FLD(R, PictureUrl) FLD(R, Country) FLD(R, Province)
      FLD(R, City) FLD(R, Language);
}
// The results' lists, which scripts read and grow in place.
JASPEL_REFLECT(RecordList<PravikPersonInfo>::element_type) {
  // The declared type is element_type, the list itself, and not RecordList. Lists of different
  // records are unrelated C++ types, so each one needs its own declaration, as the four that
  // follow show; a new list of records needs another.
  return ListClass<RecordList<PravikPersonInfo>::element_type>();
}
JASPEL_REFLECT(RecordList<PravikGroupInfo>::element_type) {
  return ListClass<RecordList<PravikGroupInfo>::element_type>();
}
JASPEL_REFLECT(RecordList<PravikNoticePictureInfo>::element_type) {
  return ListClass<RecordList<PravikNoticePictureInfo>::element_type>();
}
JASPEL_REFLECT(RecordList<PravikNoticeInfo>::element_type) {
  return ListClass<RecordList<PravikNoticeInfo>::element_type>();
}
JASPEL_REFLECT(RecordList<PravikLBSPersonInfo>::element_type) {
  return ListClass<RecordList<PravikLBSPersonInfo>::element_type>();
}
JASPEL_REFLECT(PravikFriendRet) { return RECORD(PravikFriendRet) FLD(PravikFriendRet, FriendInfoList); }
JASPEL_REFLECT(PravikGroupInfo) {
  using R = PravikGroupInfo;
  return RECORD(R) FLD(R, GroupId) FLD(R, GroupName) FLD(R, ExtraJson);
}
JASPEL_REFLECT(PravikGroupMessage) {
  using R = PravikGroupMessage;
  return RECORD(R) FLD(R, Type) FLD(R, ActionReport) FLD(R, Title) FLD(R, Desc) FLD(R, Link) FLD(R, ExtraJson);
}
JASPEL_REFLECT(PravikGroupRet) {
  using R = PravikGroupRet;
  return RECORD(R) FLD(R, Status) FLD(R, GroupId) FLD(R, GroupName) FLD(R, GroupOpenID) FLD(R, GroupInfo);
}
JASPEL_REFLECT(PravikNoticeTextInfo) {
  using R = PravikNoticeTextInfo;
  return RECORD(R) FLD(R, NoticeTitle) FLD(R, NoticeContent) FLD(R, NoticeRedirectUrl);
}
JASPEL_REFLECT(PravikNoticePictureInfo) {
  using R = PravikNoticePictureInfo;
  return RECORD(R) FLD(R, NoticePicUrl) FLD(R, NoticePicHashcode) FLD(R, NoticePicTitle) FLD(R, NoticePicSize)
      FLD(R, ScreenDir);
}
JASPEL_REFLECT(PravikNoticeInfo) {
  using R = PravikNoticeInfo;
  return RECORD(R) FLD(R, NoticeId) FLD(R, NoticeType) FLD(R, NoticeGroup) FLD(R, BeginTime) FLD(R, EndTime)
      FLD(R, UpdateTime) FLD(R, Order) FLD(R, ContentType) FLD(R, Language) FLD(R, TextInfo) FLD(R, PicUrlList)
          FLD(R, WebUrl) FLD(R, ExtraJson);
}
JASPEL_REFLECT(PravikNoticeRet) {
  return RECORD(PravikNoticeRet) FLD(PravikNoticeRet, NoticeInfoList) FLD(PravikNoticeRet, ReqID);
}
JASPEL_REFLECT(PravikLocalNotification) {
  using R = PravikLocalNotification;
  // The constants hang on the same chain as the fields. CATEGORY_MSG is wrapped in std::string so
  // that it is declared as a text, while IMPORTANCE_DEFAULT passes as it is.
  return RECORD(R) FLD(R, Type) FLD(R, ActionType) FLD(R, IconType) FLD(R, Lights) FLD(R, Ring) FLD(R, Vibrate)
      FLD(R, StyleId) FLD(R, BuilderId) FLD(R, Content) FLD(R, CustomContent) FLD(R, Activity)
          FLD(R, PackageDownloadUrl) FLD(R, PackageName) FLD(R, IconRes) FLD(R, Date) FLD(R, Hour) FLD(R, Intent)
              FLD(R, Min) FLD(R, Title) FLD(R, Url) FLD(R, RingRaw) FLD(R, SmallIcon) FLD(R, Category)
                  FLD(R, Importance)
                      .constant("CATEGORY_MSG", std::string(R::CATEGORY_MSG))
                      .constant("IMPORTANCE_DEFAULT", R::IMPORTANCE_DEFAULT);
}
JASPEL_REFLECT(PravikPushRet) {
  return RECORD(PravikPushRet) FLD(PravikPushRet, Type) FLD(PravikPushRet, Notification);
}
JASPEL_REFLECT(PravikWebViewRet) {
  using R = PravikWebViewRet;
  return RECORD(R) FLD(R, MsgType) FLD(R, MsgJsonData) FLD(R, EmbedProgress) FLD(R, EmbedUrl);
}
JASPEL_REFLECT(PravikQvViewRet) {
  return RECORD(PravikQvViewRet) FLD(PravikQvViewRet, ViewId) FLD(PravikQvViewRet, PageMessage);
}
JASPEL_REFLECT(PravikQvVMRet) {
  return RECORD(PravikQvVMRet) FLD(PravikQvVMRet, RequestId) FLD(PravikQvVMRet, Message);
}
JASPEL_REFLECT(PravikLBSLocationRet) {
  return RECORD(PravikLBSLocationRet) FLD(PravikLBSLocationRet, Longitude) FLD(PravikLBSLocationRet, Latitude);
}
JASPEL_REFLECT(PravikLBSPersonInfo) {
  using R = PravikLBSPersonInfo;
  return RECORD(R) FLD(R, Distance) FLD(R, IsFriend) FLD(R, TimeStamp);
}
JASPEL_REFLECT(PravikLBSRelationRet) {
  return RECORD(PravikLBSRelationRet) FLD(PravikLBSRelationRet, IsLost) FLD(PravikLBSRelationRet, PersonInfoList);
}
JASPEL_REFLECT(PravikLBSIPInfoRet) {
  using R = PravikLBSIPInfoRet;
  return RECORD(R) FLD(R, Country) FLD(R, CountryCode) FLD(R, Province) FLD(R, ProvinceCode) FLD(R, City)
      FLD(R, CityCode) FLD(R, TimeStamp) FLD(R, IsByHeader);
}
JASPEL_REFLECT(PravikExtendRet) {
  return RECORD(PravikExtendRet) FLD(PravikExtendRet, Channel) FLD(PravikExtendRet, ExtendMethodName);
}

// ---- codes and enumerations ---------------------------------------------------------------------------------

JASPEL_REFLECT(PravikMethodNameID) {
// PRAVIK_METHOD_IDS applies this macro to each of its entries, so an identifier added to that list
// appears to scripts with no edit here. VALUE is ignored on purpose: the constant is read from
// PravikMethodNameID::NAME, which keeps the script's number equal to the C++ one. Macros ignore
// braces, hence the #undef after use.
#define ID_CONSTANT(NAME, VALUE) .constant(#NAME, PravikMethodNameID::NAME)
  return Class<PravikMethodNameID>() PRAVIK_METHOD_IDS(ID_CONSTANT);
#undef ID_CONSTANT
}
JASPEL_REFLECT(PravikError) {
// Works as ID_CONSTANT does, with the codes read from PravikError's own members.
#define ERROR_CONSTANT(NAME, VALUE) .constant(#NAME, PravikError::NAME)
  return Class<PravikError>().noConstructor() PRAVIK_ERRORS(ERROR_CONSTANT);
#undef ERROR_CONSTANT
}
JASPEL_REFLECT(PravikChannel) {
// The channel list has entries with a name only, so this macro takes one parameter. Each channel
// is a text and is copied into a std::string.
#define CHANNEL_CONSTANT(NAME) .constant(#NAME, std::string(PravikChannel::NAME))
  return Class<PravikChannel>().noConstructor() PRAVIK_CHANNELS(CHANNEL_CONSTANT);
#undef CHANNEL_CONSTANT
}
// Relies on an alias E for the enumeration in the function that uses it, and is removed after the
// last one. Unlike the lists above, the enumerations below are written out by hand: a new
// enumerator stays unknown to scripts until it gets its own VALUE line.
#define VALUE(NAME) .constant(#NAME, E::NAME)
JASPEL_REFLECT(PravikLog::Level) {
  using E = PravikLog::Level;
  return Class<E>() VALUE(None) VALUE(Log) VALUE(Warning) VALUE(Error);
}
JASPEL_REFLECT(PravikCrashLevel) {
  using E = PravikCrashLevel;
  return Class<E>() VALUE(MorvetLogLevelSilent) VALUE(MorvetLogLevelError) VALUE(MorvetLogLevelWarn)
      VALUE(MorvetLogLevelInfo) VALUE(MorvetLogLevelDebug) VALUE(MorvetLogLevelVerbose);
}
JASPEL_REFLECT(PravikWebViewOrientation) {
  using E = PravikWebViewOrientation;
  return Class<E>() VALUE(Auto) VALUE(Portrait) VALUE(Landscape);
}
// Names are passed on exactly, including FRIEND_REQ_PULL_UP_MINI_APP, whose prefix is all capitals
// while the others begin with Friend_REQ_.
JASPEL_REFLECT(FriendReqType) {
  using E = FriendReqType;
  return Class<E>() VALUE(Friend_REQ_TEXT) VALUE(Friend_REQ_LINK) VALUE(Friend_REQ_IMG) VALUE(Friend_REQ_INVITE)
      VALUE(Friend_REQ_MUSIC) VALUE(Friend_REQ_VIDEO) VALUE(Friend_REQ_MINI_APP) VALUE(FRIEND_REQ_PULL_UP_MINI_APP)
          VALUE(Friend_REQ_YOL) VALUE(Friend_REQ_OPEN_BUSINESS_VIEW) VALUE(Friend_REQ_KR_GAMELINE)
              VALUE(Friend_REQ_KR_CHANNEL_SHARE_VIDEO) VALUE(Friend_REQ_KR_STATE_TEXT) VALUE(Friend_REQ_KR_STATE_PHOTO)
                  VALUE(Friend_REQ_KR_STATE_MUSIC_VIDEO) VALUE(Friend_REQ_KR_CHANNEL_START_LIVE)
                      VALUE(Friend_REQ_COMMON_SHARE) VALUE(Friend_REQ_KR_NATIVE_GAME_PAGE)
                          VALUE(Friend_REQ_KR_STATE_PHOTO_OPEN_MINI_APP) VALUE(Friend_REQ_TEXT_SILENT)
                              VALUE(Friend_REQ_LINK_SILENT) VALUE(Friend_REQ_IMG_SILENT) VALUE(Friend_REQ_INVITE_SILENT)
                                  VALUE(Friend_REQ_MUSIC_SILENT) VALUE(Friend_REQ_VIDEO_SILENT)
                                      VALUE(Friend_REQ_MINI_APP_SILENT);
}
#undef VALUE

namespace Nubrex::Pravik {

// Only stores a function in JsEnvManager::AccountShapes; nothing is registered until that function
// is called with an environment. It must therefore run before the manager prepares an environment
// that needs these shapes. Calling it again replaces the stored function with an equal one, and
// the lambda captures nothing that could expire.
void InstallScriptShapes() {
  VozIrarozari::JsEnvManager::AccountShapes = [](Jaspel::JsEnv& env) {
    // Each line registers the shape of a callback whose one argument is a shared pointer to that
    // result. The template argument has to match the handler's argument type, pointer included.
    // All sixteen records above whose names end in Ret are listed, while parts such as
    // PravikPersonInfo are not. An event that delivers a new record type needs a line here besides
    // its RECORD declaration.
    env.UsingAction<std::shared_ptr<PravikBaseRet>>();
    env.UsingAction<std::shared_ptr<PravikLoginRet>>();
    env.UsingAction<std::shared_ptr<PravikToolsRet>>();
    env.UsingAction<std::shared_ptr<PravikToolsFreeFlowRet>>();
    env.UsingAction<std::shared_ptr<PravikAccountRet>>();
    env.UsingAction<std::shared_ptr<PravikFriendRet>>();
    env.UsingAction<std::shared_ptr<PravikGroupRet>>();
    env.UsingAction<std::shared_ptr<PravikNoticeRet>>();
    env.UsingAction<std::shared_ptr<PravikPushRet>>();
    env.UsingAction<std::shared_ptr<PravikWebViewRet>>();
    env.UsingAction<std::shared_ptr<PravikQvViewRet>>();
    env.UsingAction<std::shared_ptr<PravikQvVMRet>>();
    env.UsingAction<std::shared_ptr<PravikLBSLocationRet>>();
    env.UsingAction<std::shared_ptr<PravikLBSRelationRet>>();
    env.UsingAction<std::shared_ptr<PravikLBSIPInfoRet>>();
    env.UsingAction<std::shared_ptr<PravikExtendRet>>();
  };
}

}  // namespace Nubrex::Pravik
