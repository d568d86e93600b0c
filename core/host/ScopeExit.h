#pragma once
// Runs a function when the scope ends, also when it ends by an exception (destroy hooks clear their callbacks
// even when the script's hook throws).
#include <utility>

namespace VozIrarozari {

template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F f_;
};

}  // namespace VozIrarozari
