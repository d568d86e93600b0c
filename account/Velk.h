/*
 * Gives the rest of the program its calls, events and result records for accounts, friends,
 * notices, push, reports, tools and web views. A caller runs UnionAdapterAPI::Init, takes a
 * service pointer from a getter, adds its handlers through the add_ operations and then starts a
 * request, because a request that returns void can answer only through an event or a stored-result
 * getter. Answers travel as shared pointers to records derived from VelkBaseResult, whose MethodId
 * and RetCode say what was asked and how it ended. The one piece of shared state declared here is
 * the atomic root service pointer that Init needs to have filled before the getters are of use.
 */
#pragma once
// The unified account adapter: the channel-neutral account API the account layer programs against. A static
// facade (UnionAdapterAPI), a root service and nine service interfaces, the adapter's own result records with
// their text dumps, and its code tables. Callers never see the account SDK bridge; the one implementation over it
// lives in VelkServices.h.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/PravikBase.h"
#include "core/binding/Delegate.h"
#include "core/binding/HostLists.h"

namespace Velk {

using Text = std::optional<std::string>;
using TextMap = std::shared_ptr<std::map<std::string, std::string>>;
// A result's list: the host's own, which scripts read and grow in place.
template <class T>
using List = std::shared_ptr<Jaspel::HostList<std::shared_ptr<T>>>;

// The payloads of the adapter's events.
template <class T>
using OnResultHandler = Jaspel::Action<std::shared_ptr<T>>;
// Unlike OnResultHandler, this handler returns a string to whoever raises the event. The crash
// service's CrashBaseRetEvents slot is declared with it, so a handler there has to produce a text
// and not just observe the record.
template <class T>
using OnStringRetEventHandler = Jaspel::Delegate<std::string(std::shared_ptr<T>)>;
// A multicast list of handlers, swapped atomically on every change (the bridge's events work the same way).
template <class T>
using VelkEvent = Nubrex::Pravik::PravikEvent<void(std::shared_ptr<T>)>;
// The event type that goes with OnStringRetEventHandler. The signature must agree with the
// handler's down to the return type, as EventFor builds the event from that same signature.
template <class T>
using VelkStringEvent = Nubrex::Pravik::PravikEvent<std::string(std::shared_ptr<T>)>;
// The event that carries handlers of type H.
template <class H>
struct EventFor;
// Unpacks the signature of a delegate and builds the event around it, so an implementation can get
// the event type from the handler type alone.
// EventFor<OnStringRetEventHandler<VelkBaseResult>>::type comes out as
// PravikEvent<std::string(std::shared_ptr<VelkBaseResult>)>, the same as
// VelkStringEvent<VelkBaseResult>. A handler type that is not a Jaspel::Delegate meets the
// undefined primary template and fails to compile.
template <class Sig>
struct EventFor<Jaspel::Delegate<Sig>> {
  using type = Nubrex::Pravik::PravikEvent<Sig>;
};

// ---- code tables --------------------------------------------------------------------------------------------

// clang-format off
#define VELK_ERROR_CODES(X)                                                                                       \
    X(INVALID, -1) X(UNKNOWN, -2) X(SUCCESS, 0) X(NO_ASSIGN, 1) X(CANCEL, 2) X(SYSTEM_ERROR, 3)                    \
    X(NETWORK_ERROR, 4) X(SERVER_ERROR, 5) X(TIMEOUT, 6) X(NOT_SUPPORT, 7) X(OPERATION_SYSTEM_ERROR, 8)            \
    X(NEED_PLUGIN, 9) X(NEED_LOGIN, 10) X(INVALID_ARGUMENT, 11) X(NEED_SYSTEM_PERMISSION, 12) X(NEED_CONFIG, 13)   \
    X(SERVICE_REFUSE, 14) X(NEED_INSTALL_APP, 15) X(APP_NEED_UPGRADE, 16) X(INITIALIZE_FAILED, 17)                 \
    X(EMPTY_CHANNEL, 18) X(FUNCTION_DISABLE, 19) X(NEED_REALNAME, 20) X(REALNAME_FAIL, 21) X(IN_PROGRESS, 22)       \
    X(API_DEPRECATED, 23) X(LIBCURL_ERROR, 24) X(FREQUENCY_LIMIT, 25) X(DINED_BY_APP, 26)                          \
    X(NEED_LOGIN_AND_QUERY_ID_TOKEN, 31) X(LOGIN_UNKNOWN_ERROR, 1000) X(LOGIN_NO_CACHED_DATA, 1001)                \
    X(LOGIN_CACHED_DATA_EXPIRED, 1002) X(LOGIN_KEY_STORE_VERIFY_ERROR, 1004) X(LOGIN_NEED_USER_DATA, 1005)         \
    X(LOGIN_CODE_FOR_CONNECT, 1006) X(LOGIN_NEED_USER_DATA_SERVER, 1010) X(LOGIN_URL_USER_LOGIN, 1011)             \
    X(LOGIN_NEED_LOGIN, 1012) X(LOGIN_NEED_SELECT_ACCOUNT, 1013) X(LOGIN_ACCOUNT_REFRESH, 1014)                    \
    X(CONNECT_NO_CACHED_DATA, 1021) X(CONNECT_CACHED_DATA_EXPIRED, 1022) X(CONNECT_NO_MATCH_MAIN_OPENID, 1023)     \
    X(FRIEND_UNKNOWN_ERROR, 1100) X(GROUP_UNKNOWN_ERROR, 1200) X(NOTICE_UNKNOWN_ERROR, 1300)                       \
    X(PUSH_RECEIVER_TEXT, 1400) X(PUSH_NOTIFICATION_CLICK, 1401) X(PUSH_NOTIFICATION_SHOW, 1402)                   \
    X(OPENID_HAS_BIND, 1403) X(WEBVIEW_UNKNOWN_ERROR, 1500) X(THIRD_ERROR, 9999) X(INVALID_PASSWORD, 1600)         \
    X(UPDATE_UNKNOWN_ERROR, 1700)
// clang-format on
// Result codes: a class of int constants, not an enumeration. The adapter itself only produces NOT_SUPPORT.
class VelkErrorCode {
 public:
// Turns one table entry into one constant: X(TIMEOUT, 6) becomes static constexpr int32_t TIMEOUT
// = 6. Plain ints compare with VelkBaseResult::RetCode without a cast. The compiler rejects a
// repeated name but accepts a repeated number, so check a new value against the table by hand.
#define VELK_ERROR_MEMBER(NAME, VALUE) static constexpr int32_t NAME = VALUE;
  // The numbers are neither dense nor sorted: 26 is followed by 31, and 1600 and 1700 stand after
  // 9999. Code that handles them should compare with the named constants and leave a default
  // branch, not index an array or test for a last value.
  VELK_ERROR_CODES(VELK_ERROR_MEMBER)
#undef VELK_ERROR_MEMBER
};

// clang-format off
#define VELK_METHOD_IDS(X)                                                                                        \
    X(METHODID_UNDEFINE, 0) X(VELK_ACCOUNT_AUTOLOGIN, 10101) X(VELK_ACCOUNT_LOGIN, 10102)                          \
    X(VELK_ACCOUNT_BIND, 10103) X(VELK_ACCOUNT_GET_LOGIN_RESULT, 10104) X(VELK_ACCOUNT_SWITCH_USER, 10105)         \
    X(VELK_ACCOUNT_QUERY_USER_INFO, 10106) X(VELK_ACCOUNT_LOGOUT, 10107)                                           \
    X(VELK_ACCOUNT_LOGIN_WITH_CONFIRM_CODE, 10108) X(VELK_ACCOUNT_WAKEUP, 10109) X(VELK_ACCOUNT_SCHEME, 10110)     \
    X(VELK_ACCOUNT_RESET_GUEST, 10111) X(VELK_ACCOUNT_QUERY_CAN_BIND, 10112)                                       \
    X(VELK_ACCOUNT_QUERY_ACTIVE_USER, 10113) X(VELK_ACCOUNT_SHOW_ACCOUNT_PICKER, 10114)                            \
    X(VELK_ACCOUNT_CHECK_ACTIVE_USER, 10115) X(VELK_ACCOUNT_NEED_REFRESH_USER, 10116)                              \
    X(VELK_ACCOUNT_REQUEST_VERIFY_CODE, 10117) X(VELK_ACCOUNT_RESET_PASSWORD, 10118)                               \
    X(VELK_ACCOUNT_MODIFY_ACCOUNT, 10119) X(VELK_ACCOUNT_LOGIN_WITH_CODE, 10120)                                   \
    X(VELK_ACCOUNT_QUERY_REGISTER_STATUS, 10121) X(VELK_ACCOUNT_QUERY_VERIFY_CODE_STATUS, 10122)                   \
    X(VELK_ACCOUNT_QUERY_IS_RECEIVE_EMAIL, 10123) X(VELK_ACCOUNT_REGISTER, 10124)                                  \
    X(VELK_ACCOUNT_MODIFY_PROFILE, 10125) X(VELK_ACCOUNT_LOGIN_WITH_MAPPED_CHANNEL, 10128)                         \
    X(VELK_ACCOUNT_BUILD_MAP_WITH_LOGIN_CHANNEL, 10129) X(VELK_ACCOUNT_QUERY_TOKEN_ID, 10130)                      \
    X(VELK_ACCOUNT_UNBIND, 10132) X(VELK_ACCOUNT_QUERY_USER_NAME_STATUS, 10133)                                    \
    X(VELK_ACCOUNT_QUERY_DATA_PROTECTION_ACCEPTANCE, 10134) X(VELK_ACCOUNT_MODIFY_DATA_PROTECTION_ACCEPTANCE, 10135) \
    X(VELK_ACCOUNT_QUERY_ACCOUNT_PROFILE, 10136) X(VELK_ACCOUNT_LAUNCH_ACCOUNT_UI, 10137)                          \
    X(VELK_ACCOUNT_QUERY_LEGAL_DOCUMENTS, 10138) X(VELK_ACCOUNT_MODIFY_LEGAL_DOCUMENTS, 10139)                     \
    X(VELK_ACCOUNT_QUERY_BIND_INFO, 10140) X(VELK_ACCOUNT_CONNECT, 10141) X(VELK_ACCOUNT_UNCONNECT, 10142)         \
    X(VELK_ACCOUNT_GETCONNECTRESULT, 10143) X(VELK_ACCOUNT_BINDUI, 10144) X(VELK_ACCOUNT_QRCODE, 10146)            \
    X(VELK_ACCOUNT_CHECK_UL, 10147) X(VELK_ACCOUNT_CHECK_AND_LOGIN, 10148) X(VELK_ACCOUNT_CHECK, 10149)            \
    X(VELK_ACCOUNT_BIND_WITH_CONFIRMCODE, 10150) X(VELK_ACCOUNT_PERMISSION_AUTH, 10151)                            \
    X(VELK_ACCOUNT_CHANNEL_PERMISSION_AUTH, 10152) X(VELK_ACCOUNT_CAN_BIND, 10153)                                 \
    X(VELK_ACCOUNT_CANCEL_ACCOUNT_DELETION, 10154) X(VELK_ACCOUNT_GENERATE_TRANSFER_CODE, 10155)                   \
    X(VELK_ACCOUNT_QUERY_TRANSFER_CODE, 10156) X(VELK_ACCOUNT_TRANSFER_ACCOUNT, 10157)                             \
    X(VELK_ACCOUNT_REVOKE_CHANNEL_TOKEN, 10158) X(VELK_ACCOUNT_REAL_NAME, 10159) X(VELK_FRIEND_SHARE, 10201)       \
    X(VELK_FRIEND_SEND_MESSAGE, 10202) X(VELK_FRIEND_QUERY_FRIENDS, 10203) X(VELK_FRIEND_ADD_FRIEND, 10204)        \
    X(VELK_WEBVIEW_CLOSE_URL, 10301) X(VELK_WEBVIEW_GET_ENCRYPT_URL, 10302) X(VELK_WEBVIEW_JS_CALL, 10303)         \
    X(VELK_WEBVIEW_JS_SHARE, 10304) X(VELK_WEBVIEW_JS_SEND_MESSAGE, 10305)                                         \
    X(VELK_WEBVIEW_JS_IS_APP_INSTALLED, 10306) X(VELK_WEBVIEW_TOOLBAR_SHARE, 10307)                                \
    X(VELK_WEBVIEW_EMBEDDED_PROGRESS, 10308) X(VELK_PUSH_REGISTER, 10401) X(VELK_PUSH_UNREGISTER, 10402)           \
    X(VELK_PUSH_SET_TAG, 10403) X(VELK_PUSH_DELETE_TAG, 10404) X(VELK_PUSH_ADD_LOCAL_NOTIFICATION, 10405)          \
    X(VELK_PUSH_CLEAR_LOCAL_NOTIFICATIONS, 10406) X(VELK_PUSH_NOTIFICATION_CALLBACK, 10407)                        \
    X(VELK_PUSH_NOTIFICATION_SHOW, 10408) X(VELK_PUSH_NOTIFICATION_CLICK, 10409) X(VELK_PUSH_SET_ACCOUNT, 10410)   \
    X(VELK_PUSH_DELETE_ACCOUNT, 10411) X(VELK_NOTICE_REQUEST_DATA, 10501) X(VELK_TOOLS_OPEN_DEEP_LINK, 10601)      \
    X(VELK_TOOLS_CONVERT_SHORT_URL, 10602) X(VELK_TOOLS_CUTOUT_INFO, 10603) X(VELK_TOOLS_FREE_FLOW, 10604)         \
    X(VELK_TOOLS_RECOVER_GUEST, 10605) X(VELK_TOOLS_DETECT_NETWORK, 10606) X(VELK_TOOLS_DNS_QUERY_IP_BY_HOST, 10607) \
    X(VELK_ANALYTICS_CRASH_EXTRA_MESSAGE, 10701) X(VELK_ANALYTICS_QUERY_DEVICE_LEVEL, 10702)                       \
    X(VELK_ANALYTICS_CRASH_EXTRA_DATA, 10703) X(VELK_EXTEND_INVOKE, 11301)
// clang-format on
enum class VelkMethodID : int32_t {
// Makes X(VELK_FRIEND_SHARE, 10201) the enumerator VELK_FRIEND_SHARE = 10201. Because this is a
// scoped enum while VelkBaseResult::MethodId is an int32_t, comparing the two takes a static_cast.
#define VELK_ID_MEMBER(NAME, VALUE) NAME = VALUE,
  // The hundreds group the ids by service: 101xx account, 102xx friend, 103xx web view, 104xx
  // push, 105xx notice, 106xx tools, 107xx analytics, with extend alone at 11301. There are gaps,
  // such as 10126, 10127, 10131 and 10145, so do not loop over a range and take every number for a
  // member.
  VELK_METHOD_IDS(VELK_ID_MEMBER)
#undef VELK_ID_MEMBER
};

// clang-format off
#define VELK_FRIEND_REQ_TYPES(X)                                                                                  \
    X(Friend_REQ_TEXT, 10000) X(Friend_REQ_LINK, 10001) X(Friend_REQ_IMG, 10002) X(Friend_REQ_INVITE, 10003)       \
    X(Friend_REQ_MUSIC, 10004) X(Friend_REQ_VIDEO, 10005) X(Friend_REQ_MINI_APP, 10006)                            \
    X(FRIEND_REQ_PULL_UP_MINI_APP, 10007) X(Friend_REQ_YOL, 10008) X(Friend_REQ_OPEN_BUSINESS_VIEW, 10009)         \
    X(Friend_REQ_KR_GAMELINE, 10010) X(Friend_REQ_KR_CHANNEL_SHARE_VIDEO, 10011) X(Friend_REQ_KR_STATE_TEXT, 10012) \
    X(Friend_REQ_KR_STATE_PHOTO, 10013) X(Friend_REQ_KR_STATE_MUSIC_VIDEO, 10014)                                  \
    X(Friend_REQ_KR_CHANNEL_START_LIVE, 10015) X(Friend_REQ_IM_COMMON_SHARE, 10016)                                \
    X(Friend_REQ_KR_NATIVE_GAME_PAGE, 10017) X(Friend_REQ_KR_STATE_PHOTO_OPEN_MINI_APP, 10018)                     \
    X(Friend_REQ_TEXT_SILENT, 20000) X(Friend_REQ_LINK_SILENT, 20001) X(Friend_REQ_IMG_SILENT, 20002)              \
    X(Friend_REQ_INVITE_SILENT, 20003) X(Friend_REQ_MUSIC_SILENT, 20004) X(Friend_REQ_VIDEO_SILENT, 20005)         \
    X(Friend_REQ_MINI_APP_SILENT, 20006)
// clang-format on
// The kind of a share or message request; the same numbers as the bridge's request kinds.
enum class VelkFriendReqType : int32_t {
// Requests carry this value in the int32_t field VelkFriendReqInfo::Type, so the caller casts:
// Friend_REQ_LINK is stored as 10001.
#define VELK_REQ_MEMBER(NAME, VALUE) NAME = VALUE,
  // The first seven kinds, 10000 to 10006, have a silent twin exactly 10000 higher: Friend_REQ_IMG
  // is 10002 and Friend_REQ_IMG_SILENT is 20002. The kinds from 10007 to 10018 have none, so
  // adding 10000 to one of them gives a number outside the enum.
  VELK_FRIEND_REQ_TYPES(VELK_REQ_MEMBER)
#undef VELK_REQ_MEMBER
};

// clang-format off
#define VELK_FUNNEL_STEPS(X)                                                                                      \
    X(kStartAppLaunch, 0) X(kAgreementShowUserAgreement, 1) X(kAgreementFinishUserAgreement, 2)                    \
    X(kUpdateCheckForUpdates, 3) X(kUpdateDownloadUpdates, 4) X(kUpdateUnzipFiles, 5) X(kUpdateCompleteUpdates, 6) \
    X(kAuthConfirmLoginChannel, 7) X(kAuthChannelAuthSuccess, 8) X(kAuthLoginAuthSuccess, 9)                       \
    X(kPolicyQueryCompliance, 10) X(kPolicySelectRegionAndAge, 11) X(kPolicyAgreePrivacyPolicy, 12)                \
    X(kPolicyPrivacyAuthSucess, 13) X(kNavigateShowServerList, 14) X(kNavigateSubmitArea, 15)                      \
    X(kNavigateConfirmArea, 16) X(kNavigateConnectSvrSuccess, 17) X(kEnterGameShowEnterGame, 18)                   \
    X(kEnterGameClickIntoGame, 19) X(kLobbyEnterLobbySuccess, 20) X(kPayAuthentication, 21)                        \
    X(kPayPullUpTheListOfGoods, 22) X(kPayPullUpPriceList, 23) X(kPayStartOrder, 24) X(kPaySuccessfulOrder, 25)    \
    X(kPayStartPayment, 26) X(kPaySuccessfulPayment, 27) X(kPayStartDelivery, 28) X(kPaySuccessfulDelivery, 29)    \
    X(kAuthRegisterSuccess, 30) X(kUNDEFINE, 31)
// clang-format on
enum class VelkFunnelStep : int32_t {
// Every step gets its number explicitly, so inserting an entry in the middle of the table does not
// shift those after it. Keep that when adding steps, since a changed number would change the
// meaning of a step for whoever receives it.
#define VELK_STEP_MEMBER(NAME, VALUE) NAME = VALUE,
  // Zero is a real step here, kStartAppLaunch, and the undefined marker is 31. A value-initialized
  // VelkFunnelStep therefore reads as the app launch; start from kUNDEFINE when no step has been
  // chosen. The numbers do not follow the order of play either: kAuthRegisterSuccess is 30, after
  // the payment steps.
  VELK_FUNNEL_STEPS(VELK_STEP_MEMBER)
#undef VELK_STEP_MEMBER
};

// ---- records ------------------------------------------------------------------------------------------------
// Plain records, created empty; a field nobody sets stays absent (text, record, list) or zero. ToString is the
// record's text dump for log lines: one " name:value," line per field, access secrets shown as "<redacted>".

class VelkBaseResult {
 public:
  // Virtual because the result records derive from this class and may be deleted through a pointer
  // to the base.
  virtual ~VelkBaseResult() = default;
  // Dispatches on the real record, so a handler that holds a base pointer still gets the dump of
  // the derived class wherever that class overrides it. A new result class without an override
  // logs its base fields alone.
  virtual std::string ToString() const;
  // A VelkMethodID value kept as an int. The initial 0 equals METHODID_UNDEFINE, so a record
  // nobody has filled names no operation.
  int32_t MethodId = 0;
  // A VelkErrorCode value. The initial 0 equals SUCCESS, which means a freshly made record already
  // looks successful; whoever builds one for a failure has to set the code explicitly.
  int32_t RetCode = 0;
  // Optional like every Text: absent and present-but-empty are different states, so test has_value
  // before reading, or use value_or.
  Text RetMsg;
  int32_t ThirdCode = 0;
  Text ThirdMsg;
  // Carried as unparsed text. A reader has to cope with it being absent before handing it to a
  // JSON parser.
  Text ExtraJson;
};

// Serves three flows with one shape: logins through LoginResultEvents and GetAccountResult,
// connections through ConnectRetEvents and GetConnectRet, and the wake-up account through
// GetWakeUpAccountRet. The fields do not say which flow filled them, so note the slot or getter
// the record came from, or look at MethodId.
class VelkLoginResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  Text OpenId;
  Text Token;
  // Zero doubles as the unset value, since a plain integer has no absent state. Test for it before
  // comparing with a clock, or a record without an expiry looks long expired.
  int64_t TokenExpire = 0;
  int32_t FirstLogin = 0;
  Text RegChannelDis;
  Text UserName;
  int32_t Gender = 0;
  Text Birthdate;
  Text PictureUrl;
  Text Pf;
  Text PfKey;
  bool NeedRealNameAuth = false;
  int32_t ChannelID = 0;
  Text Channel;
  Text ChannelInfo;
  Text ConfirmCode;
  // Apart from TokenExpire and TransferCodeExpire: each of the three codes has its own expiry
  // field, and filling one leaves the other two at zero.
  int64_t ConfirmCodeExpireTime = 0;
  Text BindList;
  Text LegalDocumentsAcceptedVersion;
  int32_t DeleteAccountStatus = 0;
  Text Email;
  Text DeleteAccountInfo;
  Text TransferCode;
  int64_t TransferCodeExpire = 0;
};

