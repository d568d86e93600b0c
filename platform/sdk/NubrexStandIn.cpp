// The game-cloud SDK stand-in: both libraries' C entries over one deterministic state.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/sdk/KesmirControl.h"
#include "platform/sdk/NubrexControl.h"
#include "platform/sdk/nubrex.h"

namespace cp::sdk::nubrex {
namespace {

// Plays both libraries from one locked state: entries journal their call, then return a configured
// result or store what the host handed over. Callbacks never fire from the entry that registers
// them or from the Queue functions. Those only append a delivery, and nubrex_target_enginex_update
// later runs the waiting ones in order on its own thread, using the callback table as it stands at
// that moment. A delivery whose callback is not registered by then is dropped. Tests set results
// and queue deliveries first, then let the host pump, and Reset returns everything to the start.
struct Callbacks {
  NubrexSendMessageFn sendMessage = nullptr;
  NubrexSendStructFn sendStruct = nullptr;
  NubrexSendResultFn sendResult = nullptr;
  NubrexSendResultStructFn sendResultStruct = nullptr;
  NubrexSendBufferFn sendBuffer = nullptr;
  NubrexSendResultBufferFn sendResultBuffer = nullptr;
  NubrexSendResultStructBufferFn sendResultStructBuffer = nullptr;
  NubrexSendVoidMethodFn sendVoidMethod = nullptr;
  NubrexSendVoidMethodParamFn sendVoidMethodParam = nullptr;
  NubrexSendVoidMethodBufferFn sendVoidMethodBuffer = nullptr;
  NubrexNetworkChangedFn networkChanged = nullptr;
  NubrexQuadrinLogFn logger = nullptr;
  PlinthRemoteConfigRefreshedFn remoteConfigRefreshed = nullptr;
};

// The initial values here are the defaults of a fresh library, since Reset simply assigns a new
// Settings. A new field needs its default written here and nowhere else.
struct Settings {
  int32_t coreInitResult = 0;
  int32_t initResult = 0;
  int32_t networkState = 2;  // on Wi-Fi
  OptBytes detailNetworkInfo;
  OptText instanceId;
  bool switchPluginResult = true;
  bool remoteConfigUrlResult = true;
  std::map<std::string, std::string> remoteConfig;
  OptText traceId;
  OptText context;
  std::map<std::pair<std::string, std::string>, int32_t> resourceIds;
  uint64_t plugin = 0;
  bool registerPluginResult = false;
};

struct State {
  // Guards the fields below except the journal, which Record writes without holding it. It is not
  // recursive, so a function that holds it must not call another that locks it.
  std::mutex mutex;
  Journal journal;
  Callbacks callbacks;
  Settings settings;
  std::map<uint64_t, std::string> objects;
  int32_t gameLogLevel = 0;
  // Each delivery owns copies of its arguments and receives the callback table only when it runs,
  // so a callback registered after queueing is still reached.
  std::deque<std::function<void(const Callbacks&)>> queue;
  std::size_t pumps = 0;
  std::optional<std::thread::id> pumpThread;
};

State& S() {
  static State* state = new State();  // never destroyed: entries may run during process exit
  return *state;
}

// Entries call this before they lock the mutex, so the journal shows the call even when the entry
// then answers with a failure.
void Record(std::string entry, std::vector<std::string> args = {}, Bytes bytes = {}) noexcept {
  try {
    S().journal.Record(SdkCall{std::move(entry), std::move(args), std::move(bytes)});
  } catch (...) {
    // out of memory: the call goes unrecorded, the entry still answers
  }
}

Bytes CopyBytes(const uint8_t* data, int32_t length) {
  // The length test comes first because a negative length would make an invalid range for the
  // vector. The entries journal the length separately, so a bad one still shows up there.
  if (!data || length < 1) return {};
  return Bytes(data, data + length);
}

// Heap copies handed to the host for one call only: a host that keeps the pointer reads freed memory.
struct NativeText {
  std::unique_ptr<char[]> p;
  explicit NativeText(const OptText& t) {
    // Absent text leaves the pointer null, while an empty text becomes a one-byte buffer holding
    // only the terminator. The host can thus be tested with both.
    if (!t) return;
    p.reset(new char[t->size() + 1]);
    std::memcpy(p.get(), t->data(), t->size());
    p[t->size()] = '\0';
  }
  const char* get() const { return p.get(); }
};
struct NativeBytes {
  std::unique_ptr<uint8_t[]> p;
  int32_t length = 0;
  explicit NativeBytes(const OptBytes& b) {
    if (!b) return;
    // At least one byte is allocated, so a present but empty buffer arrives as a non-null pointer
    // with length 0, and an absent one as null with length 0.
    p.reset(new uint8_t[std::max<std::size_t>(b->size(), 1)]);
    if (!b->empty()) std::memcpy(p.get(), b->data(), b->size());
    length = static_cast<int32_t>(b->size());
  }
  const uint8_t* get() const { return p.get(); }
};

// May be called from inside a callback, because the pump does not hold the mutex while it
// delivers.
void Queue(std::function<void(const Callbacks&)> delivery) {
  std::lock_guard lock(S().mutex);
  S().queue.push_back(std::move(delivery));
}

// Copies a text result into the caller's buffer; false when there is none or it does not fit.
int32_t PutText(const OptText& text, char* buffer, int32_t capacity) {
  // The terminator has to fit as well: "abc" needs a capacity of 4, and with 3 the result is 0 and
  // the buffer stays untouched. Capacity is checked for being positive before the cast, since a
  // negative value would turn into a huge unsigned one.
  if (!text || !buffer || capacity < 1 || text->size() + 1 > static_cast<std::size_t>(capacity)) return 0;
  std::memcpy(buffer, text->data(), text->size());
  buffer[text->size()] = '\0';
  return 1;
}

OptText ConfigValue(const char* key) {
  // A null key must be turned away before the lookup, which would build a std::string from it. The
  // value is returned as a copy, so callers parse it after the lock is gone.
  if (!key) return std::nullopt;
  std::lock_guard lock(S().mutex);
  auto it = S().settings.remoteConfig.find(key);
  if (it == S().settings.remoteConfig.end()) return std::nullopt;
  return it->second;
}

template <class T>
T ParseOr(const OptText& text, T fallback) {
  if (!text) return fallback;
  T value{};
  const char* end = text->data() + text->size();
  auto [ptr, ec] = std::from_chars(text->data(), end, value);
  // The whole text must be a number that fits T. "12" gives 12, while "12x", " 12", "+12" and an
  // empty text give the fallback. "3000000000" is out of range for int32_t and falls back there,
  // but parses as int64_t.
  return ec == std::errc() && ptr == end ? value : fallback;
}

template <class F>
void SetCallback(const char* entry, F& slot, F fn) {
  // Only whether a function was passed is journaled, not its address, so journals compare equal
  // between runs. Passing null clears the slot.
  Record(entry, {fn ? "fn" : "<null>"});
  std::lock_guard lock(S().mutex);
  slot = fn;
}

}  // namespace

Journal& Calls() { return S().journal; }

void Reset() {
  // When called from inside a callback, the rest of the running batch is no longer in the queue
  // and still runs, but finds an empty callback table and so calls nothing.
  std::lock_guard lock(S().mutex);
  S().journal.Clear();
  S().callbacks = Callbacks();
  S().settings = Settings();
  S().objects.clear();
  S().gameLogLevel = 0;
  S().queue.clear();
  S().pumps = 0;
  S().pumpThread.reset();
}

// Makes one locked setter per plain settings field. Setters that need a key or write two fields
// are written out below.
#define CP_SETTER(fn, field, type)           \
  void fn(type value) {                      \
    std::lock_guard lock(S().mutex);         \
    S().settings.field = std::move(value);   \
  }
CP_SETTER(SetCoreInitResult, coreInitResult, int32_t)
CP_SETTER(SetInitResult, initResult, int32_t)
CP_SETTER(SetNetworkState, networkState, int32_t)
CP_SETTER(SetDetailNetworkInfo, detailNetworkInfo, OptBytes)
CP_SETTER(SetInstanceId, instanceId, OptText)
CP_SETTER(SetSwitchPluginResult, switchPluginResult, bool)
CP_SETTER(SetRemoteConfigUrlResult, remoteConfigUrlResult, bool)
CP_SETTER(SetTraceId, traceId, OptText)
CP_SETTER(SetContext, context, OptText)
#undef CP_SETTER

void SetRemoteConfig(const std::string& key, const std::string& value) {
  std::lock_guard lock(S().mutex);
  // Setting the same key again replaces the earlier value. The text is kept raw and parsed on each
  // read, so one value can be valid for one getter and fall back in another.
  S().settings.remoteConfig[key] = value;
}
void SetResourceId(const std::string& name, const std::string& type, int32_t id) {
  std::lock_guard lock(S().mutex);
  S().settings.resourceIds[{name, type}] = id;
}
void SetPlugin(uint64_t handle, bool registerResult) {
  std::lock_guard lock(S().mutex);
  // Both fields change under one lock, so no entry sees the new handle with the old result.
  S().settings.plugin = handle;
  S().settings.registerPluginResult = registerResult;
}

std::map<uint64_t, std::string> PlatformObjects() {
  std::lock_guard lock(S().mutex);
  return S().objects;
}
int RegisteredCallbackCount() {
  std::lock_guard lock(S().mutex);
  const Callbacks& c = S().callbacks;
  // The double negation turns each pointer into 0 or 1 before adding. The network, logger and
  // remote config callbacks are left out and have their own queries, so full bridge registration
  // gives 10.
  return !!c.sendMessage + !!c.sendStruct + !!c.sendResult + !!c.sendResultStruct + !!c.sendBuffer +
         !!c.sendResultBuffer + !!c.sendResultStructBuffer + !!c.sendVoidMethod + !!c.sendVoidMethodParam +
         !!c.sendVoidMethodBuffer;
}
bool NetworkCallbackSet() {
  std::lock_guard lock(S().mutex);
  return S().callbacks.networkChanged != nullptr;
}
bool LoggerSet() {
  std::lock_guard lock(S().mutex);
  return S().callbacks.logger != nullptr;
}
bool RemoteConfigCallbackSet() {
  std::lock_guard lock(S().mutex);
  return S().callbacks.remoteConfigRefreshed != nullptr;
}
int32_t GameLogLevel() {
  std::lock_guard lock(S().mutex);
  return S().gameLogLevel;
}

void QueueSendMessage(uint64_t id, OptText function, OptText text) {
  // The lambda captures by value, so the arguments outlive this call. The heap copies are made
  // inside it, at delivery, and are freed when it returns. The functions below follow the same
  // pattern.
  Queue([=](const Callbacks& c) {
    NativeText f(function), t(text);
    if (c.sendMessage) c.sendMessage(id, f.get(), t.get());
  });
}
void QueueSendStruct(uint64_t id, OptText function, OptBytes data) {
  Queue([=](const Callbacks& c) {
    NativeText f(function);
    NativeBytes d(data);
    // This callback gets no length, unlike the other buffer callbacks, so the receiver must know
    // the size of the struct from the function name or its own contract.
    if (c.sendStruct) c.sendStruct(id, f.get(), d.get());
  });
}
void QueueSendResult(uint64_t id, OptText function, int32_t value) {
  Queue([=](const Callbacks& c) {
    NativeText f(function);
    if (c.sendResult) c.sendResult(id, f.get(), value);
  });
}
void QueueSendResultStruct(uint64_t id, OptText function, OptBytes result) {
  Queue([=](const Callbacks& c) {
    NativeText f(function);
    NativeBytes r(result);
    if (c.sendResultStruct) c.sendResultStruct(id, f.get(), r.get(), r.length);
  });
}
void QueueSendBuffer(uint64_t id, OptText function, OptBytes data) {
  Queue([=](const Callbacks& c) {
    NativeText f(function);
    NativeBytes d(data);
    if (c.sendBuffer) c.sendBuffer(id, f.get(), d.get(), d.length);
  });
}
void QueueSendResultBuffer(uint64_t id, OptText function, int32_t value, OptBytes data) {
  Queue([=](const Callbacks& c) {
    NativeText f(function);
    NativeBytes d(data);
    if (c.sendResultBuffer) c.sendResultBuffer(id, f.get(), value, d.get(), d.length);
  });
}
void QueueSendResultStructBuffer(uint64_t id, OptText function, OptBytes result, OptBytes data) {
  Queue([=](const Callbacks& c) {
    NativeText f(function);
    NativeBytes r(result), d(data);
    // Result and data are separate allocations, each with its own length, and either can be absent
    // on its own.
    if (c.sendResultStructBuffer) c.sendResultStructBuffer(id, f.get(), r.get(), r.length, d.get(), d.length);
  });
}
void QueueSendVoidMethod(uint64_t id, int32_t methodId) {
  Queue([=](const Callbacks& c) {
    if (c.sendVoidMethod) c.sendVoidMethod(id, methodId);
  });
}
void QueueSendVoidMethodParam(uint64_t id, int32_t methodId, OptText text) {
  Queue([=](const Callbacks& c) {
    NativeText t(text);
    if (c.sendVoidMethodParam) c.sendVoidMethodParam(id, methodId, t.get());
  });
}
void QueueSendVoidMethodBuffer(uint64_t id, int32_t methodId, OptBytes data) {
  Queue([=](const Callbacks& c) {
    NativeBytes d(data);
    if (c.sendVoidMethodBuffer) c.sendVoidMethodBuffer(id, methodId, d.get(), d.length);
  });
}
void QueueNetworkChanged(int32_t state) {
  Queue([=](const Callbacks& c) {
    if (c.networkChanged) c.networkChanged(state);
  });
}
void QueueLog(int32_t priority, const std::string& text) {
  // Capturing by value copies the string itself even though the parameter is a reference, so the
  // caller's text may go away before the pump.
  Queue([=](const Callbacks& c) {
    NativeText t(text);
    if (c.logger) c.logger(priority, t.get());
  });
}
void QueueRemoteConfigRefreshed(const std::string& keyList) {
  Queue([=](const Callbacks& c) {
    NativeText t(keyList);
    if (c.remoteConfigRefreshed) c.remoteConfigRefreshed(t.get());
  });
}

std::size_t PendingDeliveries() {
  std::lock_guard lock(S().mutex);
  // A batch being delivered has already left the queue, so from inside a callback this counts only
  // what was queued since that pump began.
  return S().queue.size();
}
std::size_t PumpCount() {
  std::lock_guard lock(S().mutex);
  return S().pumps;
}
std::optional<std::thread::id> LastPumpThread() {
  std::lock_guard lock(S().mutex);
  // Absent until the first pump after start or Reset.
  return S().pumpThread;
}

extern "C" {

void nubrex_set_SendMessageCallback(NubrexSendMessageFn fn) {
  // __func__ is the entry's own name, so renaming an entry also changes what the journal shows.
  // The slot is passed by reference and written only under the lock in SetCallback.
  SetCallback(__func__, S().callbacks.sendMessage, fn);
}
void nubrex_set_SendStructCallback(NubrexSendStructFn fn) { SetCallback(__func__, S().callbacks.sendStruct, fn); }
void nubrex_set_SendResultCallback(NubrexSendResultFn fn) { SetCallback(__func__, S().callbacks.sendResult, fn); }
void nubrex_set_SendResultStructCallback(NubrexSendResultStructFn fn) {
  SetCallback(__func__, S().callbacks.sendResultStruct, fn);
}
void nubrex_set_SendBufferCallback(NubrexSendBufferFn fn) { SetCallback(__func__, S().callbacks.sendBuffer, fn); }
void nubrex_set_SendResultBufferCallback(NubrexSendResultBufferFn fn) {
  SetCallback(__func__, S().callbacks.sendResultBuffer, fn);
}
void nubrex_set_SendResultStructBufferCallback(NubrexSendResultStructBufferFn fn) {
  SetCallback(__func__, S().callbacks.sendResultStructBuffer, fn);
}
void nubrex_set_SendVoidMethodCallback(NubrexSendVoidMethodFn fn) {
  SetCallback(__func__, S().callbacks.sendVoidMethod, fn);
}
void nubrex_set_SendVoidMethodParamCallback(NubrexSendVoidMethodParamFn fn) {
  SetCallback(__func__, S().callbacks.sendVoidMethodParam, fn);
}
void nubrex_set_SendVoidMethodBufferCallback(NubrexSendVoidMethodBufferFn fn) {
  SetCallback(__func__, S().callbacks.sendVoidMethodBuffer, fn);
}

void nubrex_add_PlatformObject(uint64_t objectId, const char* typeName) {
  Record(__func__, {std::to_string(objectId), ArgText(typeName)});
  std::lock_guard lock(S().mutex);
  // Adding an id again replaces its type name. A null name is stored as an empty text, because a
  // std::string cannot be built from null.
  S().objects[objectId] = typeName ? typeName : "";
}
void nubrex_remove_PlatformObject(uint64_t objectId) {
  Record(__func__, {std::to_string(objectId)});
  std::lock_guard lock(S().mutex);
  // Removing an id that is not there changes nothing, though the call is still journaled.
  S().objects.erase(objectId);
}

void nubrex_target_enginex_enable_ui_update(void) { Record(__func__); }

// One pump delivers what was queued before it started. The mutex is held only to take the batch
// and to read the table, never during a delivery: a callback that calls back into an entry would
// otherwise deadlock on it.
void nubrex_target_enginex_update(void) {
  Record(__func__);
  std::deque<std::function<void(const Callbacks&)>> batch;
  Callbacks callbacks;
  {
    std::lock_guard lock(S().mutex);
    // Pumps are counted even when nothing is queued.
    ++S().pumps;
    S().pumpThread = std::this_thread::get_id();
    batch.swap(S().queue);  // what a callback queues waits for the next pump
    callbacks = S().callbacks;
  }
  for (auto& delivery : batch) {
    // The host may register, remove or reconfigure from inside a callback: read the table afresh.
    {
      std::lock_guard lock(S().mutex);
      callbacks = S().callbacks;
    }
    try {
      // The catch is per delivery, so one callback that throws does not keep the rest of the batch
      // from running.
      delivery(callbacks);
    } catch (...) {
      // nothing leaves a C entry; a host callback that throws has broken its contract
      std::fputs("nubrex stand-in: a callback threw\n", stderr);
    }
  }
  cp::sdk::kesmir::PumpAll();
}

void nubrex_network_SetNetworkChangedCallback(NubrexNetworkChangedFn fn) {
  SetCallback(__func__, S().callbacks.networkChanged, fn);
}
int32_t nubrex_network_GetNetworkState(void) {
  Record(__func__);
  std::lock_guard lock(S().mutex);
  return S().settings.networkState;
}
int32_t nubrex_network_GetDetailNetworkInfo(uint8_t* buffer, int32_t capacity) {
  Record(__func__, {std::to_string(capacity)});
  std::lock_guard lock(S().mutex);
  const OptBytes& info = S().settings.detailNetworkInfo;
  // Raw bytes need no terminator, so 8 bytes fit a capacity of exactly 8, unlike in PutText. The
  // negative check has to come before the cast to an unsigned size.
  if (!info || !buffer || capacity < 0 || info->size() > static_cast<std::size_t>(capacity)) return 0;
  std::memcpy(buffer, info->data(), info->size());
  return 1;
}

int32_t nubrex_init(const uint8_t* data, int32_t length) {
  // The journal gets a copy of the encoded bytes, so they can be inspected after the host frees
  // its buffer. They do not influence the result.
  Record(__func__, {std::to_string(length)}, CopyBytes(data, length));
  std::lock_guard lock(S().mutex);
  return S().settings.initResult;
}
void nubrex_setQuadrinLogger(int32_t priority, NubrexQuadrinLogFn fn) {
  // Written out instead of using SetCallback because the priority belongs in the journal too. It
  // is not stored, so queued log lines reach the logger whatever their priority.
  Record(__func__, {std::to_string(priority), fn ? "fn" : "<null>"});
  std::lock_guard lock(S().mutex);
  S().callbacks.logger = fn;
}
void nubrex_setLogLevel(int32_t priority) { Record(__func__, {std::to_string(priority)}); }
void nubrex_quit(void) { Record(__func__); }
int32_t nubrex_switchplugin(const char* pluginName) {
  Record(__func__, {ArgText(pluginName)});
  std::lock_guard lock(S().mutex);
  return S().settings.switchPluginResult ? 1 : 0;
}
void nubrex_setUserInfo(const uint8_t* data, int32_t length) {
  Record(__func__, {std::to_string(length)}, CopyBytes(data, length));
}
int32_t nubrex_getInstanceId(char* buffer, int32_t capacity) {
  Record(__func__, {std::to_string(capacity)});
  std::lock_guard lock(S().mutex);
  return PutText(S().settings.instanceId, buffer, capacity);
}
uint64_t GetNubrexPlugin(void) {
  Record(__func__);
  std::lock_guard lock(S().mutex);
  return S().settings.plugin;
}
int32_t RegNubrexPluginToPlinthPluginManager(uint64_t plugin) {
  Record(__func__, {std::to_string(plugin)});
  std::lock_guard lock(S().mutex);
  // The handle passed in is journaled but not compared with the one from GetNubrexPlugin. The
  // answer is the configured one alone.
  return S().settings.registerPluginResult ? 1 : 0;
}
void nubrex_set_engine_plugin_path(const uint8_t* data, int32_t length) {
  Record(__func__, {std::to_string(length)}, CopyBytes(data, length));
}
int32_t nubrex_get_sonvex_netshareeq_apiversion(void) {
  Record(__func__);
  return 1;
}
void nubrex_set_sonvex_netshareeq_instance(void* instance) { Record(__func__, {instance ? "ptr" : "<null>"}); }
int32_t nubrex_utils_get_res_id(const char* resName, const char* typeName) {
  Record(__func__, {ArgText(resName), ArgText(typeName)});
  // Both names go into std::string keys, so null has to be answered first. The pair is the key, so
  // one name can carry different ids under different types, and an unknown pair gives 0.
  if (!resName || !typeName) return 0;
  std::lock_guard lock(S().mutex);
  auto it = S().settings.resourceIds.find({resName, typeName});
  return it == S().settings.resourceIds.end() ? 0 : it->second;
}

int32_t nubrexcore_init(const uint8_t* data, int32_t length) {
  // Journals only whether data was given and how long it was, not the bytes, unlike nubrex_init.
  Record(__func__, {data ? "ptr" : "<null>", std::to_string(length)});
  std::lock_guard lock(S().mutex);
  return S().settings.coreInitResult;
}
void NubrexCore_SetPlinthLogLevel(int32_t level) { Record(__func__, {std::to_string(level)}); }
void NubrexCore_SetPlinthLogMode(int32_t mode) { Record(__func__, {std::to_string(mode)}); }
int32_t nubrexcore_configure_seturl(const char* url) {
  Record(__func__, {ArgText(url)});
  std::lock_guard lock(S().mutex);
  return S().settings.remoteConfigUrlResult ? 1 : 0;
}
int32_t nubrexcore_configure_clear(void) {
  Record(__func__);
  std::lock_guard lock(S().mutex);
  // Shares its result with nubrexcore_configure_seturl, so a test that makes one fail makes both
  // fail.
  return S().settings.remoteConfigUrlResult ? 1 : 0;
}
void nubrexcore_setUserInfo(const char* channelId, const char* openId) {
  Record(__func__, {ArgText(channelId), ArgText(openId)});
}
void nubrexcore_set_spid(const char* spid) { Record(__func__, {ArgText(spid)}); }
void nubrexcore_set_config(const char* section, const char* key, const char* value) {
  Record(__func__, {ArgText(section), ArgText(key), ArgText(value)});
}
void nubrexcore_releaseInstance(void) { Record(__func__); }

void nubrex_log_set_loglevel(int32_t level) {
  Record(__func__, {std::to_string(level)});
  std::lock_guard lock(S().mutex);
  // Kept so that the getter and GameLogLevel can return it. It does not filter nubrex_log_logx,
  // which journals at any level.
  S().gameLogLevel = level;
}
int32_t nubrex_log_get_loglevel(void) {
  Record(__func__);
  std::lock_guard lock(S().mutex);
  return S().gameLogLevel;
}
void nubrex_log_set_option_int(const char* key, int32_t value) {
  Record(__func__, {ArgText(key), std::to_string(value)});
}
void nubrex_log_set_option_str(const char* key, const char* value) { Record(__func__, {ArgText(key), ArgText(value)}); }
void nubrex_log_init(void) { Record(__func__); }
void nubrex_log_logx(int32_t priority, const char* log, const char* file, int32_t line, const char* function,
                     const char* tag) {
  Record(__func__, {std::to_string(priority), ArgText(log), ArgText(file), std::to_string(line), ArgText(function),
                    ArgText(tag)});
}
void nubrex_log_remove_logfile(int32_t hoursAgo, int32_t logFileNumLimit) {
  Record(__func__, {std::to_string(hoursAgo), std::to_string(logFileNumLimit)});
}

void NubrexSDKLog_setLogLevel(const char* sdkName, int32_t level) {
  Record(__func__, {ArgText(sdkName), std::to_string(level)});
}
void NubrexSDKLog_setAllLogLevel(int32_t level) { Record(__func__, {std::to_string(level)}); }

int32_t nubrexcore_unispan_GetTraceId(char* buffer, int32_t capacity) {
  Record(__func__, {std::to_string(capacity)});
  std::lock_guard lock(S().mutex);
  return PutText(S().settings.traceId, buffer, capacity);
}
int32_t nubrexcore_unispan_CreateContext(const char* parentContext, int32_t privateType, char* buffer,
                                         int32_t capacity) {
  Record(__func__, {ArgText(parentContext), std::to_string(privateType), std::to_string(capacity)});
  std::lock_guard lock(S().mutex);
  // The context is the configured text whatever the parent and type are. Without one, or with too
  // small a buffer, the result is 0.
  return PutText(S().settings.context, buffer, capacity);
}
void nubrexcore_unispan_SpanStart(const char* context, const char* name, const char* caller, const char* callee) {
  Record(__func__, {ArgText(context), ArgText(name), ArgText(caller), ArgText(callee)});
}
void nubrexcore_unispan_SpanFlush(const char* context, const char* key, const char* value) {
  Record(__func__, {ArgText(context), ArgText(key), ArgText(value)});
}
void nubrexcore_unispan_SpanFinish(const char* context, int32_t errCode, const char* errMsg) {
  Record(__func__, {ArgText(context), std::to_string(errCode), ArgText(errMsg)});
}

void plinth_remoteconfig_SetCallback(PlinthRemoteConfigRefreshedFn fn) {
  SetCallback(__func__, S().callbacks.remoteConfigRefreshed, fn);
}
int32_t plinth_remoteconfig_GetInt(const char* key, int32_t defaultValue) {
  Record(__func__, {ArgText(key), std::to_string(defaultValue)});
  // A missing key, a null key and a text that does not parse all end in the default.
  return ParseOr<int32_t>(ConfigValue(key), defaultValue);
}
int64_t plinth_remoteconfig_GetLong(const char* key, int64_t defaultValue) {
  Record(__func__, {ArgText(key), std::to_string(defaultValue)});
  return ParseOr<int64_t>(ConfigValue(key), defaultValue);
}
int32_t plinth_remoteconfig_GetBool(const char* key, int32_t defaultValue) {
  Record(__func__, {ArgText(key), std::to_string(defaultValue)});
  const OptText v = ConfigValue(key);
  if (!v) return defaultValue;
  // Only these exact spellings count, in lower case. "True" or "yes" gives the default, which is
  // returned unchanged even if it is neither 0 nor 1.
  if (*v == "true" || *v == "1") return 1;
  if (*v == "false" || *v == "0") return 0;
  return defaultValue;
}
double plinth_remoteconfig_GetDouble(const char* key, double defaultValue) {
  Record(__func__, {ArgText(key), std::to_string(defaultValue)});
  const OptText v = ConfigValue(key);
  if (!v) return defaultValue;
  char* end = nullptr;
  const double d = std::strtod(v->c_str(), &end);
  // The number must reach the end of the text, so "1.5" is taken and "1.5x" gives the default. The
  // empty text needs its own test, since strtod stops at once on the terminator and would pass as
  // 0. Leading spaces are accepted here, unlike in the integer getters.
  return end && *end == '\0' && !v->empty() ? d : defaultValue;
}
int32_t plinth_remoteconfig_GetString(const char* key, char* buffer, int32_t capacity, const char* defaultValue) {
  Record(__func__, {ArgText(key), std::to_string(capacity), ArgText(defaultValue)});
  // The default is journaled but not copied into the buffer. A result of 0 means the buffer was
  // left as it was.
  return PutText(ConfigValue(key), buffer, capacity);
}

}  // extern "C"

}  // namespace cp::sdk::nubrex
