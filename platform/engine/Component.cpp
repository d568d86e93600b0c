/*
 * Handles a component's enable state and message handlers, hands its routines to the engine, and
 * maps type names to factories. Registration fills two tables, one for creating by name and one
 * for naming a C++ type, both guarded by the registry's mutex.
 */
#include "platform/engine/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"

namespace cp::engine {

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // The flag is stored even when no hook can run, so a component on an inactive node remembers the
  // setting.
  if (IsDestroyed() || !node_ || !node_->ActiveInHierarchy()) return;
  if (on && awoken_ && !enabledState_) {
    // Changed before the hook, so a SetEnabled call inside OnEnable sees the current state and
    // pairs its OnDisable correctly.
    enabledState_ = true;
    Engine::CallHook(this, "OnEnable", [this] { OnEnable(); });
  } else if (!on && enabledState_) {
    enabledState_ = false;
    Engine::CallHook(this, "OnDisable", [this] { OnDisable(); });
  }
}

bool Component::IsActiveAndEnabled() const {
  return !IsDestroyed() && enabled_ && node_ && node_->ActiveInHierarchy();
}

void Component::OnMessage(std::string method, MessageHandler handler) {
  // Registering a method again replaces its earlier handler.
  handlers_[std::move(method)] = std::move(handler);
}

bool Component::HasMessageHandler(std::string_view method) const { return handlers_.find(method) != handlers_.end(); }

// Null when the type name is unregistered. Subclasses with settings to keep must override this, as
// the fresh component holds only defaults.
std::shared_ptr<Component> Component::CloneForInstantiate() const { return ComponentTypes::Create(typeName_); }

RoutineId Component::StartRoutine(Routine routine) { return Engine::Get().StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { Engine::Get().StopRoutine(this, id); }
void Component::StopAllRoutines() { Engine::Get().StopRoutines(this); }

namespace {
struct Registry {
  std::mutex mu;
  std::unordered_map<std::string, ComponentTypes::Factory> byName;
  std::unordered_map<std::type_index, std::string> names;
};
Registry& Reg() {
  // Built in the static's initialiser, so the engine's components are present before any lookup,
  // whichever thread comes first.
  static Registry* r = [] {
    auto* made = new Registry;
    // The engine's own components.
    made->byName[RectTransform::kTypeName] = [] { return std::make_shared<RectTransform>(); };
    made->names[typeid(RectTransform)] = RectTransform::kTypeName;
    made->byName[Camera::kTypeName] = [] { return std::make_shared<Camera>(); };
    made->names[typeid(Camera)] = Camera::kTypeName;
    return made;
  }();
  return *r;
}
}  // namespace

void ComponentTypes::Register(std::string name, std::type_index type, Factory make) {
  auto& r = Reg();
  std::lock_guard lock(r.mu);
  // Must come before the next line, which moves the name away. A type registered under two names
  // can be created by both, but NameOf reports the later one.
  r.names[type] = name;
  r.byName[std::move(name)] = std::move(make);
}

bool ComponentTypes::Has(std::string_view name) {
  auto& r = Reg();
  std::lock_guard lock(r.mu);
  return r.byName.count(std::string(name)) != 0;
}

std::shared_ptr<Component> ComponentTypes::Create(std::string_view name) {
  Factory make;
  {
    auto& r = Reg();
    std::lock_guard lock(r.mu);
    auto it = r.byName.find(std::string(name));
    if (it == r.byName.end()) return nullptr;
    // Copied out so that the factory runs without the lock; a constructor that used the registry
    // would otherwise deadlock.
    make = it->second;
  }
  return make();
}

std::string ComponentTypes::NameOf(std::type_index type) {
  auto& r = Reg();
  std::lock_guard lock(r.mu);
  auto it = r.names.find(type);
  if (it != r.names.end()) return it->second;
  int status = 0;
  char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // Falls back to the raw name if demangling fails. The buffer comes from malloc, hence free,
  // which accepts null.
  std::string out = status == 0 && d ? d : type.name();
  std::free(d);
  return out;
}

}  // namespace cp::engine
