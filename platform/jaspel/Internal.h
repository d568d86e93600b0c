// The engine's inner state, shared by the entry files. Not part of the C interface.
//
// How the library holds engine values. A collection can run at any allocation, any call into JS and every host
// callback, and it moves objects, so a raw JSObject* or JS::Value lives only between two calls that cannot
// collect. Pick the kind by who decides the value's life:
// - Rooted: what the host keeps alive. Engine-owned objects (the global, the id WeakMaps, the natives, class
//   constructors and prototypes, compiled modules) and what the host was handed (JaspelFunction, JaspelObject,
//   results, pushed arguments) are JS::PersistentRooted; values on the C++ stack are JS::Rooted. A JaspelValue*
//   given to the host points into rooted storage (a call's arguments, a result).
// - Weak with a move hook: what the scripts keep alive and the host only finds again, the wrapper of a host
//   handle (LiveWrapper::current). The wrapper class's finaliser clears it, its moved hook updates it, and it is
//   read only through CachedWrapper() in Engine.cpp, which applies the read barrier before handing it out.
// - Traced: values inside engine objects (a wrapper's reserved slots, a reference holder's slot, a host function's
//   reserved slots, WeakMap entries) are the engine's to trace; the host reads them there and keeps no copy.
// The GC-stress run (CP_GC_STRESS=1, below) collects at the host callbacks, wrapper allocations and pushes.
#pragma once

#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/GCVector.h>
#include <js/shadow/Object.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/jaspel/jaspel.h"
#include "platform/jaspel/jaspel_inline.h"

namespace cp::jaspel {

JSContext* Cx();  // the process's one context (created by the first engine)
bool TakeStopped();  // whether the script that just failed was stopped by the host (and forgets it)
bool HostStopPending();  // the same, without forgetting it
// While refused, a call to any host function ends the running script before the host runs (TakeHostCallRefused
// then says so): the debugger's evaluations that must change nothing.
void RefuseHostCalls(bool refuse);
bool TakeHostCallRefused();
// A console line of engine `e`, kept by its inspector (if any) for a debugger that comes later.
void InspectorConsoleMessage(JaspelIsolate* e, int level, const std::string& text);

// GC stress: with CP_GC_STRESS=1 in the environment (read once, when the context is made) a full collection runs
// at every host callback (the module resolver's too), wrapper allocation and argument push, and every sixteenth
// compacts, so a value left unrooted, or a weak reference whose move hook is missing, fails in the test that
// reaches it instead of one day in a game.
extern bool gGcStress;
void CollectForStress();
inline void GcStressPoint() {
  if (gGcStress) [[unlikely]]
    CollectForStress();
}

enum class LogLevel { Info, Warning, Error };
void Log(LogLevel level, std::string_view text);

// What a host function calls: a plain callback, or one with a context of its own.
struct HostCallback {
  JaspelFunctionCallback plain = nullptr;
  JaspelContextCallback withContext = nullptr;
  const void* context = nullptr;
  explicit operator bool() const { return plain || withContext; }
};

// A host function's record (the part the host may read first). Its script function holds it in its first reserved
// slot, and a holder object in the second frees it when the function is collected. Records of a destroyed engine
// are turned to a stand-in engine and callback that fail the call; every live record is on one list for that.
struct FunctionRecord {
  JaspelFunctionRecord pub;
  FunctionRecord* prev = nullptr;
  FunctionRecord* next = nullptr;
};
constexpr int32_t kAnyReceiver = JASPEL_RECEIVER_ANY, kNoReceiver = JASPEL_RECEIVER_NONE,
                  kAnyHostObject = JASPEL_RECEIVER_ANY_HOST_OBJECT;

struct ClassRecord {
  JaspelIsolate* engine = nullptr;
  int32_t id = -1;
  int32_t baseId = -1;
  std::string name;
  JaspelConstructorCallback constructor = nullptr;
  JaspelDestructorCallback destructor = nullptr;
  int64_t data = 0;
  int32_t size = 0;  // > 0: a copied value type of that many bytes
  bool isInterface = false;  // instance members take any host object (kAnyHostObject)
  bool boxed = false;        // RegisterBoxedClass: a fresh handle per wrapper, no identity entry
  std::unique_ptr<JS::PersistentRootedObject> ctor, proto;
};

// Wrappers alive for one host handle. `current` (weak, see the top) is the one scripts get back; `live` counts every
// wrapper not yet finalised for the handle (a handle re-wrapped under another class has two). `queued`: the handle's
// destructor waits for the tick (the entry stays until then, so a handle that dies twice is queued once).
struct LiveWrapper {
  JSObject* current = nullptr;
  int32_t live = 0;
  bool queued = false;
};

struct PendingDestructor {
  intptr_t handle;
  int32_t classId;
  bool boxed = false;  // a boxed value's: no identity entry to settle
};

}  // namespace cp::jaspel

