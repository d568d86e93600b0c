#pragma once
// Host types as the binding layer sees them. C++ has no run-time reflection, so each type that
// scripts reach has one descriptor (`TypeInfo`), made on first use from the C++ type and, for
// classes and structs, from a declaration that names it for scripts and lists its bases:
//
//   JASPEL_CLASS(VozIrarozari::JsBehaviour, "VozIrarozari.JsBehaviour", cp::engine::Component);
//   JASPEL_STRUCT(VozIrarozari::List::DirtyData, "VozIrarozari.List.DirtyData");
//   JASPEL_NESTED_ENUM(VozIrarozari::ResourceManager::ImageType, VozIrarozari::ResourceManager, "ImageType");
//   JASPEL_GENERIC(Class, "VozIrarozari.Pool`1", VozIrarozari::Pool);  // every Pool<A...>
//
// The declarations sit at global scope beside the type. A nested type is named "Outer+Inner"; an
// instantiation of a generic definition "Ns.Pool`1" is named "Ns.Pool`1[[int]]" (arguments' names in
// brackets, separated by ", "), and is found from its definition and arguments.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/binding/JsValueType.h"

namespace Jaspel {

template <class... T>
struct TypeList {};

enum class TypeKind : uint8_t {
    Void,
    Bool,
    Char,
    SByte,
    Byte,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Double,
    Float,
    String,
    DateTime,
    ArrayBuffer,
    Enum,
    Nullable,
    ValueStruct,
    Class,
    Interface,
    Array,
    Delegate,
    GenericDelegate,
    JSObject,
    Object,  // any value
    GenericParameter,  // a parameter of a generic definition ("T")
};

struct TypeInfo {
    struct BaseLink {
        const TypeInfo* type;
        void* (*upcast)(void*);
    };

    std::string name;  // keyword for built-ins ("int", "string"), else the full dotted name
    TypeKind kind = TypeKind::Class;
    bool isAbstract = false;
    bool isSealed = false;  // a final class
    size_t size = 0;  // sizeof the C++ type (0 for void)
    bool blittable = false;  // a value type that crosses as a copy of its bytes
    std::type_index cppType = typeid(void);
    const TypeInfo* element = nullptr;  // array element; underlying type of an enum or nullable
    std::vector<BaseLink> bases;        // the base class first, then interfaces
    JsValueType mask = JsValueType::Invalid;  // kinds of script values a parameter of it accepts
    int rank = 1;                       // arrays: dimensions
    std::string simpleName;             // the name without namespace and declaring type
    const TypeInfo* declaring = nullptr;  // nested types: the type they are declared in
    // Generic definitions: their parameters; instantiations: their arguments.
    std::vector<const TypeInfo*> genericArgs;
    const TypeInfo* genericDefinition = nullptr;  // instantiations: their definition
    bool isGenericDefinition = false;

    bool IsGenericType() const { return isGenericDefinition || genericDefinition; }
    bool IsNested() const { return declaring != nullptr; }

