#pragma once
// Typed translators between script values and host values, one per host type, made at compile time:
//   Translate<T>::Get<Reader>(env, value, isByRef) -> T
//   Translate<T>::Set<Writer>(env, target, value)
// Reader and Writer are the value-access policies of ValueAccess.h. The rules for numbers, strings,
// objects and functions are the boundary's rules and live only here.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/EngineTypes.h"
#include "core/binding/EnvBinding.h"
#include "core/binding/Errors.h"
#include "core/binding/HostArrays.h"
#include "core/binding/HostLists.h"
#include "core/binding/HostObject.h"
#include "core/binding/NumberConvert.h"
#include "core/binding/TextMaps.h"
#include "core/binding/ValueAccess.h"
#include "core/binding/Values.h"

namespace Jaspel {

template <class T, class = void>
struct Translate;

// Sets the current call's result.
struct ResultHelper {
    template <class T>
    static void Set(EnvBinding& env, JaspelCallInfo* info, const T& result) {
        Translate<T>::template Set<ResultWriter>(env, info, result);
    }
};

namespace detail {
// Pushes a host object as a native object of its run-time type's class; value copies get a new
// handle each time, reference objects keep theirs.
template <class W>
void PushHostObject(EnvBinding& env, typename W::Target t, const HostObject& obj) {
    if (!obj) return W::Null(env.Isolate(), t);
    int32_t classId = env.Types().GetTypeId(obj.Type());
    // A copied value type: the engine copies the bytes at once; no pool entry.
    if (obj.Type()->blittable) return W::NativeObject(env.Isolate(), t, classId, reinterpret_cast<intptr_t>(obj.Get()));
    int64_t handle = obj.Type()->IsValueType() ? env.Pool().AddBoxedValueType(obj) : env.Pool().FindOrAddObject(obj);
    W::NativeObject(env.Isolate(), t, classId, static_cast<intptr_t>(handle));
}

template <class R>
HostObject PooledObject(EnvBinding& env, typename R::Value v, bool byRef) {
    return env.Pool().Get(static_cast<int64_t>(R::NativeObject(env.Isolate(), v, byRef)));
}

DateTime DateFromMs(double ms);
// A box holding a copy of a copied value type's bytes (all zero for none).
HostObject BoxBytes(const TypeInfo* type, const void* bytes);
[[noreturn]] void ThrowNoDelegateBridge(const TypeInfo* delegateType);
// A script value of kind `kind` given where a delegate is wanted.
[[noreturn]] void ThrowNotAFunction(JsValueType kind, const TypeInfo* delegateType);
// A script value of kind `kind` given where a host value of `expected` is wanted.
[[noreturn]] void ThrowBadValue(JsValueType kind, const TypeInfo* expected);
// A host array from a script value: null or undefined is none; any other script value is refused, never
// read as an empty array.
template <class V, class R>
std::shared_ptr<V> HostArray(EnvBinding& env, typename R::Value v, bool byRef) {
    const JsValueType kind = R::Kind(env.Isolate(), v, byRef);
    if (kind == JsValueType::NullOrUndefined) return nullptr;
    if (kind != JsValueType::NativeObject) ThrowBadValue(kind, TypeOf<V>());
    return PooledObject<R>(env, v, byRef).template As<V>();
}
}  // namespace detail

// Numbers, bool and char.
template <class T>
struct Translate<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, int64_t> &&
                                     !std::is_same_v<T, uint64_t>>> {
    template <class R>
    static T Get(EnvBinding& env, typename R::Value v, bool byRef) {
        if constexpr (std::is_same_v<T, bool>) {
            return R::Boolean(env.Isolate(), v, byRef);
        } else {
            if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>) {
                // An int32 argument converts to either as its own bits.
                if constexpr (requires(int32_t& i) { R::Int32(v, byRef, i); }) {
                    int32_t i;
                    if (R::Int32(v, byRef, i)) return static_cast<T>(i);
                }
            }
            double d = R::Number(env.Isolate(), v, byRef);
            if constexpr (std::is_same_v<T, int32_t>) return ToInt32(d);
            else if constexpr (std::is_same_v<T, uint32_t>) return ToUInt32(d);
            else if constexpr (std::is_same_v<T, int16_t>) return ToInt16(d);
            else if constexpr (std::is_same_v<T, uint16_t>) return ToUInt16(d);
            else if constexpr (std::is_same_v<T, int8_t>) return ToSByte(d);
            else if constexpr (std::is_same_v<T, uint8_t>) return ToByte(d);
            else if constexpr (std::is_same_v<T, char16_t>) return ToChar(d);
            else if constexpr (std::is_same_v<T, float>) return ToFloat(d);
            else if constexpr (std::is_same_v<T, double>) return d;
            else static_assert(sizeof(T) == 0, "no translator for this arithmetic type");
        }
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, T v) {
        if constexpr (std::is_same_v<T, bool>) W::Boolean(env.Isolate(), t, v);
        else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4 && !std::is_same_v<T, uint32_t>)
            W::Int32(env.Isolate(), t, static_cast<int32_t>(v));  // every value is an int32
        else W::Number(env.Isolate(), t, static_cast<double>(v));
    }
};

