// The performance monitor agent as scripts reach it through the reflection path. Nothing in the host starts it;
// scripts do, through these declarations. Its events and the asynchronous device class query reach a script on the
// main thread, and only while its environment lives (ScriptCallbacks.h).
#include <functional>
#include <vector>

#include "reporting/ReportingDeclarations.h"

using namespace Jaspel::bind;
using namespace cp::reporting;
using Jaspel::Delegate;

namespace {

// A script's handlers on one of the performance monitor's events, by function, with the agent's ids (main
// thread). Each is called on the main thread and dropped with its environment.
template <class... A>
class ScriptHandlers {
 public:
  using Call = MainThreadCall<void(A...)>;
  using Add = std::function<uint64_t(std::function<void(const A&...)>)>;
  using Remove = std::function<void(uint64_t)>;
  // The two functions are the whole difference between one event and another. They have to belong
  // to the same event, because an id from add_ is later given to remove_.
  ScriptHandlers(Add add, Remove remove) : add_(std::move(add)), remove_(std::move(remove)) {}

  // Wraps the script function in a shared call object, registers a forwarding lambda with the
  // agent and remembers both under the agent's id. Adding the same function twice makes two
  // entries, and the function then runs twice for each event.
  void AddHandler(const typename Call::Fn& fn) {
    auto call = Call::Make(fn);
    // No call object means there is nothing to run, so nothing is registered with the agent and no
    // entry is left behind.
    if (!call) return;
    // The lambda holds its own reference to the call, so the call lives as long as the agent keeps
    // the handler. An event raised on the main thread reaches the script before the raising method
    // returns; one raised elsewhere is queued, since scripts may run on the main thread only.
    const uint64_t id = add_([call](const A&... args) {
      if (VozIrarozari::detail::OnMainThread())
        call->CallNow(args...);
      else
        call->Post(args...);
    });
    // Must come after add_, because it needs the id, and before the next line, which moves call
    // away. The raw this stays valid because the four handler lists are never destroyed. Without
    // this hook the agent would keep a handler whose environment is gone.
    call->OnDropped([this, id] { Forget(id); });
    // Moves the local reference into the list, so call is empty from here on. The lambda held by
    // the agent has its own copy.
    list_.push_back({std::move(call), id});
  }
  // Removes at most one entry for each call, the newest that wraps this function. After adding f,
  // g, f, one removal of f takes the third entry and leaves f, g; a second removal is needed for
  // the first. A function that was never added changes nothing.
  void RemoveHandler(const typename Call::Fn& fn) {
    if (!fn) return;
    // Counts down with an unsigned index: for three entries it visits 2, 1, 0, and for an empty
    // list the test 0 > 0 ends it at once. Returning straight after Forget matters, since the
    // erase shifts the entries and the index would no longer fit.
    for (auto i = list_.size(); i-- > 0;)
      if (list_[i].call->Wraps(fn)) return Forget(list_[i].id);
  }

 private:
  // Shared by explicit removal and by the loss of the environment. The id is taken by value on
  // purpose: RemoveHandler passes a field of the very entry that is erased here, and a reference
  // would dangle during the erase.
  void Forget(uint64_t id) {
    // Comes first, so that the agent stops calling the handler before the list gives up its
    // reference. An event that arrives later finds no handler.
    remove_(id);
    // Ids tell apart two entries of the same function, which comparing by function could not. If
    // the id is no longer listed, nothing is erased.
    std::erase_if(list_, [id](const auto& e) { return e.id == id; });
  }
  // Ties the script's function, through the call, to the id the agent knows. RemoveHandler
  // searches by the first and unregisters by the second.
  struct Entry {
    std::shared_ptr<Call> call;
    uint64_t id;
  };
  Add add_;
  Remove remove_;
  // Has no lock, so adding, removing and dropping must all stay on the main thread. Events raised
  // on other threads don't touch this list; they use the call captured in the agent's handler.
  std::vector<Entry> list_;
};

// The four events' script handlers (never destroyed: the agent's events live as long).
using Framon = Nubrex::Framon::FramonAgent;
// Built at the first use, and C++ makes that initialisation run once even with several threads.
// Each event has a list of its own, so a function added to two events is removed from one without
// losing the other.
ScriptHandlers<Str>& MarkLevelLoadHandlers() {
  static auto* h = new ScriptHandlers<Str>([](auto f) { return Framon::AddMarkLevelLoadNotifyHandler(f); },
                                           [](uint64_t id) { Framon::RemoveMarkLevelLoadNotifyHandler(id); });
  return *h;
}
// Takes the same argument type as the level-load list, so mixing up the two would compile. Check
// that the add and remove functions both name the quality event.
ScriptHandlers<Str>& QualityHandlers() {
  static auto* h = new ScriptHandlers<Str>([](auto f) { return Framon::AddQualityNotifyHandler(f); },
                                           [](uint64_t id) { Framon::RemoveQualityNotifyHandler(id); });
  return *h;
}
// The argument types have to follow the agent's log observer: code, message, extra message. The
// two texts have the same type, so swapping them would not be caught by the compiler.
ScriptHandlers<int32_t, Str, Str>& LogHandlers() {
  static auto* h = new ScriptHandlers<int32_t, Str, Str>([](auto f) { return Framon::AddLogNotifyHandler(f); },
                                                         [](uint64_t id) { Framon::RemoveLogNotifyHandler(id); });
  return *h;
}
// With an empty argument pack the forwarding lambda takes nothing, and the event is a bare signal.
// A script that needs details must ask the agent for them.
ScriptHandlers<>& PostValueFullHandlers() {
  static auto* h = new ScriptHandlers<>([](auto f) { return Framon::AddPostValueFullHandler(f); },
                                        [](uint64_t id) { Framon::RemovePostValueFullHandler(id); });
  return *h;
}

}  // namespace