// Travels both ways: in as an argument of Register and ModifyProfile, out as
// VelkAccountResult::Profile. It is not a VelkBaseResult, so it has no return code of its own, and
// its ToString is not virtual. Its starting values are mixed: some texts begin absent, others
// begin present and empty, and some numbers begin at -1.
class VelkAccountProfile {
 public:
  std::string ToString() const;
  Text UserName;
  Text Birthday;
  int32_t IsReceiveEmail = 0;
  Text Region;
  Text LangType;
  Text ExtraJson;
  // Starts as a present, empty string, as do Phone, PhoneAreaCode and NickName. For these four
  // has_value is true on an untouched profile, so test for emptiness as well; UserName, Birthday,
  // Region, LangType and ExtraJson start absent.
  Text Email = std::string();
  Text Phone = std::string();
  Text PhoneAreaCode = std::string();
  // Starts at -1, as UsernamePassVerify does, so an unset value can be told from a 0 that somebody
  // stored.
  int32_t AccountType = -1;
  Text NickName = std::string();
  int32_t UsernamePassVerify = -1;
  // Year, month and day together start as 1 January 1970, a valid date, so an untouched birthday
  // cannot be told from a real one by these three fields. The Birthday text is a separate field
  // that starts absent, and nothing in this class derives one from the other.
  int32_t BirthdayYear = 1970;
  int32_t BirthdayMonth = 1;
  int32_t BirthdayDay = 1;
};

