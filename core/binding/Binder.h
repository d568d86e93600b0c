#pragma once
// The template binder: each script-reachable type is declared once, one line per member, and the
// compiler checks the declaration against the type. From bindings/HostWraps.cpp:
//
//   JASPEL_WRAP(VozIrarozari_JsLoader_Wrap, JsLoader) {
//       return Class<JsLoader>()
//           .ctor<std::string>({arg("root")})
//           .ctor<>()
//           .method("ReadFile", &JsLoader::ReadFile, {arg("filepath"), arg("debugPath")})
//           .property("GameSrcRoot", &JsLoader::GameSrcRoot, &JsLoader::SetGameSrcRoot);
//   }
//
// (with `using namespace Jaspel::bind;`; `opt("time", 0)` declares a parameter with a default, `params("args")` a
// tail of the remaining arguments, `filled("list")` a host list the member appends to, which a script array given for
// it then holds). The wrapper's name is the type's full name with "_" for "::" and "_Wrap"
// appended; its line in the list of bindings/Wrappers.cpp installs it (a test fails while it is missing).
//
// The member pointer gives the C++ types; the declaration adds the script name, defaults, params
// tails and, by the member pointer's kind, static or not. Several declarations under one name form
// one dispatching member whose candidates are tried in declaration order. From the declaration come
// the static-wrapper callbacks with their registration record, and type-erased member records
// (names, parameter kinds, defaults, boxed invokers) for the reflection path. A type or member not
// declared is not reachable from scripts.
//
// A type reached by the reflection path only (no static wrapper) is declared the same way with
// JASPEL_REFLECT, in a source file whose name ends in "Reflection.cpp" beside the type (such files
// are always linked, so a type that nothing in C++ calls is still found by name):
//
//   JASPEL_REFLECT(VozIrarozari::Store) {
//       return Class<Store>()
//           .noConstructor()
//           .method("Open", &Store::Open, {arg("path")})                               // static: a plain function
//           .method("TryGet", &Store::TryGet, {arg("key"), out("value")})  // bool TryGet(const std::string&, std::string&)
//           .method("Describe", &Store::Describe, {}, Virtual)              // a new virtual slot
//           .genericMethod<int32_t>("Read", &Store::Read<int32_t>, {arg("key")})
//           .field("Version", &Store::version, true);                   // read-only
//   }
//
// Its members are bound by the reflection path's rules the first time a script touches the type:
// overloads tried in declaration order by the kinds of the arguments, void methods give null, by-ref
// holders written back after a successful call, a derived type's method also offering the base
// types' non-virtual overloads of the same name. A generic method is declared once per instantiation
// that scripts may ask for ("__kwjsGetGenericMethod"); a generic class is declared per instantiation
// too (see JASPEL_GENERIC in HostType.h).
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/binding/ArgHelper.h"
#include "core/binding/Trampolines.h"
#include "core/binding/TypeRegister.h"
#include "platform/engine/Object.h"

namespace Jaspel::bind {

// ---- declarations of parameters ----

struct Arg {
    std::string name;
    bool optional = false;
    bool isParams = false;
    bool isOut = false;  // a by-reference parameter the member only writes
    bool isFilled = false;  // a host list the member appends to or fills
    HostObject defaultValue;  // as declared; converted to the parameter's type by the binder
};
inline Arg arg(std::string name) {
    Arg a;
    a.name = std::move(name);
    return a;
}
template <class V>
Arg opt(std::string name, V value) {
    Arg a = arg(std::move(name));
    a.optional = true;
    if constexpr (std::is_same_v<std::decay_t<V>, const char*> || std::is_same_v<std::decay_t<V>, char*>)
        a.defaultValue = HostObject::Box<std::string>(value);
    else if constexpr (!std::is_same_v<V, std::nullptr_t>)
        a.defaultValue = HostObject::Box<std::decay_t<V>>(std::move(value));
    return a;
}
// A by-reference (T&) parameter that the member only writes: the script's holder is not read.
inline Arg out(std::string name) {
    Arg a = arg(std::move(name));
    a.isOut = true;
    return a;
}
// A host list (by shared pointer) that the member appends to or fills: a script array given for it is read into a
// new host list and, after a call that returned, holds what the member left there.
inline Arg filled(std::string name) {
    Arg a = arg(std::move(name));
    a.isFilled = true;
    return a;
}
// The last parameter, a std::vector<T>, takes every remaining script argument.
inline Arg params(std::string name) {
    Arg a = arg(std::move(name));
    a.isParams = true;
    return a;
}

// ---- records ----

enum class MemberKind { Method, Property, Field, Constant };

struct ParamRecord {
    std::string name;
    const TypeInfo* type = nullptr;  // for a params tail: the element type
    JsValueType mask = JsValueType::Invalid;
    bool optional = false;
    bool isParams = false;
    bool isByRef = false;   // a non-const reference: the script passes a holder
    bool isOut = false;     // by-ref, only written
    bool isFilled = false;  // a host list the member fills: a script array given for it is filled back
    HostObject defaultValue;  // of the parameter's own type; null for an empty default
};

// Marks of a method form that the reflection path reads when it merges a base type's overloads.
enum MethodFlags : uint8_t {
    None = 0,
    Virtual = 1,        // abstract, or a new virtual slot (not an override): never merged into a derived type
    ObsoleteError = 2,  // its use is an error: not merged, and a base form of its signature is not either
};

struct CallFrame;
struct FormRecord;
using FormCall = void (*)(const FormRecord&, CallFrame&);
// Reflection path: the receiver (null for statics) and boxed arguments, in parameter order; by-ref
// arguments are written back into `args`. Returns the boxed result (null for void).
using FormInvoke = HostObject (*)(const FormRecord&, const HostObject& self, std::vector<HostObject>& args);

// One call on the reflection path, as the dispatcher has read it: each argument's handle, and the
// value the kind test converted (by kind), shared by every overload tried. Per call, on the stack, so
// a member that calls back into a script calling the same member keeps its own arguments.
struct ReflectCall {
    EnvBinding& env;
    JaspelIsolate* isolate;
    JaspelCallInfo* info;
    intptr_t self = 0;    // the receiver handle (a byte pointer for copied value types)
    int32_t length = 0;   // the arguments the script passed
    JaspelValue* const* values = nullptr;
    const HostObject* converted = nullptr;  // valid where `isConverted`
    const bool* isConverted = nullptr;
    HostObject constructed;  // constructors: the new object
};
// Runs the form for a matched call: arguments by the reflection rules (missing ones take the
// declared default, out parameters start empty), the member, the by-ref write-back and the result
// through the result type's setter (null for void).
using FormReflect = void (*)(const FormRecord&, ReflectCall&);

// One callable form of a member (an overload, a constructor, a getter or a setter).
struct FormRecord {
    std::vector<ParamRecord> params;
    const TypeInfo* result = nullptr;  // void for none
    bool isStatic = false;
    FormCall call = nullptr;
    FormInvoke invoke = nullptr;
    FormReflect reflect = nullptr;
    // The engine callback's runner when this form is the member's only one (a single signature, a getter or
    // a setter): `call` inlined into it, with no dispatch between (its context is a detail::MemberContext).
    Trampolines::FunctionRunner direct = nullptr;
    std::shared_ptr<const void> target;  // the member pointer or function
    // The member behind the signature's shared callers (reflection path, boxed calls): called on a receiver of
    // type `owner` (the declared type), with the arguments converted; its type is the signature's.
    void (*thunk)() = nullptr;
    const TypeInfo* owner = nullptr;
    uint8_t flags = MethodFlags::None;
    std::vector<const TypeInfo*> genericArgs;  // a generic method's instantiation: its type arguments

