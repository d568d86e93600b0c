/*
 * Runs queued function and id pairs one at a time on a single detached thread. IssuePluginEvent
 * starts the thread if needed, queues the pair and wakes Run, while Flush waits until the queue is
 * empty and nothing is running.
 */
#include "platform/engine/RenderThread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace cp::engine {
namespace {

struct State {
  std::mutex mu;
  std::condition_variable wake, idle;
  std::deque<std::pair<RenderEventFunc, int>> queue;
  bool busy = false;
  std::thread::id id;
  bool started = false;
};

State& S() {
  static State* s = new State;  // never destroyed: the thread outlives static destruction
  return *s;
}

void Run() {
  auto& s = S();
  std::unique_lock lock(s.mu);
  for (;;) {
    s.wake.wait(lock, [&] { return !s.queue.empty(); });
    auto [fn, id] = s.queue.front();
    s.queue.pop_front();
    s.busy = true;
    // The lock is released during the call, so fn may issue further events; `busy` keeps Flush
    // waiting meanwhile.
    lock.unlock();
    fn(id);
    lock.lock();
    s.busy = false;
    if (s.queue.empty()) s.idle.notify_all();
  }
}

// The caller holds the mutex, so the new thread cannot read the state before `id` and `started`
// are set.
void EnsureStarted(State& s) {
  if (s.started) return;
  std::thread t(Run);
  s.id = t.get_id();
  t.detach();
  s.started = true;
}

}  // namespace

void RenderThread::IssuePluginEvent(RenderEventFunc fn, int eventId) {
  if (!fn) return;
  auto& s = S();
  std::lock_guard lock(s.mu);
  EnsureStarted(s);
  s.queue.emplace_back(fn, eventId);
  s.wake.notify_one();
}

// Must not be called from an event function: `busy` stays true until that function returns.
void RenderThread::Flush() {
  auto& s = S();
  std::unique_lock lock(s.mu);
  s.idle.wait(lock, [&] { return s.queue.empty() && !s.busy; });
}

std::thread::id RenderThread::Id() {
  auto& s = S();
  std::lock_guard lock(s.mu);
  EnsureStarted(s);
  return s.id;
}

}  // namespace cp::engine
