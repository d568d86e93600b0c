/*
 * Declares a performance monitor client whose state is static, so the process shares one
 * monitoring session. Calls go out through FramonAgent: InitContext opens the session, level
 * marks, tags and values follow, and Close ends it so that a later InitContext can start again.
 * Notices come back the other way, as single-text messages to FramonCallBackComponent, and reach
 * registered handlers through the agent's three On...Notify methods. FramonFrameProcessor keeps
 * the frame timing figures in its own fields. FramonService puts a smaller virtual interface over
 * the same static calls and fills in the arguments that the interface leaves out.
 */
#pragma once
// The performance monitor client: the static agent FramonAgent (run-level work through the Android-side agent
// object, per-frame data through the native performance monitor library), the per-frame component
// FramonFrameProcessor on the persistent object "VexoScenode", and the notice receiver FramonCallBackComponent.
// Only scripts start it; nothing in the host does.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/Component.h"
#include "reporting/Kinesa.h"
#include "reporting/Tempova.h"

namespace Nubrex::Framon {

using FramonDeviceLevelEventHandle = std::function<void(int32_t deviceclass)>;
using TextMap = std::map<std::string, std::optional<std::string>>;

// The start mark, the level mark and the frame clock belong to the class and not to an object, so
// two callers anywhere in the process act on the same session. The marks are atomic and can be
// read from other threads. The clock pointer is a plain pointer, so change it only while no frame
// work is reading it.
class FramonAgent {
public:
  // The Java name has to match the Android class exactly, package included, or the lookup fails at
  // run time and not at build time. It is in the dotted form that Java class loaders take; JNI's
  // FindClass wants slashes instead.
  static constexpr const char* kAgentClass = "com.orvane.nubrex.framon.portal.FramonAgent";
  // Three separate single bits, 256, 512 and 1024, all above the low eight bits. A number from 0
  // to 255 can therefore be combined with one of them and taken apart again: 512 + 3 = 515, and
  // 515 & 255 gives back 3.
  static constexpr int32_t apmInfoByNativeMark = 0x100, apmInfoCpuFreqIdx = 512, apmInfoMaxCpuFreqIdx = 1024;

  using FramonOnMarkLevelLoadObserver = std::function<void(const std::string& sceneId)>;
  using FramonQualityObserver = std::function<void(const std::string& quality)>;
  using FramonLogObserver = std::function<void(int32_t errCode, const std::string& errMsg, const std::string& extMsg)>;
  using PostFrameCallback = std::function<uint32_t()>;
  using ResolutionFunc = void (*)();
  using DeviceInfoInitCallBack = std::function<void()>;
  using PostValueFullCallBack = std::function<void()>;

  // The numbers follow a pattern: an integer value with n parts is n, and a float value with n
  // parts is 3 + n, so kFloatFloat is 3 + 2 = 5. Keep the order when adding a kind, since scripts
  // see these values too.
  enum class PostValueType : int32_t { kNone = 0, kInt = 1, kIntInt = 2, kIntIntInt = 3, kFloat = 4, kFloatFloat = 5, kFloatFloatFloat = 6 };
  enum class QualityType : int32_t { kUserQuality = 0, kDefaultQuality = 1 };
  // Three entries carry the apmInfoByNativeMark bit on top of a small number: CpuTemperature is
  // 256 + 6 = 262, ManagedReserved is 256 + 10 = 266 and CpuUsage is 256 + 11 = 267. Testing value
  // & 0x100 tells them from the rest, for example 262 & 256 is 256 while Swap, 9, gives 0. The
  // sequence is not dense, so don't use these values as array indexes.
  enum class ApmInfoType : int32_t {
    Unknown = 0, Pss = 1, CurrentNow = 2, Voltage = 3, Status = 4, BatteryTemperature = 5, CpuTemperature = 262,
    IOSThermalState = 7, WifiFreqEnable5G = 8, Swap = 9, ManagedReserved = 266, CpuUsage = 267,
  };
  enum class DeviceInfoType : int32_t {
    DEVICE_NONE = 0, OS_VERSION = 1, DISK_TYPE = 2, APP_ARCH = 3, DEVICE_ARCH = 4, GPU_VENDOR = 5, GPU_RENDERER = 6,
    GPU_VERSION = 7, CPU_NAME = 8, MAC_ADDRESS = 9,
  };

