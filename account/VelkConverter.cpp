/*
 * Copies records between the SDK bridge's types and the adapter's own, results towards the adapter
 * and requests or notifications in both directions. A null record converts to null, and otherwise
 * the data goes into a newly made record, except that the base conversion can fill one it is
 * given. A result conversion sets its own fields first and then passes through WithBase, which
 * adds the return codes and the method id translated by kIds. Lists go through EachOf, and nested
 * records through further overloads of ConvertToVelk. Adapter fields with no source get fixed
 * defaults. The only shared state is constant, so calls need no particular order.
 */
#include "account/VelkConverter.h"

#include <array>
#include <charconv>
#include <utility>

namespace Velk::Pravik {

using bridge::PravikMethodNameID;
using P = PravikMethodNameID;
using V = VelkMethodID;

namespace {

// SDK id -> adapter id. Ids not listed have no adapter counterpart. Note 128 (can bind) -> 10153, not 10112,
// and the crash callbacks cross: 1011 (extra data) -> 10703, 1012 (extra message) -> 10701.
// clang-format off
constexpr std::array<std::pair<P, V>, 61> kIds = {{
    {P::PRAVIK_LOGIN_AUTOLOGIN, V::VELK_ACCOUNT_AUTOLOGIN},
    {P::PRAVIK_LOGIN_LOGIN, V::VELK_ACCOUNT_LOGIN},
    {P::PRAVIK_LOGIN_BIND, V::VELK_ACCOUNT_BIND},
    {P::PRAVIK_LOGIN_GETLOGINRESULT, V::VELK_ACCOUNT_GET_LOGIN_RESULT},
    {P::PRAVIK_LOGIN_SWITCHUSER, V::VELK_ACCOUNT_SWITCH_USER},
    {P::PRAVIK_LOGIN_QUERYUSERINFO, V::VELK_ACCOUNT_QUERY_USER_INFO},
    {P::PRAVIK_LOGIN_LOGOUT, V::VELK_ACCOUNT_LOGOUT},
    {P::PRAVIK_LOGIN_LOGINWITHCONFIRMCODE, V::VELK_ACCOUNT_LOGIN_WITH_CONFIRM_CODE},
    {P::PRAVIK_LOGIN_WAKEUP, V::VELK_ACCOUNT_WAKEUP},
    {P::PRAVIK_LOGIN_SCHEME, V::VELK_ACCOUNT_SCHEME},
    {P::PRAVIK_LOGIN_RESETGUEST, V::VELK_ACCOUNT_RESET_GUEST},
    {P::PRAVIK_LOGIN_LOGINUI, V::VELK_ACCOUNT_LAUNCH_ACCOUNT_UI},
    {P::PRAVIK_LOGIN_CONNECT, V::VELK_ACCOUNT_CONNECT},
    {P::PRAVIK_LOGIN_UNCONNECT, V::VELK_ACCOUNT_UNCONNECT},
    {P::PRAVIK_LOGIN_GETCONNECTRESULT, V::VELK_ACCOUNT_GETCONNECTRESULT},
    {P::PRAVIK_LOGIN_BINDUI, V::VELK_ACCOUNT_BINDUI},
    {P::PRAVIK_LOGIN_CANBIND, V::VELK_ACCOUNT_CAN_BIND},
    {P::PRAVIK_LOGIN_QRCODE, V::VELK_ACCOUNT_QRCODE},
    {P::PRAVIK_LOGIN_CHECK_UL, V::VELK_ACCOUNT_CHECK_UL},
    {P::PRAVIK_LOGIN_CHECK_AND_LOGIN, V::VELK_ACCOUNT_CHECK_AND_LOGIN},
    {P::PRAVIK_LOGIN_CHECK, V::VELK_ACCOUNT_CHECK},
    {P::PRAVIK_LOGIN_BIND_WITH_CONFIRMCODE, V::VELK_ACCOUNT_BIND_WITH_CONFIRMCODE},
    {P::PRAVIK_PERMISSION_AUTH, V::VELK_ACCOUNT_PERMISSION_AUTH},
    {P::PRAVIK_CHANNEL_PERMISSION_AUTH, V::VELK_ACCOUNT_CHANNEL_PERMISSION_AUTH},
    {P::PRAVIK_REAL_NAME, V::VELK_ACCOUNT_REAL_NAME},
    {P::PRAVIK_FRIEND_SHARE, V::VELK_FRIEND_SHARE},
    {P::PRAVIK_FRIEND_SEND_MESSAGE, V::VELK_FRIEND_SEND_MESSAGE},
    {P::PRAVIK_FRIEND_QUERY_FRIEND, V::VELK_FRIEND_QUERY_FRIENDS},
    {P::PRAVIK_FRIEND_ADD_FRIEND, V::VELK_FRIEND_ADD_FRIEND},
    {P::PRAVIK_WEBVIEW_CLOSE, V::VELK_WEBVIEW_CLOSE_URL},
    {P::PRAVIK_WEBVIEW_GET_ENCODE_URL, V::VELK_WEBVIEW_GET_ENCRYPT_URL},
    {P::PRAVIK_WEBVIEW_JS_CALL, V::VELK_WEBVIEW_JS_CALL},
    {P::PRAVIK_WEBVIEW_JS_SHARE, V::VELK_WEBVIEW_JS_SHARE},
    {P::PRAVIK_WEBVIEW_JS_SEND_MESSAGE, V::VELK_WEBVIEW_JS_SEND_MESSAGE},
    {P::PRAVIK_EMBEDDED_WEBVIEW_PROGRESS, V::VELK_WEBVIEW_EMBEDDED_PROGRESS},
    {P::PRAVIK_PUSH_REGISTER_PUSH, V::VELK_PUSH_REGISTER},
    {P::PRAVIK_PUSH_UNREGISTER_PUSH, V::VELK_PUSH_UNREGISTER},
    {P::PRAVIK_PUSH_SET_TAG, V::VELK_PUSH_SET_TAG},
    {P::PRAVIK_PUSH_DELETE_TAG, V::VELK_PUSH_DELETE_TAG},
    {P::PRAVIK_PUSH_ADD_LOCAL_NOTIFICATION, V::VELK_PUSH_ADD_LOCAL_NOTIFICATION},
    {P::PRAVIK_PUSH_CLEAR_LOCAL_NOTIFICATION, V::VELK_PUSH_CLEAR_LOCAL_NOTIFICATIONS},
    {P::PRAVIK_PUSH_NOTIFICAITON_CALLBACK, V::VELK_PUSH_NOTIFICATION_CALLBACK},
    {P::PRAVIK_PUSH_NOTIFICATION_SHOW, V::VELK_PUSH_NOTIFICATION_SHOW},
    {P::PRAVIK_PUSH_NOTIFICATION_CLICK, V::VELK_PUSH_NOTIFICATION_CLICK},
    {P::PRAVIK_PUSH_SET_ACCOUNT, V::VELK_PUSH_SET_ACCOUNT},
    {P::PRAVIK_PUSH_DELETE_ACCOUNT, V::VELK_PUSH_DELETE_ACCOUNT},
    {P::PRAVIK_NOTICE_LOAD_DATA, V::VELK_NOTICE_REQUEST_DATA},
    {P::PRAVIK_TOOLS_OPEN_DEEPLINK, V::VELK_TOOLS_OPEN_DEEP_LINK},
    {P::PRAVIK_TOOLS_CONVERT_SHORT_URL, V::VELK_TOOLS_CONVERT_SHORT_URL},
    {P::PRAVIK_TOOLS_FREE_FLOW, V::VELK_TOOLS_FREE_FLOW},
    {P::PRAVIK_TOOLS_RECOVER_GUEST, V::VELK_TOOLS_RECOVER_GUEST},
    {P::PRAVIK_CRASH_CALLBACK_EXTRA_DATA, V::VELK_ANALYTICS_CRASH_EXTRA_DATA},
    {P::PRAVIK_CRASH_CALLBACK_EXTRA_MESSAGE, V::VELK_ANALYTICS_CRASH_EXTRA_MESSAGE},
    {P::PRAVIK_EXTEND, V::VELK_EXTEND_INVOKE},
    {P::PRAVIK_ACCOUNT_VERIFY_CODE, V::VELK_ACCOUNT_REQUEST_VERIFY_CODE},
    {P::PRAVIK_ACCOUNT_RESET_PASSWORD, V::VELK_ACCOUNT_RESET_PASSWORD},
    {P::PRAVIK_ACCOUNT_MODIFY, V::VELK_ACCOUNT_MODIFY_ACCOUNT},
    {P::PRAVIK_ACCOUNT_LOGIN_WITH_CODE, V::VELK_ACCOUNT_LOGIN_WITH_CODE},
    {P::PRAVIK_ACCOUNT_REGISTER_STATUS, V::VELK_ACCOUNT_QUERY_REGISTER_STATUS},
    {P::PRAVIK_ACCOUNT_VERIFY_CODE_STATUS, V::VELK_ACCOUNT_QUERY_VERIFY_CODE_STATUS},
    {P::PRAVIK_ACCOUNT_GET_RECEIVE_EMAIL, V::VELK_ACCOUNT_QUERY_IS_RECEIVE_EMAIL},
}};
// clang-format on

const Text kEmpty = std::string();

// Builds an adapter list by running convert on each entry. The caller names T, while S and F are
// deduced from the arguments. Entries are not filtered: a source of A, null, B gives three
// results, and with the converters used here the middle one is null, so positions match the
// source.
template <class T, class S, class F>
List<T> EachOf(const std::shared_ptr<Jaspel::HostList<std::shared_ptr<S>>>& source, F&& convert) {
  auto out = std::make_shared<typename List<T>::element_type>();
  // A missing source list becomes an empty list, not null, so readers can loop over the result
  // without a check.
  if (!source) return out;
  out->reserve(source->size());
  for (const auto& s : *source) out->push_back(convert(s));
  return out;
}

// A decimal 64-bit time; absent, empty or not a number gives 0 (the last logged).
int64_t ExpiryTime(const Text& text) {
  // The presence test must come first, because the text is dereferenced right after it. These two
  // cases return quietly; text made only of blanks goes on and is logged.
  if (!text || text->empty()) return 0;
  const std::string& s = *text;
  // Finds the first and last characters that are not blanks. For " 42\n" b is 1 and e is 2, so the
  // parsed range is exactly "42". If there is no such character both are npos, so testing b alone
  // covers both.
  std::size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  int64_t v = 0;
  if (b != std::string::npos) {
    const char* first = s.data() + b;
    // One past the last kept character, as from_chars expects a half-open range.
    const char* last = s.data() + e + 1;
    // from_chars does not accept a leading plus sign, so it is skipped here. The length test
    // leaves a lone "+" in place, which then fails to parse.
    if (*first == '+' && last - first > 1) ++first;
    auto r = std::from_chars(first, last, v);
    // Both tests are needed. A value too large for 64 bits sets ec, while "12a" parses as 12
    // without an error but stops at the "a", so only the pointer comparison rejects it.
    if (r.ec == std::errc() && r.ptr == last) return v;
  }
  // Logs the text as received, before trimming, so stray blanks show up in the message.
  bridge::PravikLog::LogError("account result expiry time is not a number, read as 0: " + s);
  return 0;
}

}  // namespace

// Translates an SDK method id by a linear search of kIds. The first match wins, so a second row
// for the same SDK id would have no effect; otherwise the order of rows does not matter.
VelkMethodID DataConverter::ConvertToVelk(PravikMethodNameID id) {
  for (const auto& [sdk, velk] : kIds)
    if (sdk == id) return velk;
  // An id without a row is not an error: the result is still delivered, marked as undefined. A new
  // SDK method therefore needs a row in kIds before its results can be told apart by id.
  return V::METHODID_UNDEFINE;
}

// Fills the part common to all results. With a baseResult it writes into that object and returns
// it; without one it makes a plain base record. If ret is null it returns null and leaves
// baseResult untouched.
std::shared_ptr<VelkBaseResult> DataConverter::ConvertToVelk(const std::shared_ptr<bridge::PravikBaseRet>& ret,
                                                             const std::shared_ptr<VelkBaseResult>& baseResult) {
  if (!ret) return nullptr;
  // A derived record passed in is shared through its base type, not copied, so the writes below
  // land in the caller's object.
  auto out = baseResult ? baseResult : std::make_shared<VelkBaseResult>();
  // The bridge holds the id as a number, so it is cast to the enum, looked up, and stored as a
  // number again. Return codes and messages below pass through untranslated.
  out->MethodId = static_cast<int32_t>(ConvertToVelk(static_cast<PravikMethodNameID>(ret->MethodNameId)));
  out->ExtraJson = ret->ExtraJson;
  out->RetCode = ret->RetCode;
  out->RetMsg = ret->RetMsg;
  out->ThirdCode = ret->ThirdCode;
  out->ThirdMsg = ret->ThirdMsg;
  return out;
}

// Result conversions end with the base part, written into their own record.
template <class R>
static std::shared_ptr<R> WithBase(std::shared_ptr<R> out, const std::shared_ptr<bridge::PravikBaseRet>& ret) {
  // The second argument selects the base overload, which keeps a result conversion from calling
  // itself. The return value can be ignored because out is filled in place; out must not be null,
  // or the filled record would be lost.
  DataConverter::ConvertToVelk(ret, out);
  return out;
}

std::shared_ptr<VelkLoginResult> DataConverter::ConvertToVelk(const std::shared_ptr<bridge::PravikLoginRet>& ret) {
  if (!ret) return nullptr;
  auto o = std::make_shared<VelkLoginResult>();
  o->OpenId = ret->OpenId;
  o->Token = ret->Token;
  o->TokenExpire = ret->TokenExpire;
  o->FirstLogin = ret->FirstLogin;
  o->RegChannelDis = ret->RegChannelDis;
  o->UserName = ret->UserName;
  o->Gender = ret->Gender;
  o->Birthdate = ret->Birthdate;
  o->PictureUrl = ret->PictureUrl;
  o->Pf = ret->Pf;
  o->PfKey = ret->PfKey;
  // The two sides name this flag differently; the value is copied unchanged.
  o->NeedRealNameAuth = ret->RealNameAuth;
  o->ChannelID = ret->ChannelId;
  o->Channel = ret->Channel;
  o->ChannelInfo = ret->ChannelInfo;
  o->ConfirmCode = ret->ConfirmCode;
  o->ConfirmCodeExpireTime = ret->ConfirmCodeExpireTime;
  o->BindList = ret->BindList;
  // The SDK reports none of these.
  o->LegalDocumentsAcceptedVersion = kEmpty;
  o->TransferCode = kEmpty;
  o->Email = kEmpty;
  o->DeleteAccountInfo = kEmpty;
  // Here -1 stands for "not reported", for the status as well as the transfer code's expiry below,
  // so neither should be read as a real value.
  o->DeleteAccountStatus = -1;
  o->TransferCodeExpire = -1;
  return WithBase(o, ret);
}

std::shared_ptr<VelkAccountResult> DataConverter::ConvertToVelk(const std::shared_ptr<bridge::PravikAccountRet>& ret) {
  if (!ret) return nullptr;
  auto o = std::make_shared<VelkAccountResult>();
  o->ChannelID = ret->ChannelID;
  o->Channel = ret->Channel;
  o->SeqID = ret->SeqID;
  o->Username = ret->Username;
  o->Uid = ret->Uid;
  o->Token = ret->Token;
  // The bridge gives this time as text and the adapter wants a number. Bad text yields 0 and the
  // rest of the record is still converted, so 0 can mean an unknown expiry. VerifyCodeExpireTime
  // needs no such parsing.
  o->Expiretime = ExpiryTime(ret->Expiretime);
  o->IsRegister = ret->IsRegister;
  o->IsSetPassword = ret->IsSetPassword;
  o->IsReceiveEmail = ret->IsReceiveEmail;
  o->VerifyCodeExpireTime = ret->VerifyCodeExpireTime;
  // From here to PpAcceptanceTime the values are fixed defaults, not taken from ret. CanBind being
  // 0 is therefore no answer to whether binding is possible, and LoginDays uses -1 so that it
  // differs from a count of zero days.
  o->CanBind = 0;
  o->LoginDays = -1;
  o->IsUserNameAvailable = 0;
  // A new, unfilled profile instead of null, so a reader can reach into it without a check.
  o->Profile = std::make_shared<VelkAccountProfile>();
  o->TosAcceptanceVersion = kEmpty;
  o->PpAcceptanceVersion = kEmpty;
  o->TosAcceptanceTime = 0;
  o->PpAcceptanceTime = 0;
  return WithBase(o, ret);
}

std::shared_ptr<VelkExtendResult> DataConverter::ConvertToVelk(const std::shared_ptr<bridge::PravikExtendRet>& ret) {
  if (!ret) return nullptr;
  auto o = std::make_shared<VelkExtendResult>();
  o->Channel = ret->Channel;
  // Extend calls share a single row in kIds, so the method id alone cannot tell them apart; this
  // name does.
  o->ExtendMethodName = ret->ExtendMethodName;
  return WithBase(o, ret);
}

std::shared_ptr<VelkFriendResult> DataConverter::ConvertToVelk(const std::shared_ptr<bridge::PravikFriendRet>& ret) {
  if (!ret) return nullptr;
  auto o = std::make_shared<VelkFriendResult>();
  o->FriendInfoList = EachOf<VelkPersonInfo>(ret->FriendInfoList, [](const auto& p) {
    // The null is spelled with its type because both returns of the lambda must deduce to the same
    // one; a bare nullptr would not compile.
    if (!p) return std::shared_ptr<VelkPersonInfo>();
    auto v = std::make_shared<VelkPersonInfo>();
    v->Openid = p->Openid;
    v->UserName = p->UserName;
    v->Gender = p->Gender;
    v->PictureUrl = p->PictureUrl;
    v->Country = p->Country;
    v->Province = p->Province;
    v->City = p->City;
    v->Language = p->Language;
    // An empty JSON object, so code that parses this field gets valid input.
    v->ExtraJson = std::string("{}");  // the bridge entry has none
    return v;
  });
  return WithBase(o, ret);
}

// Turns a share or message request into the bridge's form. The overload below is its exact mirror
// over the same nine fields, so a field added to one has to be added to the other or it is lost on
// the way back.
std::shared_ptr<bridge::PravikFriendReqInfo> DataConverter::ConvertToPravik(
    const std::shared_ptr<VelkFriendReqInfo>& info) {
  if (!info) return nullptr;
  auto o = std::make_shared<bridge::PravikFriendReqInfo>();
  o->Type = info->Type;  // the same numbers on both sides
  o->User = info->User;
  o->Title = info->Title;
  // The one field whose name differs between the two sides.
  o->Desc = info->Description;
  o->ImagePath = info->ImagePath;
  o->ThumbPath = info->ThumbPath;
  o->MediaPath = info->MediaPath;
  o->Link = info->Link;
  o->ExtraJson = info->ExtraJson;
  return o;
}

std::shared_ptr<VelkFriendReqInfo> DataConverter::ConvertToVelk(
    const std::shared_ptr<bridge::PravikFriendReqInfo>& info) {
  if (!info) return nullptr;
  auto o = std::make_shared<VelkFriendReqInfo>();
  o->Type = info->Type;
  o->User = info->User;
  o->Title = info->Title;
  o->Description = info->Desc;
  o->ImagePath = info->ImagePath;
  o->ThumbPath = info->ThumbPath;
  o->MediaPath = info->MediaPath;
  o->Link = info->Link;
  o->ExtraJson = info->ExtraJson;
  return o;
}

std::shared_ptr<VelkNoticeRet> DataConverter::ConvertToVelk(const std::shared_ptr<bridge::PravikNoticeRet>& ret) {
  if (!ret) return nullptr;
  auto o = std::make_shared<VelkNoticeRet>();
  o->ReqID = ret->ReqID;
  // The lambda is needed because ConvertToVelk is overloaded, and a bare overloaded name cannot be
  // deduced as the converter's type.
  o->NoticeInfoList = EachOf<VelkNoticeInfo>(ret->NoticeInfoList, [](const auto& n) { return ConvertToVelk(n); });
  return WithBase(o, ret);
}

// Converts one entry of a notice list. It has no return code or method id of its own, so it does
// not go through WithBase; those sit on the enclosing result.
std::shared_ptr<VelkNoticeInfo> DataConverter::ConvertToVelk(const std::shared_ptr<bridge::PravikNoticeInfo>& info) {
  if (!info) return nullptr;
  auto o = std::make_shared<VelkNoticeInfo>();
  o->NoticeId = info->NoticeId;
  o->NoticeType = info->NoticeType;
  o->NoticeGroup = info->NoticeGroup;
  o->AppId = kEmpty;
  o->AppNoticeId = kEmpty;
  o->Status = 0;
  o->BeginTime = info->BeginTime;
  o->EndTime = info->EndTime;
  o->UpdateTime = info->UpdateTime;
  o->Order = info->Order;
  o->ContentType = info->ContentType;
  o->Language = info->Language;
  o->AreaList = kEmpty;
  // A notice without text keeps a null TextInfo, unlike the lists, which are not null. Readers
  // need to check it.
  o->TextInfo = ConvertToVelk(info->TextInfo);
  o->WebUrl = info->WebUrl;
  o->ExtraJson = info->ExtraJson;
  o->PicUrlList = EachOf<VelkNoticePictureInfo>(info->PicUrlList, [](const auto& p) { return ConvertToVelk(p); });
  // Stays empty even when the notice has text, because the bridge supplies a single text, which
  // goes to TextInfo.
  o->ContentList = std::make_shared<Jaspel::HostList<std::shared_ptr<VelkNoticeTextInfo>>>();
  return o;
}

std::shared_ptr<VelkNoticeTextInfo> DataConverter::ConvertToVelk(
    const std::shared_ptr<bridge::PravikNoticeTextInfo>& info) {
  if (!info) return nullptr;
  auto o = std::make_shared<VelkNoticeTextInfo>();
  o->ContentId = 0;
  o->AppContentId = kEmpty;
  o->NoticeTitle = info->NoticeTitle;
  o->NoticeContent = info->NoticeContent;
  o->NoticeRedirectUrl = info->NoticeRedirectUrl;
  // The bridge text carries no language; the enclosing notice's Language field holds it.
  o->Language = kEmpty;
  o->UpdateTime = 0;
  o->ExtraData = kEmpty;
  // Pictures hang on the notice itself, in PicUrlList, so this list exists but is empty.
  o->PictureList = std::make_shared<Jaspel::HostList<std::shared_ptr<VelkNoticePictureInfo>>>();
  return o;
}

std::shared_ptr<VelkNoticePictureInfo> DataConverter::ConvertToVelk(
    const std::shared_ptr<bridge::PravikNoticePictureInfo>& info) {
  if (!info) return nullptr;
  auto o = std::make_shared<VelkNoticePictureInfo>();
  o->NoticePicUrl = info->NoticePicUrl;
  o->NoticePicHashcode = info->NoticePicHashcode;
  o->NoticePicTitle = info->NoticePicTitle;
  o->NoticePicSize = info->NoticePicSize;
  o->ScreenDir = info->ScreenDir;
  o->NoticePicRedirectUrl = kEmpty;
  o->ExtraData = kEmpty;
  return o;
}

std::shared_ptr<VelkPushResult> DataConverter::ConvertToVelk(const std::shared_ptr<bridge::PravikPushRet>& ret) {
  if (!ret) return nullptr;
  auto o = std::make_shared<VelkPushResult>();
  o->Type = ret->Type;
  // Passed on as it came, without parsing.
  o->Notification = ret->Notification;
  return WithBase(o, ret);
}

namespace {
// The bridge field that holds the action parameter of each action type.
Text bridge::PravikLocalNotification::*ActionField(int32_t actionType) {
  using N = bridge::PravikLocalNotification;
  // Returns a pointer to member, so one table serves both reading and writing, and the two
  // conversions below cannot disagree on it. Type 4, for example, selects Url. Other numbers give
  // null, which callers must test before use.
  switch (actionType) {
    case 1:
      return &N::Activity;
    case 2:
      return &N::PackageName;
    case 3:
      return &N::Intent;
    case 4:
      return &N::Url;
    default:
      return nullptr;
  }
}
}  // namespace

std::shared_ptr<bridge::PravikLocalNotification> DataConverter::ConvertToPravik(
    const std::shared_ptr<VelkLocalNotification>& n) {
  if (!n) return nullptr;
  auto o = std::make_shared<bridge::PravikLocalNotification>();
  o->Type = n->Type;
  o->ActionType = n->ActionType;
  o->IconType = n->IconType;
  o->Lights = n->Lights;
  o->Ring = n->Ring;
  o->Vibrate = n->Vibrate;
  o->StyleId = n->StyleId;
  o->BuilderId = n->BuilderId;
  o->Content = n->Content;
  o->CustomContent = n->CustomContent;
  // Has to run before the next line, which fills at most one of these four; the other way round it
  // would wipe the parameter. With ActionType 2, PackageName gets the parameter and the other
  // three stay at kEmpty.
  o->Activity = o->PackageName = o->Intent = o->Url = kEmpty;
  // With an unknown action type the parameter is dropped. The (*o).*field form is needed because
  // shared_ptr has no ->* operator.
  if (auto field = ActionField(n->ActionType)) (*o).*field = n->ActionParameter;
  o->PackageDownloadUrl = n->PackageDownloadUrl;
  o->IconRes = n->IconRes;
  o->Date = n->Date;
  o->Hour = n->Hour;
  o->Min = n->Min;
  o->Title = n->Title;
  o->RingRaw = n->RingRaw;
  o->SmallIcon = n->SmallIcon;
  o->Category = n->Category;
  o->Importance = n->Importance;
  return o;  // FireTime and TickerText have no bridge counterpart
}

std::shared_ptr<VelkLocalNotification> DataConverter::ConvertToVelk(
    const std::shared_ptr<bridge::PravikLocalNotification>& n) {
  if (!n) return nullptr;
  auto o = std::make_shared<VelkLocalNotification>();
  o->Type = n->Type;
  o->ActionType = n->ActionType;
  o->IconType = n->IconType;
  o->Lights = n->Lights;
  o->Ring = n->Ring;
  o->Vibrate = n->Vibrate;
  o->StyleId = n->StyleId;
  o->BuilderId = n->BuilderId;
  o->Content = n->Content;
  o->CustomContent = n->CustomContent;
  // Reads back only the field that belongs to the action type; values in the other three are
  // ignored. For an unknown type ActionParameter keeps the initial value of a new record.
  if (auto field = ActionField(n->ActionType)) o->ActionParameter = (*n).*field;
  o->PackageDownloadUrl = n->PackageDownloadUrl;
  o->IconRes = n->IconRes;
  o->Date = n->Date;
  o->Hour = n->Hour;
  o->Min = n->Min;
  o->Title = n->Title;
  o->RingRaw = n->RingRaw;
  o->SmallIcon = n->SmallIcon;
  o->Category = n->Category;
  o->Importance = n->Importance;
  return o;
}

std::shared_ptr<VelkToolsResult> DataConverter::ConvertToVelk(const std::shared_ptr<bridge::PravikToolsRet>& ret) {
  if (!ret) return nullptr;
  auto o = std::make_shared<VelkToolsResult>();
  o->Link = ret->Link;
  // The bridge result offers only Link, so Url is set to kEmpty and the link is not repeated
  // there.
  o->Url = kEmpty;
  return WithBase(o, ret);
}

std::shared_ptr<VelkToolsFreeFlowInfo> DataConverter::ConvertToVelk(
    const std::shared_ptr<bridge::PravikToolsFreeFlowInfo>& info) {
  if (!info) return nullptr;
  auto o = std::make_shared<VelkToolsFreeFlowInfo>();
  o->IPAll = info->IPAll;
  o->IPConnect = info->IPConnect;
  o->ISFree = info->ISFree;
  o->CCType = info->CCType;
  return o;
}

std::shared_ptr<VelkToolsFreeFlowResult> DataConverter::ConvertToVelk(
    const std::shared_ptr<bridge::PravikToolsFreeFlowRet>& ret) {
  if (!ret) return nullptr;
  auto o = std::make_shared<VelkToolsFreeFlowResult>();
  // May be null even though the result itself is not, when the SDK sends no details.
  o->FreeFlowInfo = ConvertToVelk(ret->FreeFlowInfo);
  return WithBase(o, ret);
}

std::shared_ptr<VelkWebViewRet> DataConverter::ConvertToVelk(const std::shared_ptr<bridge::PravikWebViewRet>& ret) {
  if (!ret) return nullptr;
  auto o = std::make_shared<VelkWebViewRet>();
  o->MsgType = ret->MsgType;
  o->MsgJsonData = ret->MsgJsonData;
  o->EmbedProgress = ret->EmbedProgress;
  o->EmbedUrl = ret->EmbedUrl;
  return WithBase(o, ret);
}

bridge::PravikWebViewOrientation DataConverter::ConvertToPravik(int32_t type) {
  using O = bridge::PravikWebViewOrientation;
  // 3 gives Landscape and 2 gives Portrait; anything else, such as 0, 1 or a negative number,
  // falls back to Auto.
  return type == 3 ? O::Landscape : type == 2 ? O::Portrait : O::Auto;
}

bridge::PravikCrashLevel DataConverter::getLevel(int32_t level) {
  // The range is checked before the cast, so only 1 to 5 become levels by number. Values outside
  // are not clamped to the nearest one: 0 and 6 both give the silent level.
  return level >= 1 && level <= 5 ? static_cast<bridge::PravikCrashLevel>(level)
                                  : bridge::PravikCrashLevel::MorvetLogLevelSilent;
}

}  // namespace Velk::Pravik
