#pragma once
// Type lookup by name, instance creation by type and member lookups, over a registry of host types in place of
// run-time reflection: a module (the stand-in for a loaded assembly) lists the types it offers, each with how to
// make one. Only registered types can be made. The framework's own module "VozIrarozari" and the core library
// "System" answer the global lookup; the main module ("BrimloMain" unless set) comes next, then, when asked,
// every module in registration order (the list of modules as it stood at the first such search). Fields are the members that the binder declares as fields; attributes are
// registered per member.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/binding/HostObject.h"
#include "core/binding/HostType.h"

namespace VozIrarozari::List {

// A loaded module and its types, in registration order.
class HostModule {
public:
    explicit HostModule(std::string name) : name_(std::move(name)) {}
    const std::string& FullName() const { return name_; }
    const std::vector<const Jaspel::TypeInfo*>& Types() const { return types_; }
    void AddType(const Jaspel::TypeInfo* type) { types_.push_back(type); }

private:
    std::string name_;
    std::vector<const Jaspel::TypeInfo*> types_;
};

// A member of a type as scripts see it: its declaring type and name.
class MemberInfo {
public:
    MemberInfo(const Jaspel::TypeInfo* declaring, std::string name) : declaring_(declaring), name_(std::move(name)) {}
    virtual ~MemberInfo() = default;
    const Jaspel::TypeInfo* DeclaringType() const { return declaring_; }
    const std::string& Name() const { return name_; }

private:
    const Jaspel::TypeInfo* declaring_;
    std::string name_;
};

class FieldInfo : public MemberInfo {
public:
    FieldInfo(const Jaspel::TypeInfo* declaring, std::string name, const Jaspel::TypeInfo* fieldType)
        : MemberInfo(declaring, std::move(name)), fieldType_(fieldType) {}
    const Jaspel::TypeInfo* FieldType() const { return fieldType_; }

private:
    const Jaspel::TypeInfo* fieldType_;
};

class MethodInfo : public MemberInfo {
public:
    using MemberInfo::MemberInfo;
};

class ObjectTypeUtil {
public:
    using Factory = std::function<Jaspel::HostObject()>;

    // Registry. A type with no factory is known by name but cannot be made.
    static std::shared_ptr<HostModule> RegisterModule(const std::string& name);
    static void RemoveModule(const std::string& name);
    static void RegisterType(const std::string& module, const Jaspel::TypeInfo* type, Factory make);
    template <class T>
    static void RegisterType(const std::string& module) {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            RegisterType(module, Jaspel::TypeOf<T>(), [] { return Jaspel::HostObject::Ref(std::make_shared<T>()); });
        else
            RegisterType(module, Jaspel::TypeOf<T>(), nullptr);
    }
    // An array type (std::vector<E>): made empty.
    template <class E>
    static void RegisterArrayType(const std::string& module) {
        RegisterType(module, Jaspel::TypeOf<std::vector<E>>(),
                     [] { return Jaspel::HostObject::Ref(std::make_shared<std::vector<E>>()); });
    }
    static void AddAttribute(const Jaspel::TypeInfo* declaring, const std::string& member, Jaspel::HostObject attribute);

    // The main module; reading it unset loads "BrimloMain" (an error when no module has that name).
    static std::shared_ptr<HostModule> MainAssembly();
    static void SetMainAssembly(std::shared_ptr<HostModule> module);

    static const Jaspel::TypeInfo* GetType(const std::optional<std::string>& typeName);
    static const Jaspel::TypeInfo* LoadType(const std::optional<std::string>& typeName, bool bFindAll = false);
    static void CacheTypesByAssembly(const std::optional<std::string>& assemblyString);
    // A new object of the type (an empty array for an array type); failures throw
    // type + "===创建实例失败" + the reason.
    static Jaspel::HostObject CreateInstance(const Jaspel::TypeInfo* t);
    static std::vector<std::shared_ptr<FieldInfo>> GetFields(const Jaspel::TypeInfo* t);
    // The attribute of type `attType` on the member, or null; cached per member and attribute type.
    static Jaspel::HostObject GetAttribute(const std::shared_ptr<MemberInfo>& info, const Jaspel::TypeInfo* attType);
};

}  // namespace VozIrarozari::List

JASPEL_CLASS(VozIrarozari::List::HostModule, "VozIrarozari.List.HostModule");
JASPEL_CLASS(VozIrarozari::List::MemberInfo, "VozIrarozari.List.MemberInfo");
JASPEL_CLASS(VozIrarozari::List::FieldInfo, "VozIrarozari.List.FieldInfo", VozIrarozari::List::MemberInfo);
JASPEL_CLASS(VozIrarozari::List::MethodInfo, "VozIrarozari.List.MethodInfo", VozIrarozari::List::MemberInfo);
JASPEL_CLASS(VozIrarozari::List::ObjectTypeUtil, "VozIrarozari.List.ObjectTypeUtil");
