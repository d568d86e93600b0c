/*
 * Carries requests from game code to a native account SDK and its answers back, module by module.
 * A request goes out through a static method as plain Text and number arguments or as a
 * JsonSerializable record. Most methods return nothing, so the answer arrives separately: the
 * native side passes JSON to one of the module's static On... handlers, and listeners get a record
 * derived from PravikBaseRet. Listeners should therefore subscribe before the request is made.
 * Lists and nested records are held by shared_ptr, so copies of a result share them.
 */
#pragma once
// The account SDK bridge's modules besides login, tools and crash: account system, friends and groups, notices and
// push, web views and embedded views, reports, privacy switches, location, game services and channel extension.
// Each operation logs its call and hands it to one native entry; each handler raises its module's event.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account/PravikLogin.h"

namespace Nubrex::Pravik {

// A result's list: the host's own, which scripts read and grow in place.
template <class R>
using RecordList = std::shared_ptr<Jaspel::HostList<std::shared_ptr<R>>>;

// ---- account system -----------------------------------------------------------------------------------------

class PravikAccountRet : public PravikBaseRet {
  // One record type serves all account requests, because PravikAccount has a single event. A zero
  // in an integer field may be just its initial value, so read a field only when the request
  // behind the answer concerns it.
  PRAVIK_RECORD(PravikAccountRet)
  int32_t ChannelID = 0;
  Text Channel;
  Text SeqID;
  Text Username;
  Text Uid;
  Text Token;
  // Text, unlike the numeric VerifyCodeExpireTime below, so it has to be converted before it can
  // be compared with a time.
  Text Expiretime;
  int32_t IsRegister = 0;
  int32_t IsSetPassword = 0;
  int32_t IsReceiveEmail = 0;
  int32_t VerifyCodeExpireTime = 0;
};

// Requests and the native handler are static, while onAccountEvent is virtual and needs an object.
// Seven different requests end in the same AccountEvent, so a listener must work out from the
// result which one it belongs to.
class PravikAccount {
 public:
  // Lets a subclass that overrides onAccountEvent be destroyed correctly through a PravikAccount
  // pointer.
  virtual ~PravikAccount() = default;
  PRAVIK_EVENT(PravikAccountRet, AccountEvent)
  // Passwords and codes go to the native side only; the entry logs carry the channel.
  static void RequestVerifyCode(const Text& channel, const Text& account, int32_t codeType, int32_t accountType,
                                const Text& langType, const Text& areaCode, const Text& extraJson);
  // verifyType, accountType and verifyCode are all int32_t, and password sits next to oldPassword
  // with the same type. Swapped arguments compile silently, so check the order at each call.
  static void ResetPassword(const Text& channel, int32_t verifyType, const Text& account, const Text& password,
                            const Text& oldPassword, int32_t accountType, int32_t verifyCode, const Text& langType,
                            const Text& areaCode, const Text& extraJson);
  // Takes two sets of account data: the plain names describe the account as it is, and the names
  // ending in Modify describe what it changes to. Each side has its own account, type, area code
  // and verify code, but there is one password for the call.
  static void Modify(const Text& channel, int32_t verifyType, const Text& account, int32_t accountType,
                     int32_t verifyCode, int32_t verifyCodeModify, const Text& password, const Text& accountModify,
                     int32_t accountTypeModify, const Text& areaCodeModify, const Text& langType, const Text& areaCode,
                     const Text& extraJson);
  // Returns nothing despite its name. Like the two other Get calls of this class, it only starts a
  // request, and the status comes in the PravikAccountRet of a later AccountEvent.
  static void GetRegisterStatus(const Text& channel, const Text& account, int32_t accountType, const Text& langType,
                                const Text& areaCode, const Text& extraJson);
  static void GetVerifyCodeStatus(const Text& channel, const Text& account, int32_t accountType, int32_t verifyCode,
                                  int32_t codeType, const Text& langType, const Text& areaCode, const Text& extraJson);
  static void GetReceiveEmail(const Text& channel, const Text& account, int32_t accountType, const Text& langType,
                              const Text& areaCode, const Text& extraJson);
  static void VerifyPassword(const Text& channel, const Text& account, const Text& password, int32_t accountType,
                             const Text& langType, const Text& areaCode, const Text& extraJson);
  // Being static, it can take the native answer without a PravikAccount object.
  static void OnAccountRet(const Text& json);
  // The record is passed by value as a shared_ptr, so an override shares ownership and may keep it
  // after returning.
  virtual void onAccountEvent(std::shared_ptr<PravikAccountRet> ret);
};

// ---- friends and groups -------------------------------------------------------------------------------------

enum class FriendReqType : int32_t {
  // Values are written out, so adding an enumerator does not shift the others. This is a scoped
  // enum while PravikFriendReqInfo::Type is a plain int32_t, so storing a value there needs a
  // static_cast.
  Friend_REQ_TEXT = 10000,
  Friend_REQ_LINK = 10001,
  Friend_REQ_IMG = 10002,
  Friend_REQ_INVITE = 10003,
  Friend_REQ_MUSIC = 10004,
  Friend_REQ_VIDEO = 10005,
  Friend_REQ_MINI_APP = 10006,
  FRIEND_REQ_PULL_UP_MINI_APP = 10007,
  Friend_REQ_YOL = 10008,
  Friend_REQ_OPEN_BUSINESS_VIEW = 10009,
  Friend_REQ_KR_GAMELINE = 10010,
  Friend_REQ_KR_CHANNEL_SHARE_VIDEO = 10011,
  Friend_REQ_KR_STATE_TEXT = 10012,
  Friend_REQ_KR_STATE_PHOTO = 10013,
  Friend_REQ_KR_STATE_MUSIC_VIDEO = 10014,
  Friend_REQ_KR_CHANNEL_START_LIVE = 10015,
  Friend_REQ_COMMON_SHARE = 10016,
  Friend_REQ_KR_NATIVE_GAME_PAGE = 10017,
  Friend_REQ_KR_STATE_PHOTO_OPEN_MINI_APP = 10018,
  // A silent kind is its normal kind plus 10000: Friend_REQ_IMG is 10002 and Friend_REQ_IMG_SILENT
  // is 20002. This holds only for 10000 to 10006. Adding 10000 to 10007 gives 20007, which is no
  // enumerator, so do not compute silent values for the later kinds.
  Friend_REQ_TEXT_SILENT = 20000,
  Friend_REQ_LINK_SILENT = 20001,
  Friend_REQ_IMG_SILENT = 20002,
  Friend_REQ_INVITE_SILENT = 20003,
  Friend_REQ_MUSIC_SILENT = 20004,
  Friend_REQ_VIDEO_SILENT = 20005,
  Friend_REQ_MINI_APP_SILENT = 20006,
};

// Shared by Share, SendMessage and AddFriend. Type starts at 0, which matches no FriendReqType, so
// the caller has to set it.
class PravikFriendReqInfo : public JsonSerializable {
  PRAVIK_RECORD(PravikFriendReqInfo)
  int32_t Type = 0;
  Text User;
  Text Title;
  Text Desc;
  Text ImagePath;
  Text ThumbPath;
  Text MediaPath;
  Text Link;
  Text ExtraJson;
};

// Also the base of PravikLBSPersonInfo, so a field added here appears in nearby-player results as
// well as in friend lists.
class PravikPersonInfo : public JsonSerializable {
  PRAVIK_RECORD(PravikPersonInfo)
  Text Openid;
  Text UserName;
  int32_t Gender = 0;
  Text PictureUrl;
  Text Country;
  Text Province;
  Text City;
  Text Language;
};

// FriendInfoList is a null pointer until something fills it, so test it before iterating.
class PravikFriendRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikFriendRet)
  RecordList<PravikPersonInfo> FriendInfoList;
};

