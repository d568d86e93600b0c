/*
 * Passes payment requests to a Java helper class and brings its answers back to the callers'
 * callbacks. A request stores its callback in the slot for its kind, turns the record into JSON,
 * registers the secrets in it, logs it masked and calls the helper through ClassCall. An answer
 * enters at SendToEngine, reaches the CallBackUtils component as an engine message and goes on to
 * the service method paired with that message name, which looks in the slot. Requests that check
 * mHasInited need Initialize first; Close removes the service with its slots and the component.
 * Some requests end here with a log line saying Android does not support them.
 */
#include "account/VendraPay.h"

#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "account/PravikRedact.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scenode.h"
#include "platform/sdk/vendra.h"
#include "platform/secrets/Secrets.h"

namespace VendraPay {

using cp::engine::EngineLog;
using Nubrex::Pravik::Extend;
using Nubrex::Pravik::Field;
using Nubrex::Pravik::JsonFields;

namespace {

// The level is a threshold: with Error (3) set, a Warning (2) is dropped because 3 <= 2 is false,
// and with Log (1) set all three severities pass.
bool Writes(ULog::Level severity) { return ULog::level.load() <= severity; }

// Requests and answers carry the account's keys and tokens: logs show them masked, the wire keeps them.
using Nubrex::Pravik::Shown;
std::string Flag(bool b) { return b ? "True" : "False"; }

// The helper answers on its own thread; the engine delivers each message on the main thread.
void SendToEngine(const char* objectName, const char* method, const char* text) {
  // Without a target or a method the message is dropped silently. A null text still goes out, as
  // an empty string, so an answer method reached this way gets a Text that holds a value, perhaps
  // an empty one.
  if (!objectName || !method) return;
  cp::engine::Engine::Get().SendMessage(objectName, method, text ? text : "");
}

// One call into the helper class: a missing class is logged at `missingLevel`, an error of the step is caught.
template <class F>
void ClassCall(const char* label, F&& call, ULog::Level missingLevel = ULog::Level::Log) {
  // The try covers the availability check as well as the call. Only exceptions derived from
  // std::exception stop here. The caller is not told of a failure: it goes on as if the call had
  // worked, and a callback stored before it stays in its slot.
  try {
    if (!VendraHelper_Available()) {
      const std::string line = std::string(label) + " Cannot get Java helper class";
      // Error is the only value treated apart; any other goes out as a plain log line. At the
      // starting level, Error, that plain line is filtered, so a missing class shows up only after
      // logging has been turned on.
      missingLevel == ULog::Level::Error ? ULog::LogError(line) : ULog::Log(line);
      return;
    }
    call();
  } catch (const std::exception& e) {
    ULog::LogError(std::string(label) + " Catch exception : " + e.what());
  }
}

// Null stands for a missing text and keeps it apart from an empty one. The pointer belongs to t
// and is good only while t lives unchanged, so t must be a variable that outlasts the helper call.
const char* C(const Text& t) { return t ? t->c_str() : nullptr; }

// An answer read as a map: a text that is not a JSON object gives none.
std::optional<ResultMap> AsMap(const Text& json) {
  if (!json) return std::nullopt;
  auto v = Nubrex::Pravik::ReadJson(*json);
  // Valid JSON of another kind gives none too: "5" or "[]" ends here, while "{}" goes on and
  // yields an empty map. Callbacks can therefore tell an unusable answer (null) from an empty one.
  if (!v || !v->is_object()) return std::nullopt;
  return v->get<ResultMap>();
}

// The shared path of the answers that are handed over as a map and answer one request each.
template <class Slot, class F>
void DeliverMap(Slot& slot, const Text& json, F&& call) {
  // With nobody waiting, the answer is dropped without being parsed.
  if (!slot) return;
  // The slot is emptied before the call so that the callback may start a new request of the same
  // kind: its new callback then lands in a free slot and is not wiped afterwards. A repeated
  // answer finds the slot empty and does nothing.
  auto cb = std::move(slot);
  auto map = AsMap(json);
  // The map is a local of this function, so a callback has to copy whatever it wants to keep.
  call(*cb, map ? &*map : nullptr);
}

}  // namespace

void ULog::Log(std::string_view text) {
  // Masking runs on the text alone and only for a line that is written. The caller has built the
  // whole string by then, even when the line is dropped here.
  if (Writes(Level::Log)) EngineLog::Info(std::string(header).append(cp::secrets::Mask(text)));
}
void ULog::LogWarning(std::string_view text) {
  if (Writes(Level::Warning)) EngineLog::Warning(std::string(header).append(cp::secrets::Mask(text)));
}
void ULog::LogError(std::string_view text) {
  if (Writes(Level::Error)) EngineLog::Error(std::string(header).append(cp::secrets::Mask(text)));
}

// ---- records ------------------------------------------------------------------------------------------------

#define VF(R, M) Field(&R::M, #M, #M)

// VF passes the member's name as both texts, so VF(R, offerId) becomes Field(&R::offerId,
// "offerId", "offerId"). Renaming a member therefore renames its JSON key, and a member left out
// of the list does not travel: acctType is such a one.
const JsonFields& APVendraBaseRequest::MappedFields() {
  using R = APVendraBaseRequest;
  // Built on the first call and shared by all later ones, including the lists of the derived
  // requests.
  static const JsonFields f = {
      VF(R, offerId),       VF(R, openId),        VF(R, openKey),
      VF(R, zoneId),        VF(R, sessionId),     VF(R, sessionType),
      VF(R, pf),            VF(R, pfKey),         VF(R, goodsZoneId),
      VF(R, productId),     VF(R, payItem),       VF(R, saveValue),
      VF(R, appExtends),    VF(R, channelExtras), VF(R, productList),
      VF(R, currencyType),  VF(R, country),       VF(R, payChannel),
      VF(R, stopPaymentAfterReproviding),         VF(R, useOrderTransparentMode),
      VF(R, quantity),      VF(R, timeoutLimit),  VF(R, extras),
      VF(R, mobileInfo),    VF(R, mobileInfoLen)};
  return f;
}
// This request adds no fields; the helper tells it from the base by the type name sent along.
const JsonFields& APVendraGameRequest::MappedFields() { return APVendraBaseRequest::MappedFields(); }
const JsonFields& APVendraGoodsRequest::MappedFields() {
  using R = APVendraGoodsRequest;
  // The base list is fetched through its function and not from a global, so it is sure to exist
  // when this static is built, whichever record is used first.
  static const JsonFields f = Extend(APVendraBaseRequest::MappedFields(), {VF(R, tokenType), VF(R, goodsTokenUrl),
                                                                           VF(R, developerPayload), VF(R, isReceiptMode)});
  return f;
}
const JsonFields& APVendraMonthRequest::MappedFields() {
  using R = APVendraMonthRequest;
  static const JsonFields f = Extend(APVendraBaseRequest::MappedFields(),
                                     {VF(R, serviceCode), VF(R, serviceName), VF(R, serviceType), VF(R, autoPay)});
  return f;
}
// No fields of its own either: it shares the month list, which already extends the base one, so
// serviceCode and autoPay are mapped for it too.
const JsonFields& APVendraSubscribeRequest::MappedFields() { return APVendraMonthRequest::MappedFields(); }
const JsonFields& APVendraResponse::MappedFields() {
  using R = APVendraResponse;
  // These are the keys of the helper's answer, in the members' own spelling, resultInerCode
  // included; a respelt member would look for another key.
  static const JsonFields f = {VF(R, resultCode),  VF(R, resultInerCode), VF(R, realSaveNum), VF(R, payChannel),
                               VF(R, resultMsg),   VF(R, appExtends),     VF(R, reqType),     VF(R, payReserve1),
                               VF(R, payReserve2), VF(R, payReserve3)};
  return f;
}
const JsonFields& APVendraGetInfoResult::MappedFields() {
  using R = APVendraGetInfoResult;
  static const JsonFields f = {VF(R, type), VF(R, ret)};
  return f;
}

#undef VF

// ---- the component singleton --------------------------------------------------------------------------------

template <class T>
void Singleton<T>::Forget() {
  {
    std::lock_guard lock(_lock);
    // The whole scene object goes, with whatever else is attached to it, and not just the
    // component.
    if (T* live = _instance.Get()) cp::engine::Engine::Get().DestroyImmediate(live->Node());
    _instance = {};
  }
  // OnDestroy sets this mark, so it is cleared only after the destruction. Cleared earlier, it
  // could be set again by the destroyed component, and Instance would then return null for good.
  applicationIsQuitting = false;
}

template <class T>
T* Singleton<T>::Instance() {
  // Once a component of this type has run OnDestroy, callers get null until Forget clears the
  // mark, so they have to be ready for it.
  if (applicationIsQuitting) {
    EngineLog::Warning(std::string("[Singleton] Instance '") + T::kTypeName +
                       "' already destroyed on application quit. Won't create again - returning null.");
    return nullptr;
  }
  // Held through the search and the creation, so two callers cannot both create an object. The
  // mutex is not recursive: T's constructor runs under it and must not call Instance for the same
  // T.
  std::lock_guard lock(_lock);
  if (T* live = _instance.Get()) return live;
  // Any live component of the type in the loaded scenes, whatever its object is called.
  std::vector<T*> found;
  // A lambda cannot name itself, so it gets itself as the first argument in order to recurse.
  const auto collect = [&found](const auto& self, const cp::engine::Scenode& node) -> void {
    // The test covers only the components of this node; the children of a destroyed node are still
    // visited.
    if (!node.IsDestroyed())
      for (const auto& c : node.Components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) found.push_back(t);
    for (const auto& child : node.Children()) self(self, *child);
  };
  for (auto* scene : cp::engine::Engine::Get().Scenes())
    for (const auto& root : scene->Roots()) collect(collect, *root);
  if (!found.empty()) {
    // The first hit wins: scenes and roots in their order, a parent before its children. With
    // several hits an error is logged and the first is used all the same; the others are left
    // alone.
    _instance = cp::engine::Ref<T>(found.front());
    if (found.size() > 1) {
      EngineLog::Error(
          "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopenning the "
          "scene might fix it.");
      return _instance.Get();
    }
    EngineLog::Info(std::string("[Singleton] Using instance already created: ") + found.front()->Node()->Name());
    return _instance.Get();
  }
  // The object takes its name from kTypeName. Messages are addressed by object name, so this text
  // has to agree with the one the helper sends to.
  auto* node = cp::engine::Scenode::Create(T::kTypeName);
  T* made = node->template AddComponent<T>();
  // Keeps the object through scene changes; without it an answer arriving after a scene load could
  // find no receiver.
  cp::engine::DontDestroyOnLoad(node);
  _instance = cp::engine::Ref<T>(made);
  EngineLog::Info(std::string("[Singleton] An instance of ") + T::kTypeName + " is needed in the scene, so '" +
                  node->Name() + "' was created with DontDestroyOnLoad.");
  return made;
}

CallBackUtils::CallBackUtils() {
  // Ties a message name to a service method. The name is captured as a bare pointer, which holds
  // because each caller passes a string literal that lives as long as the program.
  const auto on = [this](const char* name, void (VendraPayService::*handle)(const Text&)) {
    // The service is looked up when a message arrives and not captured here, so the handlers hold
    // no pointer that Close could leave dangling. The text is logged through Shown first.
    OnMessage(name, [name, handle](const std::string& text) {
      ULog::Log(std::string("<CallBackUtils> ") + name + " message from Java/OC = " + Shown(text));
      (VendraPayService::Instance().*handle)(text);
    });
  };
  // The quoted names are the ones messages are matched by, VendraReProvidetCallback included, so a
  // spelling may change only together with the sender's.
  on("VendraPayCallback", &VendraPayService::VendraPayCallback);
  on("VendraInitCallback", &VendraPayService::VendraInitCallback);
  on("VendraGetInfoCallback", &VendraPayService::VendraGetInfoCallback);
  on("VendraGetShortOpenidCallback", &VendraPayService::VendraGetShortOpenidCallback);
  on("VendraGetLocalPriceCallback", &VendraPayService::VendraGetLocalPriceCallback);
  on("VendraGetIntroPriceCallback", &VendraPayService::VendraGetIntroPriceCallback);
  on("VendraGetReceiptInfoCallback", &VendraPayService::VendraGetReceiptInfoCallback);
  on("VendraReProvidetCallback", &VendraPayService::VendraReProvidetCallback);
  on("VendraQueryPromotionCallback", &VendraPayService::VendraQueryPromotionCallback);
  // Registered apart from the others because its method takes no text; whatever comes with the
  // message is neither used nor logged.
  OnMessage("VendraLoginExpiredCallback", [](const std::string&) {
    ULog::Log("<CallBackUtils> VendraLoginExpiredCallback message from Java/OC");
    VendraPayService::Instance().VendraLoginExpiredCallback();
  });
}

// ---- the service --------------------------------------------------------------------------------------------

namespace {
// Guards the pointer only. The calls made through the returned reference run outside the lock.
std::mutex serviceLock;
VendraPayService* service = nullptr;  // lives until Close, or for the rest of the process
}  // namespace

VendraPayService& VendraPayService::Instance() {
  std::lock_guard lock(serviceLock);
  if (!service) {
    // The component and the message sink are set up before the service exists, so no request can
    // go out through it before an answer has a way back.
    mCallBackUtils = cp::engine::Ref<CallBackUtils>(Singleton<CallBackUtils>::Instance());
    VendraHelper_SetMessageSink(&SendToEngine);
    service = new VendraPayService();
  }
  return *service;
}

void VendraPayService::Close() {
  {
    std::lock_guard lock(serviceLock);
    // Deleting the service drops the callbacks still waiting, without calling them. References
    // taken earlier from Instance are invalid from here on and must be fetched again.
    delete service;
    service = nullptr;
  }
  // These are static and would outlive the deleted object, so each is reset by hand. The next
  // Instance call then builds the component, the sink and the service again.
  mHasInited = false;
  appExtend.reset();
  mCallBackUtils = {};
  Singleton<CallBackUtils>::Forget();
  ULog::level = ULog::Level::Error;
}

void VendraPayService::SetProcess(const Text& processName) {
  ULog::Log("<SetProcess> Call with : " + processName.value_or(""));
  ULog::Log("<SetProcess> Android not support");
}

void VendraPayService::SetLogEnable(bool enable) {
  // Set before the log line, which would otherwise be filtered at the starting level.
  ULog::level = ULog::Level::Log;
  ULog::Log("<SetLogEnable> status : " + Flag(enable));
  ClassCall("<SetLogEnable>", [&] { VendraHelper_SetLogEnable(enable ? 1 : 0); });
}

void VendraPayService::Initialize(const Text& idc, const Text& env, const Text& idcInfo,
                                  std::shared_ptr<APVendraBaseRequest> req,
                                  std::shared_ptr<::VendraPay::VendraInitCallback> callback) {
  // A second call is accepted: it is noted in the log, replaces the init callback and goes to the
  // helper again.
  if (mHasInited) ULog::Log("<Initialize> Reinit");
  mVendraInitCallback = std::move(callback);
  const Text json = req ? Text(req->ToString()) : Text();
  // Has to come before the log line that prints this same JSON.
  if (json) cp::secrets::RegisterFrom(*json);  // the payment service receives the keys; no log line does
  ULog::Log(std::string("<Initialize> Call wtih enginex version : ") + enginexVersion + " req json : " + Shown(json));
  // Set before the helper is called and whatever comes of it. It means that Initialize was called,
  // not that the SDK is ready; that is told by the init answer.
  mHasInited = true;
  ClassCall("<Initialize>", [&] { VendraHelper_Initialize(C(idc), C(env), C(idcInfo), C(json)); });
}

void VendraPayService::Pay(std::shared_ptr<APVendraBaseRequest> req,
                           std::shared_ptr<::VendraPay::VendraPayCallback> callback) {
  // The callback is neither stored nor called on this path, so the caller learns of the refusal
  // only from the log.
  if (!mHasInited) {
    ULog::LogError("<Pay> Please call Initialize first");
    return;
  }
  // Kept aside to be put back into the answer. A second Pay before the first answer replaces both
  // this text and the waiting callback.
  appExtend = req ? req->appExtends : Text();
  mVendraPayCallback = std::move(callback);
  // TypeName is virtual, so a goods request held by a base pointer still gives
  // "APVendraGoodsRequest". Without a request the helper gets an empty type and a null JSON.
  const std::string type = req ? req->TypeName() : "";
  const Text json = req ? Text(req->ToString()) : Text();
  if (json) cp::secrets::RegisterFrom(*json);  // the payment service receives the keys; no log line does
  ULog::Log("<Pay> Pay with type : " + type + " and json : " + Shown(json));
  ClassCall("<Pay>", [&] { VendraHelper_Pay(type.c_str(), C(json)); });
}

void VendraPayService::GetInfo(const Text& reqType, std::shared_ptr<APVendraBaseRequest> req,
                               std::shared_ptr<::VendraPay::VendraGetInfoCallback> callback) {
  if (!mHasInited) {
    ULog::LogError("<GetInfo> Please call Initialize first");
    return;
  }
  // One slot serves all values of reqType: a second query sent before the first is answered takes
  // over its slot, and the earlier callback is released uncalled.
  mVendraGetInfoCallback = std::move(callback);
  const std::string type = req ? req->TypeName() : "";
  const Text json = req ? Text(req->ToString()) : Text();
  if (json) cp::secrets::RegisterFrom(*json);  // the payment service receives the keys; no log line does
  ULog::Log("<GetInfo> GetInfo with type : " + type + " and json : " + Shown(json));
  // Two different types go out: reqType says what is asked for, type names the record class the
  // JSON was made from.
  ClassCall("<GetInfo>", [&] { VendraHelper_GetInfo(C(reqType), type.c_str(), C(json)); });
}

void VendraPayService::Reprovide(std::shared_ptr<::VendraPay::VendraReprovideCallback> callback) {
  if (!mHasInited) {
    ULog::LogError("<Reprovide> Please call Initialize first");
    return;
  }
  // Nothing is sent, so the callback waits until a reprovide message arrives, another Reprovide
  // replaces it or Close drops it.
  mVendraReprovidetCallback = std::move(callback);
  ULog::Log("<Reprovide> Android not support");
}

std::string VendraPayService::GetVendraSDKVersion() {
  std::string version;
  ClassCall("<GetVendraSDKVersion>", [&] {
    // The text comes from the C heap and belongs to this side: it is copied first, then released
    // with free, not delete. A missing class, a caught error or a null result all give an empty
    // string.
    if (char* v = VendraHelper_GetVendraSDKVersion()) {
      version = v;
      std::free(v);
    }
  });
  return version;
}

void VendraPayService::LaunchWeb(std::shared_ptr<APVendraBaseRequest> req,
                                 std::shared_ptr<::VendraPay::VendraPayCallback> callback) {
  if (!mHasInited) {
    ULog::LogError("<LaunchWeb> Please call Initialize first");
    return;
  }
  // Shares the slot with Pay, so starting one while the other waits releases the earlier callback
  // uncalled.
  mVendraPayCallback = std::move(callback);
  const Text json = req ? Text(req->ToString()) : Text();
  if (json) cp::secrets::RegisterFrom(*json);  // the payment service receives the keys; no log line does
  ULog::Log("<LaunchWeb> LaunchWeb with json : " + Shown(json));
  ClassCall("<LaunchWeb>", [&] { VendraHelper_LaunchWeb(C(json)); });
}

void VendraPayService::SetPath(const Text& path) {
  ClassCall("<SetPath>", [&] { VendraHelper_SetPath(C(path)); });
}

void VendraPayService::CouponsRollBack(const Text& s) {
  ULog::Log("<CouponsRollBack> CouponsRollBack s : " + s.value_or(""));
  // A missing class counts as an error here, so it is reported even at the starting level, where
  // the other helper calls stay quiet about it.
  ClassCall("<CouponsRollBack>", [&] { VendraHelper_CouponsRollBack(C(s)); }, ULog::Level::Error);
}

namespace {
// Takes a price request as far as the log: the list is checked and written there, and no query
// goes to the helper.
void PriceQuery(const char* label, const ProductList& productList) {
  if (!productList || productList->empty()) {
    ULog::LogError(std::string(label) + " ProductList is empty");
    return;
  }
  Nubrex::Pravik::OrderedJson list = Nubrex::Pravik::OrderedJson::array();
  // A missing entry becomes a JSON null and is not skipped, so positions stay the same: "a",
  // missing, "b" is logged as ["a",null,"b"].
  for (const auto& p : *productList) list.push_back(p ? Nubrex::Pravik::OrderedJson(*p) : nullptr);
  ULog::Log(std::string(label) + " ProductList:" + Nubrex::Pravik::WriteJson(list));
  ULog::Log(std::string(label) + " Android not support");
}
}  // namespace

void VendraPayService::GetLocalPrice(const Text&, ProductList productList,
                                     std::shared_ptr<::VendraPay::VendraGetLocalPriceCallback> callback) {
  if (!mHasInited) {
    ULog::LogError("<GetLocalPrice> Please call Initialize first");
    return;
  }
  // Stored before the list is checked, so an empty list also leaves the callback waiting in the
  // slot.
  mVendraGetProductCallback = std::move(callback);
  PriceQuery("<GetLocalPrice>", productList);
}

void VendraPayService::GetIntroPrice(const Text&, ProductList productList,
                                     std::shared_ptr<::VendraPay::VendraGetIntroPriceCallback> callback) {
  if (!mHasInited) {
    ULog::LogError("<GetIntroPrice> Please call Initialize first");
    return;
  }
  mVendraGetIntroPriceCallback = std::move(callback);
  PriceQuery("<GetIntroPrice>", productList);
}

void VendraPayService::GetIAPReceiptInfo(int32_t, std::shared_ptr<::VendraPay::VendraReceiptInfoCallback> callback) {
  if (!mHasInited) {
    ULog::LogError("<GetIAPReceiptInfo> Please call Initialize first");
    return;
  }
  mVendraReceiptInfoCallback = std::move(callback);
  ULog::Log("<GetIAPReceiptInfo> Android not support");
}

void VendraPayService::GetGarenaProductInfo(std::shared_ptr<APVendraBaseRequest>,
                                            std::shared_ptr<::VendraPay::VendraGetLocalPriceCallback>) {
  // The callback is neither stored nor called, and the same holds for ScanGoogleInventory below; a
  // caller must not wait for an answer.
  ULog::LogError("<GetGarenaProductInfo> Function is deprecated in local");
}

void VendraPayService::ScanGoogleInventory(int32_t, int32_t,
                                           std::shared_ptr<::VendraPay::VendraQueryPromotionCallback>) {
  ULog::LogError("<ScanGoogleInventory> Function is deprecated in local");
}

void VendraPayService::setCutoutEnable(bool enable) {
  ULog::level = ULog::Level::Log;
  ULog::Log("<setCutoutEnable> status : " + Flag(enable));
  ClassCall("<setCutoutEnable>", [&] { VendraHelper_setCutoutEnable(enable ? 1 : 0); });
}

void VendraPayService::setUseGetTransactionInfoEnable(bool enable) {
  ULog::Log("<SetUseGetTransactionInfoEnable> Call with : " + Flag(enable));
  ULog::Log("<SetUseGetTransactionInfoEnable> Android not support");
}

// ---- answers ------------------------------------------------------------------------------------------------

void VendraPayService::VendraPayCallback(const Text& json) {
  if (!mVendraPayCallback) return;
  auto result = std::make_shared<APVendraResponse>(json);  // an unreadable answer throws and keeps the slot
  // Whatever the answer held in this field is replaced by the text saved in Pay, so the caller
  // gets back its own value.
  result->appExtends = appExtend;
  auto cb = std::move(mVendraPayCallback);
  cb->OnVendraPayFinished(std::move(result));
}

void VendraPayService::VendraLoginExpiredCallback() {
  if (!mVendraPayCallback) return;
  // An expired login uses up the pay slot: a pay answer that arrives later finds nobody and is
  // dropped.
  auto cb = std::move(mVendraPayCallback);
  cb->OnVendraLoginExpired();
}

void VendraPayService::VendraInitCallback(const Text& json) {
  if (!mVendraInitCallback) return;
  auto cb = mVendraInitCallback;  // stays for every later init answer
  auto map = AsMap(json);
  cb->OnVendraInitFinished(map ? &*map : nullptr);
}

void VendraPayService::GetInfoAnswer(const char* name, const Text& json, bool shortOpenId) {
  // Parsed before the slot is looked at, so the result is logged even when nobody waits.
  auto result = std::make_shared<APVendraGetInfoResult>(json);
  // Answers to both kinds of query share one slot, and this fixed type is how the callback tells
  // the short form, whatever type the JSON held.
  if (shortOpenId) result->type = std::string("get_short_openid");
  ULog::Log(std::string("<CallBackUtils> ") + name + " result.type = " + result->type.value_or(""));
  ULog::Log(std::string("<CallBackUtils> ") + name + " result.ret = " + std::to_string(result->ret));
  if (!mVendraGetInfoCallback) return;
  auto cb = std::move(mVendraGetInfoCallback);
  // The raw JSON goes along, so a callback can read fields beyond type and ret.
  cb->GetInfoFinished(result->type, result->ret, json);
}

void VendraPayService::VendraGetInfoCallback(const Text& json) { GetInfoAnswer("VendraGetInfoCallback", json, false); }
void VendraPayService::VendraGetShortOpenidCallback(const Text& json) {
  GetInfoAnswer("VendraGetShortOpenidCallback", json, true);
}
void VendraPayService::VendraGetLocalPriceCallback(const Text& json) {
  DeliverMap(mVendraGetProductCallback, json, [](auto& cb, const ResultMap* m) { cb.OnVendraGetProdcut(m); });
}
void VendraPayService::VendraGetIntroPriceCallback(const Text& json) {
  DeliverMap(mVendraGetIntroPriceCallback, json, [](auto& cb, const ResultMap* m) { cb.OnVendraGetIntroPrice(m); });
}
void VendraPayService::VendraGetReceiptInfoCallback(const Text& json) {
  DeliverMap(mVendraReceiptInfoCallback, json, [](auto& cb, const ResultMap* m) { cb.OnVendraGetReceiptInfo(m); });
}
void VendraPayService::VendraReProvidetCallback(const Text& json) {
  DeliverMap(mVendraReprovidetCallback, json,
             [](auto& cb, const ResultMap* m) { cb.OnVendraReprovideFinished(m); });
}
void VendraPayService::VendraQueryPromotionCallback(const Text& text) {
  if (!mVendraQueryPromotionCallback) return;
  auto cb = std::move(mVendraQueryPromotionCallback);
  // Handed over as it came: this answer is not parsed, so the callback has to make sense of the
  // text itself.
  cb->OnQueryPromotionCallback(text);
}
void VendraPayService::VendraQueryPurchaseInventoryCallback(const Text& text) {
  if (!mVendraQueryInventoryCallback) return;
  auto cb = std::move(mVendraQueryInventoryCallback);
  cb->OnQueryInventoryCallback(text);
}

}  // namespace VendraPay
