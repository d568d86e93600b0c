#pragma once
// An event of the game-cloud clients: handlers are delegates, so a script can remove the one it added. Adding
// and removing replace the handler list whole; a raise calls a snapshot. Raise drops a handler's exception so
// that the notification that raised it ends normally; RaiseUnguarded lets it reach the bridge's dispatch.

#include <memory>
#include <mutex>
#include <vector>

#include "core/binding/Delegate.h"

namespace Nubrex {

template <class... A>
class ConnectorEvent {
public:
  using Handler = Jaspel::Delegate<void(A...)>;

  void Add(Handler h) {
    if (!h) return;
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    next->push_back(std::move(h));
    list_ = std::move(next);
  }
  // Removes the last handler equal to `h`.
  void Remove(const Handler& h) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    for (auto it = next->rbegin(); it != next->rend(); ++it)
      if (*it == h) {
        next->erase(std::next(it).base());
        break;
      }
    list_ = std::move(next);
  }
  bool HasSubscribers() const {
    std::lock_guard lock(mutex_);
    return !list_->empty();
  }
  void Raise(A... args) const {
    std::shared_ptr<const List> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = list_;
    }
    for (const auto& h : *snapshot) {
      try {
        h(args...);
      } catch (...) {
        // a subscriber's fault stays with the subscriber
      }
    }
  }

  void RaiseUnguarded(A... args) const {
    std::shared_ptr<const List> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = list_;
    }
    for (const auto& h : *snapshot) h(args...);
  }

private:
  using List = std::vector<Handler>;
  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_ = std::make_shared<List>();
};

}  // namespace Nubrex
