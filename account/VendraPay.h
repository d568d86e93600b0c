/*
 * Declares the payment client: request and answer records, the callback interfaces, the service
 * and the component that hears the helper's messages. Callers get the service from Instance, call
 * Initialize, then pass a request record together with a callback. The service shares ownership of
 * that callback and has one slot per kind, so a newer request of the same kind displaces an older
 * one still waiting. CallBackUtils lives on an object that survives scene changes and hands each
 * message to a method of the service. Close ends the cycle, after which Instance builds everything
 * anew.
 */
#pragma once
// The host side of the payment SDK: requests go to the payment helper class as JSON texts whose keys are the
// field names, its answers come back as engine messages to the scene object "VendraPay.CallBackUtils", and each
// answer reaches the callback stored for its kind of request. Main thread only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "account/PravikJson.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace VendraPay {

using Nubrex::Pravik::Json;
using Nubrex::Pravik::Text;
using ResultMap = Json::object_t;

class ULog {
 public:
  // The order of the numbers matters, because a line's severity is compared with the current level
  // as a number.
  enum class Level : int32_t { None = 0, Log = 1, Warning = 2, Error = 3 };
  static constexpr const char* header = "OrvanePay : ";
  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  // Only errors are written until SetLogEnable or setCutoutEnable lowers this; Close puts it back
  // to Error. It is atomic, so reading it needs no lock.
  static inline std::atomic<Level> level{Level::Error};
};

// ---- records ------------------------------------------------------------------------------------------------

class APVendraBaseRequest : public Nubrex::Pravik::JsonSerializable {
  PRAVIK_RECORD(APVendraBaseRequest)
 public:
  // Plain texts in which case counts: APPLEIAP is in capitals, the other four are lower case.
  static constexpr const char* LUMIO = "lumio";
  static constexpr const char* BANK = "bank";
  static constexpr const char* ZUNOWALLET = "zunowallet";
  static constexpr const char* GOOGLEPLAY = "googleplay";
  static constexpr const char* APPLEIAP = "APPLEIAP";

  // The record's own type name, sent beside its JSON.
  virtual const char* TypeName() const { return "APVendraBaseRequest"; }

  // A member added here reaches the helper only once it also stands in the list of MappedFields.
  Text offerId, openId, openKey, zoneId, sessionId, sessionType, pf, pfKey, goodsZoneId, productId, payItem,
      saveValue, appExtends, channelExtras;
  // Both the list and each entry in it may be missing. A copied request shares the list with its
  // source, so a change through one shows in the other.
  std::shared_ptr<std::vector<Text>> productList;
  Text currencyType, country, payChannel;
  Text acctType = std::string("common");  // never sent
  // Unlike the Text fields, the flags and numbers have no missing state: a value the caller never
  // set cannot be told from one set to its default.
  bool stopPaymentAfterReproviding = false;
  bool useOrderTransparentMode = true;
  int32_t quantity = 1;
  double timeoutLimit = 0;
  Text extras, mobileInfo, mobileInfoLen;
};

class APVendraGameRequest : public APVendraBaseRequest {
  PRAVIK_RECORD(APVendraGameRequest)
 public:
  const char* TypeName() const override { return "APVendraGameRequest"; }
};

class APVendraGoodsRequest : public APVendraBaseRequest {
  PRAVIK_RECORD(APVendraGoodsRequest)
 public:
  enum TOKEN_TYPE : int32_t { GETTOKENTYPE_SERVER = 1, GETTOKENTYPE_SDK = 2, GETTOKENTYPE_CLIENT = 3 };
  const char* TypeName() const override { return "APVendraGoodsRequest"; }
  // The start value -1 is none of the TOKEN_TYPE values 1 to 3, so a type that was never chosen
  // can be recognised. The field is a plain integer, and the enum converts to it without a cast.
  int32_t tokenType = -1;
  Text goodsTokenUrl, developerPayload;
  bool isReceiptMode = false;
};

class APVendraMonthRequest : public APVendraBaseRequest {
  PRAVIK_RECORD(APVendraMonthRequest)
 public:
  enum SERVICE_TYPE : int32_t { SERVICETYPE_NORMAL = 1, SERVICETYPE_RENEW = 2, SERVICETYPE_UPGRADE = 3 };
  const char* TypeName() const override { return "APVendraMonthRequest"; }
  // These two start out empty, not missing, in contrast to the Text fields inherited from the base
  // request.
  Text serviceCode = std::string(), serviceName = std::string();
  // The same number as SERVICETYPE_NORMAL.
  int32_t serviceType = 1;
  bool autoPay = false;
};

