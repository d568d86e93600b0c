#include "core/binding/Translate.h"

namespace Jaspel {

int64_t ArgumentReader::BigInt(JaspelIsolate* iso, Value v, bool byRef) {
    if (!ValueIsBigInt(iso, v, byRef)) throw InvalidCastException("expect a bigint");
    return GetBigIntFromValue(iso, v, byRef);
}

void ByRefWriter::JSObject(JaspelIsolate*, Target, JaspelObject*) { throw std::logic_error("not implemented yet"); }
void ByRefWriter::Function(JaspelIsolate*, Target, JaspelFunction*) { throw std::logic_error("not implemented yet"); }

namespace detail {

DateTime DateFromMs(double ms) {
    // A script date lies within +-8.64e15 ms; an invalid date (NaN) has no host value.
    if (!(ms >= -8.64e15 && ms <= 8.64e15)) throw std::invalid_argument("invalid date");
    return DateTime(std::chrono::milliseconds(static_cast<int64_t>(ms)));
}

void ThrowNoDelegateBridge(const TypeInfo* delegateType) {
    throw InvalidCastException("can not find delegate bridge for " + delegateType->name +
                               ", Please use JsEnv.UsingAction() Or JsEnv.UsingFunc() following the FAQ.");
}

}  // namespace detail
}  // namespace Jaspel