class PravikGroupInfo : public JsonSerializable {
  PRAVIK_RECORD(PravikGroupInfo)
  Text GroupId;
  Text GroupName;
  Text ExtraJson;
};

class PravikGroupMessage : public JsonSerializable {
  PRAVIK_RECORD(PravikGroupMessage)
  int32_t Type = 0;
  int32_t ActionReport = 0;
  Text Title;
  Text Desc;
  Text Link;
  Text ExtraJson;
};

// Holds the data of a single group in its own Text fields and a list of groups in GroupInfo, which
// is a list in spite of its singular name and starts null.
class PravikGroupRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikGroupRet)
  int32_t Status = 0;
  Text GroupId;
  Text GroupName;
  Text GroupOpenID;
  RecordList<PravikGroupInfo> GroupInfo;
};

class PravikFriend {
 public:
  // A plain result and a friend list use separate events because only PravikFriendRet has room for
  // the list. Subscribers must use the name QuereyFriendEvent as it is spelled.
  PRAVIK_EVENT(PravikBaseRet, FriendRetEvent)
  PRAVIK_EVENT(PravikFriendRet, QuereyFriendEvent)
  // A null request fails before the native call.
  static void Share(const std::shared_ptr<PravikFriendReqInfo>& info, const Text& channel);
  static void SendMessage(const std::shared_ptr<PravikFriendReqInfo>& info, const Text& channel);
  static void AddFriend(const std::shared_ptr<PravikFriendReqInfo>& info, const Text& channel);
  static void QueryFriends(int32_t page, int32_t count, bool isInGame, const Text& channel, const Text& subChannel,
                           const Text& extraJson);
  static void OnFriendMessage(const Text& json);
  static void OnFriendQueryFriend(const Text& json);
};