  // Start, levels and tags.
  static int32_t InitContext(const std::string& appId, bool debug, int32_t disable);
  static void PostEngineMetaInfo();
  static std::string GetSDKVersion();
  static void SyncServerTime(uint32_t time);
  static void DisableDomCDNDomain();
  static void SetOpenId(const std::string& openId);
  static void SetServerInfo(const std::string& zoneId, const std::string& roomIp);
  static void BeginExtTag(const std::string& tagName);
  // Takes the name again, so the caller must pass the same text as in BeginExtTag to close that
  // tag.
  static void EndExtTag(const std::string& tagName);
  static void BeginTag(const std::string& tagName);
  // Takes no name, unlike EndExtTag, so what it closes depends on the BeginTag calls before it.
  // Keep the two paired on each path, early returns included.
  static void EndTag();
  static void DetectInTimeout();
  static void ScanWifiDetail();
  static void EnableTempovaStepEvent();
  static void LinkLastStepEventSession(const std::string& category);
  static void MarkLevelLoadCompleted();
  static void SetServerUrl(const std::string& url);
  static void MarkStartUpFinish();
  static void MarkLevelLoad(const std::string& sceneName);
  static void MarkLevelFin();
  static void SetSceneQuality(int32_t sceneQuality);
  static void SetDefaultQuality(int32_t sceneQuality);
  static void SetResourceVersion(const std::string& version);
  static void PostStepEvent(const std::string& category, int32_t stepId, int32_t status, int32_t code,
                            const std::string& msg, const std::string& extraKey, bool authorize, bool finish);

  // Frames and timing.
  static void PostFrame();
  // The callback's result is a number that the frame report takes, so it has to return quickly and
  // must not block. DefaultCallback has the same signature and yields 0, which makes it usable
  // where no figure is to be supplied.
  static void SetPostFrameCallback(PostFrameCallback callback);
  static uint32_t DefaultCallback() { return 0; }
  static void PostCpuTime(int32_t x, int32_t y);
  static void SetAppPauseState(int32_t flag);
  static int32_t GetPostCpuFlag();
  static int32_t GetPostGpuFlag();
  static void InvokeCpuAffinity();
  // Reads an atomic mark, so it may be called from any thread without a lock. The answer is a
  // snapshot: a level can begin or end right after the read.
  static bool IsInLevelState() { return inLevelState.load(); }
  static void SetTargetFramerate(int32_t target);
  static void SetDeviceLevel(int32_t deviceLevel);
  static void GetResolution();
  // The clock the frame figures come from: the engine's frame clock unless a test gives another.
  static cp::engine::Clock& FrameClock();
  // Stores the pointer without taking ownership, so the clock must stay alive until another is set
  // or Close resets it. Passing null puts the member back to its initial value, which means the
  // engine's clock.
  static void SetFrameClock(cp::engine::Clock* clock) { frameClock_ = clock; }

  // Events and custom values.
  static void PostEvent(int32_t key, const std::string& value);
  static void PostCoordinates(float x, float y, float z, float pitch, float yaw, float roll);
  // An absent event name is distinct from an empty one, and so is an absent value in the map. The
  // map orders its entries by key and holds each key once, so the order in which a caller inserts
  // pairs isn't kept.
  static void ReportEvent(const std::optional<std::string>& eventName, const TextMap& eventList);
  static void addCustomParamsInGame(const TextMap& paramsList);
  static void addCustomParamsInStepEvent(const std::string& category, const TextMap& paramsList);
  static void BeginTupleWrap(const std::string& tupleName);
  static void EndTupleWrap();
  // The frame index comes last in each overload, and the compiler picks the overload by the number
  // of arguments. Leaving the index out can still compile with another meaning: PostValueF(c, k,
  // 1.5f, 2.5f) posts the single value 1.5 and turns 2.5 into frame index 2.
  static void PostValueF(const std::string& category, const std::string& key, float a, uint32_t frameIdx);
  static void PostValueF(const std::string& category, const std::string& key, float a, float b, uint32_t frameIdx);
  static void PostValueF(const std::string& category, const std::string& key, float a, float b, float c, uint32_t frameIdx);
  // The integer overloads have the same trap as the float ones, and here not even a narrowing
  // warning is likely: PostValueI(c, k, 7, 9) posts 7 at frame 9, not the pair 7 and 9.
  static void PostValueI(const std::string& category, const std::string& key, int32_t a, uint32_t frameIdx);
  static void PostValueI(const std::string& category, const std::string& key, int32_t a, int32_t b, uint32_t frameIdx);
  static void PostValueI(const std::string& category, const std::string& key, int32_t a, int32_t b, int32_t c, uint32_t frameIdx);
  static void PostValueS(const std::string& category, const std::string& key, const std::string& value, uint32_t frameIdx);
  static void PostValueCoordinate(const std::string& category, const std::string& key, float x, float y, float z,
                                  float pitch, float yaw, float roll, uint32_t frameIdx);
  static void CheckPostValue();
  static void SetPostValueFullCallBack(PostValueFullCallBack callback);
  static void SetPostValueStrMaxLen(int32_t length);
  static bool SetPostValueQueueLength(int32_t length);
  static void FlushTempovaData();

