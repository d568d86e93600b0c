/*
 * Carries module requests to the native SDK and turns the JSON that comes back into typed records
 * for subscribers. The field tables come first and pair each record member with its JSON key.
 * Operations typically log their call and then enter native code inside a guard; request records
 * become JSON through WireOf on the way. Results arrive separately, when the message centre picks
 * an On...Ret handler by id and the handler passes the JSON to Deliver with the module's event.
 * Nothing here links a request to its result. What lasts between calls is the field tables, built
 * on first use, and the event stores.
 */
#include "account/PravikModules.h"

#include "account/PravikCrash.h"
#include "account/PravikNative.h"
#include "account/PravikRedact.h"

namespace Nubrex::Pravik {

// ---- records ------------------------------------------------------------------------------------------------

#define F(R, NAME, WIRE) Field(&R::NAME, #NAME, WIRE)

// F expands a member such as ChannelID into its member pointer, the text "ChannelID" and the key
// "channelID". Renaming a member therefore changes the second but leaves the JSON key alone. The
// local static is built once, on the first call, and C++ makes that initialisation thread-safe, so
// the returned reference stays valid and can be shared.
const JsonFields& PravikAccountRet::MappedFields() {
  using R = PravikAccountRet;
  // Two keys are easy to confuse: "expire" belongs to Expiretime, "expire_time" to
  // VerifyCodeExpireTime.
  static const JsonFields f =
      Extend(PravikBaseRet::MappedFields(),
             {F(R, ChannelID, "channelID"), F(R, Channel, "channel"), F(R, SeqID, "seq"), F(R, Username, "user_name"),
              F(R, Uid, "uid"), F(R, Token, "token"), F(R, Expiretime, "expire"), F(R, IsRegister, "is_register"),
              F(R, IsSetPassword, "isset_pwd"), F(R, IsReceiveEmail, "is_receive_email"),
              F(R, VerifyCodeExpireTime, "expire_time")});
  return f;
}
const JsonFields& PravikFriendReqInfo::MappedFields() {
  using R = PravikFriendReqInfo;
  // This table does not extend PravikBaseRet's because the record is a request, not a result.
  // Share, SendMessage and AddFriend all send it, so a key changed here changes all three.
  static const JsonFields f = {
      F(R, Type, "type"),           F(R, User, "user"),           F(R, Title, "title"),
      F(R, Desc, "desc"),           F(R, ImagePath, "imagePath"), F(R, ThumbPath, "thumbPath"),
      F(R, MediaPath, "mediaPath"), F(R, Link, "link"),           F(R, ExtraJson, "extraJson")};
  return f;
}
const JsonFields& PravikPersonInfo::MappedFields() {
  using R = PravikPersonInfo;
  // PravikLBSPersonInfo extends this table, so a key added here also appears in the nearby-person
  // records.
  static const JsonFields f = {
      F(R, Openid, "openid"),   F(R, UserName, "user_name"), F(R, Gender, "gender"), F(R, PictureUrl, "picture_url"),
      F(R, Country, "country"), F(R, Province, "province"),  F(R, City, "city"),     F(R, Language, "language")};
  return f;
}
const JsonFields& PravikFriendRet::MappedFields() {
  // Among the friend ids only 213 delivers this record; 211, 212 and 214 deliver a plain
  // PravikBaseRet without the list.
  static const JsonFields f = Extend(PravikBaseRet::MappedFields(), {F(PravikFriendRet, FriendInfoList, "lists")});
  return f;
}
const JsonFields& PravikGroupInfo::MappedFields() {
  using R = PravikGroupInfo;
  // The keys differ from those of PravikGroupRet for members of the same name: GroupId is "gc"
  // here and "groupID" there, GroupName is "group_name" here and "groupName" there. Neither table
  // can stand in for the other.
  static const JsonFields f = {F(R, GroupId, "gc"), F(R, GroupName, "group_name"), F(R, ExtraJson, "extraJson")};
  return f;
}
const JsonFields& PravikGroupMessage::MappedFields() {
  using R = PravikGroupMessage;
  // A request sent by SendGroupMessage, so it has no base result fields.
  static const JsonFields f = {F(R, Type, "type"),   F(R, ActionReport, "actionReport"),
                               F(R, Title, "title"), F(R, Desc, "desc"),
                               F(R, Link, "link"),   F(R, ExtraJson, "extraJson")};
  return f;
}
const JsonFields& PravikGroupRet::MappedFields() {
  using R = PravikGroupRet;
  // Ids 311 to 319 all deliver this one record, so a subscriber finds the status, the single-group
  // fields and the list in the same type whichever id arrived.
  static const JsonFields f = Extend(PravikBaseRet::MappedFields(),
                                     {F(R, Status, "status"), F(R, GroupId, "groupID"), F(R, GroupName, "groupName"),
                                      F(R, GroupOpenID, "groupOpenID"), F(R, GroupInfo, "group_list")});
  return f;
}
const JsonFields& PravikNoticeTextInfo::MappedFields() {
  using R = PravikNoticeTextInfo;
  static const JsonFields f = {F(R, NoticeTitle, "notice_title"), F(R, NoticeContent, "notice_content"),
                               F(R, NoticeRedirectUrl, "notice_redirect_url")};
  return f;
}
const JsonFields& PravikNoticePictureInfo::MappedFields() {
  using R = PravikNoticePictureInfo;
  // The keys here begin with "pic_", including that of ScreenDir, which is "pic_dir".
  static const JsonFields f = {F(R, NoticePicUrl, "pic_url"), F(R, NoticePicHashcode, "pic_hash"),
                               F(R, NoticePicTitle, "pic_title"), F(R, NoticePicSize, "pic_size"),
                               F(R, ScreenDir, "pic_dir")};
  return f;
}
const JsonFields& PravikNoticeInfo::MappedFields() {
  using R = PravikNoticeInfo;
  // Some keys cannot be derived from the member names: BeginTime is "start_time", and ExtraJson is
  // "extra_data" where the friend and group records use "extraJson".
  static const JsonFields f = {F(R, NoticeId, "notice_id"),
                               F(R, NoticeType, "notice_type"),
                               F(R, NoticeGroup, "notice_group"),
                               F(R, BeginTime, "start_time"),
                               F(R, EndTime, "end_time"),
                               F(R, UpdateTime, "update_time"),
                               F(R, Order, "order"),
                               F(R, ContentType, "content_type"),
                               F(R, Language, "language"),
                               F(R, TextInfo, "notice_text_obj"),
                               F(R, PicUrlList, "notice_pic_list"),
                               F(R, WebUrl, "notice_web_url"),
                               F(R, ExtraJson, "extra_data")};
  return f;
}
const JsonFields& PravikNoticeRet::MappedFields() {
  using R = PravikNoticeRet;
  static const JsonFields f =
      Extend(PravikBaseRet::MappedFields(), {F(R, NoticeInfoList, "notice_list"), F(R, ReqID, "reqID")});
  return f;
}
const JsonFields& PravikLocalNotification::MappedFields() {
  using R = PravikLocalNotification;
  // StyleId and BuilderId have keys ending in capital "ID", so lowering the first letter of a
  // member name does not give its key in every case. This is the record that AddLocalNotification
  // sends through WireOf.
  static const JsonFields f = {F(R, Type, "type"),
                               F(R, ActionType, "actionType"),
                               F(R, IconType, "iconType"),
                               F(R, Lights, "lights"),
                               F(R, Ring, "ring"),
                               F(R, Vibrate, "vibrate"),
                               F(R, StyleId, "styleID"),
                               F(R, BuilderId, "builderID"),
                               F(R, Content, "content"),
                               F(R, CustomContent, "customContent"),
                               F(R, Activity, "activity"),
                               F(R, PackageDownloadUrl, "packageDownloadUrl"),
                               F(R, PackageName, "packageName"),
                               F(R, IconRes, "iconRes"),
                               F(R, Date, "date"),
                               F(R, Hour, "hour"),
                               F(R, Intent, "intent"),
                               F(R, Min, "min"),
                               F(R, Title, "title"),
                               F(R, Url, "url"),
                               F(R, RingRaw, "ringRaw"),
                               F(R, SmallIcon, "smallIcon"),
                               F(R, Category, "category"),
                               F(R, Importance, "importance")};
  return f;
}
const JsonFields& PravikPushRet::MappedFields() {
  // Only push ids 515 to 519 deliver this record. The remaining ids from 511 to 521 go out as a
  // PravikBaseRet, without type or notification.
  static const JsonFields f = Extend(PravikBaseRet::MappedFields(),
                                     {F(PravikPushRet, Type, "type"), F(PravikPushRet, Notification, "notification")});
  return f;
}
const JsonFields& PravikWebViewRet::MappedFields() {
  using R = PravikWebViewRet;
  static const JsonFields f =
      Extend(PravikBaseRet::MappedFields(), {F(R, MsgType, "msgType"), F(R, MsgJsonData, "msgJsonData"),
                                             F(R, EmbedProgress, "embedProgress"), F(R, EmbedUrl, "embedUrl")});
  return f;
}
const JsonFields& PravikQvViewRet::MappedFields() {
  static const JsonFields f = Extend(PravikBaseRet::MappedFields(), {F(PravikQvViewRet, ViewId, "viewId"),
                                                                     F(PravikQvViewRet, PageMessage, "pageMessage")});
  return f;
}
const JsonFields& PravikQvVMRet::MappedFields() {
  static const JsonFields f = Extend(PravikBaseRet::MappedFields(),
                                     {F(PravikQvVMRet, RequestId, "requestId"), F(PravikQvVMRet, Message, "message")});
  return f;
}
const JsonFields& PravikLBSLocationRet::MappedFields() {
  static const JsonFields f = Extend(PravikBaseRet::MappedFields(), {F(PravikLBSLocationRet, Longitude, "longitude"),
                                                                     F(PravikLBSLocationRet, Latitude, "latitude")});
  return f;
}
const JsonFields& PravikLBSPersonInfo::MappedFields() {
  using R = PravikLBSPersonInfo;
  // The person table is the base here, not PravikBaseRet's, so an entry has person fields but no
  // result fields. Calling MappedFields of the base inside the initialiser makes sure that table
  // is built before this one, whatever the order in which records are first used.
  static const JsonFields f =
      Extend(PravikPersonInfo::MappedFields(),
             {F(R, Distance, "distance"), F(R, IsFriend, "isFriend"), F(R, TimeStamp, "timestamp")});
  return f;
}
const JsonFields& PravikLBSRelationRet::MappedFields() {
  static const JsonFields f =
      Extend(PravikBaseRet::MappedFields(),
             {F(PravikLBSRelationRet, IsLost, "is_lost"), F(PravikLBSRelationRet, PersonInfoList, "personList")});
  return f;
}
const JsonFields& PravikLBSIPInfoRet::MappedFields() {
  using R = PravikLBSIPInfoRet;
  // The code members have keys ending in "_no", for example CityCode with "city_no", next to the
  // plain key "city" for City.
  static const JsonFields f =
      Extend(PravikBaseRet::MappedFields(),
             {F(R, Country, "country"), F(R, CountryCode, "country_no"), F(R, Province, "province"),
              F(R, ProvinceCode, "province_no"), F(R, City, "city"), F(R, CityCode, "city_no"),
              F(R, TimeStamp, "timestamp"), F(R, IsByHeader, "is_query_by_request_header")});
  return f;
}
const JsonFields& PravikExtendRet::MappedFields() {
  static const JsonFields f =
      Extend(PravikBaseRet::MappedFields(),
             {F(PravikExtendRet, Channel, "channel"), F(PravikExtendRet, ExtendMethodName, "extend_method_name")});
  return f;
}
#undef F

// Each line names the module, the record type and the event. The record type must agree with the
// event's declaration, since it decides which fields a subscriber receives. PravikPush has two
// events and PravikLBS four, one for each of their handlers; a new handler with a record type of
// its own needs another line here.
PRAVIK_EVENT_STORE(PravikAccount, PravikAccountRet, AccountEvent)
PRAVIK_EVENT_STORE(PravikFriend, PravikBaseRet, FriendRetEvent)
PRAVIK_EVENT_STORE(PravikFriend, PravikFriendRet, QuereyFriendEvent)
PRAVIK_EVENT_STORE(PravikGroup, PravikGroupRet, GroupRetEvent)
PRAVIK_EVENT_STORE(PravikNotice, PravikNoticeRet, NoticeRetEvent)
PRAVIK_EVENT_STORE(PravikPush, PravikBaseRet, PushBaseRetEvent)
PRAVIK_EVENT_STORE(PravikPush, PravikPushRet, PushNotificationEvent)
PRAVIK_EVENT_STORE(PravikWebView, PravikWebViewRet, WebViewRetEvent)
PRAVIK_EVENT_STORE(PravikQvView, PravikQvViewRet, QvViewRetEvent)
PRAVIK_EVENT_STORE(PravikQvVM, PravikQvVMRet, QvVMRetEvent)
PRAVIK_EVENT_STORE(PravikLBS, PravikLBSLocationRet, LBSLocationRetEvent)
PRAVIK_EVENT_STORE(PravikLBS, PravikLBSRelationRet, LBSRelationRetEvent)
PRAVIK_EVENT_STORE(PravikLBS, PravikLBSIPInfoRet, LBSIPInfoRetEvent)
PRAVIK_EVENT_STORE(PravikLBS, PravikBaseRet, LBSRetEvent)
PRAVIK_EVENT_STORE(PravikGame, PravikBaseRet, GameBaseRetEvent)
PRAVIK_EVENT_STORE(PravikExtend, PravikExtendRet, ExtendRetEvent)

namespace {
// The wire text of a request; a null record fails the operation before the native call.
template <class R>
std::string WireOf(const std::shared_ptr<R>& record) {
  // The callers run this as the first step of their guarded body, so the throw skips both their
  // log line and the native call.
  if (!record) throw std::invalid_argument("Object reference not set to an instance of an object.");
  return record->ToString();
}
}  // namespace

// ---- account system -----------------------------------------------------------------------------------------

void PravikAccount::RequestVerifyCode(const Text& channel, const Text& account, int32_t codeType, int32_t accountType,
                                      const Text& langType, const Text& areaCode, const Text& extraJson) {
  // The log line of this and the other account operations holds only the channel. Accounts,
  // passwords and codes go to the native entry without appearing in that line; keep to this when
  // adding a parameter.
  PRAVIK_OP("RequestVerifyCode", Line("RequestVerifyCode channel= ", channel), requestVerifyCodeAdapter, channel,
            account, codeType, accountType, langType, areaCode, extraJson);
}
void PravikAccount::ResetPassword(const Text& channel, int32_t verifyType, const Text& account, const Text& password,
                                  const Text& oldPassword, int32_t accountType, int32_t verifyCode,
                                  const Text& langType, const Text& areaCode, const Text& extraJson) {
  // password comes before oldPassword, and accountType before verifyCode. Both pairs share a type,
  // so swapped arguments would still compile and arrive in the wrong places.
  PRAVIK_OP("ResetPassword", Line("ResetPassword channel= ", channel), resetPasswordAdapter, channel, verifyType,
            account, password, oldPassword, accountType, verifyCode, langType, areaCode, extraJson);
}
void PravikAccount::Modify(const Text& channel, int32_t verifyType, const Text& account, int32_t accountType,
                           int32_t verifyCode, int32_t verifyCodeModify, const Text& password,
                           const Text& accountModify, int32_t accountTypeModify, const Text& areaCodeModify,
                           const Text& langType, const Text& areaCode, const Text& extraJson) {
  // The plain values and their ...Modify counterparts are interleaved: verifyCode is followed at
  // once by verifyCodeModify, while areaCodeModify comes before areaCode with langType between
  // them. The order is the only thing that tells values of one type apart.
  PRAVIK_OP("Modify", Line("Modify channel= ", channel), modifyAdapter, channel, verifyType, account, accountType,
            verifyCode, verifyCodeModify, password, accountModify, accountTypeModify, areaCodeModify, langType,
            areaCode, extraJson);
}
void PravikAccount::GetRegisterStatus(const Text& channel, const Text& account, int32_t accountType,
                                      const Text& langType, const Text& areaCode, const Text& extraJson) {
  PRAVIK_OP("GetRegisterStatus", Line("GetRegisterStatus channel= ", channel), getRegisterStatusAdapter, channel,
            account, accountType, langType, areaCode, extraJson);
}
void PravikAccount::GetVerifyCodeStatus(const Text& channel, const Text& account, int32_t accountType,
                                        int32_t verifyCode, int32_t codeType, const Text& langType,
                                        const Text& areaCode, const Text& extraJson) {
  // The integers run accountType, verifyCode, codeType, whereas RequestVerifyCode puts codeType
  // before accountType. An argument list copied from one to the other would compile and be wrong.
  PRAVIK_OP("GetVerifyCodeStatusAdapter", Line("GetVerifyCodeStatusAdapter channel= ", channel),
            getVerifyCodeStatusAdapter, channel, account, accountType, verifyCode, codeType, langType, areaCode,
            extraJson);
}
void PravikAccount::GetReceiveEmail(const Text& channel, const Text& account, int32_t accountType, const Text& langType,
                                    const Text& areaCode, const Text& extraJson) {
  PRAVIK_OP("GetReceiveEmail", Line("GetReceiveEmail channel= ", channel), getReceiveEmailAdapter, channel, account,
            accountType, langType, areaCode, extraJson);
}
void PravikAccount::VerifyPassword(const Text& channel, const Text& account, const Text& password, int32_t accountType,
                                   const Text& langType, const Text& areaCode, const Text& extraJson) {
  PRAVIK_OP("VerifyPassword", Line("VerifyPassword channel= ", channel), verifyPasswordAdapter, channel, account,
            password, accountType, langType, areaCode, extraJson);
}
void PravikAccount::OnAccountRet(const Text& json) {
  // Receives ids 1311 to 1313 and 1315 to 1318 from the message centre's Update. Deliver is given
  // the log prefix, the raw JSON, the event to raise and the text for the case that nobody has
  // subscribed; the other handlers below follow the same form.
  Deliver("OnAccountRet json= ", json, AccountEvent(), "No callback for AccountEvent!");
}
// Raises the event with a record that already exists, so the JSON step of OnAccountRet is
// bypassed.
void PravikAccount::onAccountEvent(std::shared_ptr<PravikAccountRet> ret) { Raise(AccountEvent(), ret); }

// ---- friends and groups -------------------------------------------------------------------------------------

void PravikFriend::Share(const std::shared_ptr<PravikFriendReqInfo>& info, const Text& channel) {
  // The order is build, log, call. A null info throws in WireOf, before anything is logged or
  // sent. The result of Shown goes only into the log line, and the native entry receives infoJson
  // itself. The body captures the parameters by reference, so it must finish before Share returns
  // and cannot be deferred as it stands.
  Guarded(Head("Share"), [&] {
    const std::string infoJson = WireOf(info);
    PravikLog::Log(Line("Share infoJson=", Shown(infoJson), " channel=", channel));
    PRAVIK_NATIVE(shareAdapter, infoJson, channel);
  });
}
void PravikFriend::SendMessage(const std::shared_ptr<PravikFriendReqInfo>& info, const Text& channel) {
  // Follows the same steps as Share with the same record type; only the native entry decides what
  // becomes of the JSON.
  Guarded(Head("SendMessage"), [&] {
    const std::string infoJson = WireOf(info);
    PravikLog::Log(Line("SendMessage infoJson=", Shown(infoJson), " channel=", channel));
    PRAVIK_NATIVE(sendMessageAdapter, infoJson, channel);
  });
}
void PravikFriend::AddFriend(const std::shared_ptr<PravikFriendReqInfo>& info, const Text& channel) {
  Guarded(Head("AddFriend"), [&] {
    const std::string infoJson = WireOf(info);
    PravikLog::Log(Line("AddFriend infoJson=", Shown(infoJson), " channel=", channel));
    PRAVIK_NATIVE(addFriendAdapter, infoJson, channel);
  });
}
void PravikFriend::QueryFriends(int32_t page, int32_t count, bool isInGame, const Text& channel, const Text& subChannel,
                                const Text& extraJson) {
  // page and count are adjacent and both int32_t, so their order matters. This method makes no
  // range test of its own, and a zero or negative value is passed along as given.
  PRAVIK_OP("QueryFriends",
            Line("QueryFriends page=", page, " count=", count, " isInGame=", isInGame, " channel=", channel,
                 " subChannel=", subChannel, " extraJson=", extraJson),
            queryFriendsAdapter, page, count, isInGame, channel, subChannel, extraJson);
}
void PravikFriend::OnFriendMessage(const Text& json) {
  // Receives ids 211, 212 and 214. Only the base fields are read from their JSON, as the event's
  // record is PravikBaseRet.
  Deliver("OnFriendMessage json= ", json, FriendRetEvent(), "No callback for FriendRetEvent !");
}
void PravikFriend::OnFriendQueryFriend(const Text& json) {
  // Receives id 213 alone, which needs an event of its own because its record adds the friend
  // list.
  Deliver("OnFriendQueryFriend json= ", json, QuereyFriendEvent(), "No callback for QuereyFriendEvent !");
}

void PravikGroup::CreateGroup(const Text& unionID, const Text& unionName, const Text& roleName, const Text& zoneID,
                              const Text& roleID, const Text& extraJson) {
  // roleName stands before zoneID and roleID here, but after them in RemindToBindGroup. All of
  // them are Text, so a mix-up between the two argument lists would not be caught when compiling.
  PRAVIK_OP("CreateGroup",
            Line("CreateGroup  unionID=", unionID, " unionName=", unionName, " roleName=", roleName, " zoneID=", zoneID,
                 " roleID=", roleID, " extraJson=", extraJson),
            createGroupAdapter, unionID, unionName, roleName, zoneID, roleID, extraJson);
}
void PravikGroup::BindGroup(const Text& unionID, const Text& zoneID, const Text& roleID, const Text& groupID,
                            const Text& groupName, const Text& extraJson) {
  PRAVIK_OP("BindGroup",
            Line("BindGroup  unionID=", unionID, " zoneID=", zoneID, " roleID=", roleID, " groupID=", groupID,
                 " groupName=", groupName, " extraJson=", extraJson),
            bindGroupAdapter, unionID, zoneID, roleID, groupID, groupName, extraJson);
}
void PravikGroup::GetGroupList() {
  // There are no arguments to pass, so the guarded body is written out. The line is logged before
  // the native call, so the log still shows the attempt if that call does not come back.
  Guarded(Head("GetGroupList"), [&] {
    PravikLog::Log("GetGroupList");
    PRAVIK_NATIVE(getGroupListAdapter);
  });
}
void PravikGroup::GetGroupState(const Text& unionID, const Text& zoneID, const Text& extraJson) {
  PRAVIK_OP("GetGroupState", Line("GetGroupState  unionID=", unionID, " zoneID=", zoneID, " extraJson=", extraJson),
            getGroupStateAdapter, unionID, zoneID, extraJson);
}
void PravikGroup::JoinGroup(const Text& unionID, const Text& zoneID, const Text& roleID, const Text& groupID,
                            const Text& extraJson) {
  PRAVIK_OP("JoinGroup",
            Line("JoinGroup  unionID=", unionID, " zoneID=", zoneID, " roleID=", roleID, " groupID=", groupID,
                 " extraJson=", extraJson),
            joinGroupAdapter, unionID, zoneID, roleID, groupID, extraJson);
}
void PravikGroup::UnbindGroup(const Text& unionID, const Text& unionName, const Text& zoneID, const Text& roleID,
                              const Text& extraJson) {
  // Identifies the union by both unionID and unionName and takes no groupID, in contrast to
  // BindGroup and JoinGroup.
  PRAVIK_OP("UnbindGroup",
            Line("UnbindGroup  unionID=", unionID, " unionName=", unionName, " zoneID=", zoneID, " roleID=", roleID,
                 " extraJson=", extraJson),
            unbindGroupAdapter, unionID, unionName, zoneID, roleID, extraJson);
}
void PravikGroup::RemindToBindGroup(const Text& unionID, const Text& zoneID, const Text& roleID, const Text& roleName,
                                    const Text& leaderOpenID, const Text& leaderRoleID, const Text& extraJson) {
  PRAVIK_OP("RemindToBindGroup",
            Line("RemindToBindGroup  unionID=", unionID, " zoneID=", zoneID, " roleID=", roleID, " roleName=", roleName,
                 " leaderOpenID=", leaderOpenID, " leaderRoleID=", leaderRoleID, " extraJson=", extraJson),
            remindToBindGroupAdapter, unionID, zoneID, roleID, roleName, leaderOpenID, leaderRoleID, extraJson);
}
void PravikGroup::SendGroupMessage(const std::shared_ptr<PravikGroupMessage>& groupMessage, const Text& unionID) {
  // A null groupMessage throws in WireOf before the log line. The JSON is the first native
  // argument and unionID the second.
  Guarded(Head("SendGroupMessage"), [&] {
    const std::string json = WireOf(groupMessage);
    PravikLog::Log(Line("SendGroupMessage  groupMessageJson=", Shown(json), " unionID=", unionID));
    PRAVIK_NATIVE(sendGroupMessageAdapter, json, unionID);
  });
}
void PravikGroup::GetGroupRelation(const Text& targetID, const Text& extraJson) {
  PRAVIK_OP("GetGroupRelation", Line("GetGroupRelation  targetID=", targetID, " extraJson=", extraJson),
            getGroupRelationAdapter, targetID, extraJson);
}
void PravikGroup::OnGroupRet(const Text& json) {
  // Ids 311 to 319 all end here. The message centre passes on only the JSON, not the id, so this
  // handler cannot tell which of the nine ids arrived.
  Deliver("OnGroupRet json= ", json, GroupRetEvent(), "No callback for GroupRet !");
}

// ---- notices and push ---------------------------------------------------------------------------------------

Text PravikNotice::LoadNoticeData(const Text& noticeGroup, const Text& language, int32_t region, const Text& partition,
                                  const Text& extraJson) {
  // The answer is the return value, so the caller gets it without waiting for an event. Text() is
  // the fallback given to GuardedResult, which makes null the value to test for after a failure;
  // an empty string is a different answer.
  return GuardedResult(Head("LoadNoticeData"), Text(), [&] {
    PravikLog::Log(Line("LoadNoticeData noticeGroup=", noticeGroup, " language=", language, " region=", region,
                        " partition=", partition, " extraJson=", extraJson));
    return PRAVIK_NATIVE(loadNoticeDataAdapter, noticeGroup, language, region, partition, extraJson);
  });
}
void PravikNotice::OnNoticeRet(const Text& json) {
  // Id 611 arrives here through the queue, independently of the text that LoadNoticeData returns
  // directly.
  Deliver("OnNoticeRet  json= ", json, NoticeRetEvent(), "No callback for NoticeRetEvent !");
}

void PravikPush::RegisterPush(const Text& channel, const Text& account) {
  PRAVIK_OP("RegisterPush", Line("RegisterPush channel=", channel, " account=", account), registerPushAdapter, channel,
            account);
}
void PravikPush::UnregisterPush(const Text& channel) {
  PRAVIK_OP("UnregisterPush", Line("UnregisterPush channel=", channel), unregisterPushAdapter, channel);
}
void PravikPush::SetTag(const Text& channel, const Text& tag) {
  PRAVIK_OP("SetTag", Line("SetTag channel=", channel, " tag=", tag), setTagAdapter, channel, tag);
}
void PravikPush::DeleteTag(const Text& channel, const Text& tag) {
  PRAVIK_OP("DeleteTag", Line("DeleteTag channel=", channel, " tag=", tag), deleteTagAdapter, channel, tag);
}
void PravikPush::AddLocalNotification(const Text& channel,
                                      const std::shared_ptr<PravikLocalNotification>& localNotification) {
  // The channel comes first and the JSON second, the reverse of Share, where the JSON leads. As
  // with the other record operations, WireOf runs first and a null notification stops the call
  // there.
  Guarded(Head("AddLocalNotification"), [&] {
    const std::string json = WireOf(localNotification);
    PravikLog::Log(Line("AddLocalNotification channel=", channel, " localNotificationJson=", Shown(json)));
    PRAVIK_NATIVE(addLocalNotificationAdapter, channel, json);
  });
}
void PravikPush::ClearLocalNotifications(const Text& channel) {
  PRAVIK_OP("ClearLocalNotifications", Line("ClearLocalNotifications channel=", channel),
            clearLocalNotificationsAdapter, channel);
}
void PravikPush::SetAccount(const Text& channel, const Text& account) {
  PRAVIK_OP("SetAccount", Line("SetAccount channel=", channel, " account=", account), setAccountAdapter, channel,
            account);
}
void PravikPush::DeleteAccount(const Text& channel, const Text& account) {
  PRAVIK_OP("DeleteAccount", Line("DeleteAccount channel=", channel, " account=", account), deleteAccountAdapter,
            channel, account);
}
void PravikPush::OnPushBaseRet(const Text& json) {
  // Receives ids 511 to 514, 520 and 521, the set bits in the message centre's mask. Moving an id
  // between the two push handlers means changing that mask, and also changes which event and
  // record its subscribers see.
  Deliver("OnPushBaseRet json= ", json, PushBaseRetEvent(), "No callback for PushBaseRetEvent !");
}
void PravikPush::OnPushRet(const Text& json) {
  // Receives ids 515 to 519, whose records also carry a type and a notification.
  Deliver("OnPushRet json= ", json, PushNotificationEvent(), "No callback for PushNotificationEvent !");
}

// ---- web views ----------------------------------------------------------------------------------------------

std::string Piece(PravikWebViewOrientation o) {
  // The switch has no default, so a compiler that checks enum switches can point out an
  // orientation added later without a name here.
  switch (o) {
    case PravikWebViewOrientation::Auto:
      return "Auto";
    case PravikWebViewOrientation::Portrait:
      return "Portrait";
    case PravikWebViewOrientation::Landscape:
      return "Landscape";
  }
  // An enum can hold a number without an enumerator, for instance one cast from a script's
  // integer. Such a value is written as its number, so a 7 appears as "7".
  return std::to_string(static_cast<int32_t>(o));
}

void PravikWebView::OpenUrl(const Text& url, PravikWebViewOrientation screenType, bool isFullScreen, bool isUseURLEcode,
                            const Text& extraJson, bool isBrowser) {
  // The orientation is logged by its name but handed to the native entry as the enum value. The
  // three flags are all bool, so swapping isFullScreen, isUseURLEcode or isBrowser would compile
  // without complaint; isBrowser comes last, after extraJson.
  PRAVIK_OP("OpenUrl",
            Line("OpenUrl url=", url, " screenType=", screenType, " isFullScreen=", isFullScreen,
                 " isUseURLEcode=", isUseURLEcode, " extraJson=", extraJson, " isBrowser=", isBrowser),
            openUrlAdapter, url, screenType, isFullScreen, isUseURLEcode, extraJson, isBrowser);
}
void PravikWebView::SetPosition(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Position and size travel together in one call as x, y, width, height. PravikQvView splits the
  // same task between SetPosition and SetSize.
  PRAVIK_OP("SetPosition", Line("SetPosition x = ", x, ", y = ", y, ", width = ", width, ", height = ", height),
            setWebViewPositionAdapter, x, y, width, height);
}
void PravikWebView::SetVisibility(bool visibility) {
  PRAVIK_OP("SetVisibility", Line("SetVisibility visibility = ", visibility), setWebViewVisibilityAdapter, visibility);
}
void PravikWebView::OpenOktraCenter(const Text& gameName, const Text& actChannelId, const Text& zoneId,
                                    const Text& platformId, const Text& partitionId, const Text& roleId,
                                    PravikWebViewOrientation screenType, const Text& extraJson) {
  // Six Text values stand in a row in the native call, from gameName to roleId, so only their
  // order distinguishes them.
  PRAVIK_OP("OpenOktraCenter",
            Line("OpenOktraCenter gameName=", gameName, " actChannelId=", actChannelId, " zoneId=", zoneId,
                 " platformId=", platformId, " roleId=", roleId, " screenType=", screenType, " extraJson=", extraJson),
            openOktraCenterAdapter, gameName, actChannelId, zoneId, platformId, partitionId, roleId, screenType,
            extraJson);
}
void PravikWebView::OpenGameDataAuthCenter(const Text& url, PravikWebViewOrientation screenType, bool isFullScreen,
                                           const Text& extraJson) {
  // Has no isUseURLEcode or isBrowser, unlike OpenUrl. OpenDeleteAccountUrl takes the same four
  // parameters but goes to a different native entry, so the two cannot be merged without passing
  // that choice along.
  PRAVIK_OP("OpenGameDataAuthCenter",
            Line("OpenGameDataAuthCenter url=", url, " screenType=", screenType, " isFullScreen=", isFullScreen,
                 " extraJson=", extraJson),
            openGameDataAuthCenterAdapter, url, screenType, isFullScreen, extraJson);
}
void PravikWebView::OpenDeleteAccountUrl(const Text& url, PravikWebViewOrientation screenType, bool isFullScreen,
                                         const Text& extraJson) {
  PRAVIK_OP("OpenDeleteAccountUrl",
            Line("OpenDeleteAccountUrl url=", url, " screenType=", screenType, " isFullScreen=", isFullScreen,
                 " extraJson=", extraJson),
            openDeleteAccountUrlAdapter, url, screenType, isFullScreen, extraJson);
}
Text PravikWebView::GetEncodeUrl(const Text& url) {
  // The encoded address comes back as the return value and not through WebViewRetEvent. Null is
  // the fallback after a failure, so a caller must test the Text before reading it.
  return GuardedResult(Head("GetEncodeUrl"), Text(), [&] {
    PravikLog::Log(Line("GetEncodeUrl url=", url));
    return PRAVIK_NATIVE(getEncodeUrlAdapter, url);
  });
}
void PravikWebView::CallJS(const Text& jsonJsParam) {
  PRAVIK_OP("CallJS", Line("CallJS jsonJsParam=", jsonJsParam), callJSAdapter, jsonJsParam);
}
void PravikWebView::Close() {
  // Concerns the web view alone; the message centre's Close, which empties the result queue, is a
  // separate function.
  Guarded(Head("Close"), [&] {
    PravikLog::Log("Close");
    PRAVIK_NATIVE(closeAdapter);
  });
}
void PravikWebView::OnWebViewRet(const Text& json) {
  // Receives ids 411 to 416. Id 413 does not wait for Update: Receive dispatches it at once on the
  // delivering thread, so this handler may run outside the main thread and ahead of results queued
  // earlier. Code added here must allow for both.
  Deliver("OnWebViewRet  json= ", json, WebViewRetEvent(), "No callback for WebViewRetEvent !");
}

int32_t PravikQvView::CreateQvView() {
  // The returned number is the viewId that the calls below expect. The fallback is -1, so a caller
  // has to compare with -1 before using it.
  return GuardedResult(Head("CreateQvView"), int32_t{-1}, [&] { return PRAVIK_NATIVE(createViewAdapter); });
}
// The quiet form is given no log text, so this call supplies only the operation's name, the native
// entry and its argument. This and the following view operations do not test viewId themselves;
// keeping out the -1 of a failed CreateQvView is up to the caller.
void PravikQvView::AddView(int32_t viewId) { PRAVIK_QUIET_OP("AddView", addViewAdapter, viewId); }
void PravikQvView::RemoveView(int32_t viewId) { PRAVIK_QUIET_OP("RemoveView", removeViewAdapter, viewId); }
void PravikQvView::LoadUrl(int32_t viewId, const Text& url) { PRAVIK_QUIET_OP("LoadUrl", loadUrlAdapter, viewId, url); }
void PravikQvView::SetPosition(int32_t viewId, int32_t left, int32_t top) {
  PRAVIK_QUIET_OP("SetPosition", setPositionAdapter, viewId, left, top);
}
void PravikQvView::SetSize(int32_t viewId, int32_t width, int32_t height) {
  PRAVIK_QUIET_OP("SetSize", setSizeAdapter, viewId, width, height);
}
void PravikQvView::SetVisibility(int32_t viewId, bool visible) {
  PRAVIK_QUIET_OP("SetVisibility", setVisibilityAdapter, viewId, visible);
}
bool PravikQvView::IsVisible(int32_t viewId) {
  // The native answer is a number, and any value other than 0 counts as visible. The fallback is
  // false as well, so false can mean either a hidden view or a failed call.
  return GuardedResult(Head("IsVisible"), false, [&] { return PRAVIK_NATIVE(isVisibleAdapter, viewId) != 0; });
}
void PravikQvView::OnQvViewRet(const Text& json) {
  // Receives ids 1411 to 1417 for all views through one event. Subscribers have the record's
  // ViewId to tell the views apart.
  Deliver("OnQvViewRet  json= ", json, QvViewRetEvent(), "No callback for QvViewRetEvent !");
}
// Has no view id and uses a native entry separate from that of PravikWebView::OpenUrl, despite the
// shared method name.
void PravikQvVM::OpenUrl(const Text& url) { PRAVIK_QUIET_OP("OpenUrl", qvVMOpenUrlAdapter, url); }
void PravikQvVM::OnQvVMRet(const Text& json) {
  Deliver("OnQvVMRet  json= ", json, QvVMRetEvent(), "No callback for QvVMRetEvent !");
}

// ---- reports, privacy, location, game, extension ------------------------------------------------------------

bool PravikReport::Init(const Text& channel) {
  // Turns the native number into a bool, with any nonzero value as true. A failure also gives
  // false, so the caller cannot separate a refusal from an error by the return value.
  return GuardedResult(Head("Init"), false, [&] {
    PravikLog::Log(Line("Init channel=", channel));
    return PRAVIK_NATIVE(reportInitAdapter, channel) != 0;
  });
}
void PravikReport::ReportEvent(const Text& eventName, const TextMap& paramsDic, const Text& spChannels,
                               bool isRealTime) {
  // The map is turned into JSON inside the guard, so a failure while building it is treated like
  // one in the native call. The log line shows the text through Shown; the native entry gets the
  // full paramsJson.
  Guarded(Head("ReportEvent"), [&] {
    const std::string paramsJson = ParamsJson(paramsDic);
    PravikLog::Log(Line("ReportEvent eventName=", eventName, " paramsJson=", Shown(paramsJson),
                        " spChannels=", spChannels, " isRealTime=", isRealTime));
    PRAVIK_NATIVE(reportEventAdapter, eventName, paramsJson, spChannels, isRealTime);
  });
}
void PravikReport::SetPushToken(const Text& pushToken) {
  PRAVIK_OP("SetPushToken", Line("SetPushToken pushToken=", pushToken), reportSetPushTokenAdapter, pushToken);
}
std::string PravikReport::GetInstanceID(const Text& channel) {
  // value_or turns a null native answer into an empty string, the same value as the failure
  // fallback. An empty result therefore means that no id is available, without saying why.
  return GuardedResult(Head("GetInstanceID"), std::string(), [&] {
    PravikLog::Log(Line("GetInstanceID channel = ", channel));
    return PRAVIK_NATIVE(getInstanceIDAdapter, channel).value_or("");
  });
}
void PravikReport::EnablePluginReport(const Text& channels, bool enable) {
  PRAVIK_OP("EnablePluginReport", Line("Enable channel report with channels: ", channels, " enable: ", enable),
            enablePluginReportAdapter, channels, enable);
}

void PravikSensitive::SetCouldCollectSensitiveInfo(bool couldCollect) {
  PRAVIK_OP("SetCouldCollectSensitiveInfo", Line("Set could collect sensitive info = ", couldCollect),
            setCouldCollectSensitiveInfoAdapter, couldCollect);
}
void PravikSensitive::SetSensitiveInfo(const Text& jsonInfo) {
  // Piece first turns the Text, which may be null, into a string that Shown can take. The result
  // is used for the log line alone, and jsonInfo itself goes to the native entry with null still
  // distinct from empty.
  PRAVIK_OP("SetSensitiveInfo", "Set sensitive info = " + Shown(Piece(jsonInfo)), setSensitiveInfoAdapter, jsonInfo);
}
void PravikSensitive::SetCollectSensitiveInfo(const Text& jsonInfo) {
  PRAVIK_OP("SetCollectSensitiveInfo", "Set could collect sensitive info single switch = " + Shown(Piece(jsonInfo)),
            setCollectSensitiveInfoAdapter, jsonInfo);
}

void PravikLBS::GetLocation() {
  // The call itself yields no location. Location records reach subscribers when id 1211 arrives at
  // OnLBSLocationRet.
  Guarded(Head("getLocationAdapter"), [&] {
    PravikLog::Log("GetLocation");
    PRAVIK_NATIVE(getLocationAdapter);
  });
}
void PravikLBS::ClearLocation() {
  Guarded(Head("ClearLocation"), [&] {
    PravikLog::Log("ClearLocation ");
    PRAVIK_NATIVE(clearLocationAdapter);
  });
}
void PravikLBS::GetNearby() {
  Guarded(Head("GetNearby"), [&] {
    PravikLog::Log("GetNearby ");
    PRAVIK_NATIVE(getNearbyAdapter);
  });
}
void PravikLBS::GetIPInfo() {
  Guarded(Head("GetIPInfo"), [&] {
    PravikLog::Log("GetIPInfo jsonJsParam=");
    PRAVIK_NATIVE(getIPInfoAdapter);
  });
}
void PravikLBS::OnLBSLocationRet(const Text& json) {
  // Each of the four location handlers serves exactly one id: 1211 here, 1212 for the base result,
  // 1213 for relations and 1214 for IP information. Their record types differ, so pointing an id
  // at another handler would read its JSON with the wrong field table.
  Deliver("OnLBSLocationRet  json= ", json, LBSLocationRetEvent(), "No callback for OnLBSLocationRet !");
}
void PravikLBS::OnLBSBaseRet(const Text& json) {
  // Receives id 1212, whose JSON is read for the base fields only.
  Deliver("OnLBSBaseRet  json= ", json, LBSRetEvent(), "No callback for OnLBSBaseRet !");
}
void PravikLBS::OnLBSRelationRet(const Text& json) {
  Deliver("OnLBSRelationRet  json= ", json, LBSRelationRetEvent(), "No callback for OnLBSRelationRet !");
}
void PravikLBS::OnLBSIPInfoRet(const Text& json) {
  Deliver("OnLBSIPInfoRet  json= ", json, LBSIPInfoRetEvent(), "No callback for OnLBSIPInfoRet !");
}

void PravikGame::Setup(const Text& channel, const Text& extraJson) {
  PRAVIK_OP("Setup", Line("Setup channel=", channel, " extra=", extraJson), setupAdapter, channel, extraJson);
}
void PravikGame::ShowLeaderBoard(const Text& board, const Text& channel, const Text& extraJson) {
  PRAVIK_OP("ShowLeaderBoard", Line("ShowLeaderBoard board=", board, " extraJson=", extraJson), showLeaderBoardAdapter,
            board, channel, extraJson);
}
void PravikGame::SetScore(const Text& board, int32_t score, const Text& channel, const Text& extraJson) {
  PRAVIK_OP("SetScore",
            Line("SetScore board=", board, " score=", score, " channel=", channel, " extraJson=", extraJson),
            setScoreAdapter, board, score, channel, extraJson);
}
void PravikGame::ShowAchievement(const Text& channel, const Text& extraJson) {
  PRAVIK_OP("ShowAchievement", Line("ShowAchievement channel=", channel, " extra=", extraJson), showAchievementAdapter,
            channel, extraJson);
}
void PravikGame::UnlockAchievement(const Text& achieve, double count, const Text& channel, const Text& extraJson) {
  // count is a double, unlike the int32_t score of SetScore, so a fractional value such as 0.5
  // reaches the native entry without being cut to a whole number.
  PRAVIK_OP("UnlockAchievement",
            Line("UnlockAchievement board=", achieve, " score=", count, " channel=", channel, " extraJson=", extraJson),
            unlockAchievementAdapter, achieve, count, channel, extraJson);
}
void PravikGame::GetAchievement(const Text& channel, const Text& extraJson) {
  Guarded(Head("GetAchievement"),
          [&] { PravikLog::Log(Line("GetAchievement channel=", channel, " extra=", extraJson)); });
}
void PravikGame::GetLeaderBoard(const Text& board, const Text&, const Text& extraJson) {
  Guarded(Head("GetLeaderBoard"),
          [&] { PravikLog::Log(Line("GetLeaderBoard board=", board, " extraJson=", extraJson)); });
}
void PravikGame::OnGameRet(const Text& json) {
  // Receives ids 711 to 715. They share one event with the plain base record, so a subscriber gets
  // no score, board or achievement field of its own.
  Deliver("OnGameRet  json= ", json, GameBaseRetEvent(), "No callback for GameBaseRetEvent !");
}

std::string PravikExtend::Invoke(const Text& channel, const Text& extendMethodName, const Text& paramsJson) {
  // The first argument is a fixed error text in place of the Head(...) used elsewhere. Both a
  // failure and a null native answer come back as an empty string, so the two look the same to the
  // caller.
  return GuardedResult("PravikExtend Invoke with unknown error = ", std::string(), [&] {
    PravikLog::Log(
        Line("Extend Invoke channel=", channel, " extendMethodName=", extendMethodName, " paramsJson=", paramsJson));
    return PRAVIK_NATIVE(extendInvokeAdapter, channel, extendMethodName, paramsJson).value_or("");
  });
}
void PravikExtend::OnExtendRet(const Text& json) {
  // Receives id 1111 from the queue. This is a second way for an answer to arrive, apart from the
  // value that Invoke returns directly, and its record names the channel and the extend method it
  // belongs to.
  Deliver("OnExtendRet json= ", json, ExtendRetEvent(), "No callback for ExtendRetEvent !");
}

}  // namespace Nubrex::Pravik
