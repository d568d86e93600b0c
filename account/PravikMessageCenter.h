#pragma once
// The single entry of the account SDK's results: the native callback queues each (operation id, JSON) pair, and on
// the main thread the persistent "PravikMessageCenter" hands at most one a frame to the module handler that owns
// the id. Ids 413 and 912 are handled at once on the delivering thread, the crash callbacks 1011 and 1012
// answered there synchronously, 114 only logged. A second path takes the same pairs as engine messages.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "account/PravikBase.h"
#include "platform/engine/Component.h"

namespace Nubrex::Pravik {

class PravikLoginRet;

// One received result, as received.
class RetArgsWrapper {
 public:
  RetArgsWrapper(int32_t methodId, Text retJson) : MethodId(methodId), RetJson(std::move(retJson)) {}
  int32_t MethodId;
  Text RetJson;
};

// The shape of the native callback.
using PravikRetJsonEventHandler = char* (*)(int32_t methodId, const char* jsonstr);

class PravikMessageCenter : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "PravikMessageCenter";
  // A queue this long logs a warning (again at each doubling, until it drains).
  static constexpr std::size_t kHighWater = 1000;

  PravikMessageCenter();
  static PravikMessageCenter* Instance();
  void Init();
  static void setEnginexCallback(PravikRetJsonEventHandler handler);
  // The native callback: queues or dispatches; returns a malloc'd text the native side takes over.
  static char* OnPravikRet(int32_t methodId, const char* ret) noexcept;
  // The same with a host text; returns the answer.
  static std::string Receive(int32_t methodId, const Text& ret);
  void OnPravikMessage(const std::string& result);
  void OnWakeLogin(const std::string& result);
  static void ParaseDelegate(const RetArgsWrapper& arg);
  static std::string SynchronousDelegate(const RetArgsWrapper& arg);
  std::shared_ptr<PravikLoginRet> GetWakeUpLoginRet();
  void ClearWakeUpLoginRet();
  void Update() override;

  static std::size_t QueuedCount();
  // Drops the results waiting for their frames and the kept wake-up login result, as in a new process.
  static void Close();
};

}  // namespace Nubrex::Pravik
