#pragma once
// The script utilities and the payment facade: the account info for the advertising SDK and URL encoding, the
// permission checks of the app's activity, the render-thread plugin event, the club code, and payments through
// the payment bridge for the logged-in account.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/binding/Delegate.h"
#include "core/host/Singleton.h"
#include "platform/engine/Math.h"

namespace cp::engine {
class Object;
class Scenode;
}

namespace VozIrarozari {

using PayResultCallback = Jaspel::Action<int32_t, std::string>;
// A callback of one object argument: the invitation share's (unused) and the share service's result event (the
// boxed int32 result code).
using ShareDelegate = Jaspel::Action<Jaspel::HostObject>;
using IntDelegate = Jaspel::Action<int32_t>;

class GameUtils : public SingletonBase<GameUtils> {
 public:
  // The script's user number ("DirIvuZIV" "getUinString"), "0" when the script does not offer it.
  std::string GetUIN_JS();
  // The script log ("DirIvuZIV" "writeLog"), no launch check; dropped when the script has no such export.
  static void WriteLog_JS(const std::string& text);

  // Runs OnGLIssuePluginEvent on the render thread, which hands the id to the main thread.
  static void IssuePluginEvent(int32_t eventID);
  // The render thread's entry: only hands eventID over; on the main thread, in issue order, the script's
  // "Common" "OnGLIssuePluginEvent" gets it.
  static void OnGLIssuePluginEvent(int32_t eventID);
  static bool EnginexObjectValid(const cp::engine::Object* object);
  // URL-safe Base64 of the JSON text without padding, then 16 hex digits of its signature with the club's salt.
  static std::string GetVelmireCode(const std::string& jsonString);
  static bool IsDeviceMuted() { return false; }

  enum class GallerySaveRetID : int32_t { success = 0, savefail = 1, noexist = 2, deny = 3 };
  // Asks for the gallery permission when needed (callbackShowTip before asking), then stores the image at path
  // (beneath the data or temporary folder) in the gallery; lives with the share service.
  static void SaveImageToGallery(const std::string& path, Jaspel::Action<int32_t, std::string> callback,
                                 Jaspel::Action<> callbackShowTip);
  // The two control points of DoBezierSmart: at radialLen/2 from start, on both sides of start-end in x-y.
  static std::pair<cp::engine::Vector3, cp::engine::Vector3> BezierSmartControls(cp::engine::Vector3 start,
                                                                                 cp::engine::Vector3 end,
                                                                                 float radialLen);

  // The chat emotes' skeletal animation: the first one on go or below it, inactive objects included.
  // The length in seconds of its animation "show"; 0 without such a component or animation.
  static float GetRigmotionAnimationTime(cp::engine::Scenode* go);
  // "show" on track 0, looping (playCount is not used); nothing without a component.
  static void PlayChatRigmotion(cp::engine::Scenode* go, int32_t playCount);
  static void StopChatRigmotion(cp::engine::Scenode* go);

  // Moves own's position along the cubic Bezier start, c0, c1, end in `duration` seconds and back, without end.
  // The sequence would call `callback` when it completes, which endless loops never do: it runs until own is
  // destroyed. A null or destroyed own is a null-reference error.
  static void DoBezier(cp::engine::Scenode* own, cp::engine::Vector3 start, cp::engine::Vector3 c0,
                       cp::engine::Vector3 c1, cp::engine::Vector3 end, float duration,
                       const Jaspel::Action<>& callback);
  // DoBezier with the control points of BezierSmartControls.
  static void DoBezierSmart(cp::engine::Scenode* own, cp::engine::Vector3 start, cp::engine::Vector3 end,
                            float radialLen, float duration, const Jaspel::Action<>& callback);
};

// What the account layer knows of the logged-in account; built anew on every request.
struct LoginInfo {
  std::string OpenId;
  std::string OpenKey;
  int32_t AccountType = 2;
  int32_t ClientType = 64;
  std::string Pf = AccountSettingsDefaultPf();
  std::string PfKey;
  std::string PayToken;
  std::string accessToken;
  int32_t AdaterAccountType() const { return AccountType; }

  static std::string AccountSettingsDefaultPf();
};

class CryptoHelper : public SingletonBase<CryptoHelper> {
 public:
  static std::string GetCryptoStr() { return GetCryptoStr4Android(); }
  static std::string GetCryptoStr4Android();
  static std::string GetCryptoStr4Iphone();
  static std::string URLEncode(const std::string& url);
  static std::string URLDecode(const std::string& url);
  static bool IsURLEncoded(const std::string& input);
  // The account-info JSON for `info` (public for the account layer's tests; the scripts never see it whole).
  static std::string CaculateInfo(const LoginInfo& info);

 private:
  static std::string CaculateInfo();
};

class EnginexAuthorize {
 public:
  static int32_t CheckLocationPremission();
  static int32_t CheckRecordAudioPremission();
  static int32_t CheckCameraPremission();
  static int32_t CheckExternalStoragePremission();
  static void OpenAppSetting();
  static int32_t CheckIOSPhotoLibrary();
  static int32_t CheckIOSLocation();
  static int32_t CheckIOSCamera();
  static int32_t CheckIOSAudio();
  static void IOSOpenURL(const std::optional<std::string>& url);
};

class MobilePay {
 public:
  static void Initialize();
  static void Pay(const std::optional<std::string>& goodsTokenUrl, PayResultCallback payCallback);
  static std::string GetCurrencyCode(const std::optional<std::string>&) { return "USD"; }

  static inline std::optional<std::string> sessionId;
  static inline std::optional<std::string> sessionType;

  // Test control: back to no session.
  static void ResetForTest() { sessionId.reset(), sessionType.reset(); }

 private:
  static void SetIsPermissionGranted();
  static void WriteFielLog(const std::string& text);
};

class PayWrapper {
 public:
  static void ExchangeDou(int32_t, Jaspel::Action<int32_t, int32_t, int32_t>) {}
  static void XYuanGou(int32_t, Jaspel::Action<int32_t, int32_t, int32_t>) {}
};

// The logged-in account as the account service builds it; throws when no account result exists yet.
LoginInfo CurrentLoginInfo();

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::GameUtils, "VozIrarozari.GameUtils");
JASPEL_CLASS(VozIrarozari::CryptoHelper, "VozIrarozari.CryptoHelper");
JASPEL_CLASS(VozIrarozari::EnginexAuthorize, "VozIrarozari.EnginexAuthorize");
JASPEL_CLASS(VozIrarozari::MobilePay, "VozIrarozari.MobilePay");
JASPEL_CLASS(VozIrarozari::PayWrapper, "VozIrarozari.PayWrapper");