    size_t Required() const;        // parameters before the first optional one or the tail
    bool HasParams() const { return !params.empty() && params.back().isParams; }
    size_t Fixed() const { return params.size() - (HasParams() ? 1 : 0); }
    bool Accepts(int32_t argc) const;  // argument counts of the arity groups it stands in
};

struct MemberRecord {
    std::string name;
    MemberKind kind = MemberKind::Method;
    bool isStatic = false;
    std::vector<FormRecord> forms;  // methods: the overloads in declaration order
    std::unique_ptr<FormRecord> getter, setter;  // properties, fields and constants
    // A single signature without optional parameters or tail: no count and no kind test.
    bool SingleSignature() const;
    bool single = false;  // SingleSignature(), fixed when the record is finished
    // One-argument calls: the form for each argument kind (by bit position of its JsValueType), -1 for
    // none, fixed when the record is finished, so the usual call tests no form. A native object (whose
    // class decides) still goes through the full test.
    static constexpr size_t kKinds = 12;
    std::array<int8_t, kKinds> oneArgForm{};
    bool hasOneArgTable = false;
};

enum class ConstructorKind { Forms, Refuse, ZeroValue };

struct ClassRecord {
    const TypeInfo* type = nullptr;
    ConstructorKind ctorKind = ConstructorKind::Refuse;
    std::vector<FormRecord> ctors;
    std::vector<MemberRecord> members;  // methods in declaration order, then the accessors
    bool copied = false;                // a value type copied by its bytes
    bool reflectionOnly = false;        // declared with JASPEL_REFLECT: no static-wrapper callbacks
    HostObject (*makeZero)() = nullptr; // value structs and enumerations: a new all-zero copy
    // Callbacks handed to the engine, fixed when the record is made.
    V8ConstructorCallback ctorCallback = nullptr;
    std::vector<V8FunctionCallback> methodCallbacks;  // parallel to the method members
    std::vector<std::pair<V8FunctionCallback, V8FunctionCallback>> accessorCallbacks;  // the rest

