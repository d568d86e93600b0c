#pragma once
// Lazy process-wide services. The first call of Instance() creates T once, even when many threads ask at the same
// moment; later calls never lock. The instance lives until the process ends (tests may forget it between tests).
// A constructor that throws leaves the singleton empty, and the next call tries again.
#include <atomic>
#include <mutex>

namespace VozIrarozari {

template <class T>
class Singleton {
 public:
  static T& Instance() {
    T* p = instance_.load(std::memory_order_acquire);
    if (!p) {
      std::lock_guard lock(objlock_);
      p = instance_.load(std::memory_order_relaxed);
      if (!p) {
        p = new T();  // never deleted: services outlive every caller
        made_.store(p, std::memory_order_relaxed);
        instance_.store(p, std::memory_order_release);
      }
    }
    return *p;
  }

  // Creates the real instance if needed, then puts `mock` in its place (the caller keeps `mock` alive).
  static void MockInstance(T* mock) {
    Instance();
    std::lock_guard lock(objlock_);
    instance_.store(mock, std::memory_order_release);
  }

  // For tests between two tests: deletes the real instance (a mock stays the caller's) and forgets both, so the
  // next Instance() makes a new one. No other thread may be using the singleton.
  static void ForgetInstance() {
    std::lock_guard lock(objlock_);
    instance_.store(nullptr, std::memory_order_release);
    delete made_.exchange(nullptr, std::memory_order_relaxed);
  }

 protected:
  Singleton() = default;

 private:
  static inline std::atomic<T*> instance_{nullptr};
  static inline std::atomic<T*> made_{nullptr};  // the real instance, kept after a mock replaces it
  static inline std::mutex objlock_;
};

// Like Singleton, but T's Init() runs after construction and before any caller can see the instance.
template <class T>
class SingletonBase {
 public:
  static T& Inst() {
    T* p = instance_.load(std::memory_order_acquire);
    if (!p) {
      std::lock_guard lock(lockHelper_);
      p = instance_.load(std::memory_order_relaxed);
      if (!p) {
        auto* made = new T();
        try {
          static_cast<SingletonBase*>(made)->Init();
        } catch (...) {
          delete made;
          throw;
        }
        p = made;
        instance_.store(p, std::memory_order_release);
      }
    }
    return *p;
  }

  // Drops the instance; the next Inst makes and initialises a new one. No use of the old one may be under way.
  static void ForgetInstance() {
    std::lock_guard lock(lockHelper_);
    delete instance_.exchange(nullptr, std::memory_order_acq_rel);
  }

  virtual ~SingletonBase() = default;
  virtual void Init() {}

 protected:
  SingletonBase() = default;

 private:
  static inline std::atomic<T*> instance_{nullptr};
  static inline std::mutex lockHelper_;
};

}  // namespace VozIrarozari