// long: a host Int64Value, else the BigInt reading. ulong: the BigInt reading, and back as the
// unsigned BigInt (never reinterpreted as negative).
template <>
struct Translate<int64_t> {
    template <class R>
    static int64_t Get(EnvBinding& env, typename R::Value v, bool byRef) {
        if (R::Kind(env.Isolate(), v, byRef) == JsValueType::NativeObject) {
            auto boxed = detail::PooledObject<R>(env, v, byRef).template As<Int64Value>();
            if (!boxed) throw InvalidCastException("not a int64 value");
            return boxed->Value();
        }
        return R::BigInt(env.Isolate(), v, byRef);
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, int64_t v) { W::BigInt(env.Isolate(), t, v); }
};
template <>
struct Translate<uint64_t> {
    template <class R>
    static uint64_t Get(EnvBinding& env, typename R::Value v, bool byRef) {
        return static_cast<uint64_t>(R::BigInt(env.Isolate(), v, byRef));
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, uint64_t v) { W::BigUInt(env.Isolate(), t, v); }
};

// Strings: std::optional<std::string> where null and empty differ, std::string where they need not
// (null reads as empty).
template <>
struct Translate<std::optional<std::string>> {
    template <class R>
    static std::optional<std::string> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        return R::String(env.Isolate(), v, byRef);
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::optional<std::string>& s) {
        if (!s) return W::Null(env.Isolate(), t);
        W::String(env.Isolate(), t, *s);
    }
};
template <>
struct Translate<std::string> {
    template <class R>
    static std::string Get(EnvBinding& env, typename R::Value v, bool byRef) {
        return R::String(env.Isolate(), v, byRef).value_or(std::string());
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::string& s) { W::String(env.Isolate(), t, s); }
};

template <>
struct Translate<DateTime> {
    template <class R>
    static DateTime Get(EnvBinding& env, typename R::Value v, bool byRef) {
        return detail::DateFromMs(R::Date(env.Isolate(), v, byRef));
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, DateTime d) {
        W::Date(env.Isolate(), t, static_cast<double>(d.time_since_epoch().count()));
    }
};

// A copy of the script's bytes; a null host buffer reaches scripts as an empty one.
template <>
struct Translate<std::shared_ptr<ArrayBuffer>> {
    template <class R>
    static std::shared_ptr<ArrayBuffer> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        std::string_view b = R::Buffer(env.Isolate(), v, byRef);
        if (!b.data()) return nullptr;
        return std::make_shared<ArrayBuffer>(std::vector<uint8_t>(b.begin(), b.end()));
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::shared_ptr<ArrayBuffer>& buf) {
        static const uint8_t kNone = 0;
        if (!buf) return W::Buffer(env.Isolate(), t, &kNone, 0);
        int32_t n = std::max<int32_t>(0, std::min<int32_t>(buf->Count, static_cast<int32_t>(buf->Bytes.size())));
        W::Buffer(env.Isolate(), t, n ? buf->Bytes.data() : &kNone, n);
    }
};

template <>
struct Translate<std::shared_ptr<JSObject>> {
    template <class R>
    static std::shared_ptr<JSObject> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        JsValueType k = R::Kind(env.Isolate(), v, byRef);
        if (k != JsValueType::JsObject && k != JsValueType::Function) return nullptr;
        JaspelObject* p = R::JSObject(env.Isolate(), v, byRef);
        return p ? env.JSObjects().GetOrCreateJSObject(p, env) : nullptr;
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::shared_ptr<JSObject>& o) {
        if (!o) return W::Null(env.Isolate(), t);
        W::JSObject(env.Isolate(), t, o->getJsObjPtr());
    }
};

template <>
struct Translate<std::shared_ptr<GenericDelegate>> {
    template <class R>
    static std::shared_ptr<GenericDelegate> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        if (R::Kind(env.Isolate(), v, byRef) != JsValueType::Function) return nullptr;
        JaspelFunction* f = R::Function(env.Isolate(), v, byRef);
        return f ? env.Delegates().ToGenericDelegate(f) : nullptr;
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::shared_ptr<GenericDelegate>& d) {
        if (!d || !d->getJsFuncPtr()) return W::Null(env.Isolate(), t);
        W::Function(env.Isolate(), t, d->getJsFuncPtr());
    }
};

// Reads an argument as the host delegate of one delegate type, boxed: what `new` of a delegate type
// on the reflection path converts its argument with. Each delegate type's translator records its own.
using DelegateReader = HostObject (*)(EnvBinding& env, JaspelValue* value, bool byRef);
void RegisterDelegateReader(const TypeInfo* type, DelegateReader reader);
DelegateReader FindDelegateReader(const TypeInfo* type);