// The one record type of the AccountEvents slot. Its fields cover many different queries, so a
// handler should look at MethodId and RetCode first and read just the fields that belong to that
// operation; the rest keep their starting values.
class VelkAccountResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  int32_t ChannelID = 0;
  Text Channel;
  Text SeqID;
  Text Username;
  Text Uid;
  Text Token;
  int64_t Expiretime = 0;
  int32_t IsRegister = 0;
  int32_t IsSetPassword = 0;
  int32_t IsReceiveEmail = 0;
  // Thirty-two bits wide, unlike Expiretime next to it, so it holds at most 2147483647.
  int32_t VerifyCodeExpireTime = 0;
  // An int used as an answer. Zero is also the starting value, so it means something only after
  // RetCode has shown that the query succeeded; the same goes for IsRegister, IsSetPassword and
  // IsUserNameAvailable.
  int32_t CanBind = 0;
  int32_t LoginDays = 0;
  int32_t IsUserNameAvailable = 0;
  // Null until somebody attaches a profile, so check it before use. Copying the result copies the
  // pointer, and both copies then refer to the same profile.
  std::shared_ptr<VelkAccountProfile> Profile;
  Text TosAcceptanceVersion;
  Text PpAcceptanceVersion;
  int64_t TosAcceptanceTime = 0;
  int64_t PpAcceptanceTime = 0;
};

