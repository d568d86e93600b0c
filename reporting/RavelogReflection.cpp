// The data-reporting client as scripts reach it through the reflection path.
#include <algorithm>
#include <map>
#include <optional>

#include "reporting/ReportingDeclarations.h"

using namespace Jaspel::bind;
using namespace cp::reporting;

// Declares the reporting client's types to the script binder: two enums, two info records, the
// observer interface, the log class, the client interface and its concrete class. A script reads
// IRavelog.Instance and calls the declared methods on that object. Byte buffers pass through Block
// on the way in, and a script's observer is wrapped in ScriptRavelogObserver, which carries upload
// results back to the script on the main thread. The script names, the VALUE macro and the aliases
// used here come from ReportingDeclarations.h.
JASPEL_REFLECT(RVG::RvgLogPriority) {
  using E = RVG::RvgLogPriority;
  return Class<E>() VALUE(Debug) VALUE(Info) VALUE(Warning) VALUE(Error) VALUE(None);
}
JASPEL_REFLECT(RVG::UserGender) {
  using E = RVG::UserGender;
  // VALUE takes the script name from the enumerator's own spelling, so scripts see Unknow exactly
  // as it is written here. Renaming an enumerator therefore renames the script constant too.
  return Class<E>() VALUE(Unknow) VALUE(Male) VALUE(Female) VALUE(Other);
}
JASPEL_REFLECT(RVG::CustomInfo) {
  // A script can build the object empty or from a whole text map given as info. KVInfo is also
  // declared as a field, so the map can be reached after construction.
  return Class<RVG::CustomInfo>()
      .ctor<>()
      .ctor<std::map<std::string, std::string>>({arg("info")})
      .field("KVInfo", &RVG::CustomInfo::KVInfo);
}
JASPEL_REFLECT(RVG::UserInfo) {
  using U = RVG::UserInfo;
  return Class<U>()
      .ctor<>()
      .field("UserID", &U::UserID)
      .field("NickName", &U::NickName)
      .field("Region", &U::Region)
      .field("AccountType", &U::AccountType)
      .field("Gender", &U::Gender)
      .field("Age", &U::Age)
      .field("Level", &U::Level);
}
JASPEL_REFLECT(RVG::IRavelogObserver) { return Class<RVG::IRavelogObserver>().noConstructor(); }
JASPEL_REFLECT(RVG::RvgLog) {
  using L = RVG::RvgLog;
  // Level is a getter rather than a constant, so its value is not fixed when the class is
  // declared.
  return Class<L>()
      .noConstructor()
      .property(
          "Level", +[] { return L::Level(); })
      .method("TDebug", &L::TDebug, {arg("message")})
      .method("TInfo", &L::TInfo, {arg("message")})
      .method("TWarning", &L::TWarning, {arg("message")})
      .method("TError", &L::TError, {arg("message")});
}

namespace {
// Byte blocks come from scripts as array buffers; none stays none.
using ByteArray = std::shared_ptr<Jaspel::ArrayBuffer>;
// Holds a copy of a script's buffer for the length of one native call. The optional keeps two
// cases apart: no buffer at all, and a buffer with zero bytes.
struct Block {
  explicit Block(const ByteArray& b) {
    // Copies the first Count bytes, but no more than Bytes holds. With 16 bytes stored and a Count
    // of 10, ten are copied; with 4 stored and a Count of 10, the minimum is 4, so the end
    // iterator stays inside the array.
    if (b) bytes.emplace(b->Bytes.begin(), b->Bytes.begin() + std::min<std::size_t>(b->Bytes.size(), b->Count));
  }
  // The pointer leads into this Block and is good only while the Block lives. An empty buffer
  // gives a pointer to zero bytes, a missing one gives null.
  const Nubrex::Bytes* get() const { return bytes ? &*bytes : nullptr; }
  std::optional<Nubrex::Bytes> bytes;
};
// A script's upload observer: the poll thread's result reaches it on the main thread.
class ScriptRavelogObserver final : public RVG::IRavelogObserver {
 public:
  using Notify = MainThreadCall<void(int32_t, Str, Str, int32_t)>;
  explicit ScriptRavelogObserver(const ScriptObject& object)
      : notify_(Notify::Make(ScriptMethod<Notify::Fn>(object, "RVG.IRavelogObserver", "OnFileNotify"))) {}
  void OnFileNotify(int32_t srcID, const std::string& eventName, const std::string& fileName, int32_t result) override {
    // On the main thread the script runs before this method returns. From another thread the call
    // is queued instead, because script code must run on the main thread.
    if (VozIrarozari::detail::OnMainThread())
      notify_->CallNow(srcID, eventName, fileName, result);
    else
      notify_->Post(srcID, eventName, fileName, result);
  }

