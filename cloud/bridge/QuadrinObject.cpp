/*
 * Gives service objects their ids, enters them with the manager and finds their handlers by name.
 * New and Initialize both end in Register, which hands the object to the manager; from then on the
 * manager drives Update and resolves callbacks through Handlers. The id counter is shared by all
 * objects and has no lock.
 */
#include "cloud/bridge/QuadrinObject.h"

#include <cxxabi.h>

#include <cstdlib>

#include "cloud/bridge/QuadrinObjectManager.h"

namespace Nubrex {
namespace {
uint64_t s_objectId = 1;
}

QuadrinHandlerTable& QuadrinHandlerTable::Add(std::string name, HandlerShape shape, Invoker invoker) {
  entries_[std::move(name)][static_cast<std::size_t>(shape)] = std::move(invoker);
  return *this;
}

const QuadrinHandlerTable::Invoker* QuadrinHandlerTable::Find(std::string_view name, HandlerShape shape) const {
  for (const QuadrinHandlerTable* t = this; t; t = t->base_) {
    auto it = t->entries_.find(name);
    // An empty slot counts as a miss: if a class has "OnData" only for Bytes, a Text lookup goes
    // on to the base table.
    if (it != t->entries_.end() && it->second[static_cast<std::size_t>(shape)]) {
      return &it->second[static_cast<std::size_t>(shape)];
    }
  }
  return nullptr;
}

const QuadrinHandlerTable& QuadrinObject::Handlers() const {
  static const QuadrinHandlerTable none;
  return none;
}

std::string QuadrinObject::FullTypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  const std::string_view cxx = status == 0 && demangled ? demangled : mangled;
  std::string name;
  for (std::size_t i = 0; i < cxx.size(); ++i) {
    if (cxx[i] == ':' && i + 1 < cxx.size() && cxx[i + 1] == ':') {
      name += '.';
      ++i;
    } else {
      name += cxx[i];
    }
  }
  // The view above points into this buffer, so it is freed only after the loop; freeing null is
  // harmless.
  std::free(demangled);
  return name;
}

uint64_t QuadrinObject::NextObjectId() { return s_objectId; }
void QuadrinObject::SetNextObjectId(uint64_t id) { s_objectId = id == 0 ? 1 : id; }

void QuadrinObject::Initialize(bool reflectible, bool acceptActorlet) {
  Reflectible = reflectible;
  AcceptActorlet = acceptActorlet;
  UpdateTimeLeft = -1;
  Register();
}

void QuadrinObject::Register() {
  // Throws std::bad_weak_ptr unless a shared_ptr already owns the object, so a constructor cannot
  // register it.
  auto self = shared_from_this();
  if (Reflectible) {
    QuadrinObjectManager& manager = QuadrinObjectManager::Instance();
    // After a wrap-around the counter can meet ids still in use: those are skipped.
    do {
      ObjectId = s_objectId;
      s_objectId = s_objectId + 1 == 0 ? 1 : s_objectId + 1;
    } while (manager.HasObject(ObjectId));
    manager.AddObject(self);
  }
  if (AcceptActorlet) QuadrinObjectManager::Instance().AddAcceptUpdatedObject(self);
}

void QuadrinObject::Update(float deltaTime) {
  OnUpdate(deltaTime);
  // Read after OnUpdate, so a countdown set there already loses this frame's time. With 0.05 left
  // and frames of 0.02 it goes 0.03, 0.01, -0.01: OnTimeOut runs in the third frame, and later
  // frames skip the block.
  if (UpdateTimeLeft > 0) {
    UpdateTimeLeft -= deltaTime;
    if (UpdateTimeLeft <= 0) OnTimeOut();
  }
}

}  // namespace Nubrex
