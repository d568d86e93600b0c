// Engine instances, classes, host callbacks and the wrapper identity cache.
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/GCAPI.h>
#include <js/Interrupt.h>
#include <js/Initialization.h>
#include <js/Modules.h>
#include <js/Object.h>
#include <js/Promise.h>
#include <js/shadow/Function.h>
#include <js/SourceText.h>
#include <js/WeakMap.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/jaspel/HeapAccount.h"
#include "platform/jaspel/Internal.h"
#include "platform/jaspel/Modules.h"
#include "platform/secrets/Secrets.h"

namespace cp::jaspel {
namespace {

JSContext* gCx = nullptr;
// The one thread that made the context: the only one that may enter it (checked in every build).
thread_local bool tEngineThread = false;
std::vector<JaspelIsolate*> gEngines;  // by serial (from 1); null once destroyed
// Every live host function record (a list through the records, so that a record costs no other allocation).
FunctionRecord* gFunctionRecords = nullptr;
int32_t gFunctionRecordCount = 0;
JaspelLogCallback gLog[3] = {nullptr, nullptr, nullptr};
uint64_t gHeapLimit = 0;  // 0: the default
JaspelClockCallback gClock = nullptr;
// Read by other threads (RequestInterrupt): the context once it exists, and the host's check.
std::atomic<JSContext*> gInterruptCx{nullptr};
std::atomic<JaspelInterruptCallback> gInterruptCheck{nullptr};
std::atomic<bool> gInterruptWanted{false};
bool gStopped = false;  // the last script ended because the host stopped it
bool gHostCallsRefused = false;  // a debugger's evaluation that must change nothing runs
bool gSlowCalls = false;         // GC stress or refused host calls: host functions take the slow trampoline
bool gHostCallRefused = false;

// A host function called while host calls are refused ends the evaluation (uncatchably) before it runs.
bool RefuseHostCall() {
  if (!gHostCallsRefused) [[likely]]
    return false;
  gHostCallRefused = true;
  return true;
}

constexpr uint64_t kMaxHeapLimit = 0xffffffffu;  // the engine's limit is a 32-bit byte count

uint32_t HeapLimitInForce() {
  return static_cast<uint32_t>(std::min<uint64_t>(gHeapLimit ? gHeapLimit : GetDefaultHeapLimit(), kMaxHeapLimit));
}

// The limit holds for the GC heap and for what the engine allocates beside it (elements, buffer contents) together.
void ApplyHeapLimit() {
  const uint32_t limit = HeapLimitInForce();
  JS_SetGCParameter(gCx, JSGC_MAX_BYTES, limit);
  // Allocation beside the GC heap starts a collection well before the limit, so garbage rarely counts against it.
  JS_SetGCParameter(gCx, JSGC_MALLOC_THRESHOLD_BASE, std::max<uint32_t>(1, limit >> 22));
  heap::SetLimit(limit, gCx);
}

// Over the limit: a collection first (garbage counts until it is collected), then an out-of-memory error in the
// running script when that did not bring the heap back under.
bool HeapInterrupt(JSContext* cx) {
  if (!heap::TakeOverLimit()) return true;
  auto held = [cx] { return heap::MallocBytes() + JS_GetGCParameter(cx, JSGC_BYTES); };
  if (held() <= heap::Limit()) return true;
  JS_GC(cx);
  if (held() <= heap::Limit()) return true;
  JS_ReportOutOfMemory(cx);
  return false;
}

// The engine also interrupts itself (for collections): only a host request asks the host.
bool InterruptTrampoline(JSContext*) {
  if (!gInterruptWanted.exchange(false)) return true;
  JaspelInterruptCallback check = gInterruptCheck.load();
  if (!check) return true;
  bool goOn = true;
  try {
    goOn = check();
  } catch (...) {
    goOn = false;
  }
  if (!goOn) gStopped = true;
  return goOn;
}

// A FinalizationRegistry with dead targets: its cleanup runs at the owning engine's next tick.
void QueueRegistryCleanup(JSFunction* doCleanup, JSObject* incumbentGlobal, void*) {
  JS::Realm* realm = incumbentGlobal ? JS::GetObjectRealmOrNull(incumbentGlobal) : nullptr;
  auto* e = realm ? static_cast<JaspelIsolate*>(JS::GetRealmPrivate(realm)) : nullptr;
  if (!e || e->destroying) return;
  e->registryCleanups.push_back(std::make_unique<JS::PersistentRootedObject>(gCx, JS_GetFunctionObject(doCleanup)));
}

const JSClassOps kGlobalOps = {nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, JS_GlobalObjectTraceHook};
const JSClass kGlobalClass = {"JaspelGlobal", JSCLASS_GLOBAL_FLAGS, &kGlobalOps, nullptr, nullptr, nullptr};

JaspelIsolate* EngineOfWrapper(JSObject* obj) { return EngineBySerial(WrapperSerial(obj)); }

// A dead wrapper: free its value bytes; queue the host destructor once the handle has no wrapper left.
void WrapperFinalize(JS::GCContext*, JSObject* obj) {
  JS::Value bytes = JS::GetReservedSlot(obj, kSlotBytes);
  if (!bytes.isUndefined()) {
    std::free(bytes.toPrivate());
    return;
  }
  JaspelIsolate* e = EngineOfWrapper(obj);
  if (!e || e->destroying) return;
  intptr_t handle = WrapperHandle(obj);
  const int32_t classId = WrapperClassId(obj);
  if (const ClassRecord* cls = ClassById(e, classId); cls && cls->boxed) {
    if (handle != 0) e->pendingDestructors.push_back({handle, classId, true});
    return;
  }
  auto it = e->wrappers.find(handle);
  if (handle == 0 || it == e->wrappers.end()) return;
  if (it->second.current == obj) {
    it->second.current = nullptr;
    auto& cached = e->WrapCacheSlot(handle);
    if (cached.wrapper == obj) cached = {};
  }
  if (--it->second.live > 0 || it->second.queued) return;
  it->second.queued = true;
  e->pendingDestructors.push_back({handle, classId});
}

size_t WrapperMoved(JSObject* obj, JSObject* old) {
  if (!JS::GetReservedSlot(obj, kSlotBytes).isUndefined()) return 0;
  JaspelIsolate* e = EngineOfWrapper(obj);
  if (!e) return 0;
  if (const ClassRecord* cls = ClassById(e, WrapperClassId(obj)); cls && cls->boxed) return 0;  // nothing names it
  intptr_t handle = WrapperHandle(obj);
  auto it = e->wrappers.find(handle);
  if (it != e->wrappers.end() && it->second.current == old) it->second.current = obj;
  auto& cached = e->WrapCacheSlot(handle);
  if (cached.wrapper == old) cached.wrapper = obj;
  return 0;
}

const JSClassOps kWrapperOps = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, WrapperFinalize, nullptr, nullptr, nullptr};
const js::ClassExtension kWrapperExt = {WrapperMoved};

const JSClassOps kRefOps = {};

// Out of line, for a frame with flags: its reader texts go; what the host callback threw (by ThrowException or as a
// C++ exception) becomes the JS exception; an entry that failed making a result may have left one pending.
[[gnu::noinline]] bool FinishFlaggedCall(JaspelCallInfo& frame, JaspelIsolate* e) {
  if (frame.flags & JaspelCallInfo::kScratch) e->scratchUsed = frame.scratchMark;
  JSContext* cx = Cx();
  if (frame.flags & JaspelCallInfo::kThrown) {
    std::unique_ptr<std::string> message(frame.throwMessage);
    SetPendingError(cx, *message);
    return false;
  }
  if (frame.flags & JaspelCallInfo::kFailed) return !JS_IsExceptionPending(cx);
  return true;
}
[[gnu::noinline, gnu::cold]] void NoteHostException(JaspelCallInfo& frame, const std::exception* ex) {
  frame.SetThrown(ex ? std::string("host exception: ") + ex->what() : "host exception");
}

// Opens a host callback's frame. The frame is the only state the call needs afterwards (EndFrame finds the engine
// again from it), so nothing else has to outlive the callback in a register.
[[gnu::always_inline]] inline void BeginFrame(JaspelCallInfo& frame, JaspelIsolate* e, unsigned argc, JS::Value* vp,
                                              const JaspelFunctionRecord* rec) {
  frame.slots.vp = reinterpret_cast<uint64_t*>(vp);
  frame.slots.hostData = e->hostData;
  frame.slots.argc = static_cast<int32_t>(argc);
  frame.slots.record = rec;
  frame.outer = e->frame;
  frame.flags = 0;
  e->frame = &frame;
}
// Closes it.
[[gnu::always_inline]] inline bool EndFrame(JaspelCallInfo& frame, JaspelIsolate* e) {
  e->frame = frame.outer;
  if (frame.flags) [[unlikely]] {
    if (frame.flags != JaspelCallInfo::kScratch) return FinishFlaggedCall(frame, e);
    e->scratchUsed = frame.scratchMark;  // a call that read texts, the commonest flag
  }
  return true;
}

// Runs a host callback inside its own frame (no receiver).
template <typename F>
bool CallHost(JaspelIsolate* e, unsigned argc, JS::Value* vp, F&& call) {
  GcStressPoint();
  JaspelCallInfo frame;
  frame.slots.self = 0;
  frame.slots.selfClass = -1;
  frame.engine = e;
  BeginFrame(frame, e, argc, vp, nullptr);
  try {
    call(&frame);
  } catch (const std::exception& ex) {
    NoteHostException(frame, &ex);
  } catch (...) {
    NoteHostException(frame, nullptr);
  }
  return EndFrame(frame, frame.engine);
}

// Class constructors keep their engine's serial in reserved slot 1: a script of a
// destroyed engine (a promise job left in the shared context) must not reach its freed records.
bool EngineAlive(JSObject* fn) {
  JS::Value serial = js::GetFunctionNativeReserved(fn, 1);
  return serial.isInt32() && EngineBySerial(serial.toInt32());
}

// What a host function of a destroyed engine runs instead (a promise job left in the shared context can still call
// one): a stand-in engine with no class, whose one callback fails the call. A call then needs no test of its own.
JaspelIsolate gDeadEngine;
void DeadEngineCall(JaspelIsolate* e, JaspelCallInfo*, intptr_t, int32_t, int64_t) {
  static const char kText[] = "the script engine of this function was destroyed";
  ThrowException(e, kText, static_cast<int32_t>(sizeof kText - 1));
}
void DeadEngineContextCall(const void*, JaspelIsolate* e, JaspelCallInfo* info, intptr_t self, int32_t argc,
                           int64_t data) {
  DeadEngineCall(e, info, self, argc, data);
}

bool ReportDeadEngine(JSContext* cx) {
  JS_ReportErrorASCII(cx, "the script engine of this function was destroyed");
  return false;
}

static_assert(offsetof(FunctionRecord, pub) == 0, "the frame hands the host the record's public part");
static_assert(JS::shadow::Function::AtomSlot == 3, "a function's own fixed slots end with its name");
// A host function's reserved slots follow the function's own fixed slots.
constexpr size_t kFirstFunctionReservedSlot = JS::shadow::Function::AtomSlot + 1;
constexpr size_t kFunctionRecordSlot = kFirstFunctionReservedSlot;
static_assert(kFunctionRecordSlot + 2 <= JS::shadow::Object::MAX_FIXED_SLOTS);

// The function's record, read from its first reserved slot in place (the layout is checked when the context is
// made).
inline const FunctionRecord* RecordOf(JSObject* callee) {
  const JS::Value slot = reinterpret_cast<const JS::shadow::Object*>(callee)->fixedSlots()[kFunctionRecordSlot];
  return static_cast<const FunctionRecord*>(slot.toPrivate());
}

// A receiver that is not a wrapper of exactly the member's class: none for a static member or a host-made callback
// (their receiver word names no class); any wrapper for a global function; a derived
// class's wrapper, or any host class's (no value type's) for an interface member, in the member's engine. Out of
// line: the usual receiver is of the member's own class.
[[gnu::noinline]] intptr_t OtherReceiver(const JaspelFunctionRecord* rec, JSObject* obj) {
  if (rec->classId == kNoReceiver) return 0;
  if (rec->classId == kAnyReceiver) return WrapperHandle(obj);
  const uint64_t id = WrapperIdentity(obj);
  if (id == kNoIdentity || SerialOfIdentity(id) != SerialOfIdentity(rec->receiverWord)) return 0;
  if (rec->classId == kAnyHostObject) return WrapperSlots(obj)[kSlotBytes].isUndefined() ? WrapperHandle(obj) : 0;
  for (int32_t own = static_cast<int32_t>(static_cast<uint32_t>(id)); own >= 0;) {
    if (own == rec->classId) return WrapperHandle(obj);
    ClassRecord* cls = ClassById(rec->isolate, own);
    if (!cls) return 0;
    own = cls->baseId;
  }
  return 0;
}

// The trampoline of every host function. The registration proved the record whole (a callback, a known class, a live
// engine, or the dead-engine stand-in once it is destroyed), so a call reads it and tests only its receiver: a wrapper whose identity word is the record's is of the member's class
// in the member's engine. The host reads `self` as that class (a value type's bytes), so a wrong receiver gives 0.
// `selfClass` is the wrapper's class when the host may hand the receiver back in place, else -1.
// Two trampolines, one per kind of callback, so that a call tests neither.
template <bool kWithContext>
[[gnu::always_inline]] inline bool CallFunction(JSContext*, unsigned argc, JS::Value* vp) {
  const FunctionRecord* rec = RecordOf(&vp[0].toObject());
  JaspelIsolate* e = rec->pub.isolate;
  intptr_t self = 0;
  int32_t selfClass = -1;
  if (vp[1].isObject()) {
    JSObject* obj = &vp[1].toObject();
    if (IsWrapper(obj)) {
      const JS::Value* slots = WrapperSlots(obj);
      if (slots[kSlotIdentity].asRawBits() == rec->pub.receiverWord) [[likely]] {
        self = static_cast<intptr_t>(slots[kSlotHandle].asRawBits());  // a receiver word names a narrow handle
        selfClass = rec->pub.selfClass;
      } else {
        self = OtherReceiver(&rec->pub, obj);
      }
    }
  }
  vp[0].setUndefined();
  JaspelCallInfo frame;
  frame.slots.self = self;
  frame.slots.selfClass = selfClass;
  BeginFrame(frame, e, argc, vp, &rec->pub);
  try {
    if constexpr (kWithContext)
      rec->pub.withContext(rec->pub.context, e, &frame, self, static_cast<int32_t>(argc), rec->pub.data);
    else
      rec->pub.plain(e, &frame, self, static_cast<int32_t>(argc), rec->pub.data);
  } catch (const std::exception& ex) {
    NoteHostException(frame, &ex);
  } catch (...) {
    NoteHostException(frame, nullptr);
  }
  // The record outlives the call: its function is on the stack (DestroyJSEngine refuses while a call runs).
  return EndFrame(frame, frame.slots.record->isolate);
}

// While host calls are refused the call ends here; under GC stress a collection comes first. A call of its own,
// so the usual one tests one flag and keeps nothing across it.
template <bool kWithContext>
[[gnu::noinline]] bool SlowFunctionTrampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
  if (RefuseHostCall()) return false;
  GcStressPoint();
  return CallFunction<kWithContext>(cx, argc, vp);
}

