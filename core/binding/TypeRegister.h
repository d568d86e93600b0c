#pragma once
// Class ids of host types in one environment. A type gets its id the first time it is needed,
// base types first; its members come from its registration record (the wrapper's loader, consumed
// on first use) or, without one, from the reflection path (ReflectionPath.h).
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/binding/HostType.h"
#include "platform/jaspel/jaspel.h"

namespace Jaspel {

class EnvBinding;

using V8FunctionCallback = JaspelFunctionCallback;
using V8ConstructorCallback = JaspelConstructorCallback;
using V8DestructorCallback = JaspelDestructorCallback;

struct MethodKey {
    std::string Name;
    bool IsStatic = false;
    bool IsExtension = false;
    bool operator==(const MethodKey&) const = default;
};

struct PropertyRegisterInfo {
    bool IsStatic = false;
    V8FunctionCallback Getter = nullptr;  // null: write-only
    V8FunctionCallback Setter = nullptr;  // null: read-only
};

enum class LazyMemberType { Constructor = 1, Method = 2, Property = 3, Field = 4 };

struct LazyMemberRegisterInfo {
    bool IsStatic = false;
    std::string Name;
    LazyMemberType Type = LazyMemberType::Method;
    bool HasGetter = false;
    bool HasSetter = false;
};

// What a wrapper tells the register about its type. Both tables keep insertion order; a repeated
// key is refused.
struct TypeRegisterInfo {
    bool BlittableCopy = false;
    V8ConstructorCallback Constructor = nullptr;
    std::vector<std::pair<MethodKey, V8FunctionCallback>> Methods;
    std::vector<std::pair<std::string, PropertyRegisterInfo>> Properties;
    std::vector<LazyMemberRegisterInfo> LazyMembers;

    void AddMethod(MethodKey key, V8FunctionCallback callback);
    void AddProperty(std::string name, PropertyRegisterInfo info);
};

using TypeRegisterInfoLoader = std::function<TypeRegisterInfo()>;

class TypeRegister {
public:
    explicit TypeRegister(EnvBinding& env) : env_(env) {}

    // One loader per type; a second one for the same type is refused (std::invalid_argument).
    void AddLazyStaticWrapLoader(const TypeInfo* type, TypeRegisterInfoLoader loader);
    bool HasLoader(const TypeInfo* type) const { return loaders_.count(type) != 0; }

    // The class id, registering the type (and its bases before it) on first use.
    int32_t GetTypeId(const TypeInfo* type, bool* isFirst = nullptr);
    // The host type of a class id; an unknown id is std::out_of_range.
    const TypeInfo* GetType(int32_t classId) const;
    const TypeInfo* FindType(int32_t classId) const;  // null when unknown
    // The type of that name: those this environment knows (wrapped or registered), then the types declared
    // for the reflection path, the generic definitions and the built-in types; null if none. Unless the
    // name is qualified, bracketed generic arguments are looked up one by one ("Ns.Box`1[int]" finds
    // "Ns.Box`1[[int]]").
    const TypeInfo* GetType(const std::string& className, bool isQualifiedName) const;
    // Whether some type of those GetType finds has a name under "name." (the namespace is not declared itself).
    bool IsNamespace(const std::string& name) const;
    bool IsArray(int32_t classId) const { return classId >= 0 && classId == arrayTypeId_; }
    int32_t ArrayTypeId() const { return arrayTypeId_; }

private:
    int32_t RegisterType(const TypeInfo* type);
    void Record(const TypeInfo* type, int32_t id);

    EnvBinding& env_;
    int32_t arrayTypeId_ = -1;
    std::unordered_map<const TypeInfo*, int32_t> typeIdMap_;
    std::unordered_map<int32_t, const TypeInfo*> typeMap_;
    std::unordered_map<const TypeInfo*, TypeRegisterInfoLoader> loaders_;
    std::unordered_set<const TypeInfo*> inProgress_;
};

}  // namespace Jaspel
