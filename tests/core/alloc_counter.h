#pragma once
// Allocations made on this thread through operator new while a counter lives (the program replaces the global
// allocator with a counting one).
namespace cptest {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;
    long Count() const;

private:
    long start_;
};

}  // namespace cptest