// Scripts use the enumerators by name, so a new one in the header needs an entry here as well. The
// names are listed without numbers, so the uneven values, such as 262 for CpuTemperature, stay
// defined in the header alone.
JASPEL_REFLECT(Nubrex::Framon::FramonAgent::ApmInfoType) {
  using E = Nubrex::Framon::FramonAgent::ApmInfoType;
  return Class<E>() VALUE(Unknown) VALUE(Pss) VALUE(CurrentNow) VALUE(Voltage) VALUE(Status) VALUE(BatteryTemperature)
      VALUE(CpuTemperature) VALUE(IOSThermalState) VALUE(WifiFreqEnable5G) VALUE(Swap) VALUE(ManagedReserved)
          VALUE(CpuUsage);
}
JASPEL_REFLECT(Nubrex::Framon::FramonAgent::QualityType) {
  using E = Nubrex::Framon::FramonAgent::QualityType;
  return Class<E>() VALUE(kUserQuality) VALUE(kDefaultQuality);
}
// Lists the seven kinds from kNone to kFloatFloatFloat; renaming one in the header breaks the
// build here and also changes the name that scripts have to use.
JASPEL_REFLECT(Nubrex::Framon::FramonAgent::PostValueType) {
  using E = Nubrex::Framon::FramonAgent::PostValueType;
  return Class<E>() VALUE(kNone) VALUE(kInt) VALUE(kIntInt) VALUE(kIntIntInt) VALUE(kFloat) VALUE(kFloatFloat)
      VALUE(kFloatFloatFloat);
}
// Scripts pass one of these to GetDeviceInfo, which answers each with empty text, so a script
// can't tell them apart by the result.
JASPEL_REFLECT(Nubrex::Framon::FramonAgent::DeviceInfoType) {
  using E = Nubrex::Framon::FramonAgent::DeviceInfoType;
  return Class<E>() VALUE(DEVICE_NONE) VALUE(OS_VERSION) VALUE(DISK_TYPE) VALUE(APP_ARCH) VALUE(DEVICE_ARCH)
      VALUE(GPU_VENDOR) VALUE(GPU_RENDERER) VALUE(GPU_VERSION) VALUE(CPU_NAME) VALUE(MAC_ADDRESS);
}

