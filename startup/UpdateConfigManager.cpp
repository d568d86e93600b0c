/*
 * Fetches the update configuration, retries failed attempts, and keeps the parsed result for later
 * queries. A download reports to the result handler, which parses the file; a transfer failure and
 * an unusable file both count as a failed attempt. Once the attempts are used up, the player is
 * asked whether to try again or go on without a configuration. Init must come first, as it
 * supplies the dialog, the completion callback and the downloader. The completion callback is run
 * only when user interaction is allowed.
 */
#include "startup/UpdateConfigManager.h"

#include <fstream>
#include <mutex>

#include "core/host/Log.h"
#include "core/host/TextFormat.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Prefs.h"
#include "platform/text/Utf8.h"

namespace VozIrarozari {

namespace {
// Guards both the address and the limits below.
std::mutex g_urlMutex;
std::string g_configUrl;
DownloadLimits g_limits{/*httpsOnly=*/true, UpdateConfigManager::kDefaultMaxConfigBytes,
                        UpdateConfigManager::kDefaultConfigTimeoutMs};

// Returns a copy, so the lock is not held while a download is being started.
DownloadLimits ConfigLimits() {
  std::lock_guard lock(g_urlMutex);
  return g_limits;
}

// The first `limit` bytes of `text`, not cutting a UTF-8 sequence, with a note of what was left out.
std::string LoggedPrefix(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[cut] is the first byte left out. If it continues a character, the cut moves back to that
  // character's lead byte: with a limit of 4096 and a three-byte character starting at 4095, the
  // cut becomes 4095 and the character is dropped whole.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes in all, the first " +
         std::to_string(cut) + " shown)";
}
}  // namespace

void UpdateConfigManager::SetConfigLimits(std::uint64_t maxBytes, long totalTimeoutMs) {
  std::lock_guard lock(g_urlMutex);
  // Only size and time change here; the https requirement stays as initialised.
  g_limits.maxBytes = maxBytes;
  g_limits.totalTimeoutMs = totalTimeoutMs;
}

void UpdateConfigManager::SetConfigUrl(std::string url) {
  std::lock_guard lock(g_urlMutex);
  g_configUrl = std::move(url);
}

std::string UpdateConfigManager::GetConfigUrl() {
  std::lock_guard lock(g_urlMutex);
  return g_configUrl;
}

void UpdateConfigManager::Init(cp::engine::Scenode* goRoot, UpdateConfirm* confirmDialog,
                               std::function<void()> onFinishCB) {
  // Replaced on every call, even when the downloader is kept, so a later start-up scene gets its
  // own dialog and callback.
  m_confirmDialog = confirmDialog;
  m_onFinishCB = std::move(onFinishCB);
  if (m_downloader) return;
  // A download still marked as running ended with its destroyed downloader and will never report.
  m_isDownloading = false;
  if (goRoot) {
    auto* node = cp::engine::Scenode::Create("FileDownloader", goRoot);
    m_downloader = node->AddComponent<FileDownloader>();
  }
}

// Sums the finished attempts and the running one, so the logged time is the total over retries,
// without the time spent waiting in the dialog.
long long UpdateConfigManager::StopwatchMs() const {
  auto total = m_elapsed;
  if (m_runningSince) total += std::chrono::steady_clock::now() - *m_runningSince;
  return std::chrono::duration_cast<std::chrono::milliseconds>(total).count();
}

void UpdateConfigManager::DownloadConfigFile() {
  // A call made while a download runs must not restart the clock.
  if (!m_runningSince) m_runningSince = std::chrono::steady_clock::now();
  std::string line = "start download config file failCount=" + std::to_string(m_failCount) + " isDownloading=";
  text::Append(line, m_isDownloading);
  LogSink::WriteLog(line);
  if (m_isDownloading) return;
  if (!m_downloader) {
    // No downloader (its scene is gone): an attempt that cannot run is a failed one.
    return OnDownloadResult(false, FileDownloader::GetSaveFullPath(m_configFileName));
  }
  // Makes further calls return early until the result arrives.
  m_isDownloading = true;
  // https only, redirects included: the configuration names the package to install and its digest.
  m_downloader->StartDownloadFile(
      GetConfigUrl(), m_configFileName,
      [](bool ok, const std::string& path) { UpdateConfigManager::Instance().OnDownloadResult(ok, path); }, nullptr,
      ConfigLimits());
}

void UpdateConfigManager::OnDownloadResult(bool result, const std::string& fullPath) {
  // Cleared before anything else, because a retry started below would otherwise be ignored as
  // already running.
  m_isDownloading = false;
  if (m_runningSince) {
    m_elapsed += std::chrono::steady_clock::now() - *m_runningSince;
    m_runningSince.reset();
  }
  if (result) {
    LogSink::WriteLog("Download config cost time " + std::to_string(StopwatchMs()) + " ms");
    if (ParseConfig(fullPath)) {
      // With interaction off, the configuration is stored but the callback stays pending.
      if (m_allowUiInteraction) OnGetConfigFinish();
      return;
    }
    // A file that is not a configuration (an error page served with status 200) is a failed attempt.
  }
  OnAttemptFailed();
}

void UpdateConfigManager::OnAttemptFailed() {
  // Never reset here: failures 1 and 2 retry at once and the third opens the dialog. After a
  // confirmed retry the count goes to 4, so each further confirmation buys a single attempt.
  ++m_failCount;
  LogSink::WriteLog("Download config fail cost time " + std::to_string(StopwatchMs()) + " ms");
  if (m_failCount < m_failCountMax) {
    LogSink::WriteLog("Download config failed, retry again");
    DownloadConfigFile();
    return;
  }
  LogSink::WriteLog("Download config failed, will not do version update and resource update");
  if (!m_allowUiInteraction) return;
  if (!m_confirmDialog) {
    // Nobody to ask: go on without a configuration rather than wait forever.
    OnGetConfigFinish();
    return;
  }
  UpdateConfirmData data;
  data.textTitle = "更新检查";
  data.textContent = "更新遇到一点小问题，请检查网络后重试";
  // Hidden before acting, so a dialog shown again by the action stays up.
  data.onConfirm = [] {
    auto& self = UpdateConfigManager::Instance();
    if (self.m_confirmDialog) self.m_confirmDialog->Hide();
    self.DownloadConfigFile();
  };
  data.onCancel = [] {
    auto& self = UpdateConfigManager::Instance();
    if (self.m_confirmDialog) self.m_confirmDialog->Hide();
    self.OnGetConfigFinish();
  };
  m_confirmDialog->Show(std::move(data));
}

bool UpdateConfigManager::ParseConfig(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty text, which then fails to parse.
  const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LogSink::WriteLog("ParseConfig original json:\n" + cp::text::ForLog(LoggedPrefix(json, kLoggedConfigBytes)));
  std::string error;
  std::vector<std::string> warnings;
  auto parsed = Plexa_VersionUpdate::Parse(json, &error, &warnings);
  for (const auto& w : warnings) cp::engine::EngineLog::Warning("ParseConfig " + cp::text::ForLog(w));
  if (!parsed) {
    LogSink::WriteLog("ParseConfig failed: " + cp::text::ForLog(error));
    return false;
  }
  // Assigned only after a successful parse, so a failed attempt leaves an earlier configuration in
  // place. The queries below read this member, so they must follow it.
  m_config = std::move(parsed);
  const std::string app = cp::engine::Application::Version();
  auto v = GetVersionUpdateInfo();
  LogSink::WriteLog("GetVersionUpdateInfo appVersion=" + cp::text::ForLog(app) +
                    (v ? " " + cp::text::ForLog(v->ToJson()) : " config = null"));
  auto r = GetResourceUpdateInfo();
  LogSink::WriteLog("GetResourceUpdateInfo appVersion=" + cp::text::ForLog(app) +
                    (r ? " " + cp::text::ForLog(r->ToJson()) : " config = null"));
  return true;
}

void UpdateConfigManager::OnGetConfigFinish() {
  // Emptied before the call, so the callback runs at most once per Init, and it may itself call
  // Init without its new callback being erased.
  if (auto cb = std::exchange(m_onFinishCB, nullptr)) cb();
}

// Empty when no id is stored; such a player matches no whitelist.
std::string UpdateConfigManager::PlayerId() { return cp::engine::Prefs::GetString(m_uinKey, ""); }

std::uint32_t UpdateConfigManager::AppVersionKey() {
  return VozIrarozari::VersionStringToUint(cp::engine::Application::Version());
}

std::optional<VersionInfo> UpdateConfigManager::GetVersionUpdateInfo() const {
  if (!m_config) return std::nullopt;
  const VersionInfo* e = SelectVersionInfo(*m_config, GetPlat(), AppVersionKey(), PlayerId());
  // Hands out a copy, so the caller's entry survives a later replacement of the configuration.
  return e ? std::optional<VersionInfo>(*e) : std::nullopt;
}

std::optional<ResourceUpdateInfo> UpdateConfigManager::GetResourceUpdateInfo() const {
  if (!m_config) return std::nullopt;
  const ResourceUpdateInfo* e = SelectResourceUpdateInfo(*m_config, GetPlat(), AppVersionKey(), PlayerId());
  return e ? std::optional<ResourceUpdateInfo>(*e) : std::nullopt;
}

bool UpdateConfigManager::IsVersionOk(const std::string& plat, std::uint32_t appVersion, const std::string& configPlat,
                                      const std::string& minVersion, const std::string& maxVersion,
                                      const std::string& uins, bool enableUin) {
  // The stored id is read only when the whitelist is enabled, as the test ignores it otherwise.
  return VozIrarozari::IsVersionOk(plat, appVersion, configPlat, minVersion, maxVersion, uins, enableUin,
                                   enableUin ? PlayerId() : std::string());
}

}  // namespace VozIrarozari
