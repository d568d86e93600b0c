/*
 * Builds the script error text for host exceptions and remembers, per thread, the last text raised
 * from an already reported script failure, so that TakeReported can recognise it when it comes
 * back.
 */
#include "core/binding/Errors.h"

#include <typeinfo>

#include "core/binding/HostType.h"
#include "core/binding/StackTrace.h"
#include "platform/engine/Log.h"

namespace Jaspel {

std::string HostExceptionText(const std::string& prefix, const std::exception& e) {
    return prefix + e.what() + ",stack:" + detail::DemangledName(typeid(e)) + ExceptionStack(e);
}

namespace detail {
namespace {
thread_local std::string tReported;
}  // namespace

std::string RaisedText(const std::string& prefix, const std::exception& e, const std::string& stack) {
    std::string text = prefix + cp::engine::CapText(e.what(), kMaxRaisedMessageBytes) + ",stack:" + stack;
    if (dynamic_cast<const ReportedJsException*>(&e)) tReported = text;
    else tReported.clear();
    return text;
}

// The match is a substring search, so text added around the remembered message does no harm; the
// memory is cleared whatever the outcome.
bool TakeReported(const std::string& failure) {
    const bool same = !tReported.empty() && failure.find(tReported) != std::string::npos;
    tReported.clear();
    return same;
}
}  // namespace detail

}  // namespace Jaspel
