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

// Weak handle to an engine object. Copyable; Get() is null once the object is destroyed.
// Dereference on the main thread only.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // An object the engine does not own (never added to a scene) gives an empty handle.
  Ref(T* p) {
    if (p)
      if (auto s = static_cast<Object*>(p)->weak_from_this().lock()) w_ = std::static_pointer_cast<T>(s);
  }
  T* Get() const {
    auto s = w_.lock();
    return s && !s->IsDestroyed() ? s.get() : nullptr;
  }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }

 private:
  std::weak_ptr<T> w_;
};

// Null-safe liveness test for a raw pointer that may point at a destroyed (but not yet freed) object.
inline bool Alive(const Object* o) { return o && !o->IsDestroyed(); }

}  // namespace cp::engine
