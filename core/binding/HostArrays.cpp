/*
 * Gives scripts length, read and write access to host arrays through one engine class, and hands
 * out the type objects behind "__p_innerType". An array callback unpacks the environment index
 * from its data, fetches the array from that environment's pool by handle and looks up the
 * ArrayOps of its exact type, which do the element work. Those ops must be registered before a
 * script touches the array. The maps here are shared by all environments and guarded by one mutex.
 */
#include "core/binding/HostArrays.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "core/binding/EnvBinding.h"
#include "core/binding/StackTrace.h"
#include "core/binding/StaticCallbacks.h"
#include "core/binding/Translate.h"
#include "core/binding/Trampolines.h"

namespace Jaspel {
namespace {

// Not recursive: code holding it must not call RegisterArrayOps, FindArrayOps, Type::Of or
// RegisterTypeMarkers, which lock it too.
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::unordered_map<const TypeInfo*, const ArrayOps*>& OpsMap() {
    static auto* m = new std::unordered_map<const TypeInfo*, const ArrayOps*>();
    return *m;
}

// The array class stands for every array type; its host type is this marker.
struct ArrayMarker {};

void Raise(JaspelIsolate* iso, const char* prefix, const std::string& what, const std::string& stack = {}) {
    std::string text = std::string(prefix) + what + ",stack:" + stack;
    ThrowException(iso, text.data(), static_cast<int32_t>(text.size()));
}

// Runs `body` only for an object with known ops; an empty object and one without ops give the same
// invalid-cast error. The catch clauses turn failures into script exceptions, so that no C++
// exception unwinds through the engine.
template <class Body>
void ArrayCall(JaspelIsolate* iso, const char* prefix, intptr_t self, int64_t data, Body&& body) {
    try {
        EnvBinding& env = GetEnvBinding(JaspelDataEnvIndex(data));
        HostObject array = env.Pool().Get(self);
        const ArrayOps* ops = array ? FindArrayOps(array.Type()) : nullptr;
        if (!ops) throw InvalidCastException("the receiver is not an array");
        body(env, array, *ops);
    } catch (const std::exception& e) {
        Raise(iso, prefix, e.what(), ExceptionStack(e));
    } catch (...) {
        Raise(iso, prefix, "unknown host error");
    }
}

size_t Index(EnvBinding& env, JaspelCallInfo* info, const HostObject& array, const ArrayOps& ops) {
    size_t i = Translate<uint32_t>::Get<ArgumentReader>(env, GetArgumentValue(info, 0), false);
    // Element access relies on this check: for an array of 3, indexes 0 to 2 pass and 3 throws,
    // and an empty array refuses every index.
    if (i >= ops.length(array)) throw std::out_of_range("index " + std::to_string(i) + " is outside the array");
    return i;
}

void Length(JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t, int64_t data) {
    ArrayCall(iso, "array.length throw hostside exception:", self, data, [&](EnvBinding&, const HostObject& a, const ArrayOps& ops) {
        ReturnNumber(iso, info, static_cast<double>(ops.length(a)));
    });
}
void GetItem(JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t, int64_t data) {
    ArrayCall(iso, "array.get throw hostside exception:", self, data, [&](EnvBinding& env, const HostObject& a, const ArrayOps& ops) {
        ops.get(env, info, a, Index(env, info, a, ops));
    });
}
void SetItem(JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t, int64_t data) {
    ArrayCall(iso, "array.get throw hostside exception:", self, data, [&](EnvBinding& env, const HostObject& a, const ArrayOps& ops) {
        ops.set(env, GetArgumentValue(info, 1), a, Index(env, info, a, ops));
    });
}

// `ctx` is the type that RegisterTypeMarkers bound to this trampoline, while `data` names the
// environment, so one getter serves a type in every environment.
void InnerType(const void* ctx, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t, int32_t, int64_t data) {
    try {
        ResultHelper::Set(GetEnvBinding(JaspelDataEnvIndex(data)), info, Type::Of(static_cast<const TypeInfo*>(ctx)));
    } catch (const std::exception& e) {
        Raise(iso, "hostside exception:", e.what());
    } catch (...) {
        Raise(iso, "hostside exception:", "unknown host error");
    }
}

}  // namespace

void RegisterArrayOps(const TypeInfo* arrayType, const ArrayOps* ops) {
    std::lock_guard lock(Lock());
    // The first registration of a type wins, and only the pointer is kept, so `ops` must stay
    // valid for as long as lookups can find it.
    OpsMap().emplace(arrayType, ops);
}

const ArrayOps* FindArrayOps(const TypeInfo* arrayType) {
    std::lock_guard lock(Lock());
    auto it = OpsMap().find(arrayType);
    return it == OpsMap().end() ? nullptr : it->second;
}

int32_t RegisterArrayClass(EnvBinding& env) {
    JaspelIsolate* iso = env.Isolate();
    const int64_t data = JaspelMakeData(env.Idx(), 0);
    int32_t id = RegisterClass(iso, -1, "__jaspel.Array", nullptr, nullptr, data);
    if (id < 0) throw std::runtime_error("the engine refused the array class");
    RegisterProperty(iso, id, "Length", false, &Length, data, nullptr, 0, true);
    RegisterFunction(iso, id, "get_Item", false, &GetItem, data);
    RegisterFunction(iso, id, "set_Item", false, &SetItem, data);
    return id;
}

std::shared_ptr<Type> Type::Of(const TypeInfo* info) {
    static auto* types = new std::map<const TypeInfo*, std::shared_ptr<Type>>();  // one per type, for good
    std::lock_guard lock(Lock());
    // The slot starts null and is filled once, so repeated calls for one type return the same Type
    // object.
    auto& t = (*types)[info];
    if (!t) t = std::make_shared<Type>(info);
    return t;
}

void RegisterTypeMarkers(EnvBinding& env, int32_t classId, const TypeInfo* type) {
    static auto* getters = new std::map<const TypeInfo*, JaspelFunctionCallback>();
    JaspelFunctionCallback getter;
    {
        // Held only while the getter is found or made; the properties are registered with the
        // engine after its release.
        std::lock_guard lock(Lock());
        auto& g = (*getters)[type];
        if (!g) g = Trampolines::Function(&InnerType, type);
        getter = g;
    }
    const int64_t data = JaspelMakeData(env.Idx(), 0);
    RegisterProperty(env.Isolate(), classId, "__p_innerType", true, getter, data, nullptr, 0, true);
    if (type->kind == TypeKind::Enum)
        RegisterProperty(env.Isolate(), classId, "__p_isEnum", true, &StaticCallbacks::ReturnTrue, 0, nullptr, 0, false);
}

}  // namespace Jaspel
