#pragma once
// Game-cloud service objects that the native library addresses by a 64-bit id, and the per-class tables of
// handlers that its by-name callbacks reach.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "cloud/codec/Result.h"

namespace Nubrex {

class QuadrinObject;

// The argument shapes a by-name callback can carry to its handler.
enum class HandlerShape { Text, Pointer, Int, Result, Bytes, IntBytes, ResultBytes };
inline constexpr std::size_t kHandlerShapeCount = 7;

struct HandlerCall {
  const std::string* text = nullptr;
  const void* pointer = nullptr;
  int32_t value = 0;
  const ::Nubrex::Result* result = nullptr;
  const ::Nubrex::Bytes* bytes = nullptr;
};

// Handlers of one class by exact name and shape; a lookup that misses goes on to the base class's table.
// A class declares its table in its Handlers() override:
//   static const QuadrinHandlerTable table =
//       QuadrinHandlerTable(&Base::Handlers()).On("OnData", &Self::OnData);
class QuadrinHandlerTable {
public:
  using Invoker = std::function<void(QuadrinObject&, const HandlerCall&)>;

  explicit QuadrinHandlerTable(const QuadrinHandlerTable* base = nullptr) : base_(base) {}

  template <class T>
  QuadrinHandlerTable& On(std::string name, void (T::*m)(const std::string&)) {
    return Add(std::move(name), HandlerShape::Text,
               [m](QuadrinObject& o, const HandlerCall& c) { (static_cast<T&>(o).*m)(*c.text); });
  }
  template <class T>
  QuadrinHandlerTable& On(std::string name, void (T::*m)(const void*)) {
    return Add(std::move(name), HandlerShape::Pointer,
               [m](QuadrinObject& o, const HandlerCall& c) { (static_cast<T&>(o).*m)(c.pointer); });
  }
  template <class T>
  QuadrinHandlerTable& On(std::string name, void (T::*m)(int32_t)) {
    return Add(std::move(name), HandlerShape::Int,
               [m](QuadrinObject& o, const HandlerCall& c) { (static_cast<T&>(o).*m)(c.value); });
  }
  template <class T>
  QuadrinHandlerTable& On(std::string name, void (T::*m)(const ::Nubrex::Result&)) {
    return Add(std::move(name), HandlerShape::Result,
               [m](QuadrinObject& o, const HandlerCall& c) { (static_cast<T&>(o).*m)(*c.result); });
  }
  template <class T>
  QuadrinHandlerTable& On(std::string name, void (T::*m)(const ::Nubrex::Bytes&)) {
    return Add(std::move(name), HandlerShape::Bytes,
               [m](QuadrinObject& o, const HandlerCall& c) { (static_cast<T&>(o).*m)(*c.bytes); });
  }
  template <class T>
  QuadrinHandlerTable& On(std::string name, void (T::*m)(int32_t, const ::Nubrex::Bytes&)) {
    return Add(std::move(name), HandlerShape::IntBytes,
               [m](QuadrinObject& o, const HandlerCall& c) { (static_cast<T&>(o).*m)(c.value, *c.bytes); });
  }
  template <class T>
  QuadrinHandlerTable& On(std::string name, void (T::*m)(const ::Nubrex::Result&, const ::Nubrex::Bytes&)) {
    return Add(std::move(name), HandlerShape::ResultBytes,
               [m](QuadrinObject& o, const HandlerCall& c) { (static_cast<T&>(o).*m)(*c.result, *c.bytes); });
  }

  // Null when neither this class nor a base has a handler of that exact name and shape.
  const Invoker* Find(std::string_view name, HandlerShape shape) const;

private:
  QuadrinHandlerTable& Add(std::string name, HandlerShape shape, Invoker invoker);

  std::map<std::string, std::array<Invoker, kHandlerShapeCount>, std::less<>> entries_;
  const QuadrinHandlerTable* base_;
};

// Base of every game-cloud service object. Create objects with New<T>(...), which registers them once they
// are owned: a reflectible object gets the next free id and enters the manager's id table; an object that
// accepts updates joins the manager's per-frame list. The manager keeps a reference until the object is
// removed; Destroy() only marks it, and the manager drops it at its next per-frame update. Main thread only.
class QuadrinObject : public std::enable_shared_from_this<QuadrinObject> {
public:
  uint64_t ObjectId = 0;        // 0 for objects that take no id
  bool AcceptActorlet = false;  // updated every frame; receives pause, quit and disable
  bool Reflectible = true;      // has an id and can be reached by callbacks
  float UpdateTimeLeft = -1;    // time-out countdown in seconds; <= 0: none
  bool Removable = false;       // marked for removal at the manager's next update

  virtual ~QuadrinObject() = default;
  QuadrinObject(const QuadrinObject&) = delete;
  QuadrinObject& operator=(const QuadrinObject&) = delete;

  template <class T, class... A>
  static std::shared_ptr<T> New(A&&... args) {
    auto object = std::make_shared<T>(std::forward<A>(args)...);
    object->Register();
    return object;
  }

  // Sets both flags, clears the countdown and registers again (a reflectible object takes a new id).
  void Initialize(bool reflectible, bool acceptActorlet);
  // One frame: OnUpdate, then the countdown, which calls OnTimeOut once when it runs out.
  void Update(float deltaTime);

  virtual void Destroy() { Removable = true; }
  virtual void OnUpdate(float /*deltaTime*/) {}
  virtual void OnTimeOut() {}
  virtual void PerformVoidMethodWithId(int32_t /*methodId*/) {}
  virtual void PerformVoidMethodWithParam(int32_t /*methodId*/, const std::string& /*param*/) {}
  // `data` is native memory, valid only during the call.
  virtual void PerformVoidMethodWithBuffer(int32_t /*methodId*/, const uint8_t* /*data*/, int32_t /*length*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnDisable() {}

  // The by-name handlers of the object's class (the base class has none).
  virtual const QuadrinHandlerTable& Handlers() const;
  // Namespace and class, as the native registry is told ("Nubrex.NubrexTarget").
  virtual std::string FullTypeName() const;

  // The id the next reflectible object takes (starts at 1; never 0).
  static uint64_t NextObjectId();
  static void SetNextObjectId(uint64_t id);

protected:
  // Reachable by id, not updated per frame.
  QuadrinObject() = default;
  QuadrinObject(bool reflectible, bool acceptActorlet) : AcceptActorlet(acceptActorlet), Reflectible(reflectible) {}

private:
  void Register();
};

}  // namespace Nubrex