    const MemberRecord* Find(const std::string& name, bool isStatic) const;
    // A fresh registration record for the type register.
    TypeRegisterInfo GetRegisterInfo() const;
};

// ---- the call of one form from a static-wrapper callback ----

struct CallFrame {
    CallFrame(EnvBinding& e, JaspelIsolate* iso, JaspelCallInfo* i, int32_t n) : env(e), isolate(iso), info(i), argc(n) {}
    EnvBinding& env;
    JaspelIsolate* isolate;
    JaspelCallInfo* info;
    int32_t argc;                 // the arity group's count (missing optionals take defaults)
    // The receiver, tested against the class (null when it is none). The script object the call is
    // made on keeps it pooled, so a plain pointer serves for the call.
    const TypeInfo* receiverType = nullptr;
    void* receiver = nullptr;
    const TypeInfo* classType = nullptr;  // the wrapped class the receiver was tested against
    JaspelValue** values = nullptr;  // argument value handles, one per position of the group
    ArgCache* caches = nullptr;      // the group's shared per-position caches
    intptr_t self = 0;            // the receiver handle (a byte pointer for copied value types)
    bool copied = false;          // the receiver is a copied value type's bytes
    intptr_t constructed = 0;     // constructors: the new object's handle
    JaspelValue* Value(size_t i) {
        return values && i < static_cast<size_t>(argc) ? values[i] : JaspelArgument(info, static_cast<int32_t>(i));
    }
    ArgCache* Cache(size_t i) { return caches && i < static_cast<size_t>(argc) ? &caches[i] : nullptr; }
};

namespace detail {

// What a member's engine callback runs with: its class, the member and the form a direct runner calls.
struct MemberContext {
    const ClassRecord* cls;
    const MemberRecord* member;
    const FormRecord* form;
};

// A host exception as the script's error (no host exception leaves a callback); `e` null for an unknown one.
void RaiseHostException(JaspelIsolate* iso, const std::exception* e);
template <class Body>
void Guarded(JaspelIsolate* iso, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        RaiseHostException(iso, &e);
    } catch (...) {
        RaiseHostException(iso, nullptr);
    }
}

// The receiver kept only when it is an instance of the class (or implements the interface).
[[gnu::always_inline]] inline void FetchReceiver(const ClassRecord& cls, CallFrame& f) {
    f.copied = cls.copied;
    f.classType = cls.type;
    if (f.copied) return;
    const HostObject* o = f.env.Pool().Peek(f.self);
    if (cls.type->kind == TypeKind::ValueStruct) {
        // A value-struct receiver is unboxed at once: a missing or foreign one fails here.
        if (!o) throw NullReferenceException();
        if (o->Type() != cls.type) HostObject::ThrowInvalidCast(o->Type(), cls.type);
    } else if (!o || (o->Type() != cls.type && !cls.type->IsAssignableFrom(o->Type()))) {  // exact type: no walk
        return;
    }
    f.receiverType = o->Type();
    f.receiver = o->Get();
}

// The runner of a member's only form: the same frame as the dispatching runner's, with `Call` inlined.
template <FormCall Call>
void DirectRun(const void* ctx, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t, int64_t data) {
    const auto& c = *static_cast<const MemberContext*>(ctx);
    Guarded(iso, [&] {
        CallFrame f(GetEnvBinding(info, data), iso, info, static_cast<int32_t>(c.form->params.size()));
        f.self = self;
        if (!c.member->isStatic) FetchReceiver(*c.cls, f);
        Call(*c.form, f);
    });
}

template <class T>
using Plain = std::remove_cvref_t<T>;

template <class T>
struct IsVectorParam : std::false_type {};
template <class T, class A>
struct IsVectorParam<std::vector<T, A>> : std::true_type {
    using Element = T;
};

template <class P>
constexpr bool kByRef = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

// A host list by shared pointer: a parameter that may be declared filled.
template <class S>
inline constexpr bool kFillable = false;
template <class T>
inline constexpr bool kFillable<std::shared_ptr<HostList<T>>> = true;

// The type a class-like parameter names (T for shared_ptr<T> and T*), or void.
template <class P>
struct ClassOf {
    using type = void;
};
template <class T>
struct ClassOf<std::shared_ptr<T>> {
    using type = T;
};
template <class T>
struct ClassOf<T*> {
    using type = T;
};

// What declaring a parameter needs of its C++ type, as constants: declaring costs no code per parameter type.
struct ParamShape {
    const TypeInfo* (*type)() = nullptr;     // the plain type
    const TypeInfo* (*element)() = nullptr;  // a std::vector's element (a params tail's type), else null
    HostObject (*fromNumber)(double) = nullptr;  // numbers and enumerations: a numeric default as this type
    bool byRef = false;                      // a non-const reference
    bool reference = false;                  // any reference
    bool fillable = false;                   // a host list by shared pointer
};
template <class S>
HostObject BoxNumber(double v) {
    return HostObject::Box<S>(static_cast<S>(v));
}
template <class S>
inline constexpr auto kElementType = [] {
    if constexpr (IsVectorParam<S>::value) return &TypeOf<typename IsVectorParam<S>::Element>;
    else return static_cast<const TypeInfo* (*)()>(nullptr);
}();
template <class S>
inline constexpr auto kFromNumber = [] {
    if constexpr (std::is_arithmetic_v<S> || std::is_enum_v<S>) return &BoxNumber<S>;
    else return static_cast<HostObject (*)(double)>(nullptr);
}();
template <class P>
inline constexpr ParamShape kParamShape{
    &TypeOf<Plain<P>>,
    kElementType<Plain<P>>,
    kFromNumber<Plain<P>>,
    kByRef<P>,
    std::is_reference_v<P>,
    kFillable<Plain<P>>,
};
// A signature's parameters, in order.
struct ParamList {
    const ParamShape* shapes;
    size_t count;
};
template <class Tuple>
struct ParamShapes;
template <class... A>
struct ParamShapes<std::tuple<A...>> {
    static constexpr ParamShape kShapes[sizeof...(A) + 1] = {kParamShape<A>..., ParamShape{}};
    static constexpr ParamList kList{kShapes, sizeof...(A)};
};
template <class Tuple>
inline constexpr ParamList kParamsOf = ParamShapes<Tuple>::kList;

// One declared parameter's record: the declaration checked against the type, a default converted to it.
ParamRecord MakeParam(const Arg& a, const ParamShape& shape);
// The records of a signature's parameters; undeclared names are positional ("arg0", ...).
std::vector<ParamRecord> MakeParams(const std::vector<Arg>& declared, ParamList params);

// The pooled object behind a native-object argument expected as `expected`. A copied value type
// travels as its bytes, not as a handle: it is a bad cast, not a silent null.
inline HostObject NativeArgument(CallFrame& f, JaspelValue* v, bool byRef, const TypeInfo* expected) {
    intptr_t handle = ArgumentReader::NativeObject(f.isolate, v, byRef);
    HostObject o = f.env.Pool().Get(handle);
    if (!o && handle) {
        const TypeInfo* t = f.env.Types().FindType(ArgumentReader::TypeId(f.isolate, v, byRef));
        if (t && t->blittable) HostObject::ThrowInvalidCast(t, expected);
    }
    return o;
}

// Reads argument `i` as the parameter type, by the wrapper's conversion rules.
// Inlined into each member's runner: the usual argument is one read and one conversion.
template <class P>
[[gnu::always_inline]] inline Plain<P> ConvertArg(const FormRecord& form, CallFrame& f, size_t i) {
    using S = Plain<P>;
    const ParamRecord& p = form.params[i];
    if constexpr (IsVectorParam<S>::value) {
        if (p.isParams) {
            using E = typename IsVectorParam<S>::Element;
            const int32_t start = static_cast<int32_t>(i);
            JaspelValue* first = JaspelArgument(f.info, start);
            ArgCache tail;
            if (ArgHelper::IsMatchParams(f.env, f.info, JsValueType::Any, p.type, start, std::max(start, f.argc), first, tail))
                return ArgHelper::GetParams<E>(f.env, f.info, start, std::max(start, f.argc), first);
            return S(1, E{});  // the tail did not fit and is empty: one empty element
        }
    }
    if (i >= static_cast<size_t>(f.argc) && p.optional) {
        if (!p.defaultValue) return S{};
        if constexpr (std::is_copy_constructible_v<S>) return p.defaultValue.template Unbox<S>();
    }
    JaspelValue* v = f.Value(i);
    ArgCache* cache = f.Cache(i);
    if constexpr (std::is_enum_v<S>) {
        // Byte-sized enumerations saturate +infinity high (255), unlike the byte translator.
        if constexpr (std::is_same_v<std::underlying_type_t<S>, uint8_t>)
            return static_cast<S>(ToByteEnum(ArgumentReader::Number(f.isolate, v, p.isByRef)));
    }
    // A value the kind test already read (a typed number wrapper) is used as it is.
    if constexpr (std::is_arithmetic_v<S>) {
        if (cache && cache->converted && cache->obj && cache->obj.Type() == TypeOf<S>()) return cache->obj.template Unbox<S>();
    }
    if constexpr (IsDelegate<S>::value || IsVectorParam<S>::value) {
        // A host object must be a delegate or array of exactly this type, not a silent empty one.
        if (ArgumentReader::Kind(f.isolate, v, p.isByRef) == JsValueType::NativeObject) {
            HostObject o = NativeArgument(f, v, p.isByRef, TypeOf<S>());
            if (o && o.Type() != TypeOf<S>()) HostObject::ThrowInvalidCast(o.Type(), TypeOf<S>());
        }
    }
    if constexpr (!std::is_void_v<typename ClassOf<S>::type>) {
        using C = typename ClassOf<S>::type;
        if constexpr (!std::is_same_v<C, JSObject> && !std::is_same_v<C, GenericDelegate> && !std::is_same_v<C, ArrayBuffer>) {
            // An object of another host type is a bad cast, not a silent null.
            if (ArgumentReader::Kind(f.isolate, v, p.isByRef) == JsValueType::NativeObject) {
                HostObject o = NativeArgument(f, v, p.isByRef, TypeOf<C>());
                if constexpr (std::is_pointer_v<S>) return o.template Cast<C>().get();
                else return o.template Cast<C>();
            }
        }
    }
    if constexpr (requires { Translate<S>::kNamesMember; })  // a refusal names the parameter
        return Translate<S>::template Read<ArgumentReader>(f.env, v, p.isByRef, p.name.c_str());
    return Translate<S>::template Get<ArgumentReader>(f.env, v, p.isByRef);
}


// ---- function shapes ----

template <class M>
struct Fn;
template <class R, class... A>
struct Fn<R (*)(A...)> {
    static constexpr bool kMember = false;
    using Class = void;
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct Fn<R (C::*)(A...)> {
    static constexpr bool kMember = true;
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct Fn<R (C::*)(A...) const> : Fn<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Fn<R (C::*)(A...) noexcept> : Fn<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Fn<R (C::*)(A...) const noexcept> : Fn<R (C::*)(A...)> {};
template <class R, class... A>
struct Fn<R (*)(A...) noexcept> : Fn<R (*)(A...)> {};

}  // namespace detail

// Picks one C++ overload by its parameter types: overload<int32_t>(&T::Old).
template <class... A>
struct Overload {
    template <class R, class C>
    constexpr auto operator()(R (C::*m)(A...)) const { return m; }
    template <class R, class C>
    constexpr auto operator()(R (C::*m)(A...) const) const { return m; }
    template <class R>
    constexpr auto operator()(R (*f)(A...)) const { return f; }
};
template <class... A>
inline constexpr Overload<A...> overload{};

// An instance method written as a plain function whose first parameter is the receiver (C* or C&).
template <class F>
struct MemberFunction {
    F fn;
};
template <class F>
MemberFunction<F> member(F fn) {
    return {fn};
}

namespace detail {
template <class R, class C, class... A>
struct Fn<MemberFunction<R (*)(C, A...)>> {
    static constexpr bool kMember = true;
    using Class = std::remove_cvref_t<std::remove_pointer_t<C>>;
    using Result = R;
    using Args = std::tuple<A...>;
};

template <class F>
struct FirstParam;
template <class R, class C, class... A>
struct FirstParam<R (*)(C, A...)> {
    using type = std::tuple<C>;
};

// Calls an instance method, whichever way it is written.
template <class M, class Self, class... A>
decltype(auto) CallOn(const M& m, Self& self, A&&... args) {
    if constexpr (std::is_member_function_pointer_v<M>) {
        return (self.*m)(std::forward<A>(args)...);
    } else {
        using C = std::tuple_element_t<0, typename FirstParam<decltype(m.fn)>::type>;
        if constexpr (std::is_pointer_v<C>) return m.fn(&self, std::forward<A>(args)...);
        else return m.fn(self, std::forward<A>(args)...);
    }
}

template <class T>
using IsStruct = ::Jaspel::detail::IsDeclaredStruct<T>;

// A destroyed engine object is gone for scripts as a null one is: every member used on it fails, reads included.
template <class T>
[[gnu::always_inline]] inline T* Live(T* p) {
    if constexpr (std::is_base_of_v<cp::engine::Object, T>)
        if (p && p->IsDestroyed()) throw NullReferenceException("null reference: the object was destroyed");
    return p;
}

// Runs `body` on the receiver as a T; a value-struct receiver is a copy written back afterwards.
template <class T, class Body>
[[gnu::always_inline]] inline decltype(auto) WithSelf(CallFrame& f, Body&& body) {
    if constexpr (IsStruct<T>::value) {
        // Only a copied value type (plain bytes) travels as its bytes.
        constexpr bool kBytes = HostTypeTraits<T>::kBlittable;
        auto load = [&]() -> T {
            if constexpr (kBytes) {
                if (f.copied) {
                    if (!f.self) throw NullReferenceException();
                    T bytes;
                    std::memcpy(&bytes, reinterpret_cast<const void*>(f.self), sizeof(T));
                    return bytes;
                }
            }
            if (!f.receiver) throw NullReferenceException();
            return *static_cast<const T*>(f.receiver);
        };
        T copy = load();
        struct WriteBack {
            CallFrame& f;
            T& v;
            ~WriteBack() {
                if constexpr (kBytes) {
                    if (f.copied) {
                        std::memcpy(reinterpret_cast<void*>(f.self), &v, sizeof(T));
                        return;
                    }
                }
                f.env.Pool().ReplaceValueType(f.self, HostObject::Box<T>(v));
            }
        } writeBack{f, copy};
        // A result that refers into the copy is taken by value before the copy goes.
        using Result = decltype(body(copy));
        if constexpr (std::is_reference_v<Result>) return std::remove_cvref_t<Result>(body(copy));
        else return body(copy);
    } else {
        // The exact type needs no upcast (the usual case: the receiver is of the wrapped class, which is T).
        T* self = static_cast<T*>(f.receiverType == f.classType && f.receiverType
                                      ? f.receiver
                                      : TypeOf<T>()->UpcastFrom(f.receiverType, f.receiver));
        if (!Live(self)) throw NullReferenceException();
        return body(*self);
    }
}

// By-reference parameters get the variable's final value after a successful call.
template <class P>
void WriteBackByRef(CallFrame& f, size_t i, const Plain<P>& value) {
    if constexpr (kByRef<P>) Translate<Plain<P>>::template Set<ByRefWriter>(f.env, f.Value(i), value);
}

template <class T>
HostObject ToBox(const T& v) {
    if constexpr (IsDelegate<T>::value) return v.ToHostObject();
    else if constexpr (std::is_same_v<T, HostObject>) return v;
    else if constexpr (::Jaspel::detail::IsSharedPtr<T>::value) return HostObject::Ref(v);
    else if constexpr (std::is_pointer_v<T>) return Translate<T>::Hold(v);
    else return HostObject::Box<T>(v);
}
template <class T>
struct IsNullableOf : std::false_type {};
template <class T>
struct IsNullableOf<std::optional<T>> : std::bool_constant<!std::is_same_v<T, std::string>> {};

template <class T>
T FromBox(const HostObject& o) {
    if constexpr (IsDelegate<T>::value) return T::FromHostObject(o);
    else if constexpr (std::is_same_v<T, HostObject>) return o;
    else if constexpr (::Jaspel::detail::IsSharedPtr<T>::value) return o.template Cast<typename T::element_type>();
    else if constexpr (std::is_pointer_v<T>) return o.template Cast<std::remove_pointer_t<T>>().get();
    else if constexpr (IsNullableOf<T>::value) {
        // A nullable parameter's conversion holds the value inside it (a host array for `string[]?`).
        if (!o) return std::nullopt;
        if (o.Type() == TypeOf<T>()) return o.template Unbox<T>();
        return T(FromBox<typename T::value_type>(o));
    } else {
        if (!o) return T{};
        return o.template Unbox<T>();
    }
}

// ---- the reflection path's side of a form ----

// Argument `i` by the reflection rules: the params tail gathers arguments i.. (each from the kind
// test's conversion when it made one, else by the element's translator); a missing argument takes
// the declared default; an out parameter starts empty; else the kind test's conversion or the
// parameter's translator (a holder's content for by-ref).
template <class P>
Plain<P> ReflectArg(const FormRecord& form, ReflectCall& c, size_t i) {
    using S = Plain<P>;
    const ParamRecord& p = form.params[i];
    if constexpr (IsVectorParam<S>::value) {
        if (p.isParams) {
            using E = typename IsVectorParam<S>::Element;
            S out;
            for (size_t j = i; j < static_cast<size_t>(c.length); ++j)
                out.push_back(c.isConverted[j] ? FromBox<E>(c.converted[j])
                                               : Translate<E>::template Get<ArgumentReader>(c.env, c.values[j], false));
            return out;
        }
    }
    if (i >= static_cast<size_t>(c.length)) {
        if constexpr (std::is_copy_constructible_v<S>)
            if (p.defaultValue) return p.defaultValue.template Unbox<S>();
        return S{};
    }
    if (p.isOut) return S{};
    if (c.isConverted[i]) return FromBox<S>(c.converted[i]);
    if constexpr (requires { Translate<S>::kNamesMember; })
        return Translate<S>::template Read<ArgumentReader>(c.env, c.values[i], p.isByRef, p.name.c_str());
    return Translate<S>::template Get<ArgumentReader>(c.env, c.values[i], p.isByRef);
}

// The receiver of an instance member on the reflection path, in place: the pooled object itself
// (a boxed value is changed where it lies), or a copied value type's bytes. `keep` holds it for the call.
template <class T>
T* ReflectSelf(ReflectCall& c, HostObject& keep) {
    if constexpr (IsStruct<T>::value && HostTypeTraits<T>::kBlittable) {
        if (!c.self) throw NullReferenceException();
        return reinterpret_cast<T*>(c.self);
    } else {
        keep = c.env.Pool().Get(c.self);
        if (!keep) throw NullReferenceException("null reference: the receiver is not a live host object");
        void* p = TypeOf<T>()->UpcastFrom(keep.Type(), keep.Get());
        if (!p) HostObject::ThrowInvalidCast(keep.Type(), TypeOf<T>());
        return Live(static_cast<T*>(p));
    }
}

// A by-ref holder gets the variable's final value (only after a call that returned).
template <class P>
void ReflectWriteBack(ReflectCall& c, size_t i, const Plain<P>& value) {
    if constexpr (kByRef<P>)
        if (i < static_cast<size_t>(c.length)) Translate<Plain<P>>::template Set<ByRefWriter>(c.env, c.values[i], value);
}

// A script array given for a filled parameter: the engine object, else null.
std::shared_ptr<JSObject> FilledScriptArray(EnvBinding& env, JaspelValue* v);
// Replaces the elements of a script array with those of a host array.
void FillScriptArray(EnvBinding& env, const std::shared_ptr<JSObject>& target, const HostObject& values);

// After a call that returned: a script array given for a filled parameter gets the host list's elements (the member
// filled the new host list the array was read into).
template <class S>
void FillBack(EnvBinding& env, const ParamRecord& p, JaspelValue* v, const S& list) {
    if constexpr (kFillable<S>) {
        if (!p.isFilled || !list) return;
        auto target = FilledScriptArray(env, v);
        if (!target) return;
        using E = typename S::element_type::value_type;
        Translate<std::vector<E>>::RegisterOps();
        FillScriptArray(env, target, HostObject::Ref(std::make_shared<std::vector<E>>(list->begin(), list->end())));
    }
}
template <class P>
[[gnu::always_inline]] inline void FillBack(const FormRecord& form, CallFrame& f, size_t i, const Plain<P>& value) {
    if constexpr (kFillable<Plain<P>>)
        if (i < static_cast<size_t>(f.argc)) FillBack(f.env, form.params[i], f.Value(i), value);
}
template <class P>
[[gnu::always_inline]] inline void FillBack(const FormRecord& form, ReflectCall& c, size_t i, const Plain<P>& value) {
    if constexpr (kFillable<Plain<P>>)
        if (i < static_cast<size_t>(c.length)) FillBack(c.env, form.params[i], c.values[i], value);
}

template <class T, class M>
struct MethodCaller {
    using F = Fn<M>;
    using Args = typename F::Args;
    static constexpr size_t N = std::tuple_size_v<Args>;
    template <size_t I>
    using A = std::tuple_element_t<I, Args>;
    using R = typename F::Result;

