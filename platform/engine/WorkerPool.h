#pragma once
// A small fixed pool of worker threads for bounded work (file I/O, hashing). Tasks must not touch scene objects:
// they post results to the main thread with Engine::Post. A task's exception is logged as an engine exception.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cp::engine {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads = 4);
  // Finishes the queued tasks, then joins.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(std::function<void()> task);
  // Blocks until every task submitted so far has finished.
  void Drain();
  // The end of a run: tasks not yet started are dropped (destroyed on the calling thread, never run), and the
  // running ones are waited for at most `wait`. True when none is left running. The pool stays usable.
  bool Shutdown(std::chrono::milliseconds wait);
  // Counts the Shutdowns: a task that works through a queue of its own stops when this moves on.
  std::uint64_t Epoch() const { return epoch_.load(std::memory_order_acquire); }

 private:
  void Loop();
  std::mutex mu_;
  std::condition_variable cv_, idle_;
  std::deque<std::function<void()>> tasks_;
  unsigned busy_ = 0;
  bool stop_ = false;
  std::atomic<std::uint64_t> epoch_{0};
  std::vector<std::thread> threads_;
};

}  // namespace cp::engine