// Derives from the month request and so takes over its fields and starting values; only the type
// name differs.
class APVendraSubscribeRequest : public APVendraMonthRequest {
  PRAVIK_RECORD(APVendraSubscribeRequest)
 public:
  const char* TypeName() const override { return "APVendraSubscribeRequest"; }
};

class APVendraResponse : public Nubrex::Pravik::JsonSerializable {
  PRAVIK_RECORD(APVendraResponse)
 public:
  int32_t resultCode = 0;
  // The service overwrites appExtends with the text of the last Pay before a callback sees the
  // record.
  Text resultInerCode, realSaveNum, payChannel, resultMsg, appExtends, reqType, payReserve1, payReserve2,
      payReserve3;
};

class APVendraGetInfoResult : public Nubrex::Pravik::JsonSerializable {
  PRAVIK_RECORD(APVendraGetInfoResult)
 public:
  // For an answer to the short openid query the service replaces this with "get_short_openid".
  Text type = std::string("mp");
  int32_t ret = 0;
};

// ---- callbacks ----------------------------------------------------------------------------------------------

class VendraPayCallback {
 public:
  virtual ~VendraPayCallback() = default;
  // Pay and LaunchWeb both store this kind of callback. The service lets go of it before calling
  // either method, so one registration ends in one of the two, not both.
  virtual void OnVendraLoginExpired() = 0;
  virtual void OnVendraPayFinished(std::shared_ptr<APVendraResponse> result) = 0;
};
class VendraInitCallback {
 public:
  virtual ~VendraInitCallback() = default;
  // May be called more than once, since the init callback stays registered after an answer. The
  // result is null when the answer is no JSON object, and it is valid only during the call.
  virtual void OnVendraInitFinished(const ResultMap* result) = 0;
};
class VendraGetInfoCallback {
 public:
  virtual ~VendraGetInfoCallback() = default;
  // json is the whole answer as text, for fields that type and retCode do not cover.
  virtual void GetInfoFinished(const Text& type, int32_t retCode, const Text& json) = 0;
};
class VendraReprovideCallback {
 public:
  virtual ~VendraReprovideCallback() = default;
  // Here and in the three interfaces with a ResultMap below, the map belongs to the service and is
  // gone once the method returns; null means the answer could not be read as a JSON object.
  virtual void OnVendraReprovideFinished(const ResultMap* result) = 0;
};
class VendraGetLocalPriceCallback {
 public:
  virtual ~VendraGetLocalPriceCallback() = default;
  virtual void OnVendraGetProdcut(const ResultMap* result) = 0;
};
class VendraGetIntroPriceCallback {
 public:
  virtual ~VendraGetIntroPriceCallback() = default;
  virtual void OnVendraGetIntroPrice(const ResultMap* result) = 0;
};
class VendraReceiptInfoCallback {
 public:
  virtual ~VendraReceiptInfoCallback() = default;
  virtual void OnVendraGetReceiptInfo(const ResultMap* result) = 0;
};
class VendraQueryInventoryCallback {
 public:
  virtual ~VendraQueryInventoryCallback() = default;
  // Gets the answer as unparsed text, as the promotion callback below does.
  virtual void OnQueryInventoryCallback(const Text& result) = 0;
};
class VendraQueryPromotionCallback {
 public:
  virtual ~VendraQueryPromotionCallback() = default;
  virtual void OnQueryPromotionCallback(const Text& result) = 0;
};

// ---- the service --------------------------------------------------------------------------------------------

using ProductList = std::shared_ptr<std::vector<Text>>;