    static void Call(const FormRecord& form, CallFrame& f) { Run(form, f, std::make_index_sequence<N>{}); }

    template <size_t... I>
    static void Run(const FormRecord& form, CallFrame& f, std::index_sequence<I...>) {
        const M& m = *static_cast<const M*>(form.target.get());
        std::tuple<Plain<A<I>>...> args{ConvertArg<A<I>>(form, f, I)...};  // converted left to right
        auto call = [&]() -> decltype(auto) {
            if constexpr (F::kMember)
                return WithSelf<T>(f, [&](auto& self) -> decltype(auto) {
                    return CallOn(m, self, std::forward<A<I>>(std::get<I>(args))...);
                });
            else
                return m(std::forward<A<I>>(std::get<I>(args))...);
        };
        if constexpr (std::is_void_v<R>) {
            call();
            (WriteBackByRef<A<I>>(f, I, std::get<I>(args)), ...);
            (FillBack<A<I>>(form, f, I, std::get<I>(args)), ...);
        } else {
            decltype(auto) r = call();
            (WriteBackByRef<A<I>>(f, I, std::get<I>(args)), ...);
            (FillBack<A<I>>(form, f, I, std::get<I>(args)), ...);
            ResultHelper::Set<Plain<R>>(f.env, f.info, r);
        }
    }

    static HostObject Invoke(const FormRecord& form, const HostObject& self, std::vector<HostObject>& args) {
        return InvokeBoxed(form, self, args, std::make_index_sequence<N>{});
    }

