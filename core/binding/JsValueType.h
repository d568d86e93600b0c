#pragma once
// Kinds of script values, as one bit each, and masks of the kinds a host type accepts.
#include <cstdint>

namespace Jaspel {

enum class JsValueType : int32_t {
    Invalid = 0,  // not asked yet
    NullOrUndefined = 1,
    BigInt = 2,
    Number = 4,
    String = 8,
    Boolean = 16,
    NativeObject = 32,  // a script object standing for a host object
    JsObject = 64,      // a plain script object
    Array = 128,
    Function = 256,
    Date = 512,
    ArrayBuffer = 1024,
    Unknow = 2048,
    Any = 2047,  // every kind below Unknow
};

constexpr JsValueType operator|(JsValueType a, JsValueType b) {
    return static_cast<JsValueType>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr JsValueType operator&(JsValueType a, JsValueType b) {
    return static_cast<JsValueType>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr JsValueType operator~(JsValueType a) { return static_cast<JsValueType>(~static_cast<int32_t>(a)); }
constexpr bool HasAny(JsValueType v, JsValueType bits) { return (v & bits) != JsValueType::Invalid; }
// True when `kind` has a bit that `mask` does not accept.
constexpr bool OutsideMask(JsValueType kind, JsValueType mask) { return HasAny(kind, ~mask); }

}  // namespace Jaspel
