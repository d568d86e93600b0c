// The script utilities and the payment facade as scripts reach them by name.
#include "account/AppUtils.h"
#include "account/LoginWrapper.h"
#include "core/binding/Binder.h"

using namespace Jaspel::bind;
using namespace VozIrarozari;

// Lists what scripts can reach of GameUtils. The names are strings, so renaming a C++ method
// leaves the script name as it was, and a new method stays unreachable until it gets an entry.
// BezierSmartControls has none: scripts get its effect through DoBezierSmart.
JASPEL_REFLECT(GameUtils) {
  using M = GameUtils;
  // With no constructor, scripts get the object through Inst, which returns the singleton's
  // address instead of a copy. GetUIN_JS needs that object, being the one non-static method in the
  // list. The unary plus turns the lambda into a plain function pointer.
  return Class<M>()
      .noConstructor()
      .property("Inst", +[] { return &M::Inst(); })
      .method("GetUIN_JS", &M::GetUIN_JS)
      .method("WriteLog_JS", &M::WriteLog_JS, {arg("text")})
      .method("IssuePluginEvent", &M::IssuePluginEvent, {arg("eventID")})
      .method("OnGLIssuePluginEvent", &M::OnGLIssuePluginEvent, {arg("eventID")})
      .method("EnginexObjectValid", &M::EnginexObjectValid, {arg("obj")})
      .method("GetVelmireCode", &M::GetVelmireCode, {arg("jsonString")})
      .method("IsDeviceMuted", &M::IsDeviceMuted)
      .method("SaveImageToGallery", &M::SaveImageToGallery, {arg("path"), arg("callback"), arg("callbackShowTip")})
      .method("GetRigmotionAnimationTime", &M::GetRigmotionAnimationTime, {arg("go")})
      .method("PlayChatRigmotion", &M::PlayChatRigmotion, {arg("go"), arg("playCount")})
      .method("StopChatRigmotion", &M::StopChatRigmotion, {arg("go")})
      .method("DoBezier", &M::DoBezier,
              {arg("own"), arg("start"), arg("c0"), arg("c1"), arg("end"), arg("duration"), arg("callback")})
      .method("DoBezierSmart", &M::DoBezierSmart,
              {arg("own"), arg("start"), arg("end"), arg("radialLen"), arg("duration"), arg("callback")});
}

// The methods here are static, so there is no Inst entry although the class is a singleton.
// CaculateInfo is not listed, which leaves GetCryptoStr and its platform variants as the script's
// way to the account text.
JASPEL_REFLECT(CryptoHelper) {
  using M = CryptoHelper;
  return Class<M>()
      .noConstructor()
      .method("GetCryptoStr", &M::GetCryptoStr)
      .method("GetCryptoStr4Android", &M::GetCryptoStr4Android)
      .method("GetCryptoStr4Iphone", &M::GetCryptoStr4Iphone)
      .method("URLEncode", &M::URLEncode, {arg("url")})
      .method("URLDecode", &M::URLDecode, {arg("url")})
      .method("IsURLEncoded", &M::IsURLEncoded, {arg("input")});
}

// The iOS checks are registered beside the activity's checks, so a script can call either set
// without testing the platform first; the iOS ones answer -1.
JASPEL_REFLECT(EnginexAuthorize) {
  using M = EnginexAuthorize;
  return Class<M>()
      .noConstructor()
      .method("CheckLocationPremission", &M::CheckLocationPremission)
      .method("CheckRecordAudioPremission", &M::CheckRecordAudioPremission)
      .method("CheckCameraPremission", &M::CheckCameraPremission)
      .method("CheckExternalStoragePremission", &M::CheckExternalStoragePremission)
      .method("OpenAppSetting", &M::OpenAppSetting)
      .method("CheckIOSPhotoLibrary", &M::CheckIOSPhotoLibrary)
      .method("CheckIOSLocation", &M::CheckIOSLocation)
      .method("CheckIOSCamera", &M::CheckIOSCamera)
      .method("CheckIOSAudio", &M::CheckIOSAudio)
      .method("IOSOpenURL", &M::IOSOpenURL, {arg("url")});
}

// Scripts must call Initialize before Pay. The session fields and ResetForTest have no entry, so a
// script changes the session only by calling Initialize.
JASPEL_REFLECT(MobilePay) {
  using M = MobilePay;
  // The name goodId is given only here, since the C++ parameter of GetCurrencyCode is unnamed.
  return Class<M>()
      .noConstructor()
      .method("Initialize", &M::Initialize)
      .method("Pay", &M::Pay, {arg("goodsTokenUrl"), arg("payCallback")})
      .method("GetCurrencyCode", &M::GetCurrencyCode, {arg("goodId")});
}