    static void Reflect(const FormRecord& form, ReflectCall& c) { RunReflect(form, c, std::make_index_sequence<N>{}); }
    template <size_t... I>
    static void RunReflect(const FormRecord& form, ReflectCall& c, std::index_sequence<I...>) {
        const M& m = *static_cast<const M*>(form.target.get());
        [[maybe_unused]] HostObject keep;
        [[maybe_unused]] T* self = nullptr;
        if constexpr (F::kMember) self = ReflectSelf<T>(c, keep);
        std::tuple<Plain<A<I>>...> args{ReflectArg<A<I>>(form, c, I)...};  // converted left to right
        auto call = [&]() -> decltype(auto) {
            if constexpr (F::kMember) return CallOn(m, *self, std::forward<A<I>>(std::get<I>(args))...);
            else return m(std::forward<A<I>>(std::get<I>(args))...);
        };
        if constexpr (std::is_void_v<R>) {
            call();
            (ReflectWriteBack<A<I>>(c, I, std::get<I>(args)), ...);
            (FillBack<A<I>>(form, c, I, std::get<I>(args)), ...);
            ReturnNull(c.isolate, c.info);  // unlike the static wrappers, a void member gives null
        } else {
            decltype(auto) r = call();
            (ReflectWriteBack<A<I>>(c, I, std::get<I>(args)), ...);
            (FillBack<A<I>>(form, c, I, std::get<I>(args)), ...);
            ResultHelper::Set<Plain<R>>(c.env, c.info, r);
        }
    }
    template <size_t... I>
    static HostObject InvokeBoxed(const FormRecord& form, const HostObject& selfObj, std::vector<HostObject>& boxed,
                                  std::index_sequence<I...>) {
        if (boxed.size() < N) boxed.resize(N);
        const M& m = *static_cast<const M*>(form.target.get());
        std::tuple<Plain<A<I>>...> args{FromBox<Plain<A<I>>>(boxed[I])...};
        auto call = [&]() -> decltype(auto) {
            if constexpr (F::kMember) {
                if constexpr (IsStruct<T>::value) {
                    T copy = selfObj.template Unbox<T>();
                    using Result = decltype(CallOn(m, copy, std::forward<A<I>>(std::get<I>(args))...));
                    // A result that refers into the copy is taken by value before the copy goes.
                    if constexpr (std::is_reference_v<Result>)
                        return std::remove_cvref_t<Result>(CallOn(m, copy, std::forward<A<I>>(std::get<I>(args))...));
                    else
                        return CallOn(m, copy, std::forward<A<I>>(std::get<I>(args))...);
                } else {
                    T* self = Live(selfObj.template As<T>().get());
                    if (!self) throw NullReferenceException();
                    return CallOn(m, *self, std::forward<A<I>>(std::get<I>(args))...);
                }
            } else {
                return m(std::forward<A<I>>(std::get<I>(args))...);
            }
        };
        HostObject result;
        if constexpr (std::is_void_v<R>) call();
        else result = ToBox<Plain<R>>(call());
        ((kByRef<A<I>> ? (void)(boxed[I] = ToBox<Plain<A<I>>>(std::get<I>(args))) : (void)0), ...);
        return result;
    }
};

// Fields: an instance data member (V T::*) or a static variable (V*).
template <class T, class M>
struct FieldCaller;
template <class T, class V, class C>
struct FieldCaller<T, V C::*> {
    using M = V C::*;
    static void Get(const FormRecord& form, CallFrame& f) {
        M m = *static_cast<const M*>(form.target.get());
        WithSelf<T>(f, [&](auto& self) { ResultHelper::Set<V>(f.env, f.info, self.*m); });
    }
    static void Set(const FormRecord& form, CallFrame& f) {
        M m = *static_cast<const M*>(form.target.get());
        V value = ConvertArg<V>(form, f, 0);
        WithSelf<T>(f, [&](auto& self) { self.*m = std::move(value); });
    }
    static void ReflectGet(const FormRecord& form, ReflectCall& c) {
        M m = *static_cast<const M*>(form.target.get());
        HostObject keep;
        ResultHelper::Set<std::remove_cv_t<V>>(c.env, c.info, ReflectSelf<T>(c, keep)->*m);
    }
    static void ReflectSet(const FormRecord& form, ReflectCall& c) {
        if constexpr (!std::is_const_v<V>) {
            M m = *static_cast<const M*>(form.target.get());
            HostObject keep;
            T* self = ReflectSelf<T>(c, keep);
            self->*m = ReflectArg<V>(form, c, 0);
        }
    }
    static HostObject GetBoxed(const FormRecord& form, const HostObject& self, std::vector<HostObject>&) {
        M m = *static_cast<const M*>(form.target.get());
        if constexpr (IsStruct<T>::value) return ToBox<V>(self.template Unbox<T>().*m);
        else {
            T* p = Live(self.template As<T>().get());
            if (!p) throw NullReferenceException();
            return ToBox<V>(p->*m);
        }
    }
    static HostObject SetBoxed(const FormRecord& form, const HostObject& self, std::vector<HostObject>& args) {
        M m = *static_cast<const M*>(form.target.get());
        if constexpr (IsStruct<T>::value) {
            throw std::logic_error("a field of a copied value cannot be set through a box");
        } else {
            T* p = Live(self.template As<T>().get());
            if (!p) throw NullReferenceException();
            p->*m = FromBox<V>(args.empty() ? HostObject() : args[0]);
            return {};
        }
    }
};
template <class T, class V>
struct FieldCaller<T, V*> {
    using M = V*;
    static void Get(const FormRecord& form, CallFrame& f) {
        ResultHelper::Set<V>(f.env, f.info, **static_cast<const M*>(form.target.get()));
    }
    static void Set(const FormRecord& form, CallFrame& f) {
        **static_cast<const M*>(form.target.get()) = ConvertArg<V>(form, f, 0);
    }
    static void ReflectGet(const FormRecord& form, ReflectCall& c) {
        ResultHelper::Set<std::remove_cv_t<V>>(c.env, c.info, **static_cast<const M*>(form.target.get()));
    }
    static void ReflectSet(const FormRecord& form, ReflectCall& c) {
        if constexpr (!std::is_const_v<V>) **static_cast<const M*>(form.target.get()) = ReflectArg<V>(form, c, 0);
    }
    static HostObject GetBoxed(const FormRecord& form, const HostObject&, std::vector<HostObject>&) {
        return ToBox<std::remove_cv_t<V>>(**static_cast<const M*>(form.target.get()));
    }
    static HostObject SetBoxed(const FormRecord& form, const HostObject&, std::vector<HostObject>& args) {
        **static_cast<const M*>(form.target.get()) = FromBox<V>(args.empty() ? HostObject() : args[0]);
        return {};
    }
};

// Constants: static read-only properties whose getter gives the value itself.
inline void ConstantGet(const FormRecord& form, CallFrame& f) {
    Translate<HostObject>::Set<ResultWriter>(f.env, f.info, *static_cast<const HostObject*>(form.target.get()));
}
inline HostObject ConstantGetBoxed(const FormRecord& form, const HostObject&, std::vector<HostObject>&) {
    return *static_cast<const HostObject*>(form.target.get());
}
inline void ConstantReflect(const FormRecord& form, ReflectCall& c) {
    Translate<HostObject>::Set<ResultWriter>(c.env, c.info, *static_cast<const HostObject*>(form.target.get()));
}

template <class T, class... A>
struct CtorCaller {
    static void Call(const FormRecord& form, CallFrame& f) { Run(form, f, std::index_sequence_for<A...>{}); }
    template <size_t... I>
    static void Run(const FormRecord& form, CallFrame& f, std::index_sequence<I...>) {
        std::tuple<Plain<A>...> args{ConvertArg<A>(form, f, I)...};
        if constexpr (IsStruct<T>::value && HostTypeTraits<T>::kBlittable) {
            // The engine copies the bytes as soon as the constructor returns.
            static thread_local T scratch;
            scratch = T{std::forward<A>(std::get<I>(args))...};
            f.constructed = reinterpret_cast<intptr_t>(&scratch);
            return;
        }
        HostObject obj;
        if constexpr (IsStruct<T>::value) obj = HostObject::Box<T>(T{std::forward<A>(std::get<I>(args))...});
        else obj = HostObject::Ref(std::make_shared<T>(std::forward<A>(std::get<I>(args))...));
        f.constructed = Utils::GetObjectPtr(f.env.Idx(), TypeOf<T>(), obj);
    }
    static HostObject Invoke(const FormRecord&, const HostObject&, std::vector<HostObject>& boxed) {
        if (boxed.size() < sizeof...(A)) boxed.resize(sizeof...(A));
        return Make(boxed, std::index_sequence_for<A...>{});
    }
    static void Reflect(const FormRecord& form, ReflectCall& c) { ReflectMake(form, c, std::index_sequence_for<A...>{}); }
    template <size_t... I>
    static void ReflectMake(const FormRecord& form, ReflectCall& c, std::index_sequence<I...>) {
        // Constructors write no by-ref argument back.
        std::tuple<Plain<A>...> args{ReflectArg<A>(form, c, I)...};
        if constexpr (IsStruct<T>::value) c.constructed = HostObject::Box<T>(T{std::forward<A>(std::get<I>(args))...});
        else c.constructed = HostObject::Ref(std::make_shared<T>(std::forward<A>(std::get<I>(args))...));
    }
    template <size_t... I>
    static HostObject Make(std::vector<HostObject>& boxed, std::index_sequence<I...>) {
        if constexpr (IsStruct<T>::value) return HostObject::Box<T>(T{FromBox<Plain<A>>(boxed[I])...});
        else return HostObject::Ref(std::make_shared<T>(FromBox<Plain<A>>(boxed[I])...));
    }
};

// ---- one signature's callers, shared by every member of that signature ----
// The reflection path and the boxed calls convert arguments and results by the signature alone; what belongs to
// one member (its pointer, the class it is called on) is a small thunk the form keeps. A declared member then
// costs a thunk, and the converting code is made once per distinct signature, not once per member.

// A form that has no static-wrapper call (declared for the reflection path only): a logic error if called.
[[noreturn]] void NoStaticCall(const FormRecord& form, CallFrame& f);
// The receiver of an instance member on the reflection path, in place, as the form's owner type; `keep` holds it.
[[gnu::always_inline]] inline void* ReflectReceiver(const FormRecord& form, ReflectCall& c, HostObject& keep) {
    const TypeInfo* owner = form.owner;
    if (owner->kind == TypeKind::ValueStruct && owner->blittable) {
        // A copied value type: the receiver is its bytes.
        if (!c.self) throw NullReferenceException();
        return reinterpret_cast<void*>(c.self);
    }
    keep = c.env.Pool().Get(c.self);
    if (!keep) throw NullReferenceException("null reference: the receiver is not a live host object");
    void* p = owner->UpcastFrom(keep.Type(), keep.Get());
    if (!p) HostObject::ThrowInvalidCast(keep.Type(), owner);
    return p;
}
// The receiver of a boxed call as the form's owner type (a class): null when there is none or it is not one.
void* BoxedReceiver(const FormRecord& form, const HostObject& self);

template <class T, class M, class R, class Args>
struct MethodThunk;
template <class T, class M, class R, class... A>
struct MethodThunk<T, M, R, std::tuple<A...>> {
    static R Run(const FormRecord& form, void* self, Plain<A>&... args) {
        const M& m = *static_cast<const M*>(form.target.get());
        if constexpr (Fn<M>::kMember) return CallOn(m, *static_cast<T*>(self), std::forward<A>(args)...);
        else return m(std::forward<A>(args)...);
    }
};

template <class R, class Args>
struct SignatureCaller;
template <class R, class... A>
struct SignatureCaller<R, std::tuple<A...>> {
    using Thunk = R (*)(const FormRecord&, void*, Plain<A>&...);
    static Thunk Of(const FormRecord& form) { return reinterpret_cast<Thunk>(form.thunk); }