struct JaspelResult {
  JaspelIsolate* engine;
  JS::PersistentRootedValue value;
  bool owned;                       // created by ExecuteModule/Eval, freed by ResetResult
  std::vector<std::unique_ptr<std::string>> scratch;  // texts handed out by the readers (stable addresses)
  size_t scratchUsed = 0;
  JaspelResult(JaspelIsolate* e, bool own);
};

struct JaspelFunction {
  JaspelIsolate* engine;
  JS::PersistentRootedObject function;
  JS::PersistentRooted<JS::GCVector<JS::Value, 4, js::SystemAllocPolicy>> args;
  JaspelResult result;
  std::string lastException;
  JaspelFunction(JaspelIsolate* e, JSObject* fn);
};

struct JaspelObject {
  JaspelIsolate* engine;
  JS::PersistentRootedObject object;
  JaspelObject(JaspelIsolate* e, JSObject* obj);
};

// One host callback frame. Frames nest (host -> JS -> host); each keeps its own pending exception. The slots come
// first: jaspel_inline.h reads them in place.
struct JaspelCallInfo {
  JaspelCallSlots slots;
  JaspelIsolate* engine;  // constructor frames only: a function's frame finds its engine through its record
  JaspelCallInfo* outer;
  // What the call settles after its callback, by flag: the usual call sets none, and its one test is of `flags`.
  enum : uint8_t { kFailed = 1, kThrown = 2, kScratch = 4 };
  uint8_t flags;
  size_t scratchMark;         // with kScratch: the engine's scratch count before this frame's first reader text
  std::string* throwMessage;  // with kThrown: the text of ThrowException (or a host exception), owned by the frame
  // An entry failed making a result: the engine may hold a pending exception.
  void Fail() { flags |= kFailed; }
  void SetThrown(std::string text) {
    if (flags & kThrown) {
      *throwMessage = std::move(text);
      return;
    }
    throwMessage = new std::string(std::move(text));
    flags |= kThrown;
  }
  // The call's result slot (rooted by the engine's frame of the call) and argument `i` (below argc).
  JS::MutableHandleValue Result() const {
    return JS::MutableHandleValue::fromMarkedLocation(reinterpret_cast<JS::Value*>(slots.vp));
  }
  JS::Value* Argument(int32_t i) const { return reinterpret_cast<JS::Value*>(slots.vp) + 2 + i; }
};

struct JaspelIsolate {
  int32_t serial = 0;
  JS::PersistentRootedObject global;
  JS::PersistentRootedObject functionIds, objectIds;  // WeakMaps: JS object -> its host handle
  JS::PersistentRootedObject refProto;
  JS::PersistentRootedObject natives;  // the `__jaspelNative` object of the built-in modules
  std::vector<std::unique_ptr<JS::PersistentRootedObject>> unhandledRejections;
  std::vector<std::unique_ptr<JS::PersistentRootedObject>> registryCleanups;  // FinalizationRegistry work
  std::vector<std::unique_ptr<cp::jaspel::ClassRecord>> classes;
  std::unordered_map<intptr_t, cp::jaspel::LiveWrapper> wrappers;
  // Direct-mapped cache in front of `wrappers` (a hit skips the hash's division): an entry always names a
  // handle's `current` wrapper, and goes when that wrapper dies or moves.
  static constexpr size_t kWrapCacheSize = 64;
  struct WrapCacheEntry {
    intptr_t handle = 0;
    JSObject* wrapper = nullptr;
    int32_t classId = -1;  // the wrapper's, so that a hit reads nothing of the object
  };
  WrapCacheEntry wrapCache[kWrapCacheSize];
  WrapCacheEntry& WrapCacheSlot(intptr_t handle) {
    auto bits = static_cast<uint64_t>(handle);
    return wrapCache[(bits ^ (bits >> 4) ^ (bits >> 10)) & (kWrapCacheSize - 1)];
  }
  std::vector<cp::jaspel::PendingDestructor> pendingDestructors;
  JaspelDestructorCallback generalDestructor = nullptr;
  JaspelModuleResolver resolver = nullptr;
  int32_t envIdx = 0;
  void* hostData = nullptr;  // SetEngineHostData
  std::unordered_map<std::string, std::unique_ptr<JS::PersistentRootedObject>> modules;
  std::string resolvedUrl;                                  // SetModuleUrl of the resolver call under way
  std::unordered_map<std::string, std::string> scriptUrls;  // a module's debug path -> the URL debuggers show
  std::string lastException;
  JaspelCallInfo* frame = nullptr;
  std::vector<std::unique_ptr<std::string>> scratch;  // reader texts of the open frames (stable addresses)
  size_t scratchUsed = 0;
  std::string looseScratch;         // reader texts outside any frame
  std::unordered_set<JaspelFunction*> functions;
  std::unordered_set<JaspelObject*> objects;
  std::unordered_set<JaspelResult*> results;
  bool destroying = false;
};

