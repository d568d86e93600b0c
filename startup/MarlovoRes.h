#pragma once
// The host side of the resource hot update: brings up the game-cloud core, runs the update manager through its
// factory, decides from the network and the size whether to download at once or ask, and reports the end
// once. Main thread only: every callback of the manager arrives inside Update().
#include <cstdint>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "cloud/bridge/NubrexEvent.h"
#include "cloud/update/MarlovoFactory.h"
#include "cloud/update/MarlovoInterfaces.h"

namespace VozIrarozari {

using Nubrex::Marlovo::NewVersionInfo;
using Nubrex::Marlovo::OptString;
using Nubrex::Marlovo::VERSIONSTAGE;

enum class UpdateResultStatus : int32_t { None = 0, Working = 1, Suc = 2, Fail = 3 };
enum class ProgressUpdateType : int32_t { MarlovoDownloadProgram = 0, MarlovoDownloadRes = 1, MarlovoUnzip = 2, KesmirDownload = 3 };
enum class AppStoreType : int32_t { None = 0, GooglePlay = 1, AppleAppStore = 2 };

// The service settings of this deployment. The game key is a secret: it is never logged.
class MarlovoConfig {
public:
  struct Deployment {
    int gameId = 0;
    std::string gameKey;
    std::string iosAppId;
    std::string downloadUrlTest = "update-test.invalid";
    std::string downloadUrl = "update.invalid";
    uint32_t channelId = 0;
  };

  static MarlovoConfig& Instance();
  // Replaces the deployment settings (from the player's settings).
  static void Configure(Deployment deployment);

  int GameId() const { return d_.gameId; }
  const std::string& GameKey() const { return d_.gameKey; }
  const std::string& IosAppId() const { return d_.iosAppId; }
  const std::string& DownloadUrlTest() const { return d_.downloadUrlTest; }
  const std::string& DownloadUrl() const { return d_.downloadUrl; }
  uint32_t ChannelId() const { return d_.channelId; }
  bool HasFirstPackage() const { return hasFirstPackage; }
  int64_t MobileNetworkDownloadSize() const { return mobileNetworkDownloadSize; }
  int64_t WifiNetworkDownloadSize() const { return wifiNetworkDownloadSize; }

  // Below the persistent folder as it is now (the folder can move between runs of the start-up).
  static std::string UpdateTempPath();
  static std::string UpdateQuadrinPath();
  static void CreateMarlovoPath();
  // Finishes or undoes a resource install that a kill cut short, and stores the version it leaves installed;
  // at start-up, before anything reads the resource folder.
  static void RecoverInterruptedInstall();
  void CreateDir(const std::string& path);
  void DeleteDir(const std::string& path);

  bool hasFirstPackage = true;
  int64_t mobileNetworkDownloadSize = 31457280;
  int64_t wifiNetworkDownloadSize = 104857600;

private:
  Deployment d_;
};

// The manager's paths and versions.
class MarlovoUpdateAppProxy final : public Nubrex::Marlovo::MarlovoDateInterface {
public:
  MarlovoUpdateAppProxy();  // creates both work folders when missing
  std::string GetUpdateTempPath() override;
  std::string GetUpdateSourceSavePath() override;
  std::string GetUserDateString() override { return ""; }
  std::string GetCurrentSourceVersion() override;
  std::string GetCurrentProgramVersion() override;
  std::string GetUpdateQuadrinPath() override;
};

// Slots through which the update layer asks the start-up UI; each raiser does nothing while its slot is empty.
class UIInterface {
public:
  using Callback = std::function<void()>;
  using DialogShow = std::function<void(const std::string& title, const std::string& content,
                                        const std::string& contentParam, const std::string& okText, Callback okAction,
                                        const std::string& noText, Callback noAction)>;
  using ProgressTextShow = std::function<void(Nubrex::Marlovo::UpdateType, VERSIONSTAGE, const std::string& msg,
                                              uint64_t nowSize, uint64_t totalSize, uint32_t speed, bool isDownloading)>;
  using ErrorCodeLanguage = std::function<std::string(int errorCode)>;
  using RefreshOperation = std::function<void(const std::string& okText, Callback okAction, const std::string& noText,
                                              Callback noAction, uint64_t downloadSize)>;

