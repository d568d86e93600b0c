#include "core/binding/TypeRegister.h"

#include <stdexcept>

#include "core/binding/EnvBinding.h"
#include "core/binding/Errors.h"
#include "core/binding/HostArrays.h"
#include "core/binding/ReflectionPath.h"
#include "core/binding/StaticCallbacks.h"
#include "core/binding/Trampolines.h"

namespace Jaspel {

void TypeRegisterInfo::AddMethod(MethodKey key, V8FunctionCallback callback) {
    for (const auto& m : Methods)
        if (m.first == key) throw std::invalid_argument("duplicate method " + key.Name);
    Methods.emplace_back(std::move(key), callback);
}

void TypeRegisterInfo::AddProperty(std::string name, PropertyRegisterInfo info) {
    for (const auto& p : Properties)
        if (p.first == name) throw std::invalid_argument("duplicate property " + name);
    Properties.emplace_back(std::move(name), info);
}

void TypeRegister::AddLazyStaticWrapLoader(const TypeInfo* type, TypeRegisterInfoLoader loader) {
    if (!loaders_.emplace(type, std::move(loader)).second)
        throw std::invalid_argument("a loader for " + type->name + " was added already");
}

int32_t TypeRegister::GetTypeId(const TypeInfo* type, bool* isFirst) {
    if (isFirst) *isFirst = false;
    if (type->kind == TypeKind::Array) {
        // Every array type shares one class.
        if (arrayTypeId_ < 0) {
            arrayTypeId_ = RegisterArrayClass(env_);
            typeMap_[arrayTypeId_] = type;
        }
        return arrayTypeId_;
    }
    auto it = typeIdMap_.find(type);
    if (it != typeIdMap_.end()) return it->second;
    if (isFirst) *isFirst = true;
    return RegisterType(type);
}

const TypeInfo* TypeRegister::GetType(int32_t classId) const {
    const TypeInfo* t = FindType(classId);
    if (!t) throw std::out_of_range("unknown class id " + std::to_string(classId));
    return t;
}

const TypeInfo* TypeRegister::FindType(int32_t classId) const {
    auto it = typeMap_.find(classId);
    return it == typeMap_.end() ? nullptr : it->second;
}

void TypeRegister::Record(const TypeInfo* type, int32_t id) {
    typeIdMap_[type] = id;
    typeMap_[id] = type;
}

namespace {

// A bound member's callback is one of the binder's trampolines: the engine then calls its runner directly.
struct Runner {
    Trampolines::FunctionRunner run = nullptr;
    const void* ctx = nullptr;
    // True when `callback` is null or resolves.
    bool Resolve(V8FunctionCallback callback) { return !callback || Trampolines::Resolve(callback, &run, &ctx); }
};

void RegisterMethod(JaspelIsolate* iso, int32_t id, const char* name, bool isStatic, V8FunctionCallback callback,
                    int64_t data) {
    Runner r;
    if (callback && r.Resolve(callback)) RegisterContextFunction(iso, id, name, isStatic, r.run, r.ctx, data);
    else RegisterFunction(iso, id, name, isStatic, callback, data);
}

void RegisterAccessor(JaspelIsolate* iso, int32_t id, const char* name, const PropertyRegisterInfo& p, int64_t data) {
    Runner get, set;
    if (get.Resolve(p.Getter) && set.Resolve(p.Setter))
        RegisterContextProperty(iso, id, name, p.IsStatic, get.run, get.ctx, data, set.run, set.ctx, data, true);
    else
        RegisterProperty(iso, id, name, p.IsStatic, p.Getter, data, p.Setter, data, true);
}

}  // namespace

int32_t TypeRegister::RegisterType(const TypeInfo* type) {
    // A registration that asks for its own type again would make a second class.
    if (!inProgress_.insert(type).second)
        throw InvalidOperationException("re-entrant registration of " + type->name);
    struct Done {
        std::unordered_set<const TypeInfo*>& set;
        const TypeInfo* t;
        ~Done() { set.erase(t); }
    } done{inProgress_, type};

    // Everything that can fail runs before the engine makes the class: the record, then the base.
    std::optional<TypeRegisterInfo> record;
    auto loader = loaders_.find(type);
    // The loader is consumed only once the class exists: a failing base leaves it for the next try.
    if (loader != loaders_.end() && loader->second) record = loader->second();
    bool copied = type->blittable || (record && record->BlittableCopy);
    const TypeInfo* base = type->BaseType();
    int32_t baseId = base && !copied ? GetTypeId(base) : -1;

    JaspelIsolate* iso = env_.Isolate();
    const int64_t data = JaspelMakeData(env_.Idx(), 0);
    V8ConstructorCallback ctor = record ? record->Constructor : nullptr;
    int64_t ctorData = data;
    // Without a record the reflection path constructs (a copied value type has no pool handle to give).
    const bool reflected = !record && !copied;
    if (reflected) {
        ctor = &StaticCallbacks::ConstructorWrap;
        ctorData = Reflection::PrepareConstructor(env_, type);
    }
    // An interface's members are called on objects of whichever classes implement it. Any other value type crosses
    // as a fresh box each time (its own pool slot), so the engine keeps no identity entry for it.
    int32_t id = copied ? RegisterStruct(iso, -1, type->name.c_str(), ctor, nullptr, data, static_cast<int32_t>(type->size))
                 : type->kind == TypeKind::Interface ? RegisterInterface(iso, type->name.c_str(), ctor, nullptr, ctorData)
                 : type->IsValueType() ? RegisterBoxedClass(iso, baseId, type->name.c_str(), ctor, nullptr, ctorData)
                                       : RegisterClass(iso, baseId, type->name.c_str(), ctor, nullptr, ctorData);
    if (id < 0) throw std::runtime_error("the engine refused the class " + type->name);
    Record(type, id);
    loaders_.erase(type);

    if (record) {
        for (const auto& [key, callback] : record->Methods) {
            RegisterMethod(iso, id, key.Name.c_str(), key.IsStatic, callback, data);
            if (copied && key.Name == "ToString") RegisterMethod(iso, id, "toString", false, callback, data);
        }
        for (const auto& [name, p] : record->Properties) RegisterAccessor(iso, id, name.c_str(), p, data);
        if (!record->LazyMembers.empty()) Reflection::RegisterLazyMembers(env_, id, type, record->LazyMembers, copied);
    } else if (reflected) {
        Reflection::RegisterMembers(env_, id, type);
    }
    RegisterTypeMarkers(env_, id, type);
    return id;
}

}  // namespace Jaspel