namespace cp::jaspel {

JaspelIsolate* EngineBySerial(int32_t serial);

// The engine whose realm is entered (each engine's realm points back to it).
inline JaspelIsolate* CurrentEngine(JSContext* cx) {
  JS::Realm* realm = JS::GetCurrentRealmOrNull(cx);
  return realm ? static_cast<JaspelIsolate*>(JS::GetRealmPrivate(realm)) : nullptr;
}

// Wrapper objects of host classes and by-reference holders.
extern const JSClass kWrapperClass;
extern const JSClass kRefClass;
// A wrapper's slots, all of them fixed (checked when one is made), so a call reads them in place. The identity slot
// holds one word for both the engine's serial (bits 32 to 50) and the class id (low half): a receiver test is one
// comparison. The handle slot holds the handle's own bits when it is below 2^51; a wider handle sets bit 51 of the
// identity word (which no receiver word has, so such calls take the slow path) and is kept as two int32 halves in
// the handle slots. Either way the words' top bits stay clear: to the engine they are plain doubles.
enum WrapperSlot { kSlotIdentity, kSlotHandle, kSlotHandleHi, kSlotBytes, kWrapperSlots };
constexpr int32_t kMaxEngineSerial = (1 << 19) - 1;
constexpr uint64_t kWideHandle = uint64_t{1} << 51;
inline uint64_t IdentityWord(int32_t serial, int32_t classId) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(serial)) << 32) | static_cast<uint32_t>(classId);
}
constexpr uint64_t kNoIdentity = ~uint64_t{0};  // never a wrapper's (it is a NaN the engine never stores)
inline bool IsWideHandle(intptr_t handle) { return static_cast<uint64_t>(handle) >= kWideHandle; }

// Inline: every call with a receiver reads these.
inline bool IsWrapper(JSObject* obj) { return JS::GetClass(obj) == &kWrapperClass; }
inline const JS::Value* WrapperSlots(JSObject* obj) {
  return reinterpret_cast<const JS::shadow::Object*>(obj)->fixedSlots();
}
// The identity word of a wrapper, or kNoIdentity while its slots are unset.
inline uint64_t WrapperIdentity(JSObject* obj) {
  const JS::Value v = WrapperSlots(obj)[kSlotIdentity];
  return v.isDouble() ? v.asRawBits() : kNoIdentity;
}
// The handle of a wrapper whose identity word is `identity` (a narrow one when it is a receiver word).
inline intptr_t HandleOfSlots(const JS::Value* slots, uint64_t identity) {
  if (!(identity & kWideHandle)) [[likely]]
    return static_cast<intptr_t>(slots[kSlotHandle].asRawBits());
  const uint64_t lo = static_cast<uint32_t>(slots[kSlotHandle].asRawBits());
  const uint64_t hi = static_cast<uint32_t>(slots[kSlotHandleHi].asRawBits());
  return static_cast<intptr_t>(lo | (hi << 32));
}
inline intptr_t WrapperHandle(JSObject* obj) {
  const uint64_t id = WrapperIdentity(obj);
  return id == kNoIdentity ? 0 : HandleOfSlots(WrapperSlots(obj), id);
}
inline int32_t WrapperClassId(JSObject* obj) {
  const uint64_t id = WrapperIdentity(obj);
  return id == kNoIdentity ? -1 : static_cast<int32_t>(static_cast<uint32_t>(id));
}
inline int32_t SerialOfIdentity(uint64_t id) { return static_cast<int32_t>((id >> 32) & kMaxEngineSerial); }
inline int32_t WrapperSerial(JSObject* obj) {
  const uint64_t id = WrapperIdentity(obj);
  return id == kNoIdentity ? 0 : SerialOfIdentity(id);
}
bool IsClassConstructor(JSObject* obj);
ClassRecord* ClassOfConstructor(JSObject* obj);
inline ClassRecord* ClassById(JaspelIsolate* e, int32_t id) {
  if (id < 0 || static_cast<size_t>(id) >= e->classes.size()) return nullptr;
  return e->classes[static_cast<size_t>(id)].get();
}