// Its dump is that of its base part.
class VelkQrCodeResult : public VelkBaseResult {
 public:
  int32_t ChannelID = 0;
  Text Channel;
  // Missing from log lines made with ToString, because this class keeps the base dump; log it
  // separately if it is needed.
  Text QrCodeUrl;
};

// Can be had in two ways: delivered through IDTokenEvents, or read on demand with
// GetIDTokenResult.
class VelkIDTokenResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  Text IdToken;
};

// The event-side counterpart of IExtendService::Invoke, which also returns a string directly.
// Channel and ExtendMethodName correspond to Invoke's first two arguments, so a handler shared by
// several callers can compare them and skip answers that are not its own.
class VelkExtendResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  Text Channel;
  Text ExtendMethodName;
};

class VelkPersonInfo {
 public:
  std::string ToString() const;
  Text Openid;
  Text UserName;
  int32_t Gender = 0;
  Text PictureUrl;
  Text Country;
  Text Province;
  Text City;
  Text Language;
  Text ExtraJson;
};

class VelkFriendResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  // There are three levels to check: the list pointer starts null, a list may be present but
  // empty, and each element is itself a shared pointer. Copies of the result share the one list,
  // so an element added through one copy shows in the others.
  List<VelkPersonInfo> FriendInfoList;
};

// Used in two places: directly in VelkNoticeInfo::PicUrlList, and one level deeper in
// VelkNoticeTextInfo::PictureList. A change to its fields affects both.
class VelkNoticePictureInfo {
 public:
  std::string ToString() const;
  Text NoticePicUrl;
  Text NoticePicHashcode;
  Text NoticePicTitle;
  // A text and not a number, so arithmetic on it needs parsing first and has to allow for an
  // absent value.
  Text NoticePicSize;
  int32_t ScreenDir = 0;
  Text NoticePicRedirectUrl;
  Text ExtraData;
};

class VelkNoticeTextInfo {
 public:
  std::string ToString() const;
  int32_t ContentId = 0;
  Text AppContentId;
  Text NoticeTitle;
  Text NoticeContent;
  Text NoticeRedirectUrl;
  Text Language;
  int64_t UpdateTime = 0;
  Text ExtraData;
  List<VelkNoticePictureInfo> PictureList;
};

// Nests up to three levels: a notice holds texts, and a text holds pictures. Texts can sit in the
// single TextInfo or in ContentList, and pictures in PicUrlList or inside a text; all of these
// pointers start null and are set independently, so a reader that wants everything must look at
// each.
class VelkNoticeInfo {
 public:
  std::string ToString() const;
  int32_t NoticeId = 0;
  int32_t NoticeType = 0;
  Text NoticeGroup;
  Text AppId;
  Text AppNoticeId;
  int32_t Status = 0;
  // Seconds, 64-bit as the bridge has them: a time past 2038 must not be cut.
  int64_t BeginTime = 0;
  // Zero until set. Treat it as no end given before testing whether a notice has run out, or an
  // unfilled record counts as ended.
  int64_t EndTime = 0;
  int64_t UpdateTime = 0;
  Text AreaList;
  int32_t Order = 0;
  int32_t ContentType = 0;
  Text Language;
  std::shared_ptr<VelkNoticeTextInfo> TextInfo;
  List<VelkNoticePictureInfo> PicUrlList;
  List<VelkNoticeTextInfo> ContentList;
  Text WebUrl;
  Text ExtraJson;
};

