// Counts the allocations the tests of this program make while a counter is on (see alloc_counter.h).
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool t_counting = false;
thread_local long t_count = 0;
}  // namespace

namespace cptest {
AllocationCounter::AllocationCounter() : start_(t_count) { t_counting = true; }
AllocationCounter::~AllocationCounter() { t_counting = false; }
long AllocationCounter::Count() const { return t_count - start_; }
}  // namespace cptest

void* operator new(std::size_t n) {
    if (t_counting) ++t_count;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
