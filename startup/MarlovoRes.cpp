/*
 * Runs the resource update at start-up, from configuration and folders to the player's dialogs and
 * the stored version. MarlovoBase creates a manager and drives it once per frame; the manager
 * answers through the on...Func callbacks, which raise events, ask the player through UIInterface,
 * or set m_updateStatus. Update reads that status, and once it is Suc or Fail it stops and
 * releases the manager and runs the completion callback. MarlovoRes adds the resource-specific
 * parts: the start settings, the new-version check and the storing of the version after success.
 */
#include "startup/MarlovoRes.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "cloud/core/Nubrex.h"
#include "cloud/core/NubrexCore.h"
#include "cloud/update/VersionBridge.h"
#include "cloud/update/YandleMobileVersion.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/sdk/YandleInstall.h"
#include "platform/secrets/Json.h"
#include "platform/text/Utf8.h"
#include "startup/MarlovoVersionHelper.h"

namespace VozIrarozari {

namespace fs = std::filesystem;
using cp::engine::Application;
using cp::engine::EngineLog;
using namespace Nubrex::Marlovo;

namespace {
const std::string kModule = "Update";
}

// MarlovoConfig -------------------------------------------------------------------------------------------------

MarlovoConfig& MarlovoConfig::Instance() {
  static MarlovoConfig instance;
  return instance;
}

// Replaces the whole deployment at once. It has to run before an update is initialised, since
// InitGameCloudCore reads the game id and key from here and onStartUpdate the address and channel.
void MarlovoConfig::Configure(Deployment deployment) { Instance().d_ = std::move(deployment); }

// The install record is looked up under this folder too, by RecoverInstall and ForgetInstall, so
// clearing or moving it loses the means to finish an interrupted install.
std::string MarlovoConfig::UpdateTempPath() { return Application::PersistentDataPath() + "/MarlovoTempPath"; }
std::string MarlovoConfig::UpdateQuadrinPath() { return Application::PersistentDataPath() + "/MarlovoInfoPath"; }

void MarlovoConfig::CreateMarlovoPath() {
  Instance().CreateDir(UpdateTempPath());
  Instance().CreateDir(UpdateQuadrinPath());
}

// Settles an install that an earlier run left half done. Undone and failed installs leave the
// stored version as it is; a completed one stores the version from the record. It should run
// before the stored version is used for an update check, otherwise the check may start from an
// outdated number.
void MarlovoConfig::RecoverInterruptedInstall() {
  using cp::sdk::yandle::Recovery;
  const auto r = cp::sdk::yandle::RecoverInstall(UpdateTempPath());
  switch (r.outcome) {
    case Recovery::None:
      return;
    case Recovery::Failed:
      SULog::Error(kModule, "an interrupted resource install could not be finished or undone; tried again next start");
      return;
    case Recovery::RolledBack:
      SULog::Warn(kModule, "an interrupted resource install was undone: the version {0} stays",
                  {MarlovoVersionHelper::GetResVersion()});
      return;
    case Recovery::RolledForward:
    case Recovery::Finished:
      SULog::Warn(kModule, "an interrupted resource install was completed: version {0}", {r.version});
      // The record goes only once the version is stored, so a store that cannot be written is tried again.
      if (!r.version.empty() && MarlovoVersionHelper::SetResVersion(r.version))
        cp::sdk::yandle::ForgetInstall(UpdateTempPath());
      return;
  }
}

void MarlovoConfig::CreateDir(const std::string& path) {
  std::error_code ec;
  // ec is shared by both calls, so the one test below reports a failure of either the check or the
  // creation.
  if (!fs::exists(path, ec)) fs::create_directories(path, ec);
  if (ec) SULog::Error(kModule, "创建目录时发生错误: {0}", {ec.message()});
}

void MarlovoConfig::DeleteDir(const std::string& path) {
  std::error_code ec;
  // A folder that does not exist is no error and is passed over silently.
  if (fs::exists(path, ec)) fs::remove_all(path, ec);
  if (ec) SULog::Error(kModule, "删除目录时发生错误: {0}", {ec.message()});
}

// MarlovoUpdateAppProxy -----------------------------------------------------------------------------------------

MarlovoUpdateAppProxy::MarlovoUpdateAppProxy() { MarlovoConfig::CreateMarlovoPath(); }
// These getters are how the manager learns the app's folders and versions. They ask the
// configuration and the version helper at each call and keep no copy, so a version stored
// meanwhile is seen at the next question.
std::string MarlovoUpdateAppProxy::GetUpdateTempPath() { return MarlovoConfig::UpdateTempPath(); }
std::string MarlovoUpdateAppProxy::GetUpdateSourceSavePath() { return Application::PersistentDataPath(); }
std::string MarlovoUpdateAppProxy::GetCurrentSourceVersion() { return MarlovoVersionHelper::GetResVersion(); }
std::string MarlovoUpdateAppProxy::GetCurrentProgramVersion() { return MarlovoVersionHelper::GetAppVersion(); }
std::string MarlovoUpdateAppProxy::GetUpdateQuadrinPath() { return MarlovoConfig::UpdateQuadrinPath(); }

// UIInterface ---------------------------------------------------------------------------------------------------

UIInterface::DialogShow UIInterface::DialogShowAction;
// The slots are static and start empty. Until the UI fills them, the Show functions do nothing and
// the language lookups return no text.
UIInterface::ProgressTextShow UIInterface::ProgressTextShowAction;
UIInterface::ErrorCodeLanguage UIInterface::GetMarlovoErrorCodeLanguageAction;
UIInterface::ErrorCodeLanguage UIInterface::GetKesmirErrorCodeLanguageAction;
UIInterface::RefreshOperation UIInterface::RefreshOperationAction;

void UIInterface::ShowUIDialog(const std::string& title, const std::string& content, const std::string& contentParam,
                               const std::string& okText, Callback okAction, const std::string& noText,
                               Callback noAction) {
  // Calls a copy of the slot, so a handler that replaces or clears DialogShowAction does not
  // destroy the function it is running in. The other functions of this class do the same.
  if (auto slot = DialogShowAction)
    slot(title, content, contentParam, okText, std::move(okAction), noText, std::move(noAction));
}

void UIInterface::ShowUIProgressText(UpdateType updateType, VERSIONSTAGE stage, const std::string& msg,
                                     uint64_t nowSize, uint64_t totalSize, uint32_t speed, bool isDownloading) {
  if (auto slot = ProgressTextShowAction) slot(updateType, stage, msg, nowSize, totalSize, speed, isDownloading);
}

// An empty result means that no lookup is registered or that the lookup itself has no text for the
// code.
OptString UIInterface::GetMarlovoErrorCodeLanguage(int errorCode) {
  if (auto slot = GetMarlovoErrorCodeLanguageAction) return slot(errorCode);
  return std::nullopt;
}

OptString UIInterface::GetKesmirErrorCodeLanguage(int errorCode) {
  if (auto slot = GetKesmirErrorCodeLanguageAction) return slot(errorCode);
  return std::nullopt;
}

void UIInterface::ShowUIOperation(const std::string& okText, Callback okAction, const std::string& noText,
                                  Callback noAction, uint64_t downloadSize) {
  if (auto slot = RefreshOperationAction) slot(okText, std::move(okAction), noText, std::move(noAction), downloadSize);
}

// SULog ---------------------------------------------------------------------------------------------------------

SULog::Sink SULog::s_debug, SULog::s_info, SULog::s_warning, SULog::s_error;

// Replaces all four sinks together. An empty one sends its level back to the engine log.
void SULog::RegisterGameLog(Sink debug, Sink info, Sink warning, Sink error) {
  s_debug = std::move(debug);
  s_info = std::move(info);
  s_warning = std::move(warning);
  s_error = std::move(error);
}

// Replaces "{n}" with the argument of that index. "{0} of {1}" with the single argument "3" gives
// "3 of ", because an index without an argument vanishes, while "{}" and "{name}" stay as written.
// Inserted arguments are not scanned again, so braces inside them do no harm.
std::string SULog::Format(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{') {
      const size_t end = format.find('}', i);
      if (end != std::string::npos && end > i + 1) {
        const std::string n = format.substr(i + 1, end - i - 1);
        if (n.find_first_not_of("0123456789") == std::string::npos) {
          const size_t k = std::stoul(n);
          if (k < args.size()) out += args[k];
          // Jumps to the closing brace; the loop's own increment then steps past it.
          i = end;
          continue;
        }
      }
    }
    out += format[i];
  }
  return out;
}