class IVendraPayService {
 public:
  virtual ~IVendraPayService() = default;
  virtual void SetProcess(const Text& processName) = 0;
  virtual void SetLogEnable(bool enable) = 0;
  // Has to come before the calls that check for it: Pay, GetInfo, Reprovide, LaunchWeb, the two
  // price queries and GetIAPReceiptInfo log an error and return otherwise.
  virtual void Initialize(const Text& idc, const Text& env, const Text& idcInfo,
                          std::shared_ptr<APVendraBaseRequest> req, std::shared_ptr<VendraInitCallback> callback) = 0;
  virtual void Pay(std::shared_ptr<APVendraBaseRequest> req, std::shared_ptr<VendraPayCallback> callback) = 0;
  virtual bool IsPayEnable() = 0;
  virtual void GetInfo(const Text& reqType, std::shared_ptr<APVendraBaseRequest> req,
                       std::shared_ptr<VendraGetInfoCallback> callback) = 0;
  virtual void Reprovide(std::shared_ptr<VendraReprovideCallback> callback) = 0;
  // Returns an empty string when the version cannot be had; it needs no Initialize.
  virtual std::string GetVendraSDKVersion() = 0;
  virtual void LaunchWeb(std::shared_ptr<APVendraBaseRequest> req, std::shared_ptr<VendraPayCallback> callback) = 0;
  virtual void SetPath(const Text& path) = 0;
  virtual void CouponsRollBack(const Text& s) = 0;
  virtual void GetLocalPrice(const Text& channel, ProductList productList,
                             std::shared_ptr<VendraGetLocalPriceCallback> callback) = 0;
  virtual void GetIntroPrice(const Text& channel, ProductList productList,
                             std::shared_ptr<VendraGetIntroPriceCallback> callback) = 0;
  virtual void GetIAPReceiptInfo(int32_t type, std::shared_ptr<VendraReceiptInfoCallback> callback) = 0;
  virtual void GetGarenaProductInfo(std::shared_ptr<APVendraBaseRequest> request,
                                    std::shared_ptr<VendraGetLocalPriceCallback> callback) = 0;
  virtual void ScanGoogleInventory(int32_t serverId, int32_t roleId,
                                   std::shared_ptr<VendraQueryPromotionCallback> callback) = 0;
  virtual void setCutoutEnable(bool enable) = 0;
  virtual void setUseGetTransactionInfoEnable(bool enable) = 0;
};

// Declared early because the service holds a Ref to it, while the class itself can be defined only
// after the Singleton template.
class CallBackUtils;

class VendraPayService final : public IVendraPayService {
 public:
  static constexpr const char* enginexVersion = "1.0.3";
  // Creates the service on the first call, together with its message receiver. The reference is
  // good until Close, so it is better fetched for each use than stored.
  static VendraPayService& Instance();

  void SetProcess(const Text& processName) override;
  void SetLogEnable(bool enable) override;
  // The callback types are written in full because several of them share their name with a method
  // of this class, such as VendraPayCallback; inside the class the short name would find the
  // method.
  void Initialize(const Text& idc, const Text& env, const Text& idcInfo, std::shared_ptr<APVendraBaseRequest> req,
                  std::shared_ptr<::VendraPay::VendraInitCallback> callback) override;
  void Pay(std::shared_ptr<APVendraBaseRequest> req, std::shared_ptr<::VendraPay::VendraPayCallback> callback) override;
  // A constant: it depends neither on Initialize nor on the helper being there.
  bool IsPayEnable() override { return true; }
  void GetInfo(const Text& reqType, std::shared_ptr<APVendraBaseRequest> req,
               std::shared_ptr<::VendraPay::VendraGetInfoCallback> callback) override;
  void Reprovide(std::shared_ptr<::VendraPay::VendraReprovideCallback> callback) override;
  std::string GetVendraSDKVersion() override;
  void LaunchWeb(std::shared_ptr<APVendraBaseRequest> req, std::shared_ptr<::VendraPay::VendraPayCallback> callback) override;
  void SetPath(const Text& path) override;
  void CouponsRollBack(const Text& s) override;
  void GetLocalPrice(const Text& channel, ProductList productList,
                     std::shared_ptr<::VendraPay::VendraGetLocalPriceCallback> callback) override;
  void GetIntroPrice(const Text& channel, ProductList productList,
                     std::shared_ptr<::VendraPay::VendraGetIntroPriceCallback> callback) override;
  void GetIAPReceiptInfo(int32_t type, std::shared_ptr<::VendraPay::VendraReceiptInfoCallback> callback) override;
  void GetGarenaProductInfo(std::shared_ptr<APVendraBaseRequest> request,
                            std::shared_ptr<::VendraPay::VendraGetLocalPriceCallback> callback) override;
  void ScanGoogleInventory(int32_t serverId, int32_t roleId,
                           std::shared_ptr<::VendraPay::VendraQueryPromotionCallback> callback) override;
  void setCutoutEnable(bool enable) override;
  void setUseGetTransactionInfoEnable(bool enable) override;

