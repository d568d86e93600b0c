/*
 * Forwards game readings, text queries and haptic commands to the native Kinesa_ functions through
 * one shared KinesaServiceAndroid object. Its constructor asks once whether the service can work,
 * and the answer, kept in IsOK, decides whether a call goes native or ends in a fixed default or
 * no action. Maps and router tuples become JSON text before they are sent, and text answers are
 * copied out of native memory before use. Notices travel the other way: a component on a
 * persistent engine object receives a message and hands its JSON to the registered callback.
 */
#include "reporting/Kinesa.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/SystemInfo.h"
#include "platform/sdk/kinesa.h"
#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"

namespace Nubrex::Kinesa {
namespace {

// A native text result: copied and released; a missing answer is an error for the caller.
std::string Take(char* text) {
  if (!text) throw std::runtime_error("kinesa: the service gave no answer");
  // Copy before the free, as the pointer is dead afterwards. The native side must allocate the
  // text with malloc, because std::free releases it.
  std::string out(text);
  std::free(text);
  return out;
}

// Truncation toward zero, saturating; NaN gives 0.
int32_t TruncateToInt32(float value) {
  if (std::isnan(value)) return 0;
  // The cast below is undefined outside the int32 range, so both ends are caught first. As a
  // float, 2147483647 rounds up to 2147483648; the next float below that is 2147483520, which
  // fits.
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

std::string JsonText(const std::string& s) {
  // Invalid UTF-8 becomes the replacement character instead of making the writer throw, so one bad
  // string does not stop a whole report.
  return cp::secrets::DumpJson(nlohmann::json(s), -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Entries come out in the map's key order, and one without a value is written as an empty string:
// FPS "60" and Scene without a value give {"4":"","5":"60"}.
template <class Map, class KeyText>
std::string Dict2Json(const Map& dict, KeyText keyText) {
  std::string out = "{";
  for (const auto& [key, value] : dict) {
    // Before the first entry the text is just the opening brace, so a length above 1 means a comma
    // is due.
    if (out.size() > 1) out += ',';
    const std::string k = keyText(key);
    out += JsonText(k) + ':' + JsonText(value.value_or(""));
  }
  return out + "}";
}

cp::engine::Ref<KinesaGameComponent>& Scenode() {
  static cp::engine::Ref<KinesaGameComponent> ref;
  return ref;
}

}  // namespace

// Outer whitespace is ignored and one sign is allowed: " +42 " gives 42, while "", "-" and "4x"
// give none. Well-formed digits beyond the range throw instead: "3000000000" fits 64 bits but not
// 32.
std::optional<int32_t> ParseInt32(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  std::size_t i = b;
  if (i < e && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == e) return std::nullopt;
  // std::stoll alone would read "4x" as 4, so every character after the sign is checked first.
  for (std::size_t k = i; k < e; ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
  const long long v = std::stoll(text.substr(b, e - b));  // throws beyond 64 bits: an error for the caller
  if (v < INT32_MIN || v > INT32_MAX) throw std::out_of_range("kinesa: number beyond the 32-bit range: " + text);
  return static_cast<int32_t>(v);
}

std::string convertDict2JsonStr(const GameDataMap& dict) {
  return Dict2Json(dict, [](GameDataKey k) { return std::to_string(static_cast<int32_t>(k)); });
}
std::string convertDict2JsonStr(const TextDataMap& dict) {
  return Dict2Json(dict, [](const std::string& k) { return k; });
}

KinesaGameComponent::KinesaGameComponent() {
  // The handler captures this, so it must not run after the component is gone.
  OnMessage("notifySystemInfo", [this](const std::string& json) { notifySystemInfo(json); });
}

void KinesaGameComponent::notifySystemInfo(const std::string& json) {
  // Without a callback the notice is dropped, not kept for a later one.
  if (kinesaCallback) kinesaCallback->notifySystemInfo(json);
}

KinesaServiceBase& KinesaServiceBase::Instance() {
  static KinesaServiceBase instance;
  return instance;
}

// ---- Android service ----------------------------------------------------------------------------------------

namespace {
std::mutex androidServiceLock;
std::atomic<KinesaServiceAndroid*> androidService{nullptr};  // never destroyed at exit: native threads may still call
}  // namespace

KinesaServiceAndroid& KinesaServiceAndroid::Instance() {
  // Once the object exists, calls return here without taking the lock.
  if (auto* existing = androidService.load()) return *existing;
  std::lock_guard lock(androidServiceLock);
  if (auto* existing = androidService.load()) return *existing;
  auto* made = new KinesaServiceAndroid;
  // Stored only after the constructor has finished, so the unlocked load above cannot see a
  // half-built object.
  androidService.store(made);
  return *made;
}

void KinesaServiceAndroid::ForgetInstance() {
  std::lock_guard lock(androidServiceLock);
  // References obtained earlier from Instance() dangle after this. Samples not yet sent in a batch
  // are lost, while the receiving component held by Scenode() stays.
  delete androidService.exchange(nullptr);
}

// The answer is taken once; a service that starts working later is noticed only after
// ForgetInstance().
KinesaServiceAndroid::KinesaServiceAndroid() : IsOK(Kinesa_CanWork() != 0) {}

int32_t KinesaServiceAndroid::GetVersionCode() { return IsOK ? Kinesa_GetVersionCode() : 0; }
std::string KinesaServiceAndroid::GetVersionName() { return IsOK ? Take(Kinesa_GetVersionName()) : "0.0.0"; }
void KinesaServiceAndroid::EnableLog(bool enable) {
  if (IsOK) Kinesa_EnableLog(enable);
}
void KinesaServiceAndroid::EnableDebugMode() {
  if (IsOK) Kinesa_EnableDebugMode();
}
void KinesaServiceAndroid::Init() {
  if (!IsOK) return;
  Kinesa_UpdateGameInfoSS("GPU", cp::engine::SystemInfo::Graphics().deviceName.c_str());
  Kinesa_InitEnginex();
}
void KinesaServiceAndroid::RegisterCallback(std::shared_ptr<IKinesaCallback> callback) {
  if (!IsOK) return;
  // One receiver: a second registration replaces the callback instead of adding an object nobody messages.
  auto* component = Scenode().Get();
  if (!component) {
    auto* node = cp::engine::Scenode::Create("KinesaScenode");
    component = node->AddComponent<KinesaGameComponent>();
    cp::engine::DontDestroyOnLoad(node);
    Scenode() = cp::engine::Ref<KinesaGameComponent>(component);
  }
  // Set before the native registration, so that a notice arriving straight after it already finds
  // its receiver.
  component->kinesaCallback = std::move(callback);
  Kinesa_RegisterCallback();
}
void KinesaServiceAndroid::UpdateGameFps(float value) {
  if (!IsOK) return;
  // The distance is to the previous sample, not to the last value sent. For 60, 57, 54, 48 the
  // steps from the initial 0 are 60, 3, 3 and 6, so only 60 and 48 go out at once.
  const float d = std::fabs(value - lastFps);
  lastFps = value;
  if (d >= 5.0f) Kinesa_UpdateGameInfoII(static_cast<int32_t>(GameDataKey::FPS), TruncateToInt32(value));
  // Every sample also joins the batch, whether or not it was sent singly. The fifth fills the
  // array, sends it and resets the count, which keeps the next index within 0 to 4.
  fpsArr[static_cast<std::size_t>(fpsCount++)] = value;
  if (fpsCount == FpsMaxCount) {
    Kinesa_UpdateGameInfoIFL(static_cast<int32_t>(GameDataKey::FPS), fpsArr.data(), FpsMaxCount);
    fpsCount = 0;
  }
}
void KinesaServiceAndroid::UpdateGameLatency(float value) {
  if (!IsOK) return;
  latencyArr[static_cast<std::size_t>(latencyCount++)] = value;
  if (latencyCount == LatencyMaxCount) {
    Kinesa_UpdateGameInfoIFL(static_cast<int32_t>(GameDataKey::NetDelay), latencyArr.data(), LatencyMaxCount);
    latencyCount = 0;
  }
}
void KinesaServiceAndroid::UpdateGameInfo(GameDataKey key, const std::string& value) {
  if (IsOK) Kinesa_UpdateGameInfoIS(static_cast<int32_t>(key), value.c_str());
}
void KinesaServiceAndroid::UpdateGameInfo(int32_t key, const std::string& value) {
  if (IsOK) Kinesa_UpdateGameInfoIS(key, value.c_str());
}
void KinesaServiceAndroid::UpdateGameInfo(int32_t key, int32_t value) {
  if (IsOK) Kinesa_UpdateGameInfoII(key, value);
}
void KinesaServiceAndroid::UpdateGameInfo(int32_t key, float value) {
  if (IsOK) Kinesa_UpdateGameInfoIF(key, value);
}
void KinesaServiceAndroid::UpdateGameInfo(GameDataKey key, int32_t value) {
  if (IsOK) Kinesa_UpdateGameInfoII(static_cast<int32_t>(key), value);
}
void KinesaServiceAndroid::UpdateGameInfo(const GameDataMap* dict) {
  // A null or empty map sends nothing, so the service never gets a bare {} from here.
  if (IsOK && dict && !dict->empty()) UpdateGameInfo(std::string("MultiGameData"), convertDict2JsonStr(*dict));
}
void KinesaServiceAndroid::UpdateGameInfo(const std::string& key, const std::string& value) {
  if (IsOK) Kinesa_UpdateGameInfoSS(key.c_str(), value.c_str());
}
void KinesaServiceAndroid::UpdateGameInfo(const std::string& key, const TextDataMap* dict) {
  if (IsOK && dict && !dict->empty()) UpdateGameInfo(key, convertDict2JsonStr(*dict));
}
std::string KinesaServiceAndroid::GetDataFromKinesa(const std::string& key, const std::string& value) {
  std::string answer = IsOK ? Take(Kinesa_GetDataFromKinesa(key.c_str(), value.c_str())) : "-1";
  // Registered before the caller gets it, so the identifier is already known to the secrets module
  // when it is passed on.
  if (key == "OAID") cp::secrets::Register(answer);
  return answer;
}
std::string KinesaServiceAndroid::CheckDeviceIsReal() { return GetDataFromKinesa("CheckDevice", ""); }
// An answer that is not a number gives -1; one beyond the 32-bit range throws from ParseInt32.
int32_t KinesaServiceAndroid::GetCurrentThreadTid() { return ParseInt32(GetDataFromKinesa("GetTid", "")).value_or(-1); }
std::string KinesaServiceAndroid::GetOptCfgStr() { return GetDataFromKinesa("GetOptCfg", ""); }
void KinesaServiceAndroid::ReportUserInfo(const TextDataMap* dict) {
  // The device ids go to this service as they are; anywhere else they are masked.
  if (dict)
    for (const auto& [key, value] : *dict)
      if (value && cp::secrets::IsSecretKey(key)) cp::secrets::Register(*value);
  // Values are registered above even when the service does not work; a null map passes through
  // here and is ignored by UpdateGameInfo.
  if (IsOK) UpdateGameInfo(std::string("DeviceBind"), dict);
}
void KinesaServiceAndroid::ReportAllFPSInMatch(const std::vector<float>&) {}
int32_t KinesaServiceAndroid::CheckHapticPlayerSupport(HapticPlayerType playerType) {
  const int32_t s = IsOK ? Kinesa_HapticSupport() : -1;
  // Switches on the number because two enumerators share the value 1 and could not both be case
  // labels.
  switch (static_cast<int32_t>(playerType)) {
    case 1: return s == -1 ? -1 : 0;
    // Native answers 1 and 3 both mean support here, -1 is passed on, and others such as 2 give 0.
    case 3: return s == 1 || s == 3 ? 1 : s == -1 ? -1 : 0;
    default: return 0;
  }
}
int32_t KinesaServiceAndroid::CheckHapticAmplitudeSupport() { return IsOK ? Kinesa_HapticAmplitudeSupport() : -1; }
void KinesaServiceAndroid::SetCurrentHapticPlayerType(HapticPlayerType playerType) {
  if (IsOK) UpdateGameInfo(std::string("UseNonRichTap"), std::string(playerType == HapticPlayerType::AndroidPatternPlayer ? "1" : "0"));
}
void KinesaServiceAndroid::HapticPlay(const std::string& heJson, int32_t loop, int32_t interval, int32_t amplitude) {
  if (IsOK) Kinesa_HapticPlay(heJson.c_str(), loop, interval, amplitude);
}
void KinesaServiceAndroid::HapticPlayWithFile(const std::string& heFilePath, int32_t loop, int32_t interval,
                                              int32_t amplitude) {
  if (IsOK) Kinesa_HapticPlayWithFile(heFilePath.c_str(), loop, interval, amplitude);
}
void KinesaServiceAndroid::HapticStop() {
  if (IsOK) Kinesa_HapticStop();
}

IKinesaService& KinesaHelper::getPlatformService() { return KinesaServiceAndroid::Instance(); }

// ---- network helper -----------------------------------------------------------------------------------------

std::string KinesaNetworkHelper::GetClientIp(LocalIPType iPType) {
  // Indexed by the enum's number, so the order must follow LocalIPType. A value outside 0 to 3 is
  // sent as its decimal text, for example 7 as "7".
  static constexpr const char* kNames[] = {"CELLULAR_IPV4", "CELLULAR_IPV6", "WIFI_IPV4", "WIFI_IPV6"};
  const auto v = static_cast<int32_t>(iPType);
  return KinesaHelper::GetDataFromKinesa("ClientIP", v >= 0 && v <= 3 ? kNames[v] : std::to_string(v));
}
int32_t KinesaNetworkHelper::CheckRouterIsSupported() {
  return ParseInt32(KinesaHelper::GetDataFromKinesa("RouterSupport", "")).value_or(-1);
}
void KinesaNetworkHelper::FreshRouterIpTuples(const std::vector<RouterAccIpTuple>& accTupleList) {
  KinesaHelper::UpdateGameInfo(std::string("FreshIpTuples"), ConvertIpTuples2Json(accTupleList));
}
std::string KinesaNetworkHelper::ConvertIpTuples2Json(const std::vector<RouterAccIpTuple>& accTupleList) {
  // ordered_json keeps the fields in the order written here, where plain json would sort them by
  // name. An empty list gives {"tuples":[]}.
  nlohmann::ordered_json tuples = nlohmann::ordered_json::array();
  for (const auto& t : accTupleList)
    tuples.push_back({{"server_ip", t.serverIp},
                      {"server_port", t.serverPort},
                      {"client_ip", t.clientIp},
                      {"client_port", t.clientPort},
                      {"protocol", static_cast<int32_t>(t.protocol)},
                      {"mode", 0}});
  return cp::secrets::DumpJson(nlohmann::ordered_json{{"tuples", tuples}}, -1, ' ', false,
                               nlohmann::json::error_handler_t::replace);
}
void KinesaNetworkHelper::ReleaseRouterIpTuples() {
  // The key alone carries the request; the value is empty.
  KinesaHelper::UpdateGameInfo(std::string("ReleaseIpTuples"), std::string());
}
void KinesaNetworkHelper::UpdateGameLatency(float latency) { KinesaHelper::UpdateGameLatency(latency); }
void KinesaNetworkHelper::FreshLatencyInMatchForRouter(const std::string& data) {
  KinesaHelper::UpdateGameInfo(std::string("FreshLatencyInMatch"), data);
}
void KinesaNetworkHelper::ReportAllLatencyInMatch(const std::string& data) {
  KinesaHelper::UpdateGameInfo(std::string("ReportAllLatencyInMatch"), data);
}

}  // namespace Nubrex::Kinesa
