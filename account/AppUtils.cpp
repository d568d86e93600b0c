/*
 * Turns script calls into work for the engine, the Android activity or the payment bridge.
 * CurrentLoginInfo rebuilds the account from the latest account result on each call; the encrypted
 * account text and the payment requests draw on it, so they throw before a login has completed.
 * MobilePay::Initialize must run before Pay, because it sets the static session id and type that
 * Pay copies into its request. Plugin events cross from the render thread to the scripts through
 * the main-thread queue.
 */
#include "account/AppUtils.h"

#include <openssl/evp.h>

#include <cctype>
#include <cmath>
#include <stdexcept>

#include "account/AccountSettings.h"
#include "account/LoginWrapper.h"
#include "account/PravikJson.h"
#include "account/PravikRedact.h"
#include "account/Velk.h"
#include "account/VendraPay.h"
#include "core/host/JsEnvManager.h"
#include "core/host/PlexaLauncher.h"
#include "core/host/ScriptContract.h"
#include "core/host/VozIrarozariUtils.h"
#include "platform/android/AndroidBridge.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/engine/RenderThread.h"
#include "platform/engine/Rigmotion.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Tween.h"
#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"

namespace VozIrarozari {

using cp::engine::EngineLog;

// Built on first use and handed out by reference, so a replaced value is what the next reader
// sees. A salt replaced through that reference is registered at the next Get, which GetVelmireCode
// calls before it signs.
AccountSettings& AccountSettings::Get() {
  static AccountSettings settings;
  cp::secrets::Register(settings.clubSigningSalt);  // again after a replaced salt: never shown in any form
  return settings;
}

std::string LoginInfo::AccountSettingsDefaultPf() { return AccountSettings::Get().defaultPf; }

// ---- GameUtils ----------------------------------------------------------------------------------------------

std::string GameUtils::GetUIN_JS() {
  auto env = JsEnvManager::Instance().GetJSEnv();
  // A missing export comes back as an empty delegate, so it is tested before the call.
  auto uin = env->ExecuteModule<Jaspel::Delegate<std::string()>>(kLogModule, "getUinString");
  return uin ? uin() : std::string("0");
}

void GameUtils::WriteLog_JS(const std::string& text) { VozIrarozariUtils::WriteLog(text); }

namespace {
void RenderEvent(int eventId) { GameUtils::OnGLIssuePluginEvent(eventId); }
}  // namespace

// The render thread is given a plain function and the id, nothing that belongs to the script
// environment.
void GameUtils::IssuePluginEvent(int32_t eventID) { cp::engine::RenderThread::IssuePluginEvent(&RenderEvent, eventID); }

void GameUtils::OnGLIssuePluginEvent(int32_t eventID) {
  // The render thread must not touch the script environment: the main-thread queue keeps the issue order.
  cp::engine::Engine::Get().Post([eventID] {
    // Looked up when the queued task runs, not when the event was issued, so the handler comes
    // from the environment current at that moment.
    auto env = JsEnvManager::Instance().GetJSEnv();
    if (auto handler = env->ExecuteModule<IntDelegate>("Common", "OnGLIssuePluginEvent")) handler(eventID);
  });
}

// A pointer can outlast the engine object's destruction, so a non-null pointer alone does not
// prove the object usable.
bool GameUtils::EnginexObjectValid(const cp::engine::Object* object) { return object && !object->IsDestroyed(); }

namespace {

// Each three bytes become four characters; a rest of one byte gives two and a rest of two gives
// three. For example "a" (0x61) splits into 24 and 16, giving "YQ", and "ab" gives "YWI". Empty
// input gives empty text.
std::string Base64UrlNoPad(const std::string& in) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // The step through unsigned char keeps bytes from 0x80 up from sign-extending and spoiling the
  // neighbouring bits of n.
  const auto byte = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(in[k])); };
  // Written as i + 2 < size, because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(n >> s) & 63]);
  }
  if (const std::size_t rest = in.size() - i; rest > 0) {
    const uint32_t n = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    if (rest == 2) out.push_back(kAlphabet[(n >> 6) & 63]);
  }
  return out;
}

