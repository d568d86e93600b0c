/*
 * Numbers each object from an atomic counter that starts at 1.
 */
#include "platform/engine/Object.h"

#include <atomic>

namespace cp::engine {

namespace {
std::atomic<std::uint64_t> gNextId{1};
}

Object::Object() : id_(gNextId.fetch_add(1)) {}

}  // namespace cp::engine
