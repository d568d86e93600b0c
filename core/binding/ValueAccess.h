/*
 * Gives the translators one set of function names for moving values across the engine boundary,
 * whatever the place they come from or go to. A translator takes one of these structs as a
 * template argument, so the choice costs nothing at run time. Readers name their source type Value
 * and writers their destination type Target. The structs hold no state: the isolate and the handle
 * come with each call. A function added to one policy must be added to the others of its group if
 * shared translator code is to use it.
 */
#pragma once
// The ways values are read from and written to the engine, as compile-time policies that the
// translators are instantiated with: a call argument or a by-reference holder (ArgumentReader),
// the result of a script function (ResultReader); the current call's result (ResultWriter), a
// by-reference holder (ByRefWriter), the next argument of a pending script call (ArgumentPusher).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/binding/JsValueType.h"
#include "platform/jaspel/jaspel.h"
#include "platform/jaspel/jaspel_inline.h"

namespace Jaspel {

// Keeps null apart from empty text: a null pointer gives nullopt, a valid pointer with length 0
// gives "". The characters are copied, so the result does not depend on how long the engine keeps
// its buffer. A negative length is read as 0, since a cast to size_t would make it huge.
inline std::optional<std::string> TextOrNull(const char* p, int32_t len) {
    if (!p) return std::nullopt;
    return std::string(p, static_cast<size_t>(len < 0 ? 0 : len));
}

// Reads a call argument, or the content of a by-reference holder when byRef is true. The flag must
// match what the value really is, because nothing here checks it.
struct ArgumentReader {
    using Value = JaspelValue*;
    // The common kinds are read in place; by-reference holders and the rest through the library.
    static JsValueType Kind(JaspelIsolate* iso, Value v, bool byRef) {
        // The engine's number is cast without a check, so the JsValueType values must agree with
        // the engine's kinds.
        return static_cast<JsValueType>(byRef ? GetJsValueType(iso, v, true) : JaspelKindOf(iso, v));
    }
    static double Number(JaspelIsolate* iso, Value v, bool byRef) {
        return byRef ? GetNumberFromValue(iso, v, true) : JaspelNumberOf(iso, v);
    }
    // An int32 argument as itself; false for anything else (read it as a number).
    static bool Int32(Value v, bool byRef, int32_t& out) { return !byRef && JaspelInt32Of(v, &out); }
    static double Date(JaspelIsolate* iso, Value v, bool byRef) { return GetDateFromValue(iso, v, byRef); }
    static std::optional<std::string> String(JaspelIsolate* iso, Value v, bool byRef) {
        int32_t len = 0;
        // The engine gives the length separately, so text with embedded zero characters is kept
        // whole.
        const char* p = GetStringFromValue(iso, v, &len, byRef);
        return TextOrNull(p, len);
    }
    static bool Boolean(JaspelIsolate* iso, Value v, bool byRef) {
        return byRef ? GetBooleanFromValue(iso, v, true) : JaspelBooleanOf(iso, v);
    }
    // Arguments demand a real BigInt.
    static int64_t BigInt(JaspelIsolate* iso, Value v, bool byRef);
    static intptr_t NativeObject(JaspelIsolate* iso, Value v, bool byRef) { return GetObjectFromValue(iso, v, byRef); }
    // Callers read a negative result as no class, as the class lookup for type arguments does.
    static int32_t TypeId(JaspelIsolate* iso, Value v, bool byRef) { return GetTypeIdFromValue(iso, v, byRef); }
    static JaspelObject* JSObject(JaspelIsolate* iso, Value v, bool byRef) { return GetJSObjectFromValue(iso, v, byRef); }
    static JaspelFunction* Function(JaspelIsolate* iso, Value v, bool byRef) {
        return GetFunctionFromValue(iso, v, byRef);
    }
    // Returns a view of the engine's bytes, not a copy, so it must not be used after the buffer is
    // gone. A null pointer gives an empty view, which looks the same as a buffer of length 0.
    static std::string_view Buffer(JaspelIsolate* iso, Value v, bool byRef) {
        int32_t len = 0;
        const void* p = GetArrayBufferFromValue(iso, v, &len, byRef);
        return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(len)) : std::string_view();
    }
};

