#pragma once
// The bytes the engine library holds outside its GC heap (array elements, object slots, ArrayBuffer contents,
// string characters, its own tables), counted so the script heap limit covers them too. The library's imports of
// the C allocator are pointed at counting wrappers once, at start (x86-64 ELF; elsewhere nothing is counted).
#include <cstddef>
#include <cstdint>
#include <thread>

struct JSContext;

namespace cp::jaspel::heap {

// Installs the wrappers; false when the library's imports could not be found (the count then stays 0).
bool Install();
// Bytes counted now (never below 0).
std::uint64_t MallocBytes();
// The limit on the GC heap and the counted bytes together (0: none). Large allocations fail against it only on
// the thread of `cx` and outside a collection; other threads' allocations are only counted.
void SetLimit(std::uint64_t bytes, JSContext* cx);
std::uint64_t Limit();
// True once an allocation went over the limit since the last call: the engine thread should collect, then fail
// the running script when it is still over.
bool TakeOverLimit();

// An allocation of at least this size over the limit fails at once; smaller ones succeed, are counted and stop
// the script at its next interrupt check.
inline constexpr std::size_t kFailAtOnceBytes = 16 * 1024;

}  // namespace cp::jaspel::heap