    const TypeInfo* BaseType() const;  // the base class, or null
    bool IsValueType() const;
    bool IsPrimitive() const;  // bool, char and the numbers
    // Whether a value of `from` may be used where this type is expected.
    bool IsAssignableFrom(const TypeInfo* from) const;
    // `p` points at an object of exactly `actual`; returns it as this type, or null when this
    // type is not `actual` or one of its bases.
    void* UpcastFrom(const TypeInfo* actual, void* p) const;
};

// Declarations of classes and structs (specialised by the macros below).
template <class T>
struct HostTypeTraits;

// Generic definitions by name, made on first use ("Ns.Pool`1" has one parameter, "T").
const TypeInfo* GenericDefinition(const std::string& name, size_t arity);
const TypeInfo* FindGenericDefinition(const std::string& name);
bool AnyGenericDefinitionUnder(const std::string& prefix);  // a definition whose name starts with prefix
// The instantiation of a definition with these arguments, when its C++ type has been seen; else null.
const TypeInfo* FindInstantiation(const TypeInfo* definition, const std::vector<const TypeInfo*>& args);
// Nested types seen so far, in the order their descriptors were made.
std::vector<const TypeInfo*> NestedTypesOf(const TypeInfo* declaring);

namespace detail {
const TypeInfo* RegisterTypeInfo(TypeInfo* info);  // records the C++ type for run-time lookups
std::string DemangledName(const std::type_info& t);
JsValueType ComputeMask(const TypeInfo& info);

template <class T, class = void>
struct HasTraits : std::false_type {};
template <class T>
struct HasTraits<T, std::void_t<decltype(HostTypeTraits<T>::kName)>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T, class = void>
struct HasGenericArgs : std::false_type {};
template <class T>
struct HasGenericArgs<T, std::void_t<typename HostTypeTraits<T>::GenericArgs>> : std::true_type {};
template <class T, class = void>
struct HasDeclaring : std::false_type {};
template <class T>
struct HasDeclaring<T, std::void_t<typename HostTypeTraits<T>::Declaring>> : std::true_type {};

void NameInstantiation(TypeInfo& info, const char* definition);  // fixes name and definition of an instantiation
void NameNested(TypeInfo& info, const TypeInfo* declaring, const char* simpleName);

template <class Derived, class Base>
void* Upcast(void* p) {
    return static_cast<Base*>(static_cast<Derived*>(p));
}
}  // namespace detail

// Built-in kinds and names that C++ types map to; see TypeOf.
template <class T>
struct BuiltinType;

template <class T>
const TypeInfo* TypeOf();

namespace detail {
template <class T, class... B>
void AddBases(TypeInfo& info, TypeList<B...>) {
    (info.bases.push_back({TypeOf<B>(), &Upcast<T, B>}), ...);
}
template <class... A>
void AddGenericArgs(TypeInfo& info, TypeList<A...>) {
    (info.genericArgs.push_back(TypeOf<A>()), ...);
}

template <class T>
TypeInfo* MakeTypeInfo() {
    auto* info = new TypeInfo();  // lives for the process, like the type itself
    info->cppType = typeid(T);
    if constexpr (!std::is_void_v<T>) info->size = sizeof(T);
    if constexpr (std::is_class_v<T>) info->isSealed = std::is_final_v<T>;
    if constexpr (HasTraits<T>::value) {
        using Tr = HostTypeTraits<T>;
        info->name = Tr::kName;
        info->kind = Tr::kKind;
        info->isAbstract = Tr::kKind == TypeKind::Interface || std::is_abstract_v<T>;
        info->blittable = Tr::kBlittable;
        AddBases<T>(*info, typename Tr::Bases{});
        if constexpr (std::is_enum_v<T>) info->element = TypeOf<std::underlying_type_t<T>>();
        if constexpr (HasGenericArgs<T>::value) {
            AddGenericArgs(*info, typename Tr::GenericArgs{});
            NameInstantiation(*info, Tr::kName);
        }
        if constexpr (HasDeclaring<T>::value) NameNested(*info, TypeOf<typename Tr::Declaring>(), Tr::kName);
    } else if constexpr (requires { BuiltinType<T>::kKind; }) {
        // Names made from other types' are made on first use, never read from a static that may not
        // be initialised yet.
        if constexpr (requires { BuiltinType<T>::Name(); }) info->name = BuiltinType<T>::Name();
        else info->name = BuiltinType<T>::kName;
        info->kind = BuiltinType<T>::kKind;
        if constexpr (requires { typename BuiltinType<T>::Element; })
            info->element = TypeOf<typename BuiltinType<T>::Element>();
    } else if constexpr (std::is_enum_v<T>) {
        info->name = DemangledName(typeid(T));
        info->kind = TypeKind::Enum;
        info->element = TypeOf<std::underlying_type_t<T>>();
    } else {
        // An undeclared class: reachable by its C++ name, no bases known.
        info->name = DemangledName(typeid(T));
        info->kind = TypeKind::Class;
        info->isAbstract = std::is_abstract_v<T>;
    }
    info->mask = ComputeMask(*info);
    // A text map also takes a script object or Map, read into a new host map.
    if constexpr (requires { HostTypeTraits<T>::kTakesScriptObject; }) info->mask = info->mask | JsValueType::JsObject;
    // A host list also takes a script array, read into a new host list.
    if constexpr (requires { HostTypeTraits<T>::kTakesScriptArray; }) info->mask = info->mask | JsValueType::Array;
    // A host list's or map's type arguments, as its name gives them: the element; the key and the value.
    if constexpr (requires { HostTypeTraits<T>::kTakesScriptArray; typename T::value_type; })
        info->genericArgs = {TypeOf<typename T::value_type>()};
    if constexpr (requires {
                      HostTypeTraits<T>::kTakesScriptObject;
                      typename T::key_type;
                      typename T::mapped_type;
                  })
        info->genericArgs = {TypeOf<typename T::key_type>(), TypeOf<typename T::mapped_type>()};
    return info;
}
}  // namespace detail

// The descriptor of T. Strings (with or without null), pointers and shared pointers to a class map
// to the descriptor of what they name.
template <class T>
const TypeInfo* TypeOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (!std::is_same_v<U, T>) {
        return TypeOf<U>();
    } else if constexpr (std::is_pointer_v<U>) {
        return TypeOf<std::remove_pointer_t<U>>();
    } else if constexpr (detail::IsSharedPtr<U>::value) {
        return TypeOf<typename U::element_type>();
    } else if constexpr (std::is_same_v<U, std::optional<std::string>>) {
        return TypeOf<std::string>();
    } else {
        static const TypeInfo* info = detail::RegisterTypeInfo(detail::MakeTypeInfo<U>());
        return info;
    }
}