template <bool kWithContext>
bool FunctionTrampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
  if (gSlowCalls) [[unlikely]]
    return SlowFunctionTrampoline<kWithContext>(cx, argc, vp);
  return CallFunction<kWithContext>(cx, argc, vp);
}

[[noreturn, gnu::cold, gnu::noinline]] void LayoutMismatch(const char* what) {
  std::fprintf(stderr, "jaspel: %s is not laid out as this library was built for\n", what);
  std::fflush(stderr);
  std::abort();
}

void SetWrapperSlots(JSObject* obj, ClassRecord* cls, intptr_t handle) {
  // The calls read the slots in place.
  if (reinterpret_cast<const JS::shadow::Object*>(obj)->numFixedSlots() < kWrapperSlots) [[unlikely]]
    LayoutMismatch("a wrapper object");
  auto bits = static_cast<uint64_t>(handle);
  const uint64_t identity = IdentityWord(cls->engine->serial, cls->id);
  if (!IsWideHandle(handle)) {
    JS::SetReservedSlot(obj, kSlotIdentity, JS::Value::fromRawBits(identity));
    JS::SetReservedSlot(obj, kSlotHandle, JS::Value::fromRawBits(bits));
    return;
  }
  JS::SetReservedSlot(obj, kSlotIdentity, JS::Value::fromRawBits(identity | kWideHandle));
  JS::SetReservedSlot(obj, kSlotHandle, JS::Int32Value(static_cast<int32_t>(bits & 0xffffffffu)));
  JS::SetReservedSlot(obj, kSlotHandleHi, JS::Int32Value(static_cast<int32_t>(bits >> 32)));
}

