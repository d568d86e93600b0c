#pragma once
// The login module of the account SDK bridge. Each operation logs its call and hands it to one native entry;
// the answers come back through the message centre to the three handlers, which raise the module's events.
#include <memory>
#include <string>

#include "account/PravikBase.h"

namespace Nubrex::Pravik {

class PravikLoginRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikLoginRet)
  Text OpenId;
  Text Token;
  int64_t TokenExpire = 0;
  int32_t FirstLogin = 0;
  Text RegChannelDis;
  Text UserName;
  int32_t Gender = 0;
  Text Birthdate;
  Text PictureUrl;
  Text Pf;
  Text PfKey;
  bool RealNameAuth = false;
  int32_t ChannelId = 0;
  Text Channel;
  Text ChannelInfo;
  Text ConfirmCode;
  int64_t ConfirmCodeExpireTime = 0;
  Text BindList;
};

// Declares a module's static result event NAME of record R with its add_/remove_ pair (a subscriber added with
// add_ is called on the main thread only; scripts subscribe through the reflection, bound to their environment).
#define PRAVIK_EVENT(R, NAME)                                                                            \
  static ::Nubrex::Pravik::PravikRetEvent<R>& NAME();                                                    \
  static void add_##NAME(const ::Nubrex::Pravik::OnPravikRetEventHandler<R>& h) { NAME().AddOnMain(h); } \
  static void remove_##NAME(const ::Nubrex::Pravik::OnPravikRetEventHandler<R>& h) { NAME().Remove(h); }

class PravikLogin {
 public:
  virtual ~PravikLogin() = default;
  PRAVIK_EVENT(PravikBaseRet, LoginBaseRetEvent)
  PRAVIK_EVENT(PravikLoginRet, LoginRetEvent)
  PRAVIK_EVENT(PravikLoginRet, ConnectRetEvent)

  static void Login(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson);
  static void ChannelPermissionAuth(const Text& channel, const Text& permissions, const Text& subChannel,
                                    const Text& extraJson);
  static void CheckUniversalLink(const Text& channel, const Text& subChannel, const Text& extraJson);
  static void Logout(const Text& channel, const Text& subChannel, bool channelOnly);
  static void Bind(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson);
  static void CanBind(const Text& channel, const Text& channelInfo, const Text& extraJson);
  static void Connect(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson);
  static void Unconnect(const Text& channel);
  static std::shared_ptr<PravikLoginRet> GetConnectRet();
  static std::shared_ptr<PravikLoginRet> GetLoginRet();
  static void AutoLogin();
  static bool SwitchUser(bool useLaunchUser);
  static void QueryUserInfo();
  static void LoginWithConfirmCode(int32_t actionType, const Text& confirmcode, const Text& extraJson);
  static void ResetGuest();
  static void LoginUI(const Text& extraJson);
  static void BindUI(const Text& extraJson);
  static void Check(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson);
  static void CheckLogin(const Text& channel, const Text& permissions, const Text& subChannel, const Text& extraJson);
  static void BindWithConfirmCode(const Text& confirmCode, int32_t channelID, const Text& extraJson);
  static std::shared_ptr<PravikLoginRet> GetWakeUpLoginRet();
  static void ClearWakeUpLoginRet();
  // Editor hooks: nothing here.
  static void EnginexEditorLogin(PravikMethodNameID, const Text&, const Text&) {}
  static void EnginexEditorConnect(PravikMethodNameID, const Text&, const Text&) {}
  static void EnginexEditorLogout() {}

  static void OnLoginRet(const Text& json);
  static void OnLoginBaseRet(const Text& json);
  static void OnConnectRet(const Text& json);

  // An instance raises the static events with what it is given.
  virtual void onLoginBaseRetEvent(std::shared_ptr<PravikBaseRet> ret);
  virtual void onLoginRetEvent(std::shared_ptr<PravikLoginRet> ret);
  virtual void onConnectRetEvent(std::shared_ptr<PravikLoginRet> ret);
};

}  // namespace Nubrex::Pravik