  static DialogShow DialogShowAction;
  static ProgressTextShow ProgressTextShowAction;
  static ErrorCodeLanguage GetMarlovoErrorCodeLanguageAction;
  static ErrorCodeLanguage GetKesmirErrorCodeLanguageAction;
  static RefreshOperation RefreshOperationAction;

  static void ShowUIDialog(const std::string& title, const std::string& content, const std::string& contentParam,
                           const std::string& okText, Callback okAction, const std::string& noText, Callback noAction);
  static void ShowUIProgressText(Nubrex::Marlovo::UpdateType updateType, VERSIONSTAGE stage, const std::string& msg,
                                 uint64_t nowSize, uint64_t totalSize, uint32_t speed, bool isDownloading);
  static OptString GetMarlovoErrorCodeLanguage(int errorCode);
  static OptString GetKesmirErrorCodeLanguage(int errorCode);
  static void ShowUIOperation(const std::string& okText, Callback okAction, const std::string& noText,
                              Callback noAction, uint64_t downloadSize);
};

// The layer's logger: the registered sink of a level, else the engine log. Formats use "{0}", "{1}", ...
class SULog {
public:
  using Sink = std::function<void(const std::string& module, const std::string& format,
                                  const std::vector<std::string>& args)>;
  static inline const std::string tag = "Update";
  static inline bool s_bPrintTime = false;