    static void Reflect(const FormRecord& form, ReflectCall& c) { RunReflect(form, c, std::index_sequence_for<A...>{}); }
    template <size_t... I>
    static void RunReflect(const FormRecord& form, ReflectCall& c, std::index_sequence<I...>) {
        [[maybe_unused]] HostObject keep;
        void* self = form.isStatic ? nullptr : ReflectReceiver(form, c, keep);
        std::tuple<Plain<A>...> args{ReflectArg<A>(form, c, I)...};  // converted left to right
        if constexpr (std::is_void_v<R>) {
            Of(form)(form, self, std::get<I>(args)...);
            (ReflectWriteBack<A>(c, I, std::get<I>(args)), ...);
            (FillBack<A>(form, c, I, std::get<I>(args)), ...);
            ReturnNull(c.isolate, c.info);  // unlike the static wrappers, a void member gives null
        } else {
            decltype(auto) r = Of(form)(form, self, std::get<I>(args)...);
            (ReflectWriteBack<A>(c, I, std::get<I>(args)), ...);
            (FillBack<A>(form, c, I, std::get<I>(args)), ...);
            ResultHelper::Set<Plain<R>>(c.env, c.info, r);
        }
    }

    // Boxed calls on a class receiver, or of a static member.
    static HostObject Invoke(const FormRecord& form, const HostObject& self, std::vector<HostObject>& boxed) {
        return RunInvoke(form, self, boxed, std::index_sequence_for<A...>{});
    }
    template <size_t... I>
    static HostObject RunInvoke(const FormRecord& form, const HostObject& selfObj, std::vector<HostObject>& boxed,
                                std::index_sequence<I...>) {
        if (boxed.size() < sizeof...(A)) boxed.resize(sizeof...(A));
        std::tuple<Plain<A>...> args{FromBox<Plain<A>>(boxed[I])...};
        void* self = nullptr;
        if (!form.isStatic) {
            self = BoxedReceiver(form, selfObj);
            if (!self) throw NullReferenceException();
        }
        HostObject result;
        if constexpr (std::is_void_v<R>) Of(form)(form, self, std::get<I>(args)...);
        else result = ToBox<Plain<R>>(Of(form)(form, self, std::get<I>(args)...));
        ((kByRef<A> ? (void)(boxed[I] = ToBox<Plain<A>>(std::get<I>(args))) : (void)0), ...);
        return result;
    }
};

// An instance data member's address in a receiver of the owner type.
template <class T, class M>
struct FieldThunk;
template <class T, class V, class C>
struct FieldThunk<T, V C::*> {
    static void* Address(const FormRecord& form, void* self) {
        using M = V C::*;
        const M m = *static_cast<const M*>(form.target.get());
        return const_cast<std::remove_cv_t<V>*>(&(static_cast<T*>(self)->*m));
    }
};

// The reflection path and boxed calls of instance fields of type V (const for a C++ const member).
template <class V>
struct FieldSignature {
    using U = std::remove_cv_t<V>;
    static V& At(const FormRecord& form, void* self) {
        return *static_cast<V*>(reinterpret_cast<void* (*)(const FormRecord&, void*)>(form.thunk)(form, self));
    }
    static void ReflectGet(const FormRecord& form, ReflectCall& c) {
        HostObject keep;
        void* self = ReflectReceiver(form, c, keep);
        if constexpr (::Jaspel::detail::TextMap<U> || ::Jaspel::detail::IsHostList<U>::value) {
            // A map or list field reads as the record's own, kept alive by the record, so what a script changes in
            // it is the record's (one at the record's own address would share its pool entry: a copy then).
            U* map = const_cast<U*>(&At(form, self));
            if (keep && static_cast<void*>(map) != keep.Get())
                return ResultHelper::Set<std::shared_ptr<U>>(c.env, c.info, std::shared_ptr<U>(keep.Pointer(), map));
        }
        ResultHelper::Set<U>(c.env, c.info, At(form, self));
    }
    static void ReflectSet(const FormRecord& form, ReflectCall& c) {
        if constexpr (!std::is_const_v<V>) {
            HostObject keep;
            void* self = ReflectReceiver(form, c, keep);
            At(form, self) = ReflectArg<V>(form, c, 0);
        }
    }
    static HostObject GetBoxed(const FormRecord& form, const HostObject& self, std::vector<HostObject>&) {
        if (form.owner->kind == TypeKind::ValueStruct) {
            // A value struct's box of exactly its type (as unboxing demands), read where it lies.
            if (!self || self.Type() != form.owner) HostObject::ThrowInvalidCast(self.Type(), form.owner);
            return ToBox<V>(At(form, self.Get()));
        }
        void* p = BoxedReceiver(form, self);
        if (!p) throw NullReferenceException();
        return ToBox<V>(At(form, p));
    }
    static HostObject SetBoxed(const FormRecord& form, const HostObject& self, std::vector<HostObject>& args) {
        if (form.owner->kind == TypeKind::ValueStruct)
            throw std::logic_error("a field of a copied value cannot be set through a box");
        void* p = BoxedReceiver(form, self);
        if (!p) throw NullReferenceException();
        if constexpr (!std::is_const_v<V>) At(form, p) = FromBox<V>(args.empty() ? HostObject() : args[0]);
        return {};
    }
};

// What a declared form is made of besides its parameters and target: its type facts and callers.
struct FormShape {
    const TypeInfo* (*result)() = nullptr;  // every form has one (void for none)
    bool isStatic = false;
    const TypeInfo* (*owner)() = nullptr;
    FormCall call = nullptr;
    FormInvoke invoke = nullptr;
    FormReflect reflect = nullptr;
    Trampolines::FunctionRunner direct = nullptr;
    void (*thunk)() = nullptr;
};

// A member pointer's or function pointer's bytes, which the form keeps a copy of.
struct TargetBytes {
    const void* bytes = nullptr;
    size_t size = 0;
};
template <class M>
TargetBytes TargetOf(const M& m) {
    static_assert(std::is_trivially_copyable_v<M>, "a member is kept as its pointer's bytes");
    return {&m, sizeof(M)};
}

template <class M>
struct FieldType;
template <class V, class C>
struct FieldType<V C::*> {
    using type = V;
};
template <class V>
struct FieldType<V*> {
    using type = V;
};

template <class T>
const TypeInfo* ResultType() {
    if constexpr (std::is_void_v<T>) return TypeOf<void>();
    else return TypeOf<Plain<T>>();
}

}  // namespace detail

// Orders the members, fixes the callbacks and keeps the record for the process.
const ClassRecord& Finish(std::unique_ptr<ClassRecord> rec, std::vector<MemberRecord> methods,
                          std::vector<MemberRecord> properties, std::vector<MemberRecord> fields);

// What a declaration builds, out of line: a declared member costs one call with its constants.
class DeclarationBase {
public:
    explicit DeclarationBase(const TypeInfo* type);
    DeclarationBase(DeclarationBase&&) noexcept;
    DeclarationBase& operator=(DeclarationBase&&) = delete;
    ~DeclarationBase();

protected:
    void AddCtor(const detail::FormShape& shape, detail::ParamList params, const std::vector<Arg>& args);
    // Repeating a name adds an overload tried after the earlier ones.
    void AddMethod(std::string_view name, const detail::FormShape& shape, detail::ParamList params,
                   const std::vector<Arg>& args, detail::TargetBytes target, uint8_t flags,
                   std::vector<const TypeInfo*> genericArgs = {});
    // A property, or a field read and written through functions (kind Field): either form may be absent; a
    // setter's parameter is named "value".
    void AddAccessor(std::string_view name, MemberKind kind, const detail::FormShape* getter,
                     detail::ParamList getParams, detail::TargetBytes getTarget, const detail::FormShape* setter,
                     detail::ParamList setParams, detail::TargetBytes setTarget);
    // A data member or static variable (`setter` null when read-only); the setter's parameter names the field.
    void AddField(std::string_view name, const detail::FormShape& getter, const detail::FormShape* setter,
                  const detail::ParamShape& value, detail::TargetBytes target);
    void AddConstant(std::string_view name, const TypeInfo* (*type)(), HostObject value);
    void RefuseConstruction();
    const ClassRecord& FinishDeclaration(bool reflectionOnly);