  // Device, network and threads.
  static int32_t CheckDeviceClass(const std::string& domainName);
  static int32_t CheckDeviceClassByString(const std::string& domainName, const std::string& json);
  // The handler runs on a worker thread, so it must not touch main-thread state directly. The
  // script binding shows the pattern: its handler merely posts the number on to the main thread.
  // Whatever the handler captures has to live until the answer arrives.
  static void CheckDeviceClassAsync(const std::string& domainName, FramonDeviceLevelEventHandle handler);
  static int32_t GetDiskStorageAvailableSizeInKiB();
  static int32_t GetApmInfo(ApmInfoType type, bool useAPMCache);
  static int32_t GetCpuFreq(int32_t core, bool useAPMCache);
  static int32_t GetCpuMaxFreq(int32_t core);
  static std::string GetSDKDefinedDeviceID();
  static void SetMatchId(const std::string& matchId);
  static void SetCustomizedDeviceID(const std::string& deviceId);
  static void AddTraceThread(const std::string& threadName);
  static void RemoveTraceThread(const std::string& threadName);
  static void BeginExclude();
  static void EndExclude();
  static void TraceRoute(const std::string& ipAddress);
  static void DoPing(const std::string& ipAddress);
  static void SendTcp(const std::string& ipAddress, int32_t port);
  static void SendUdp(const std::string& ipAddress, int32_t port);
  static void PostNetworkLatency(int32_t mills, const std::string& customParams, const std::string& serverInfo);

  // Notices from the Android side; each observer setter adds one more handler.
  static void SetOnMarkLevelLoadObserver(FramonOnMarkLevelLoadObserver observer);
  // Returns no id, so a handler added this way can't be taken off singly; it stays until Close.
  // Use AddQualityNotifyHandler when the handler must go earlier.
  static void SetOnSetQualityObserver(FramonQualityObserver observer);
  static void SetOnLogObserver(FramonLogObserver observer);
  // Keep the returned id, since std::function objects can't be compared and the id is the one way
  // to name this handler to RemoveMarkLevelLoadNotifyHandler. An id belongs to the event that gave
  // it, so don't pass it to the remover of another event.
  static uint64_t AddMarkLevelLoadNotifyHandler(FramonOnMarkLevelLoadObserver observer);
  static void RemoveMarkLevelLoadNotifyHandler(uint64_t id);
  static uint64_t AddQualityNotifyHandler(FramonQualityObserver observer);
  static void RemoveQualityNotifyHandler(uint64_t id);
  static uint64_t AddLogNotifyHandler(FramonLogObserver observer);
  static void RemoveLogNotifyHandler(uint64_t id);
  static uint64_t AddPostValueFullHandler(PostValueFullCallBack callback);
  static void RemovePostValueFullHandler(uint64_t id);
  // The three notify methods are public and are also bound for scripts, so a notice can be raised
  // without a message from the Android side. Handlers should not assume that a notice proves such
  // a message came.
  static void OnMarkLevelLoadNotify(const std::string& sceneId);
  static void OnQualityNotify(const std::string& quality);
  // Takes three values, while ParseLogNotice yields just a code and an extra message, so errMsg
  // doesn't come out of the parsed notice text.
  static void OnLogNotify(int32_t errCode, const std::string& errMsg, const std::string& extMsg);