// Takes the same parameters as ArgumentReader so that one translator body compiles with either.
// The isolate and the flag are ignored, because a result is reached through its own handle and is
// never a holder. There is no Int32 shortcut here, so integers are read through Number.
struct ResultReader {
    using Value = JaspelResult*;
    static JsValueType Kind(JaspelIsolate*, Value v, bool) { return static_cast<JsValueType>(GetResultType(v)); }
    static double Number(JaspelIsolate*, Value v, bool) { return GetNumberFromResult(v); }
    static double Date(JaspelIsolate*, Value v, bool) { return GetDateFromResult(v); }
    static std::optional<std::string> String(JaspelIsolate*, Value v, bool) {
        int32_t len = 0;
        // The text is copied by TextOrNull before this returns, so the caller may keep it after
        // the result is reused.
        const char* p = GetStringFromResult(v, &len);
        return TextOrNull(p, len);
    }
    static bool Boolean(JaspelIsolate*, Value v, bool) { return GetBooleanFromResult(v); }
    static int64_t BigInt(JaspelIsolate*, Value v, bool) { return GetBigIntFromResult(v); }
    static intptr_t NativeObject(JaspelIsolate*, Value v, bool) { return GetObjectFromResult(v); }
    static int32_t TypeId(JaspelIsolate*, Value v, bool) { return GetTypeIdFromResult(v); }
    static JaspelObject* JSObject(JaspelIsolate*, Value v, bool) { return GetJSObjectFromResult(v); }
    static JaspelFunction* Function(JaspelIsolate*, Value v, bool) { return GetFunctionFromResult(v); }
    // As with arguments, this is a view without ownership: copy the bytes if they are needed after
    // the next use of the result.
    static std::string_view Buffer(JaspelIsolate*, Value v, bool) {
        int32_t len = 0;
        const void* p = GetArrayBufferFromResult(v, &len);
        return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(len)) : std::string_view();
    }
};

// The engine takes lengths as int32_t, so a text must be shorter than 2^31 bytes.
inline int32_t TextLength(std::string_view s) { return static_cast<int32_t>(s.size()); }

// Writes the return value of the current host call. The writers share their names and parameters,
// so a translator can be pointed at another destination without change.
struct ResultWriter {
    using Target = JaspelCallInfo*;
    // Primitives and the receiver itself are written in place.
    static void NativeObject(JaspelIsolate* iso, Target t, int32_t classId, intptr_t self) {
        // The class id tells the engine which script class the object belongs to, so it has to be
        // the one registered for the type of self.
        JaspelReturnObject(iso, t, classId, self);
    }
    static void JSObject(JaspelIsolate* iso, Target t, JaspelObject* o) { ReturnJSObject(iso, t, o); }
    static void Function(JaspelIsolate* iso, Target t, JaspelFunction* f) { ReturnFunction(iso, t, f); }
    static void Number(JaspelIsolate*, Target t, double d) { JaspelReturnNumber(t, d); }
    static void Int32(JaspelIsolate*, Target t, int32_t i) { JaspelReturnInt32(t, i); }
    // Pointer and length are passed together, as a string_view need not end with a zero character.
    static void String(JaspelIsolate* iso, Target t, std::string_view s) { ReturnString(iso, t, s.data(), TextLength(s)); }
    static void BigInt(JaspelIsolate* iso, Target t, int64_t v) { ReturnBigInt(iso, t, v); }
    // Unsigned values need their own call: 18446744073709551615 passed as int64_t would arrive as
    // -1.
    static void BigUInt(JaspelIsolate* iso, Target t, uint64_t v) { ReturnBigUInt(iso, t, v); }
    static void Boolean(JaspelIsolate*, Target t, bool b) { JaspelReturnBoolean(t, b); }
    static void Date(JaspelIsolate* iso, Target t, double ms) { ReturnDate(iso, t, ms); }
    static void Null(JaspelIsolate*, Target t) { JaspelReturnNull(t); }
    static void Buffer(JaspelIsolate* iso, Target t, const void* p, int32_t n) { ReturnArrayBuffer(iso, t, p, n); }
};

