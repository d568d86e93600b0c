#pragma once
// The binding state of one script environment: its object pool, type register, script-object and
// script-function factories and the host's reference counts on script values. The environment
// (JsEnv) creates one right after its engine instance and holds it; script objects and delegates
// handed to host code keep a weak reference, so they can outlive the environment and then only
// report that it is gone.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/binding/GenericDelegate.h"
#include "core/binding/JSObject.h"
#include "core/binding/ObjectPool.h"
#include "core/binding/TypeRegister.h"
#include "platform/jaspel/jaspel.h"
#include "platform/jaspel/jaspel_inline.h"

namespace Jaspel {

class EnvBinding : public std::enable_shared_from_this<EnvBinding> {
public:
    static std::shared_ptr<EnvBinding> Create(int32_t idx, JaspelIsolate* isolate);
    ~EnvBinding();
    EnvBinding(const EnvBinding&) = delete;
    EnvBinding& operator=(const EnvBinding&) = delete;

    int32_t Idx() const { return idx_; }
    JaspelIsolate* Isolate() const { return isolate_; }
    ObjectPool& Pool() { return pool_; }
    TypeRegister& Types() { return *types_; }
    JSObjectFactory& JSObjects() { return jsObjects_; }
    GenericDelegateFactory& Delegates() { return *delegates_; }

    // Reference counts of the script functions and objects that host wrappers hold. They may change
    // on any thread; after disposal, and for a null pointer, they do nothing.
    void IncFuncRef(JaspelFunction* fn);
    void DecFuncRef(JaspelFunction* fn);
    void IncJSObjRef(JaspelObject* obj);
    void DecJSObjRef(JaspelObject* obj);
    // Releases (in the engine) the functions, then the objects, whose count dropped to zero and that
    // have no live wrapper, except `keep` (a function being converted right now). On the environment's
    // thread; the count lock is not held while the engine is called. Cheap when nothing dropped: the
    // environment's tick and every new script-function delegate call it.
    void ReleaseFunctionsAndObjects(JaspelFunction* keep = nullptr);

    // Host functions of the reflection path and the script globals, reached through
    // StaticCallbacks::JsEnvCallbackWrap. The table only grows; the returned data word names the entry
    // (index high, Idx low).
    using JSFunctionCallback = std::function<void(JaspelIsolate*, JaspelCallInfo*, intptr_t self, int32_t paramLen)>;
    int64_t AddCallback(JSFunctionCallback callback);
    // Runs the entry; an index that names none is std::out_of_range.
    void InvokeCallback(JaspelIsolate* isolate, int32_t callbackIdx, JaspelCallInfo* info, intptr_t self,
                        int32_t paramLen);
    size_t CallbackCount() const { return callbacks_.size(); }
    // What the reflection path keeps per environment (its generic-method wraps).
    struct ReflectionState;
    ReflectionState& Reflection() { return *reflection_; }

    // Constructors of the reflection path, reached through StaticCallbacks::ConstructorWrap. The
    // table only grows; the returned data word names the entry (index high, Idx low).
    using JSConstructorCallback = std::function<HostObject(JaspelIsolate*, JaspelCallInfo*, int32_t paramLen)>;
    int64_t AddConstructor(JSConstructorCallback callback);
    // Runs the entry; no object gives handle 0, any other is pooled.
    intptr_t InvokeConstructor(JaspelIsolate* isolate, int32_t callbackIdx, JaspelCallInfo* info, int32_t paramLen);

    // A script gives a handle up while its script object may still live: the object is dropped now,
    // the slot is reused only once the engine reports that object dead, so that late report cannot
    // free another object.
    HostObject JsReleaseObject(int64_t handle);
    // The engine reports a dead script object (the general destructor).
    void ReleaseHandleOfDeadWrapper(int64_t handle);
    // Once the engine is destroyed no script object names a handle, and no report will come for those that were
    // alive: the pool lets go of their host objects (one may hold the environment, which holds this binding).
    void DropHostObjects();

    // After this, counts are ignored and calls into script functions fail with "JsEnv had disposed!".
    // The environment calls it before destroying its engine instance.
    void MarkDisposed();
    bool IsDisposed() const { return disposed_.load(std::memory_order_acquire); }
    void CheckLiveness() const;

    // Where failures of script functions called from the host are reported (the environment's
    // exception log). Until one is set, the standard error stream.
    void SetExceptionLog(std::function<void(const std::string&)> log) { exceptionLog_ = std::move(log); }
    void LogException(const std::string& text) const;

private:
    EnvBinding(int32_t idx, JaspelIsolate* isolate);
    template <class P>
    struct Counts {
        std::mutex mutex;
        std::unordered_map<P, int> counts;
        bool anyDropped = false;  // a count reached zero since the last TakeDropped
        void Add(P p, int d) {
            std::lock_guard lock(mutex);
            if ((counts[p] += d) <= 0) anyDropped = true;
        }
        std::vector<P> TakeDropped();
    };

    int32_t idx_;
    JaspelIsolate* isolate_;
    std::atomic<bool> disposed_{false};
    ObjectPool pool_;
    std::unique_ptr<TypeRegister> types_;
    std::unique_ptr<GenericDelegateFactory> delegates_;
    JSObjectFactory jsObjects_;
    Counts<JaspelFunction*> funcRefCount_;
    Counts<JaspelObject*> jsObjRefCount_;
    std::function<void(const std::string&)> exceptionLog_;
    // Deques: an entry may add entries while it runs (a call that registers a type), and must not move.
    std::deque<JSConstructorCallback> constructorCallbacks_;
    std::deque<JSFunctionCallback> callbacks_;
    std::unique_ptr<ReflectionState> reflection_;
};

using JSFunctionCallback = EnvBinding::JSFunctionCallback;

// The environment registry (JsEnv's list of environments) answers which binding state belongs to
// an environment index; it installs its lookup here once. Null when the index names none. Returns the lookup
// it replaces.
using EnvBindingLookup = EnvBinding* (*)(int32_t jsEnvIdx);
EnvBindingLookup SetEnvBindingLookup(EnvBindingLookup lookup);
EnvBinding* FindEnvBinding(int32_t jsEnvIdx);
// Same, but a missing environment is a null-reference exception.
EnvBinding& GetEnvBinding(int32_t jsEnvIdx);
// The binding state of the engine a callback runs in: kept with the engine from its creation until it is marked
// disposed, so a member's callback finds it without a lookup (then by the index in the callback's data, which
// gives a disposed environment's callbacks the same null-reference exception).
inline EnvBinding& GetEnvBinding(JaspelIsolate* isolate, int64_t data) {
    if (auto* env = static_cast<EnvBinding*>(GetEngineHostData(isolate))) return *env;
    return GetEnvBinding(JaspelDataEnvIndex(data));
}
// The same inside a callback: the engine's pointer as the call's frame carries it.
inline EnvBinding& GetEnvBinding(const JaspelCallInfo* info, int64_t data) {
    if (auto* env = static_cast<EnvBinding*>(JaspelSlots(info)->hostData)) return *env;
    return GetEnvBinding(JaspelDataEnvIndex(data));
}

}  // namespace Jaspel