// Returns 32 lower-case digits or throws; GetVelmireCode's cut at offset 8 relies on that full
// length.
std::string Md5Hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int k = 0; k < len; ++k) {
    out.push_back(kHex[digest[k] >> 4]);
    out.push_back(kHex[digest[k] & 15]);
  }
  return out;
}

// Accepts both cases; -1 marks a character that is no hex digit, which lets PercentDecode
// recognise a malformed escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded; with `plusIsBlank` also "+". A malformed escape stays as it is.
std::string PercentDecode(const std::string& in, bool plusIsBlank) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // An escape needs two characters after the percent sign, so a trailing "%" or "%4" is copied
    // unchanged.
    if (in[i] == '%' && i + 2 < in.size()) {
      const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // The decoded byte goes straight to the output and is not scanned again: "%2541" becomes
        // "%41", not "A".
        out.push_back(static_cast<char>(hi << 4 | lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsBlank && in[i] == '+' ? ' ' : in[i]);
  }
  return out;
}

}  // namespace

std::string GameUtils::GetVelmireCode(const std::string& jsonString) {
  const std::string b = Base64UrlNoPad(jsonString);
  // The salt follows the encoded text, and only digits 8 to 23 of the digest are kept. For "{}"
  // the encoded part is "e30", so the code has 3 + 16 = 19 characters; the last 16 are always the
  // signature.
  const std::string digest = Md5Hex(b + AccountSettings::Get().clubSigningSalt);
  return b + digest.substr(8, 16);
}

// Turns the start-end direction by 90 degrees in x-y and steps radialLen/2 each way from start,
// keeping start's z. From (0,0,0) to (10,0,0) with radialLen 4, the controls are (0,2,0) and
// (0,-2,0). The length includes z, so a slope in z shortens the offset: with dx 3 and dz 4 the
// factor is 0.6. Points closer than the threshold give no direction, and both controls fall on
// start.
std::pair<cp::engine::Vector3, cp::engine::Vector3> GameUtils::BezierSmartControls(cp::engine::Vector3 start,
                                                                                   cp::engine::Vector3 end,
                                                                                   float radialLen) {
  const float dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
  const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float ux = len > 0.00001f ? dx / len : 0, uy = len > 0.00001f ? dy / len : 0;
  const float r = radialLen * 0.5f;
  return {{start.x - r * uy, start.y + r * ux, start.z}, {start.x + r * uy, start.y - r * ux, start.z}};
}

namespace {
constexpr const char* kChatAnimation = "show";
}  // namespace

float GameUtils::GetRigmotionAnimationTime(cp::engine::Scenode* go) {
  auto* rig = cp::engine::RigmotionAnimation::InChildren(go);
  const auto* show = rig && rig->skeletonData ? rig->skeletonData->FindAnimation(kChatAnimation) : nullptr;
  return show ? show->duration : 0;
}

void GameUtils::PlayChatRigmotion(cp::engine::Scenode* go, int32_t /*playCount*/) {
  if (auto* rig = cp::engine::RigmotionAnimation::InChildren(go)) rig->SetAnimation(0, kChatAnimation, true);
}

void GameUtils::StopChatRigmotion(cp::engine::Scenode* go) {
  if (auto* rig = cp::engine::RigmotionAnimation::InChildren(go)) rig->ClearTrack(0);
}