// A script function becomes the host delegate bound to it; a host delegate object of this type is taken
// as it is; null and undefined give an empty delegate; anything else is an invalid cast.
template <class Sig>
struct Translate<Delegate<Sig>> {
    static HostObject ReadBoxed(EnvBinding& env, JaspelValue* v, bool byRef) {
        return Get<ArgumentReader>(env, v, byRef).ToHostObject();
    }
    static inline const bool kReaderRecorded = (RegisterDelegateReader(TypeOf<Delegate<Sig>>(), &ReadBoxed), true);

    template <class R>
    static Delegate<Sig> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        (void)kReaderRecorded;
        JsValueType k = R::Kind(env.Isolate(), v, byRef);
        if (k == JsValueType::Function) {
            JaspelFunction* f = R::Function(env.Isolate(), v, byRef);
            if (!f) return {};
            Delegate<Sig> d = env.Delegates().template Create<Sig>(f);
            if (!d) detail::ThrowNoDelegateBridge(TypeOf<Delegate<Sig>>());
            return d;
        }
        if (k == JsValueType::NullOrUndefined) return {};
        if (k == JsValueType::NativeObject) {
            HostObject o = detail::PooledObject<R>(env, v, byRef);
            if (o && o.Type() != TypeOf<Delegate<Sig>>()) HostObject::ThrowInvalidCast(o.Type(), TypeOf<Delegate<Sig>>());
            return Delegate<Sig>::FromHostObject(o);
        }
        detail::ThrowNotAFunction(k, TypeOf<Delegate<Sig>>());
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const Delegate<Sig>& d) {
        detail::PushHostObject<W>(env, t, d.ToHostObject());
    }
};

// Any value ("object"): by the script value's kind.
template <>
struct Translate<HostObject> {
    template <class R>
    static HostObject Get(EnvBinding& env, typename R::Value v, bool byRef);
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const HostObject& o);
};

// Enumerations cross as their underlying integer.
template <class T>
struct Translate<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    template <class R>
    static T Get(EnvBinding& env, typename R::Value v, bool byRef) {
        return static_cast<T>(Translate<U>::template Get<R>(env, v, byRef));
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, T v) {
        Translate<U>::template Set<W>(env, t, static_cast<U>(v));
    }
};

// Nullable values: null or undefined is empty.
template <class T>
struct Translate<std::optional<T>, std::enable_if_t<!std::is_same_v<T, std::string>>> {
    template <class R>
    static std::optional<T> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        if (R::Kind(env.Isolate(), v, byRef) == JsValueType::NullOrUndefined) return std::nullopt;
        return Translate<T>::template Get<R>(env, v, byRef);
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::optional<T>& v) {
        if (!v) return W::Null(env.Isolate(), t);
        Translate<T>::template Set<W>(env, t, *v);
    }
};

// How a script object becomes a host implementation of an interface declared with JASPEL_SCRIPT_INTERFACE: a
// specialization gives `static std::shared_ptr<T> Make(const std::shared_ptr<JSObject>& object)`, which refuses an
// object without the interface's methods.
template <class T>
struct ScriptImplementation;

namespace detail {
template <class T>
concept ScriptImplemented = HasTraits<T>::value && requires { HostTypeTraits<T>::kTakesScriptObject; } &&
                            HostTypeTraits<T>::kKind == TypeKind::Interface;
}  // namespace detail

// Host classes, by shared pointer: a native object whose pooled object is a T, else null; for an interface that
// scripts implement, a script object made into an implementation.
template <class T>
struct Translate<std::shared_ptr<T>, std::enable_if_t<std::is_class_v<T> && !std::is_same_v<T, ArrayBuffer> &&
                                                      !std::is_same_v<T, JSObject> && !std::is_same_v<T, GenericDelegate> &&
                                                      !detail::IsVector<T>::value && !detail::TextMap<T> &&
                                                      !detail::IsHostList<T>::value>> {
    template <class R>
    static std::shared_ptr<T> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        const JsValueType kind = R::Kind(env.Isolate(), v, byRef);
        if constexpr (detail::ScriptImplemented<T>) {
            if (kind == JsValueType::JsObject) {
                auto object = Translate<std::shared_ptr<JSObject>>::template Get<R>(env, v, byRef);
                return ScriptImplementation<T>::Make(object);
            }
        }
        if (kind != JsValueType::NativeObject) return nullptr;
        return detail::PooledObject<R>(env, v, byRef).template As<T>();
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::shared_ptr<T>& p) {
        detail::PushHostObject<W>(env, t, HostObject::Ref(p));
    }
};

