// The performance-sight bridge as scripts reach it through the reflection path.
#include "reporting/ReportingDeclarations.h"

using namespace Jaspel::bind;
using namespace cp::reporting;
using Jaspel::Delegate;

// Scripts see the enumerators under the same names as C++ code, including the spelling
// kCpuInfoEnbale. A new enumerator in Tempova.h stays unknown to this binding until it is listed
// here as well.
JASPEL_REFLECT(Glimvar::Tempova::StrategyId) {
  using E = Glimvar::Tempova::StrategyId;
  return Class<E>() VALUE(kProcessInfoEnable) VALUE(kGpuInfoEnable) VALUE(kCpuInfoEnbale) VALUE(kMemInfoEnable)
      VALUE(kGraphicsInfoEnable) VALUE(kProcessInfoInterval) VALUE(kGpuInfoInterval) VALUE(kCpuInfoInterval)
          VALUE(kMemInfoInterval) VALUE(kPcMainSwitch) VALUE(kPcETWEnable);
}
// PostValueType is nested in the bridge class but is bound as a type of its own, separately from
// the bridge's members.
JASPEL_REFLECT(Glimvar::Tempova::TempovaBridge::PostValueType) {
  using E = Glimvar::Tempova::TempovaBridge::PostValueType;
  return Class<E>() VALUE(kNone) VALUE(kInt) VALUE(kIntInt) VALUE(kIntIntInt) VALUE(kFloat) VALUE(kFloatFloat)
      VALUE(kFloatFloatFloat);
}
// Binds the settings as a plain record: a default constructor and one entry for each flag and
// interval.
JASPEL_REFLECT(Glimvar::Tempova::Strategy) {
  using T = Glimvar::Tempova::Strategy;
  // The quoted string is the name a script uses and the member pointer is the storage behind it.
  // The two are independent, so renaming the C++ member alone leaves scripts working, while a
  // changed string breaks the scripts that use the old one.
  return Class<T>()
      .ctor<>()
      .field("process_info_enable", &T::process_info_enable)
      .field("gpu_info_enable", &T::gpu_info_enable)
      .field("cpu_info_enbale", &T::cpu_info_enbale)
      .field("mem_info_enable", &T::mem_info_enable)
      .field("graphics_info_enable", &T::graphics_info_enable)
      .field("process_info_interval", &T::process_info_interval)
      .field("gpu_info_interval", &T::gpu_info_interval)
      .field("cpu_info_interval", &T::cpu_info_interval)
      .field("mem_info_interval", &T::mem_info_interval);
}
namespace {
// The members declared before the frame-indexed values.
[[gnu::cold]] Class<Glimvar::Tempova::TempovaBridge> BridgeMembersBeforeValues() {
  using B = Glimvar::Tempova::TempovaBridge;
  // The class has static functions only, hence no constructor is offered. Each arg list names the
  // parameters in the order of the C++ signature and has to keep the same length: InitContext
  // takes a string and a bool, so it lists "appId" and then "debug".
  return Class<B>()
      .noConstructor()
      .method("InitContext", &B::InitContext, {arg("appId"), arg("debug")})
      .method("CheckDCLSByString", &B::CheckDCLSByString, {arg("config"), arg("json")})
      .method("CheckDCLSByZob", &B::CheckDCLSByZob, {arg("config"), arg("path")})
      .method("ISKVMsgQueueFull", &B::ISKVMsgQueueFull)
      .method("GetDeviceInfo", &B::GetDeviceInfo, {arg("type")})
      .method("GetDeviceRamInMb", &B::GetDeviceRamInMb)
      .method("MarkLevelLoad", &B::MarkLevelLoad, {arg("sceneId")})
      .method("MarkLevelLoadCompleted", &B::MarkLevelLoadCompleted)
      .method("MarkLevelFin", &B::MarkLevelFin)
      .method("SetOpenId", &B::SetOpenId, {arg("openId")})
      .method("SetAppVersion", &B::SetAppVersion, {arg("appVersion")})
      .method("SetQuality", &B::SetQuality, {arg("quality")})
      .method("SetDefinedDeviceClass", &B::SetDefinedDeviceClass, {arg("deviceClass")})
      .method("SetVersionName", &B::SetVersionName, {arg("versionName")})
      .method("SetStrategy", &B::SetStrategy, {arg("strategy")})
      .method("SetStrategyById", &B::SetStrategyById, {arg("id"), arg("value")})
      .method("SetServerUrl", &B::SetServerUrl, {arg("url")})
      .method("BeginTupleWrap", &B::BeginTupleWrap, {arg("tupleName")})
      .method("EndTupleWrap", &B::EndTupleWrap);
}
}  // namespace

// Builds the bridge's binding in three steps on one class object: the members before the values,
// the value posts added by PostValueMembers, and the remaining members chained below. The object
// is handed from step to step, so leaving out one call drops its whole group of methods from what
// scripts can reach.
JASPEL_REFLECT(Glimvar::Tempova::TempovaBridge) {
  using B = Glimvar::Tempova::TempovaBridge;
  // The overloaded posts are left to PostValueMembers; the methods chained here have a single
  // signature each, so a plain member address is enough to pick them.
  return PostValueMembers(BridgeMembersBeforeValues())
      .method("PostEvent", &B::PostEvent, {arg("key"), arg("value")})
      .method("PostFrame", &B::PostFrame, {arg("delta_time"), arg("frameIdx")})
      .method("PostNetworkLatency", &B::PostNetworkLatency, {arg("latency"), arg("customValue"), arg("serverInfo")})
      .method("PostStepEvent", &B::PostStepEvent,
              {arg("category"), arg("step_id"), arg("status"), arg("code"), arg("msg"), arg("ext_defined_key"),
               arg("authorize"), arg("finish")})
      .method("LinkLastSession", &B::LinkLastSession, {arg("link")})
      .method("BeginTag", &B::BeginTag, {arg("tag_name")})
      .method("EndTag", &B::EndTag)
      .method("BeginExtTag", &B::BeginExtTag, {arg("tag_name")})
      .method("EndExtTag", &B::EndExtTag, {arg("tag_name")})
      .method("BeginExclude", &B::BeginExclude)
      .method("EndExclude", &B::EndExclude)
      .method("SetMatchId", &B::SetMatchId, {arg("matchId")})
      .method("SetTargetFrameRate", &B::SetTargetFrameRate, {arg("target")})
      .method("SetPostValueStrMaxLen", &B::SetPostValueStrMaxLen, {arg("length")})
      .method("SetResourceVersion", &B::SetResourceVersion, {arg("version")})
      .method("SetDeviceInfoInitSuccessCallBack",
              +[](Delegate<void()> callback) {
                // Turns the script's delegate into the std::function that the bridge takes. The
                // delegate is captured by value, since the parameter is gone once this wrapper
                // returns and a reference would dangle. The bridge in Tempova.h drops the
                // function, so the script's callback does not run.
                B::SetDeviceInfoInitSuccessCallBack([callback] {
                  // A script may pass no callback; the test keeps an empty delegate from being
                  // called.
                  if (callback) callback();
                });
              },
              {arg("callback")})
      .method("SetDefaultQuality", &B::SetDefaultQuality, {arg("quality")});
}