// All nine requests share GroupRetEvent, so a listener that has several outstanding cannot tell
// them apart by the event alone.
class PravikGroup {
 public:
  PRAVIK_EVENT(PravikGroupRet, GroupRetEvent)
  static void CreateGroup(const Text& unionID, const Text& unionName, const Text& roleName, const Text& zoneID,
                          const Text& roleID, const Text& extraJson);
  static void BindGroup(const Text& unionID, const Text& zoneID, const Text& roleID, const Text& groupID,
                        const Text& groupName, const Text& extraJson);
  static void GetGroupList();
  static void GetGroupState(const Text& unionID, const Text& zoneID, const Text& extraJson);
  static void JoinGroup(const Text& unionID, const Text& zoneID, const Text& roleID, const Text& groupID,
                        const Text& extraJson);
  static void UnbindGroup(const Text& unionID, const Text& unionName, const Text& zoneID, const Text& roleID,
                          const Text& extraJson);
  // roleName comes after roleID here but before zoneID in CreateGroup. All these parameters are
  // Text, so a call copied from one to the other compiles with the values in the wrong places.
  static void RemindToBindGroup(const Text& unionID, const Text& zoneID, const Text& roleID, const Text& roleName,
                                const Text& leaderOpenID, const Text& leaderRoleID, const Text& extraJson);
  static void SendGroupMessage(const std::shared_ptr<PravikGroupMessage>& groupMessage, const Text& unionID);
  static void GetGroupRelation(const Text& targetID, const Text& extraJson);
  static void OnGroupRet(const Text& json);
};

// ---- notices and push ---------------------------------------------------------------------------------------

class PravikNoticeTextInfo : public JsonSerializable {
  PRAVIK_RECORD(PravikNoticeTextInfo)
  Text NoticeTitle;
  Text NoticeContent;
  Text NoticeRedirectUrl;
};

class PravikNoticePictureInfo : public JsonSerializable {
  PRAVIK_RECORD(PravikNoticePictureInfo)
  Text NoticePicUrl;
  Text NoticePicHashcode;
  Text NoticePicTitle;
  Text NoticePicSize;
  int32_t ScreenDir = 0;
};