// Host classes owned elsewhere (scene objects), by plain pointer.
template <class T>
struct Translate<T*, std::enable_if_t<std::is_class_v<T>>> {
    template <class R>
    static T* Get(EnvBinding& env, typename R::Value v, bool byRef) {
        return Translate<std::shared_ptr<T>>::template Get<R>(env, v, byRef).get();
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, T* p) {
        detail::PushHostObject<W>(env, t, Hold(p));
    }
    // An object that shares its ownership (engine objects do) stays alive while pooled.
    static HostObject Hold(T* p) {
        if constexpr (requires { p->weak_from_this(); }) {
            if (p)
                if (auto owner = p->weak_from_this().lock()) return HostObject::Ref(std::shared_ptr<T>(owner, p));
        }
        return HostObject::Borrow(p);
    }
};

// Host arrays cross by handle. An array passed by value becomes a pooled copy of the elements; one the host
// keeps by shared pointer crosses as itself (see below).
template <class T, class A>
struct Translate<std::vector<T, A>> {
    template <class R>
    static std::vector<T, A> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        auto p = detail::HostArray<std::vector<T, A>, R>(env, v, byRef);
        return p ? *p : std::vector<T, A>();
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::vector<T, A>& v) {
        RegisterOps();
        detail::PushHostObject<W>(env, t, HostObject::Ref(std::make_shared<std::vector<T, A>>(v)));
    }
    // The element access of this array type ("Length", "get_Item", "set_Item"), registered once.
    static void RegisterOps() {
        static const bool registered = (RegisterArrayOps(TypeOf<std::vector<T, A>>(), &kOps), true);
        (void)registered;
    }

private:
    using V = std::vector<T, A>;
    static inline const ArrayOps kOps = {
        [](const HostObject& a) { return a.template As<V>()->size(); },
        [](EnvBinding& env, JaspelCallInfo* info, const HostObject& a, size_t i) {
            if constexpr (std::is_same_v<T, bool>) ResultHelper::Set<bool>(env, info, (*a.template As<V>())[i]);
            else ResultHelper::Set<T>(env, info, (*a.template As<V>())[i]);
        },
        [](EnvBinding& env, JaspelValue* value, const HostObject& a, size_t i) {
            (*a.template As<V>())[i] = Translate<T>::template Get<ArgumentReader>(env, value, false);
        },
    };
};

// A host array the host keeps: scripts get that very array (one script object for it), so what set_Item
// writes is what the host reads, and an array from a script is the host's own object, not a copy.
template <class T, class A>
struct Translate<std::shared_ptr<std::vector<T, A>>> {
    using V = std::vector<T, A>;
    template <class R>
    static std::shared_ptr<V> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        return detail::HostArray<V, R>(env, v, byRef);
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::shared_ptr<V>& p) {
        Translate<V>::RegisterOps();
        detail::PushHostObject<W>(env, t, HostObject::Ref(p));
    }
};

// ---- text maps ----

namespace detail {
// `member` names the parameter or field being read, for the refusal's text (null when unknown).
[[noreturn]] void ThrowBadMap(JsValueType kind, const TypeInfo* expected, const char* member);
// "invalid cast from <what> at key '<key>' of <member or map type>".
[[noreturn]] void ThrowBadEntry(const std::string& what, const std::string& key, const TypeInfo* expected,
                                const char* member);
[[noreturn]] void ThrowBadNumberEntry(double d, const TypeInfo* value, const std::string& key, const TypeInfo* expected,
                                      const char* member);
// "invalid cast from script string key 'FPS' to <key type> in <member or map type>" (no key text: none shown).
[[noreturn]] void ThrowBadKey(JsValueType kind, const std::string& key, const TypeInfo* keyType,
                              const TypeInfo* expected, const char* member);
[[noreturn]] void ThrowMapScriptError(const char* text, int32_t len, const TypeInfo* expected, const char* member);
std::string ValueKindText(JsValueType kind);

// One entry's value: only the value type's own kind is taken (a text for a string, an integral number in
// range for an integer), never a conversion.
template <class V, class M>
V EntryValue(EnvBinding& env, JaspelValue* v, const std::string& key, const char* member) {
    JaspelIsolate* iso = env.Isolate();
    const JsValueType kind = ArgumentReader::Kind(iso, v, false);
    if constexpr (std::is_same_v<V, std::string>) {
        if (kind == JsValueType::String) return ArgumentReader::String(iso, v, false).value_or(std::string());
    } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
        if (kind == JsValueType::String || kind == JsValueType::NullOrUndefined) return ArgumentReader::String(iso, v, false);
    } else if constexpr (std::is_same_v<V, bool>) {
        if (kind == JsValueType::Boolean) return ArgumentReader::Boolean(iso, v, false);
    } else if constexpr (std::is_integral_v<V>) {
        if constexpr (sizeof(V) == 8 && std::is_signed_v<V>)
            if (kind == JsValueType::BigInt) return static_cast<V>(GetBigIntFromValue(iso, v, false));
        if (kind == JsValueType::Number) {
            const double d = ArgumentReader::Number(iso, v, false);
            const double lo = std::is_signed_v<V> ? -std::ldexp(1.0, 8 * sizeof(V) - 1) : 0.0;
            const double hi = std::ldexp(1.0, 8 * sizeof(V) - (std::is_signed_v<V> ? 1 : 0));
            if (d == std::trunc(d) && d >= lo && d < hi) return static_cast<V>(d);
            ThrowBadNumberEntry(d, TypeOf<V>(), key, TypeOf<M>(), member);
        }
    } else if constexpr (std::is_floating_point_v<V>) {
        if (kind == JsValueType::Number) return static_cast<V>(ArgumentReader::Number(iso, v, false));
    } else {
        static_assert(sizeof(V) == 0, "no text-map value reader for this type");
    }
    ThrowBadEntry(ValueKindText(kind) + " to " + TypeOf<V>()->name, key, TypeOf<M>(), member);
}

