#pragma once
// A multicast event. Subscribers may be added and removed from any thread; raising calls a snapshot of them
// in subscription order, each call contained and logged, so one failing subscriber does not stop the rest.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/text/Utf8.h"

namespace Nubrex {

template <class... Args>
class MulticastEvent {
public:
  using Handler = std::function<void(Args...)>;

  explicit MulticastEvent(std::string name) : name_(std::move(name)) {}

  // Returns an id for Remove; an empty handler is not added (0).
  uint64_t Add(Handler handler) {
    if (!handler) return 0;
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    next->emplace_back(++lastId_, std::move(handler));
    list_ = std::move(next);
    return lastId_;
  }
  void Remove(uint64_t id) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>();
    for (const auto& entry : *list_)
      if (entry.first != id) next->push_back(entry);
    list_ = std::move(next);
  }
  // Replaces every subscriber by `handler` (an empty one clears the event).
  uint64_t Reset(Handler handler) {
    {
      std::lock_guard lock(mutex_);
      list_ = std::make_shared<List>();
    }
    return Add(std::move(handler));
  }
  bool HasSubscribers() const {
    std::lock_guard lock(mutex_);
    return !list_->empty();
  }
  void Raise(Args... args) const {
    std::shared_ptr<const List> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = list_;
    }
    for (const auto& entry : *snapshot) {
      try {
        entry.second(args...);
      } catch (const std::exception& e) {
        cp::engine::EngineLog::Exception(name_ + ": " + cp::text::ForLog(e.what()));
      } catch (...) {
        cp::engine::EngineLog::Exception(name_ + ": unknown exception");
      }
    }
  }

private:
  using List = std::vector<std::pair<uint64_t, Handler>>;
  std::string name_;
  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_ = std::make_shared<List>();
  uint64_t lastId_ = 0;
};

}  // namespace Nubrex