// Gives a value-type wrapper its own copy of the bytes (zeros when there is no source).
bool AttachBytes(JSContext* cx, JSObject* obj, ClassRecord* cls, const void* src) {
  void* bytes = std::calloc(1, static_cast<size_t>(cls->size));
  if (!bytes) {
    JS_ReportOutOfMemory(cx);
    return false;
  }
  if (src) std::memcpy(bytes, src, static_cast<size_t>(cls->size));
  SetWrapperSlots(obj, cls, reinterpret_cast<intptr_t>(bytes));
  JS::SetReservedSlot(obj, kSlotBytes, JS::PrivateValue(bytes));
  return true;
}

void Remember(JaspelIsolate* e, JSObject* obj, intptr_t handle) {
  LiveWrapper& w = e->wrappers[handle];
  w.current = obj;
  ++w.live;
  e->WrapCacheSlot(handle) = {handle, obj, WrapperClassId(obj)};
}

bool CtorTrampoline(JSContext* cx, unsigned argc, JS::Value* vp) {
  if (RefuseHostCall()) return false;
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  ClassRecord* cls = ClassOfConstructor(&args.callee());
  if (!cls) return ReportDeadEngine(cx);
  if (!args.isConstructing()) {
    SetPendingError(cx, "class constructor " + cls->name + " cannot be invoked without 'new'", JSProto_TypeError);
    return false;
  }
  if (!cls->constructor) {
    SetPendingError(cx, cls->name + " has no constructor", JSProto_TypeError);
    return false;
  }
  GcStressPoint();
  JS::RootedObject obj(cx, JS_NewObjectForConstructor(cx, &kWrapperClass, args));
  if (!obj) return false;
  JaspelIsolate* e = cls->engine;
  intptr_t handle = 0;
  if (!CallHost(e, argc, vp, [&](JaspelCallInfo* info) {
        handle = cls->constructor(e, info, static_cast<int32_t>(argc), cls->data);
      }))
    return false;
  if (cls->size > 0) {
    if (!AttachBytes(cx, obj, cls, reinterpret_cast<const void*>(handle))) return false;
  } else {
    SetWrapperSlots(obj, cls, handle);
    if (handle != 0 && !cls->boxed) {
      if (JSObject* cached = CachedWrapper(e, handle, cls->id)) {
        // The host handed back an object that already has a wrapper: keep one wrapper per handle.
        SetWrapperSlots(obj, cls, 0);
        args.rval().setObject(*cached);
        return true;
      }
      Remember(e, obj, handle);
    }
  }
  args.rval().setObject(*obj);
  return true;
}

// Hidden natives the built-in modules stand on (global `__jaspelNative`).
bool RefValueGetter(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.thisv().isObject() || JS::GetClass(&args.thisv().toObject()) != &kRefClass) {
    JS_ReportErrorASCII(cx, "not a reference holder");
    return false;
  }
  args.rval().set(JS::GetReservedSlot(&args.thisv().toObject(), 0));
  return true;
}

bool RefValueSetter(JSContext* cx, unsigned argc, JS::Value* vp) {
  if (RefuseHostCall()) return false;
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (!args.thisv().isObject() || JS::GetClass(&args.thisv().toObject()) != &kRefClass) {
    JS_ReportErrorASCII(cx, "not a reference holder");
    return false;
  }
  JS::SetReservedSlot(&args.thisv().toObject(), 0, args.get(0));
  args.rval().setUndefined();
  return true;
}

bool NativeNewRef(JSContext* cx, unsigned argc, JS::Value* vp) {
  if (RefuseHostCall()) return false;
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JaspelIsolate* e = CurrentEngine(cx);
  if (!e) return false;
  JSObject* ref = JS_NewObjectWithGivenProto(cx, &kRefClass, e->refProto);
  if (!ref) return false;
  JS::SetReservedSlot(ref, 0, args.get(0));
  args.rval().setObject(*ref);
  return true;
}

bool NativeLog(JSContext* cx, unsigned argc, JS::Value* vp) {
  if (RefuseHostCall()) return false;
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  int32_t level = 0;
  if (!JS::ToInt32(cx, args.get(0), &level)) return false;
  JS::RootedString text(cx, JS::ToString(cx, args.get(1)));
  if (!text) return false;
  std::string out;
  if (!AppendUtf8(cx, text, out)) return false;
  if (JaspelIsolate* e = CurrentEngine(cx)) InspectorConsoleMessage(e, level, out);
  Log(level >= 2 ? LogLevel::Error : level == 1 ? LogLevel::Warning : LogLevel::Info, out);
  args.rval().setUndefined();
  return true;
}

