/*
 * Connects the game to an Android performance agent and to a native timing library that works
 * beside it. InitContext creates the agent object and a persistent frame processor, whose
 * per-frame hooks send frame, CPU and GPU timing while a level is loading or running. Calls for
 * the Java side go through CallAgent, which does nothing until the agent exists, while others go
 * straight to the native functions. Notices come back as named engine messages to a callback
 * component, which passes them to the registered handlers. One State object, guarded by its mutex,
 * holds the agent, the components and the handler lists, and Close empties it.
 */
#include "reporting/Framon.h"

#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/android/AndroidBridge.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/RenderThread.h"
#include "platform/engine/StackTrace.h"
#include "platform/engine/SystemInfo.h"
#include "platform/sdk/framon.h"
#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"

namespace Nubrex::Framon {
namespace {

using cp::android::Value;
using cp::engine::EngineLog;

// The engine's player class, through which the current activity is read.
constexpr const char* kPlayerClass = "com.enginex.player.EnginexPlayer";

// A list of handlers that may be used from several threads. Callers take a Snapshot and invoke the
// copies with the lock released, so a handler may add or remove handlers without deadlocking. The
// price is that a handler removed during a dispatch can still run once more from the copy.
template <class F>
class Multicast {
public:
  uint64_t Add(F fn) {
    std::lock_guard lock(mu_);
    handlers_.emplace_back(next_, std::move(fn));
    // Ids start at 1 and only grow, and Clear leaves the counter alone, so an old id held by a
    // caller can't remove a handler that was added later.
    return next_++;
  }
  void Remove(uint64_t id) {
    std::lock_guard lock(mu_);
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  void Clear() {
    std::lock_guard lock(mu_);
    handlers_.clear();
  }
  std::vector<F> Snapshot() const {
    std::lock_guard lock(mu_);
    std::vector<F> out;
    for (auto& h : handlers_) out.push_back(h.second);
    return out;
  }

private:
  mutable std::mutex mu_;
  std::vector<std::pair<uint64_t, F>> handlers_;
  uint64_t next_ = 1;
};

// The mutex guards the agent object, the frame callback and the two component references. The four
// Multicast lists carry their own locks and are used without it. The mutex is not recursive, so
// code that holds it must not call Agent, IsStarted or CallAgent.
struct State {
  std::mutex mu;
  std::optional<cp::android::JavaObject> sFramonObj;
  FramonAgent::PostFrameCallback postFrameCallback = [] { return FramonAgent::DefaultCallback(); };
  cp::engine::Ref<FramonCallBackComponent> sCallbackScenode;
  cp::engine::Ref<FramonFrameProcessor> frameProcessor;
  Multicast<FramonAgent::FramonOnMarkLevelLoadObserver> markLevelLoad;
  Multicast<FramonAgent::FramonQualityObserver> quality;
  Multicast<FramonAgent::FramonLogObserver> log;
  Multicast<FramonAgent::PostValueFullCallBack> postValueFull;
};

State& S() {
  static auto* s = new State;  // never destroyed: worker threads may finish during exit
  return *s;
}

// Returns a copy of the agent object, taken under the lock, so the call made through it afterwards
// runs unlocked and a Close on another thread doesn't take the object away in the middle of it. An
// empty result means the agent is not started.
std::optional<cp::android::JavaObject> Agent() {
  std::lock_guard lock(S().mu);
  return S().sFramonObj;
}

// Calls the Android-side agent's instance method when the agent is started.
void CallAgent(std::string_view method, std::vector<Value> args = {}) {
  if (auto agent = Agent()) (void)agent->Call(method, std::move(args));
}

// Accepts either integer width from the bridge. A 64-bit answer keeps just its low 32 bits, so
// 4294967298 would come out as 2, and an answer of another type counts as 0.
int32_t IntOf(const Value& v) {
  if (auto* i = std::get_if<int>(&v)) return *i;
  if (auto* l = std::get_if<std::int64_t>(&v)) return static_cast<int32_t>(*l);
  return 0;
}
std::string TextOf(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}
// True just for a real boolean false. An empty answer or one of another type is not a failure,
// which is what the start sequence relies on when it checks its bridge calls.
bool IsFalse(const Value& v) {
  auto* b = std::get_if<bool>(&v);
  return b && !*b;
}

// Lets the JSON library add the quotes and escapes. The replace handler substitutes invalid UTF-8
// bytes, where the library's default would throw on them.
std::string JsonText(const std::string& s) {
  return cp::secrets::DumpJson(nlohmann::json(s), -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Render-thread entry points of the native library, asked for once.
cp::engine::RenderEventFunc StartTiming() { return GetStartTimingFunc(); }
cp::engine::RenderEventFunc EndTiming() { return GetEndTimingFunc(); }

}  // namespace

// Writes a flat object in the map's own order, with each value masked according to its key. A key
// without a value gets the quoted text "null", not a JSON null, so a single entry a without a
// value gives {"a":"null"}, and an empty map gives {}.
std::string PairJson(const TextMap& pairs) {
  std::string out = "{";
  for (const auto& [key, value] : pairs) {
    if (out.size() > 1) out += ',';
    out += JsonText(key) + ':' + JsonText(value ? cp::secrets::MaskValue(key, *value) : std::string("null"));
  }
  return out + "}";
}

// Splits a notice into a code and a text. Markers are removed first, then doubled underscores are
// folded into one, and only then is the text cut at underscores. "[Framon]7__slow" becomes
// "7_slow" and gives 7 and "slow". Anything but exactly two pieces is refused, so "7_too_slow" and
// an empty string both give no result.
std::optional<std::pair<int32_t, std::string>> ParseLogNotice(const std::string& logString) {
  std::string text = logString;
  // The marker is 8 characters long. Each search starts again from the front, so a marker that
  // forms when two halves close up after an erase is removed as well.
  for (std::size_t at; (at = text.find("[Framon]")) != std::string::npos;) text.erase(at, 8);
  std::string single;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips the first underscore of a pair and keeps the second. Pairs don't overlap, so three in
    // a row leave two, which then cut the text into three pieces.
    if (text[i] == '_' && i + 1 < text.size() && text[i + 1] == '_') ++i;
    single.push_back(text[i]);
  }
  std::vector<std::string> pieces(1);
  for (char c : single) {
    if (c == '_') pieces.emplace_back();
    else pieces.back().push_back(c);
  }
  if (pieces.size() != 2) return std::nullopt;
  int32_t code = 0;
  try {
    code = Kinesa::ParseInt32(pieces[0]).value_or(0);
  } catch (...) {
    code = 0;  // not a 32-bit number
  }
  return std::make_pair(code, pieces[1]);
}

bool FramonAgent::IsStarted() { return Agent().has_value(); }

// Returns the module to its state before InitContext: agent and components dropped, handlers
// cleared, flags and clock reset. After this a new InitContext can pass its check for a repeated
// start.
void FramonAgent::Close() {
  std::vector<cp::engine::Scenode*> made;
  {
    std::lock_guard lock(S().mu);
    S().sFramonObj.reset();
    S().postFrameCallback = [] { return FramonAgent::DefaultCallback(); };
    // The nodes are only collected here and destroyed after the lock is released. Component code
    // that runs during the destruction may ask for the agent, which would deadlock on the same
    // mutex.
    if (auto* c = S().sCallbackScenode.Get()) made.push_back(c->Node());
    if (auto* c = S().frameProcessor.Get()) made.push_back(c->Node());
    S().sCallbackScenode = {};
    S().frameProcessor = {};
  }
  // Its objects live in the persistent scene, which a scene load never empties.
  for (auto* node : made) cp::engine::Engine::Get().DestroyImmediate(node);
  S().markLevelLoad.Clear();
  S().quality.Clear();
  S().log.Clear();
  S().postValueFull.Clear();
  inited.store(false);
  inLevelState.store(false);
  enablePcFrame.store(true);
  frameClock_ = nullptr;
}

// The one clock that all frame timing here reads. frameClock_ takes the engine clock's place while
// it is set, so the time stamps that are subtracted from each other must come from the same
// choice.
cp::engine::Clock& FramonAgent::FrameClock() {
  return frameClock_ ? *frameClock_ : cp::engine::Engine::Get().GetClock();
}

// ---- start --------------------------------------------------------------------------------------------------

int32_t FramonAgent::InitContext(const std::string& appId, bool debug, int32_t disable) {
  Kinesa::KinesaHelper::EnableLog(debug);
  Kinesa::KinesaHelper::Init();
  // The exchange tests and sets in one step, so of two threads that start at the same time just
  // one goes on.
  if (inited.exchange(true)) return -1;
  if (IsStarted()) return -1;
  // The object is made by the class's constructor; an answer of false means the class made none.
  if (IsFalse(cp::android::Bridge::Class(kAgentClass).CallStatic("<init>"))) return -2;
  {
    std::lock_guard lock(S().mu);
    S().sFramonObj.emplace(kAgentClass);
  }
  if (IsFalse(cp::android::Bridge::Class(kPlayerClass).CallStatic("currentActivity"))) return -3;
  const auto activity = cp::android::Bridge::CurrentActivity();
  // Needs the agent object stored above, because CallAgent drops calls without one. The engine
  // details thus reach the agent ahead of initContext.
  PostEngineMetaInfo();
  CallAgent("initContext", {activity.Target(), appId, std::string("enginex"), debug, disable});
  // Made after initContext has been sent, because the processor asks the native library just once,
  // in its Init, whether CPU and GPU times are wanted.
  auto* node = cp::engine::Scenode::Create("VexoScenode");
  cp::engine::DontDestroyOnLoad(node);
  auto* processor = node->AddComponent<FramonFrameProcessor>();
  {
    std::lock_guard lock(S().mu);
    S().frameProcessor = cp::engine::Ref<FramonFrameProcessor>(processor);
  }
  // Hands over a function pointer that takes and returns nothing. GetResolution answers by posting
  // the current screen size back to the library.
  vexoNativeSetResolutionFunc(&FramonAgent::GetResolution);
  return 0;
}

// A standard exception from the queries or the agent call is logged with a stack trace and goes no
// further, so missing engine details don't stop InitContext.
void FramonAgent::PostEngineMetaInfo() {
  try {
    const auto g = cp::engine::SystemInfo::Graphics();
    const bool gles = g.deviceType == 11 || g.deviceType == 8;
    if (!IsStarted()) return;
    CallAgent("setEngineMetaInfo",
              {1, cp::engine::SystemInfo::EngineVersion(), g.deviceType, g.deviceVendor, g.deviceName,
               g.deviceVersion, g.memorySize, g.multiThreaded ? 1 : 0, g.supportedRenderTargetCount, gles ? 1 : 0,
               cp::engine::SystemInfo::IsDevelopmentBuild() ? 1 : 4});
  } catch (const std::exception& e) {
    EngineLog::Error(std::string(e.what()) + "\n" + cp::engine::CurrentStackTrace());
  }
}

std::string FramonAgent::GetSDKVersion() {
  auto agent = Agent();
  return agent ? TextOf(agent->Call("getSDKVersion")) : "error";
}
// Widened to 64 bits because a signed 32-bit integer can't hold times above 2147483647; 3000000000
// would turn negative.
void FramonAgent::SyncServerTime(uint32_t time) { CallAgent("syncServerTime", {static_cast<std::int64_t>(time)}); }
void FramonAgent::DisableDomCDNDomain() { CallAgent("disableDomCDNDomain"); }
void FramonAgent::SetOpenId(const std::string& openId) { CallAgent("setOpenId", {openId}); }
void FramonAgent::SetServerInfo(const std::string& zoneId, const std::string& roomIp) {
  CallAgent("setServerInfo", {zoneId, roomIp});
}
void FramonAgent::BeginExtTag(const std::string& tagName) { CallAgent("beginExtTag", {tagName}); }
void FramonAgent::EndExtTag(const std::string& tagName) { CallAgent("endExtTag", {tagName}); }
void FramonAgent::BeginTag(const std::string& tagName) { CallAgent("beginTag", {tagName}); }
void FramonAgent::EndTag() { CallAgent("endTag"); }
void FramonAgent::DetectInTimeout() { CallAgent("detectInTimeout"); }
void FramonAgent::ScanWifiDetail() { CallAgent("scanWifiInfo"); }
void FramonAgent::EnableTempovaStepEvent() { CallAgent("enableApmStepEvent"); }
void FramonAgent::LinkLastStepEventSession(const std::string& category) {
  CallAgent("linkStepEventSession", {category});
}
void FramonAgent::MarkLevelLoadCompleted() { CallAgent("markLevelLoadCompleted"); }
// Static call on the agent's class, so unlike the calls around it, it doesn't need InitContext to
// have made the object. MarkStartUpFinish works the same way.
void FramonAgent::SetServerUrl(const std::string& url) {
  (void)cp::android::Bridge::Class(kAgentClass).CallStatic("SetTempovaUploadURL", {url});
}
void FramonAgent::MarkStartUpFinish() { (void)cp::android::Bridge::Class(kAgentClass).CallStatic("startUpFinish"); }
// Opens the level state, which gates the CPU, GPU and pause reports, even when no agent is
// started. The callback object is made before the agent is called, so that a notice sent in answer
// finds its receiver.
void FramonAgent::MarkLevelLoad(const std::string& sceneName) {
  inLevelState.store(true);
  EnsureCallbackObject();
  CallAgent("markLevelLoad", {sceneName});
}
// Closes the gate first, so timing stops even without an agent. The GPU name is sent before
// markLevelFin, while the agent still has the level open.
void FramonAgent::MarkLevelFin() {
  inLevelState.store(false);
  if (!IsStarted()) return;
  CallAgent("saveGpuInfo", {cp::engine::SystemInfo::Graphics().deviceName});
  CallAgent("markLevelFin");
}
// This and SetDefaultQuality use the same agent method; the second argument tells the user's
// quality from the default one.
void FramonAgent::SetSceneQuality(int32_t q) {
  CallAgent("setQulaity", {q, static_cast<int>(QualityType::kUserQuality)});
}
void FramonAgent::SetDefaultQuality(int32_t q) {
  CallAgent("setQulaity", {q, static_cast<int>(QualityType::kDefaultQuality)});
}
void FramonAgent::SetResourceVersion(const std::string& version) { vexoNativeSetVersionIden(version.c_str()); }
void FramonAgent::PostStepEvent(const std::string& category, int32_t stepId, int32_t status, int32_t code,
                                const std::string& msg, const std::string& extraKey, bool authorize, bool finish) {
  CallAgent("postStepEvent", {category, stepId, status, code, cp::secrets::Mask(msg), extraKey, authorize, finish});
}

// ---- frames -------------------------------------------------------------------------------------------------

void FramonAgent::PostFrame() {
  PostFrameCallback callback;
  {
    std::lock_guard lock(S().mu);
    callback = S().postFrameCallback;
  }
  const uint32_t index = callback ? callback() : 0;
  if (!IsStarted()) return;
  const double ms = FrameClock().UnscaledDeltaTime() * 1000.0;
  // The fraction is cut off, so a frame of 0.0167 s is sent as 16. The limits are tested before
  // the cast because converting a double that doesn't fit an int32_t is undefined.
  vexoNativePostFrame(ms >= 2147483647.0 ? INT32_MAX : ms <= 0 ? 0 : static_cast<int32_t>(ms), index);
}
void FramonAgent::SetPostFrameCallback(PostFrameCallback callback) {
  std::lock_guard lock(S().mu);
  S().postFrameCallback = std::move(callback);
}
void FramonAgent::PostCpuTime(int32_t x, int32_t y) {
  if (inLevelState.load()) vexoNativePostCpuTime(x, y);
}
void FramonAgent::SetAppPauseState(int32_t flag) {
  if (inLevelState.load()) vexoNativeSetAppPauseState(flag);
}
int32_t FramonAgent::GetPostCpuFlag() { return vexoNativeGetPostCpuFlag(); }
int32_t FramonAgent::GetPostGpuFlag() { return vexoNativeGetPostGpuFlag(); }
void FramonAgent::InvokeCpuAffinity() {
  if (IsStarted()) vexoNativeGetCpuAffinity();
}
void FramonAgent::SetTargetFramerate(int32_t target) { vexoNativeSetTargetFramerate(target); }
void FramonAgent::SetDeviceLevel(int32_t deviceLevel) { vexoNativeSetDeviceClass(deviceLevel); }
void FramonAgent::GetResolution() {
  vexoNativePostResolution(cp::engine::Screen::Width(), cp::engine::Screen::Height(), 0);
}

// ---- events and custom values -------------------------------------------------------------------------------

void FramonAgent::PostEvent(int32_t key, const std::string& value) {
  if (IsStarted()) vexoNativePostEvent(key, cp::secrets::Mask(value).c_str());
}
void FramonAgent::PostCoordinates(float x, float y, float z, float pitch, float yaw, float roll) {
  if (IsStarted()) vexoNativePostCoordinate(x, y, z, pitch, yaw, roll);
}
// Without an event name nothing is sent. An empty map still sends the event, with {} as its
// details.
void FramonAgent::ReportEvent(const std::optional<std::string>& eventName, const TextMap& eventList) {
  const std::string json = PairJson(eventList);
  if (eventName && IsStarted()) CallAgent("postEvent", {*eventName, json});
}
void FramonAgent::addCustomParamsInGame(const TextMap& paramsList) {
  const std::string json = PairJson(paramsList);
  CallAgent("addCustomParamsInGame", {json});
}
void FramonAgent::addCustomParamsInStepEvent(const std::string& category, const TextMap& paramsList) {
  const std::string json = PairJson(paramsList);
  CallAgent("addCustomParamsInStepEvent", {category, json});
}
void FramonAgent::BeginTupleWrap(const std::string& tupleName) {
  CheckPostValue();
  vexoNativeBeginTupleWrap(tupleName.c_str());
}
void FramonAgent::EndTupleWrap() {
  CheckPostValue();
  vexoNativeEndTupleWrap();
}
// The leading number tells the native call the kind of value and how many of its three slots
// count: 4, 5 and 6 for one, two and three floats, and 1, 2 and 3 for integers in PostValueI.
// Unused slots are filled with 0, so the floats 1.5 and 2.5 go out as 5, 1.5, 2.5, 0.
void FramonAgent::PostValueF(const std::string& c, const std::string& k, float a, uint32_t f) {
  CheckPostValue();
  vexoNativePostVFloat(4, c.c_str(), k.c_str(), a, 0, 0, f);
}
void FramonAgent::PostValueF(const std::string& c, const std::string& k, float a, float b, uint32_t f) {
  CheckPostValue();
  vexoNativePostVFloat(5, c.c_str(), k.c_str(), a, b, 0, f);
}
void FramonAgent::PostValueF(const std::string& c, const std::string& k, float a, float b, float d, uint32_t f) {
  CheckPostValue();
  vexoNativePostVFloat(6, c.c_str(), k.c_str(), a, b, d, f);
}
void FramonAgent::PostValueI(const std::string& c, const std::string& k, int32_t a, uint32_t f) {
  CheckPostValue();
  vexoNativePostVInt(1, c.c_str(), k.c_str(), a, 0, 0, f);
}
void FramonAgent::PostValueI(const std::string& c, const std::string& k, int32_t a, int32_t b, uint32_t f) {
  CheckPostValue();
  vexoNativePostVInt(2, c.c_str(), k.c_str(), a, b, 0, f);
}
void FramonAgent::PostValueI(const std::string& c, const std::string& k, int32_t a, int32_t b, int32_t d, uint32_t f) {
  CheckPostValue();
  vexoNativePostVInt(3, c.c_str(), k.c_str(), a, b, d, f);
}
void FramonAgent::PostValueS(const std::string& c, const std::string& k, const std::string& v, uint32_t f) {
  CheckPostValue();
  vexoNativePostV1S(c.c_str(), k.c_str(), cp::secrets::MaskValue(k, v).c_str(), f);
}
void FramonAgent::PostValueCoordinate(const std::string& c, const std::string& k, float x, float y, float z,
                                      float pitch, float yaw, float roll, uint32_t f) {
  CheckPostValue();
  vexoNativePostValueCoordinate(c.c_str(), k.c_str(), x, y, z, pitch, yaw, roll, f);
}
// Runs before each custom value and tuple mark. When the native queue reports full, the handlers
// are called on the posting thread, which gives them the chance to flush before the value is
// added. The post goes ahead whatever they do. A handler must not post values itself while the
// queue is still full, since that would lead straight back here.
void FramonAgent::CheckPostValue() {
  if (!vexoNativeIsKvMsgFull()) return;
  for (auto& handler : S().postValueFull.Snapshot())
    if (handler) handler();
}
// Adds to the list and doesn't replace an earlier callback. The id is dropped, so a callback set
// this way stays until Close; use AddPostValueFullHandler for one that must be removable.
void FramonAgent::SetPostValueFullCallBack(PostValueFullCallBack callback) { S().postValueFull.Add(std::move(callback)); }
uint64_t FramonAgent::AddPostValueFullHandler(PostValueFullCallBack c) { return S().postValueFull.Add(std::move(c)); }
void FramonAgent::RemovePostValueFullHandler(uint64_t id) { S().postValueFull.Remove(id); }
void FramonAgent::SetPostValueStrMaxLen(int32_t length) { framon_setPostValueStrMaxLen(length); }
bool FramonAgent::SetPostValueQueueLength(int32_t length) { return vexoNativeSetPostValueQueueLength(length) != 0; }
void FramonAgent::FlushTempovaData() { vexoNativeFlushData(); }

// ---- device, network and threads ----------------------------------------------------------------------------

int32_t FramonAgent::CheckDeviceClass(const std::string& domainName) {
  auto agent = Agent();
  if (!agent) return -2;
  const auto g = cp::engine::SystemInfo::Graphics();
  return IntOf(agent->Call("checkDCLSByZob", {domainName, g.deviceVendor, g.deviceName}));
}
int32_t FramonAgent::CheckDeviceClassByString(const std::string& domainName, const std::string& json) {
  auto agent = Agent();
  if (!agent) return -2;
  const auto g = cp::engine::SystemInfo::Graphics();
  return IntOf(agent->Call("checkDCLSByString", {domainName, g.deviceVendor, g.deviceName, json}));
}
// The graphics details are read here on the caller's thread, and the worker gets its own copy of
// the agent, so a later Close doesn't affect it. The handler isn't called at all when the agent
// isn't started or when the agent call throws.
void FramonAgent::CheckDeviceClassAsync(const std::string& domainName, FramonDeviceLevelEventHandle handler) {
  const auto g = cp::engine::SystemInfo::Graphics();
  auto agent = Agent();
  if (!agent || !handler) return;
  // The handler runs on this worker thread: it must hand its result to the main thread itself.
  std::thread([agent = *agent, domainName, g, handler = std::move(handler)] {
    // An exception that leaves a thread's function ends the process. The block covers the handler
    // as well as the agent call, so a standard exception from either is logged.
    try {
      handler(IntOf(agent.Call("checkDCLSByZobSync", {domainName, g.deviceVendor, g.deviceName})));
    } catch (const std::exception& e) {
      EngineLog::Exception(std::string("CheckDeviceClassAsync: ") + e.what());
    }
  }).detach();
}
int32_t FramonAgent::GetDiskStorageAvailableSizeInKiB() {
  auto agent = Agent();
  return agent ? IntOf(agent->Call("getDiskStorageAvailableSizeInKiB")) : -1;
}
int32_t FramonAgent::GetApmInfo(ApmInfoType type, bool useAPMCache) {
  auto agent = Agent();
  if (!agent) return -1;
  const auto t = static_cast<int32_t>(type);
  // A bit in the type itself decides who answers: marked types go to the native library, with the
  // mark left in place, and the others to the Java agent. Both need a started agent, or the result
  // is -1.
  if (t & apmInfoByNativeMark) return vexoNativeGetInfo(t, useAPMCache);
  return IntOf(agent->Call("getApmInfo", {t, useAPMCache}));
}
// The core number is added to a base index to form the native request, so core 3 asks for
// apmInfoCpuFreqIdx + 3. A core outside the checked range gets -1 without a native call.
int32_t FramonAgent::GetCpuFreq(int32_t core, bool useAPMCache) {
  if (core < 0 || core > 32) return -1;
  return vexoNativeGetInfo(apmInfoCpuFreqIdx + core, useAPMCache);
}
int32_t FramonAgent::GetCpuMaxFreq(int32_t core) {
  if (core < 0 || core > 32) return -1;
  return vexoNativeGetInfo(apmInfoMaxCpuFreqIdx + core, false);
}
std::string FramonAgent::GetSDKDefinedDeviceID() {
  auto agent = Agent();
  return agent ? TextOf(agent->Call("getSDKDefinedDeviceID")) : "NA";
}
void FramonAgent::SetMatchId(const std::string& v) { vexoNativeSetMatchId(v.c_str()); }
void FramonAgent::SetCustomizedDeviceID(const std::string& v) {
  cp::secrets::Register(v);  // the performance service receives it; logs and reports do not
  vexoNativeSetCustomizedDeviceID(v.c_str());
}
void FramonAgent::AddTraceThread(const std::string& v) { vexoNativeAddTraceThread(v.c_str()); }
void FramonAgent::RemoveTraceThread(const std::string& v) { vexoNativeRemoveTraceThread(v.c_str()); }
void FramonAgent::BeginExclude() { vexoNativeBeginExclude(); }
void FramonAgent::EndExclude() { vexoNativeEndExclude(); }
void FramonAgent::TraceRoute(const std::string& v) { vexoNativeTraceRoute(v.c_str()); }
void FramonAgent::DoPing(const std::string& v) { vexoNativePing(v.c_str()); }
void FramonAgent::SendTcp(const std::string& ip, int32_t port) { vexoNativeSendTcp(ip.c_str(), port); }
void FramonAgent::SendUdp(const std::string& ip, int32_t port) { vexoNativeSendUdp(ip.c_str(), port); }
void FramonAgent::PostNetworkLatency(int32_t mills, const std::string& customParams, const std::string& serverInfo) {
  vexoNativePostNTL(mills, cp::secrets::Mask(customParams).c_str(), serverInfo.c_str());
}

// ---- notices ------------------------------------------------------------------------------------------------

void FramonAgent::EnsureCallbackObject() {
  std::lock_guard lock(S().mu);
  if (S().sCallbackScenode) return;
  auto* node = cp::engine::Scenode::Create("EnginexFramonCallBackGameObejct");
  auto* component = node->AddComponent<FramonCallBackComponent>();
  S().sCallbackScenode = cp::engine::Ref<FramonCallBackComponent>(component);
  cp::engine::DontDestroyOnLoad(node);
}
// The three SetOn functions also make sure that the receiver exists. Like
// SetPostValueFullCallBack, they add an observer and drop its id, so it can't be removed on its
// own.
void FramonAgent::SetOnMarkLevelLoadObserver(FramonOnMarkLevelLoadObserver o) {
  EnsureCallbackObject();
  S().markLevelLoad.Add(std::move(o));
}
void FramonAgent::SetOnSetQualityObserver(FramonQualityObserver o) {
  EnsureCallbackObject();
  S().quality.Add(std::move(o));
}
void FramonAgent::SetOnLogObserver(FramonLogObserver o) {
  EnsureCallbackObject();
  S().log.Add(std::move(o));
}
// The Add functions return an id for removal but don't create the receiver. Until MarkLevelLoad or
// a SetOn function has made it, no engine message reaches these handlers.
uint64_t FramonAgent::AddMarkLevelLoadNotifyHandler(FramonOnMarkLevelLoadObserver o) { return S().markLevelLoad.Add(std::move(o)); }
void FramonAgent::RemoveMarkLevelLoadNotifyHandler(uint64_t id) { S().markLevelLoad.Remove(id); }
uint64_t FramonAgent::AddQualityNotifyHandler(FramonQualityObserver o) { return S().quality.Add(std::move(o)); }
void FramonAgent::RemoveQualityNotifyHandler(uint64_t id) { S().quality.Remove(id); }
uint64_t FramonAgent::AddLogNotifyHandler(FramonLogObserver o) { return S().log.Add(std::move(o)); }
void FramonAgent::RemoveLogNotifyHandler(uint64_t id) { S().log.Remove(id); }
// The three notify functions follow one pattern: log, copy the list, then call each handler in the
// order of registration on the current thread, passing over empty ones.
void FramonAgent::OnMarkLevelLoadNotify(const std::string& sceneId) {
  EngineLog::Info("framonlog callee in FramonAgent::OnMarkLevelLoadNotify " + sceneId);
  for (auto& h : S().markLevelLoad.Snapshot())
    if (h) h(sceneId);
}
void FramonAgent::OnQualityNotify(const std::string& quality) {
  EngineLog::Info("framonlog callee in FramonAgent::OnQualityNotify " + quality);
  for (auto& h : S().quality.Snapshot())
    if (h) h(quality);
}
void FramonAgent::OnLogNotify(int32_t errCode, const std::string& errMsg, const std::string& extMsg) {
  EngineLog::Info("framonlog callee in FramonAgent::OnLogNotify " + cp::secrets::Mask(extMsg));
  for (auto& h : S().log.Snapshot())
    if (h) h(errCode, errMsg, extMsg);
}

// ---- forwards -----------------------------------------------------------------------------------------------

using Kinesa::KinesaHelper;
// These calls go to KinesaHelper and don't look at the agent object. The helper's own Init is made
// at the top of InitContext.
void FramonAgent::RegisterCallback(std::shared_ptr<Kinesa::IKinesaCallback> c) { KinesaHelper::RegisterCallback(std::move(c)); }
void FramonAgent::UpdateGameInfo(Kinesa::GameDataKey k, const std::string& v) { KinesaHelper::UpdateGameInfo(k, v); }
void FramonAgent::UpdateGameInfo(const std::string& k, const std::string& v) { KinesaHelper::UpdateGameInfo(k, v); }
void FramonAgent::UpdateGameInfo(const Kinesa::GameDataMap* d) { KinesaHelper::UpdateGameInfo(d); }
void FramonAgent::UpdateGameInfo(Kinesa::GameDataKey k, int32_t v) { KinesaHelper::UpdateGameInfo(k, v); }
void FramonAgent::UpdateGameInfo(const std::string& k, const Kinesa::TextDataMap* d) { KinesaHelper::UpdateGameInfo(k, d); }
std::string FramonAgent::GetOptCfgStr() { return KinesaHelper::GetOptCfgStr(); }
std::string FramonAgent::GetDataFromKinesa(const std::string& k, const std::string& v) {
  return KinesaHelper::GetDataFromKinesa(k, v);
}
std::string FramonAgent::CheckDeviceIsReal() { return KinesaHelper::CheckDeviceIsReal(); }
void FramonAgent::ReportUserInfo(const Kinesa::TextDataMap* d) { KinesaHelper::ReportUserInfo(d); }
int32_t FramonAgent::GetCurrentThreadTid() { return KinesaHelper::GetCurrentThreadTid(); }

// ---- components ---------------------------------------------------------------------------------------------

void FramonFrameProcessor::Init() {
  isOpenglES3 = cp::engine::SystemInfo::Graphics().deviceType == 11;
  if (isOpenglES3) {
    isGpuTimeEnabled = vexoNativeGetPostGpuFlag() > 0;
    isCpuTimeEnabled = vexoNativeGetPostCpuFlag() > 0;
  }
  isInitialized = true;
}

// The routine is started only if some timing is wanted and none is running. OnDisable sets the
// handle back to 0, which lets the next enable start it again.
void FramonFrameProcessor::OnEnable() {
  if (!isInitialized) Init();
  if (glRoutine == 0 && (isGpuTimeEnabled || isCpuTimeEnabled)) glRoutine = StartRoutine(EndOfFrame());
}

void FramonFrameProcessor::OnDisable() {
  if (glRoutine) StopRoutine(glRoutine);
  glRoutine = 0;
}

void FramonFrameProcessor::Update() {
  FramonAgent::PostFrame();
  if (isCpuTimeEnabled && FramonAgent::IsInLevelState()) {
    auto& clock = FramonAgent::FrameClock();
    // Time passed since the stamp that EndOfFrame took at the end of an earlier frame.
    cpuTime = clock.RealtimeSinceStartup() - cpuTimestamp;
    // The value is sent in units of 0.1 ms. The tiny addition lifts products that floating-point
    // rounding left just under a whole number, which the cast would otherwise cut to one unit
    // less.
    const double units = cpuTime * 10000.0 + 1e-9;  // 0.00345 s is 34 units, 0.02 s exactly 200
    FramonAgent::PostCpuTime(units >= 2147483647.0 ? INT32_MAX : units <= 0 ? 0 : static_cast<int32_t>(units),
                             clock.FrameCount());
  }
  FramonAgent::InvokeCpuAffinity();
}

// Opens the GPU measurement on the render thread; EndOfFrame issues the matching end event after
// the frame is drawn. Both test the same two conditions, and a change to one must be made to the
// other to keep the events paired.
void FramonFrameProcessor::LateUpdate() {
  if (isGpuTimeEnabled && FramonAgent::IsInLevelState()) cp::engine::RenderThread::IssuePluginEvent(StartTiming(), 0);
}

void FramonFrameProcessor::OnApplicationPause(bool paused) { FramonAgent::SetAppPauseState(paused ? 1 : 0); }

// Wakes at the end of each frame for as long as the routine runs. It stamps the time for the next
// Update and closes the GPU measurement.
cp::engine::Routine FramonFrameProcessor::EndOfFrame() {
  for (;;) {
    co_await cp::engine::WaitForEndOfFrame{};
    if (isCpuTimeEnabled && FramonAgent::IsInLevelState())
      cpuTimestamp = FramonAgent::FrameClock().RealtimeSinceStartup();
    if (isGpuTimeEnabled && FramonAgent::IsInLevelState())
      cp::engine::RenderThread::IssuePluginEvent(EndTiming(), 0);
  }
}

// Binds each message name to a method by text, so a name must match what the sender uses letter
// for letter. The lambdas hold this, so they are valid just as long as the component.
FramonCallBackComponent::FramonCallBackComponent() {
  OnMessage("FramonOnMarkLevelLoad", [this](const std::string& t) { FramonOnMarkLevelLoad(t); });
  OnMessage("FramonOnSetQuality", [this](const std::string& t) { FramonOnSetQuality(t); });
  OnMessage("FramonOnLog", [this](const std::string& t) { FramonOnLog(t); });
  OnMessage("FramonOnFpsNotify", [this](const std::string& t) { FramonOnFpsNotify(t); });
}
void FramonCallBackComponent::FramonOnMarkLevelLoad(const std::string& sceneId) {
  FramonAgent::OnMarkLevelLoadNotify(sceneId);
}
void FramonCallBackComponent::FramonOnSetQuality(const std::string& q) { FramonAgent::OnQualityNotify(q); }
// The full text is logged in masked form first, so a notice that can't be split still leaves a
// trace, though no handler hears of it. "[Framon]7_slow" reaches the handlers as code 7, an empty
// errMsg and "slow" as extMsg.
void FramonCallBackComponent::FramonOnLog(const std::string& logString) {
  EngineLog::Info("logString: " + cp::secrets::Mask(logString));
  if (auto notice = ParseLogNotice(logString)) FramonAgent::OnLogNotify(notice->first, "", notice->second);
}
// Frame-rate notices are only logged; there is no handler list for them.
void FramonCallBackComponent::FramonOnFpsNotify(const std::string& fpsString) {
  EngineLog::Info("fpsString: " + fpsString);
}

}  // namespace Nubrex::Framon
