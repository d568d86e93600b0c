/*
 * Reports a failed cast, writing "null" when there is no source type; `to` must not be null.
 */
#include "core/binding/HostObject.h"

namespace Jaspel {

void HostObject::ThrowInvalidCast(const TypeInfo* from, const TypeInfo* to) {
    throw InvalidCastException("invalid cast from " + (from ? from->name : std::string("null")) + " to " +
                               to->name);
}

}  // namespace Jaspel