bool NativeClearModuleCache(JSContext* cx, unsigned argc, JS::Value* vp) {
  if (RefuseHostCall()) return false;
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (JaspelIsolate* e = CurrentEngine(cx)) e->modules.clear();
  args.rval().setUndefined();
  return true;
}

// evalScript(code, name[, line]): a classic script evaluated under a file name (the CommonJS loader wraps module
// texts in a function this way so stacks show the module's own path).
bool NativeEvalScript(JSContext* cx, unsigned argc, JS::Value* vp) {
  if (RefuseHostCall()) return false;
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedString code(cx, JS::ToString(cx, args.get(0)));
  if (!code) return false;
  JS::RootedString name(cx, JS::ToString(cx, args.get(1)));
  if (!name) return false;
  std::string nameUtf8;
  if (!AppendUtf8(cx, name, nameUtf8)) return false;
  std::u16string chars(JS_GetStringLength(code), u'\0');
  if (!JS_CopyStringChars(cx, mozilla::Range<char16_t>(chars.data(), chars.size()), code)) return false;
  // An optional first line number: a wrapper of its own line numbered 0 keeps the wrapped text's lines.
  uint32_t line = 1;
  if (args.length() > 2 && !JS::ToUint32(cx, args[2], &line)) return false;
  JS::CompileOptions opts(cx);
  opts.setFileAndLine(nameUtf8.c_str(), line);
  JS::SourceText<char16_t> src;
  if (!src.init(cx, chars.data(), chars.size(), JS::SourceOwnership::Borrowed)) return false;
  return JS::Evaluate(cx, opts, src, args.rval());
}

// now(): the scripts' clock in milliseconds.
bool NativeNow(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  double ms = 0;
  if (gClock) {
    ms = gClock();
  } else {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    ms = std::chrono::duration<double, std::milli>(since).count();
  }
  args.rval().setDouble(ms);
  (void)cx;
  return true;
}

bool InstallNatives(JSContext* cx, JaspelIsolate* e) {
  JS::RootedObject natives(cx, JS_NewPlainObject(cx));
  if (!natives) return false;
  static const JSFunctionSpec kFns[] = {JS_FN("newRef", NativeNewRef, 1, 0), JS_FN("log", NativeLog, 2, 0),
                                        JS_FN("clearModuleCache", NativeClearModuleCache, 0, 0),
                                        JS_FN("evalScript", NativeEvalScript, 3, 0),
                                        JS_FN("now", NativeNow, 0, 0), JS_FS_END};
  if (!JS_DefineFunctions(cx, natives, kFns)) return false;
  if (!JS_DefineProperty(cx, e->global, "__jaspelNative", natives, 0)) return false;
  e->natives.init(cx, natives);
  JS::RootedObject refProto(cx, JS_NewPlainObject(cx));
  if (!refProto) return false;
  if (!JS_DefineProperty(cx, refProto, "value", RefValueGetter, RefValueSetter, JSPROP_ENUMERATE)) return false;
  e->refProto.init(cx, refProto);
  return true;
}

// At exit, before the engine's own static state goes: drop what is left, then the context.
void ShutDown() {
  // An exit from another thread leaves the context to the process's end: it may only be touched on its own.
  if (!tEngineThread) return;
  for (JaspelIsolate* e : std::vector<JaspelIsolate*>(gEngines))
    if (e) DestroyJSEngine(e);
  gInterruptCx.store(nullptr);
  JS_DestroyContext(gCx);
  gCx = nullptr;
  JS_ShutDown();
}

// Rejections still unhandled at the end of a tick go to `__jaspelNative.unhandledRejection(reason, promise)`
// when the scripts set it, else to the error log.
void TrackRejection(JSContext* cx, bool, JS::HandleObject promise, JS::PromiseRejectionHandlingState state, void*) {
  JaspelIsolate* e = CurrentEngine(cx);
  if (!e) return;
  auto& list = e->unhandledRejections;
  if (state == JS::PromiseRejectionHandlingState::Unhandled) {
    list.push_back(std::make_unique<JS::PersistentRootedObject>(cx, promise));
    return;
  }
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get()->get() == promise) {
      list.erase(it);
      return;
    }
  }
}

void ReportRejections(JSContext* cx, JaspelIsolate* e) {
  while (!e->unhandledRejections.empty()) {
    auto batch = std::move(e->unhandledRejections);
    e->unhandledRejections.clear();
    for (auto& p : batch) {
      JS::RootedObject promise(cx, *p);
      JS::RootedValue reason(cx, JS::GetPromiseResult(promise));
      JS::RootedValue handler(cx), ignored(cx);
      if (JS_GetProperty(cx, e->natives, "unhandledRejection", &handler) && handler.isObject() &&
          JS::IsCallable(&handler.toObject())) {
        JS::RootedValueArray<2> args(cx);
        args[0].set(reason);
        args[1].setObject(*promise);
        if (JS::Call(cx, JS::UndefinedHandleValue, handler, args, &ignored)) continue;
      } else {
        JS_SetPendingException(cx, reason);
      }
      Log(LogLevel::Error, "unhandled promise rejection: " + TakeException(cx));
    }
  }
}

bool GcStressWanted() {
  const char* v = std::getenv("CP_GC_STRESS");
  return v && std::strcmp(v, "1") == 0;
}

bool EnsureContext() {
  if (gCx) return true;
  gGcStress = GcStressWanted();
  gSlowCalls = gGcStress || gHostCallsRefused;
  heap::Install();  // before the engine allocates, so its count starts from nothing
  if (!JS_Init()) return false;
  gCx = JS_NewContext(HeapLimitInForce());
  if (!gCx) return false;
  tEngineThread = true;
  ApplyHeapLimit();
  if (!js::UseInternalJobQueues(gCx)) return false;
  if (!JS::InitSelfHostedCode(gCx)) return false;
  // Collections are atomic for the wrapper cache: a wrapper is either live or already finalised.
  JS_SetGCParameter(gCx, JSGC_INCREMENTAL_GC_ENABLED, 0);
  InstallModuleHooks(gCx);
  JS::SetPromiseRejectionTrackerCallback(gCx, TrackRejection);
  JS::SetHostCleanupFinalizationRegistryCallback(gCx, QueueRegistryCleanup, nullptr);
  if (!JS_AddInterruptCallback(gCx, InterruptTrampoline)) return false;
  if (!JS_AddInterruptCallback(gCx, HeapInterrupt)) return false;
  gInterruptCx.store(gCx);
  std::atexit(ShutDown);
  return true;
}

