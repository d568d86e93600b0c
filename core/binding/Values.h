#pragma once
// Host types that cross the boundary by a kind of their own: dates, byte buffers, and the typed
// number wrappers with which scripts force a host number type.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/HostObject.h"

namespace Jaspel {

// A script Date: milliseconds since 1970-01-01 00:00, no time-zone conversion.
using DateTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;
template <>
struct BuiltinType<DateTime> {
    static constexpr const char* kName = "DateTime";
    static constexpr TypeKind kKind = TypeKind::DateTime;
};

// Bytes of a script ArrayBuffer; the host passes it by shared pointer like any object. Only the
// first `Count` bytes cross to scripts.
struct ArrayBuffer {
    ArrayBuffer() = default;
    explicit ArrayBuffer(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)), Count(static_cast<int32_t>(Bytes.size())) {}
    ArrayBuffer(std::vector<uint8_t> bytes, int32_t count) : Bytes(std::move(bytes)), Count(count) {}
    std::vector<uint8_t> Bytes;
    int32_t Count = 0;
};
template <>
struct BuiltinType<ArrayBuffer> {
    static constexpr const char* kName = "Jaspel.ArrayBuffer";
    static constexpr TypeKind kKind = TypeKind::ArrayBuffer;
};

// A host number of a fixed type made by a script (new Jaspel.Int32Value(5)), so that an overload
// taking exactly that type is chosen.
class TypedValue {
public:
    virtual ~TypedValue() = default;
    virtual HostObject Target() const = 0;  // the number, boxed as its own type
};

template <class T>
class Any : public TypedValue {
public:
    explicit Any(T value) : value_(value) {}
    HostObject Target() const override { return HostObject::Box<T>(value_); }
    T Value() const { return value_; }

private:
    T value_;
};

class ByteValue : public Any<uint8_t> { using Any::Any; };
class SByteValue : public Any<int8_t> { using Any::Any; };
class CharValue : public Any<char16_t> { using Any::Any; };
class Int16Value : public Any<int16_t> { using Any::Any; };
class UInt16Value : public Any<uint16_t> { using Any::Any; };
class Int32Value : public Any<int32_t> { using Any::Any; };
class UInt32Value : public Any<uint32_t> { using Any::Any; };
class FloatValue : public Any<float> { using Any::Any; };
class DoubleValue : public Any<double> { using Any::Any; };
class Int64Value : public Any<int64_t> {
public:
    using Any::Any;
    // A decimal text (optionally signed); anything else, or out of range, is an argument error.
    static std::shared_ptr<Int64Value> FromString(const std::string& text);
};
class UInt64Value : public Any<uint64_t> {
public:
    using Any::Any;
    static std::shared_ptr<UInt64Value> FromString(const std::string& text);
};

}  // namespace Jaspel

JASPEL_INTERFACE(Jaspel::TypedValue, "Jaspel.TypedValue");
JASPEL_CLASS(Jaspel::ByteValue, "Jaspel.ByteValue", Jaspel::TypedValue);
JASPEL_CLASS(Jaspel::SByteValue, "Jaspel.SByteValue", Jaspel::TypedValue);
JASPEL_CLASS(Jaspel::CharValue, "Jaspel.CharValue", Jaspel::TypedValue);
JASPEL_CLASS(Jaspel::Int16Value, "Jaspel.Int16Value", Jaspel::TypedValue);
JASPEL_CLASS(Jaspel::UInt16Value, "Jaspel.UInt16Value", Jaspel::TypedValue);
JASPEL_CLASS(Jaspel::Int32Value, "Jaspel.Int32Value", Jaspel::TypedValue);
JASPEL_CLASS(Jaspel::UInt32Value, "Jaspel.UInt32Value", Jaspel::TypedValue);
JASPEL_CLASS(Jaspel::Int64Value, "Jaspel.Int64Value", Jaspel::TypedValue);
JASPEL_CLASS(Jaspel::UInt64Value, "Jaspel.UInt64Value", Jaspel::TypedValue);
JASPEL_CLASS(Jaspel::FloatValue, "Jaspel.FloatValue", Jaspel::TypedValue);
JASPEL_CLASS(Jaspel::DoubleValue, "Jaspel.DoubleValue", Jaspel::TypedValue);