// One entry's key: a text for a text key; for an enumeration key, a Map's integral number in the underlying
// range or an object's property name that is such a number written in decimal (what {5: 'x'} gives).
template <class K, class M>
K EntryKey(JaspelIsolate* iso, JaspelValue* key, const char* member) {
    const JsValueType kind = ArgumentReader::Kind(iso, key, false);
    if constexpr (std::is_same_v<K, std::string>) {
        if (kind == JsValueType::String) return ArgumentReader::String(iso, key, false).value_or(std::string());
        // A primitive key is named by its text; an object key by its kind only.
        const bool primitive =
            kind == JsValueType::Number || kind == JsValueType::Boolean || kind == JsValueType::BigInt;
        ThrowBadKey(kind, primitive ? ArgumentReader::String(iso, key, false).value_or(std::string()) : std::string(),
                    TypeOf<K>(), TypeOf<M>(), member);
    } else {
        static_assert(std::is_enum_v<K>, "text-map keys are texts or enumerations");
        using U = std::underlying_type_t<K>;
        std::string text;
        if (kind == JsValueType::Number) {
            const double d = ArgumentReader::Number(iso, key, false);
            if (d == std::trunc(d) && d >= static_cast<double>(std::numeric_limits<U>::min()) &&
                d <= static_cast<double>(std::numeric_limits<U>::max()))
                return static_cast<K>(static_cast<U>(d));
            text = ArgumentReader::String(iso, key, false).value_or(std::string());
        } else if (kind == JsValueType::String) {
            text = ArgumentReader::String(iso, key, false).value_or(std::string());
            int64_t n = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::to_string(n) == text &&
                n >= std::numeric_limits<U>::min() && n <= std::numeric_limits<U>::max())
                return static_cast<K>(static_cast<U>(n));
        }
        ThrowBadKey(kind, text, TypeOf<K>(), TypeOf<M>(), member);
    }
}

template <class M>
struct ScriptMapReader {
    EnvBinding& env;
    M& map;
    const char* member;
    std::exception_ptr error;
    static bool Visit(void* context, JaspelValue* key, JaspelValue* value) {
        auto* self = static_cast<ScriptMapReader*>(context);
        try {
            JaspelIsolate* iso = self->env.Isolate();
            auto k = EntryKey<TextMapKey<M>, M>(iso, key, self->member);
            auto v = EntryValue<typename TextMapOf<M>::Value, M>(self->env, value, KeyText(k), self->member);
            TextMapOf<M>::Put(self->map, std::move(k), std::move(v));
            return true;
        } catch (...) {
            self->error = std::current_exception();
            return false;
        }
    }
};

// A script object or Map read into `out`; any other kind is refused.
template <class R, class M>
void ReadScriptMap(EnvBinding& env, typename R::Value v, bool byRef, JsValueType kind, M& out, const char* member) {
    if constexpr (std::is_same_v<typename R::Value, JaspelValue*>) {
        if (kind == JsValueType::JsObject) {
            ScriptMapReader<M> reader{env, out, member, nullptr};
            const char* error = nullptr;
            int32_t errorLen = 0;
            const int32_t rc = VisitObjectEntries(env.Isolate(), v, byRef, &ScriptMapReader<M>::Visit, &reader, &error, &errorLen);
            if (reader.error) std::rethrow_exception(reader.error);
            if (rc < 0) ThrowMapScriptError(error, errorLen, TypeOf<M>(), member);
            if (rc > 0) return;
        }
    }
    if constexpr (std::is_same_v<typename R::Value, JaspelResult*>) {
        // A script function's returned map, read with the same checks as an argument.
        if (kind == JsValueType::JsObject) {
            ScriptMapReader<M> reader{env, out, member, nullptr};
            const char* error = nullptr;
            int32_t errorLen = 0;
            const int32_t rc = VisitResultEntries(v, &ScriptMapReader<M>::Visit, &reader, &error, &errorLen);
            if (reader.error) std::rethrow_exception(reader.error);
            if (rc < 0) ThrowMapScriptError(error, errorLen, TypeOf<M>(), member);
            if (rc > 0) return;
        }
    }
    ThrowBadMap(kind, TypeOf<M>(), member);
}