// Whether a host function's reserved slots are the fixed slots the trampoline reads in place (once per process).
bool CheckFunctionLayout(JSContext* cx) {
  static bool checked = false;
  if (checked) return true;
  JSFunction* fn = js::NewFunctionWithReserved(cx, FunctionTrampoline<false>, 0, 0, "check");
  if (!fn) return true;  // out of memory: the engine's set-up fails on its own
  JSObject* obj = JS_GetFunctionObject(fn);
  const auto* shadow = reinterpret_cast<const JS::shadow::Object*>(obj);
  checked = shadow->numFixedSlots() >= kFunctionRecordSlot + 2 &&
            &js::GetFunctionNativeReserved(obj, 0) == &shadow->fixedSlots()[kFunctionRecordSlot] &&
            &js::GetFunctionNativeReserved(obj, 1) == &shadow->fixedSlots()[kFunctionRecordSlot + 1];
  return checked;
}

JaspelIsolate* NewEngine() {
  if (!EnsureContext()) {
    Log(LogLevel::Error, "jaspel: the script engine could not start");
    return nullptr;
  }
  JSContext* cx = Cx();
  auto e = std::make_unique<JaspelIsolate>();
  JS::RealmOptions options;
  options.creationOptions().setWeakRefsEnabled(JS::WeakRefSpecifier::EnabledWithoutCleanupSome);
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!global) {
    JS_ClearPendingException(cx);
    return nullptr;
  }
  JSAutoRealm ar(cx, global);
  JS::SetRealmPrivate(JS::GetObjectRealmOrNull(global), e.get());
  e->global.init(cx, global);
  bool ok = JS::InitRealmStandardClasses(cx);
  if (ok) {
    JS::RootedObject fnIds(cx, JS::NewWeakMapObject(cx)), objIds(cx, JS::NewWeakMapObject(cx));
    ok = fnIds && objIds;
    if (ok) {
      e->functionIds.init(cx, fnIds);
      e->objectIds.init(cx, objIds);
    }
  }
  ok = ok && InstallNatives(cx, e.get());
  if (ok && !CheckFunctionLayout(cx)) LayoutMismatch("a host function");
  if (!ok) {
    Log(LogLevel::Error, "jaspel: engine set-up failed: " + TakeException(cx));
    return nullptr;
  }
  if (gEngines.empty()) gEngines.push_back(nullptr);  // serial 0 is never an engine
  if (gEngines.size() > static_cast<size_t>(kMaxEngineSerial)) {
    Log(LogLevel::Error, "jaspel: no more engines can be made in this process");
    return nullptr;
  }
  e->serial = static_cast<int32_t>(gEngines.size());
  gEngines.push_back(e.get());
  return e.release();
}

}  // namespace

const JSClass kWrapperClass = {"JaspelNative", JSCLASS_HAS_RESERVED_SLOTS(kWrapperSlots) | JSCLASS_FOREGROUND_FINALIZE,
                               &kWrapperOps, nullptr, &kWrapperExt, nullptr};
const JSClass kRefClass = {"JaspelRef", JSCLASS_HAS_RESERVED_SLOTS(1), &kRefOps, nullptr, nullptr, nullptr};

[[noreturn, gnu::cold, gnu::noinline]] void EnteredOffThread() {
  std::fprintf(stderr, "jaspel: the script engine was entered off the thread that made it\n");
  std::fflush(stderr);
  std::abort();
}

JSContext* Cx() {
  if (gCx && !tEngineThread) [[unlikely]]
    EnteredOffThread();
  return gCx;
}

bool gGcStress = false;

// Every full collection empties the nursery, which moves what it holds; every sixteenth also compacts, which
// moves tenured objects (the wrappers) and so runs the move hooks. Compacting at every point would be five
// times slower for little more.
void CollectForStress() {
  static uint32_t points = 0;
  if (!gCx) return;
  JS::PrepareForFullGC(gCx);
  JS::NonIncrementalGC(gCx, ++points % 16 == 0 ? JS::GCOptions::Shrink : JS::GCOptions::Normal, JS::GCReason::DEBUG_GC);
}

bool TakeStopped() { return std::exchange(gStopped, false); }
bool HostStopPending() { return gStopped; }
void RefuseHostCalls(bool refuse) {
  gHostCallsRefused = refuse;
  gSlowCalls = gGcStress || gHostCallsRefused;
}
bool TakeHostCallRefused() { return std::exchange(gHostCallRefused, false); }

JaspelIsolate* EngineBySerial(int32_t serial) {
  return serial > 0 && static_cast<size_t>(serial) < gEngines.size() ? gEngines[static_cast<size_t>(serial)] : nullptr;
}

void Log(LogLevel level, std::string_view raw) {
  // Console and timer errors carry whatever the script had in hand: masked before any sink sees them.
  const std::string masked = cp::secrets::Mask(raw);
  const std::string_view text = masked;
  JaspelLogCallback sink = gLog[static_cast<int>(level)];
  if (sink) {
    sink(text.data(), static_cast<int32_t>(text.size()));
    return;
  }
  static const char* const kTags[] = {"info", "warning", "error"};
  std::fprintf(stderr, "[jaspel %s] %.*s\n", kTags[static_cast<int>(level)], static_cast<int>(text.size()),
               text.data());
}

bool IsClassConstructor(JSObject* obj) { return JS_IsNativeFunction(obj, CtorTrampoline); }

ClassRecord* ClassOfConstructor(JSObject* obj) {
  if (!EngineAlive(obj)) return nullptr;
  return static_cast<ClassRecord*>(js::GetFunctionNativeReserved(obj, 0).toPrivate());
}

JSObject* CachedWrapper(JaspelIsolate* e, intptr_t handle, int32_t classId) {
  if (JSObject* hit = CachedWrapperSlot(e, handle, classId)) return hit;
  auto it = e->wrappers.find(handle);
  JSObject* wrapper = it != e->wrappers.end() ? it->second.current : nullptr;
  if (!wrapper) return nullptr;
  const int32_t ownClass = WrapperClassId(wrapper);
  e->WrapCacheSlot(handle) = {handle, wrapper, ownClass};
  if (ownClass != classId) return nullptr;
  ReadBarrier(wrapper);
  return wrapper;
}

bool WrapObjectSlow(JaspelIsolate* e, int32_t classId, intptr_t handle, JS::MutableHandleValue out) {
  GcStressPoint();
  JSContext* cx = Cx();
  ClassRecord* cls = ClassById(e, classId);
  if (handle == 0 || !cls) {
    out.setNull();
    return true;
  }
  if (cls->size == 0 && !cls->boxed) {
    if (JSObject* cached = CachedWrapper(e, handle, classId)) {
      out.setObject(*cached);
      return true;
    }
  }
  JS::RootedObject proto(cx, *cls->proto);
  JS::RootedObject obj(cx, JS_NewObjectWithGivenProto(cx, &kWrapperClass, proto));
  if (!obj) return false;
  if (cls->size > 0) {
    if (!AttachBytes(cx, obj, cls, reinterpret_cast<const void*>(handle))) return false;
  } else {
    SetWrapperSlots(obj, cls, handle);
    if (!cls->boxed) Remember(e, obj, handle);
  }
  out.setObject(*obj);
  return true;
}

