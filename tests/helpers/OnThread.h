#pragma once
// A test's second party (a debugger, a client) on a thread of its own.
#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace cp::testing {

// Runs `f` on a new thread; the future holds its result or its exception. `f` goes through std::function, so a
// program makes the future and thread machinery once per result type, not once per lambda (eighty lambdas made a
// fifth of the debugger tests' object code).
template <typename F>
auto OnThread(F&& f) {
  using R = std::invoke_result_t<std::decay_t<F>&>;
  return std::async(std::launch::async, std::function<R()>(std::forward<F>(f)));
}

}  // namespace cp::testing