// Wraps the notices of one answer with the usual code and message. NoticeInfoList starts null, so
// a failed request may leave nothing to iterate.
class VelkNoticeRet : public VelkBaseResult {
 public:
  std::string ToString() const override;
  List<VelkNoticeInfo> NoticeInfoList;
  Text ReqID;
};

class VelkPushResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  int32_t Type = 0;
  Text Notification;
};

class VelkDeviceLevelResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  // The same kind of number that IReportService::GetDeviceLevel returns directly. Through this
  // record it comes with a RetCode, so a starting 0 can be told from a level of 0 by checking the
  // code.
  int32_t DeviceLevel = 0;
};

class VelkToolsResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  Text Link;
  Text Url;
};

class VelkToolsFreeFlowInfo {
 public:
  std::string ToString() const;
  Text IPAll;
  Text IPConnect;
  int32_t ISFree = 0;
  int32_t CCType = 0;
};

class VelkToolsFreeFlowResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  // Null until set, so test the pointer as well as RetCode before reading the inner fields.
  std::shared_ptr<VelkToolsFreeFlowInfo> FreeFlowInfo;
};

// Carries an address for each family in its own optional, so either one may be absent while the
// other is present. Host lets a handler match the answer to its question when several lookups run
// at once.
class VelkDNSResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  Text V4;
  Text V6;
  Text Host;
};

class VelkDetectNetworkResult : public VelkBaseResult {
 public:
  std::string ToString() const override;
  // The two time fields are doubles while Internet_delay is an int; keep the wider type when
  // combining them, or the fraction is lost.
  double Internet_router_time = 0;
  double Local_router_time = 0;
  int32_t Internet_delay = 0;
};

class VelkCutoutRect {
 public:
  std::string ToString() const;
  int32_t Top = 0;
  int32_t Bottom = 0;
  int32_t Left = 0;
  int32_t Right = 0;
};

// Before anything is filled in it says that there is no cutout, with null CutoutRects and
// SafeArea. Reading HasCutout first is not enough to dereference either pointer; test each one.
class VelkCutoutInfo : public VelkBaseResult {
 public:
  std::string ToString() const override;
  bool HasCutout = false;
  bool IsCutoutHidden = false;
  int32_t ScreenHeight = 0;
  int32_t ScreenWidth = 0;
  int32_t StatusBarHeight = 0;
  List<VelkCutoutRect> CutoutRects;
  std::shared_ptr<VelkCutoutRect> SafeArea;
};

class VelkWebViewRet : public VelkBaseResult {
 public:
  std::string ToString() const override;
  // One slot, WebViewRetEvents, carries every web view message, and this number separates the
  // kinds. EmbedProgress and EmbedUrl keep their starting values unless the sender fills them.
  int32_t MsgType = 0;
  Text MsgJsonData;
  float EmbedProgress = 0;
  Text EmbedUrl;
};

// A share or message request.
class VelkFriendReqInfo {
 public:
  std::string ToString() const;
  // The starting 0 is not a VelkFriendReqType value, so a request must set this before it goes to
  // SendMessage, Share or AddFriend.
  int32_t Type = 0;  // a VelkFriendReqType value
  Text User;
  Text Title;
  Text Description;
  Text ImagePath;
  Text ThumbPath;
  Text MediaPath;
  Text Link;
  Text ExtraJson;
};

// A local notification request. ActionType says what ActionParameter holds: 1 an activity, 2 a package name,
// 3 an intent, 4 a URL.
class VelkLocalNotification {
 public:
  // Inline, so it can be defined inside the class and still be one object across all units that
  // include the header. A std::string cannot be constexpr here the way the int below is.
  static inline const std::string CATEGORY_MSG = "msg";
  static constexpr int32_t IMPORTANCE_DEFAULT = 3;
  std::string ToString() const;
  int32_t Type = 0;
  // The starting 0 is none of the four kinds listed for it, so set it together with
  // ActionParameter; one without the other leaves the click action undefined.
  int32_t ActionType = 0;
  int32_t IconType = 0;
  int32_t Lights = 0;
  int32_t Ring = 0;
  int32_t Vibrate = 0;
  int32_t StyleId = 0;
  int64_t BuilderId = 0;
  Text Content;
  Text CustomContent;
  Text ActionParameter;
  Text PackageDownloadUrl;
  Text IconRes;
  // A single 64-bit time, separate from the three texts Date, Hour and Min. Nothing in this class
  // converts between the two forms.
  int64_t FireTime = 0;
  Text Date;
  Text Hour;
  Text Min;
  Text Title;
  Text TickerText;
  Text RingRaw;
  Text SmallIcon;
  // Copies the constant into each new record, so changing one notification's category touches
  // neither the constant nor other records. This text is present from the start, unlike the others
  // in this class.
  Text Category = CATEGORY_MSG;
  int32_t Importance = IMPORTANCE_DEFAULT;
};

// ---- interfaces ---------------------------------------------------------------------------------------------

// An event slot of an interface: its add operation, then its remove operation.
#define VELK_EVENT_SLOT(HANDLER, NAME)               \
  virtual void add_##NAME(const HANDLER& value) = 0; \
  virtual void remove_##NAME(const HANDLER& value) = 0;

