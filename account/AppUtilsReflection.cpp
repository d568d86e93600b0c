// The script utilities and the payment facade as scripts reach them by name.
#include "account/AppUtils.h"
#include "core/binding/Binder.h"

using namespace Jaspel::bind;
using namespace VozIrarozari;

JASPEL_REFLECT(GameUtils) {
  using M = GameUtils;
  return Class<M>()
      .noConstructor()
      .property("Inst", +[] { return &M::Inst(); })
      .method("GetUIN_JS", &M::GetUIN_JS)
      .method("WriteLog_JS", &M::WriteLog_JS, {arg("text")})
      .method("IssuePluginEvent", &M::IssuePluginEvent, {arg("eventID")})
      .method("EnginexObjectValid", &M::EnginexObjectValid, {arg("obj")})
      .method("GetVelmireCode", &M::GetVelmireCode, {arg("jsonString")})
      .method("IsDeviceMuted", &M::IsDeviceMuted);
}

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

JASPEL_REFLECT(MobilePay) {
  using M = MobilePay;
  return Class<M>()
      .noConstructor()
      .method("Initialize", &M::Initialize)
      .method("Pay", &M::Pay, {arg("goodsTokenUrl"), arg("payCallback")})
      .method("GetCurrencyCode", &M::GetCurrencyCode, {arg("goodId")});
}

JASPEL_REFLECT(PayWrapper) {
  using M = PayWrapper;
  return Class<M>()
      .noConstructor()
      .method("ExchangeDou", &M::ExchangeDou, {arg("number"), arg("callback")})
      .method("XYuanGou", &M::XYuanGou, {arg("price"), arg("callback")});
}