  static void RegisterGameLog(Sink debug, Sink info, Sink warning, Sink error);
  static void Debug(const std::string& module, const std::string& format, std::vector<std::string> args = {});
  static void Info(const std::string& module, const std::string& format, std::vector<std::string> args = {});
  static void Warn(const std::string& module, const std::string& format, std::vector<std::string> args = {});
  static void Error(const std::string& module, const std::string& format, std::vector<std::string> args = {});
  static void Log(const std::string& content);
  static std::string Format(const std::string& format, const std::vector<std::string>& args);

private:
  static Sink s_debug, s_info, s_warning, s_error;
};

class MarlovoBase : public Nubrex::Marlovo::MarlovoCallBackInterface,
                    public std::enable_shared_from_this<MarlovoBase> {
public:
  using CompleteCallBack = std::function<void(bool success)>;

  ~MarlovoBase() override = default;

  // MarlovoCallBackInterface
  void OnNoticeNewVersionInfo(NewVersionInfo info) override { onNewVersionInfoFunc(info); }
  void OnUpdateProgressInfo(VERSIONSTAGE stage, const std::string& msg, uint64_t nowSize, uint64_t totalSize,
                            bool isDownloading) override {
    onUpdateProgressInfoFunc(stage, msg, nowSize, totalSize, isDownloading);
  }
  void OnUpdateMessageBoxInfo(const std::string& msg, Nubrex::Marlovo::MessageBoxType type, bool isError,
                              uint32_t errorCode) override {
    onUpdateMessageBoxInfoFunc(msg, type, isError, errorCode);
  }
  void OnNoticeInstallApk(const OptString& apkPath) override { onInstallApkFunc(apkPath); }
  void OnNoticeUpdateSuccess() override { onUpdateSuccessFunc(); }
  void OnNoticeChangeSourceVersion(const OptString& v) override { onChangeSourceVersionFunc(v); }
  void OnNoticeFirstExtractSuccess() override { onFirstExtractSuccessFunc(); }
  void OnNoticeServerCfgInfo(const OptString& config) override { onServerCfgInfoFunc(config); }
  uint8_t OnNoticeSourceExtract() override;
  uint8_t OnNoticeNextAction(Nubrex::Marlovo::NOTICEACTIONTYPE type) override;
  void OnActionMsgArrive(const OptString& msg) override { onActionMsgArriveFunc(msg); }

  virtual void Init(CompleteCallBack completeCallBack);
  // Brings up the game-cloud core with the deployment's game id and key, which scripts' gateway connectors
  // need. Repeatable: the base library starts once, the facade takes the record again.
  static void InitGameCloudCore();
  // Stops a running job, forgets the manager, the factory and the completion; status None. Idempotent.
  virtual void Dispose();
  virtual void Complete(bool bSuc);

  void DoStartUpdate();
  // The per-frame drive.
  void Update();
  void ContinueUpdate();
  // Stops the job, completes with failure and releases the manager.
  void CancelUpdate();
  uint32_t GetMarlovoSpeed();
  static std::string BytesToKbMb(int64_t bytes, bool decimal1Or2, bool kbOrKib);

  // The network and size decision on a reported version, and the answers of its prompts.
  virtual void onCheckUpdateModelFunc(const NewVersionInfo& info);
  virtual void OnCheckUpdateOk(int64_t needSize);
  virtual void OnCheckUpdateCancel(bool quitApp);

  UpdateResultStatus Status() const { return m_updateStatus; }
  bool IsDirectContinueUpdate() const { return isDirectContinueUpdate; }
  const std::shared_ptr<Nubrex::Marlovo::MarlovoMgrInterface>& Manager() const { return m_mgr; }

  Nubrex::MulticastEvent<bool, float, const std::string&, bool> onCheckUpdate{"MarlovoBase.onCheckUpdate"};
  Nubrex::MulticastEvent<int64_t, int64_t, bool, VERSIONSTAGE> onUpdateProgress{"MarlovoBase.onUpdateProgress"};
  Nubrex::MulticastEvent<const std::string&> onNoticeInstallApk{"MarlovoBase.onNoticeInstallApk"};
  Nubrex::MulticastEvent<> onNoticeUpdateSuccess{"MarlovoBase.onNoticeUpdateSuccess"};
  Nubrex::MulticastEvent<const std::string&> onNoticeChangeSourceVersion{"MarlovoBase.onNoticeChangeSourceVersion"};
  Nubrex::MulticastEvent<> onNoticeFirstExtractSuccess{"MarlovoBase.onNoticeFirstExtractSuccess"};

protected:
  virtual void onStartUpdate() {}
  virtual void onNewVersionInfoFunc(const NewVersionInfo&) {}
  virtual void onUpdateProgressInfoFunc(VERSIONSTAGE stage, const std::string& msg, uint64_t nowSize,
                                        uint64_t totalSize, bool isDownloading);
  virtual void onUpdateMessageBoxInfoFunc(const std::string& msg, Nubrex::Marlovo::MessageBoxType type, bool isError,
                                          uint32_t errorCode);
  virtual void onInstallApkFunc(const OptString&) {}
  virtual void onUpdateSuccessFunc();
  virtual void onChangeSourceVersionFunc(const OptString& newVersion);
  virtual void onFirstExtractSuccessFunc();
  virtual void onServerCfgInfoFunc(const OptString&) {}
  virtual void onActionMsgArriveFunc(const OptString&) {}

  std::shared_ptr<Nubrex::Marlovo::MarlovoFactory> m_factory;
  std::shared_ptr<Nubrex::Marlovo::MarlovoMgrInterface> m_mgr;
  UpdateResultStatus m_updateStatus = UpdateResultStatus::None;
  std::string m_newVersion;
  CompleteCallBack m_completeCallBack;
  bool mforcePopTips = false;
  bool isDirectContinueUpdate = false;

private:
  void ReleaseManager();
};

// The resource-only flavour the start-up uses.
class MarlovoRes final : public MarlovoBase {
public:
  MarlovoRes(bool whiteListMode, bool forcePopTips) : mIsWhiteListMode(whiteListMode) { mforcePopTips = forcePopTips; }

  void Init(CompleteCallBack completeCallBack) override;
  void onCheckUpdateModelFunc(const NewVersionInfo& info) override;
  void OnCheckUpdateOk(int64_t needSize) override { MarlovoBase::OnCheckUpdateOk(needSize); }
  void OnCheckUpdateCancel(bool quitApp) override { MarlovoBase::OnCheckUpdateCancel(quitApp); }

protected:
  void onStartUpdate() override;
  void onNewVersionInfoFunc(const NewVersionInfo& info) override;
  void onUpdateProgressInfoFunc(VERSIONSTAGE stage, const std::string& msg, uint64_t nowSize, uint64_t totalSize,
                                bool isDownloading) override;
  void onUpdateSuccessFunc() override;
  void onChangeSourceVersionFunc(const OptString& newVersion) override;
  void onFirstExtractSuccessFunc() override;

private:
  bool mIsWhiteListMode = false;
};

}  // namespace VozIrarozari
