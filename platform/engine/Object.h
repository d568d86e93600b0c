#pragma once
// Base of scene objects and components. The engine owns every live object; code outside the scene keeps a
// Ref<T>, which turns empty once the object is destroyed (a destroyed object compares as gone).
#include <cstdint>
#include <memory>

namespace cp::engine {

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object();
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // True once the engine has destroyed the object (after its OnDestroy).
  bool IsDestroyed() const { return destroyed_; }
  // Unique per process, never reused.
  std::uint64_t InstanceId() const { return id_; }

 private:
  friend class Engine;
  friend class Scenode;
  std::uint64_t id_;
  bool destroyed_ = false;
  bool destroyPending_ = false;
  bool destroying_ = false;  // its destroy hooks are running: a nested destroy of it is a no-op
};

// Weak handle to an engine object. Copyable; Get() is null once the object is destroyed, and it never
// dangles once the object is freed. References between scene objects are Ref<T>, never raw pointers.
// Dereference on the main thread only.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // An object the engine does not own (never added to a scene) gives an empty handle.
  Ref(T* p) {
    if (p)
      if (auto s = static_cast<const Object*>(p)->weak_from_this().lock()) {
        w_ = s;
        p_ = p;
      }
  }
  // Only the control block is read (no reference count taken): a main-thread read is cheap.
  T* Get() const { return p_ && !w_.expired() && !static_cast<const Object*>(p_)->IsDestroyed() ? p_ : nullptr; }
  T* operator->() const { return Get(); }
  operator T*() const { return Get(); }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
  // An exact match for a plain pointer: else the built-in pointer comparison ties with the one above.
  friend bool operator==(const Ref& a, T* b) { return a.Get() == b; }

 private:
  std::weak_ptr<const Object> w_;
  T* p_ = nullptr;
};

// Null-safe liveness test for a raw pointer that may point at a destroyed (but not yet freed) object.
inline bool Alive(const Object* o) { return o && !o->IsDestroyed(); }
template <class T>
bool Alive(const Ref<T>& r) {
  return r.Get() != nullptr;
}

}  // namespace cp::engine