// Has room for text, pictures and a web address at once. TextInfo and PicUrlList both start null,
// so check each before reading it.
class PravikNoticeInfo : public JsonSerializable {
  PRAVIK_RECORD(PravikNoticeInfo)
  int32_t NoticeId = 0;
  int32_t NoticeType = 0;
  Text NoticeGroup;
  // Times in seconds are 64-bit: a time past 2038 would otherwise drop the whole notice answer.
  int64_t BeginTime = 0;
  // The int32_t limit is 2147483647; one second later, 2147483648, still fits here.
  int64_t EndTime = 0;
  int64_t UpdateTime = 0;
  int32_t Order = 0;
  int32_t ContentType = 0;
  Text Language;
  std::shared_ptr<PravikNoticeTextInfo> TextInfo;
  RecordList<PravikNoticePictureInfo> PicUrlList;
  Text WebUrl;
  Text ExtraJson;
};

class PravikNoticeRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikNoticeRet)
  RecordList<PravikNoticeInfo> NoticeInfoList;
  // The id that LoadNoticeData returned, which lets a listener match answers to requests when
  // several are under way.
  Text ReqID;
};

class PravikLocalNotification : public JsonSerializable {
  PRAVIK_RECORD_FILLING(PravikLocalNotification)
  static constexpr const char* CATEGORY_MSG = "msg";
  // The name and value are those of Android's notification importance constant, and CATEGORY_MSG
  // likewise follows Android's message category, so neither is free to change.
  static constexpr int32_t IMPORTANCE_DEFAULT = 3;
  // The initialiser list takes precedence over the default written at the member. Importance
  // therefore starts at 3, not at the 0 in its declaration, and Category starts as "msg", while
  // the other numbers start at 0.
  PravikLocalNotification() : Category(CATEGORY_MSG), Importance(IMPORTANCE_DEFAULT) {}
  int32_t Type = 0;
  int32_t ActionType = 0;
  int32_t IconType = 0;
  int32_t Lights = 0;
  int32_t Ring = 0;
  int32_t Vibrate = 0;
  int32_t StyleId = 0;
  int64_t BuilderId = 0;
  Text Content;
  Text CustomContent;
  Text Activity;
  Text PackageDownloadUrl;
  Text PackageName;
  Text IconRes;
  // Date, Hour and Min are Text, so numeric times must be formatted before they are stored.
  Text Date;
  Text Hour;
  Text Intent;
  Text Min;
  Text Title;
  Text Url;
  Text RingRaw;
  Text SmallIcon;
  Text Category;
  int32_t Importance = 0;
};

class PravikPushRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikPushRet)
  int32_t Type = 0;
  Text Notification;
};

class PravikNotice {
 public:
  // LoadNoticeData hands back only an id; the notices themselves come through this event.
  PRAVIK_EVENT(PravikNoticeRet, NoticeRetEvent)
  // The request id the answer will carry; null when the call fails.
  static Text LoadNoticeData(const Text& noticeGroup, const Text& language, int32_t region, const Text& partition,
                             const Text& extraJson);
  static void OnNoticeRet(const Text& json);
};

class PravikPush {
 public:
  // Plain outcomes and notifications are split: PushBaseRetEvent carries just the base result,
  // PushNotificationEvent adds the type and the notification text.
  PRAVIK_EVENT(PravikBaseRet, PushBaseRetEvent)
  PRAVIK_EVENT(PravikPushRet, PushNotificationEvent)
  static void RegisterPush(const Text& channel, const Text& account);
  static void UnregisterPush(const Text& channel);
  static void SetTag(const Text& channel, const Text& tag);
  static void DeleteTag(const Text& channel, const Text& tag);
  static void AddLocalNotification(const Text& channel,
                                   const std::shared_ptr<PravikLocalNotification>& localNotification);
  // Works on a whole channel; this class offers no call that removes a single notification.
  static void ClearLocalNotifications(const Text& channel);
  static void SetAccount(const Text& channel, const Text& account);
  static void DeleteAccount(const Text& channel, const Text& account);
  static void OnPushBaseRet(const Text& json);
  static void OnPushRet(const Text& json);
};

// ---- web views ----------------------------------------------------------------------------------------------

enum class PravikWebViewOrientation : int32_t { Auto = 1, Portrait = 2, Landscape = 3 };
// A scoped enum does not convert to a number or a string implicitly, hence a function of its own.
std::string Piece(PravikWebViewOrientation o);

class PravikWebViewRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikWebViewRet)
  int32_t MsgType = 0;
  Text MsgJsonData;
  float EmbedProgress = 0;
  Text EmbedUrl;
};

// ViewId tells a listener which of several embedded views the message concerns, since they all
// share one event.
class PravikQvViewRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikQvViewRet)
  int32_t ViewId = 0;
  Text PageMessage;
};

class PravikQvVMRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikQvVMRet)
  int32_t RequestId = 0;
  Text Message;
};

// A listener must not assume it runs on the game's thread: for 413 it should pass the work over
// before touching state that belongs to that thread.
class PravikWebView {
 public:
  // 413 (a call from the page) is raised on the native thread that delivered it.
  PRAVIK_EVENT(PravikWebViewRet, WebViewRetEvent)
  static void OpenUrl(const Text& url, PravikWebViewOrientation screenType, bool isFullScreen, bool isUseURLEcode,
                      const Text& extraJson, bool isBrowser);
  // Takes no view id, unlike the calls of PravikQvView, so a caller cannot pick one page out of
  // several.
  static void SetPosition(int32_t x, int32_t y, int32_t width, int32_t height);
  static void SetVisibility(bool visibility);
  // Six Text arguments stand in a row before the orientation, so the compiler cannot catch two
  // that are swapped.
  static void OpenOktraCenter(const Text& gameName, const Text& actChannelId, const Text& zoneId,
                              const Text& platformId, const Text& partitionId, const Text& roleId,
                              PravikWebViewOrientation screenType, const Text& extraJson);
  static void OpenGameDataAuthCenter(const Text& url, PravikWebViewOrientation screenType, bool isFullScreen,
                                     const Text& extraJson);
  static void OpenDeleteAccountUrl(const Text& url, PravikWebViewOrientation screenType, bool isFullScreen,
                                   const Text& extraJson);
  // Gives its result directly, with no event to wait for.
  static Text GetEncodeUrl(const Text& url);
  // Covers the direction from game to page; calls from the page to the game arrive through
  // WebViewRetEvent.
  static void CallJS(const Text& jsonJsParam);
  static void Close();
  static void OnWebViewRet(const Text& json);
};

// CreateQvView comes first, because the other operations need the id it returns. Creating a view
// and adding it are separate steps, as are removing it and hiding it, so the caller has to keep
// the id for as long as it uses the view.
class PravikQvView {
 public:
  PRAVIK_EVENT(PravikQvViewRet, QvViewRetEvent)
  static int32_t CreateQvView();
  static void AddView(int32_t viewId);
  static void RemoveView(int32_t viewId);
  static void LoadUrl(int32_t viewId, const Text& url);
  // Sets only the corner; the size goes through SetSize, whereas PravikWebView::SetPosition takes
  // all four numbers together.
  static void SetPosition(int32_t viewId, int32_t left, int32_t top);
  static void SetSize(int32_t viewId, int32_t width, int32_t height);
  static void SetVisibility(int32_t viewId, bool visible);
  static bool IsVisible(int32_t viewId);
  static void OnQvViewRet(const Text& json);
};

class PravikQvVM {
 public:
  PRAVIK_EVENT(PravikQvVMRet, QvVMRetEvent)
  static void OpenUrl(const Text& url);
  static void OnQvVMRet(const Text& json);
};

// ---- reports, privacy, location, game, extension ------------------------------------------------------------

using TextMap = std::shared_ptr<std::map<std::string, std::string>>;

// Has no event, so the only feedback a caller gets is the bool from Init and the string from
// GetInstanceID.
class PravikReport {
 public:
  static bool Init(const Text& channel);
  // paramsDic is a pointer and can be null, but its keys and values are std::string and cannot.
  // Being a std::map, it holds one value per key and is walked in key order, not in the order of
  // insertion.
  static void ReportEvent(const Text& eventName, const TextMap& paramsDic, const Text& spChannels, bool isRealTime);
  static void SetPushToken(const Text& pushToken);
  static std::string GetInstanceID(const Text& channel);
  static void EnablePluginReport(const Text& channels, bool enable);
};