  // Forwards to the device adaptation client.
  static void RegisterCallback(std::shared_ptr<Kinesa::IKinesaCallback> callback);
  static void UpdateGameInfo(Kinesa::GameDataKey key, const std::string& value);
  static void UpdateGameInfo(const std::string& key, const std::string& value);
  // The map is borrowed for the call and may be null: the script binding passes on whatever
  // pointer its argument holds.
  static void UpdateGameInfo(const Kinesa::GameDataMap* dict);
  static void UpdateGameInfo(Kinesa::GameDataKey key, int32_t value);
  // A literal 0 or nullptr after a text key selects this overload, because the conversion to a
  // pointer beats the one to std::string. UpdateGameInfo("k", 0) therefore passes a null map and
  // not the number zero.
  static void UpdateGameInfo(const std::string& key, const Kinesa::TextDataMap* dict);
  static std::string GetOptCfgStr();
  static std::string GetDataFromKinesa(const std::string& key, const std::string& value);
  static std::string CheckDeviceIsReal();
  static void ReportUserInfo(const Kinesa::TextDataMap* dict);
  static int32_t GetCurrentThreadTid();

  // Accepted and without effect here.
  static void SetAppVersion(const std::string&) {}
  static void SetStrategyById(Glimvar::Tempova::StrategyId, int32_t) {}
  static void MarkMainFunctionExecute(int32_t) {}
  static void EnableRegularlyDumpThreadBacktrace(bool) {}
  static void SetRegularlyDumpThreadBacktraceInterval(int32_t) {}
  static void EnableCheckJankByPostFrameTime(bool) {}
  static void SetCheckJankByPostFrameTimeThresholdAndPrecision(int32_t, int32_t) {}
  // The callback is discarded and never runs, so no caller may wait for it before going on.
  static void SetDeviceInfoInitCallBack(DeviceInfoInitCallBack) {}
  static void LinkLastSession(bool) {}
  static void InitStepEventContext() {}
  static void ReleaseStepEventContext() {}
  // Unlike the empty methods before it, this one changes state. The flag starts as true, so the
  // call makes a difference only after DisablePcPostFrame.
  static void EnablePcPostFrame() { enablePcFrame.store(true); }
  static void DisablePcPostFrame() { enablePcFrame.store(false); }
  // Yields empty text whatever the type, so callers need a path for a missing value.
  static std::string GetDeviceInfo(DeviceInfoType) { return ""; }
  // Gives 0 on each device; don't choose a memory class by it or divide by it.
  static int32_t GetDeviceRamInMb() { return 0; }

  static bool IsStarted();
  // Undoes the start: the agent object, its scene objects, the observers and handlers and the post-frame callback
  // go, the marks and the frame clock return to their first values, and the next InitContext starts anew. Main
  // thread.
  static void Close();
  static inline std::atomic<bool> enablePcFrame{true};

private:
  // Messages are addressed to a scene object by name, so the object with the callback component
  // has to exist before the first notice arrives, or nothing would receive it.
  static void EnsureCallbackObject();
  static inline std::atomic<bool> inited{false};
  static inline std::atomic<bool> inLevelState{false};
  // Not owned, and null by default. Being an inline static member, it is one variable for the
  // whole program although the header is included in several places.
  static inline cp::engine::Clock* frameClock_ = nullptr;
};

// The per-frame timing component on "VexoScenode".
class FramonFrameProcessor : public cp::engine::Component {
public:
  static constexpr const char* kTypeName = "FramonFrameProcessor";
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;