    std::unique_ptr<ClassRecord> rec_;
    std::vector<MemberRecord> methods_, properties_, fields_;
};

// Builds the record of one type. Methods go in declaration order; the accessors in their order,
// properties before fields and constants. Declarations for the reflection path only (kStaticWrappers false: the
// units named *Reflection.cpp, which the build marks JASPEL_REFLECTION_UNIT) make no static-wrapper callers.
template <class T, bool kStaticWrappers>
class ClassDeclaration : private DeclarationBase {
    using Class = ClassDeclaration;

public:
    ClassDeclaration() : DeclarationBase(TypeOf<T>()) {
        if constexpr (detail::IsStruct<T>::value) {
            rec_->ctorKind = ConstructorKind::ZeroValue;
            rec_->makeZero = [] { return HostObject::Box<T>(T{}); };
        }
        if constexpr (std::is_enum_v<T>) rec_->makeZero = [] { return HostObject::Box<T>(T{}); };
    }

    // A constructor form taking A... (a new object from std::make_shared<T>(A...)).
    template <class... A>
    Class&& ctor(const std::vector<Arg>& args = {}) && {
        detail::FormShape shape;
        shape.result = &TypeOf<T>;
        shape.isStatic = true;
        if constexpr (kStaticWrappers) shape.call = &detail::CtorCaller<T, A...>::Call;
        else shape.call = &detail::NoStaticCall;
        shape.invoke = &detail::CtorCaller<T, A...>::Invoke;
        shape.reflect = &detail::CtorCaller<T, A...>::Reflect;
        AddCtor(shape, detail::kParamsOf<std::tuple<A...>>, args);
        return std::move(*this);
    }

    // A method: a member function (instance) or a plain function (static). Repeating a name adds an
    // overload tried after the earlier ones.
    template <class M>
    Class&& method(std::string_view name, M m, const std::vector<Arg>& args = {}, uint8_t flags = MethodFlags::None) && {
        AddMethod(name, Shape<M>(), Params<M>(), args, detail::TargetOf(m), flags);
        return std::move(*this);
    }

    // One instantiation of a generic method, with the type arguments it was made with: reached only
    // through "__kwjsGetGenericMethod" with those arguments, never as a plain method.
    template <class... G, class M>
    Class&& genericMethod(std::string_view name, M m, const std::vector<Arg>& args = {}) && {
        static_assert(sizeof...(G) > 0, "a generic method names its type arguments");
        AddMethod(name, Shape<M>(), Params<M>(), args, detail::TargetOf(m), MethodFlags::None, {TypeOf<G>()...});
        return std::move(*this);
    }

    // A property from a getter and a setter (either may be nullptr); member functions for an
    // instance property, plain functions for a static one.
    template <class G, class S = std::nullptr_t>
    Class&& property(std::string_view name, G getter, S setter = nullptr) && {
        detail::FormShape get, set;
        detail::ParamList getParams{}, setParams{};
        detail::TargetBytes getTarget, setTarget;
        if constexpr (!std::is_same_v<G, std::nullptr_t>) {
            get = Shape<G>();
            getParams = Params<G>();
            getTarget = detail::TargetOf(getter);
        }
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            set = Shape<S>();
            setParams = Params<S>();
            setTarget = detail::TargetOf(setter);
        }
        AddAccessor(name, MemberKind::Property, std::is_same_v<G, std::nullptr_t> ? nullptr : &get, getParams,
                    getTarget, std::is_same_v<S, std::nullptr_t> ? nullptr : &set, setParams, setTarget);
        return std::move(*this);
    }

    // A field: an instance data member (&T::m) or a static variable (&T::s). Read-only with readOnly.
    template <class M>
    Class&& field(std::string_view name, M m, bool readOnly = false) && {
        using Raw = typename detail::FieldType<M>::type;  // const for a C++ const member: read-only
        using V = std::remove_cv_t<Raw>;
        // A static variable's callers do not depend on T: one set per variable type.
        using Caller = detail::FieldCaller<std::conditional_t<std::is_pointer_v<M>, void, T>, M>;
        detail::FormShape get;
        get.result = &TypeOf<V>;
        get.isStatic = std::is_pointer_v<M>;
        get.owner = &TypeOf<T>;
        if constexpr (std::is_pointer_v<M>) {
            get.invoke = &Caller::GetBoxed;
            get.reflect = &Caller::ReflectGet;
        } else {
            get.thunk = reinterpret_cast<void (*)()>(&detail::FieldThunk<T, M>::Address);
            get.invoke = &detail::FieldSignature<Raw>::GetBoxed;
            get.reflect = &detail::FieldSignature<Raw>::ReflectGet;
        }
        if constexpr (kStaticWrappers) {
            get.call = &Caller::Get;
            get.direct = &detail::DirectRun<&Caller::Get>;
        } else {
            get.call = &detail::NoStaticCall;
        }
        detail::FormShape set = get;
        bool writable = false;
        if constexpr (!std::is_const_v<Raw>) {
            writable = !readOnly;
            set.result = &TypeOf<void>;
            if constexpr (std::is_pointer_v<M>) {
                set.invoke = &Caller::SetBoxed;
                set.reflect = &Caller::ReflectSet;
            } else {
                set.invoke = &detail::FieldSignature<Raw>::SetBoxed;
                set.reflect = &detail::FieldSignature<Raw>::ReflectSet;
            }
            if constexpr (kStaticWrappers) {
                set.call = &Caller::Set;
                set.direct = &detail::DirectRun<&Caller::Set>;
            }
        }
        AddField(name, get, writable ? &set : nullptr, detail::kParamShape<V>, detail::TargetOf(m));
        return std::move(*this);
    }