// Writes into the holder that a script passed for a by-reference parameter, so that the script
// sees the new value there.
struct ByRefWriter {
    using Target = JaspelValue*;
    static void NativeObject(JaspelIsolate* iso, Target t, int32_t classId, intptr_t self) {
        SetObjectToOutValue(iso, t, classId, self);
    }
    // Script objects and functions cannot be written into a holder.
    [[noreturn]] static void JSObject(JaspelIsolate*, Target, JaspelObject*);
    // Declared although it cannot succeed, so that translators which mention it still compile. As
    // it never returns, code after such a call is not reached.
    [[noreturn]] static void Function(JaspelIsolate*, Target, JaspelFunction*);
    static void Number(JaspelIsolate* iso, Target t, double d) { SetNumberToOutValue(iso, t, d); }
    // The holder has no separate integer form here. The value widens to double, which represents
    // every int32_t exactly.
    static void Int32(JaspelIsolate* iso, Target t, int32_t i) { SetNumberToOutValue(iso, t, i); }
    static void String(JaspelIsolate* iso, Target t, std::string_view s) {
        SetStringToOutValue(iso, t, s.data(), TextLength(s));
    }
    static void BigInt(JaspelIsolate* iso, Target t, int64_t v) { SetBigIntToOutValue(iso, t, v); }
    static void BigUInt(JaspelIsolate* iso, Target t, uint64_t v) { SetBigUIntToOutValue(iso, t, v); }
    static void Boolean(JaspelIsolate* iso, Target t, bool b) { SetBooleanToOutValue(iso, t, b); }
    static void Date(JaspelIsolate* iso, Target t, double ms) { SetDateToOutValue(iso, t, ms); }
    static void Null(JaspelIsolate* iso, Target t) { SetNullToOutValue(iso, t); }
    // The size is given in bytes as an int32_t, and the caller keeps ownership of the memory
    // behind p.
    static void Buffer(JaspelIsolate* iso, Target t, const void* p, int32_t n) { SetArrayBufferToOutValue(iso, t, p, n); }
};

// Adds one argument per call, so values must be pushed in the order of the script function's
// parameters. The isolate is not used, since the function handle is enough.
struct ArgumentPusher {
    using Target = JaspelFunction*;
    static void NativeObject(JaspelIsolate*, Target t, int32_t classId, intptr_t self) { PushObjectForJSFunction(t, classId, self); }
    static void JSObject(JaspelIsolate*, Target t, JaspelObject* o) { PushJSObjectForJSFunction(t, o); }
    static void Function(JaspelIsolate*, Target t, JaspelFunction* f) { PushJSFunctionForJSFunction(t, f); }
    static void Number(JaspelIsolate*, Target t, double d) { PushNumberForJSFunction(t, d); }
    // Pushed as a number like any other; the conversion from int32_t to double loses nothing.
    static void Int32(JaspelIsolate*, Target t, int32_t i) { PushNumberForJSFunction(t, i); }
    static void String(JaspelIsolate*, Target t, std::string_view s) { PushStringForJSFunction(t, s.data(), TextLength(s)); }
    static void BigInt(JaspelIsolate*, Target t, int64_t v) { PushBigIntForJSFunction(t, v); }
    static void BigUInt(JaspelIsolate*, Target t, uint64_t v) { PushBigUIntForJSFunction(t, v); }
    static void Boolean(JaspelIsolate*, Target t, bool b) { PushBooleanForJSFunction(t, b); }
    static void Date(JaspelIsolate*, Target t, double ms) { PushDateForJSFunction(t, ms); }
    // A null still takes up a position. Leaving it out would move the arguments after it one place
    // forward.
    static void Null(JaspelIsolate*, Target t) { PushNullForJSFunction(t); }
    static void Buffer(JaspelIsolate*, Target t, const void* p, int32_t n) { PushArrayBufferForJSFunction(t, p, n); }
};

}  // namespace Jaspel
