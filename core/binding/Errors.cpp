#include "core/binding/Errors.h"

#include <typeinfo>

#include "core/binding/HostType.h"
#include "core/binding/StackTrace.h"

namespace Jaspel {

std::string HostExceptionText(const std::string& prefix, const std::exception& e) {
    return prefix + e.what() + ",stack:" + detail::DemangledName(typeid(e)) + ExceptionStack(e);
}

}  // namespace Jaspel