  // The answers, as CallBackUtils hands them over.
  void VendraPayCallback(const Text& json);
  void VendraLoginExpiredCallback();
  void VendraInitCallback(const Text& json);
  void VendraGetInfoCallback(const Text& json);
  void VendraGetShortOpenidCallback(const Text& json);
  void VendraGetLocalPriceCallback(const Text& json);
  void VendraGetIntroPriceCallback(const Text& json);
  void VendraGetReceiptInfoCallback(const Text& json);
  void VendraReProvidetCallback(const Text& json);
  void VendraQueryPromotionCallback(const Text& text);
  void VendraQueryPurchaseInventoryCallback(const Text& text);

  // Tells whether Initialize was called since the start or the last Close, not whether it
  // succeeded.
  static bool HasInited() { return mHasInited; }
  // Undoes Initialize: the callbacks, the extension text and the callback object go; the next Initialize starts
  // anew. Main thread.
  static void Close();
  // The text from the last Pay. It is a reference to the stored value, so it changes with the next
  // Pay and is emptied by Close.
  static const Text& AppExtend() { return appExtend; }

  const std::string helperClass = "com.orvane.vendra.api.EnginexPayHelper";

 private:
  VendraPayService() = default;
  void GetInfoAnswer(const char* name, const Text& json, bool shortOpenId);

  // The static members belong to no instance and survive the deletion of the service, so a new one
  // added here needs its own reset in Close.
  static inline bool mHasInited = false;
  static inline Text appExtend;
  static inline cp::engine::Ref<CallBackUtils> mCallBackUtils;

  // The one slot that an answer does not empty; the others are cleared before their callback runs.
  std::shared_ptr<::VendraPay::VendraInitCallback> mVendraInitCallback;
  std::shared_ptr<::VendraPay::VendraPayCallback> mVendraPayCallback;
  std::shared_ptr<::VendraPay::VendraGetLocalPriceCallback> mVendraGetProductCallback;
  std::shared_ptr<::VendraPay::VendraGetIntroPriceCallback> mVendraGetIntroPriceCallback;
  std::shared_ptr<::VendraPay::VendraReceiptInfoCallback> mVendraReceiptInfoCallback;
  // Also used for the short openid answer, so the two kinds of query cannot wait side by side.
  std::shared_ptr<::VendraPay::VendraGetInfoCallback> mVendraGetInfoCallback;
  std::shared_ptr<::VendraPay::VendraReprovideCallback> mVendraReprovidetCallback;
  std::shared_ptr<::VendraPay::VendraQueryInventoryCallback> mVendraQueryInventoryCallback;
  std::shared_ptr<::VendraPay::VendraQueryPromotionCallback> mVendraQueryPromotionCallback;
};

// A component singleton on a persistent scene object named by T's full name.
template <class T>
class Singleton : public cp::engine::Component {
 public:
  // Returns null once the component was destroyed, until Forget is called. The body stands in
  // VendraPay.cpp, so another T used from a different source file would need an explicit
  // instantiation there.
  static T* Instance();
  // Runs for any destruction of the component, not only at quit, and blocks Instance from making a
  // new one either way.
  void OnDestroy() override { applicationIsQuitting = true; }
  static inline bool applicationIsQuitting = false;
  // Destroys the object, if there is one, and forgets the quit mark, as in a new process. Main thread.
  static void Forget();

 private:
  // Static members of a template exist once per T, so each singleton type has its own reference,
  // lock and quit mark.
  static inline cp::engine::Ref<T> _instance;
  static inline std::mutex _lock;
};

// Passes itself as T, so that Instance can create and return this very type.
class CallBackUtils : public Singleton<CallBackUtils> {
 public:
  // Singleton needs this name from each T: it becomes the name of the scene object and appears in
  // its log lines.
  static constexpr const char* kTypeName = "VendraPay.CallBackUtils";
  // Registers the message handlers, so the component can receive from the moment it is attached.
  CallBackUtils();
};

}  // namespace VendraPay