 private:
  std::shared_ptr<Notify> notify_;
};

}  // namespace

// Lets a plain script object stand for an IRavelogObserver. C++ wants a specialization declared
// before the first use that would instantiate it, so this one stands ahead of the IRavelog
// declaration, whose upload methods take an observer.
template <>
struct Jaspel::ScriptImplementation<RVG::IRavelogObserver> {
  static std::shared_ptr<RVG::IRavelogObserver> Make(const ScriptObject& object) {
    // Each conversion makes a new wrapper, so one script object converted for two uploads gives
    // two separate observers.
    return std::make_shared<ScriptRavelogObserver>(object);
  }
};

JASPEL_REFLECT(RVG::IRavelog) {
  using I = RVG::IRavelog;
  // Instance hands out the address of the client that I::Instance() refers to, so scripts work on
  // the host's object and cannot construct another. Inside member() the lambda's first parameter
  // is that object and gets no script name: ReportBinary has five parameters but four names.
  return Class<I>()
      .noConstructor()
      .property(
          "Instance", +[] { return &I::Instance(); })
      .constant("RVG_REPORT_PRIVACY_KV_URL", I::RVG_REPORT_PRIVACY_KV_URL)
      .constant("RVG_REPORT_COMMON_KV_URL", I::RVG_REPORT_COMMON_KV_URL)
      .constant("RVG_REPORT_DEVICE_INFO_NONE", I::RVG_REPORT_DEVICE_INFO_NONE)
      .constant("RVG_REPORT_DEVICE_INFO_DORVA", I::RVG_REPORT_DEVICE_INFO_DORVA)
      .constant("RVG_REPORT_DEVICE_INFO_IDFA", I::RVG_REPORT_DEVICE_INFO_IDFA)
      .constant("RVG_REPORT_DEVICE_INFO_IDFV", I::RVG_REPORT_DEVICE_INFO_IDFV)
      .constant("RVG_REPORT_DEVICE_INFO_KWTOKEN", I::RVG_REPORT_DEVICE_INFO_KWTOKEN)
      .constant("RVG_REPORT_DEVICE_INFO_ANDROIDID", I::RVG_REPORT_DEVICE_INFO_ANDROIDID)
      .constant("RVG_REPORT_DEVICE_INFO_OAID", I::RVG_REPORT_DEVICE_INFO_OAID)
      .constant("RVG_REPORT_DEVICE_INFO_XID", I::RVG_REPORT_DEVICE_INFO_XID)
      .constant("RVG_REPORT_DEVICE_INFO_ALL", I::RVG_REPORT_DEVICE_INFO_ALL)
      .method("ReleaseInstance", &I::ReleaseInstance, {}, Virtual)
      .method("GetRVGUID", &I::GetRVGUID, {}, Virtual)
      .method("Initialize", &I::Initialize, {arg("appId"), arg("appChannel"), arg("isTest")}, Virtual)
      .method("InitializeV2", &I::InitializeV2, {arg("appId"), arg("appChannel"), arg("appKey"), arg("isTest")},
              Virtual)
      .method("EnableReport", &I::EnableReport, {arg("enable")}, Virtual)
      .method("EnableDeviceInfo", &I::EnableDeviceInfo, {arg("enable")}, Virtual)
      .method("EnableHTTPProxy", &I::EnableHTTPProxy, {arg("enable")}, Virtual)
      .method("SetLogLevel", &I::SetLogLevel, {arg("level")}, Virtual)
      .method("ReportEvent", &I::ReportEvent, {arg("srcId"), arg("eventName"), arg("eventInfo")}, Virtual)
      .method("ReportAppleASAEvent", &I::ReportAppleASAEvent, {}, Virtual)
      .method("RealTimeReportEvent", &I::RealTimeReportEvent,
              {arg("srcId"), arg("eventName"), arg("eventInfo"), arg("goOffline")}, Virtual)
      .method("ReportBinary",
              member(+[](I* self, int32_t srcId, const std::string& eventName, ByteArray data, int32_t len) {
                // The temporary Block lives until the end of this full expression, so the pointer
                // is good during the call and no longer. Block cuts by the buffer's Count; len is
                // passed on as the script gave it.
                self->ReportBinary(srcId, eventName, Block(data).get(), len);
              }),
              {arg("srcId"), arg("eventName"), arg("data"), arg("len")}, Virtual)
      .method("RealTimeReportBinary",
              member(+[](I* self, int32_t srcId, const std::string& eventName, ByteArray data, int32_t len,
                         bool goOffline) {
                return self->RealTimeReportBinary(srcId, eventName, Block(data).get(), len, goOffline);
              }),
              {arg("srcId"), arg("eventName"), arg("data"), arg("len"), arg("goOffline")}, Virtual)
      .method("UploadFile",
              member(+[](I* self, int32_t srcID, const std::string& eventName, ByteArray data, int32_t len,
                         const std::string& dstFileName, bool forceSaveBLB) {
                self->UploadFile(srcID, eventName, Block(data).get(), len, dstFileName, forceSaveBLB);
              }),
              {arg("srcID"), arg("eventName"), arg("data"), arg("len"), arg("dstFileName"), arg("forceSaveBLB")},
              Virtual)
      .method("UploadFileByBLB",
              member(+[](I* self, int32_t srcID, const std::string& eventName, const std::string& fileName,
                         const std::string& filePath, const std::shared_ptr<RVG::IRavelogObserver>& observer) {
                // The shared pointer itself is passed on, so a holder on the native side can keep
                // the observer alive after this call returns.
                return self->UploadFileByBLB(srcID, eventName, fileName, filePath, observer);
              }),
              {arg("srcID"), arg("eventName"), arg("fileName"), arg("filePath"), arg("observer")}, Virtual)
      .method("UploadBinaryByBLB",
              member(+[](I* self, int32_t srcID, const std::string& eventName, const std::string& fileName,
                         ByteArray data, int64_t length, const std::shared_ptr<RVG::IRavelogObserver>& observer) {
                // length is 64 bits wide here, unlike the 32-bit len of the other byte methods.
                return self->UploadBinaryByBLB(srcID, eventName, fileName, Block(data).get(), length, observer);
              }),
              {arg("srcID"), arg("eventName"), arg("fileName"), arg("data"), arg("length"), arg("observer")}, Virtual)
      .method("GetSessionID", &I::GetSessionID, {}, Virtual)
      .method("GetSDKVersion", &I::GetSDKVersion, {}, Virtual)
      .method("SetRouterAddress", &I::SetRouterAddress, {arg("isTest"), arg("url")}, Virtual)
      .method("ReportLogin", &I::ReportLogin, {arg("platform"), arg("openid")}, Virtual)
      .method("ReportLoginV2", &I::ReportLoginV2, {arg("platform"), arg("openid"), arg("dataInfo")}, Virtual)
      .method("GetStringDeviceInfo", &I::GetStringDeviceInfo, {arg("key")}, Virtual)
      .method("GetLongDeviceInfo", &I::GetLongDeviceInfo, {arg("key")}, Virtual)
      .method("GetBoolDeviceInfo", &I::GetBoolDeviceInfo, {arg("key")}, Virtual)
      .method("SetStringDeviceInfo", member(+[](I* self, const std::string& key, const std::string& value) {
                // Three declarations share this script name and the same argument names; only the
                // type of value differs. Each lambda fixes one type, here text, and the C++ call
                // follows it.
                return self->SetStringDeviceInfo(key, value);
              }),
              {arg("key"), arg("value")}, Virtual)
      .method("SetStringDeviceInfo", member(+[](I* self, const std::string& key, int64_t value) {
                return self->SetStringDeviceInfo(key, value);
              }),
              {arg("key"), arg("value")}, Virtual)
      .method("SetStringDeviceInfo", member(+[](I* self, const std::string& key, bool value) {
                // A bool has its own declaration, so true goes on as a bool and not as the number
                // 1.
                return self->SetStringDeviceInfo(key, value);
              }),
              {arg("key"), arg("value")}, Virtual)
      .method("SetUserAgentInfo", &I::SetUserAgentInfo, {arg("value")}, Virtual)
      .method("EnableDeviceInfoCollect", &I::EnableDeviceInfoCollect, {arg("key"), arg("enable")}, Virtual)
      .method("ReportEventV2", &I::ReportEventV2,
              {arg("srcID"), arg("eventName"), arg("eventInfo"), arg("hostID"), arg("devOpt")}, Virtual)
      .method("FlushCacheData", &I::FlushCacheData, {}, Virtual)
      .method("AgileReport", &I::AgileReport, {arg("agile")}, Virtual)
      .method("IsEventEmpty", &I::IsEventEmpty, {}, Virtual);
}
JASPEL_REFLECT(RVG::Ravelog) {
  // Only Ravelog's own members are listed. Its JASPEL_CLASS line names RVG::IRavelog as the base,
  // which is where the client methods are declared.
  return Class<RVG::Ravelog>()
      .noConstructor()
      .constant("LibName", std::string(RVG::Ravelog::LibName))
      .method("GetUploadFileResult", &RVG::Ravelog::GetUploadFileResult);
}