namespace {
// The members declared before the frame-indexed values.
[[gnu::cold]] Class<Nubrex::Framon::FramonAgent> AgentMembersBeforeValues() {
  using A = Nubrex::Framon::FramonAgent;
  // Starts the chain that JASPEL_REFLECT for the agent goes on with. The agent has static members
  // only, so scripts get no constructor. The names in arg must follow the order of the C++
  // parameters, because several neighbours share a type, such as stepId, status and code, and a
  // swap would go unnoticed.
  return Class<A>()
      .noConstructor()
      .constant("apmInfoByNativeMark", A::apmInfoByNativeMark)
      .constant("apmInfoCpuFreqIdx", A::apmInfoCpuFreqIdx)
      .constant("apmInfoMaxCpuFreqIdx", A::apmInfoMaxCpuFreqIdx)
      .method("InitContext", &A::InitContext, {arg("appId"), arg("debug"), arg("disable")})
      .method("PostEngineMetaInfo", &A::PostEngineMetaInfo)
      .method("GetSDKVersion", &A::GetSDKVersion)
      .method("SyncServerTime", &A::SyncServerTime, {arg("time")})
      .method("DisableDomCDNDomain", &A::DisableDomCDNDomain)
      .method("SetOpenId", &A::SetOpenId, {arg("openId")})
      .method("SetServerInfo", &A::SetServerInfo, {arg("zoneId"), arg("roomIp")})
      .method("BeginExtTag", &A::BeginExtTag, {arg("tagName")})
      .method("EndExtTag", &A::EndExtTag, {arg("tagName")})
      .method("BeginTag", &A::BeginTag, {arg("tagName")})
      .method("EndTag", &A::EndTag)
      .method("DetectInTimeout", &A::DetectInTimeout)
      .method("ScanWifiDetail", &A::ScanWifiDetail)
      .method("EnableTempovaStepEvent", &A::EnableTempovaStepEvent)
      .method("LinkLastStepEventSession", &A::LinkLastStepEventSession, {arg("category")})
      .method("MarkLevelLoadCompleted", &A::MarkLevelLoadCompleted)
      .method("SetServerUrl", &A::SetServerUrl, {arg("url")})
      .method("MarkStartUpFinish", &A::MarkStartUpFinish)
      .method("MarkLevelLoad", &A::MarkLevelLoad, {arg("sceneName")})
      .method("MarkLevelFin", &A::MarkLevelFin)
      .method("SetSceneQuality", &A::SetSceneQuality, {arg("sceneQuality")})
      .method("SetDefaultQuality", &A::SetDefaultQuality, {arg("sceneQuality")})
      .method("SetResourceVersion", &A::SetResourceVersion, {arg("version")})
      .method("PostStepEvent", &A::PostStepEvent,
              {arg("category"), arg("stepId"), arg("status"), arg("code"), arg("msg"), arg("extraKey"),
               arg("authorize"), arg("finish")})
      .method("PostFrame", &A::PostFrame)
      // The frame report calls it on the main thread, every frame.
      .method("SetPostFrameCallback",
              +[](Delegate<uint32_t()> callback) {
                // Refuses a null callback at once, in the script's own call. The frame callback
                // has to return a number, so unlike the observers below it has no natural way to
                // do nothing, and the lambda can then call without a check.
                if (!callback) throw Jaspel::ArgumentNullException("callback");
                // Captures the delegate by value, since the agent calls it long after this method
                // has returned. The script's number is handed back unchanged as the result.
                A::SetPostFrameCallback([callback] { return callback(); });
              },
              {arg("callback")})
      .method("DefaultCallback", &A::DefaultCallback)
      .method("PostCpuTime", &A::PostCpuTime, {arg("x"), arg("y")})
      .method("SetAppPauseState", &A::SetAppPauseState, {arg("flag")})
      .method("GetPostCpuFlag", &A::GetPostCpuFlag)
      .method("GetPostGpuFlag", &A::GetPostGpuFlag)
      .method("InvokeCpuAffinity", &A::InvokeCpuAffinity)
      .method("IsInLevelState", &A::IsInLevelState)
      .method("SetTargetFramerate", &A::SetTargetFramerate, {arg("target")})
      .method("SetDeviceLevel", &A::SetDeviceLevel, {arg("deviceLevel")})
      .method("PostEvent", &A::PostEvent, {arg("key"), arg("value")})
      .method("PostCoordinates", &A::PostCoordinates,
              {arg("x"), arg("y"), arg("z"), arg("pitch"), arg("yaw"), arg("roll")})
      .method("BeginTupleWrap", &A::BeginTupleWrap, {arg("tupleName")})
      .method("EndTupleWrap", &A::EndTupleWrap);
}
}  // namespace

