/*
 * Finds a script environment's binding state by index and runs the host code that scripts call
 * through it. A call arrives with the index that AddCallback or AddConstructor packed into its
 * data word; a constructor's result goes into the object pool and its handle goes back. Counts on
 * script values only mark what dropped, and ReleaseFunctionsAndObjects does the releasing later.
 * MarkDisposed ends the counting before the engine goes, and DropHostObjects empties the pool
 * afterwards.
 */
#include "core/binding/EnvBinding.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "core/binding/Errors.h"
#include "core/binding/ReflectionPath.h"

namespace Jaspel {
namespace {
std::atomic<EnvBindingLookup> g_lookup{nullptr};
}

EnvBindingLookup SetEnvBindingLookup(EnvBindingLookup lookup) { return g_lookup.exchange(lookup); }

EnvBinding* FindEnvBinding(int32_t jsEnvIdx) {
    // Loaded once, so the null test and the call use the same pointer even if another thread swaps
    // the lookup between them.
    EnvBindingLookup lookup = g_lookup.load();
    return lookup ? lookup(jsEnvIdx) : nullptr;
}

// Out of line, so the lookup on every call builds no message frame.
[[noreturn, gnu::noinline]] static void ThrowNoEnvironment(int32_t jsEnvIdx) {
    throw NullReferenceException("null reference: no script environment " + std::to_string(jsEnvIdx));
}

EnvBinding& GetEnvBinding(int32_t jsEnvIdx) {
    EnvBinding* env = FindEnvBinding(jsEnvIdx);
    if (!env) ThrowNoEnvironment(jsEnvIdx);
    return *env;
}

std::shared_ptr<EnvBinding> EnvBinding::Create(int32_t idx, JaspelIsolate* isolate) {
    // The constructor is private, out of make_shared's reach; a shared owner must exist for
    // shared_from_this in DropHostObjects.
    return std::shared_ptr<EnvBinding>(new EnvBinding(idx, isolate));
}

EnvBinding::EnvBinding(int32_t idx, JaspelIsolate* isolate)
    : idx_(idx),
      isolate_(isolate),
      types_(std::make_unique<TypeRegister>(*this)),
      delegates_(std::make_unique<GenericDelegateFactory>(*this)),
      reflection_(std::make_unique<ReflectionState>()) {
    // Done last, so the engine's host data never points at a binding whose members are still being
    // built.
    if (isolate_) SetEngineHostData(isolate_, this);
}

void EnvBinding::MarkDisposed() {
    disposed_.store(true, std::memory_order_release);
    // Before the engine goes: its callbacks from here on find no binding state.
    if (isolate_ && GetEngineHostData(isolate_) == this) SetEngineHostData(isolate_, nullptr);
}

// Defined here because the header only forward-declares ReflectionState, and unique_ptr needs the
// full type to delete it.
EnvBinding::~EnvBinding() = default;

void EnvBinding::IncFuncRef(JaspelFunction* fn) {
    if (fn && !IsDisposed()) funcRefCount_.Add(fn, 1);
}
void EnvBinding::DecFuncRef(JaspelFunction* fn) {
    if (fn && !IsDisposed()) funcRefCount_.Add(fn, -1);
}
void EnvBinding::IncJSObjRef(JaspelObject* obj) {
    if (obj && !IsDisposed()) jsObjRefCount_.Add(obj, 1);
}
void EnvBinding::DecJSObjRef(JaspelObject* obj) {
    if (obj && !IsDisposed()) jsObjRefCount_.Add(obj, -1);
}

template <class P>
std::vector<P> EnvBinding::Counts<P>::TakeDropped() {
    std::vector<P> dropped;
    std::lock_guard lock(mutex);
    // The flag says only that some count touched zero. One that went 1, 0, 1 set it too, yet stays
    // in the map because the loop tests the present value.
    if (!std::exchange(anyDropped, false)) return dropped;
    for (auto it = counts.begin(); it != counts.end();) {
        if (it->second <= 0) {
            dropped.push_back(it->first);
            it = counts.erase(it);
        } else {
            ++it;
        }
    }
    return dropped;
}

void EnvBinding::ReleaseFunctionsAndObjects(JaspelFunction* keep) {
    if (IsDisposed()) return;
    // The engine is called outside the count lock: a count may drop on another thread meanwhile.
    for (JaspelFunction* fn : funcRefCount_.TakeDropped()) {
        // TakeDropped has already erased the entry, so a function skipped here comes up again only
        // after its count changes and drops anew.
        if (fn == keep || delegates_->IsJsFunctionAlive(fn)) continue;
        delegates_->RemoveGenericDelegate(fn);
        ReleaseJSFunction(isolate_, fn);
    }
    for (JaspelObject* obj : jsObjRefCount_.TakeDropped()) {
        if (jsObjects_.IsJsObjectAlive(obj)) continue;
        jsObjects_.RemoveJSObject(obj);
        ReleaseJSObject(isolate_, obj);
    }
}

int64_t EnvBinding::AddCallback(JSFunctionCallback callback) {
    callbacks_.push_back(std::move(callback));
    return JaspelMakeData(idx_, static_cast<int32_t>(callbacks_.size() - 1));
}

void EnvBinding::InvokeCallback(JaspelIsolate* isolate, int32_t callbackIdx, JaspelCallInfo* info, intptr_t self,
                                int32_t paramLen) {
    if (callbackIdx < 0 || static_cast<size_t>(callbackIdx) >= callbacks_.size())
        throw std::out_of_range("no host callback " + std::to_string(callbackIdx));
    callbacks_[static_cast<size_t>(callbackIdx)](isolate, info, self, paramLen);
}

int64_t EnvBinding::AddConstructor(JSConstructorCallback callback) {
    constructorCallbacks_.push_back(std::move(callback));
    return JaspelMakeData(idx_, static_cast<int32_t>(constructorCallbacks_.size() - 1));
}

intptr_t EnvBinding::InvokeConstructor(JaspelIsolate* isolate, int32_t callbackIdx, JaspelCallInfo* info,
                                       int32_t paramLen) {
    // A negative index turns into a huge size_t, so at() throws std::out_of_range for it as well.
    HostObject obj = constructorCallbacks_.at(static_cast<size_t>(callbackIdx))(isolate, info, paramLen);
    if (!obj) return 0;
    // A value is a fresh box under a handle of its own (the engine keeps no identity for value types).
    return static_cast<intptr_t>(obj.Type()->IsValueType() ? pool_.AddBoxedValueType(obj) : pool_.FindOrAddObject(obj));
}

HostObject EnvBinding::JsReleaseObject(int64_t handle) { return pool_.Release(handle); }
void EnvBinding::ReleaseHandleOfDeadWrapper(int64_t handle) { pool_.RemoveDead(handle); }

void EnvBinding::DropHostObjects() {
  auto keep = shared_from_this();  // a dropped object may hold the last reference to this binding
  // Declared after keep and so destroyed before it: the host objects die while this binding is
  // still alive.
  ObjectPool dropped;
  std::swap(dropped, pool_);  // their destructors find an empty pool
}

void EnvBinding::CheckLiveness() const {
    if (IsDisposed()) throw InvalidOperationException("JsEnv had disposed!");
}

void EnvBinding::LogException(const std::string& text) const {
    if (exceptionLog_) {
        try {
            exceptionLog_(text);
            return;
        } catch (...) {
            // The log itself failed: the text still goes out below.
        }
    }
    // Also reached when the log threw partway, so a text may appear in both places.
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace Jaspel