namespace {
std::string ModuleText(const std::string& module) {
  // The time is added for the engine log alone; a registered sink gets the bare module name.
  if (!SULog::s_bPrintTime) return module;
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the local tm, where plain localtime would use storage shared between
  // threads.
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return std::string(buf) + " " + module;
}
}  // namespace

void SULog::Debug(const std::string& module, const std::string& format, std::vector<std::string> args) {
  // A sink receives the format and the arguments separately and has to join them itself. Without
  // one the line is formatted here and passed through ForLog before it reaches the engine log.
  if (s_debug) return s_debug(module, format, args);
  EngineLog::Info(ModuleText(module) + " " + cp::text::ForLog(Format(format, args)));
}
void SULog::Info(const std::string& module, const std::string& format, std::vector<std::string> args) {
  if (s_info) return s_info(module, format, args);
  EngineLog::Info(ModuleText(module) + " " + cp::text::ForLog(Format(format, args)));
}
void SULog::Warn(const std::string& module, const std::string& format, std::vector<std::string> args) {
  if (s_warning) return s_warning(module, format, args);
  EngineLog::Warning(ModuleText(module) + " " + cp::text::ForLog(Format(format, args)));
}
void SULog::Error(const std::string& module, const std::string& format, std::vector<std::string> args) {
  if (s_error) return s_error(module, format, args);
  EngineLog::Error(ModuleText(module) + " " + cp::text::ForLog(Format(format, args)));
}
// Goes straight to the engine log, past the registered sinks and without formatting.
void SULog::Log(const std::string& content) { EngineLog::Info(content); }

