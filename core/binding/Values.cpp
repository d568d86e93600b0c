/*
 * Turns decimal text into the 64-bit number wrappers; both factories share one parser, which
 * either consumes the whole text or throws.
 */
#include "core/binding/Values.h"

#include <charconv>
#include <stdexcept>

namespace Jaspel {
namespace {
template <class T>
T ParseDecimal(const std::string& text) {
    T value{};
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts no leading plus sign.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    // Parsing stops at the first unusable character, so "12x" yields 12 and is rejected by end !=
    // last.
    if (ec != std::errc() || end != last || first == last)
        throw std::invalid_argument("not a decimal integer: \"" + text + "\"");
    return value;
}
}  // namespace

std::shared_ptr<Int64Value> Int64Value::FromString(const std::string& text) {
    return std::make_shared<Int64Value>(ParseDecimal<int64_t>(text));
}

std::shared_ptr<UInt64Value> UInt64Value::FromString(const std::string& text) {
    return std::make_shared<UInt64Value>(ParseDecimal<uint64_t>(text));
}

}  // namespace Jaspel