class PravikSensitive {
 public:
  static void SetCouldCollectSensitiveInfo(bool couldCollect);
  static void SetSensitiveInfo(const Text& jsonInfo);
  // Takes the same argument type as SetSensitiveInfo and differs by one word in its name, so
  // calling the wrong one compiles.
  static void SetCollectSensitiveInfo(const Text& jsonInfo);
};

class PravikLBSLocationRet : public PravikBaseRet {
  // Both coordinates start at 0, and 0, 0 is also a real place. Check the base result before using
  // them rather than testing for zero.
  PRAVIK_RECORD(PravikLBSLocationRet)
  double Longitude = 0;
  double Latitude = 0;
};

// Although this derives from PravikPersonInfo, a RecordList of it does not convert to a RecordList
// of the base, so code written for friend lists cannot take PersonInfoList directly.
class PravikLBSPersonInfo : public PravikPersonInfo {
  PRAVIK_RECORD(PravikLBSPersonInfo)
  double Distance = 0;
  int32_t IsFriend = 0;
  int64_t TimeStamp = 0;
};

// IsLost is Text, not a bool, so its content has to be compared. PersonInfoList starts null like
// the other lists.
class PravikLBSRelationRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikLBSRelationRet)
  Text IsLost;
  RecordList<PravikLBSPersonInfo> PersonInfoList;
};

class PravikLBSIPInfoRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikLBSIPInfoRet)
  Text Country;
  int32_t CountryCode = 0;
  Text Province;
  int32_t ProvinceCode = 0;
  Text City;
  int32_t CityCode = 0;
  int64_t TimeStamp = 0;
  bool IsByHeader = false;
};

// Channel and ExtendMethodName together identify the Invoke call an answer belongs to, since every
// channel and method shares ExtendRetEvent.
class PravikExtendRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikExtendRet)
  Text Channel;
  Text ExtendMethodName;
};

// Has four result types, each with its own event and handler. The JSON must reach the handler
// whose record has the matching fields.
class PravikLBS {
 public:
  PRAVIK_EVENT(PravikLBSLocationRet, LBSLocationRetEvent)
  PRAVIK_EVENT(PravikLBSRelationRet, LBSRelationRetEvent)
  PRAVIK_EVENT(PravikLBSIPInfoRet, LBSIPInfoRetEvent)
  PRAVIK_EVENT(PravikBaseRet, LBSRetEvent)
  static void GetLocation();
  static void ClearLocation();
  static void GetNearby();
  static void GetIPInfo();
  static void OnLBSLocationRet(const Text& json);
  static void OnLBSBaseRet(const Text& json);
  static void OnLBSRelationRet(const Text& json);
  static void OnLBSIPInfoRet(const Text& json);
};

class PravikGame {
 public:
  PRAVIK_EVENT(PravikBaseRet, GameBaseRetEvent)
  static void Setup(const Text& channel, const Text& extraJson);
  static void ShowLeaderBoard(const Text& board, const Text& channel, const Text& extraJson);
  // The score is an int32_t, so 2147483647 is the highest value that can be passed, while
  // UnlockAchievement takes its count as a double.
  static void SetScore(const Text& board, int32_t score, const Text& channel, const Text& extraJson);
  static void ShowAchievement(const Text& channel, const Text& extraJson);
  static void UnlockAchievement(const Text& achieve, double count, const Text& channel, const Text& extraJson);
  // Only their log lines.
  static void GetAchievement(const Text& channel, const Text& extraJson);
  static void GetLeaderBoard(const Text& board, const Text& channel, const Text& extraJson);
  static void OnGameRet(const Text& json);
};

// Results can come two ways: Invoke returns a string at once, and an answer that comes later
// arrives through ExtendRetEvent. A caller has to know which one its method uses.
class PravikExtend {
 public:
  PRAVIK_EVENT(PravikExtendRet, ExtendRetEvent)
  static std::string Invoke(const Text& channel, const Text& extendMethodName, const Text& paramsJson);
  static void OnExtendRet(const Text& json);
};

}  // namespace Nubrex::Pravik