// MarlovoBase ---------------------------------------------------------------------------------------------------

namespace {
// The record as one JSON object; texts from the server are escaped, and bytes that are no UTF-8 replaced.
std::string RecordJson(const NewVersionInfo& info) {
  // An absent text becomes null, so the log tells it apart from an empty one.
  auto text = [](const OptString& s) { return s ? nlohmann::json(*s) : nlohmann::json(nullptr); };
  nlohmann::json j = {
      {"versionStr", text(info.versionStr)},
      {"needDownloadSize", info.needDownloadSize},
      {"totalDownloadSize", info.totalDownloadSize},
      {"isForce", info.isForce},
      {"updateType", static_cast<int32_t>(info.updateType)},
      {"userDefineStr", text(info.userDefineStr)},
      {"isCurrentNewest", info.isCurrentNewest},
      {"isAuditVersion", info.isAuditVersion},
      {"isGrayVersion", info.isGrayVersion},
      {"isNormalVersion", info.isNormalVersion},
      {"canGrayUpdate", info.canGrayUpdate},
      {"canPreUpdate", info.canPreUpdate},
      {"fileInfoStr", text(info.fileInfoStr)},
  };
  return cp::secrets::DumpJson(j, -1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

void MarlovoBase::InitGameCloudCore() {
  const auto& config = MarlovoConfig::Instance();
  Nubrex::NubrexCore::Instance().Initialize();
  Nubrex::INubrex::Instance().Initialize(std::make_shared<Nubrex::InitializeInfo>(config.GameId(), config.GameKey()));
  Nubrex::INubrex::Instance().SetLogger(Nubrex::LogPriority::Debug, nullptr);
}

// The core is initialised first and the callback stored last. A second Init replaces a callback
// that has not run yet.
void MarlovoBase::Init(CompleteCallBack completeCallBack) {
  InitGameCloudCore();
  m_completeCallBack = std::move(completeCallBack);
}

// Needs an object that is owned by a shared_ptr, since shared_from_this throws otherwise. The
// status is set to Working before onStartUpdate, because that call may already set Fail, and the
// later assignment would wipe it out.
void MarlovoBase::DoStartUpdate() {
  m_factory = std::make_shared<MarlovoFactory>();
  m_mgr = m_factory->CreateMarlovoMgr(shared_from_this(), std::make_shared<MarlovoUpdateAppProxy>());
  m_updateStatus = UpdateResultStatus::Working;
  onStartUpdate();
}

// One step per frame. Driving the manager can change the status through its callbacks, so the
// second test may finish the update in the same frame. The manager is released before the
// completion callback runs, which lets the callback start another update and keeps the next frame
// from finishing twice.
void MarlovoBase::Update() {
  if (m_updateStatus == UpdateResultStatus::Working && m_mgr) m_mgr->DriveUpdateService();
  if ((m_updateStatus == UpdateResultStatus::Suc || m_updateStatus == UpdateResultStatus::Fail) && m_mgr) {
    m_mgr->StopUpdateService();
    ReleaseManager();
    Complete(m_updateStatus == UpdateResultStatus::Suc);
  }
}

// The manager goes before the factory that created it.
void MarlovoBase::ReleaseManager() {
  m_mgr.reset();
  m_factory.reset();
}

void MarlovoBase::Complete(bool bSuc) {
  // Empties the member before calling, so a callback runs at most once, and one that calls Init
  // again does not have its new callback wiped afterwards.
  if (auto cb = std::exchange(m_completeCallBack, nullptr)) cb(bSuc);
}

void MarlovoBase::ContinueUpdate() {
  if (m_mgr) m_mgr->Continue();
}

// Completes at once with false, without waiting for the next Update. With no manager there is
// nothing to cancel and the callback is not run.
void MarlovoBase::CancelUpdate() {
  if (!m_mgr) return;
  m_mgr->StopUpdateService();
  ReleaseManager();
  Complete(false);
}

// Unlike CancelUpdate it tells nobody: the callback is dropped without a call.
void MarlovoBase::Dispose() {
  if (m_mgr) m_mgr->StopUpdateService();
  m_updateStatus = UpdateResultStatus::None;
  ReleaseManager();
  m_completeCallBack = nullptr;
}

uint32_t MarlovoBase::GetMarlovoSpeed() { return m_mgr ? m_mgr->GetCurrentDownSpeed() : 0; }

// Agrees at once without asking the player; the manager goes on through Continue.
uint8_t MarlovoBase::OnNoticeSourceExtract() {
  if (m_mgr) m_mgr->Continue();
  return 1;
}

uint8_t MarlovoBase::OnNoticeNextAction(NOTICEACTIONTYPE) {
  if (m_mgr) m_mgr->Continue();
  return 1;
}

// kbOrKib true counts in thousands, false in 1024s. For 1572864 bytes with false, false the value
// is 1.5, printed as "1.50", trimmed to "1.5" and returned as "1.5MB"; 500 bytes give "0.49KB".
std::string MarlovoBase::BytesToKbMb(int64_t bytes, bool decimal1Or2, bool kbOrKib) {
  const double small = kbOrKib ? 1000.0 : 1024.0;
  const double large = kbOrKib ? 1000000.0 : 1048576.0;
  const bool mb = static_cast<double>(bytes) >= large;
  const double value = static_cast<double>(bytes) / (mb ? large : small);
  // "0.#" / "0.##": at most that many decimals, a half rounded away from zero, no trailing zeros.
  const double scale = decimal1Or2 ? 10.0 : 100.0;
  const double rounded = std::round(value * scale) / scale;
  char buf[64];
  std::snprintf(buf, sizeof buf, decimal1Or2 ? "%.1f" : "%.2f", rounded);
  std::string text = buf;
  while (!text.empty() && text.back() == '0') text.pop_back();
  // The point shields the zeros before it from the trimming: "100.00" becomes "100." and then
  // "100".
  if (!text.empty() && text.back() == '.') text.pop_back();
  // A small negative count can round to minus zero: -1 byte prints as "-0.00" and is trimmed to
  // "-0".
  if (text == "-0") text = "0";
  return text + (mb ? "MB" : "KB");
}

void MarlovoBase::onUpdateProgressInfoFunc(VERSIONSTAGE stage, const std::string&, uint64_t nowSize,
                                           uint64_t totalSize, bool) {
  // The message and the downloading flag are not passed on. The direct flag tells listeners
  // whether the download started without a question.
  onUpdateProgress.Raise(static_cast<int64_t>(nowSize), static_cast<int64_t>(totalSize), isDirectContinueUpdate, stage);
}

// A plain message is not shown: it is logged and the update goes on. An error opens a retry dialog
// whose first button continues the update.
void MarlovoBase::onUpdateMessageBoxInfoFunc(const std::string& msg, MessageBoxType, bool isError, uint32_t errorCode) {
  SULog::Info(kModule, "onUpdateMessageBoxInfoFunc msg = {0} isError = {1} errorCode = {2}",
              {msg, isError ? "True" : "False", std::to_string(errorCode)});
  if (!isError) return ContinueUpdate();
  SULog::Error(kModule, "Marlovo error {0}: {1}", {std::to_string(errorCode), msg});
  // A failure on this device (no space, a file that cannot be written or moved) is not the network's: the
  // manager's own text for it says what to do.
  const int32_t type = YandleMobile::bridge::DecodeErrorCode(errorCode, false).type;
  // Just these two decoded types count as local; other codes get the general text that points to
  // the network.
  const bool local =
      type == YandleMobile::error_type_device_hasno_space || type == YandleMobile::error_type_other_system_error;
  const std::string content = local && !msg.empty() ? msg : "更新遇到一点小问题，请检查网络后重试";
  // The dialog may outlive this object, so its buttons hold a weak reference: a press after the
  // object is gone does nothing, and the dialog does not keep the updater alive.
  auto self = weak_from_this();
  UIInterface::ShowUIDialog(
      "提示", content, "", "重试",
      [self] {
        if (auto s = self.lock()) s->ContinueUpdate();
      },
      "取消", [] {});
}

// Only marks the success; the next status test in Update stops the manager and completes.
void MarlovoBase::onUpdateSuccessFunc() {
  m_updateStatus = UpdateResultStatus::Suc;
  onNoticeUpdateSuccess.Raise();
}

void MarlovoBase::onChangeSourceVersionFunc(const OptString& newVersion) {
  onNoticeChangeSourceVersion.Raise(newVersion.value_or(""));
}

void MarlovoBase::onFirstExtractSuccessFunc() { onNoticeFirstExtractSuccess.Raise(); }

// Decides how the player is asked about a download. Offline, it offers a retry or giving up. On
// wifi or a mobile network, a size below that network's limit starts at once, and a larger one
// waits for the update button. On a mobile network that button leads to a second question naming
// the size, so the player confirms twice.
void MarlovoBase::onCheckUpdateModelFunc(const NewVersionInfo& info) {
  SULog::Info(kModule, "onCheckUpdateModelFunc {0}", {RecordJson(info)});
  auto self = weak_from_this();
  const auto reachability = Application::InternetReachability();
  if (reachability == cp::engine::NetworkReachability::NotReachable) {
    // Retry calls this method again with a copy of the record, so the network is checked anew and
    // the dialog returns while the device stays offline.
    UIInterface::ShowUIDialog(
        "更新游戏", "当前网络状况异常，请检查网络设置后重试。", "", "重试",
        [self, info] {
          if (auto s = self.lock()) s->onCheckUpdateModelFunc(info);
        },
        "退出游戏",
        [self] {
          if (auto s = self.lock()) s->OnCheckUpdateCancel(false);
        });
    return;
  }
  // Cleared first, because the method may run again and an earlier choice must not carry over.
  isDirectContinueUpdate = false;
  const auto size = static_cast<int64_t>(info.needDownloadSize);
  const std::string sizeText = BytesToKbMb(size, false, false);
  const auto& config = MarlovoConfig::Instance();
  const auto ok = [self, size] {
    if (auto s = self.lock()) s->OnCheckUpdateOk(size);
  };
  std::function<void()> action;
  if (reachability == cp::engine::NetworkReachability::ReachableViaLocalAreaNetwork) {
    action = ok;
    // The limit itself is not below the limit: with a limit of 1000 bytes, 999 starts at once and
    // 1000 asks.
    if (size < config.WifiNetworkDownloadSize()) {
      SULog::Info(kModule, "wifi, {0} below the limit: download at once", {sizeText});
      isDirectContinueUpdate = true;
    }
  } else if (size < config.MobileNetworkDownloadSize()) {
    SULog::Info(kModule, "mobile network, {0} below the limit: download at once", {sizeText});
    isDirectContinueUpdate = true;
    action = ok;
  } else {
    SULog::Info(kModule, "mobile network, {0}: ask before downloading", {sizeText});
    // Nothing is downloaded when this action runs; it just opens the question, and ok runs if the
    // player agrees. The size text is captured by value since the button is pressed after this
    // method has returned.
    action = [ok, sizeText] {
      UIInterface::ShowUIDialog("更新游戏",
                                "系统检测到您本次未使用wifi网络，本次需要下载大约: <color=#fdcb4e>" + sizeText +
                                    "</color> 数据，是否继续？",
                                "", "继续", ok, "取消", nullptr);
    };
  }
  // Forces the question even for a small download. On a mobile network above the limit the action
  // still holds the second question, so that one stays too.
  if (mforcePopTips) isDirectContinueUpdate = false;
  // The direct flag is set only in branches that also set action to ok, so this call goes straight
  // to OnCheckUpdateOk.
  if (isDirectContinueUpdate) return action();
  UIInterface::ShowUIOperation(
      "更新", action, "退出",
      [self] {
        if (auto s = self.lock()) s->OnCheckUpdateCancel(false);
      },
      info.needDownloadSize);
}

void MarlovoBase::OnCheckUpdateOk(int64_t) { ContinueUpdate(); }

// Sets the status alone; Update then stops the manager and reports false to the completion
// callback. Both callers in this class pass false, so the app is not quit from here.
void MarlovoBase::OnCheckUpdateCancel(bool quitApp) {
  m_updateStatus = UpdateResultStatus::Fail;
  if (quitApp) Application::Quit();
}

// MarlovoRes ----------------------------------------------------------------------------------------------------

void MarlovoRes::Init(CompleteCallBack completeCallBack) {
  MarlovoBase::Init(std::move(completeCallBack));
  SULog::Info(kModule, "MarlovoRes Init current resource version {0}", {MarlovoVersionHelper::GetResVersion()});
}

// Fills in the settings and starts the manager that DoStartUpdate has just created. White-list
// mode changes nothing but the address.
void MarlovoRes::onStartUpdate() {
  const auto& config = MarlovoConfig::Instance();
  UpdateInitInfo info;
  info.gameUpdateUrl = mIsWhiteListMode ? config.DownloadUrlTest() : config.DownloadUrl();
  info.mCreateDiffFilelist = true;
  info.updateInitType = UpdateInitType_OnlySource;
  info.updateChannelId = config.ChannelId();
  info.connectorType = 2;
  SULog::Info(kModule, "MarlovoRes onStartUpdate whiteListMode = {0} url = {1}",
              {mIsWhiteListMode ? "true" : "false", *info.gameUpdateUrl});
  if (!m_mgr) {
    SULog::Error(kModule, "MarlovoRes: no update manager");
    m_updateStatus = UpdateResultStatus::Fail;
    return;
  }
  // The manager gets its settings before the service is started, since the service works from
  // them.
  m_mgr->InitUpdateMgr(info, false, Chinese);
  if (!m_mgr->StartUpdateService()) {
    // Nothing would ever answer: end the update, which releases the manager on the next drive.
    SULog::Error(kModule, "MarlovoRes: the update service did not start");
    m_updateStatus = UpdateResultStatus::Fail;
  }
}

// Handles the answer to the version check. Nothing to download counts as success, even when the
// version is not marked as the newest. Otherwise the version is remembered for
// onUpdateSuccessFunc, which stores it after the install.
void MarlovoRes::onNewVersionInfoFunc(const NewVersionInfo& info) {
  const std::string version = info.versionStr.value_or("");
  if (info.isCurrentNewest || info.needDownloadSize == 0) {
    m_updateStatus = UpdateResultStatus::Suc;
    SULog::Info(kModule, "MarlovoRes current version is the newest {0}", {version});
    onCheckUpdate.Raise(false, 0.0f, version, isDirectContinueUpdate);
    return;
  }
  SULog::Info(kModule, "MarlovoRes current {0} new {1} size {2}MB",
              {MarlovoVersionHelper::GetResVersion(), version,
               std::to_string(static_cast<double>(info.needDownloadSize) / 1048576.0)});
  m_newVersion = version;
  // Has to come before the event below, because it decides isDirectContinueUpdate, which the event
  // passes on.
  onCheckUpdateModelFunc(info);
  // The list may be absent: the stream then fails to open, the loop does not run and nothing is
  // logged.
  std::ifstream diff(fs::path(Application::PersistentDataPath()) / "quadrin_reslist.flist.diff");
  // The line is passed as an argument and not as the format, so braces in a file name are left
  // alone.
  for (std::string line; std::getline(diff, line);) SULog::Info(kModule, "{0}", {line});
  onCheckUpdate.Raise(true, static_cast<float>(info.needDownloadSize), version, isDirectContinueUpdate);
}

void MarlovoRes::onCheckUpdateModelFunc(const NewVersionInfo& info) {
  SULog::Info(kModule, "MarlovoRes onCheckUpdateModelFunc isForce = {0} updateType = {1}",
              {info.isForce ? "true" : "false", std::to_string(static_cast<int>(info.updateType))});
  // Other update types end here with just the log line; the player is not asked about them.
  if (info.updateType == UpdateType_Source) MarlovoBase::onCheckUpdateModelFunc(info);
}

void MarlovoRes::onUpdateProgressInfoFunc(VERSIONSTAGE stage, const std::string& msg, uint64_t nowSize,
                                          uint64_t totalSize, bool isDownloading) {
  // The base raises the event for listeners, then the UI text gets the same numbers together with
  // the current speed.
  MarlovoBase::onUpdateProgressInfoFunc(stage, msg, nowSize, totalSize, isDownloading);
  UIInterface::ShowUIProgressText(UpdateType_Source, stage, msg, nowSize, totalSize, GetMarlovoSpeed(), isDownloading);
}

// Repeats the base's two steps instead of calling it, then stores the version. Listeners are told
// before the version is stored, so a handler that reads the resource version at that moment still
// gets the old one.
void MarlovoRes::onUpdateSuccessFunc() {
  SULog::Info(kModule, "MarlovoRes update success {0}", {m_newVersion});
  m_updateStatus = UpdateResultStatus::Suc;
  onNoticeUpdateSuccess.Raise();
  // The install's record stays until the version is stored: a kill in between is completed at the next start.
  if (!m_newVersion.empty() && MarlovoVersionHelper::SetResVersion(m_newVersion))
    cp::sdk::yandle::ForgetInstall(MarlovoConfig::UpdateTempPath());
}

void MarlovoRes::onChangeSourceVersionFunc(const OptString& newVersion) {
  SULog::Info(kModule, "MarlovoRes source version changed {0}", {newVersion.value_or("")});
  MarlovoBase::onChangeSourceVersionFunc(newVersion);
}

void MarlovoRes::onFirstExtractSuccessFunc() {
  SULog::Info(kModule, "MarlovoRes first extract success");
  onNoticeFirstExtractSuccess.Raise();
  // Set after the listeners have heard of the extraction, so a handler runs before the sign is in
  // place.
  MarlovoVersionHelper::SetFirstPackageSign();
}

}  // namespace VozIrarozari
