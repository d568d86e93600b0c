#pragma once
// Routines: C++20 coroutines driven by the frame loop, started with Component::StartRoutine.
//   Routine Blink(Component* self) { co_await NextFrame{}; co_await WaitForSeconds{1}; ... }
// Waits: NextFrame (the next frame's routine step), WaitForSeconds (scaled time), WaitForRealtime (real time),
// WaitForEndOfFrame (this frame's end-of-frame step), an AsyncOperation (until done).
// A routine runs synchronously up to its first wait inside StartRoutine; resumes happen in the frame's routine
// step (end-of-frame waits in the end-of-frame step). An exception leaving a routine is logged and ends it.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace cp::engine {

class AsyncOperation;
using RoutineId = std::uint64_t;

struct RoutineWait {
  enum class Kind { None, NextFrame, ScaledSeconds, Realtime, EndOfFrame, Operation };
  Kind kind = Kind::None;
  double seconds = 0;  // relative, turned into a deadline when the routine suspends
  std::shared_ptr<AsyncOperation> op;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  Handle h_;
};

// The handle of a started routine as scripts hold it: the component the routine runs on stops it by this handle.
class Coroutine {
 public:
  explicit Coroutine(RoutineId id) : id_(id) {}
  RoutineId Id() const { return id_; }

 private:
  RoutineId id_;
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame {
  auto operator co_await() const { return detail::WaitAwaiter{{RoutineWait::Kind::NextFrame, 0, nullptr}}; }
};
struct WaitForSeconds {
  double seconds;
  auto operator co_await() const {
    return detail::WaitAwaiter{{RoutineWait::Kind::ScaledSeconds, seconds, nullptr}};
  }
};
struct WaitForRealtime {
  double seconds;
  auto operator co_await() const { return detail::WaitAwaiter{{RoutineWait::Kind::Realtime, seconds, nullptr}}; }
};
struct WaitForEndOfFrame {
  auto operator co_await() const { return detail::WaitAwaiter{{RoutineWait::Kind::EndOfFrame, 0, nullptr}}; }
};
inline detail::WaitAwaiter operator co_await(std::shared_ptr<AsyncOperation> op) {
  return detail::WaitAwaiter{{RoutineWait::Kind::Operation, 0, std::move(op)}};
}

}  // namespace cp::engine
