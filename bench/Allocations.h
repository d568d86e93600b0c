#pragma once
// Allocations per step, for the benchmark programs that report them. Allocations.cpp replaces the global
// operator new with one that counts, so a program using this header lists that file among its sources.
namespace bench {

long AllocationCount();

// The allocations one call of `f` makes, averaged over `calls` calls.
template <class F>
double AllocationsPer(long calls, F&& f) {
  const long before = AllocationCount();
  for (long i = 0; i < calls; ++i) f();
  return double(AllocationCount() - before) / double(calls);
}

}  // namespace bench