// A host map of this type given as a native object: the object itself.
template <class R, class M>
std::shared_ptr<M> HostMap(EnvBinding& env, typename R::Value v, bool byRef) {
    HostObject o = PooledObject<R>(env, v, byRef);
    if (!o) return nullptr;
    auto m = o.template As<M>();
    if (!m) HostObject::ThrowInvalidCast(o.Type(), TypeOf<M>());
    return m;
}
}  // namespace detail

// A text map the host keeps: scripts get that very map; a script object or Map gives a new one; null is none.
template <class M>
struct Translate<std::shared_ptr<M>, std::enable_if_t<detail::TextMap<M>>> {
    static constexpr bool kNamesMember = true;
    template <class R>
    static std::shared_ptr<M> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        return Read<R>(env, v, byRef, nullptr);
    }
    template <class R>
    static std::shared_ptr<M> Read(EnvBinding& env, typename R::Value v, bool byRef, const char* member) {
        const JsValueType kind = R::Kind(env.Isolate(), v, byRef);
        if (kind == JsValueType::NullOrUndefined) return nullptr;
        if (kind == JsValueType::NativeObject) return detail::HostMap<R, M>(env, v, byRef);
        auto out = std::make_shared<M>();
        detail::ReadScriptMap<R>(env, v, byRef, kind, *out, member);
        return out;
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::shared_ptr<M>& p) {
        detail::PushHostObject<W>(env, t, HostObject::Ref(p));
    }
};

namespace detail {
// A container held by value (a text map, a host list): a copy crosses each way, through the translator of the
// shared container; null reads as an empty one.
template <class C>
struct CopiedContainer {
    static constexpr bool kNamesMember = true;
    template <class R>
    static C Get(EnvBinding& env, typename R::Value v, bool byRef) {
        return Read<R>(env, v, byRef, nullptr);
    }
    template <class R>
    static C Read(EnvBinding& env, typename R::Value v, bool byRef, const char* member) {
        auto p = Translate<std::shared_ptr<C>>::template Read<R>(env, v, byRef, member);
        return p ? *p : C();
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const C& c) {
        PushHostObject<W>(env, t, HostObject::Ref(std::make_shared<C>(c)));
    }
};
}  // namespace detail

template <class M>
struct Translate<M, std::enable_if_t<detail::TextMap<M>>> : detail::CopiedContainer<M> {};

// ---- growable host lists ----

namespace detail {
// "invalid cast from <kind> to <element type> at index <i> of <member or list type>".
[[noreturn]] void ThrowBadElement(JsValueType kind, const TypeInfo* element, size_t index, const TypeInfo* list,
                                  const char* member);

// One element of a script array: a value of a kind the element type takes, as a parameter of that type would be
// checked (a host object of another class is refused, not read as null).
template <class T, class L>
T ListElement(EnvBinding& env, JaspelValue* v, size_t index, const char* member) {
    const JsValueType kind = ArgumentReader::Kind(env.Isolate(), v, false);
    const TypeInfo* element = TypeOf<T>();
    bool ok = (kind & element->mask) != JsValueType::Invalid;
    if (ok && kind == JsValueType::NativeObject && element->kind != TypeKind::Object) {
        if constexpr (requires { requires Translate<T>::kCopied; }) {
            // A copied value type travels as its bytes, not as a pooled object: its class id says what it is.
            ok = ArgumentReader::TypeId(env.Isolate(), v, false) == env.Types().GetTypeId(element);
        } else {
            HostObject o = PooledObject<ArgumentReader>(env, v, false);
            ok = o && element->IsAssignableFrom(o.Type());
        }
    }
    if (!ok) ThrowBadElement(kind, element, index, TypeOf<L>(), member);
    return Translate<T>::template Get<ArgumentReader>(env, v, false);
}

template <class L>
struct ScriptListReader {
    EnvBinding& env;
    L& list;
    const char* member;
    std::exception_ptr error;
    static bool Visit(void* context, JaspelValue*, JaspelValue* value) {
        auto* self = static_cast<ScriptListReader*>(context);
        try {
            self->list.push_back(
                ListElement<typename L::value_type, L>(self->env, value, self->list.size(), self->member));
            return true;
        } catch (...) {
            self->error = std::current_exception();
            return false;
        }
    }
};
}  // namespace detail

