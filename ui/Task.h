#pragma once
// Tasks of the UI helpers: C++20 coroutines that start at once, run on the main thread and continue there when
// what they await is done. Scripts get the task as a host object and never wait for it.
//   Task Fetch() { co_await NextFrameTask{}; co_await other; }
// A task that awaits a frame keeps itself alive until it ends; an exception leaving a task is an engine
// exception line (as an engine reports a faulted task nobody observed).
#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

#include "core/binding/HostType.h"

namespace VozIrarozari {

class Task {
 public:
  struct State {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;
  };
  struct promise_type {
    std::shared_ptr<State> state = std::make_shared<State>();
    Task get_return_object() { return Task(state); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct Finish {
        bool await_ready() noexcept { return false; }
        void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
          auto state = h.promise().state;
          h.destroy();
          state->done = true;
          for (auto w : std::exchange(state->waiters, {})) w.resume();
        }
        void await_resume() noexcept {}
      };
      return Finish{};
    }
    void return_void() {}
    void unhandled_exception();
  };

  Task() : state_(std::make_shared<State>()) { state_->done = true; }  // an already completed task
  bool IsCompleted() const { return state_->done; }

  auto operator co_await() const {
    struct Awaiter {
      std::shared_ptr<State> state;
      bool await_ready() const noexcept { return state->done; }
      void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
      void await_resume() const noexcept {}
    };
    return Awaiter{state_};
  }

 private:
  explicit Task(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

// Resumes the awaiting task at the engine's next main-thread queue step (the next frame when awaited from it).
struct NextFrameTask {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::Task, "System.Threading.Tasks.Task");
