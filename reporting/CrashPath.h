#pragma once
// What the synchronous crash path may use. The native crash thread asks its questions while another thread may
// have crashed holding any lock (the allocator's, the engine log's), so on that path nothing here takes a lock
// or allocates: fixed slots and atomics only. Adding and removing handlers happens on ordinary threads.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Reporting {

// Marks the calling thread while it writes one of crash reporting's own lines: the agent's log capture ignores
// what comes back through the log hooks, so no line of its own can start another one.
class OwnLine {
public:
  OwnLine() noexcept : outer_(active_) { active_ = true; }
  ~OwnLine() { active_ = outer_; }
  OwnLine(const OwnLine&) = delete;
  OwnLine& operator=(const OwnLine&) = delete;
  static bool Active() noexcept { return active_; }

private:
  bool outer_;
  static inline thread_local bool active_ = false;
};

// A small process-unique id of the calling thread (1, 2, ...), as the crash agent's thread list holds them.
int32_t ManagedThreadId() noexcept;

// The ids of the threads inside a synchronous crash callback; a thread may be in it more than once.
class ThreadIdSet {
public:
  // False when every slot is taken (the thread is then not kept out of the log capture).
  bool Add(int32_t id) noexcept;
  // Removes one occurrence.
  void Remove(int32_t id) noexcept;
  bool Contains(int32_t id) const noexcept;

private:
  std::array<std::atomic<int32_t>, 64> slots_{};
};

// A multicast event that a native thread raises without a lock or an allocation. Handlers are kept per
// identity: adding under an identity already present replaces that handler instead of adding a second one.
template <class Sig>
class CrashEvent;

template <class R, class... A>
class CrashEvent<R(A...)> {
public:
  using Handler = std::function<R(A...)>;
  static constexpr int kCapacity = 16;

  ~CrashEvent() {
    for (auto& s : slots_) delete s.fn.load();
    for (auto* h : retired_) delete h;
  }

  // False when kCapacity identities are already subscribed.
  bool Add(const void* identity, Handler handler) {
    std::lock_guard lock(mu_);
    auto* fresh = new Handler(std::move(handler));
    const int n = count_.load();
    for (int i = 0; i < n; ++i)
      if (slots_[i].identity == identity) return Replace(slots_[i], fresh), true;
    if (n == kCapacity) {
      delete fresh;
      return false;
    }
    slots_[n].identity = identity;
    slots_[n].fn.store(fresh);
    count_.store(n + 1);
    return true;
  }
  void Remove(const void* identity) {
    std::lock_guard lock(mu_);
    for (int i = 0; i < count_.load(); ++i)
      if (slots_[i].identity == identity) Replace(slots_[i], nullptr);
  }
  // Every identity goes, and its slot is free again.
  void Clear() {
    std::lock_guard lock(mu_);
    for (int i = 0; i < count_.load(); ++i) Replace(slots_[i], nullptr);
    count_.store(0);
    for (auto& s : slots_) s.identity = nullptr;
  }
  bool HasSubscriber() const noexcept {
    for (int i = 0; i < count_.load(); ++i)
      if (slots_[i].fn.load()) return true;
    return false;
  }
  int SubscriberCount() const noexcept {
    int live = 0;
    for (int i = 0; i < count_.load(); ++i) live += slots_[i].fn.load() != nullptr;
    return live;
  }
  // Calls `visit(handler)` for every handler in subscription order. Lock-free; never allocates.
  template <class F>
  void ForEach(F&& visit) const {
    raising_.fetch_add(1);
    struct Done {
      std::atomic<int>& r;
      ~Done() { r.fetch_sub(1); }
    } done{raising_};
    const int n = count_.load();
    for (int i = 0; i < n; ++i)
      if (const Handler* h = slots_[i].fn.load()) visit(*h);
  }

private:
  struct Slot {
    const void* identity = nullptr;
    std::atomic<Handler*> fn{nullptr};
  };
  // A handler that a raise may still be running is freed only once no raise is in progress.
  void Replace(Slot& slot, Handler* fresh) {
    if (Handler* old = slot.fn.exchange(fresh)) retired_.push_back(old);
    if (raising_.load() == 0) {
      for (auto* h : retired_) delete h;
      retired_.clear();
    }
  }

  std::array<Slot, kCapacity> slots_;
  std::atomic<int> count_{0};
  mutable std::atomic<int> raising_{0};
  std::mutex mu_;  // adders and removers only
  std::vector<Handler*> retired_;
};

// Lines written on the crash path wait here, in fixed slots, until a main-thread frame hands them to the log.
class DeferredLines {
public:
  static constexpr std::size_t kSlots = 32, kLength = 512;
  // Copies the text (cut at kLength - 1 bytes); false when every slot is full and the line is dropped.
  bool Push(int level, const char* text) noexcept;
  // Takes the waiting lines in the order they were written; main thread.
  std::vector<std::pair<int, std::string>> Drain();

private:
  struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being written, 2 ready
    uint64_t sequence = 0;
    int level = 0;
    char text[kLength];
  };
  std::array<Slot, kSlots> slots_{};
  std::atomic<uint64_t> next_{0};
};

}  // namespace Reporting