  // Seconds; double, since single precision of the time since start-up loses the 0.1 ms unit within hours.
  double cpuTime = 0;
  // Needs the same precision as cpuTime. Between 2048 and 4096 seconds a float moves in steps of
  // 2^-12 s, about 0.24 ms, so a difference of 0.1 ms between two stamps could vanish altogether.
  double cpuTimestamp = 0;
  bool isInitialized = false;
  // Starts at 0, so 0 has to mean that no routine is held. Keep the id of a running routine here;
  // without it the routine can't be named again to stop it.
  cp::engine::RoutineId glRoutine = 0;
  bool isOpenglES3 = false, isGpuTimeEnabled = false, isCpuTimeEnabled = false;

private:
  void Init();
  // Returns a coroutine, so its body can run in pieces over many frames and use the component's
  // fields between them. It must not outlive the component.
  cp::engine::Routine EndOfFrame();
};

// Receives the Android side's messages on "EnginexFramonCallBackGameObejct".
class FramonCallBackComponent : public cp::engine::Component {
public:
  static constexpr const char* kTypeName = "FramonCallBackComponent";
  FramonCallBackComponent();
  // The four receivers take one string each, because a message carries a single text. Anything
  // with several parts has to be packed into that text and split on arrival, as ParseLogNotice
  // does for the log notice.
  void FramonOnMarkLevelLoad(const std::string& sceneId);
  void FramonOnSetQuality(const std::string& qualityString);
  void FramonOnLog(const std::string& logString);
  void FramonOnFpsNotify(const std::string& fpsString);
};

// Narrower than the agent: there is no frame index on the value calls, no disable argument on
// InitContext and no extra text on PostNetworkLatency. Code written against it can be given
// another implementation without touching the static agent.
class IFramonService {
public:
  // Lets an owner delete an implementation through a pointer to the interface.
  virtual ~IFramonService() = default;
  virtual std::string GetSDKVersion() = 0;
  virtual int32_t InitContext(const std::string& appId, bool debug) = 0;
  virtual void SetOpenId(const std::string& openId) = 0;
  virtual void SetResourceVersion(const std::string& version) = 0;
  virtual void MarkLevelLoad(const std::string& sceneName) = 0;
  virtual void MarkLevelLoadCompleted() = 0;
  virtual void MarkLevelFin() = 0;
  virtual void SetServerInfo(const std::string& zoneId, const std::string& roomIp) = 0;
  virtual void BeginExtTag(const std::string& tagName) = 0;
  virtual void EndExtTag(const std::string& tagName) = 0;
  virtual void BeginTag(const std::string& tagName) = 0;
  virtual void EndTag() = 0;
  virtual void PostEvent(int32_t key, const std::string& value) = 0;
  virtual void ReportEvent(const std::string& eventName, const TextMap& eventParams) = 0;
  // Returns nothing, so a caller who needs the device class must use CheckDeviceClassAsync and
  // take the number in the handler.
  virtual void CheckDeviceClass(const std::string& domainName) = 0;
  virtual void CheckDeviceClassAsync(const std::string& domainName, FramonDeviceLevelEventHandle handler) = 0;
  virtual void BeginExclude() = 0;
  virtual void EndExclude() = 0;
  virtual void SetSceneQuality(int32_t sceneQuality) = 0;
  virtual void SetDeviceLevel(int32_t deviceLevel) = 0;
  virtual void DetectInTimeout() = 0;
  virtual void PostNetworkLatency(int32_t mills) = 0;
  virtual void BeginTupleWrap(const std::string& tupleName) = 0;
  virtual void EndTupleWrap() = 0;
  virtual void PostValueF(const std::string& category, const std::string& key, float a) = 0;
  virtual void PostValueF(const std::string& category, const std::string& key, float a, float b) = 0;
  virtual void PostValueF(const std::string& category, const std::string& key, float a, float b, float c) = 0;
  virtual void PostValueI(const std::string& category, const std::string& key, int32_t a) = 0;
  virtual void PostValueI(const std::string& category, const std::string& key, int32_t a, int32_t b) = 0;
  virtual void PostValueI(const std::string& category, const std::string& key, int32_t a, int32_t b, int32_t c) = 0;
  virtual void PostValueS(const std::string& category, const std::string& key, const std::string& value) = 0;
  virtual void PostStepEvent(const std::string& category, int32_t stepId, int32_t status, int32_t code,
                             const std::string& msg, const std::string& extraKey, bool authorize, bool finish) = 0;
  virtual void LinkLastStepEventSession(const std::string& eventName) = 0;
  virtual void InitStepEventContext() = 0;
  virtual void ReleaseStepEventContext() = 0;
};

// Holds no data of its own. Two instances are not two sessions: both work on the agent's static
// state, and destroying one doesn't close anything.
class FramonService : public IFramonService {
public:
  std::string GetSDKVersion() override { return FramonAgent::GetSDKVersion(); }
  // The interface has no disable argument, so the value is fixed at 4 here; callers who need a
  // different one have to call the agent directly.
  int32_t InitContext(const std::string& appId, bool debug) override { return FramonAgent::InitContext(appId, debug, 4); }
  void SetOpenId(const std::string& v) override { FramonAgent::SetOpenId(v); }
  void SetResourceVersion(const std::string& v) override { FramonAgent::SetResourceVersion(v); }
  void MarkLevelLoad(const std::string& v) override { FramonAgent::MarkLevelLoad(v); }
  void MarkLevelLoadCompleted() override { FramonAgent::MarkLevelLoadCompleted(); }
  void MarkLevelFin() override { FramonAgent::MarkLevelFin(); }
  void SetServerInfo(const std::string& z, const std::string& r) override { FramonAgent::SetServerInfo(z, r); }
  void BeginExtTag(const std::string& t) override { FramonAgent::BeginExtTag(t); }
  void EndExtTag(const std::string& t) override { FramonAgent::EndExtTag(t); }
  void BeginTag(const std::string& t) override { FramonAgent::BeginTag(t); }
  void EndTag() override { FramonAgent::EndTag(); }
  void PostEvent(int32_t k, const std::string& v) override { FramonAgent::PostEvent(k, v); }
  void ReportEvent(const std::string& n, const TextMap& p) override { FramonAgent::ReportEvent(n, p); }
  void CheckDeviceClass(const std::string& d) override { (void)FramonAgent::CheckDeviceClass(d); }
  void CheckDeviceClassAsync(const std::string& d, FramonDeviceLevelEventHandle h) override {
    // The handler was taken by value, so moving it on saves a second copy of whatever it captured.
    FramonAgent::CheckDeviceClassAsync(d, std::move(h));
  }
  void BeginExclude() override { FramonAgent::BeginExclude(); }
  void EndExclude() override { FramonAgent::EndExclude(); }
  void SetSceneQuality(int32_t q) override { FramonAgent::SetSceneQuality(q); }
  void SetDeviceLevel(int32_t l) override { FramonAgent::SetDeviceLevel(l); }
  void DetectInTimeout() override { FramonAgent::DetectInTimeout(); }
  void PostNetworkLatency(int32_t m) override { FramonAgent::PostNetworkLatency(m, "", ""); }
  void BeginTupleWrap(const std::string& t) override { FramonAgent::BeginTupleWrap(t); }
  void EndTupleWrap() override { FramonAgent::EndTupleWrap(); }
  // The trailing 0 is the frame index, not a second value: four arguments select the overload with
  // one float.
  void PostValueF(const std::string& c, const std::string& k, float a) override { FramonAgent::PostValueF(c, k, a, 0); }
  void PostValueF(const std::string& c, const std::string& k, float a, float b) override {
    // Dropping the 0 would still compile, with b converted to the frame index and lost as a value.
    FramonAgent::PostValueF(c, k, a, b, 0);
  }
  void PostValueF(const std::string& c, const std::string& k, float a, float b, float d) override {
    // Here too the last 0 is the frame index. Without it the values 1, 2, 3 would go out as the
    // pair 1 and 2 at frame 3.
    FramonAgent::PostValueF(c, k, a, b, d, 0);
  }
  void PostValueI(const std::string& c, const std::string& k, int32_t a) override { FramonAgent::PostValueI(c, k, a, 0); }
  void PostValueI(const std::string& c, const std::string& k, int32_t a, int32_t b) override {
    // The 0 keeps b a value; without it b would silently become the frame index.
    FramonAgent::PostValueI(c, k, a, b, 0);
  }
  void PostValueI(const std::string& c, const std::string& k, int32_t a, int32_t b, int32_t d) override {
    FramonAgent::PostValueI(c, k, a, b, d, 0);
  }
  void PostValueS(const std::string& c, const std::string& k, const std::string& v) override {
    FramonAgent::PostValueS(c, k, v, 0);
  }
  void PostStepEvent(const std::string& category, int32_t stepId, int32_t status, int32_t code, const std::string& msg,
                     const std::string& extraKey, bool authorize, bool finish) override {
    FramonAgent::PostStepEvent(category, stepId, status, code, msg, extraKey, authorize, finish);
  }
  void LinkLastStepEventSession(const std::string& n) override { FramonAgent::LinkLastStepEventSession(n); }
  // Empty like the agent's own method of this name, so not forwarding changes nothing. If the
  // agent's version gains a body, this one and the next must forward to it.
  void InitStepEventContext() override {}
  void ReleaseStepEventContext() override {}
};

// The pair JSON of the report operations: a flat object of JSON strings (an absent value is the text null),
// every key and value written by the JSON writer, secret values masked.
std::string PairJson(const TextMap& pairs);
// The "FramonOnLog" notice: (code, extra message) when it has exactly two pieces.
std::optional<std::pair<int32_t, std::string>> ParseLogNotice(const std::string& logString);

}  // namespace Nubrex::Framon