// The descriptor of a C++ type seen before (by TypeOf), or null.
const TypeInfo* FindTypeInfo(std::type_index t);

// The most derived known descriptor of an object declared as T.
template <class T>
const TypeInfo* RuntimeTypeOf(const T& obj) {
    if constexpr (std::is_polymorphic_v<T>) {
        if (typeid(obj) != typeid(T))
            if (const TypeInfo* r = FindTypeInfo(typeid(obj))) return r;
    }
    return TypeOf<T>();
}

template <>
struct BuiltinType<void> {
    static constexpr const char* kName = "void";
    static constexpr TypeKind kKind = TypeKind::Void;
};
#define JASPEL_BUILTIN(T, NAME, KIND)                    \
    template <>                                          \
    struct BuiltinType<T> {                              \
        static constexpr const char* kName = NAME;       \
        static constexpr TypeKind kKind = TypeKind::KIND; \
    }
JASPEL_BUILTIN(bool, "bool", Bool);
JASPEL_BUILTIN(char16_t, "char", Char);
JASPEL_BUILTIN(int8_t, "sbyte", SByte);
JASPEL_BUILTIN(uint8_t, "byte", Byte);
JASPEL_BUILTIN(int16_t, "short", Int16);
JASPEL_BUILTIN(uint16_t, "ushort", UInt16);
JASPEL_BUILTIN(int32_t, "int", Int32);
JASPEL_BUILTIN(uint32_t, "uint", UInt32);
JASPEL_BUILTIN(int64_t, "long", Int64);
JASPEL_BUILTIN(uint64_t, "ulong", UInt64);
JASPEL_BUILTIN(double, "double", Double);
JASPEL_BUILTIN(float, "float", Float);
JASPEL_BUILTIN(std::string, "string", String);
#undef JASPEL_BUILTIN

template <class T>
struct BuiltinType<std::optional<T>> {
    static std::string Name() { return TypeOf<T>()->name + "?"; }
    static constexpr TypeKind kKind = TypeKind::Nullable;
    using Element = T;
};
template <class T, class A>
struct BuiltinType<std::vector<T, A>> {
    static std::string Name() { return TypeOf<T>()->name + "[]"; }
    static constexpr TypeKind kKind = TypeKind::Array;
    using Element = T;
};

}  // namespace Jaspel

#define JASPEL_DECLARE_TYPE_(T, NAME, KIND, ...) JASPEL_DECLARE_TYPE_B_(T, NAME, KIND, false, __VA_ARGS__)
#define JASPEL_DECLARE_TYPE_B_(T, NAME, KIND, BLIT, ...)                 \
    template <>                                                          \
    struct Jaspel::HostTypeTraits<T> {                                   \
        static constexpr const char* kName = NAME;                       \
        static constexpr bool kBlittable = BLIT;                         \
        static constexpr ::Jaspel::TypeKind kKind = ::Jaspel::TypeKind::KIND; \
        using Bases = ::Jaspel::TypeList<__VA_ARGS__>;                   \
    }