// A host list the host keeps: scripts get that very list; a script array gives a new one (each element checked);
// null is none.
template <class T>
struct Translate<std::shared_ptr<HostList<T>>> {
    using L = HostList<T>;
    static constexpr bool kNamesMember = true;
    template <class R>
    static std::shared_ptr<L> Get(EnvBinding& env, typename R::Value v, bool byRef) {
        return Read<R>(env, v, byRef, nullptr);
    }
    template <class R>
    static std::shared_ptr<L> Read(EnvBinding& env, typename R::Value v, bool byRef, const char* member) {
        const JsValueType kind = R::Kind(env.Isolate(), v, byRef);
        if (kind == JsValueType::NullOrUndefined) return nullptr;
        if (kind == JsValueType::NativeObject) {
            HostObject o = detail::PooledObject<R>(env, v, byRef);
            if (!o) return nullptr;
            auto l = o.template As<L>();
            if (!l) HostObject::ThrowInvalidCast(o.Type(), TypeOf<L>());
            return l;
        }
        if constexpr (std::is_same_v<typename R::Value, JaspelValue*>) {
            if (kind == JsValueType::Array) {
                auto out = std::make_shared<L>();
                detail::ScriptListReader<L> reader{env, *out, member, nullptr};
                const char* error = nullptr;
                int32_t errorLen = 0;
                const int32_t rc = VisitObjectEntries(env.Isolate(), v, byRef, &detail::ScriptListReader<L>::Visit,
                                                      &reader, &error, &errorLen);
                if (reader.error) std::rethrow_exception(reader.error);
                if (rc < 0) detail::ThrowMapScriptError(error, errorLen, TypeOf<L>(), member);
                if (rc > 0) return out;
            }
        }
        detail::ThrowBadMap(kind, TypeOf<L>(), member);
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const std::shared_ptr<L>& p) {
        detail::PushHostObject<W>(env, t, HostObject::Ref(p));
    }
};

template <class T>
struct Translate<HostList<T>> : detail::CopiedContainer<HostList<T>> {};

namespace detail {
template <class T, class = void>
struct IsDeclaredStruct : std::false_type {};
template <class T>
struct IsDeclaredStruct<T, std::enable_if_t<HasTraits<T>::value>>
    : std::bool_constant<HostTypeTraits<T>::kKind == TypeKind::ValueStruct> {};
}  // namespace detail

// Value structs: boxed copies behind a new handle each time they cross; copied value types travel
// as their bytes (a script object of another class is a bad cast, never a read of its bytes).
template <class T>
struct Translate<T, std::enable_if_t<detail::IsDeclaredStruct<T>::value>> {
    static constexpr bool kCopied = HostTypeTraits<T>::kBlittable;
    template <class R>
    static T Get(EnvBinding& env, typename R::Value v, bool byRef) {
        if constexpr (kCopied) static_assert(std::is_trivially_copyable_v<T>, "copied value types are plain bytes");
        T zero;
        std::memset(static_cast<void*>(&zero), 0, sizeof(T));
        if (R::Kind(env.Isolate(), v, byRef) != JsValueType::NativeObject) return kCopied ? zero : T{};
        if constexpr (kCopied) {
            intptr_t bytes = R::NativeObject(env.Isolate(), v, byRef);
            if (!bytes) return zero;
            int32_t classId = R::TypeId(env.Isolate(), v, byRef);
            if (classId != env.Types().GetTypeId(TypeOf<T>()))
                HostObject::ThrowInvalidCast(env.Types().FindType(classId), TypeOf<T>());
            T out;
            std::memcpy(static_cast<void*>(&out), reinterpret_cast<const void*>(bytes), sizeof(T));
            return out;
        } else {
            HostObject o = detail::PooledObject<R>(env, v, byRef);
            if (!o) return T{};
            return o.template Unbox<T>();
        }
    }
    template <class W>
    static void Set(EnvBinding& env, typename W::Target t, const T& v) {
        if constexpr (kCopied) {
            W::NativeObject(env.Isolate(), t, env.Types().GetTypeId(TypeOf<T>()), reinterpret_cast<intptr_t>(&v));
        } else {
            detail::PushHostObject<W>(env, t, env.Pool().BoxValue(v));
        }
    }
};

// ---- the object translator ----

template <class R>
HostObject Translate<HostObject>::Get(EnvBinding& env, typename R::Value v, bool byRef) {
    JaspelIsolate* iso = env.Isolate();
    switch (R::Kind(iso, v, byRef)) {
        case JsValueType::BigInt: return HostObject::Box<int64_t>(R::BigInt(iso, v, byRef));
        case JsValueType::Number: return HostObject::Box<double>(R::Number(iso, v, byRef));
        case JsValueType::String: {
            auto s = R::String(iso, v, byRef);
            return s ? HostObject::Box<std::string>(std::move(*s)) : HostObject();
        }
        case JsValueType::Boolean: return HostObject::Box<bool>(R::Boolean(iso, v, byRef));
        case JsValueType::JsObject: return HostObject::Ref(Translate<std::shared_ptr<JSObject>>::Get<R>(env, v, byRef));
        case JsValueType::Function:
            return HostObject::Ref(Translate<std::shared_ptr<GenericDelegate>>::Get<R>(env, v, byRef));
        case JsValueType::Date: return HostObject::Box<DateTime>(Translate<DateTime>::Get<R>(env, v, byRef));
        case JsValueType::ArrayBuffer:
            return HostObject::Ref(Translate<std::shared_ptr<ArrayBuffer>>::Get<R>(env, v, byRef));
        case JsValueType::NativeObject: {
            int32_t classId = R::TypeId(iso, v, byRef);
            const TypeInfo* t = classId >= 0 ? env.Types().FindType(classId) : nullptr;
            if (t && t->blittable) return detail::BoxBytes(t, reinterpret_cast<const void*>(R::NativeObject(iso, v, byRef)));
            HostObject o = detail::PooledObject<R>(env, v, byRef);
            if (auto typed = o.As<TypedValue>()) return typed->Target();
            return o;
        }
        default: return {};
    }
}

