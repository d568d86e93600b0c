#pragma once
// A multicast event of UI controls. Listeners run in the order they were added; each call is caught,
// so one failing listener is logged as an engine exception and the others still run. Listeners may
// add or remove listeners while the event runs; the change applies from the next invocation.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"

namespace cp::ui {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  using Id = std::uint64_t;

  Id AddListener(Listener fn) {
    listeners_.push_back({++nextId_, std::make_shared<const Listener>(std::move(fn))});
    return nextId_;
  }
  void RemoveListener(Id id) {
    std::erase_if(listeners_, [id](const auto& e) { return e.first == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int ListenerCount() const { return static_cast<int>(listeners_.size()); }

  void Invoke(Args... args) const {
    // The listeners as they were when it began, on a reused per-thread stack: an event raised every frame
    // does not allocate, a listener may raise events itself, and nothing of this event is touched once the
    // listeners run (one may destroy it).
    static thread_local std::vector<std::shared_ptr<const Listener>> stack;
    const size_t base = stack.size();
    for (const auto& e : listeners_) stack.push_back(e.second);
    const size_t end = stack.size();
    for (size_t i = base; i < end; ++i) {
      const auto fn = stack[i];
      try {
        if (*fn) (*fn)(args...);
      } catch (const std::exception& e) {
        cp::engine::EngineLog::Exception(std::string("UI event listener failed: ") + e.what());
      } catch (...) {
        cp::engine::EngineLog::Exception("UI event listener failed");
      }
    }
    stack.resize(base);
  }

 private:
  std::vector<std::pair<Id, std::shared_ptr<const Listener>>> listeners_;
  Id nextId_ = 0;
};

}  // namespace cp::ui
