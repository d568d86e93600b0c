// The performance monitor stand-in: the C entries over one state; frame figures come from the posted times.

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

#include "platform/sdk/FramonControl.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/framon.h"

namespace cp::sdk::framon {
namespace {

struct State {
  // Guards every field below except the journal, which has its own lock. Reset takes the journal's
  // lock while holding this one, so the two must not be taken in the opposite order.
  std::mutex mu;
  Journal journal;
  FrameFigures frames;
  int64_t totalMs = 0;
  std::vector<std::pair<int32_t, int32_t>> cpu;
  std::vector<GpuTiming> gpu;
  // There is a single start time for all event ids, so timings cannot nest or overlap.
  std::chrono::steady_clock::time_point gpuStart{};
  bool gpuOpen = false;
  int32_t cpuFlag = 0, gpuFlag = 0;
  bool kvFull = false;
  std::map<int32_t, int32_t> info;
  FramonResolutionFn resolution = nullptr;
  std::vector<int32_t> lastResolution;
};

State& S() {
  static State* s = new State;  // never destroyed: the render thread may call during exit
  return *s;
}

// Entries that also touch the state call this before they lock mu. Being noexcept, it ends the
// process if an exception tries to leave it, rather than letting one unwind into the host's C
// calls.
void Record(std::string entry, std::vector<std::string> args = {}, std::vector<uint8_t> bytes = {}) noexcept {
  RecordCall(S().journal, std::move(entry), std::move(args), std::move(bytes));
}

// The 64-bit parameter holds both signed values and the unsigned frame indexes, so index
// 4294967295 is written as that and not as -1.
std::string N(int64_t v) { return std::to_string(v); }
// Floats are written with six decimals, so 1.5 is journalled as "1.500000"; comparisons against
// the journal must use that form.
std::string F(float v) { return std::to_string(v); }

// A second start before an end replaces the first start time.
void StartTiming(int eventId) {
  (void)eventId;
  std::lock_guard lock(S().mu);
  S().gpuStart = std::chrono::steady_clock::now();
  S().gpuOpen = true;
}
void EndTiming(int eventId) {
  (void)eventId;
  std::lock_guard lock(S().mu);
  // An end without an open start adds nothing. The sequence start, start, end, end therefore gives
  // one timing, measured from the second start.
  if (!S().gpuOpen) return;
  S().gpuOpen = false;
  // The figure is the steady-clock time between the two callbacks, and the thread is the one that
  // ran the end callback.
  S().gpu.push_back({std::chrono::duration<double>(std::chrono::steady_clock::now() - S().gpuStart).count(),
                     std::this_thread::get_id()});
}

}  // namespace

// The reference is handed out without taking mu; the journal's methods do their own locking.
Journal& Calls() { return S().journal; }
// Everything goes back to its default under one lock, so no other caller sees a half-reset state.
// gpuStart can keep its old value because it is not read while gpuOpen is false. A limit set on
// the journal survives, since Clear only drops its calls.
void Reset() {
  std::lock_guard lock(S().mu);
  auto& s = S();
  s.journal.Clear();
  s.frames = {};
  s.totalMs = 0;
  s.cpu.clear();
  s.gpu.clear();
  s.gpuOpen = false;
  s.cpuFlag = s.gpuFlag = 0;
  s.kvFull = false;
  s.info.clear();
  s.resolution = nullptr;
  s.lastResolution.clear();
}
// Returns a copy made under the lock, so the figures belong together even while another thread
// posts frames.
FrameFigures Frames() {
  std::lock_guard lock(S().mu);
  return S().frames;
}
std::vector<std::pair<int32_t, int32_t>> CpuTimes() {
  std::lock_guard lock(S().mu);
  return S().cpu;
}
std::vector<GpuTiming> GpuTimings() {
  std::lock_guard lock(S().mu);
  return S().gpu;
}
void SetPostCpuFlag(int32_t flag) {
  std::lock_guard lock(S().mu);
  S().cpuFlag = flag;
}
void SetPostGpuFlag(int32_t flag) {
  std::lock_guard lock(S().mu);
  S().gpuFlag = flag;
}
void SetKvFull(bool full) {
  std::lock_guard lock(S().mu);
  S().kvFull = full;
}
void SetInfo(int32_t type, int32_t value) {
  std::lock_guard lock(S().mu);
  S().info[type] = value;
}
bool ResolutionFuncSet() {
  std::lock_guard lock(S().mu);
  return S().resolution != nullptr;
}
void CallResolutionFunc() {
  FramonResolutionFn fn;
  {
    // Only the pointer is read under the lock. The callback may itself call entries such as
    // vexoNativePostResolution, which lock mu; holding it across the join would deadlock.
    std::lock_guard lock(S().mu);
    fn = S().resolution;
  }
  if (!fn) return;
  // The call returns only after the callback has, so the callback must not wait for the thread
  // that called this.
  std::thread(fn).join();
}
std::vector<int32_t> LastResolution() {
  std::lock_guard lock(S().mu);
  return S().lastResolution;
}

extern "C" {

void vexoNativePostFrame(int32_t frametime, uint32_t frameIdx) {
  Record("vexoNativePostFrame", {N(frametime), N(frameIdx)});
  std::lock_guard lock(S().mu);
  auto& f = S().frames;
  // The first frame sets both bounds; starting from the default 0 would leave the minimum stuck
  // there. This has to come before the count goes up.
  f.minMs = f.frames == 0 ? frametime : std::min(f.minMs, frametime);
  f.maxMs = f.frames == 0 ? frametime : std::max(f.maxMs, frametime);
  ++f.frames;
  S().totalMs += frametime;
  f.lastMs = frametime;
  f.lastFrameIndex = frameIdx;
  // The average comes from the 64-bit running total, so rounding does not build up from frame to
  // frame. Frames of 10, 20 and 30 ms give 60 / 3 = 20 ms and 50 fps.
  f.averageMs = static_cast<double>(S().totalMs) / static_cast<double>(f.frames);
  // If all frames so far took 0 ms, the rate stays 0 instead of dividing by zero.
  f.fps = f.averageMs > 0 ? 1000.0 / f.averageMs : 0;
}
void vexoNativePostCoordinate(float x, float y, float z, float pitch, float yaw, float roll) {
  Record("vexoNativePostCoordinate", {F(x), F(y), F(z), F(pitch), F(yaw), F(roll)});
}
void vexoNativePostNTL(int32_t latency, const char* customParams, const char* serverInfo) {
  // ArgText keeps a null text apart from an empty one: null is journalled as "<null>".
  Record("vexoNativePostNTL", {N(latency), ArgText(customParams), ArgText(serverInfo)});
}
void vexoNativePostVFloat(int32_t type, const char* category, const char* key, float a, float b, float c,
                          uint32_t frameIdx) {
  Record("vexoNativePostVFloat", {N(type), ArgText(category), ArgText(key), F(a), F(b), F(c), N(frameIdx)});
}
void vexoNativePostVInt(int32_t type, const char* category, const char* key, int32_t a, int32_t b, int32_t c,
                        uint32_t frameIdx) {
  Record("vexoNativePostVInt", {N(type), ArgText(category), ArgText(key), N(a), N(b), N(c), N(frameIdx)});
}
void vexoNativePostV1S(const char* category, const char* key, const char* value, uint32_t frameIdx) {
  Record("vexoNativePostV1S", {ArgText(category), ArgText(key), ArgText(value), N(frameIdx)});
}
void vexoNativePostValueCoordinate(const char* category, const char* key, float x, float y, float z, float pitch,
                                   float yaw, float roll, uint32_t frameIdx) {
  Record("vexoNativePostValueCoordinate",
         {ArgText(category), ArgText(key), F(x), F(y), F(z), F(pitch), F(yaw), F(roll), N(frameIdx)});
}
int32_t vexoNativeSetPostValueQueueLength(int32_t length) {
  Record("vexoNativeSetPostValueQueueLength", {N(length)});
  // Answers 1 for a positive length and 0 otherwise. The length itself is only journalled and
  // limits nothing here.
  return length > 0;
}
void vexoNativeBeginTupleWrap(const char* key) { Record("vexoNativeBeginTupleWrap", {ArgText(key)}); }
void vexoNativeEndTupleWrap(void) { Record("vexoNativeEndTupleWrap"); }
int32_t vexoNativeIsKvMsgFull(void) {
  Record("vexoNativeIsKvMsgFull");
  std::lock_guard lock(S().mu);
  // The flag set by SetKvFull is returned as 1 or 0; posting values does not change it.
  return S().kvFull;
}
void vexoNativePostCpuTime(int32_t x, int32_t y) {
  Record("vexoNativePostCpuTime", {N(x), N(y)});
  std::lock_guard lock(S().mu);
  // Every post is appended in order, duplicates included, until Reset clears the list.
  S().cpu.emplace_back(x, y);
}
int32_t vexoNativeGetPostCpuFlag(void) {
  Record("vexoNativeGetPostCpuFlag");
  std::lock_guard lock(S().mu);
  return S().cpuFlag;
}
int32_t vexoNativeGetPostGpuFlag(void) {
  Record("vexoNativeGetPostGpuFlag");
  std::lock_guard lock(S().mu);
  return S().gpuFlag;
}
void vexoNativeSetAppPauseState(int32_t flag) { Record("vexoNativeSetAppPauseState", {N(flag)}); }
void vexoNativeGetCpuAffinity(void) { Record("vexoNativeGetCpuAffinity"); }
int32_t vexoNativeGetInfo(int32_t type, int32_t cache) {
  // The cache argument is journalled as "1" for any non-zero value and has no effect on the
  // answer.
  Record("vexoNativeGetInfo", {N(type), cache ? "1" : "0"});
  std::lock_guard lock(S().mu);
  // Looking up with find keeps a query for an unset type from adding an entry to the map.
  auto it = S().info.find(type);
  return it == S().info.end() ? 0 : it->second;
}
void vexoNativeSetMatchId(const char* matchId) { Record("vexoNativeSetMatchId", {ArgText(matchId)}); }
void vexoNativeSetCustomizedDeviceID(const char* deviceId) {
  Record("vexoNativeSetCustomizedDeviceID", {ArgText(deviceId)});
}
void vexoNativeAddTraceThread(const char* threadName) { Record("vexoNativeAddTraceThread", {ArgText(threadName)}); }
void vexoNativeRemoveTraceThread(const char* threadName) {
  Record("vexoNativeRemoveTraceThread", {ArgText(threadName)});
}
void vexoNativeBeginExclude(void) { Record("vexoNativeBeginExclude"); }
void vexoNativeEndExclude(void) { Record("vexoNativeEndExclude"); }
// This and the three entries after it only journal their target; they send nothing over the
// network.
void vexoNativeTraceRoute(const char* ipAddress) { Record("vexoNativeTraceRoute", {ArgText(ipAddress)}); }
void vexoNativePing(const char* ipAddress) { Record("vexoNativePing", {ArgText(ipAddress)}); }
void vexoNativeSendUdp(const char* ipAddress, int32_t port) { Record("vexoNativeSendUdp", {ArgText(ipAddress), N(port)}); }
void vexoNativeSendTcp(const char* ipAddress, int32_t port) { Record("vexoNativeSendTcp", {ArgText(ipAddress), N(port)}); }
void vexoNativePostResolution(int32_t width, int32_t height, int32_t percentage) {
  Record("vexoNativePostResolution", {N(width), N(height), N(percentage)});
  std::lock_guard lock(S().mu);
  // Only the latest resolution is kept here; earlier ones remain in the journal.
  S().lastResolution = {width, height, percentage};
}
void vexoNativeSetResolutionFunc(FramonResolutionFn fn) {
  // Only whether a function was given is journalled, since its address can differ from run to run.
  // Passing null clears the callback, after which CallResolutionFunc does nothing.
  Record("vexoNativeSetResolutionFunc", {fn ? "<fn>" : "<null>"});
  std::lock_guard lock(S().mu);
  S().resolution = fn;
}
void vexoNativeFlushData(void) { Record("vexoNativeFlushData"); }
void vexoNativeSetVersionIden(const char* value) { Record("vexoNativeSetVersionIden", {ArgText(value)}); }
void vexoNativePostEvent(int32_t key, const char* value) { Record("vexoNativePostEvent", {N(key), ArgText(value)}); }
void vexoNativeSetTargetFramerate(int32_t targetFrameRate) {
  Record("vexoNativeSetTargetFramerate", {N(targetFrameRate)});
}
void vexoNativeSetDeviceClass(int32_t deviceClass) { Record("vexoNativeSetDeviceClass", {N(deviceClass)}); }
void framon_setPostValueStrMaxLen(int32_t len) { Record("framon_setPostValueStrMaxLen", {N(len)}); }
// The host gets a plain function pointer to call on its render thread. Neither fetching the
// pointer nor the timing callbacks themselves are journalled; their result shows in GpuTimings.
FramonRenderEventFn GetStartTimingFunc(void) { return &StartTiming; }
FramonRenderEventFn GetEndTimingFunc(void) { return &EndTiming; }

}  // extern "C"

}  // namespace cp::sdk::framon
