// The account service of the unified account adapter as scripts reach it through the reflection path (its
// interface and implementation; the rest is in VelkReflection.cpp and VelkServicesReflection.cpp).
#include "account/VelkServiceDeclarations.h"

using namespace Jaspel::bind;
using namespace Velk;
using namespace Velk::Pravik;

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
// Ties the service name to the class that implements it. The line has no semicolon, so the macro
// must expand to a complete declaration, and it has to stay at namespace scope. Keep it below the
// using-directives and the member list, so that the names it is given, and the list itself, are
// already declared. Method and argument strings in that list are separate from the C++ names:
// renaming a C++ method means changing its &I:: part, while changing the string changes the
// registered name. Spellings differ between entries, as in confirmcode and confirmCode, so copy
// them exactly.
SERVICE(AccountService, PravikAccountService)
