#pragma once
// A behaviour attached to one Scenode. A subclass may name itself with `static constexpr const char* kTypeName`. Lifecycle rules (all on the main thread):
//  - Awake runs once, synchronously inside AddComponent when the node is active in the hierarchy, otherwise when
//    the node first becomes active (even if the component is disabled). Wakes nest: an AddComponent inside an
//    Awake runs the inner Awake before the outer one returns.
//  - OnEnable runs after Awake and whenever the component becomes enabled on an active node; OnDisable when it
//    stops being so (disabled, node deactivated, or destroyed).
//  - Start runs once, at the start of the first frame in which the component is awake and enabled, before its
//    first Update. A component added during a frame gets Start (and Update) from the next frame on.
//  - Engine::Destroy is deferred to the end of the frame: OnDisable (if enabled), then OnDestroy (if awoken).
//    Engine::DestroyImmediate does the same at once.
//  - Every hook call is caught: an exception is logged as an engine exception and the frame goes on.
//  - Routines started on a component stop when it is destroyed or its node is deactivated.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace cp::engine {

class Scenode;
class Component;

// What an Instantiate copied: each original node and component to its copy.
class InstantiateMap {
 public:
  // The copy of `original` when it was inside the copied tree, else `original` itself.
  template <class T>
  T* Find(T* original) const {
    auto it = copies.find(original);
    return it == copies.end() ? original : static_cast<T*>(it->second);
  }
  template <class T>
  Ref<T> Find(const Ref<T>& original) const {
    return Find(original.Get());
  }
  std::unordered_map<const Object*, Object*> copies;
};

class Component : public Object {
 public:
  // Owner node; valid for the component's whole life.
  Scenode* Node() const { return node_; }
  // The registered type name (see ComponentTypes), or the C++ type's name when unregistered.
  const std::string& TypeName() const { return typeName_; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool IsActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnRectTransformDimensionsChange() {}
  virtual void OnRenderObject() {}

  // What Scenode::Instantiate puts on the copy: the settings a scene stores, none of the run-time state. By
  // default a fresh component of the same registered type (none when the type is not registered).
  virtual std::shared_ptr<Component> CloneForInstantiate() const;
  // Called on each copy once the whole tree is copied, before anything wakes: references to objects inside the
  // copied tree move to their copies.
  virtual void RemapAfterInstantiate(const InstantiateMap& /*map*/) {}

  // Messages by name (Engine::SendMessage) reach the handler registered under `method`.
  using MessageHandler = std::function<void(const std::string& text)>;
  void OnMessage(std::string method, MessageHandler handler);
  bool HasMessageHandler(std::string_view method) const;

  // Starts a routine now; it runs until its first wait. Returns an id for StopRoutine (0 if not started because
  // the node is inactive).
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

 private:
  friend class Engine;
  friend class Scenode;
  Scenode* node_ = nullptr;
  std::string typeName_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledState_ = false;  // OnEnable called and not yet matched by OnDisable
  bool started_ = false;
  bool destroyHookRun_ = false;  // OnDestroy was called (or skipped, never awake): never twice
  std::map<std::string, MessageHandler, std::less<>> handlers_;
};

// Factory registry: components creatable by type name (scripts and scenes add them that way).
class ComponentTypes {
 public:
  using Factory = std::function<std::shared_ptr<Component>()>;
  static void Register(std::string name, std::type_index type, Factory make);
  template <class T>
  static void Register(std::string name) {
    Register(std::move(name), typeid(T), [] { return std::make_shared<T>(); });
  }
  static bool Has(std::string_view name);
  // Null for an unknown name.
  static std::shared_ptr<Component> Create(std::string_view name);
  // Registered name of a C++ type, or its compiler name.
  static std::string NameOf(std::type_index type);
};

}  // namespace cp::engine