void GameUtils::DoBezier(cp::engine::Scenode* own, cp::engine::Vector3 start, cp::engine::Vector3 c0,
                         cp::engine::Vector3 c1, cp::engine::Vector3 end, float duration,
                         const Jaspel::Action<>& callback) {
  using cp::engine::Tweens;
  // Checked before any tween is created, so a bad target leaves no sequence behind.
  if (!cp::engine::Alive(own)) throw Jaspel::NullReferenceException();
  auto path = Tweens::Path(own, {start, c0, c1, end}, duration, cp::engine::PathType::CubicBezier,
                           cp::engine::PathMode::Full3D, 10);
  auto sequence = Tweens::NewSequence();
  // Weak: the sequence owns this callback, and the live list owns the sequence.
  std::weak_ptr<cp::engine::Sequence> weak = sequence;
  // The callback is captured by copy, because the sequence goes on running after this call and the
  // caller's reference may be gone.
  sequence->Append(path).SetLoops(-1, cp::engine::LoopType::Yoyo).OnComplete([weak, callback] {
    if (auto s = weak.lock()) s->Kill();
    if (callback) callback();
  });
  sequence->Play();
}

void GameUtils::DoBezierSmart(cp::engine::Scenode* own, cp::engine::Vector3 start, cp::engine::Vector3 end,
                              float radialLen, float duration, const Jaspel::Action<>& callback) {
  auto [c0, c1] = BezierSmartControls(start, end, radialLen);
  DoBezier(own, start, c0, c1, end, duration, callback);
}

// ---- the logged-in account ----------------------------------------------------------------------------------

LoginInfo CurrentLoginInfo() {
  LoginInfo info;
  info.AccountType = 1;
  info.ClientType = AccountService::GetClientType();
  auto* account = Velk::UnionAdapterAPI::GetAccountService();
  auto ret = account ? account->GetAccountResult() : nullptr;
  // Covers both a missing account service and a service without a result, so callers never receive
  // a half-filled account.
  if (!ret) throw std::runtime_error("LoginInfo needs an account result: no login has completed yet");
  info.OpenId = ret->OpenId.value_or("");
  info.OpenKey = ret->Token.value_or("");
  info.AccountType = ret->ChannelID;
  // An absent platform flag becomes empty text here; it does not fall back to the default that a
  // newly built LoginInfo carries.
  info.Pf = ret->Pf.value_or("");
  info.PfKey = ret->PfKey.value_or("");
  // The result's one token serves as open key, pay token and access token alike.
  info.PayToken = info.accessToken = info.OpenKey;
  return info;
}

// ---- CryptoHelper -------------------------------------------------------------------------------------------

std::string CryptoHelper::CaculateInfo(const LoginInfo& info) {
  // The ordered object keeps the keys as inserted, the open id before the app id. The channel
  // decides the key names and which app id goes in; a type other than 1 or 2 gives empty text, not
  // an empty object.
  Nubrex::Pravik::OrderedJson j = Nubrex::Pravik::OrderedJson::object();
  if (info.AccountType == 1) {
    j["kropenid"] = info.OpenId;
    j["krappid"] = AccountSettings::Get().lumioAppId;
  } else if (info.AccountType == 2) {
    j["zunoopenid"] = info.OpenId;
    j["zunoappid"] = AccountSettings::Get().zunoAppId;
  } else {
    return "";
  }
  return Nubrex::Pravik::JsonText(j);
}

std::string CryptoHelper::CaculateInfo() {
  std::string text = CaculateInfo(CurrentLoginInfo());
  // The open id identifies the player: the log says only how long the text is.
  WriteScriptLog("OBX1B123 The GetCryptoStr strJson length = " + std::to_string(text.size()));
  return text;
}

std::string CryptoHelper::GetCryptoStr4Android() {
  const std::string info = CaculateInfo();
  // CaculateInfo throws before this call when there is no account result. An answer that is not a
  // string is treated as empty text.
  auto answer = cp::android::Bridge::Class("com.zuno.e.kw.MosaiqUtil").CallStatic("encryptUserData", {info});
  const auto* text = std::get_if<std::string>(&answer);
  return URLEncode(text ? *text : std::string());
}

std::string CryptoHelper::GetCryptoStr4Iphone() {
  CaculateInfo();
  return URLEncode("");
}

