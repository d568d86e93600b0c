/*
 * Defines the contract between the update manager and its host. The host supplies a callback
 * object and a date object, and the factory attaches both to a new manager before returning it.
 * Through the manager interface the host then passes its settings, starts the service and keeps
 * driving it. Paths and versions flow from the date object into each job's configuration, while
 * progress, questions and results come back through the callbacks.
 */
#pragma once
// The update manager's kinds and records, and the three interfaces between it and its host.
#include <cstdint>
#include <memory>
#include <string>

#include "cloud/update/UpdateInitInfo.h"
#include "cloud/update/YandleMobileVersion.h"

namespace Nubrex::Marlovo {

using YandleMobile::NOTICEACTIONTYPE;
using YandleMobile::VERSIONSTAGE;

// These are the manager's own job kinds, not the m_update_type numbers in the configurations:
// UpdateType_Source is 1 here, while its job is sent as 21, or 23 for a gray update.
enum UpdateType : int32_t {
  UpdateType_Source = 1,
  UpdateType_Program = 2,
  UpdateType_SourceCheckAndSync = 3,
  UpdateType_SourceCheckAndSync_Optimize_Full = 4,
  UpdateType_SourceCheckAndSync_Optimize_Part = 5,
  UpdateType_SourceCheckAndSync_Optimize_Full_Scatter = 6,
  UpdateType_Only_FirstExtract_All = 7,
  UpdateType_Only_FirstExtract_Part = 8,
  UpdateType_Only_FirstExtract_Fix = 9,
  UpdateType_First_ResCheckAndSourceUpdate = 10,
  UpdateType_Only_Qts_Subpatch = 11,
  UpdateType_Qts_Source_Check = 12,
  UpdateType_Qts_Pre_Download = 13,
  UpdateType_Normal = 14,
};
enum MessageBoxType : int32_t { MessageBoxType_Normal = 1, MessageBoxType_Retry = 2 };
enum StringInitType : int32_t { Chinese = 1, English = 2 };
enum SystemParameterKey : int32_t { HttpCurlSigleDownloadTimeout = 1, HttpCurlRecvBufferSize = 2, MaxDownloadSpeed = 3 };

// The optional texts keep "not given" apart from "empty". The flags are independent fields, and
// nothing in the record makes one exclude another.
struct NewVersionInfo {
  OptString versionStr;
  uint64_t needDownloadSize = 0;
  uint64_t totalDownloadSize = 0;
  bool isForce = false;
  UpdateType updateType = UpdateType_Source;
  OptString userDefineStr;
  bool isCurrentNewest = false;
  bool isAuditVersion = false;
  bool isGrayVersion = false;
  bool isNormalVersion = false;
  bool canGrayUpdate = false;
  bool canPreUpdate = false;
  OptString fileInfoStr;
};

// The host's callbacks, raised from the manager's per-frame drive or at once from a native callback.
class MarlovoCallBackInterface {
public:
  virtual ~MarlovoCallBackInterface() = default;
  virtual void OnNoticeNewVersionInfo(NewVersionInfo newVersionInfo) = 0;
  virtual void OnUpdateProgressInfo(VERSIONSTAGE curVersionStage, const std::string& msg, uint64_t nowSize,
                                    uint64_t totalSize, bool isDownloading) = 0;
  virtual void OnUpdateMessageBoxInfo(const std::string& msg, MessageBoxType msgBoxType, bool isError,
                                      uint32_t errorCode) = 0;
  virtual void OnNoticeInstallApk(const OptString& apkPath) = 0;
  virtual void OnNoticeUpdateSuccess() = 0;
  virtual void OnNoticeChangeSourceVersion(const OptString& newVersionStr) = 0;
  virtual void OnNoticeFirstExtractSuccess() = 0;
  virtual void OnNoticeServerCfgInfo(const OptString& config) = 0;
  // This and OnNoticeNextAction return a value, so the host must answer within the call; the other
  // callbacks only report.
  virtual uint8_t OnNoticeSourceExtract() = 0;
  virtual uint8_t OnNoticeNextAction(NOTICEACTIONTYPE type) = 0;
  virtual void OnActionMsgArrive(const OptString& msg) = 0;
};

// The host's paths and versions.
class MarlovoDateInterface {
public:
  virtual ~MarlovoDateInterface() = default;
  virtual std::string GetUpdateTempPath() = 0;
  // The job builders use this both as the archive folder and, outside the QTS jobs, as the
  // extraction folder. SourceConfig appends "/user_filelist.json", so the separator is added
  // there.
  virtual std::string GetUpdateSourceSavePath() = 0;
  virtual std::string GetUserDateString() = 0;
  virtual std::string GetCurrentSourceVersion() = 0;
  virtual std::string GetCurrentProgramVersion() = 0;
  virtual std::string GetUpdateQuadrinPath() = 0;
};

// The extra folders of the QTS jobs; the host's date object may implement it beside MarlovoDateInterface.
class QtsMarlovoDateInterface {
public:
  // The builders reach this interface by a dynamic_cast from MarlovoDateInterface, so one object
  // has to implement both. Without it QtsConfig and SubpatchConfig give no configuration.
  virtual ~QtsMarlovoDateInterface() = default;
  virtual std::string GetQtsUpdateSourcePatchExtractPath() = 0;
  virtual std::string GetQtsUpdateSourceDiffExtractPath() = 0;
  virtual std::string GetQtsFixSourceFileJsonPath() = 0;
  virtual std::string GetQtsPreDownloadPath() = 0;
};

class MarlovoMgrInterface {
public:
  virtual ~MarlovoMgrInterface() = default;
  virtual bool InitUpdateMgr(const UpdateInitInfo& updateInfo, bool needFirstExtract, StringInitType strType) = 0;
  virtual bool UninitUpdateMgr() = 0;
  virtual bool StartUpdateService() = 0;
  virtual bool Continue() = 0;
  virtual bool StopUpdateService() = 0;
  virtual void DriveUpdateService() = 0;
  virtual uint32_t GetCurrentDownSpeed() = 0;
  virtual void SetNeedFirstExtract(bool needFirstExtract) = 0;
  virtual void SetIOSBGDownloadAttribute(bool bEnableCellularAccess, bool bEnableResumeData, uint32_t nSessionTimeout,
                                         uint32_t nRetry) = 0;
  virtual void DynamicAdjustMarlovoSystemParameter(SystemParameterKey key, const std::string& value) = 0;
  virtual bool GetSubpatchNewVersion(uint32_t subid, const std::string& version, uint64_t& filesize) = 0;
  virtual bool GetProgressDetail(uint32_t& curStage, uint32_t& file_info, uint64_t& totalSize, uint64_t& nowSize) = 0;
  // Used by the factory.
  virtual void SetCallBack(std::shared_ptr<MarlovoCallBackInterface> callBack) = 0;
  // The job builders read paths and versions through this object without testing it, so it must be
  // set before a job starts. The factory does so and refuses a null one.
  virtual void SetDateMgr(std::shared_ptr<MarlovoDateInterface> dateMgr) = 0;
};

}  // namespace Nubrex::Marlovo
