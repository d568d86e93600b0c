// The account SDK bridge's modules as scripts reach them through the reflection path: their operations, handlers and
// event subscriptions (the records and codes are in PravikReflection.cpp).
#include "account/PravikScriptTypes.h"
#include "core/binding/Binder.h"

using namespace Jaspel::bind;
using namespace Nubrex::Pravik;

// A script's subscription is bound to its environment (dropped once that is gone) and called on the main thread.
#define EVENT(M, N)                                                                                             \
  .method("add_" #N, +[](const std::remove_reference_t<decltype(M::N())>::Handler& h) { M::N().AddScript(h); }, \
          {arg("value")})                                                                                       \
      .method("remove_" #N, &M::remove_##N, {arg("value")})
// Both macros expand to chained calls that begin with a dot, so they fit only inside a Class
// expression and the last one in a chain takes the semicolon. The name is stringized: HANDLER(M,
// OnToolsRet) becomes .method("OnToolsRet", &M::OnToolsRet, {arg("json")}), so renaming the C++
// member also renames what scripts call. Taking &M::N by bare name works only while N has a single
// overload.
#define HANDLER(M, N) .method(#N, &M::N, {arg("json")})

// The four writers go through lambdas with one std::string parameter, which gives the binder a
// single fixed signature whatever parameter type or overloads the logger itself has. The unary
// plus turns each captureless lambda into a plain function pointer. SetLevel is bound directly,
// and the values of its enumeration are declared as PravikLog::Level in PravikReflection.cpp.
JASPEL_REFLECT(PravikLog) {
  using L = PravikLog;
  return Class<L>()
      .noConstructor()
      .method("Log", +[](const std::string& text) { L::Log(text); }, {arg("text")})
      .method("LogWarning", +[](const std::string& text) { L::LogWarning(text); }, {arg("text")})
      .method("LogError", +[](const std::string& text) { L::LogError(text); }, {arg("text")})
      .method("FullLog", +[](const std::string& text) { L::FullLog(text); }, {arg("text")})
      .method("SetLevel", &L::SetLevel, {arg("level")})
      .constant("header", std::string(L::header));
}
// Both flags are read with load(), so a script gets a plain bool snapshot rather than a reference
// to the flag. isDebug also has a setter; initialized is given a getter alone, which keeps scripts
// from marking the bridge as started. EVENT(Pravik, InitRetEvent) adds the pair add_InitRetEvent
// and remove_InitRetEvent.
JASPEL_REFLECT(Pravik) {
  return Class<Pravik>()
      .noConstructor()
      .method("Init", &Pravik::Init)
      .method("OnInitRet", &Pravik::OnInitRet, {arg("json")}) EVENT(Pravik, InitRetEvent)
      .property(
          "isDebug", +[] { return Pravik::isDebug.load(); }, +[](bool on) { Pravik::isDebug = on; })
      .property(
          "initialized", +[] { return Pravik::initialized.load(); })
      .constant("LibName", std::string(Pravik::LibName));
}
// GetConfig is a template, and a script cannot instantiate one at run time, so each supported type
// is bound separately under the same name: bool, std::string and int32_t. A request for int32_t
// reaches &M::GetConfig<int32_t>. Another type, such as double, has no binding until it gets its
// own genericMethod line here.
JASPEL_REFLECT(PravikTools) {
  using M = PravikTools;
  // The list of arg names follows the order of the C++ parameters, and the compiler does not
  // compare the two. When a parameter is added, removed or moved in PravikTools, change the list
  // in the same step, or the names will describe the wrong positions.
  return Class<M>()
      .noConstructor()
      .method("IsAppInstalled", &M::IsAppInstalled, {arg("channel"), arg("extra")})
      .method("OpenDeepLink", &M::OpenDeepLink, {arg("link")})
      .method("ConvertShortUrl", &M::ConvertShortUrl, {arg("url"), arg("typeMark")})
      .method("GetFreeFlowInfo", &M::GetFreeFlowInfo, {arg("key"), arg("extra")})
      .method("OpenSevrinWebView", &M::OpenSevrinWebView, {arg("jsonStr")})
      .method("ReportSevrin", &M::ReportSevrin, {arg("serialNumber")})
      .method("ShowRatingAlert", &M::ShowRatingAlert)
      .method("GetConfigChannel", &M::GetConfigChannel)
      .method("UpdateConfig", &M::UpdateConfig, {arg("configsDic")})
      .method("SetLanguage", &M::SetLanguage, {arg("lang")})
      .method("SetRegion", &M::SetRegion, {arg("country"), arg("province"), arg("city")})
      .genericMethod<bool>("GetConfig", &M::GetConfig<bool>, {arg("key"), arg("defValue")})
      .genericMethod<std::string>("GetConfig", &M::GetConfig<std::string>, {arg("key"), arg("defValue")})
      .genericMethod<int32_t>("GetConfig", &M::GetConfig<int32_t>, {arg("key"), arg("defValue")})
          EVENT(M, ToolsRetEvent) EVENT(M, ToolsFreeFlowRetEvent) HANDLER(M, OnToolsRet) HANDLER(M, OnToolsFreeFlowRet);
}
// Unlike the modules marked noConstructor, this one has a default constructor, so scripts can
// create instances. The on...Event methods at the end of the chain are the ones flagged Virtual.
// Their names differ from the handlers' by little more than the first letter: OnLoginRet takes the
// argument json, while onLoginRetEvent takes ret.
JASPEL_REFLECT(PravikLogin) {
  using M = PravikLogin;
  // Shared by Login, ChannelPermissionAuth, Bind, Connect, Check and CheckLogin, which take the
  // same four arguments in this order. If one of those signatures changes, give that method its
  // own list, because an edit here alters all six. Logout and CheckUniversalLink have no
  // permissions argument and so spell out their own.
  const std::vector<Arg> four = {arg("channel"), arg("permissions"), arg("subChannel"), arg("extraJson")};
  // Used by EnginexEditorLogin and EnginexEditorConnect. Here methodId comes before channel, so
  // this list is not a shortened form of the one above.
  const std::vector<Arg> editor = {arg("methodId"), arg("channel"), arg("subChannel")};
  return Class<M>()
      .ctor<>()
      .method("Login", &M::Login, four)
      .method("ChannelPermissionAuth", &M::ChannelPermissionAuth, four)
      .method("CheckUniversalLink", &M::CheckUniversalLink, {arg("channel"), arg("subChannel"), arg("extraJson")})
      .method("Logout", &M::Logout, {arg("channel"), arg("subChannel"), arg("channelOnly")})
      .method("Bind", &M::Bind, four)
      .method("CanBind", &M::CanBind, {arg("channel"), arg("channelInfo"), arg("extraJson")})
      .method("Connect", &M::Connect, four)
      .method("Unconnect", &M::Unconnect, {arg("channel")})
      .method("GetConnectRet", &M::GetConnectRet)
      .method("GetLoginRet", &M::GetLoginRet)
      .method("AutoLogin", &M::AutoLogin)
      .method("SwitchUser", &M::SwitchUser, {arg("useLaunchUser")})
      .method("QueryUserInfo", &M::QueryUserInfo)
      .method("LoginWithConfirmCode", &M::LoginWithConfirmCode,
              {arg("actionType"), arg("confirmcode"), arg("extraJson")})
      .method("ResetGuest", &M::ResetGuest)
      .method("LoginUI", &M::LoginUI, {arg("extraJson")})
      .method("BindUI", &M::BindUI, {arg("extraJson")})
      .method("Check", &M::Check, four)
      .method("CheckLogin", &M::CheckLogin, four)
      .method("BindWithConfirmCode", &M::BindWithConfirmCode, {arg("confirmCode"), arg("channelID"), arg("extraJson")})
      .method("GetWakeUpLoginRet", &M::GetWakeUpLoginRet)
      .method("ClearWakeUpLoginRet", &M::ClearWakeUpLoginRet)
      .method("EnginexEditorLogin", &M::EnginexEditorLogin, editor)
      .method("EnginexEditorConnect", &M::EnginexEditorConnect, editor)
      .method("EnginexEditorLogout", &M::EnginexEditorLogout) HANDLER(M, OnLoginRet) HANDLER(M, OnLoginBaseRet)
          HANDLER(M, OnConnectRet) EVENT(M, LoginBaseRetEvent) EVENT(M, LoginRetEvent) EVENT(M, ConnectRetEvent)
      .method("onLoginBaseRetEvent", &M::onLoginBaseRetEvent, {arg("ret")}, Virtual)
      .method("onLoginRetEvent", &M::onLoginRetEvent, {arg("ret")}, Virtual)
      .method("onConnectRetEvent", &M::onConnectRetEvent, {arg("ret")}, Virtual);
}
// Each operation begins with channel and ends with langType, areaCode, extraJson, but the middle
// varies, so a list cannot be copied from one to another. RequestVerifyCode has codeType before
// accountType, while GetVerifyCodeStatus has accountType, verifyCode, then codeType. ResetPassword
// puts password and oldPassword ahead of accountType. In Modify, which takes thirteen arguments,
// the names ending in Modify sit between the plain ones: verifyCodeModify follows verifyCode
// directly, but accountModify comes only after password.
JASPEL_REFLECT(PravikAccount) {
  using M = PravikAccount;
  // Constructible like PravikLogin, and for the same pattern: one handler taking json, one event
  // pair, and one Virtual method taking ret.
  return Class<M>()
      .ctor<>()
      .method("RequestVerifyCode", &M::RequestVerifyCode,
              {arg("channel"), arg("account"), arg("codeType"), arg("accountType"), arg("langType"), arg("areaCode"),
               arg("extraJson")})
      .method("ResetPassword", &M::ResetPassword,
              {arg("channel"), arg("verifyType"), arg("account"), arg("password"), arg("oldPassword"),
               arg("accountType"), arg("verifyCode"), arg("langType"), arg("areaCode"), arg("extraJson")})
      .method("Modify", &M::Modify,
              {arg("channel"), arg("verifyType"), arg("account"), arg("accountType"), arg("verifyCode"),
               arg("verifyCodeModify"), arg("password"), arg("accountModify"), arg("accountTypeModify"),
               arg("areaCodeModify"), arg("langType"), arg("areaCode"), arg("extraJson")})
      .method("GetRegisterStatus", &M::GetRegisterStatus,
              {arg("channel"), arg("account"), arg("accountType"), arg("langType"), arg("areaCode"), arg("extraJson")})
      .method("GetVerifyCodeStatus", &M::GetVerifyCodeStatus,
              {arg("channel"), arg("account"), arg("accountType"), arg("verifyCode"), arg("codeType"), arg("langType"),
               arg("areaCode"), arg("extraJson")})
      .method("GetReceiveEmail", &M::GetReceiveEmail,
              {arg("channel"), arg("account"), arg("accountType"), arg("langType"), arg("areaCode"), arg("extraJson")})
      .method("VerifyPassword", &M::VerifyPassword,
              {arg("channel"), arg("account"), arg("password"), arg("accountType"), arg("langType"), arg("areaCode"),
               arg("extraJson")}) HANDLER(M, OnAccountRet) EVENT(M, AccountEvent)
      .method("onAccountEvent", &M::onAccountEvent, {arg("ret")}, Virtual);
}
// Share, SendMessage and AddFriend take info first and channel second, the reverse of modules such
// as PravikPush, where channel leads. Event names reach scripts letter for letter, so the second
// pair is add_QuereyFriendEvent and remove_QuereyFriendEvent; changing the spelling in C++ would
// break scripts that subscribe by that name.
JASPEL_REFLECT(PravikFriend) {
  using M = PravikFriend;
  return Class<M>()
      .noConstructor()
      .method("Share", &M::Share, {arg("info"), arg("channel")})
      .method("SendMessage", &M::SendMessage, {arg("info"), arg("channel")})
      .method("AddFriend", &M::AddFriend, {arg("info"), arg("channel")})
      .method("QueryFriends", &M::QueryFriends,
              {arg("page"), arg("count"), arg("isInGame"), arg("channel"), arg("subChannel"), arg("extraJson")})
          HANDLER(M, OnFriendMessage) HANDLER(M, OnFriendQueryFriend) EVENT(M, FriendRetEvent)
              EVENT(M, QuereyFriendEvent);
}
// Identifier order differs between operations. BindGroup and JoinGroup take unionID, zoneID,
// roleID, groupID, whereas CreateGroup places unionName and roleName before zoneID, and
// UnbindGroup places unionName there. SendGroupMessage takes the message first and unionID last.
// Check the list of the operation at hand rather than a neighbour's.
JASPEL_REFLECT(PravikGroup) {
  using M = PravikGroup;
  return Class<M>()
      .noConstructor()
      .method("CreateGroup", &M::CreateGroup,
              {arg("unionID"), arg("unionName"), arg("roleName"), arg("zoneID"), arg("roleID"), arg("extraJson")})
      .method("BindGroup", &M::BindGroup,
              {arg("unionID"), arg("zoneID"), arg("roleID"), arg("groupID"), arg("groupName"), arg("extraJson")})
      .method("GetGroupList", &M::GetGroupList)
      .method("GetGroupState", &M::GetGroupState, {arg("unionID"), arg("zoneID"), arg("extraJson")})
      .method("JoinGroup", &M::JoinGroup,
              {arg("unionID"), arg("zoneID"), arg("roleID"), arg("groupID"), arg("extraJson")})
      .method("UnbindGroup", &M::UnbindGroup,
              {arg("unionID"), arg("unionName"), arg("zoneID"), arg("roleID"), arg("extraJson")})
      .method("RemindToBindGroup", &M::RemindToBindGroup,
              {arg("unionID"), arg("zoneID"), arg("roleID"), arg("roleName"), arg("leaderOpenID"), arg("leaderRoleID"),
               arg("extraJson")})
      .method("SendGroupMessage", &M::SendGroupMessage, {arg("groupMessage"), arg("unionID")})
      .method("GetGroupRelation", &M::GetGroupRelation, {arg("targetID"), arg("extraJson")}) HANDLER(M, OnGroupRet)
          EVENT(M, GroupRetEvent);
}
JASPEL_REFLECT(PravikNotice) {
  using M = PravikNotice;
  return Class<M>().noConstructor().method("LoadNoticeData", &M::LoadNoticeData,
                                           {arg("noticeGroup"), arg("language"), arg("region"), arg("partition"),
                                            arg("extraJson")}) HANDLER(M, OnNoticeRet) EVENT(M, NoticeRetEvent);
}
// Two handlers and two event pairs, whose names do not match one for one: there is OnPushRet but
// no PushRetEvent, and the second event is PushNotificationEvent. Each operation takes channel as
// its first argument.
JASPEL_REFLECT(PravikPush) {
  using M = PravikPush;
  return Class<M>()
      .noConstructor()
      .method("RegisterPush", &M::RegisterPush, {arg("channel"), arg("account")})
      .method("UnregisterPush", &M::UnregisterPush, {arg("channel")})
      .method("SetTag", &M::SetTag, {arg("channel"), arg("tag")})
      .method("DeleteTag", &M::DeleteTag, {arg("channel"), arg("tag")})
      .method("AddLocalNotification", &M::AddLocalNotification, {arg("channel"), arg("localNotification")})
      .method("ClearLocalNotifications", &M::ClearLocalNotifications, {arg("channel")})
      .method("SetAccount", &M::SetAccount, {arg("channel"), arg("account")})
      .method("DeleteAccount", &M::DeleteAccount, {arg("channel"), arg("account")}) HANDLER(M, OnPushBaseRet)
          HANDLER(M, OnPushRet) EVENT(M, PushBaseRetEvent) EVENT(M, PushNotificationEvent);
}
JASPEL_REFLECT(PravikWebView) {
  using M = PravikWebView;
  // Shared by OpenGameDataAuthCenter and OpenDeleteAccountUrl. OpenUrl cannot use it: it has
  // isUseURLEcode between isFullScreen and extraJson, and isBrowser after extraJson, so its last
  // argument is not the JSON text.
  const std::vector<Arg> page = {arg("url"), arg("screenType"), arg("isFullScreen"), arg("extraJson")};
  // SetPosition sets place and size together here (x, y, width, height), while PravikQvView splits
  // them into SetPosition and SetSize. A script moved from one view to the other must change its
  // calls accordingly.
  return Class<M>()
      .noConstructor()
      .method("OpenUrl", &M::OpenUrl,
              {arg("url"), arg("screenType"), arg("isFullScreen"), arg("isUseURLEcode"), arg("extraJson"),
               arg("isBrowser")})
      .method("SetPosition", &M::SetPosition, {arg("x"), arg("y"), arg("width"), arg("height")})
      .method("SetVisibility", &M::SetVisibility, {arg("visibility")})
      .method("OpenOktraCenter", &M::OpenOktraCenter,
              {arg("gameName"), arg("actChannelId"), arg("zoneId"), arg("platformId"), arg("partitionId"),
               arg("roleId"), arg("screenType"), arg("extraJson")})
      .method("OpenGameDataAuthCenter", &M::OpenGameDataAuthCenter, page)
      .method("OpenDeleteAccountUrl", &M::OpenDeleteAccountUrl, page)
      .method("GetEncodeUrl", &M::GetEncodeUrl, {arg("url")})
      .method("CallJS", &M::CallJS, {arg("jsonJsParam")})
      .method("Close", &M::Close) HANDLER(M, OnWebViewRet) EVENT(M, WebViewRetEvent);
}
// Every operation except CreateQvView takes viewId first, so scripts address one view among
// several. PravikQvViewRet carries a ViewId as well, which lets a subscriber to QvViewRetEvent
// tell views apart.
JASPEL_REFLECT(PravikQvView) {
  using M = PravikQvView;
  return Class<M>()
      .noConstructor()
      .method("CreateQvView", &M::CreateQvView)
      .method("AddView", &M::AddView, {arg("viewId")})
      .method("RemoveView", &M::RemoveView, {arg("viewId")})
      .method("LoadUrl", &M::LoadUrl, {arg("viewId"), arg("url")})
      .method("SetPosition", &M::SetPosition, {arg("viewId"), arg("left"), arg("top")})
      .method("SetSize", &M::SetSize, {arg("viewId"), arg("width"), arg("height")})
      .method("SetVisibility", &M::SetVisibility, {arg("viewId"), arg("visible")})
      .method("IsVisible", &M::IsVisible, {arg("viewId")}) HANDLER(M, OnQvViewRet) EVENT(M, QvViewRetEvent);
}
// There is no viewId here, unlike PravikQvView; the result record PravikQvVMRet has a RequestId
// instead.
JASPEL_REFLECT(PravikQvVM) {
  return Class<PravikQvVM>().noConstructor().method("OpenUrl", &PravikQvVM::OpenUrl, {arg("url")})
      HANDLER(PravikQvVM, OnQvVMRet) EVENT(PravikQvVM, QvVMRetEvent);
}
// This module has neither handler nor event, so scripts have nothing to subscribe to here. Its
// Init takes a channel and is separate from Pravik's Init, which takes no argument.
JASPEL_REFLECT(PravikReport) {
  using M = PravikReport;
  return Class<M>()
      .noConstructor()
      .method("Init", &M::Init, {arg("channel")})
      .method("ReportEvent", &M::ReportEvent,
              {arg("eventName"), arg("paramsDic"), arg("spChannels"), arg("isRealTime")})
      .method("SetPushToken", &M::SetPushToken, {arg("pushToken")})
      .method("GetInstanceID", &M::GetInstanceID, {arg("channel")})
      .method("EnablePluginReport", &M::EnablePluginReport, {arg("channels"), arg("enable")});
}
// Two names are easy to confuse: SetCouldCollectSensitiveInfo takes the couldCollect flag, while
// SetCollectSensitiveInfo takes a JSON text, as SetSensitiveInfo does.
JASPEL_REFLECT(PravikSensitive) {
  using M = PravikSensitive;
  return Class<M>()
      .noConstructor()
      .method("SetCouldCollectSensitiveInfo", &M::SetCouldCollectSensitiveInfo, {arg("couldCollect")})
      .method("SetSensitiveInfo", &M::SetSensitiveInfo, {arg("jsonInfo")})
      .method("SetCollectSensitiveInfo", &M::SetCollectSensitiveInfo, {arg("jsonInfo")});
}
// The four requests take no arguments, and their outcomes are spread over four handlers and four
// event pairs. The names pair up except for OnLBSBaseRet, whose nearest event is LBSRetEvent.
// Location, relation and IP results each have their own record and callback shape in
// PravikReflection.cpp.
JASPEL_REFLECT(PravikLBS) {
  using M = PravikLBS;
  return Class<M>()
      .noConstructor()
      .method("GetLocation", &M::GetLocation)
      .method("ClearLocation", &M::ClearLocation)
      .method("GetNearby", &M::GetNearby)
      .method("GetIPInfo", &M::GetIPInfo) HANDLER(M, OnLBSLocationRet) HANDLER(M, OnLBSBaseRet)
          HANDLER(M, OnLBSRelationRet) HANDLER(M, OnLBSIPInfoRet) EVENT(M, LBSLocationRetEvent)
              EVENT(M, LBSRelationRetEvent) EVENT(M, LBSIPInfoRetEvent) EVENT(M, LBSRetEvent);
}
// Here channel and extraJson close every argument list, after the operation's own values: SetScore
// takes board, score, channel, extraJson. No record specific to games is declared in
// PravikReflection.cpp.
JASPEL_REFLECT(PravikGame) {
  using M = PravikGame;
  return Class<M>()
      .noConstructor()
      .method("Setup", &M::Setup, {arg("channel"), arg("extraJson")})
      .method("ShowLeaderBoard", &M::ShowLeaderBoard, {arg("board"), arg("channel"), arg("extraJson")})
      .method("SetScore", &M::SetScore, {arg("board"), arg("score"), arg("channel"), arg("extraJson")})
      .method("ShowAchievement", &M::ShowAchievement, {arg("channel"), arg("extraJson")})
      .method("UnlockAchievement", &M::UnlockAchievement,
              {arg("achieve"), arg("count"), arg("channel"), arg("extraJson")})
      .method("GetAchievement", &M::GetAchievement, {arg("channel"), arg("extraJson")})
      .method("GetLeaderBoard", &M::GetLeaderBoard, {arg("board"), arg("channel"), arg("extraJson")})
          HANDLER(M, OnGameRet) EVENT(M, GameBaseRetEvent);
}
// A single entry selects the operation by text, so adding an extension needs no new binding here.
// PravikExtendRet exposes Channel and ExtendMethodName, by which a subscriber can match a result
// to its call.
JASPEL_REFLECT(PravikExtend) {
  return Class<PravikExtend>().noConstructor().method("Invoke", &PravikExtend::Invoke,
                                                      {arg("channel"), arg("extendMethodName"), arg("paramsJson")})
      HANDLER(PravikExtend, OnExtendRet) EVENT(PravikExtend, ExtendRetEvent);
}
// There is no EVENT line here because crash subscribers run where scripts cannot; do not add one
// for symmetry with the other modules. The two OnCrashCallback entries use lambdas instead of
// HANDLER, which pins the parameter to Text and, as a lambda's deduced return type is never a
// reference, hands the result back by value.
JASPEL_REFLECT(PravikCrash) {
  using M = PravikCrash;
  return Class<M>()
      .noConstructor()
      .method("LogInfo", &M::LogInfo, {arg("level"), arg("tag"), arg("log")})
      .method("SetUserValue", &M::SetUserValue, {arg("k"), arg("v")})
      .method("SetUserId", &M::SetUserId, {arg("userId")})
      .method("ReportException", &M::ReportException,
              {arg("type"), arg("exceptionName"), arg("exceptionMsg"), arg("exceptionStack"), arg("extInfo")})
      .method("CloseCrashReport", &M::CloseCrashReport)
      .method("SetCrashCallback", &M::SetCrashCallback)
      .method("InitCrash", &M::InitCrash)
      .method("SetAutoReportLogLevel", &M::SetAutoReportLogLevel, {arg("level")})
      .method("OnCrashCallbackData", +[](const Text& json) { return M::OnCrashCallbackData(json); }, {arg("json")})
      .method("OnCrashCallbackMessage", +[](const Text& json) { return M::OnCrashCallbackMessage(json); },
              {arg("json")});
}