// Registers the agent in three stages on one Class object: the members before the values, then the
// value calls, then the rest. A member missing from these lists exists in C++ but can't be reached
// by scripts.
JASPEL_REFLECT(Nubrex::Framon::FramonAgent) {
  using A = Nubrex::Framon::FramonAgent;
  using S = const std::string&;
  using Str = std::string;
  // UpdateGameInfo is registered five times under one name. Its address alone would be ambiguous,
  // so small lambdas pick each overload by their parameter types, and the leading + turns them
  // into plain function pointers. The map overloads pass d.get(), which lends the map for the
  // length of the call.
  return PostValueMembers(AgentMembersBeforeValues())
      .method("PostValueCoordinate", &A::PostValueCoordinate,
              {arg("category"), arg("key"), arg("x"), arg("y"), arg("z"), arg("pitch"), arg("yaw"), arg("roll"),
               arg("frameIdx")})
      .method("CheckPostValue", &A::CheckPostValue)
      .method("SetPostValueFullCallBack",
              +[](Delegate<void()> callback) {
                // Accepts a null callback: the agent still gets a callable that does nothing.
                // Passing an empty std::function on instead would risk std::bad_function_call when
                // it is called.
                A::SetPostValueFullCallBack([callback] {
                  if (callback) callback();
                });
              },
              {arg("callback")})
      .method("SetPostValueStrMaxLen", &A::SetPostValueStrMaxLen, {arg("length")})
      .method("SetPostValueQueueLength", &A::SetPostValueQueueLength, {arg("length")})
      .method("FlushTempovaData", &A::FlushTempovaData)
      .method("CheckDeviceClass", &A::CheckDeviceClass, {arg("domainName")})
      .method("CheckDeviceClassByString", &A::CheckDeviceClassByString, {arg("domainName"), arg("json")})
      // The answer comes on a worker thread; the script's handler gets it on the main thread.
      .method("CheckDeviceClassAsync",
              +[](const std::string& domainName, Jaspel::Delegate<void(int32_t)> handler) {
                // Wraps the handler before the query starts, while still on the calling thread, so
                // the worker needs to carry just the shared call.
                auto call = MainThreadCall<void(int32_t)>::Make(handler, false);
                // Without a usable handler the device class query isn't started at all, since
                // nobody could receive the answer.
                if (!call) return;
                // The lambda owns a reference to the call, which keeps it alive until the answer
                // comes. It posts without testing the thread, unlike AddHandler, because this
                // answer arrives on a worker.
                A::CheckDeviceClassAsync(domainName, [call](int32_t deviceClass) { call->Post(deviceClass); });
              },
              {arg("domainName"), arg("handler")})
      .method("RegisterCallback", &A::RegisterCallback, {arg("callback")})
      .method("GetDiskStorageAvailableSizeInKiB", &A::GetDiskStorageAvailableSizeInKiB)
      .method("GetApmInfo", &A::GetApmInfo, {arg("type"), arg("useAPMCache")})
      .method("GetCpuFreq", &A::GetCpuFreq, {arg("core"), arg("useAPMCache")})
      .method("GetCpuMaxFreq", &A::GetCpuMaxFreq, {arg("core")})
      .method("GetSDKDefinedDeviceID", &A::GetSDKDefinedDeviceID)
      .method("SetMatchId", &A::SetMatchId, {arg("matchId")})
      .method("SetCustomizedDeviceID", &A::SetCustomizedDeviceID, {arg("deviceId")})
      .method("AddTraceThread", &A::AddTraceThread, {arg("threadName")})
      .method("RemoveTraceThread", &A::RemoveTraceThread, {arg("threadName")})
      .method("BeginExclude", &A::BeginExclude)
      .method("EndExclude", &A::EndExclude)
      .method("TraceRoute", &A::TraceRoute, {arg("ipAddress")})
      .method("DoPing", &A::DoPing, {arg("ipAddress")})
      .method("SendTcp", &A::SendTcp, {arg("ipAddress"), arg("port")})
      .method("SendUdp", &A::SendUdp, {arg("ipAddress"), arg("port")})
      .method("PostNetworkLatency", &A::PostNetworkLatency, {arg("mills"), arg("customParams"), arg("serverInfo")})
      .method("ReportEvent", &A::ReportEvent, {arg("eventName"), arg("eventList")})
      .method("addCustomParamsInGame", &A::addCustomParamsInGame, {arg("paramsList")})
      .method("addCustomParamsInStepEvent", &A::addCustomParamsInStepEvent, {arg("category"), arg("paramsList")})
      // The notices arrive as messages to the callback object, on the main thread.
      .method("SetOnMarkLevelLoadObserver",
              +[](Delegate<void(Str)> observer) {
                // The agent's setter adds a handler and gives no id, so a script that sets an
                // observer twice gets both called. The null check sits inside, so a null observer
                // adds a handler that does nothing and doesn't take off an earlier one. Scripts
                // that must unsubscribe should use the add_ and remove_ methods of the event.
                A::SetOnMarkLevelLoadObserver([observer](const Str& s) {
                  if (observer) observer(s);
                });
              },
              {arg("observer")})
      .method("SetOnSetQualityObserver",
              +[](Delegate<void(Str)> observer) {
                // Adds to the handlers already there, as the level-load setter does. The observer
                // is copied into the lambda because notices come after this call has ended.
                A::SetOnSetQualityObserver([observer](const Str& s) {
                  if (observer) observer(s);
                });
              },
              {arg("observer")})
      .method("SetOnLogObserver",
              +[](Delegate<void(int32_t, Str, Str)> observer) {
                // Passes the code, the message and the extra message in the agent's order. Both
                // texts are references that are good for the length of the notice, and the
                // delegate takes them by value.
                A::SetOnLogObserver([observer](int32_t code, const Str& msg, const Str& ext) {
                  if (observer) observer(code, msg, ext);
                });
              },
              {arg("observer")})
      .method("add_sMarkLevelLoadNotifyEvent", +[](Delegate<void(Str)> h) { MarkLevelLoadHandlers().AddHandler(h); },
              {arg("value")})
      .method("remove_sMarkLevelLoadNotifyEvent",
              +[](Delegate<void(Str)> h) { MarkLevelLoadHandlers().RemoveHandler(h); }, {arg("value")})
      .method("add_sQualityNotifyEvent", +[](Delegate<void(Str)> h) { QualityHandlers().AddHandler(h); },
              {arg("value")})
      .method("remove_sQualityNotifyEvent", +[](Delegate<void(Str)> h) { QualityHandlers().RemoveHandler(h); },
              {arg("value")})
      .method("add_sLogNotifyEvent", +[](Delegate<void(int32_t, Str, Str)> h) { LogHandlers().AddHandler(h); },
              {arg("value")})
      .method("remove_sLogNotifyEvent", +[](Delegate<void(int32_t, Str, Str)> h) { LogHandlers().RemoveHandler(h); },
              {arg("value")})
      .method("add_sPostValueFullEvent", +[](Delegate<void()> h) { PostValueFullHandlers().AddHandler(h); },
              {arg("value")})
      .method("remove_sPostValueFullEvent", +[](Delegate<void()> h) { PostValueFullHandlers().RemoveHandler(h); },
              {arg("value")})
      .method("OnMarkLevelLoadNotify", &A::OnMarkLevelLoadNotify, {arg("sceneId")})
      .method("OnQualityNotify", &A::OnQualityNotify, {arg("quality")})
      .method("OnLogNotify", &A::OnLogNotify, {arg("errCode"), arg("errMsg"), arg("extMsg")})
      .method("UpdateGameInfo", +[](Nubrex::Kinesa::GameDataKey k, S v) { A::UpdateGameInfo(k, v); },
              {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](S k, S v) { A::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](GameMap d) { A::UpdateGameInfo(d.get()); }, {arg("dict")})
      .method("UpdateGameInfo", +[](Nubrex::Kinesa::GameDataKey k, int32_t v) { A::UpdateGameInfo(k, v); },
              {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](S k, NullableMap d) { A::UpdateGameInfo(k, d.get()); }, {arg("key"), arg("dict")})
      .method("GetOptCfgStr", &A::GetOptCfgStr)
      .method("GetDataFromKinesa", &A::GetDataFromKinesa, {arg("key"), arg("value")})
      .method("CheckDeviceIsReal", &A::CheckDeviceIsReal)
      .method("ReportUserInfo", +[](NullableMap d) { A::ReportUserInfo(d.get()); }, {arg("dict")})
      .method("GetCurrentThreadTid", &A::GetCurrentThreadTid)
      .method("SetAppVersion", &A::SetAppVersion, {arg("appVersion")})
      .method("SetStrategyById", &A::SetStrategyById, {arg("id"), arg("value")})
      .method("MarkMainFunctionExecute", &A::MarkMainFunctionExecute, {arg("mainFunctionId")})
      .method("EnableRegularlyDumpThreadBacktrace", &A::EnableRegularlyDumpThreadBacktrace, {arg("enable")})
      .method("SetRegularlyDumpThreadBacktraceInterval", &A::SetRegularlyDumpThreadBacktraceInterval, {arg("interval")})
      .method("EnableCheckJankByPostFrameTime", &A::EnableCheckJankByPostFrameTime, {arg("enable")})
      .method("SetCheckJankByPostFrameTimeThresholdAndPrecision", &A::SetCheckJankByPostFrameTimeThresholdAndPrecision,
              {arg("threshold"), arg("precision")})
      .method("LinkLastSession", &A::LinkLastSession, {arg("link")})
      .method("InitStepEventContext", &A::InitStepEventContext)
      .method("ReleaseStepEventContext", &A::ReleaseStepEventContext)
      .method("EnablePcPostFrame", &A::EnablePcPostFrame)
      .method("DisablePcPostFrame", &A::DisablePcPostFrame)
      .method("GetDeviceInfo", &A::GetDeviceInfo, {arg("type")})
      .method("GetDeviceRamInMb", &A::GetDeviceRamInMb);
}