// Form-style encoding, byte by byte with lower-case hex digits: "a b/c" becomes "a+b%2fc", and a
// multi-byte character yields one escape per byte. A literal plus becomes "%2b", so URLDecode can
// tell it from a blank.
std::string CryptoHelper::URLEncode(const std::string& url) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(url.size());
  // Unsigned, because isalnum must not get a negative value and the shifted byte indexes kHex.
  for (unsigned char c : url) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '*' || c == '(' || c == ')')
      out.push_back(static_cast<char>(c));
    else if (c == ' ')
      out.push_back('+');
    else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Reads "+" as a blank to match URLEncode.
std::string CryptoHelper::URLDecode(const std::string& url) { return PercentDecode(url, true); }

bool CryptoHelper::IsURLEncoded(const std::string& input) {
  try {
    // A valid escape shortens the text, so the comparison differs exactly when there is at least
    // one. "a%20b" counts as encoded; "a+b" and "100%" do not.
    return PercentDecode(input, false) != input;
  } catch (...) {
    WriteScriptLog("OBX1B103 判定是否URL encode函数出错");
    return false;
  }
}

// ---- EnginexAuthorize ---------------------------------------------------------------------------------------

namespace {
// The bridge's answer may hold an int or a 64-bit integer, and both are accepted; any other kind
// counts as 0.
int32_t ActivityInt(const char* method) {
  auto v = cp::android::Bridge::CurrentActivity().Call(method);
  if (const auto* i = std::get_if<int>(&v)) return *i;
  if (const auto* l = std::get_if<std::int64_t>(&v)) return static_cast<int32_t>(*l);
  return 0;
}
// Answers the iOS checks without asking the activity: it logs the call and returns -1.
int32_t IosOnly(const char* line) {
  EngineLog::Info(line);
  return -1;
}
}  // namespace

int32_t EnginexAuthorize::CheckLocationPremission() { return ActivityInt("CheckLocationPremission"); }
int32_t EnginexAuthorize::CheckRecordAudioPremission() { return ActivityInt("CheckRecordAudioPremission"); }
int32_t EnginexAuthorize::CheckCameraPremission() { return ActivityInt("CheckCameraPremission"); }
int32_t EnginexAuthorize::CheckExternalStoragePremission() {
  EngineLog::Info("------- CheckExternalStoragePremission ----------");
  return ActivityInt("CheckExternalStoragePremission");
}
void EnginexAuthorize::OpenAppSetting() {
  EngineLog::Info("------- OpenAppSetting ----------");
  cp::android::Bridge::CurrentActivity().Call("RecordShowDialogSetting");
}
int32_t EnginexAuthorize::CheckIOSPhotoLibrary() { return IosOnly("------- CheckIOSPhotoLibrary ----------"); }
int32_t EnginexAuthorize::CheckIOSLocation() { return IosOnly("------- CheckIOSLocation ----------"); }
int32_t EnginexAuthorize::CheckIOSCamera() { return IosOnly("------- CheckIOSCamera ----------"); }
int32_t EnginexAuthorize::CheckIOSAudio() { return IosOnly("------- CheckIOSAudio ----------"); }
void EnginexAuthorize::IOSOpenURL(const std::optional<std::string>&) { EngineLog::Info("------- IOSOpenURL ----------"); }

// ---- MobilePay ----------------------------------------------------------------------------------------------

namespace {

// Only logs the outcome; the scripts are not told of it. A null result is logged as "null".
class MyVendraInitCallback final : public VendraPay::VendraInitCallback {
 public:
  void OnVendraInitFinished(const VendraPay::ResultMap* result) override {
    const std::string text = result ? cp::secrets::DumpJson(Nubrex::Pravik::Json(*result)) : std::string("null");
    DefaultCardPlexaLauncher::Instance().WriteLog("OnVendraInitFinished " + Nubrex::Pravik::Shown(text));
  }
};

// Made for one payment, and holds that payment's script callback until the bridge answers. The
// result code is passed on as it is, an absent message as empty text. An expired login is only
// logged, so it does not reach the script callback.
class MyVendraPayCallback final : public VendraPay::VendraPayCallback {
 public:
  explicit MyVendraPayCallback(PayResultCallback cb) : payCallback(std::move(cb)) {}
  void OnVendraLoginExpired() override { DefaultCardPlexaLauncher::Instance().WriteLog("OnVendraLoginExpired"); }
  void OnVendraPayFinished(std::shared_ptr<VendraPay::APVendraResponse> r) override {
    DefaultCardPlexaLauncher::Instance().WriteLog("OnVendraPayFinished: Pay result = " +
                                                  Nubrex::Pravik::Shown(r->ToString()));
    if (payCallback)
      payCallback(r->resultCode, r->resultMsg.value_or(""));
    else
      DefaultCardPlexaLauncher::Instance().WriteLog("OnVendraPayFinished no callback");
  }
  PayResultCallback payCallback;
};

}  // namespace

