/*
 * Connects the native library to the service objects. The library calls the static onSend
 * functions with an object id; they pack the arguments into a HandlerCall, and Dispatch finds the
 * object and its handler by name and shape, while the void-method calls go straight to virtual
 * methods. Two collections hold the objects: a table by id, mirrored in the library's own
 * registry, and a list updated every frame. Objects marked for removal leave both during Update.
 * Nothing here is locked.
 */
#include "cloud/bridge/QuadrinObjectManager.h"

#include <algorithm>
#include <exception>
#include <span>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/nubrex.h"
#include "platform/text/Utf8.h"

namespace Nubrex {
namespace {

using cp::engine::Engine;
using cp::engine::EngineLog;

// The one component; kept alive for the process even if the engine destroys its scene object.
std::shared_ptr<QuadrinObjectManager>& Remembered() {
  // The pointer is allocated and never deleted, so no static destructor releases the component
  // while the process shuts down.
  static auto* instance = new std::shared_ptr<QuadrinObjectManager>();
  return *instance;
}

// Runs a callback body; a failure is logged, never passed back into the native library.
template <class F>
void Contained(const char* entry, F&& body) noexcept {
  // The function is noexcept, so an exception that got past these handlers would end the process.
  try {
    body();
  } catch (const std::exception& e) {
    EngineLog::Exception(std::string("QuadrinObjectManager.") + entry + ": " + cp::text::ForLog(e.what()));
  } catch (...) {
    EngineLog::Exception(std::string("QuadrinObjectManager.") + entry + ": unknown exception");
  }
}

// Copies native bytes so that handlers work on memory owned here. Null data or a length below 1
// gives an empty buffer, which also keeps a negative length out of the pointer arithmetic.
Bytes CopyOf(const uint8_t* data, int32_t length) {
  if (!data || length < 1) return {};
  return Bytes(data, data + length);
}

}  // namespace

// The library gets plain function pointers, so the callbacks are static and look the component up
// themselves. One that arrives during construction finds nothing remembered yet and is ignored.
QuadrinObjectManager::QuadrinObjectManager() {
  nubrex_set_SendMessageCallback(&onSendMessage);
  nubrex_set_SendStructCallback(&onSendStruct);
  nubrex_set_SendResultCallback(&onSendResult);
  nubrex_set_SendResultStructCallback(&onSendResultStruct);
  nubrex_set_SendBufferCallback(&onSendBuffer);
  nubrex_set_SendResultBufferCallback(&onSendResultBuffer);
  nubrex_set_SendResultStructBufferCallback(&onSendResultStructBuffer);
  nubrex_set_SendVoidMethodCallback(&onSendVoidMethod);
  nubrex_set_SendVoidMethodParamCallback(&onSendVoidMethodParam);
  nubrex_set_SendVoidMethodBufferCallback(&onSendVoidMethodBuffer);
}

// Reuses a scene object of the expected name or creates one, then remembers the component. If
// adding the component fails, nothing is remembered, so the next call tries again.
QuadrinObjectManager& QuadrinObjectManager::Instance() {
  auto& remembered = Remembered();
  if (!remembered) {
    Engine& engine = Engine::Get();
    cp::engine::Scenode* node = engine.FindNode(kObjectName);
    if (!node) node = cp::engine::Scenode::Create(kObjectName);
    engine.DontDestroyOnLoad(node);
    auto* component = node->AddComponent<QuadrinObjectManager>();
    if (!component) throw std::runtime_error("QuadrinObjectManager could not be created");
    remembered = std::static_pointer_cast<QuadrinObjectManager>(component->shared_from_this());
  }
  return *remembered;
}

// The first object under an id keeps it: a second one is ignored and not announced to the library,
// so the table and the native registry stay in step.
void QuadrinObjectManager::AddObject(const std::shared_ptr<QuadrinObject>& object) {
  if (!object || dictObjectCollection.count(object->ObjectId)) return;
  dictObjectCollection.emplace(object->ObjectId, object);
  nubrex_add_PlatformObject(object->ObjectId, object->FullTypeName().c_str());
}

void QuadrinObjectManager::RemoveObject(const std::shared_ptr<QuadrinObject>& object) {
  if (!object) return;
  // The library is told only when an entry was really erased, so removing an object twice is
  // harmless.
  if (dictObjectCollection.erase(object->ObjectId)) nubrex_remove_PlatformObject(object->ObjectId);
}

void QuadrinObjectManager::ClearObjects() {
  for (const auto& [id, object] : dictObjectCollection) nubrex_remove_PlatformObject(id);
  dictObjectCollection.clear();
}

// Joins at the end and at most once, so an object registered again is not updated twice in a
// frame.
void QuadrinObjectManager::AddAcceptUpdatedObject(const std::shared_ptr<QuadrinObject>& object) {
  if (!object) return;
  if (std::find(acceptUpdatedObjectList.begin(), acceptUpdatedObjectList.end(), object) ==
      acceptUpdatedObjectList.end())
    acceptUpdatedObjectList.push_back(object);
}

void QuadrinObjectManager::RemoveAcceptUpdatedObject(const std::shared_ptr<QuadrinObject>& object) {
  auto it = std::find(acceptUpdatedObjectList.begin(), acceptUpdatedObjectList.end(), object);
  if (it != acceptUpdatedObjectList.end()) acceptUpdatedObjectList.erase(it);
}

// An object that marks itself during its own update in frame N leaves the id table in step 3 and 4
// of that frame, but the update list only in frame N+1, where it is not updated again.
void QuadrinObjectManager::Update() {
  const float delta = static_cast<float>(Engine::Get().GetClock().DeltaTime());
  // 1. Objects appended during the walk are updated in this same pass. The pump runs here.
  for (std::size_t i = 0; i < acceptUpdatedObjectList.size(); ++i) {
    // Walked by index because an update may append to the list and move its storage, which would
    // break iterators. The copied pointer does not depend on that storage.
    std::shared_ptr<QuadrinObject> object = acceptUpdatedObjectList[i];  // kept alive through its update
    if (object->Removable) removedUpdatableList.push_back(object);
    else object->Update(delta);
  }
  // 2.
  for (const auto& object : removedUpdatableList) RemoveAcceptUpdatedObject(object);
  // Cleared so that the scratch list does not keep the removed objects alive until a later frame.
  removedUpdatableList.clear();
  // 3.
  for (const auto& [id, object] : dictObjectCollection)
    if (object->Removable) removedReflectibleList.push_back(object);
  // 4.
  for (const auto& object : removedReflectibleList) RemoveObject(object);
  // The objects were collected first because erasing from the table while walking it would
  // invalidate the walk. This list held them through RemoveObject; clearing it lets them go.
  removedReflectibleList.clear();
}

void QuadrinObjectManager::OnApplicationPause(bool paused) {
  // A copy is walked, so an object may register or remove others from its hook without disturbing
  // the loop. Objects marked but not yet dropped are still told.
  const auto objects = acceptUpdatedObjectList;
  for (const auto& object : objects) object->OnApplicationPause(paused);
}

// The order matters: objects get their hook while still registered, then both collections are
// emptied and the ids withdrawn from the library, and the library is shut down last.
void QuadrinObjectManager::OnApplicationQuit() {
  const auto objects = acceptUpdatedObjectList;
  for (const auto& object : objects) object->OnApplicationQuit();
  acceptUpdatedObjectList.clear();
  ClearObjects();
  // The SDK is shut down once, however often the quit notification comes.
  if (!quitDone_) {
    quitDone_ = true;
    nubrex_quit();
  }
}

// Empties only the per-frame list. Objects with an id stay in the table, so callbacks can still
// reach them.
void QuadrinObjectManager::OnDisable() {
  const auto objects = acceptUpdatedObjectList;
  for (const auto& object : objects) object->OnDisable();
  acceptUpdatedObjectList.clear();
}

std::shared_ptr<QuadrinObject> QuadrinObjectManager::Target(uint64_t id) const {
  auto it = dictObjectCollection.find(id);
  return it == dictObjectCollection.end() ? nullptr : it->second;
}

// An unknown id, a null name or a missing handler drops the call silently. The local pointer keeps
// the target alive even if its handler removes it from the table. The call's fields point at the
// caller's locals, so a handler must copy what it wants to keep.
void QuadrinObjectManager::Dispatch(uint64_t id, const char* function, HandlerShape shape, const HandlerCall& call) {
  std::shared_ptr<QuadrinObject> target = Target(id);
  if (!target || !function) return;
  if (const auto* handler = target->Handlers().Find(function, shape)) (*handler)(*target, call);
}

namespace {
// Unlike Instance(), never creates the component: a callback with no component remembered is
// ignored.
QuadrinObjectManager* Live() { return Remembered().get(); }

// A result decoded into a fresh record that starts as Unknown; false when the bytes do not decode.
bool DecodeResult(const uint8_t* data, int32_t length, Result& out) {
  // The length must be at least 1, as both callers check; a negative one would turn into a huge
  // size in the cast.
  return out.Decode(std::span<const uint8_t>(data, static_cast<std::size_t>(length)));
}
}  // namespace

void QuadrinObjectManager::onSendMessage(uint64_t id, const char* function, const char* text) {
  // __func__ is evaluated outside the lambda, so the log names the entry point, as in
  // "QuadrinObjectManager.onSendMessage: ...".
  Contained(__func__, [&] {
    if (auto* m = Live()) {
      // Null text reaches the handler as an empty string, since Text handlers take a reference.
      const std::string value = text ? text : "";
      HandlerCall call;
      call.text = &value;
      m->Dispatch(id, function, HandlerShape::Text, call);
    }
  });
}

void QuadrinObjectManager::onSendStruct(uint64_t id, const char* function, const void* data) {
  Contained(__func__, [&] {
    if (auto* m = Live()) {
      HandlerCall call;
      // Passed on uncopied, without a length and possibly null, so the handler must know the
      // layout and check for null.
      call.pointer = data;
      m->Dispatch(id, function, HandlerShape::Pointer, call);
    }
  });
}

void QuadrinObjectManager::onSendResult(uint64_t id, const char* function, int32_t value) {
  Contained(__func__, [&] {
    if (auto* m = Live()) {
      HandlerCall call;
      call.value = value;
      m->Dispatch(id, function, HandlerShape::Int, call);
    }
  });
}

void QuadrinObjectManager::onSendResultStruct(uint64_t id, const char* function, const uint8_t* result,
                                              int32_t resultLength) {
  Contained(__func__, [&] {
    auto* m = Live();
    // Dispatch repeats these checks; making them here avoids decoding a result that nobody would
    // receive.
    if (!m || !m->Target(id) || !function) return;
    Result value(ErrorCode::Unknown);
    // No bytes: the handler gets the undecoded Unknown result. Bytes that do not decode: no call.
    if (result && resultLength >= 1 && !DecodeResult(result, resultLength, value)) return;
    HandlerCall call;
    call.result = &value;
    m->Dispatch(id, function, HandlerShape::Result, call);
  });
}

void QuadrinObjectManager::onSendBuffer(uint64_t id, const char* function, const uint8_t* data, int32_t length) {
  Contained(__func__, [&] {
    auto* m = Live();
    if (!m || !m->Target(id) || !function) return;
    // With no data the handler is still called, with an empty buffer.
    const Bytes bytes = CopyOf(data, length);
    HandlerCall call;
    call.bytes = &bytes;
    m->Dispatch(id, function, HandlerShape::Bytes, call);
  });
}

void QuadrinObjectManager::onSendResultBuffer(uint64_t id, const char* function, int32_t value, const uint8_t* data,
                                              int32_t length) {
  Contained(__func__, [&] {
    auto* m = Live();
    if (!m || !m->Target(id) || !function) return;
    const Bytes bytes = CopyOf(data, length);
    HandlerCall call;
    call.value = value;
    call.bytes = &bytes;
    // The shape selects the handler: one registered under this name for a plain Int is not reached
    // from here.
    m->Dispatch(id, function, HandlerShape::IntBytes, call);
  });
}

void QuadrinObjectManager::onSendResultStructBuffer(uint64_t id, const char* function, const uint8_t* result,
                                                    int32_t resultLength, const uint8_t* data, int32_t length) {
  Contained(__func__, [&] {
    auto* m = Live();
    if (!m || !m->Target(id) || !function) return;
    // Without a result that decodes there is no call at all.
    Result value(ErrorCode::Unknown);
    // Stricter than onSendResultStruct, where missing result bytes still lead to a call with the
    // Unknown result.
    if (!result || resultLength < 1 || !DecodeResult(result, resultLength, value)) return;
    const Bytes bytes = CopyOf(data, length);
    HandlerCall call;
    call.result = &value;
    call.bytes = &bytes;
    m->Dispatch(id, function, HandlerShape::ResultBytes, call);
  });
}

// The three void-method callbacks bypass the handler tables: the object is found by id and its
// virtual method gets the number, which the base class ignores.
void QuadrinObjectManager::onSendVoidMethod(uint64_t id, int32_t methodId) {
  Contained(__func__, [&] {
    if (auto* m = Live())
      if (auto target = m->Target(id)) target->PerformVoidMethodWithId(methodId);
  });
}

void QuadrinObjectManager::onSendVoidMethodParam(uint64_t id, int32_t methodId, const char* text) {
  Contained(__func__, [&] {
    if (auto* m = Live())
      if (auto target = m->Target(id)) target->PerformVoidMethodWithParam(methodId, text ? text : "");
  });
}

// Data and length go through unchecked and uncopied, so an override must handle null or a length
// below 1 itself.
void QuadrinObjectManager::onSendVoidMethodBuffer(uint64_t id, int32_t methodId, const uint8_t* data,
                                                  int32_t length) {
  Contained(__func__, [&] {
    if (auto* m = Live())
      if (auto target = m->Target(id)) target->PerformVoidMethodWithBuffer(methodId, data, length);
  });
}

}  // namespace Nubrex
