#pragma once
// Downloads and parses the remote update configuration and answers which package-update and
// resource-update entries apply to this app. Outlives the start-up scene; main thread only.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/host/Singleton.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scenode.h"
#include "startup/FileDownloader.h"
#include "startup/StartupUi.h"
#include "startup/UpdateConfig.h"

namespace VozIrarozari {

class UpdateConfigManager : public Singleton<UpdateConfigManager> {
 public:
  static constexpr const char* m_uinKey = "PVX_Player_UIN_Key";
  static constexpr int m_failCountMax = 3;

  // The download address is a deployment setting (the player's option or settings file).
  static void SetConfigUrl(std::string url);
  static std::string GetConfigUrl();
  // Deployment settings too: the largest configuration accepted (as decoded) and the longest an attempt may
  // take in all; beyond either the attempt fails.
  static constexpr std::uint64_t kDefaultMaxConfigBytes = 1u << 20;
  static constexpr long kDefaultConfigTimeoutMs = 15000;
  static void SetConfigLimits(std::uint64_t maxBytes, long totalTimeoutMs);
  // At most this much of the configuration's text goes to the log.
  static constexpr std::size_t kLoggedConfigBytes = 4096;

  void Init(cp::engine::Scenode* goRoot, UpdateConfirm* confirmDialog, std::function<void()> onFinishCB);
  void DownloadConfigFile();
  void OnDownloadResult(bool result, const std::string& fullPath);
  // False when the file is not a configuration; then nothing is stored.
  bool ParseConfig(const std::string& path);
  void OnGetConfigFinish();

  std::optional<VersionInfo> GetVersionUpdateInfo() const;
  std::optional<ResourceUpdateInfo> GetResourceUpdateInfo() const;
  static std::uint32_t VersionStringToUint(const std::string& version) { return VozIrarozari::VersionStringToUint(version); }
  static bool IsVersionOk(const std::string& plat, std::uint32_t appVersion, const std::string& configPlat,
                          const std::string& minVersion, const std::string& maxVersion, const std::string& uins,
                          bool enableUin);
  static std::string GetPlat() { return "android"; }

  const std::optional<Plexa_VersionUpdate>& GetConfig() const { return m_config; }
  void SetAllowUiInteraction(bool allow) { m_allowUiInteraction = allow; }
  bool IsDownloading() const { return m_isDownloading; }
  int FailCount() const { return m_failCount; }

 private:
  friend class Singleton<UpdateConfigManager>;
  UpdateConfigManager() = default;

  void OnAttemptFailed();
  static std::string PlayerId();
  static std::uint32_t AppVersionKey();
  long long StopwatchMs() const;

  std::chrono::steady_clock::duration m_elapsed{};
  std::optional<std::chrono::steady_clock::time_point> m_runningSince;
  const std::string m_configFileName = "Plexa_ResourceVerUpdate.pb.json";
  int m_failCount = 0;
  bool m_allowUiInteraction = false;
  cp::engine::Ref<UpdateConfirm> m_confirmDialog;
  std::function<void()> m_onFinishCB;
  bool m_isDownloading = false;
  cp::engine::Ref<FileDownloader> m_downloader;
  std::optional<Plexa_VersionUpdate> m_config;
};

}  // namespace VozIrarozari