// Starts account operations and reports them through six event slots. Nearly all parameters are
// optional texts side by side, and their order differs between methods, so swapped arguments
// compile without a warning. Check the declaration at each call.
class IAccountService {
 public:
  // Lets an implementation be destroyed through the interface. Callers that got a raw pointer from
  // a getter do not own the service and must not use this.
  virtual ~IAccountService() = default;
  // The macro writes two pure virtual methods, add_LoginResultEvents and remove_LoginResultEvents,
  // and supplies the semicolons itself. The preprocessor splits arguments at commas outside
  // parentheses, so a handler type with two template arguments would need an alias before it could
  // be passed.
  VELK_EVENT_SLOT(OnResultHandler<VelkLoginResult>, LoginResultEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkBaseResult>, LoginBaseResultEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkAccountResult>, AccountEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkLoginResult>, ConnectRetEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkQrCodeResult>, QrCodeRetEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkIDTokenResult>, IDTokenEvents)
  virtual void Login(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) = 0;
  virtual void Logout(const Text& channel, const Text& subChannel, bool channelOnly) = 0;
  virtual void Bind(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) = 0;
  // Gives back a shared pointer, so the record stays alive for as long as the caller holds it.
  // Check it for null before reading.
  virtual std::shared_ptr<VelkLoginResult> GetAccountResult() = 0;
  virtual void AutoLogin() = 0;
  virtual bool SwitchUser(bool useLaunchUser) = 0;
  virtual void QueryUserInfo() = 0;
  virtual void LoginWithConfirmCode(int32_t actionType, const Text& confirmcode, const Text& extraJson) = 0;
  virtual void ResetGuest() = 0;
  virtual void LaunchAccountUI(int32_t type, const Text& extraJson) = 0;
  // Here the tail is areaCode, extraJson, channel, langType, as in QueryRegisterStatus,
  // QueryReceiveEmail and RequestVerifyCode. The modify and reset methods end in channel,
  // langType, extraJson instead.
  virtual void QueryVerifyCodeStatus(const Text& account, const Text& verifyCode, int32_t codeType,
                                     const Text& areaCode, const Text& extraJson, const Text& channel,
                                     const Text& langType) = 0;
  virtual void QueryRegisterStatus(const Text& account, const Text& areaCode, const Text& extraJson,
                                   const Text& channel, const Text& langType) = 0;
  virtual void QueryReceiveEmail(const Text& account, const Text& areaCode, const Text& extraJson, const Text& channel,
                                 const Text& langType) = 0;
  // Proves the old account with its password, whereas the next method does so with a verify code.
  // Mind the order of the second and third arguments: area code then password here, verify code
  // then area code there.
  virtual void ModifyAccountWithPassword(const Text& oldAccount, const Text& oldPhoneAreaCode, const Text& password,
                                         const Text& newAccount, const Text& newAccountVerifyCode,
                                         const Text& newPhoneAreaCode, const Text& channel, const Text& langType,
                                         const Text& extraJson) = 0;
  virtual void ModifyAccountWithVerifyCode(const Text& oldAccount, const Text& oldAccountVerifyCode,
                                           const Text& oldPhoneAreaCode, const Text& newAccount,
                                           const Text& newAccountVerifyCode, const Text& newPhoneAreaCode,
                                           const Text& channel, const Text& langType, const Text& extraJson) = 0;
  virtual void RequestVerifyCode(const Text& account, int32_t codeType, const Text& areaCode, const Text& extraJson,
                                 const Text& channel, const Text& langType) = 0;
  // Takes the old password where ResetPasswordWithVerifyCode takes a code; the other six
  // parameters stand in the same places. Both second arguments are texts, so calling the wrong one
  // of the two compiles.
  virtual void ResetPasswordWithOldPassword(const Text& account, const Text& oldPassword, const Text& phoneAreaCode,
                                            const Text& newPassword, const Text& channel, const Text& langType,
                                            const Text& extraJson) = 0;
  virtual void ResetPasswordWithVerifyCode(const Text& account, const Text& verifyCode, const Text& phoneAreaCode,
                                           const Text& newPassword, const Text& channel, const Text& langType,
                                           const Text& extraJson) = 0;
  // Names the channel by number, while CanBind further down names it by text. They are separate
  // requests with different arguments, not overloads.
  virtual void QueryCanBind(int32_t channelid, int32_t accountPlatType, const Text& account, const Text& phoneAreaCode,
                            const Text& extraJson) = 0;
  virtual void QueryBindInfo() = 0;
  virtual void QueryAccountProfile() = 0;
  virtual void SetAccountInfo(const Text& channel, int32_t channelId, const Text& langType, int32_t accountPlatType,
                              const Text& extraJson) = 0;
  virtual void Register(const Text& account, const Text& password, const Text& verifyCode, const Text& phoneAreaCode,
                        const std::shared_ptr<VelkAccountProfile>& userProfile, const Text& extraJson) = 0;
  // The parameter is a profile record despite its name, so no JSON text can be passed here.
  virtual void ModifyProfile(const std::shared_ptr<VelkAccountProfile>& profileJson) = 0;
  virtual void QueryDataProtectionAcceptance() = 0;
  virtual void ModifyDataProtectionAcceptance(const Text& tos_ver, const Text& pp_ver) = 0;
  virtual void QueryIDToken() = 0;
  virtual std::shared_ptr<VelkIDTokenResult> GetIDTokenResult() = 0;
  virtual void QueryUserNameStatus(const Text& userName) = 0;
  virtual void LoginWithMappedChannel(const Text& channel, const Text& permission, const Text& extraJson) = 0;
  virtual void BuildMapWithLoggedinChannel() = 0;
  virtual void QueryLegalDocumentsAcceptedVersion() = 0;
  virtual void ModifyLegalDocumentsAcceptedVersion(const Text& version) = 0;
  virtual void Unbind(int32_t channelId, const Text& uid, const Text& extraJson) = 0;
  virtual void LoginWithPassword(const Text& channel, const Text& account, const Text& password,
                                 const Text& phoneAreaCode, const Text& permissionList, int32_t supportCaptcha,
                                 int32_t machineCheckType, const Text& orvaneResponse, const Text& googleResponse) = 0;
  virtual void LoginWithVerifyCode(const Text& channel, const Text& account, const Text& password,
                                   const Text& verifyCode, const Text& phoneAreaCode, const Text& permissionList) = 0;
  virtual void RevokeChannelToken() = 0;
  virtual void CancelAccountDeletion() = 0;
  // Passes no old account name, password or old verify code, unlike its two siblings; the old area
  // code is the one detail of the current account in the call.
  virtual void ModifyAccountWithLoginState(const Text& oldPhoneAreaCode, const Text& newAccount,
                                           const Text& newAccountVerifyCode, const Text& newPhoneAreaCode,
                                           const Text& extraJson) = 0;
  virtual void GenerateTransferCode(const Text& password) = 0;
  virtual void QueryTransferCode() = 0;
  virtual void TransferAccount(const Text& transferCode, const Text& password) = 0;
  virtual void LoginWithConfirmCodeForMail(const Text& channel, const Text& confirmcode, const Text& extraJson) = 0;
  virtual void RequestAccountInfo(const Text& extraJson) = 0;
  virtual void RequestBindDataForAccount(const Text& uid, const Text& token, const Text& extraJson) = 0;
  // The number of days goes in as text, so the caller formats it first.
  virtual void RequestGetRecentLoginDays(const Text& recentDay, const Text& extraJson) = 0;
  virtual void CanBind(const Text& channel, const Text& channelInfo, const Text& extraJson) = 0;
  virtual void Connect(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) = 0;
  virtual void Unconnect(const Text& channel) = 0;
  virtual std::shared_ptr<VelkLoginResult> GetConnectRet() = 0;
  virtual void BindUI(const Text& extraJson) = 0;
  // Reading does not clear: this getter and ClearWakeUpAccountRet are separate calls. Fetch the
  // result first and clear afterwards; the returned pointer keeps its record alive after that.
  virtual std::shared_ptr<VelkLoginResult> GetWakeUpAccountRet() = 0;
  virtual void ClearWakeUpAccountRet() = 0;
  virtual void Check(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) = 0;
  virtual void CheckLogin(const Text& channel, const Text& permissions, const Text& subChannel,
                          const Text& extraJson) = 0;
  virtual void BindWithConfirmCode(const Text& confirmCode, int32_t channelID, const Text& extraJson) = 0;
  virtual void CheckUniversalLink(const Text& channel, const Text& subChannel, const Text& extraJson) = 0;
  virtual void ChannelPermissionAuth(const Text& channel, const Text& permissions, const Text& subChannel,
                                     const Text& extraJson) = 0;
  virtual void SetInstallChannel(const Text& channel) = 0;
  // Concerns this one service; ISDKService has an UnInstall of its own.
  virtual void UnInstall() = 0;
};