    // A field read and written through functions of the receiver (member(...)), listed with the fields.
    template <class G, class S>
    Class&& field(std::string_view name, MemberFunction<G> getter, MemberFunction<S> setter) && {
        const detail::FormShape get = Shape<MemberFunction<G>>(), set = Shape<MemberFunction<S>>();
        AddAccessor(name, MemberKind::Field, &get, Params<MemberFunction<G>>(), detail::TargetOf(getter), &set,
                    Params<MemberFunction<S>>(), detail::TargetOf(setter));
        return std::move(*this);
    }

    // A constant: a static read-only property giving the value (numbers as doubles).
    template <class V>
    Class&& constant(std::string_view name, V value) && {
        AddConstant(name, &TypeOf<detail::Plain<V>>, detail::ToBox<detail::Plain<V>>(value));
        return std::move(*this);
    }

    // Interfaces, static classes and classes without a script constructor: `new` always fails.
    Class&& noConstructor() && {
        RefuseConstruction();
        return std::move(*this);
    }

    // The finished record (made once per type; it lives for the process).
    const ClassRecord& Build() && {
        static_assert(kStaticWrappers, "static wrappers (JASPEL_WRAP) are declared outside the *Reflection.cpp units");
        return FinishDeclaration(false);
    }
    // The same for a type on the reflection path only: no static-wrapper callbacks.
    const ClassRecord& BuildReflected() && { return FinishDeclaration(true); }

private:
    // The callers of a method, getter or setter M declared on T.
    template <class M>
    static detail::FormShape Shape() {
        using F = detail::Fn<M>;
        // A static member's callers do not depend on T: one set per signature.
        using Self = std::conditional_t<F::kMember, T, void>;
        using Signature = detail::SignatureCaller<typename F::Result, typename F::Args>;
        detail::FormShape shape;
        shape.result = &detail::ResultType<typename F::Result>;
        shape.isStatic = !F::kMember;
        shape.owner = &TypeOf<T>;
        shape.thunk = reinterpret_cast<void (*)()>(&detail::MethodThunk<Self, M, typename F::Result, typename F::Args>::Run);
        shape.reflect = &Signature::Reflect;
        // A value struct's boxed call works on a copy of the box, made by its own type.
        if constexpr (F::kMember && detail::IsStruct<T>::value) shape.invoke = &detail::MethodCaller<T, M>::Invoke;
        else shape.invoke = &Signature::Invoke;
        if constexpr (kStaticWrappers) {
            shape.call = &detail::MethodCaller<Self, M>::Call;
            shape.direct = &detail::DirectRun<&detail::MethodCaller<Self, M>::Call>;
        } else {
            shape.call = &detail::NoStaticCall;
        }
        return shape;
    }
    template <class M>
    static constexpr detail::ParamList Params() {
        return detail::kParamsOf<typename detail::Fn<M>::Args>;
    }
};

#ifdef JASPEL_REFLECTION_UNIT
#define JASPEL_STATIC_WRAPPERS_ false
#else
#define JASPEL_STATIC_WRAPPERS_ true
#endif
template <class T>
using Class = ClassDeclaration<T, JASPEL_STATIC_WRAPPERS_>;


// Every record built so far, in the order they were built.
std::vector<const ClassRecord*> AllRecords();
// A new default instance of a type: zero for a number or an enumeration, an empty text, a value type's zero, none
// for a nullable, else an object of its declared parameterless constructor. A type without one (an interface, an
// abstract class, a type declared with no such constructor or not declared) is a host exception.
HostObject NewDefaultInstance(const TypeInfo* type);

// The types declared for the reflection path (JASPEL_REFLECT), each with the builder of its record.
using ReflectedBuilder = const ClassRecord& (*)();
// Called during static initialisation, so it only keeps the two functions: type names made from other
// types' names (Action<int>, int[]) are not ready before main. A second declaration of a type is
// refused at the first lookup.
bool DeclareReflected(const TypeInfo* (*type)(), ReflectedBuilder build);
// The record of a type declared for the reflection path (built on first use), or null.
const ClassRecord* FindReflected(const TypeInfo* type);
// The declared types, by name.
std::vector<const TypeInfo*> ReflectedTypes();
const TypeInfo* FindReflectedByName(const std::string& name);  // null when none is declared so

// Every static wrapper the program declares with JASPEL_WRAP, noted as the program starts. Noting is not
// installing: the linker drops an object file of a static library that nothing references, so a
// declaration cannot install itself, and the wrappers a program installs come from its own list (the
// bindings' Wrappers.cpp). A test links every declaration and checks that the list holds them all.
struct DeclaredWrapper {
    const char* name;
    const ClassRecord& (*record)();
};
std::vector<DeclaredWrapper> DeclaredWrappers();
bool NoteDeclaredWrapper(const char* name, const ClassRecord& (*record)());

}  // namespace Jaspel::bind

#define JASPEL_CAT_(A, B) A##B
#define JASPEL_CAT(A, B) JASPEL_CAT_(A, B)
// A type reached by the reflection path only: JASPEL_REFLECT(T) { return Class<T>()...; }
#define JASPEL_REFLECT(...) JASPEL_REFLECT_(JASPEL_CAT(JaspelReflect_, __COUNTER__), __VA_ARGS__)
#define JASPEL_REFLECT_(ID, ...)                                                                   \
    [[gnu::cold]] static ::Jaspel::bind::Class<__VA_ARGS__> ID();                                  \
    [[maybe_unused]] static const bool JASPEL_CAT(ID, _declared) = ::Jaspel::bind::DeclareReflected( \
        &::Jaspel::TypeOf<__VA_ARGS__>, []() -> const ::Jaspel::bind::ClassRecord& {               \
            static const ::Jaspel::bind::ClassRecord& r = ID().BuildReflected();                   \
            return r;                                                                              \
        });                                                                                        \
    static ::Jaspel::bind::Class<__VA_ARGS__> ID()

// A static wrapper: a type's declaration, built once, and its registration record.
//   JASPEL_WRAP(VozIrarozari_JsBehaviour_Wrap, VozIrarozari::JsBehaviour) { return Class<...>()...; }
// JASPEL_WRAP_DECLARE(WRAP) declares it where it is used elsewhere.
#define JASPEL_WRAP_DECLARE(WRAP)                                  \
    namespace JaspelStaticWrap {                                   \
    struct WRAP {                                                  \
        static const ::Jaspel::bind::ClassRecord& Record();        \
        static ::Jaspel::TypeRegisterInfo GetRegisterInfo();       \
    };                                                             \
    }
#define JASPEL_WRAP(WRAP, T)                                                                              \
    JASPEL_WRAP_DECLARE(WRAP)                                                                             \
    [[gnu::cold]] static ::Jaspel::bind::Class<T> Declare_##WRAP();                                       \
    const ::Jaspel::bind::ClassRecord& JaspelStaticWrap::WRAP::Record() {                                 \
        static const ::Jaspel::bind::ClassRecord& r = Declare_##WRAP().Build();                           \
        return r;                                                                                         \
    }                                                                                                     \
    ::Jaspel::TypeRegisterInfo JaspelStaticWrap::WRAP::GetRegisterInfo() { return Record().GetRegisterInfo(); } \
    [[maybe_unused]] static const bool Noted_##WRAP =                                                     \
        ::Jaspel::bind::NoteDeclaredWrapper(#WRAP, &JaspelStaticWrap::WRAP::Record);                      \
    static ::Jaspel::bind::Class<T> Declare_##WRAP()