namespace {

// The holder of a host function's record: the function's second reserved slot keeps it, so it dies with the function
// and its finaliser frees the record.
void RecordHolderFinalize(JS::GCContext*, JSObject* obj) {
  JS::Value v = JS::GetReservedSlot(obj, 0);
  if (v.isUndefined()) return;
  auto* rec = static_cast<FunctionRecord*>(v.toPrivate());
  (rec->prev ? rec->prev->next : gFunctionRecords) = rec->next;
  if (rec->next) rec->next->prev = rec->prev;
  --gFunctionRecordCount;
  delete rec;
}
const JSClassOps kRecordHolderOps = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, RecordHolderFinalize, nullptr, nullptr, nullptr};
const JSClass kRecordHolderClass = {"JaspelFunctionRecord", JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                                    &kRecordHolderOps, nullptr, nullptr, nullptr};

}  // namespace

JSObject* NewHostFunction(JaspelIsolate* e, const char* name, HostCallback cb, int64_t data, int32_t classId) {
  const ClassRecord* cls = classId >= 0 ? ClassById(e, classId) : nullptr;
  JS::RootedObject holder(gCx, JS_NewObjectWithGivenProto(gCx, &kRecordHolderClass, nullptr));
  if (!holder) return nullptr;
  JSFunction* fn = js::NewFunctionWithReserved(gCx, cb.withContext ? FunctionTrampoline<true> : FunctionTrampoline<false>,
                                               0, 0, name);
  if (!fn) return nullptr;
  JSObject* obj = JS_GetFunctionObject(fn);
  auto* rec = new FunctionRecord{};
  // A member's receiver word names its class in its engine; the others name the engine alone (class -1, which no
  // wrapper has), which derived and interface receivers compare.
  rec->pub = {e,    cb.withContext, cb.plain, cb.context, data, IdentityWord(e->serial, cls ? classId : -1),
              classId, cls && cls->size == 0 ? classId : -1};
  rec->next = gFunctionRecords;
  if (gFunctionRecords) gFunctionRecords->prev = rec;
  gFunctionRecords = rec;
  ++gFunctionRecordCount;
  JS::SetReservedSlot(holder, 0, JS::PrivateValue(rec));
  js::SetFunctionNativeReserved(obj, kFunctionRecordSlot - kFirstFunctionReservedSlot, JS::PrivateValue(rec));
  js::SetFunctionNativeReserved(obj, 1, JS::ObjectValue(*holder));
  return obj;
}

namespace {

// One host handle per JS object: the WeakMap `ids` maps the object to its handle while the handle lives.
template <typename H>
H* HandleFor(JaspelIsolate* e, JS::HandleObject ids, std::unordered_set<H*>& live, JS::HandleObject obj) {
  JSContext* cx = Cx();
  JS::RootedValue id(cx);
  if (!JS::GetWeakMapEntry(cx, ids, obj, &id)) return nullptr;
  if (id.isDouble()) return static_cast<H*>(id.toPrivate());
  auto* h = new H(e, obj);
  JS::RootedValue priv(cx, JS::PrivateValue(h));
  if (!JS::SetWeakMapEntry(cx, ids, obj, priv)) {
    delete h;
    return nullptr;
  }
  live.insert(h);
  return h;
}

}  // namespace

JaspelFunction* FunctionHandle(JaspelIsolate* e, JS::HandleObject fn) {
  return HandleFor(e, e->functionIds, e->functions, fn);
}

JaspelObject* ObjectHandle(JaspelIsolate* e, JS::HandleObject obj) {
  return HandleFor(e, e->objectIds, e->objects, obj);
}

template <typename H>
void ReleaseHandle(JaspelIsolate* e, JS::HandleObject ids, std::unordered_set<H*>& live, H* h,
                   JS::PersistentRootedObject& target) {
  if (!e || !h || !live.erase(h)) return;
  JSContext* cx = Cx();
  EnterEngine enter(e);
  JS::RootedObject key(cx, target);
  if (!JS::SetWeakMapEntry(cx, ids, key, JS::UndefinedHandleValue)) JS_ClearPendingException(cx);
  delete h;
}

void ReleaseFunctionHandle(JaspelIsolate* e, JaspelFunction* fn) {
  if (fn) ReleaseHandle(e, e->functionIds, e->functions, fn, fn->function);
}

void ReleaseObjectHandle(JaspelIsolate* e, JaspelObject* obj) {
  if (obj) ReleaseHandle(e, e->objectIds, e->objects, obj, obj->object);
}

}  // namespace cp::jaspel

using namespace cp::jaspel;

JaspelResult::JaspelResult(JaspelIsolate* e, bool own) : engine(e), value(Cx()), owned(own) {}
JaspelFunction::JaspelFunction(JaspelIsolate* e, JSObject* fn)
    : engine(e), function(Cx(), fn), args(Cx()), result(e, false) {}
JaspelObject::JaspelObject(JaspelIsolate* e, JSObject* obj) : engine(e), object(Cx(), obj) {}

