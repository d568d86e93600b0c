/*
 * Runs queued tasks on a fixed set of threads, started in submission order. Submit wakes one
 * worker through cv_; Loop runs the task unlocked, then signals idle_, where Drain and Shutdown
 * wait. A task must not call Drain: its own busy_ count would block it.
 */
#include "platform/engine/WorkerPool.h"

#include <exception>
#include <string>

#include "platform/engine/Log.h"

namespace cp::engine {

WorkerPool::WorkerPool(unsigned threads) {
  if (threads == 0) threads = 1;
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mu_);
    // Set under the lock, so a worker about to sleep cannot miss the wake-up.
    stop_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> task) {
  if (!task) return;
  {
    std::lock_guard lock(mu_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
}

void WorkerPool::Drain() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return tasks_.empty() && busy_ == 0; });
}

bool WorkerPool::Shutdown(std::chrono::milliseconds wait) {
  std::deque<std::function<void()>> dropped;
  std::unique_lock lock(mu_);
  dropped.swap(tasks_);
  epoch_.fetch_add(1, std::memory_order_acq_rel);
  // Unlocked first because a capture's destructor may call Submit, which takes mu_.
  lock.unlock();
  dropped.clear();  // their captures go here, on the caller's thread
  idle_.notify_all();
  lock.lock();
  return idle_.wait_for(lock, wait, [this] { return tasks_.empty() && busy_ == 0; });
}

void WorkerPool::Loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopping, and nothing left to do
      task = std::move(tasks_.front());
      tasks_.pop_front();
      // Counted in the same locked step as the pop, or Drain could see an empty queue and busy_ 0
      // with a task in hand.
      ++busy_;
    }
    try {
      task();
    } catch (const std::exception& e) {
      EngineLog::Exception(std::string("Worker task: ") + e.what());
    } catch (...) {
      EngineLog::Exception("Worker task: unknown exception");
    }
    task = nullptr;  // its captures go before Drain can return
    {
      std::lock_guard lock(mu_);
      --busy_;
    }
    idle_.notify_all();
  }
}

}  // namespace cp::engine
