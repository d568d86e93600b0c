#pragma once
// The update manager: runs one update job at a time over the component's native version manager, records the
// native callbacks' results and hands them to its host from the host's per-frame drive, builds the native
// configuration, and implements retry and stop. Main thread only; no operation throws to the host.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/update/MarlovoInterfaces.h"
#include "cloud/update/MarlovoSpeedCounter.h"
#include "cloud/update/MarlovoTexts.h"

namespace Nubrex::Marlovo {

using YandleMobile::VERSIONINFO;
using YandleMobile::YandleMobileVersion;
using YandleMobile::YandleMobileVersionMgrInterface;

struct UpdateVariables {
  uint32_t uErr = 0;
  bool bGetVersion = false;
  bool bSuccess = false;
  bool bNoticeInstall = false;
  OptString ApkPath;
  NewVersionInfo newVerInfo;
};

class MarlovoMgrImp final : public MarlovoMgrInterface,
                            public YandleMobile::YandleMobileVersionCallBackInterface,
                            public std::enable_shared_from_this<MarlovoMgrImp> {
public:
  // Reported as the error of a job whose start failed without a native code.
  static constexpr uint32_t kStartFailedCode = (3u << 20) | (2u << 23);

  // Names the function dictionary may carry, with their native addresses. Only registered names reach the
  // configuration, always with the registered address: a caller's number never becomes an address.
  static void RegisterConfigFunction(const std::string& name, intptr_t address);
  static void ClearConfigFunctions();

  MarlovoMgrImp();
  ~MarlovoMgrImp() override;

  // MarlovoMgrInterface
  bool InitUpdateMgr(const UpdateInitInfo& updateInfo, bool needFirstExtract, StringInitType strType) override;
  bool UninitUpdateMgr() override { return true; }
  bool StartUpdateService() override;
  bool Continue() override;
  bool StopUpdateService() override;
  void DriveUpdateService() override;
  uint32_t GetCurrentDownSpeed() override { return speedCounter.GetSpeed(); }
  void SetNeedFirstExtract(bool needFirstExtract) override { mNeedFirstExtract = needFirstExtract; }
  void SetIOSBGDownloadAttribute(bool bEnableCellularAccess, bool bEnableResumeData, uint32_t nSessionTimeout,
                                 uint32_t nRetry) override;
  void DynamicAdjustMarlovoSystemParameter(SystemParameterKey key, const std::string& value) override;
  bool GetSubpatchNewVersion(uint32_t subid, const std::string& version, uint64_t& filesize) override;
  bool GetProgressDetail(uint32_t& curStage, uint32_t& file_info, uint64_t& totalSize, uint64_t& nowSize) override;
  // The host is held weakly: it holds this manager through its factory.
  void SetCallBack(std::shared_ptr<MarlovoCallBackInterface> callBack) override { mCallBack = callBack; }
  void SetDateMgr(std::shared_ptr<MarlovoDateInterface> dateMgr) override { mDateMgr = std::move(dateMgr); }

  UpdateType GetCurrentUpdteType() const { return mCurrentUpdateType; }
  void OnMarlovoIOSBGDownloadDone() {}

  // YandleMobileVersionCallBackInterface
  uint8_t OnGetNewVersionInfo(VERSIONINFO newVersionInfo, const OptString& fileInfo) override;
  void OnProgress(VERSIONSTAGE curVersionStage, uint64_t totalSize, uint64_t nowSize) override;
  void OnProgressDetail(VERSIONSTAGE curVersionStage, int32_t file_info, uint64_t totalSize,
                        uint64_t nowSize) override;
  void OnError(VERSIONSTAGE curVersionStage, uint32_t errorCode) override;
  void OnSuccess() override;
  uint8_t OnNoticeInstallApk(const OptString& path) override;
  uint8_t OnNoticeSourceExtract() override;
  uint8_t OnNoticeNextAction(NOTICEACTIONTYPE type) override;
  uint8_t OnActionMsg(const OptString& msg) override;

  // "[1.00MB/5.00MB]", "[0.00KB/500.00KB]" or "[-/-]"; the unit follows the total alone.
  static std::string GetDownSizeShowString(uint64_t totalSize, uint64_t nowSize);

  // The configuration text of the job `updateInitType` selects, or none when a builder input is missing;
  // touches no native manager. For tests and diagnostics; it holds client tokens, so it is never logged.
  std::optional<std::string> BuildConfiguration();

  const std::string& FuncInfoJson() const { return funcInfoJson; }
  const std::string& DownloadConfigDicJson() const { return downloadConfigDicJson; }

private:
  using Json = nlohmann::ordered_json;
  enum class Job { Source, Program, CheckSync, Part, Full, FirstExtract, Qts, Subpatch };

  std::shared_ptr<MarlovoCallBackInterface> Host() const { return mCallBack.lock(); }

  // Start frame: release, fresh records, new native factory, build, create, check.
  void InitUpdateParam();
  void ReleaseNative();
  bool CreateNativeManager(const std::function<std::optional<Json>()>& build);
  bool RunJob(UpdateType type, const std::function<std::optional<Json>()>& build, bool needsFirstExtract = false);
  // Runs the job `updateInitType` selects; `reportFailure` turns a failed start into a retry message box.
  bool StartSelectedJob(bool reportFailure);
  void ReportStartFailure();
  void Progress(VERSIONSTAGE stage, uint64_t totalSize, uint64_t nowSize, const std::optional<int32_t>& fileInfo);

  // Configuration builders.
  bool StartSourceUpdate();
  bool StartProgramUpdate();
  bool StartSourceCheckAndSync();
  bool StartSourceCheckAndSync_Part();
  bool StartSourceCheckAndSync_Full();
  bool StartFirstExtractAll();
  bool StartFirstExtractPart();
  bool StartFirstExtractFix();
  bool StartQtsSourceUpdate();
  std::optional<Json> SourceConfig();
  std::optional<Json> ProgramConfig();
  std::optional<Json> CheckSyncConfig();
  std::optional<Json> PartConfig();
  std::optional<Json> FullConfig();
  std::optional<Json> FirstExtractConfig(First_Extract_type extractType);
  std::optional<Json> QtsConfig();
  std::optional<Json> SubpatchConfig();
  Json Head(int updateType, Job job);
  Json Opening(int updateType, Job job);
  Json Folders(const std::string& extractPath);
  void AddDownloadLimits(Json& section) const;
  Json BasicVersion(Job job);
  Json PredownloadConfig();
  // The extract type is written for the first-extract job only.
  Json FirstExtract(Job job, First_Extract_type extractType = m_type_extract_all);
  Json SubpatchInfoList() const;
  void AddClientAuthInfo(Json& section) const;
  void BuildFragments();
  std::string FirstExtractArchivePath() const;
  QtsMarlovoDateInterface* QtsDates() const;

  std::weak_ptr<MarlovoCallBackInterface> mCallBack;
  std::shared_ptr<MarlovoDateInterface> mDateMgr;
  UpdateInitInfo mUpdateInitInfo;
  bool mNeedFirstExtract = false;
  UpdateType mCurrentUpdateType = UpdateType_Program;
  std::unique_ptr<YandleMobileVersion> mVersionFactroy;
  std::shared_ptr<YandleMobileVersionMgrInterface> mVersionMgr;
  bool mWaitMessageBox = false;
  bool mWaitNewVersion = false;
  bool mWaitNoticeExtract = false;
  bool mShouldStop = false;
  OptString mNewVersionStr;
  // Shared, so a drive keeps the record it works on when a host answer restarts the job.
  std::shared_ptr<UpdateVariables> updateVariables;
  std::unique_ptr<IMarlovoInfoStringInterface> mUpdateInfoString;
  std::unique_ptr<IMarlovoErrorStringInterface> mUpdateErrorString;
  YandleMobile::YandleMobileErrorCodeCheck mErrorCheck;
  MarlovoSpeedCounter speedCounter;
  VERSIONSTAGE mCurVersionStage = YandleMobile::VS_Start;
  std::string funcInfoJson = "{}";
  std::string downloadConfigDicJson;
  std::string jsoncontent;
  // The last failed start is redone by a retry (the job type is only recorded once a start succeeded).
  bool mStartFailed = false;
  uint32_t mLastStartError = 0;
  std::shared_ptr<YandleMobile::YandleMobileVersionCallBackInterface> mRelay;
};

}  // namespace Nubrex::Marlovo