namespace {

// Runs `body` with the engine's realm entered; any C++ exception becomes a log line and `fallback`.
template <typename R, typename F>
R Guard(JaspelIsolate* e, const char* entry, R fallback, F&& body) {
  if (!e || !Cx()) return fallback;
  try {
    EnterEngine enter(e);
    return body(Cx());
  } catch (const std::exception& ex) {
    Log(LogLevel::Error, std::string(entry) + ": " + ex.what());
  } catch (...) {
    Log(LogLevel::Error, std::string(entry) + ": unknown failure");
  }
  return fallback;
}

bool DefineOn(JSContext* cx, JS::HandleObject target, const char* name, JS::HandleObject fn) {
  JS::RootedId id(cx);
  return IdFromUtf8(cx, name, &id) && JS_DefinePropertyById(cx, target, id, fn, 0);
}

int32_t DoRegisterClass(JaspelIsolate* e, int32_t baseTypeId, const char* fullName, JaspelConstructorCallback ctor,
                        JaspelDestructorCallback dtor, int64_t data, int32_t size, bool isInterface = false,
                        bool boxed = false) {
  return Guard(e, "RegisterClass", -1, [&](JSContext* cx) -> int32_t {
    ClassRecord* base = nullptr;
    if (baseTypeId != -1) {
      base = ClassById(e, baseTypeId);
      if (!base) {
        Log(LogLevel::Error, "RegisterClass: unknown base class id " + std::to_string(baseTypeId));
        return -1;
      }
    }
    auto cls = std::make_unique<ClassRecord>();
    cls->engine = e;
    cls->id = static_cast<int32_t>(e->classes.size());
    cls->baseId = base ? base->id : -1;
    cls->name = fullName ? fullName : "";
    cls->constructor = ctor;
    cls->destructor = dtor;
    cls->data = data;
    cls->size = size;
    cls->isInterface = isInterface;
    cls->boxed = boxed;
    JSFunction* fn = js::NewFunctionWithReserved(cx, CtorTrampoline, 0, JSFUN_CONSTRUCTOR, cls->name.c_str());
    if (!fn) {
      Log(LogLevel::Error, "RegisterClass: " + TakeException(cx));
      return -1;
    }
    JS::RootedObject ctorObj(cx, JS_GetFunctionObject(fn));
    js::SetFunctionNativeReserved(ctorObj, 0, JS::PrivateValue(cls.get()));
    js::SetFunctionNativeReserved(ctorObj, 1, JS::Int32Value(e->serial));
    JS::RootedObject parentProto(cx, base ? static_cast<JSObject*>(*base->proto) : JS::GetRealmObjectPrototype(cx));
    JS::RootedObject proto(cx, JS_NewObjectWithGivenProto(cx, nullptr, parentProto));
    bool ok = proto && JS_LinkConstructorAndPrototype(cx, ctorObj, proto);
    if (ok && base) {
      JS::RootedObject baseCtor(cx, *base->ctor);
      ok = JS_SetPrototype(cx, ctorObj, baseCtor);
    }
    if (!ok) {
      Log(LogLevel::Error, "RegisterClass: " + TakeException(cx));
      return -1;
    }
    cls->ctor = std::make_unique<JS::PersistentRootedObject>(cx, ctorObj);
    cls->proto = std::make_unique<JS::PersistentRootedObject>(cx, proto);
    e->classes.push_back(std::move(cls));
    return e->classes.back()->id;
  });
}

void RunRegistryCleanups(JSContext* cx, JaspelIsolate* e) {
  while (!e->registryCleanups.empty()) {
    auto batch = std::move(e->registryCleanups);
    e->registryCleanups.clear();
    for (auto& fn : batch) {
      JS::RootedValue callee(cx, JS::ObjectValue(**fn)), ignored(cx);
      if (!JS::Call(cx, JS::UndefinedHandleValue, callee, JS::HandleValueArray::empty(), &ignored))
        Log(LogLevel::Error, "FinalizationRegistry cleanup: " + TakeException(cx));
    }
  }
}

void RunDestructor(JaspelIsolate* e, const PendingDestructor& d) {
  ClassRecord* cls = ClassById(e, d.classId);
  JaspelDestructorCallback dtor = cls && cls->destructor ? cls->destructor : e->generalDestructor;
  if (!dtor) return;
  try {
    dtor(d.handle, cls ? cls->data : 0);
  } catch (...) {
    Log(LogLevel::Error, "jaspel: a host destructor failed");
  }
}

void DeliverDestructors(JaspelIsolate* e) {
  while (!e->pendingDestructors.empty()) {
    std::vector<PendingDestructor> batch;
    batch.swap(e->pendingDestructors);
    for (const PendingDestructor& d : batch) {
      if (d.boxed) {
        RunDestructor(e, d);
        continue;
      }
      auto it = e->wrappers.find(d.handle);
      if (it == e->wrappers.end()) continue;
      it->second.queued = false;
      if (it->second.live > 0) continue;  // wrapped again since: the new wrapper owns the handle
      e->wrappers.erase(it);
      RunDestructor(e, d);
    }
  }
}

}  // namespace

extern "C" {

int32_t GetApiLevel(void) { return JASPEL_API_LEVEL; }
int32_t GetLibVersion(void) { return JASPEL_API_LEVEL; }
int32_t GetLibBackend(void) { return JASPEL_BACKEND; }

JaspelIsolate* CreateJSEngine(void) {
  try {
    return NewEngine();
  } catch (...) {
    Log(LogLevel::Error, "CreateJSEngine: unknown failure");
    return nullptr;
  }
}

JaspelIsolate* CreateJSEngineWithExternalEnv(void*, void* externalContext) {
  if (!Cx() || externalContext != Cx()) {
    Log(LogLevel::Error, "CreateJSEngineWithExternalEnv: only the process's own context can host an engine");
    return nullptr;
  }
  return CreateJSEngine();
}

int32_t IsEngineInCallback(JaspelIsolate* e) { return e && e->frame ? 1 : 0; }

void DestroyJSEngine(JaspelIsolate* e) {
  if (!e || !Cx()) return;
  if (e->frame) {
    Log(LogLevel::Error, "DestroyJSEngine: refused while a script of this engine is running");
    return;
  }
  DestroyInspector(e);  // first: its debugger still holds the global as a debuggee
  e->destroying = true;
  gEngines[static_cast<size_t>(e->serial)] = nullptr;
  for (JaspelFunction* f : e->functions) delete f;
  for (JaspelObject* o : e->objects) delete o;
  for (JaspelResult* r : e->results) delete r;
  e->modules.clear();
  e->classes.clear();
  e->wrappers.clear();
  std::fill(std::begin(e->wrapCache), std::end(e->wrapCache), JaspelIsolate::WrapCacheEntry{});
  for (FunctionRecord* rec = gFunctionRecords; rec; rec = rec->next)
    if (rec->pub.isolate == e) {
      rec->pub.isolate = &gDeadEngine;
      rec->pub.plain = &DeadEngineCall;
      rec->pub.withContext = &DeadEngineContextCall;
    }
  e->pendingDestructors.clear();
  e->refProto.reset();
  e->natives.reset();
  e->unhandledRejections.clear();
  e->registryCleanups.clear();
  e->functionIds.reset();
  e->objectIds.reset();
  {
    JSAutoRealm ar(Cx(), e->global);
    JS::SetRealmPrivate(JS::GetObjectRealmOrNull(e->global), nullptr);
  }
  e->global.reset();
  // Collect now: the finalisers of this engine's wrappers find no engine and call no destructor.
  JS_GC(Cx());
  delete e;
}

void LogicTick(JaspelIsolate* e) {
  if (!e || !Cx()) return;
  {
    EnterEngine enter(e);
    js::RunJobs(Cx());
    if (JS_IsExceptionPending(Cx())) Log(LogLevel::Error, "LogicTick: " + TakeException(Cx()));
    ReportRejections(Cx(), e);
    RunRegistryCleanups(Cx(), e);
    // A WeakRef target read during this tick may die from now on.
    JS::ClearKeptObjects(Cx());
  }
  DeliverDestructors(e);
}

void LowMemoryNotification(JaspelIsolate* e) {
  if (!e || !Cx()) return;
  JS::PrepareForFullGC(Cx());
  JS::NonIncrementalGC(Cx(), JS::GCOptions::Shrink, JS::GCReason::API);
}

bool IdleNotificationDeadline(JaspelIsolate* e, double) {
  if (!e || !Cx()) return false;
  JS_MaybeGC(Cx());
  return true;
}

// There is no public nursery-only collection; a full collection covers it.
void RequestMinorGarbageCollectionForTesting(JaspelIsolate* e) {
  if (e && Cx()) JS_GC(Cx());
}

void RequestFullGarbageCollectionForTesting(JaspelIsolate* e) {
  if (e && Cx()) JS_GC(Cx());
}

uint64_t GetDefaultHeapLimit(void) {
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  uint64_t memory = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)
                                              : uint64_t{1} << 31;
  return std::min<uint64_t>(memory / 2, kMaxHeapLimit);
}

void SetHeapLimit(uint64_t bytes) {
  gHeapLimit = bytes;
  if (gCx) ApplyHeapLimit();
}

uint64_t GetHeapLimit(void) { return HeapLimitInForce(); }

void SetInterruptCallback(JaspelInterruptCallback callback) { gInterruptCheck.store(callback); }

