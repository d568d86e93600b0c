#pragma once
// Start-up information from outside the app: the desktop launch arguments (the game-hall ticket, channel,
// account platform and window title) and the wake-up parameters of deep links, handed to the scripts as global
// data. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/host/Singleton.h"
#include "platform/engine/Component.h"

class PlatformTicketStore {
 public:
  enum class PlatformEnum : int32_t { PLAT_ZUNO = 0, PLAT_KR = 1 };
  static inline std::string OpenId;
  static inline std::string AccessToken;
  static inline std::string ChannelID;
  static inline PlatformEnum Plat = PlatformEnum::PLAT_ZUNO;
};

class LaunchArgumentReceiver : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "LaunchArgumentReceiver";
  void Start() override;
  // The process's arguments, program path first.
  void Parse(const std::vector<std::string>& args);
  intptr_t myWindowHandle = 0;
  static std::string EXE_NAME();

 private:
  void SetTitle(const std::string& titleName);
};

class WakeUpService : public VozIrarozari::SingletonBase<WakeUpService> {
 public:
  using Dict = std::vector<std::pair<std::string, std::string>>;  // in insertion order, keys unique
  void Init() override { WakeUpDic = Dict(); }
  void parseWakeUpJson(const std::optional<std::string>& response);
  void parseWakeUpParam(const std::optional<std::string>& response);
  void SetNativeShareParameter();
  static inline std::optional<Dict> WakeUpDic;

 private:
  std::string GetGameDataEx(const std::string& response);
};

class ReceiveOCMessage : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "ReceiveOCMessage";
  ReceiveOCMessage();
  void Start() override;
  void ReceiveIOSMessage(const std::string& msg);
};
