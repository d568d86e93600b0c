// Types of the binding layer itself: script objects held by the host and the typed number wrappers.
#include "core/binding/Binder.h"
#include "core/binding/HostArrays.h"

using namespace Jaspel;
using namespace Jaspel::bind;

JASPEL_WRAP(Jaspel_JSObject_Wrap, JSObject) { return Class<JSObject>().noConstructor(); }

#define TYPED_VALUE_WRAP(NAME, T)                                                  \
    JASPEL_WRAP(Jaspel_##NAME##_Wrap, NAME) { return Class<NAME>().ctor<T>({arg("value")}); }
TYPED_VALUE_WRAP(ByteValue, uint8_t)
TYPED_VALUE_WRAP(SByteValue, int8_t)
TYPED_VALUE_WRAP(CharValue, char16_t)
TYPED_VALUE_WRAP(Int16Value, int16_t)
TYPED_VALUE_WRAP(UInt16Value, uint16_t)
TYPED_VALUE_WRAP(Int32Value, int32_t)
TYPED_VALUE_WRAP(UInt32Value, uint32_t)
TYPED_VALUE_WRAP(FloatValue, float)
TYPED_VALUE_WRAP(DoubleValue, double)
#undef TYPED_VALUE_WRAP

namespace {
// The 64-bit wrappers also take a decimal text, so scripts can name values beyond 2^53.
std::shared_ptr<Int64Value> Int64FromText(const std::string& text) { return Int64Value::FromString(text); }
std::shared_ptr<UInt64Value> UInt64FromText(const std::string& text) { return UInt64Value::FromString(text); }
}  // namespace

JASPEL_WRAP(Jaspel_Int64Value_Wrap, Int64Value) {
    return Class<Int64Value>().ctor<int64_t>({arg("value")}).method("FromString", &Int64FromText, {arg("text")});
}
JASPEL_WRAP(Jaspel_UInt64Value_Wrap, UInt64Value) {
    return Class<UInt64Value>().ctor<uint64_t>({arg("value")}).method("FromString", &UInt64FromText, {arg("text")});
}

JASPEL_WRAP(Jaspel_Type_Wrap, Type) { return Class<Type>().noConstructor().property("FullName", &Type::FullName); }
