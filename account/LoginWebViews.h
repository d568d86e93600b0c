#pragma once
// Web views and the invitation share of the login wrapper; the declarations live on LoginWrapper and
// AccountService (account/LoginWrapper.h). What the two web-view handlers share: a hand-over to the main thread
// that keeps the order in which results arrived, whichever thread each came on.
#include <deque>
#include <functional>
#include <mutex>

namespace VozIrarozari {

class ArrivalOrder {
 public:
  static ArrivalOrder& Instance();
  // On the main thread: runs `fn` after every result handed over before it. On another thread: queues `fn` and
  // asks the main thread to run it (at the latest on the next frame).
  void Run(std::function<void()> fn);

 private:
  void Drain();
  std::mutex mu_;
  std::deque<std::function<void()>> pending_;
};

}  // namespace VozIrarozari
