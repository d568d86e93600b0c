// Counting replacement of the global allocator (see Allocations.h).
#include "bench/Allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Counts calls to the plain operator new in one process-wide relaxed atomic, so a caller measures
// a stretch of code by subtracting two readings; frees leave the count unchanged.
std::atomic<long> g_allocations{0};
}

long bench::AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhaustion here.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