class IFriendService {
 public:
  virtual ~IFriendService() = default;
  VELK_EVENT_SLOT(OnResultHandler<VelkBaseResult>, FriendBaseEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkFriendResult>, QuereyFriendEvents)
  virtual void SendMessage(const std::shared_ptr<VelkFriendReqInfo>& info, const Text& channel) = 0;
  // Same arguments as SendMessage, so the choice between sharing and messaging lies in the method
  // called, while info->Type sets the kind of content.
  virtual void Share(const std::shared_ptr<VelkFriendReqInfo>& info, const Text& channel) = 0;
  // Asks for one page of friends at a time. The list comes through QuereyFriendEvents in a
  // VelkFriendResult, so add the handler before the call.
  virtual void QueryFriends(int32_t page, int32_t count, bool isInGame, const Text& channel, const Text& subChannel,
                            const Text& extraJson) = 0;
  virtual void AddFriend(const std::shared_ptr<VelkFriendReqInfo>& info, const Text& channel) = 0;
};

class IExtendService {
 public:
  virtual ~IExtendService() = default;
  VELK_EVENT_SLOT(OnResultHandler<VelkExtendResult>, ExtendRetEvents)
  virtual std::string Invoke(const Text& channel, const Text& extendMethodName, const Text& paramsJson) = 0;
};

// The one service whose handlers return something: the slot takes OnStringRetEventHandler, so a
// handler written for the other services' events does not fit here.
class ICrashService {
 public:
  virtual ~ICrashService() = default;
  VELK_EVENT_SLOT(OnStringRetEventHandler<VelkBaseResult>, CrashBaseRetEvents)
  virtual void LogInfo(int32_t level, const Text& tag, const Text& log) = 0;
  virtual void SetUserValue(const Text& k, const Text& v) = 0;
  virtual void SetUserId(const Text& userId) = 0;
  // Takes no handler; handlers are given through add_CrashBaseRetEvents.
  virtual void SetCrashCallback() = 0;
  virtual void InitCrash() = 0;
  virtual void SetAutoReportLogLevel(int32_t level) = 0;
  // extInfo is a shared pointer that may be null when there is nothing to add. It is a std::map,
  // so keys are unique and iterate in sorted order, not in the order they were added.
  virtual void ReportException(int32_t type, const Text& exceptionName, const Text& exceptionMsg,
                               const Text& exceptionStack, const TextMap& extInfo) = 0;
  virtual void CloseCrashReport() = 0;
};

class INoticeService {
 public:
  virtual ~INoticeService() = default;
  VELK_EVENT_SLOT(OnResultHandler<VelkNoticeRet>, NoticeResultEvents)
  virtual Text LoadNoticeData(const Text& noticeGroup, const Text& language, const Text& region, const Text& partition,
                              const Text& extraJson) = 0;
};

// Has two slots: plain outcomes arrive as VelkBaseResult through PushBaseResultEvents, and
// notifications as VelkPushResult through PushNotificationEvents. A caller that wants both must
// add two handlers.
class IPushService {
 public:
  virtual ~IPushService() = default;
  VELK_EVENT_SLOT(OnResultHandler<VelkBaseResult>, PushBaseResultEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkPushResult>, PushNotificationEvents)
  virtual void RegisterPush(const Text& channel, const Text& account) = 0;
  virtual void UnregisterPush(const Text& channel) = 0;
  virtual void SetTag(const Text& channel, const Text& tag) = 0;
  virtual void DeleteTag(const Text& channel, const Text& tag) = 0;
  // Takes the request by shared pointer, so do not change the record after passing it unless the
  // service is known to have finished with it.
  virtual void AddLocalNotification(const Text& channel,
                                    const std::shared_ptr<VelkLocalNotification>& localNotification) = 0;
  virtual void ClearLocalNotifications(const Text& channel) = 0;
  virtual void SetAccount(const Text& channel, const Text& account) = 0;
  virtual void DeleteAccount(const Text& channel, const Text& account) = 0;
};

class IReportService {
 public:
  virtual ~IReportService() = default;
  VELK_EVENT_SLOT(OnResultHandler<VelkDeviceLevelResult>, DeviceLevelResultEvents)
  virtual bool InitReport(const Text& channel) = 0;
  // Values in the map are texts, so numbers and flags have to be formatted before the call.
  virtual void ReportEvent(const Text& eventName, const TextMap& paramsDic, const Text& spChannels,
                           bool isRealTime) = 0;
  virtual void SetPushToken(const Text& pushToken) = 0;
  virtual std::string GetInstanceID(const Text& channel) = 0;
  // The amount is a text as well, which keeps the decimal digits exactly as the caller wrote them,
  // free of binary rounding: 0.10 stays 0.10.
  virtual void ReportRevenue(const Text& eventName, const TextMap& paramsDic, const Text& currency,
                             const Text& revenueValue, const Text& specificChannel, const Text& extraJson) = 0;
  // The length is passed beside the string and not taken from it, so the caller must keep it
  // within the size of data. A std::string can hold zero bytes; build it with an explicit size, or
  // the content stops at the first of them.
  virtual void ReportBinary(const Text& eventName, const Text& data, int32_t length, const Text& specificChannel) = 0;
  virtual void FlushOVERSAEvents() = 0;
  virtual void StartTraceRoute(const Text& id) = 0;
  virtual std::string StopTraceRoute() = 0;
  // The session is named here and in no later call: SetSessionExtraParam,
  // PostNetworkLatencyInSession and MarkSessionClosed have no name parameter, so those calls
  // cannot pick between sessions.
  virtual void MarkSessionLoad(const Text& sessionName, const Text& extra_json) = 0;
  virtual void SetSessionExtraParam(const Text& extra_json) = 0;
  virtual void MarkSessionClosed() = 0;
  virtual void PostNetworkLatencyInSession(int32_t latencyMs) = 0;
  // The general form with a free event name; ReportLoginStep and ReportPayStep take the same
  // arguments without it. The step is a plain unsigned number, so a negative value passed by
  // mistake wraps to a very large one.
  virtual void ReportCustomEventStep(const Text& eventName, uint32_t step, const Text& stepName, bool result,
                                     int32_t errorCode, const Text& paramsJson) = 0;
  virtual void ReportLoginStep(uint32_t step, const Text& stepName, bool result, int32_t errorCode,
                               const Text& paramsJson) = 0;
  virtual void ReportPayStep(uint32_t step, const Text& stepName, bool result, int32_t errorCode,
                             const Text& paramsJson) = 0;
  // Returns the level at once, whereas QueryDeviceLevel returns nothing and answers through
  // DeviceLevelResultEvents.
  virtual int32_t GetDeviceLevel() = 0;
  virtual void QueryDeviceLevel() = 0;
  virtual void SetDeviceLevel(int32_t level) = 0;
  virtual void RequestTrackingAuthorization() = 0;
  virtual void CollectionStop() = 0;
  virtual void CollectionResume() = 0;
  virtual std::string GetDeviceInfo(const Text& extra_josn) = 0;
  virtual void RestartAnalytics() = 0;
  virtual void StopAnalytics() = 0;
  // Takes the typed step, so a plain integer does not convert by itself, unlike in the three step
  // reports above.
  virtual void ReportFunnel(VelkFunnelStep step_name, int32_t error_code) = 0;
  virtual void ReportFunnelCustomEvent(const Text& l1_event_name, const Text& l2_event_name, int32_t error_code) = 0;
};