// A class (held by shared pointer), with its base class first and then any interfaces.
#define JASPEL_CLASS(T, NAME, ...) JASPEL_DECLARE_TYPE_(T, NAME, Class __VA_OPT__(, ) __VA_ARGS__)
// An abstract type that objects implement; it cannot be constructed by scripts.
#define JASPEL_INTERFACE(T, NAME, ...) JASPEL_DECLARE_TYPE_(T, NAME, Interface __VA_OPT__(, ) __VA_ARGS__)
// An interface that a script object may also implement: a parameter of it takes a host object that implements it
// or a script object with its methods, made into an implementation by Jaspel::ScriptImplementation<T>::Make.
#define JASPEL_SCRIPT_INTERFACE(T, NAME)                                 \
    template <>                                                          \
    struct Jaspel::HostTypeTraits<T> {                                   \
        static constexpr const char* kName = NAME;                       \
        static constexpr bool kBlittable = false;                        \
        static constexpr bool kTakesScriptObject = true;                 \
        static constexpr ::Jaspel::TypeKind kKind = ::Jaspel::TypeKind::Interface; \
        using Bases = ::Jaspel::TypeList<>;                              \
    }
// An enumeration: crosses as its underlying integer.
#define JASPEL_ENUM(T, NAME) JASPEL_DECLARE_TYPE_(T, NAME, Enum)
// A value type: copied each time it crosses.
#define JASPEL_STRUCT(T, NAME) JASPEL_DECLARE_TYPE_(T, NAME, ValueStruct)
// A value type of plain bytes that crosses as a copy of them, without a pool entry.
#define JASPEL_COPIED_STRUCT(T, NAME) JASPEL_DECLARE_TYPE_B_(T, NAME, ValueStruct, true)

// A host map keyed by text (see TextMaps.h): a class that also takes a script object or Map of its values.
#define JASPEL_TEXT_MAP(T, NAME)                                         \
    template <>                                                          \
    struct Jaspel::HostTypeTraits<T> {                                   \
        static constexpr const char* kName = NAME;                       \
        static constexpr bool kBlittable = false;                        \
        static constexpr bool kTakesScriptObject = true;                 \
        static constexpr ::Jaspel::TypeKind kKind = ::Jaspel::TypeKind::Class; \
        using Bases = ::Jaspel::TypeList<>;                              \
    }

// A growable host list (see HostLists.h): a class that also takes a script array, read into a new host list.
#define JASPEL_HOST_LIST(T, NAME)                                        \
    template <>                                                          \
    struct Jaspel::HostTypeTraits<T> {                                   \
        static constexpr const char* kName = NAME;                       \
        static constexpr bool kBlittable = false;                        \
        static constexpr bool kTakesScriptArray = true;                  \
        static constexpr ::Jaspel::TypeKind kKind = ::Jaspel::TypeKind::Class; \
        using Bases = ::Jaspel::TypeList<>;                              \
    }

// A type declared inside OUTER (a class, enumeration or struct), named NAME there.
#define JASPEL_NESTED_(KIND, T, OUTER, NAME, ...)                        \
    template <>                                                          \
    struct Jaspel::HostTypeTraits<T> {                                   \
        static constexpr const char* kName = NAME;                       \
        static constexpr bool kBlittable = false;                        \
        static constexpr ::Jaspel::TypeKind kKind = ::Jaspel::TypeKind::KIND; \
        using Bases = ::Jaspel::TypeList<__VA_ARGS__>;                   \
        using Declaring = OUTER;                                         \
    }
#define JASPEL_NESTED_CLASS(T, OUTER, NAME, ...) JASPEL_NESTED_(Class, T, OUTER, NAME __VA_OPT__(, ) __VA_ARGS__)
#define JASPEL_NESTED_ENUM(T, OUTER, NAME) JASPEL_NESTED_(Enum, T, OUTER, NAME)
#define JASPEL_NESTED_STRUCT(T, OUTER, NAME) JASPEL_NESTED_(ValueStruct, T, OUTER, NAME)

// Every instantiation TEMPLATE<A...> of a class template (KIND Class or ValueStruct), as instances of
// the generic definition NAME ("Ns.Pool`1"). Which instantiations scripts reach is decided by what is
// declared for them.
#define JASPEL_GENERIC(KIND, NAME, TEMPLATE, ...)                        \
    template <class... A>                                                \
    struct Jaspel::HostTypeTraits<TEMPLATE<A...>> {                      \
        static constexpr const char* kName = NAME;                       \
        static constexpr bool kBlittable = false;                        \
        static constexpr ::Jaspel::TypeKind kKind = ::Jaspel::TypeKind::KIND; \
        using Bases = ::Jaspel::TypeList<__VA_ARGS__>;                   \
        using GenericArgs = ::Jaspel::TypeList<A...>;                    \
    }
