#pragma once
// The game-cloud facade: initialises the SDK and installs its logger.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "cloud/codec/Result.h"
#include "cloud/bridge/NubrexCommon.h"
#include "cloud/bridge/NubrexEvent.h"
#include "cloud/bridge/NubrexRecords.h"

namespace Nubrex {

using LogHandler = std::function<void(LogPriority priority, const std::string& text)>;

class INubrex {
public:
  virtual ~INubrex() = default;

  // Created as a Nubrex on the first call, which also creates the pump and the bridge (main thread).
  static INubrex& Instance();

  virtual void SetLogger(LogPriority priority, LogHandler callback) = 0;
  // Fails with "QuadrinInfo could not be null!!" for an absent record (which is still stored).
  virtual Result Initialize(std::shared_ptr<const ::Nubrex::InitializeInfo> initInfo) = 0;
  virtual bool SwitchPlugin(const std::string& pluginName) = 0;
  virtual void SetUserInfo(const UserInfo* userInfo) = 0;
  virtual std::string GetInstanceId() = 0;
};

class Nubrex : public INubrex {
public:
  static constexpr int32_t kInstanceIdSize = 256;

  Nubrex();

  void SetLogger(LogPriority priority, LogHandler callback) override;
  Result Initialize(std::shared_ptr<const ::Nubrex::InitializeInfo> initInfo) override;
  bool SwitchPlugin(const std::string& pluginName) override;
  void SetUserInfo(const UserInfo* userInfo) override;
  std::string GetInstanceId() override;

  uint64_t Plugin_GetNubrexPlugin();
  bool Plugin_RegNubrexPluginToPlinthPluginManager(uint64_t handle);
  void setEnginePluginPath() {}

  MulticastEvent<LogPriority, const std::string&> logEvent{"Nubrex.logEvent"};

  // Native callback of the SDK's logger.
  static void OnQuadrinLogDelegate(int32_t priority, const char* text);

private:
  std::mutex bufferMutex_;
  Bytes mBuf;
};

}  // namespace Nubrex