// Makes or finds the wrapper of (classId, handle); null value for handle 0 or an unknown class.
bool WrapObjectSlow(JaspelIsolate* e, int32_t classId, intptr_t handle, JS::MutableHandleValue out);
// Makes a weakly held object strong again before it is handed out. Nothing here traces gray roots, so no object is
// ever gray: the incremental barrier is all of the read barrier there is to apply.
inline void ReadBarrier(JSObject* obj) { js::gc::IncrementalReadBarrier(JS::GCCellPtr(obj)); }

// The wrapper scripts already hold for `handle` as `classId`, or null. Every read of the wrapper cache goes
// through one of these two: the direct-mapped slot inline, then (CachedWrapper) the map. The entry is weak, and
// the read barrier makes it strong again before it is handed out.
inline JSObject* CachedWrapperSlot(JaspelIsolate* e, intptr_t handle, int32_t classId) {
  const JaspelIsolate::WrapCacheEntry& cached = e->WrapCacheSlot(handle);
  if (handle == 0 || cached.handle != handle || cached.classId != classId) return nullptr;
  ReadBarrier(cached.wrapper);
  return cached.wrapper;
}
JSObject* CachedWrapper(JaspelIsolate* e, intptr_t handle, int32_t classId);
inline bool WrapObject(JaspelIsolate* e, int32_t classId, intptr_t handle, JS::MutableHandleValue out) {
  if (JSObject* hit = CachedWrapperSlot(e, handle, classId)) {
    out.setObject(*hit);
    return true;
  }
  return WrapObjectSlow(e, classId, handle, out);
}
JSObject* NewHostFunction(JaspelIsolate* e, const char* name, HostCallback cb, int64_t data,
                          int32_t classId = kAnyReceiver);
// Whose wrappers an instance member of `cls` takes as its receiver (a static one takes none).
inline int32_t ReceiverClass(const ClassRecord* cls, bool isStatic) {
  if (isStatic) return kNoReceiver;
  return cls->isInterface ? kAnyHostObject : cls->id;
}

// Values.
JSString* NewStringUtf8(JSContext* cx, const char* s, size_t n);
bool AppendUtf8(JSContext* cx, JS::HandleString str, std::string& out);
bool IdFromUtf8(JSContext* cx, const char* name, JS::MutableHandleId out);
int32_t KindOf(JSContext* cx, const JS::Value& v);
// Captures and clears the pending exception as "message\nstack".
std::string TakeException(JSContext* cx);
// Raises an Error (or another built-in error kind) with this UTF-8 text as the pending exception.
void SetPendingError(JSContext* cx, const std::string& message, JSProtoKey kind = JSProto_Error);

JaspelFunction* FunctionHandle(JaspelIsolate* e, JS::HandleObject fn);
JaspelObject* ObjectHandle(JaspelIsolate* e, JS::HandleObject obj);
void ReleaseFunctionHandle(JaspelIsolate* e, JaspelFunction* fn);
void ReleaseObjectHandle(JaspelIsolate* e, JaspelObject* obj);

// Enters the engine's realm for the length of a scope.
class EnterEngine {
 public:
  explicit EnterEngine(JaspelIsolate* e) : ar_(Cx(), e->global) {}

 private:
  JSAutoRealm ar_;
};

}  // namespace cp::jaspel