// The C++ parameters are unnamed, so the argument names number, price and callback exist only in
// this list.
JASPEL_REFLECT(PayWrapper) {
  using M = PayWrapper;
  return Class<M>()
      .noConstructor()
      .method("ExchangeDou", &M::ExchangeDou, {arg("number"), arg("callback")})
      .method("XYuanGou", &M::XYuanGou, {arg("price"), arg("callback")});
}

// The fields are bound directly to the struct's members. A script works on the object that
// GetLoginInfo made for it, so writing a field does not change the logged-in account.
JASPEL_REFLECT(LoginInfo) {
  using M = LoginInfo;
  // AdaterAccountType is a method in C++ but a property to scripts; the member wrapper hands the
  // lambda the object it is read from. It has no setter here, so AccountType is the field to
  // write.
  return Class<M>()
      .noConstructor()
      .field("OpenId", &M::OpenId)
      .field("OpenKey", &M::OpenKey)
      .field("AccountType", &M::AccountType)
      .field("ClientType", &M::ClientType)
      .field("Pf", &M::Pf)
      .field("PfKey", &M::PfKey)
      .field("PayToken", &M::PayToken)
      .field("accessToken", &M::accessToken)
      .property("AdaterAccountType", member(+[](M* m) { return m->AdaterAccountType(); }));
}

// The login entry points by script name. Argument names are listed in the order of the C++
// parameters and must follow it when a signature changes. Spellings such as callbacl and
// isUseURLEcode are part of the registered names.
JASPEL_REFLECT(LoginWrapper) {
  using M = LoginWrapper;
  // GetLoginInfo goes through a lambda that puts the returned account into a new shared object.
  // Each call thus gives the script its own snapshot, which stays valid as long as it is held but
  // does not follow a later login.
  return Class<M>()
      .noConstructor()
      .method("AppInit", &M::AppInit, {arg("loginBaseRetEvent"), arg("version"), arg("getLog")})
      .method("LoginPravik", &M::LoginPravik, {arg("ChannelName"), arg("callback")})
      .method("LoginWithQRCodePravik", &M::LoginWithQRCodePravik, {arg("ChannelName"), arg("callback")})
      .method("LogoutPravik", &M::LogoutPravik)
      .method("AutoLogin", &M::AutoLogin, {arg("callback")})
      .method("CanAutoLogin", &M::CanAutoLogin)
      .method("SetLoginNeedSelectAccount", &M::SetLoginNeedSelectAccount, {arg("value")})
      .method("PravikSwitchUser", &M::PravikSwitchUser, {arg("useLaunchUser"), arg("callback"), arg("channel")})
      .method("GetLoginInfo", +[] { return std::make_shared<LoginInfo>(LoginWrapper::GetLoginInfo()); })
      .method("GetAccountType", &M::GetAccountType)
      .method("GetToken", &M::GetToken)
      .method("getGameHallOpenId", &M::getGameHallOpenId)
      .method("getGameHallAccessToken", &M::getGameHallAccessToken)
      .method("getGameHallPlat", &M::getGameHallPlat)
      .method("AppQuit", &M::AppQuit)
      .method("IsEditor", &M::IsEditor)
      .method("GetPopupNoticeBeforeLogin", &M::GetPopupNoticeBeforeLogin)
      .method("SetPravikSensitive", &M::SetPravikSensitive)
      .method("InitFaultrey", &M::InitFaultrey)
      .method("InitRVG_Kinesa", &M::InitRVG_Kinesa)
      .method("CollectDeviceInfo", &M::CollectDeviceInfo)
      .method("GetCurChannelID", &M::GetCurChannelID)
      .method("GetAppVersion", &M::GetAppVersion)
      .method("IsZunoInstall", &M::IsZunoInstall)
      .method("IsKRInstall", &M::IsKRInstall)
      .method("ReportException", &M::ReportException,
              {arg("type"), arg("exceptionName"), arg("exceptionMsg"), arg("exceptionStack")})
      .method("OpenUrl", &M::OpenUrl, {arg("url"), arg("fullScreen")})
      .method("OpenUrlFullScreen", &M::OpenUrlFullScreen, {arg("url"), arg("callback")})
      .method("PravikOpenUrl", &M::PravikOpenUrl,
              {arg("url"), arg("windowScale"), arg("callback"), arg("showToolbar"), arg("isUseURLEcode"),
               arg("orientation")})
      .method("GetEncodeUrl", &M::GetEncodeUrl, {arg("url")})
      .method("WebviewClose", &M::WebviewClose, {arg("callback")})
      .method("Share", &M::Share,
              {arg("type"), arg("strtitle"), arg("strcontent"), arg("thumpath"), arg("strurl"), arg("query"),
               arg("callbacl")});
}