void RequestInterrupt(void) {
  gInterruptWanted.store(true);
  if (JSContext* cx = gInterruptCx.load()) JS_RequestInterruptCallback(cx);
}

void SetClockCallback(JaspelClockCallback clock) { gClock = clock; }

int32_t GetHeldFunctionCount(JaspelIsolate* e) { return e ? static_cast<int32_t>(e->functions.size()) : 0; }

int32_t GetHostFunctionRecordCount(void) { return gFunctionRecordCount; }

void SetLogCallback(JaspelLogCallback log, JaspelLogCallback logWarning, JaspelLogCallback logError) {
  gLog[0] = log;
  gLog[1] = logWarning;
  gLog[2] = logError;
}

void SetGlobalFunction(JaspelIsolate* e, const char* name, JaspelFunctionCallback callback, int64_t data) {
  Guard(e, "SetGlobalFunction", 0, [&](JSContext* cx) {
    JS::RootedObject fn(cx, NewHostFunction(e, name, HostCallback{callback}, data));
    if (!fn || !DefineOn(cx, e->global, name, fn)) Log(LogLevel::Error, "SetGlobalFunction: " + TakeException(cx));
    return 0;
  });
}

void SetModuleResolver(JaspelIsolate* e, JaspelModuleResolver resolver, int32_t envIdx) {
  if (!e) return;
  e->resolver = resolver;
  e->envIdx = envIdx;
}

void SetModuleUrl(JaspelIsolate* e, const char* url, int32_t urlLen) {
  if (!e || !url || urlLen < 0) return;
  e->resolvedUrl.assign(url, static_cast<size_t>(urlLen));
}

void SetGeneralDestructor(JaspelIsolate* e, JaspelDestructorCallback destructor) {
  if (e) e->generalDestructor = destructor;
}

void SetEngineHostData(JaspelIsolate* e, void* data) {
  if (e) e->hostData = data;
}

void* GetEngineHostData(JaspelIsolate* e) { return e ? e->hostData : nullptr; }

int32_t _RegisterClass(JaspelIsolate* e, int32_t baseTypeId, const char* fullName, JaspelConstructorCallback ctor,
                       JaspelDestructorCallback dtor, int64_t data) {
  return DoRegisterClass(e, baseTypeId, fullName, ctor, dtor, data, 0);
}

int32_t RegisterClass(JaspelIsolate* e, int32_t baseTypeId, const char* fullName, JaspelConstructorCallback ctor,
                      JaspelDestructorCallback dtor, int64_t data) {
  return DoRegisterClass(e, baseTypeId, fullName, ctor, dtor, data, 0);
}

int32_t RegisterStruct(JaspelIsolate* e, int32_t baseTypeId, const char* fullName, JaspelConstructorCallback ctor,
                       JaspelDestructorCallback dtor, int64_t data, int32_t size) {
  if (size <= 0) {
    Log(LogLevel::Error, "RegisterStruct: a value type needs a positive size");
    return -1;
  }
  return DoRegisterClass(e, baseTypeId, fullName, ctor, dtor, data, size);
}

int32_t RegisterBoxedClass(JaspelIsolate* e, int32_t baseTypeId, const char* fullName, JaspelConstructorCallback ctor,
                           JaspelDestructorCallback dtor, int64_t data) {
  return DoRegisterClass(e, baseTypeId, fullName, ctor, dtor, data, 0, false, true);
}

int32_t RegisterInterface(JaspelIsolate* e, const char* fullName, JaspelConstructorCallback ctor,
                          JaspelDestructorCallback dtor, int64_t data) {
  return DoRegisterClass(e, -1, fullName, ctor, dtor, data, 0, true);
}

}  // extern "C"

namespace {

bool DoRegisterFunction(JaspelIsolate* e, int32_t classId, const char* name, bool isStatic, HostCallback callback,
                        int64_t data) {
  return Guard(e, "RegisterFunction", false, [&](JSContext* cx) {
    ClassRecord* cls = ClassById(e, classId);
    if (!cls || !name || !callback) return false;
    JS::RootedObject target(cx, isStatic ? *cls->ctor : *cls->proto);
    JS::RootedObject fn(cx, NewHostFunction(e, name, callback, data, ReceiverClass(cls, isStatic)));
    if (!fn || !DefineOn(cx, target, name, fn)) {
      Log(LogLevel::Error, "RegisterFunction: " + TakeException(cx));
      return false;
    }
    return true;
  });
}

bool DoRegisterProperty(JaspelIsolate* e, int32_t classId, const char* name, bool isStatic, HostCallback getter,
                        int64_t getterData, HostCallback setter, int64_t setterData, bool dontDelete) {
  return Guard(e, "RegisterProperty", false, [&](JSContext* cx) {
    ClassRecord* cls = ClassById(e, classId);
    if (!cls || !name || (!getter && !setter)) return false;
    JS::RootedObject target(cx, isStatic ? *cls->ctor : *cls->proto);
    int32_t receiverClass = ReceiverClass(cls, isStatic);
    JS::RootedObject get(cx, getter ? NewHostFunction(e, name, getter, getterData, receiverClass) : nullptr);
    JS::RootedObject set(cx, setter ? NewHostFunction(e, name, setter, setterData, receiverClass) : nullptr);
    bool ok = (!getter || get) && (!setter || set);
    JS::RootedId id(cx);
    ok = ok && IdFromUtf8(cx, name, &id);
    unsigned attrs = dontDelete ? JSPROP_PERMANENT : 0;
    if (!ok || !JS_DefinePropertyById(cx, target, id, get, set, attrs)) {
      Log(LogLevel::Error, "RegisterProperty: " + TakeException(cx));
      return false;
    }
    return true;
  });
}

}  // namespace

extern "C" {

bool RegisterFunction(JaspelIsolate* e, int32_t classId, const char* name, bool isStatic,
                      JaspelFunctionCallback callback, int64_t data) {
  return DoRegisterFunction(e, classId, name, isStatic, HostCallback{callback}, data);
}

bool RegisterContextFunction(JaspelIsolate* e, int32_t classId, const char* name, bool isStatic,
                             JaspelContextCallback callback, const void* context, int64_t data) {
  return DoRegisterFunction(e, classId, name, isStatic, HostCallback{nullptr, callback, context}, data);
}

bool RegisterProperty(JaspelIsolate* e, int32_t classId, const char* name, bool isStatic, JaspelFunctionCallback getter,
                      int64_t getterData, JaspelFunctionCallback setter, int64_t setterData, bool dontDelete) {
  return DoRegisterProperty(e, classId, name, isStatic, HostCallback{getter}, getterData, HostCallback{setter},
                            setterData, dontDelete);
}

bool RegisterContextProperty(JaspelIsolate* e, int32_t classId, const char* name, bool isStatic,
                             JaspelContextCallback getter, const void* getterContext, int64_t getterData,
                             JaspelContextCallback setter, const void* setterContext, int64_t setterData,
                             bool dontDelete) {
  return DoRegisterProperty(e, classId, name, isStatic, HostCallback{nullptr, getter, getterContext}, getterData,
                            HostCallback{nullptr, setter, setterContext}, setterData, dontDelete);
}

}  // extern "C"
