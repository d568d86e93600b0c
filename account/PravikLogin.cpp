/*
 * Carries login, binding and connection requests to the native adapters and brings results back.
 * Request methods return nothing: they hand a label, a log text, an adapter and its arguments to
 * the bridge's call helpers. Results arrive separately as JSON at OnLoginRet, OnLoginBaseRet and
 * OnConnectRet, each bound to one event, so a caller listens on an event instead of waiting for
 * the call. GetConnectRet, GetLoginRet and SwitchUser are synchronous and return an answer
 * directly, while the wake-up login result is fetched from PravikMessageCenter.
 */
#include "account/PravikLogin.h"

#include "account/PravikMessageCenter.h"
#include "account/PravikNative.h"

namespace Nubrex::Pravik {

// Built once, on the first call. Fetching the base list through its function ensures that it
// exists before Extend copies it, whatever order the program's statics start in. Base fields come
// first, so Fill sets them before the login fields. A member absent from this list is neither read
// nor written.
const JsonFields& PravikLoginRet::MappedFields() {
  using R = PravikLoginRet;
  // Keys are matched letter for letter, so "pfKey" keeps its capital and "channelid" has no
  // underscore. The two names may differ altogether: {"first":true} reaches FirstLogin, which
  // JsonDict writes under "FirstLogin" and EnginexJsonDict under "first".
  static const JsonFields f =
      Extend(PravikBaseRet::MappedFields(),
             {
                 Field(&R::OpenId, "OpenId", "openid"),
                 Field(&R::Token, "Token", "token"),
                 Field(&R::TokenExpire, "TokenExpire", "token_expire_time"),
                 Field(&R::FirstLogin, "FirstLogin", "first"),
                 Field(&R::RegChannelDis, "RegChannelDis", "reg_channel_dis"),
                 Field(&R::UserName, "UserName", "user_name"),
                 Field(&R::Gender, "Gender", "gender"),
                 Field(&R::Birthdate, "Birthdate", "birthdate"),
                 Field(&R::PictureUrl, "PictureUrl", "picture_url"),
                 Field(&R::Pf, "Pf", "pf"),
                 Field(&R::PfKey, "PfKey", "pfKey"),
                 Field(&R::RealNameAuth, "RealNameAuth", "need_name_auth"),
                 Field(&R::ChannelId, "ChannelId", "channelid"),
                 Field(&R::Channel, "Channel", "channel"),
                 Field(&R::ChannelInfo, "ChannelInfo", "channel_info"),
                 Field(&R::ConfirmCode, "ConfirmCode", "confirm_code"),
                 Field(&R::ConfirmCodeExpireTime, "ConfirmCodeExpireTime", "confirm_code_expire_time"),
                 Field(&R::BindList, "BindList", "bind_list"),
             });
  return f;
}

PRAVIK_EVENT_STORE(PravikLogin, PravikBaseRet, LoginBaseRetEvent)
PRAVIK_EVENT_STORE(PravikLogin, PravikLoginRet, LoginRetEvent)
PRAVIK_EVENT_STORE(PravikLogin, PravikLoginRet, ConnectRetEvent)

void PravikLogin::Login(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) {
  PRAVIK_OP("Login",
            Line("login channel= ", channel, " permissions=", permissions, " subChannel=", subChannel,
                 " extraJson=", extraJson),
            loginAdapter, channel, permissions, subChannel, extraJson);
}
void PravikLogin::ChannelPermissionAuth(const Text& channel, const Text& permissions, const Text& subChannel,
                                        const Text& extraJson) {
  PRAVIK_OP("ChannelPermissionAuth",
            Line("channelPermissionAuth channel= ", channel, " permissions=", permissions, " subChannel=", subChannel,
                 " extraJson=", extraJson),
            channelPermissionAuthAdapter, channel, permissions, subChannel, extraJson);
}
void PravikLogin::CheckUniversalLink(const Text& channel, const Text& subChannel, const Text& extraJson) {
  Guarded("CheckUniversalLink unknown error = ", [&] {
    PravikLog::Log(Line("CheckUniversalLink channel= ", channel, " subChannel=", subChannel, " extraJson=", extraJson));
    PRAVIK_NATIVE(checkUniversalLinkAdapter, channel, subChannel, extraJson);
  });
}
void PravikLogin::Logout(const Text& channel, const Text& subChannel, bool channelOnly) {
  PRAVIK_OP("Logout", Line("Logout channel=", channel, " subChannel=", subChannel, " channelOnly=", channelOnly),
            logoutAdapter, channel, subChannel, channelOnly);
}
void PravikLogin::Bind(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) {
  PRAVIK_OP("Bind",
            Line("Bind channel=", channel, " permissions=", permissions, " subChannel=", subChannel,
                 " extraJson=", extraJson),
            bindAdapter, channel, permissions, subChannel, extraJson);
}
void PravikLogin::CanBind(const Text& channel, const Text& channelInfo, const Text& extraJson) {
  PRAVIK_OP("CanBind", Line("CanBind channel=", channel, " channelInfo=", channelInfo, " extraJson=", extraJson),
            canBindAdapter, channel, channelInfo, extraJson);
}
void PravikLogin::Connect(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) {
  PRAVIK_OP("Connect",
            Line("connect channel= ", channel, " permissions=", permissions, " subChannel=", subChannel,
                 " extraJson=", extraJson),
            connectAdapter, channel, permissions, subChannel, extraJson);
}
void PravikLogin::Unconnect(const Text& channel) {
  PRAVIK_OP("unconnect", Line("unconnect channel= ", channel), unconnectAdapter, channel);
}

namespace {
// A synchronous result: the native text, logged, as a record; null for no text.
template <class F>
std::shared_ptr<PravikLoginRet> SyncRet(const char* label, F&& call) {
  // The empty shared_ptr is handed over as the fallback result. The lambda names its return type
  // because its two returns, nullptr and a shared_ptr, would not deduce to one type.
  return GuardedResult(Head(label), std::shared_ptr<PravikLoginRet>(), [&]() -> std::shared_ptr<PravikLoginRet> {
    const Text json = call();
    LogResult(std::string(label) + " retJson= ", json);
    // Stops here because filling a record from an absent or empty text throws ArgumentNull,
    // whereas having no result is an ordinary answer and becomes null.
    if (!json || json->empty()) return nullptr;
    return std::make_shared<PravikLoginRet>(json);
  });
}
}  // namespace

std::shared_ptr<PravikLoginRet> PravikLogin::GetConnectRet() {
  // The native call is wrapped in a lambda so that it runs inside SyncRet's guard; as a plain
  // argument it would run before the guard was entered.
  return SyncRet("GetConnectRet", [] { return PRAVIK_NATIVE(getConnectRetAdapter); });
}
std::shared_ptr<PravikLoginRet> PravikLogin::GetLoginRet() {
  return SyncRet("GetLoginRet", [] { return PRAVIK_NATIVE(getLoginRetAdapter); });
}
void PravikLogin::AutoLogin() { PRAVIK_OP("AutoLogin", "AutoLogin", autoLoginAdapter); }
bool PravikLogin::SwitchUser(bool useLaunchUser) {
  return GuardedResult(Head("SwitchUser"), false, [&] {
    PravikLog::Log(Line("SwitchUser useLaunchUser=", useLaunchUser));
    // The native answer is compared with 0, so any other value counts as true. False is also the
    // fallback given to GuardedResult, so it does not by itself tell a refusal from a failed call.
    return PRAVIK_NATIVE(switchUserAdapter, useLaunchUser) != 0;
  });
}
void PravikLogin::QueryUserInfo() { PRAVIK_OP("QueryUserInfo", "QueryUserInfo", queryUserInfoAdapter); }
void PravikLogin::LoginWithConfirmCode(int32_t actionType, const Text& confirmcode, const Text& extraJson) {
  // The adapter takes actionType ahead of the code, whereas BindWithConfirmCode passes the code
  // first and the channel number second.
  PRAVIK_OP("LoginWithConfirmCode",
            Line("LoginWithConfirmCode confirmcode= ", confirmcode, " actionType", actionType, " extraJson", extraJson),
            loginWithConfirmcodeAdapter, actionType, confirmcode, extraJson);
}
void PravikLogin::ResetGuest() { PRAVIK_OP("ResetGuest", "ResetGuest Account", resetGuestAdapter); }
// Only a fixed text is given for the log, so extraJson does not show in it; BindUI, Check and
// CheckLogin treat their arguments the same way.
void PravikLogin::LoginUI(const Text& extraJson) { PRAVIK_OP("LoginUI", "LoginUI", loginUIAdapter, extraJson); }
void PravikLogin::BindUI(const Text& extraJson) { PRAVIK_OP("BindUI", "BindUI", bindUIAdapter, extraJson); }
void PravikLogin::Check(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson) {
  PRAVIK_OP("Check", "Check", checkAdapter, channel, permissions, subChannel, extraJson);
}
void PravikLogin::CheckLogin(const Text& channel, const Text& permissions, const Text& subChannel,
                             const Text& extraJson) {
  PRAVIK_OP("CheckLogin", "CheckLogin", checkLoginAdapter, channel, permissions, subChannel, extraJson);
}
void PravikLogin::BindWithConfirmCode(const Text& confirmCode, int32_t channelID, const Text& extraJson) {
  PRAVIK_OP("BindWithConfirmCode", "BindWithConfirmCode", bindWithConfirmCodeAdapter, confirmCode, channelID,
            extraJson);
}
std::shared_ptr<PravikLoginRet> PravikLogin::GetWakeUpLoginRet() {
  // Read from PravikMessageCenter rather than through an adapter, and with no guard here, so an
  // exception raised there reaches the caller.
  return PravikMessageCenter::Instance()->GetWakeUpLoginRet();
}
void PravikLogin::ClearWakeUpLoginRet() { PravikMessageCenter::Instance()->ClearWakeUpLoginRet(); }

void PravikLogin::OnLoginRet(const Text& json) {
  // The label, the event and the last text must name the same result kind; with the wrong event,
  // subscribers waiting for a login would miss it.
  Deliver("OnLoginRet json= ", json, LoginRetEvent(), "No callback for LoginRetEvent !");
}
void PravikLogin::OnLoginBaseRet(const Text& json) {
  Deliver("OnLoginBaseRet json= ", json, LoginBaseRetEvent(), "No callback for LoginBaseRetEvent !");
}
void PravikLogin::OnConnectRet(const Text& json) {
  Deliver("OnConnectRet json= ", json, ConnectRetEvent(), "No callback for ConnectRetEvent !");
}

// Takes a finished record, so no JSON is parsed. It raises the same event as OnLoginBaseRet, and
// the two methods below pair with OnLoginRet and OnConnectRet in the same way.
void PravikLogin::onLoginBaseRetEvent(std::shared_ptr<PravikBaseRet> ret) { Raise(LoginBaseRetEvent(), ret); }
void PravikLogin::onLoginRetEvent(std::shared_ptr<PravikLoginRet> ret) { Raise(LoginRetEvent(), ret); }
void PravikLogin::onConnectRetEvent(std::shared_ptr<PravikLoginRet> ret) { Raise(ConnectRetEvent(), ret); }

}  // namespace Nubrex::Pravik
