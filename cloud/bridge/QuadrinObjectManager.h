#pragma once
// The engine component on the persistent scene object "QuadrinObjectManager": the id table of game-cloud
// objects, the ten native callbacks that reach them, their per-frame update, and pause and quit.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "cloud/bridge/QuadrinObject.h"
#include "platform/engine/Component.h"

namespace Nubrex {

class QuadrinObjectManager : public cp::engine::Component {
public:
  static constexpr const char* kObjectName = "QuadrinObjectManager";

  // Registers the ten callbacks with the native library. Use Instance(), which also makes the scene object.
  QuadrinObjectManager();

  // On the first call: finds or creates the scene object, keeps it across scene loads, adds the component.
  // Main thread.
  static QuadrinObjectManager& Instance();

  void AddObject(const std::shared_ptr<QuadrinObject>& object);
  void RemoveObject(const std::shared_ptr<QuadrinObject>& object);
  void ClearObjects();
  bool HasObject(uint64_t id) const { return dictObjectCollection.count(id) != 0; }
  void AddAcceptUpdatedObject(const std::shared_ptr<QuadrinObject>& object);
  void RemoveAcceptUpdatedObject(const std::shared_ptr<QuadrinObject>& object);

  const std::map<uint64_t, std::shared_ptr<QuadrinObject>>& Objects() const { return dictObjectCollection; }
  const std::vector<std::shared_ptr<QuadrinObject>>& UpdatedObjects() const { return acceptUpdatedObjectList; }

  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDisable() override;

  // The native callbacks. Each contains every failure: nothing travels back into the library.
  static void onSendMessage(uint64_t id, const char* function, const char* text);
  static void onSendStruct(uint64_t id, const char* function, const void* data);
  static void onSendResult(uint64_t id, const char* function, int32_t value);
  static void onSendResultStruct(uint64_t id, const char* function, const uint8_t* result, int32_t resultLength);
  static void onSendBuffer(uint64_t id, const char* function, const uint8_t* data, int32_t length);
  static void onSendResultBuffer(uint64_t id, const char* function, int32_t value, const uint8_t* data,
                                 int32_t length);
  static void onSendResultStructBuffer(uint64_t id, const char* function, const uint8_t* result,
                                       int32_t resultLength, const uint8_t* data, int32_t length);
  static void onSendVoidMethod(uint64_t id, int32_t methodId);
  static void onSendVoidMethodParam(uint64_t id, int32_t methodId, const char* text);
  static void onSendVoidMethodBuffer(uint64_t id, int32_t methodId, const uint8_t* data, int32_t length);

private:
  std::shared_ptr<QuadrinObject> Target(uint64_t id) const;
  void Dispatch(uint64_t id, const char* function, HandlerShape shape, const HandlerCall& call);

  std::map<uint64_t, std::shared_ptr<QuadrinObject>> dictObjectCollection;
  std::vector<std::shared_ptr<QuadrinObject>> acceptUpdatedObjectList;
  std::vector<std::shared_ptr<QuadrinObject>> removedUpdatableList;
  std::vector<std::shared_ptr<QuadrinObject>> removedReflectibleList;
  bool quitDone_ = false;
};

}  // namespace Nubrex
