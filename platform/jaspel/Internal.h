// The engine's inner state, shared by the entry files. Not part of the C interface.
#pragma once

#include <jsapi.h>
#include <jsfriendapi.h>
#include <js/GCVector.h>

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

namespace cp::jaspel {

JSContext* Cx();  // the process's one context (created by the first engine)
bool TakeStopped();  // whether the script that just failed was stopped by the host (and forgets it)

enum class LogLevel { Info, Warning, Error };
void Log(LogLevel level, std::string_view text);

// A host function bound to a JS function object (reserved slot 0 holds a pointer to it). Records live for
// the process: a destroyed engine's records keep a null engine, so a late call finds out with one read.
struct FunctionRecord {
  JaspelIsolate* engine;  // null once the engine is destroyed
  JaspelFunctionCallback callback;
  int64_t data;
  // An instance member's class: only its wrappers (or a subclass's) are a receiver. kAnyReceiver for global
  // functions; kNoReceiver (self always 0) for static members and host-made callbacks.
  int32_t classId;
};
constexpr int32_t kAnyReceiver = -1, kNoReceiver = -2;

struct ClassRecord {
  JaspelIsolate* engine = nullptr;
  int32_t id = -1;
  int32_t baseId = -1;
  std::string name;
  JaspelConstructorCallback constructor = nullptr;
  JaspelDestructorCallback destructor = nullptr;
  int64_t data = 0;
  int32_t size = 0;  // > 0: a copied value type of that many bytes
  std::unique_ptr<JS::PersistentRootedObject> ctor, proto;
};

// Wrappers alive for one host handle. `current` is the one scripts get back; `live` counts every wrapper
// not yet finalised for the handle (a handle re-wrapped under another class has two). `queued`: the handle's
// destructor waits for the tick (the entry stays until then, so a handle that dies twice is queued once).
struct LiveWrapper {
  JSObject* current = nullptr;
  int32_t live = 0;
  bool queued = false;
};

struct PendingDestructor {
  intptr_t handle;
  int32_t classId;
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

// One host callback frame. Frames nest (host -> JS -> host); each keeps its own pending exception.
struct JaspelCallInfo {
  JS::CallArgs* args;
  JaspelIsolate* engine;
  JaspelCallInfo* outer;
  size_t scratchMark;
  std::optional<std::string> throwMessage;  // set by ThrowException (optional: no string built per call)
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
  std::unordered_map<std::string, std::unique_ptr<JS::PersistentRootedObject>> modules;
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
enum WrapperSlot { kSlotClassId, kSlotHandleLo, kSlotHandleHi, kSlotEngine, kSlotBytes, kWrapperSlots };

// Inline: every call with a receiver reads these.
inline bool IsWrapper(JSObject* obj) { return JS::GetClass(obj) == &kWrapperClass; }
inline intptr_t WrapperHandle(JSObject* obj) {
  JS::Value lo = JS::GetReservedSlot(obj, kSlotHandleLo), hi = JS::GetReservedSlot(obj, kSlotHandleHi);
  if (!lo.isInt32()) return 0;
  uint64_t bits = static_cast<uint32_t>(lo.toInt32()) | (static_cast<uint64_t>(static_cast<uint32_t>(hi.toInt32())) << 32);
  return static_cast<intptr_t>(bits);
}
inline int32_t WrapperClassId(JSObject* obj) {
  JS::Value v = JS::GetReservedSlot(obj, kSlotClassId);
  return v.isInt32() ? v.toInt32() : -1;
}
bool IsClassConstructor(JSObject* obj);
ClassRecord* ClassOfConstructor(JSObject* obj);
inline ClassRecord* ClassById(JaspelIsolate* e, int32_t id) {
  if (id < 0 || static_cast<size_t>(id) >= e->classes.size()) return nullptr;
  return e->classes[static_cast<size_t>(id)].get();
}

// Makes or finds the wrapper of (classId, handle); null value for handle 0 or an unknown class.
bool WrapObjectSlow(JaspelIsolate* e, int32_t classId, intptr_t handle, JS::MutableHandleValue out);
inline bool WrapObject(JaspelIsolate* e, int32_t classId, intptr_t handle, JS::MutableHandleValue out) {
  // The cache hit inline. No read barrier: collections are atomic (incremental collection is off) and
  // nothing is marked gray, so a wrapper still in the cache is a live, marked object.
  const JaspelIsolate::WrapCacheEntry& cached = e->WrapCacheSlot(handle);
  if (handle != 0 && cached.handle == handle && WrapperClassId(cached.wrapper) == classId) {
    out.setObject(*cached.wrapper);
    return true;
  }
  return WrapObjectSlow(e, classId, handle, out);
}
JSObject* NewHostFunction(JaspelIsolate* e, const char* name, JaspelFunctionCallback cb, int64_t data,
                          int32_t classId = kAnyReceiver);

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