class IToolsService {
 public:
  virtual ~IToolsService() = default;
  VELK_EVENT_SLOT(OnResultHandler<VelkToolsResult>, ToolsResultEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkToolsFreeFlowResult>, ToolsFreeFlowResultEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkDetectNetworkResult>, DetectNetWortResultEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkCutoutInfo>, CutoutResultEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkDNSResult>, DNSResultEvents)
  VELK_EVENT_SLOT(OnResultHandler<VelkBaseResult>, DeepLinkResultEvent)
  virtual bool IsAppInstalled(const Text& channel, const Text& extra) = 0;
  virtual void OpenDeepLink(const Text& link) = 0;
  // The bool comes back at once and cannot carry the converted address; that belongs to the Link
  // and Url fields of VelkToolsResult, delivered through ToolsResultEvents.
  virtual bool ConvertShortUrl(const Text& url, const Text& typeMark) = 0;
  // The configured value of `key` as T (bool, int32_t, int64_t, double or std::string), else defValue.
  template <class T>
  T GetConfig(const std::string& key, T defValue, const Text& project);
  virtual bool UpdateConfig(const TextMap& configsDic, const Text& project) = 0;
  virtual bool GetFreeFlowInfo(const Text& key, const Text& extra) = 0;
  virtual void OpenSevrinWebView(const Text& jsonStr) = 0;
  virtual void ReportSevrin(const Text& serialNumber) = 0;
  virtual void ShowRatingAlert() = 0;
  virtual std::string GetConfigChannel() = 0;
  // Returns the address directly, so the caller waits for it. QueryIpByHost takes the same host
  // but returns nothing, and its answer comes as a VelkDNSResult through DNSResultEvents.
  virtual std::string GetIpByHost(const Text& host) = 0;
  virtual void QueryIpByHost(const Text& host) = 0;
  virtual std::string GetSDKVersion() = 0;
  virtual void LoadCutoutData() = 0;
  virtual void StartDetectNetwork(const Text& id) = 0;
  virtual void RemoveHostCache(const Text& host) = 0;
  virtual void SetDNSRegion(const Text& region) = 0;

 protected:
  // GetConfig per value type (a template cannot be a virtual slot).
  virtual bool GetConfigValue(const std::string& key, bool defValue, const Text& project) = 0;
  // The five overloads differ in the type of defValue, which is how GetConfig picks one. They are
  // pure virtual and protected: an implementation must supply all five, and outside callers go
  // through the template.
  virtual int32_t GetConfigValue(const std::string& key, int32_t defValue, const Text& project) = 0;
  virtual int64_t GetConfigValue(const std::string& key, int64_t defValue, const Text& project) = 0;
  virtual double GetConfigValue(const std::string& key, double defValue, const Text& project) = 0;
  virtual std::string GetConfigValue(const std::string& key, std::string defValue, const Text& project) = 0;
};

// Lets the type of the default choose the overload: with a default of 5, T is int32_t and the
// int32_t overload runs; with 0.5 it is the double one. The chosen overload is virtual, so the
// implementation's version answers.
template <class T>
T IToolsService::GetConfig(const std::string& key, T defValue, const Text& project) {
  // Stops types that overload resolution would otherwise convert silently. A float would be
  // promoted to double, and a string literal would prefer bool over std::string, so a text default
  // has to be written as std::string("abc").
  static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
                    std::is_same_v<T, double> || std::is_same_v<T, std::string>,
                "GetConfig reads bool, int32_t, int64_t, double or std::string");
  // The move spares a copy of a string default; for the numeric types and bool it is an ordinary
  // copy.
  return GetConfigValue(key, std::move(defValue), project);
}

class IWebViewService {
 public:
  virtual ~IWebViewService() = default;
  VELK_EVENT_SLOT(OnResultHandler<VelkWebViewRet>, WebViewRetEvents)
  virtual void OpenUrl(const Text& url, int32_t screenOrientation, bool fullScreenEnable, bool encryptEnable,
                       bool systemBrowserEnable, const Text& extraJson) = 0;
  // Returns an optional text, so check that an address is present before opening it.
  virtual Text GetEncodeUrl(const Text& url) = 0;
  virtual void CallJS(const Text& jsonJsParam) = 0;
  virtual void OpenOktraCenter(const Text& gameName, const Text& actChannelId, const Text& zoneId,
                               const Text& platformId, const Text& partitionId, const Text& roleId, int32_t screenType,
                               const Text& extraJson) = 0;
  virtual void OpenGameDataAuthCenter(const Text& url, int32_t screenType, bool isFullScreen,
                                      const Text& extraJson) = 0;
  virtual void Close() = 0;
  virtual void OpenDeleteAccountUrl(const Text& url, int32_t screenType, bool isFullScreen, const Text& extraJson) = 0;
  // Four ints in a row, in the order x, y, width, height. The last two are a size, not a second
  // corner: a view from 100 to 300 across has a width of 200.
  virtual void SetPosition(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};

// The root through which the nine services are reached. Its getters return raw pointers, which
// pass no ownership: callers use them and leave deletion to the implementation.
class ISDKService {
 public:
  virtual ~ISDKService() = default;
  virtual void Init() = 0;
  virtual bool IsDebug() = 0;
  virtual void SetDebug(bool isdebug) = 0;
  virtual IAccountService* GetAccountService() = 0;
  virtual IFriendService* GetFriendService() = 0;
  virtual IExtendService* GetExtendService() = 0;
  virtual ICrashService* GetCrashService() = 0;
  virtual INoticeService* GetNoticeService() = 0;
  virtual IPushService* GetPushService() = 0;
  virtual IReportService* GetReportService() = 0;
  virtual IToolsService* GetToolsService() = 0;
  virtual IWebViewService* GetWebViewService() = 0;
  virtual void UnInstall() = 0;
  virtual void UpdateSDK() = 0;
  virtual void SetDefaultUserStorage(const Text& dir) = 0;
  virtual void SetDefaultSharedStorage(const Text& dir) = 0;
};

// The static entry of the adapter: Init once, then the getters give the process-wide services. A getter before
// Init has no root service to ask and gives null.
class UnionAdapterAPI {
 public:
  // There is nothing to construct, as all members are static; deleting the constructor makes an
  // attempt to create an instance a compile error.
  UnionAdapterAPI() = delete;
  // Null at first, which is what the getters rely on to recognize the time before Init. Being
  // atomic, it can be read by one thread while another sets it without a torn value. It does not
  // own the service it points to.
  static inline std::atomic<ISDKService*> SdkService{nullptr};

  static void Init();
  // Both work before Init: they go to the root service and the bridge's debug flag directly.
  static void SetDebug(bool isdebug);
  static bool IsDebug();
  // Check for null before chaining a call: UnionAdapterAPI::GetAccountService()->AutoLogin()
  // dereferences null if it runs ahead of Init. The same holds for the other eight getters.
  static IAccountService* GetAccountService();
  static IFriendService* GetFriendService();
  static IExtendService* GetExtendService();
  static ICrashService* GetCrashService();
  static INoticeService* GetNoticeService();
  static IPushService* GetPushService();
  static IReportService* GetReportService();
  static IToolsService* GetToolsService();
  static IWebViewService* GetWebViewService();
  static void UnInstall();
  static void UpdateSDK();
  static void SetDefaultUserStorage(const Text& dir);
  static void SetDefaultSharedStorage(const Text& dir);
};

}  // namespace Velk