template <class W>
void Translate<HostObject>::Set(EnvBinding& env, typename W::Target t, const HostObject& o) {
    JaspelIsolate* iso = env.Isolate();
    if (!o) return W::Null(iso, t);
    const void* p = o.Get();
    auto num = [&](auto tag) {
        using N = decltype(tag);
        W::Number(iso, t, static_cast<double>(*static_cast<const N*>(p)));
    };
    switch (o.Type()->kind) {
        case TypeKind::Bool: return W::Boolean(iso, t, *static_cast<const bool*>(p));
        case TypeKind::Char: return num(char16_t{});
        case TypeKind::SByte: return num(int8_t{});
        case TypeKind::Byte: return num(uint8_t{});
        case TypeKind::Int16: return num(int16_t{});
        case TypeKind::UInt16: return num(uint16_t{});
        case TypeKind::Int32: return num(int32_t{});
        case TypeKind::UInt32: return num(uint32_t{});
        case TypeKind::Double: return num(double{});
        case TypeKind::Float: return num(float{});
        case TypeKind::Int64: return W::BigInt(iso, t, *static_cast<const int64_t*>(p));
        case TypeKind::UInt64: return W::BigUInt(iso, t, *static_cast<const uint64_t*>(p));
        case TypeKind::String: return W::String(iso, t, *static_cast<const std::string*>(p));
        case TypeKind::DateTime: return Translate<DateTime>::Set<W>(env, t, *static_cast<const DateTime*>(p));
        case TypeKind::ArrayBuffer: return Translate<std::shared_ptr<ArrayBuffer>>::Set<W>(env, t, o.As<ArrayBuffer>());
        case TypeKind::JSObject: return Translate<std::shared_ptr<JSObject>>::Set<W>(env, t, o.As<JSObject>());
        case TypeKind::GenericDelegate:
            return Translate<std::shared_ptr<GenericDelegate>>::Set<W>(env, t, o.As<GenericDelegate>());
        case TypeKind::Enum: {
            // The box holds the enumeration; push its underlying integer.
            const TypeInfo* u = o.Type()->element;
            int64_t n = 0;
            switch (u->kind) {
                case TypeKind::SByte: n = *static_cast<const int8_t*>(p); break;
                case TypeKind::Byte: n = *static_cast<const uint8_t*>(p); break;
                case TypeKind::Int16: n = *static_cast<const int16_t*>(p); break;
                case TypeKind::UInt16: n = *static_cast<const uint16_t*>(p); break;
                case TypeKind::UInt32: n = *static_cast<const uint32_t*>(p); break;
                case TypeKind::Int64: return W::BigInt(iso, t, *static_cast<const int64_t*>(p));
                case TypeKind::UInt64: return W::BigUInt(iso, t, *static_cast<const uint64_t*>(p));
                default: n = *static_cast<const int32_t*>(p); break;
            }
            return W::Number(iso, t, static_cast<double>(n));
        }
        default: return detail::PushHostObject<W>(env, t, o);
    }
}


// ---- script functions called from the host ----

template <class R, class... A>
R GenericDelegate::Invoke(const A&... args) {
    std::shared_ptr<EnvBinding> env = env_.lock();
    if (!env || env->IsDisposed()) throw InvalidOperationException("JsEnv had disposed!");
    if (!fn_) throw NullReferenceException("null reference: the script function was closed");
    try {
        (Translate<std::remove_cvref_t<A>>::template Set<ArgumentPusher>(*env, fn_, args), ...);
    } catch (...) {
        ClearJSFunctionArguments(fn_);  // else they would lead the function's next call
        throw;
    }
    JaspelResult* result = InvokeJSFunction(fn_, !std::is_void_v<R>);
    if (!result) {
        int32_t len = 0;
        const char* text = GetFunctionLastExceptionInfo(fn_, &len);
        std::string message = text ? std::string(text, static_cast<size_t>(len)) : std::string();
        if (!detail::TakeReported(message)) env->LogException(message);
        throw ReportedJsException(message);
    }
    if constexpr (std::is_void_v<R>) {
        ResetResult(result);
    } else {
        struct Reset {
            JaspelResult* r;
            ~Reset() { ResetResult(r); }
        } reset{result};
        return Translate<R>::template Get<ResultReader>(*env, result, false);
    }
}

}  // namespace Jaspel