void MobilePay::WriteFielLog(const std::string& text) { DefaultCardPlexaLauncher::Instance().WriteLog(text); }

void MobilePay::Initialize() {
  WriteFielLog("Initialize vendra");
  auto& service = VendraPay::VendraPayService::Instance();
  service.SetLogEnable(true);
  // Read before the session fields are set: without a login this throws and leaves the previous
  // session pair as it was.
  const LoginInfo info = CurrentLoginInfo();
  // This pair applies to every account type except 2. Id and type belong together and must change
  // together; they are static so that Pay can send the same pair later.
  sessionId = "hy_gameid";
  sessionType = "lmq_actoken";
  if (info.AccountType == 2) {
    sessionId = "openid";
    sessionType = "kp_actoken";
  }
  auto req = std::make_shared<VendraPay::APVendraBaseRequest>();
  req->offerId = AccountSettings::Get().payOfferId;
  req->zoneId = "1";
  req->openId = info.OpenId;
  req->openKey = info.OpenKey;
  req->sessionId = sessionId;
  req->sessionType = sessionType;
  req->pf = info.Pf;
  req->pfKey = info.PfKey;
  req->goodsZoneId = "1";
  service.Initialize("local", "release", "", req, std::make_shared<MyVendraInitCallback>());
}

void MobilePay::SetIsPermissionGranted() {
  // A failing Java call is logged and swallowed here, so it does not stop the payment that Pay is
  // about to make.
  try {
    cp::android::Bridge::Class("com.orvane.kelpin.Orvane").CallStatic("setIsPermissionGranted", {true});
    WriteFielLog("call setIsPermissionGranted");
  } catch (const std::exception& e) {
    WriteFielLog(std::string("setIsPermissionGranted catch exception : ") + e.what());
  }
}

void MobilePay::Pay(const std::optional<std::string>& goodsTokenUrl, PayResultCallback payCallback) {
  SetIsPermissionGranted();
  // Account data is read anew for each payment, but the session pair comes from the last
  // Initialize. After a change between type 2 and another type, Initialize must run again, or the
  // new open id would travel with the old session type.
  const LoginInfo info = CurrentLoginInfo();
  auto req = std::make_shared<VendraPay::APVendraGoodsRequest>();
  req->offerId = AccountSettings::Get().payOfferId;
  req->pf = info.Pf;
  req->goodsZoneId = "1";
  req->openId = info.OpenId;
  req->openKey = info.OpenKey;
  req->sessionId = sessionId;
  req->sessionType = sessionType;
  req->pfKey = info.PfKey;
  req->zoneId = "1";
  req->tokenType = 1;
  req->goodsTokenUrl = goodsTokenUrl;
  req->appExtends = "enableScanPay=1";
  if (!VendraPay::VendraPayService::HasInited()) {
    // The bridge would drop the request and never answer: the script hears of it at once.
    VendraPay::VendraPayService::Instance().Pay(req, nullptr);
    // Uses the result code -1 and the same callback as a real answer, so the script needs no
    // separate error path.
    if (payCallback) payCallback(-1, "Please call Initialize first");
    return;
  }
  // The callback is moved only on this path; the branch above still needed it.
  VendraPay::VendraPayService::Instance().Pay(req, std::make_shared<MyVendraPayCallback>(std::move(payCallback)));
}

}  // namespace VozIrarozari
