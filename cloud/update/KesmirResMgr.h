/*
 * Lets a script configure, start and drive downloads without touching the plug-in's own interface.
 * A caller has KesmirFactory create the manager, fetches it, and passes a filled KesmirConfig and
 * an IKesmirCallBack to InitResManager. From then on requests go down through IKesmirMgrInterface
 * and results arrive on the callback object. KesmirResMgrCore stands between the two sides,
 * implementing both the caller's interface and the one the plug-in calls back on. Enumerations
 * cross to the plug-in and to scripts mostly as plain numbers, so their values have to stay as
 * they are.
 */
#pragma once
// The on-demand download client: its configuration, the user's callback interface, the client over the
// download plug-in, and the factory scripts reach it by. Nothing in the host creates any of it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cloud/connector/ConnectorEvent.h"
#include "cloud/update/YandleMobileKesmir.h"

namespace Nubrex::Kesmir {

using OptString = YandleMobile::OptString;

// Sent as update_type. The plug-in sees only the number, so a new enumerator needs a number of its
// own and the present ones must not shift.
enum class KesmirUpdateInitType : int32_t {
  Kesmir_UpdateInitType_SeparateRes = 0,
  Kesmir_UpdateInitType_Res4MarlovoApp = 1,
  Kesmir_UpdateInitType_Res4MarlovoRes = 2,
};
// Sent as show_filelist, with 0 as the default in KesmirConfig.
enum class ShowCurrentFileListType : int32_t {
  Kesmir_ShowCurrentFileList_None = 0,
  Kesmir_ShowCurrentFileList_DEL = 1,
  Kesmir_ShowCurrentFileList_ALL = 2,
};
// Sent as kesmir_imp_type, and it also decides whether the entries of funDic are sent at all.
enum class KesmirImpType : int32_t { NormalKesmir = 0, CustomizeKesmir_QTCVFS = 1 };
// Not sent as a number: BuildKesmirConfigJson turns it into one of three flag keys. A value added
// here is written as the normal version until it gets a case there.
enum class KesmirVersionType : int32_t {
  KesmirVersionType_NORMAL = 0,
  KesmirVersionType_GRAY = 1,
  KesmirVersionType_SPECIAL = 2,
};
// Counts from 1, so a zero-initialised key matches none of these.
enum class SystemParameterKey : int32_t {
  HttpCurlSigleDownloadTimeout = 1,
  HttpCurlRecvBufferSize = 2,
  MaxDownloadSpeed = 3
};
// The numbers have a gap at 2, so they cannot serve as an index and must not be closed up.
enum class KesmirDownloadEngineType : int32_t { NormalCurl = 1, PCDN = 3, CrosCurl = 4 };
// The plug-in reports the stage as a number, and KesmirScriptCallBack passes the same number on:
// KIS_GetResURL reaches a script as 3.
enum class KesmirInitStage : int32_t {
  KIS_Start = 0,
  KIS_DownResSnapshot = 1,
  KIS_UpdateFileList = 2,
  KIS_GetResURL = 3,
  KIS_GETFILELIST = 4,
  KIS_DownloadQTCVFSDB = 5,
  KIS_UpdateQTCVFSDB = 6,
};
// Counted separately from KesmirInitStage: a 1 from OnRestoreProgress is KIS_LoadLocalFilelist,
// while a 1 from OnInitProgress is KIS_DownResSnapshot.
enum class KesmirRestoreStage : int32_t {
  KIS_StartRestore = 0,
  KIS_LoadLocalFilelist = 1,
  KIS_CheckFilelistMd5 = 2,
  KIS_RestoreEnd = 3,
};
// Comes with each OnDownloadBatchReturn, so the receiver can tell the kinds of report apart.
enum class KesmirBatchDownloadType : int32_t { KBT_BatchTask = 0, KBT_FileTask = 1, KBT_FileTask_Retry = 2 };
// Comes with each OnKesmirFileListItem as the state of the named file.
enum class KesmirFileListStatus : int32_t {
  Kesmir_FileListStatus_Normal = 0,
  Kesmir_FileListStatus_Update = 1,
  Kesmir_FileListStatus_Delete = 2,
  Kesmir_FileListStatus_Add = 3,
};
// Handed to the plug-in as a number by RemoveFile.
enum class KesmirRemoveFileMode : int32_t { Kesmir_Remove_File_ALL = 0, Kesmir_Remove_File_Tmp = 1 };

// A map that enumerates in insertion order; setting a key again keeps its place.
template <class V>
class OrderedDic {
 public:
  // Searches from the front, so the cost grows with the number of entries. After Set of a, b and
  // then a again, the order is still a, b, with the new value in a.
  void Set(const std::string& key, V value) {
    for (auto& e : entries_)
      if (e.first == key) {
        e.second = std::move(value);
        return;
      }
    // Reached only when the key is absent, which keeps the keys unique.
    entries_.emplace_back(key, std::move(value));
  }
  // Returns whether the key was present. A key removed and then set again goes to the end and does
  // not regain its old place.
  bool Remove(const std::string& key) {
    return std::erase_if(entries_, [&](const auto& e) { return e.first == key; }) > 0;
  }
  void Clear() { entries_.clear(); }
  std::size_t Count() const { return entries_.size(); }
  // Refers to the live vector, so do not call Set, Remove or Clear while iterating over it.
  const std::vector<std::pair<std::string, V>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, V>> entries_;
};

// Plain data that checks nothing itself. InitResManager turns it into text once, so a later change
// to a field has no effect until the next InitResManager; the SetDL methods are the way to adjust
// limits on a running plug-in.
class KesmirConfig {
 public:
  // This equals 100 * 1024 * 1024, and it is only the starting limit: SetDLMaxSpeed passes a new
  // one to the running plug-in.
  uint32_t maxDownloadSpeed = 104857600;
  uint32_t maxDownTask = 6;
  uint32_t maxDownloadsPerTask = 3;
  // This and the next two texts start unset, while the other texts start as empty strings. In the
  // JSON both forms become "".
  OptString eifsDir;
  OptString resDir;
  OptString kesmirServerUrl;
  uint32_t kesmirProductId = 0;
  OptString kesmirGroupMarkId = std::string();
  bool needCheck = false;
  bool needFileRestore = false;
  bool removeOldWhenUpdate = true;
  OptString userId = std::string();
  int64_t kesmirGameId = 0;
  KesmirUpdateInitType kesmirUpdateType = KesmirUpdateInitType::Kesmir_UpdateInitType_SeparateRes;
  uint32_t marlovoProductId = 0;
  OptString marlovoAppVersion = std::string();
  OptString marlovoResVersion = std::string();
  bool isAuditVersion = false;
  bool enableIOSBGDownload = false;
  // Has an effect only when kesmirType is CustomizeKesmir_QTCVFS; otherwise its entries are
  // dropped without notice.
  OrderedDic<intptr_t> funDic;
  // Sent for both values of kesmirType, as a JSON object written out inside a string.
  OrderedDic<uint32_t> downloadConfigDic;
  KesmirImpType kesmirType = KesmirImpType::NormalKesmir;
  KesmirVersionType versionType = KesmirVersionType::KesmirVersionType_NORMAL;
  ShowCurrentFileListType showFileList = ShowCurrentFileListType::Kesmir_ShowCurrentFileList_None;
  bool enableSNI = false;
  bool enableNewQtcVFSUpdatePackage = false;
  uint32_t maxConcurrentStreams = 1;
  bool enableExtractTempFile = false;
  // A bare number with no enumeration behind it, passed on unchanged.
  int32_t connectorType = 1;
  KesmirDownloadEngineType kesmirDownloadEngineType = KesmirDownloadEngineType::NormalCurl;
};

// The configuration JSON the plug-in is initialised with: members in their fixed order, texts escaped.
std::string BuildKesmirConfigJson(const KesmirConfig& config);

// Receives what the plug-in reports. KesmirResMgrCore calls these methods directly from the
// plug-in's callbacks, so they run on whatever thread the plug-in uses and hold it up until they
// return. The object is shared with the manager, which keeps it after UnInitResManager until a
// later InitResManager replaces it. All methods are pure, so an implementation has to supply even
// those it has no use for.
class IKesmirCallBack {
 public:
  virtual ~IKesmirCallBack() = default;
  virtual void OnInitReturn(bool isSuccess, uint32_t errorCode) = 0;
  virtual void OnInitProgress(KesmirInitStage stage, uint64_t nowSize, uint64_t totalSize) = 0;
  virtual void OnDownloadReturn(uint64_t taskId, uint64_t fileid, bool isSuccess, uint32_t errorCode) = 0;
  virtual void OnDownloadProgress(uint64_t taskId, uint64_t nowSize, uint64_t totalSize) = 0;
  virtual void OnRestoreReturn(bool isSuccess, uint32_t errorCode) = 0;
  virtual void OnRestoreProgress(KesmirRestoreStage stage, uint64_t nowSize, uint64_t totalSize) = 0;
  // strRet may be unset, so test it before reading the text.
  virtual void OnDownloadBatchReturn(uint64_t batchTaskId, uint64_t fileid, bool isSuccess, uint32_t errorCode,
                                     KesmirBatchDownloadType batchType, const OptString& strRet) = 0;
  virtual void OnDownloadBatchProgress(uint64_t batchTaskId, uint64_t nowSize, uint64_t totalSize) = 0;
  // fileName may be unset here as well.
  virtual void OnKesmirFileListItem(const OptString& fileName, KesmirFileListStatus st) = 0;
  virtual void OnExtractProgress(uint64_t taskId, uint64_t nowSize, uint64_t totalSize) = 0;
};

// How a script supplies an IKesmirCallBack: each callback raises the event of its name, enumerations as their
// numbers (the host registers these handler shapes with every script environment).
class KesmirScriptCallBack final : public IKesmirCallBack {
 public:
  // The argument lists are what script handlers bind to, so changing a type here needs the same
  // change in the host's registration.
  ConnectorEvent<bool, uint32_t> OnInitReturnEvent;
  ConnectorEvent<int32_t, uint64_t, uint64_t> OnInitProgressEvent;
  ConnectorEvent<uint64_t, uint64_t, bool, uint32_t> OnDownloadReturnEvent;
  ConnectorEvent<uint64_t, uint64_t, uint64_t> OnDownloadProgressEvent;
  ConnectorEvent<bool, uint32_t> OnRestoreReturnEvent;
  ConnectorEvent<int32_t, uint64_t, uint64_t> OnRestoreProgressEvent;
  // The text stays optional, so a handler can still tell an unset one from an empty one.
  ConnectorEvent<uint64_t, uint64_t, bool, uint32_t, int32_t, OptString> OnDownloadBatchReturnEvent;
  ConnectorEvent<uint64_t, uint64_t, uint64_t> OnDownloadBatchProgressEvent;
  ConnectorEvent<OptString, int32_t> OnKesmirFileListItemEvent;
  ConnectorEvent<uint64_t, uint64_t, uint64_t> OnExtractProgressEvent;

  void OnInitReturn(bool isSuccess, uint32_t errorCode) override { OnInitReturnEvent.Raise(isSuccess, errorCode); }
  // A scoped enumeration does not convert by itself, hence the cast; KIS_GETFILELIST is raised as
  // 4.
  void OnInitProgress(KesmirInitStage stage, uint64_t nowSize, uint64_t totalSize) override {
    OnInitProgressEvent.Raise(static_cast<int32_t>(stage), nowSize, totalSize);
  }
  void OnDownloadReturn(uint64_t taskId, uint64_t fileid, bool isSuccess, uint32_t errorCode) override {
    OnDownloadReturnEvent.Raise(taskId, fileid, isSuccess, errorCode);
  }
  void OnDownloadProgress(uint64_t taskId, uint64_t nowSize, uint64_t totalSize) override {
    OnDownloadProgressEvent.Raise(taskId, nowSize, totalSize);
  }
  void OnRestoreReturn(bool isSuccess, uint32_t errorCode) override {
    OnRestoreReturnEvent.Raise(isSuccess, errorCode);
  }
  void OnRestoreProgress(KesmirRestoreStage stage, uint64_t nowSize, uint64_t totalSize) override {
    OnRestoreProgressEvent.Raise(static_cast<int32_t>(stage), nowSize, totalSize);
  }
  // The batch type is raised in fifth place as its number, so KBT_FileTask_Retry arrives as 2.
  void OnDownloadBatchReturn(uint64_t batchTaskId, uint64_t fileid, bool isSuccess, uint32_t errorCode,
                             KesmirBatchDownloadType batchType, const OptString& strRet) override {
    OnDownloadBatchReturnEvent.Raise(batchTaskId, fileid, isSuccess, errorCode, static_cast<int32_t>(batchType),
                                     strRet);
  }
  void OnDownloadBatchProgress(uint64_t batchTaskId, uint64_t nowSize, uint64_t totalSize) override {
    OnDownloadBatchProgressEvent.Raise(batchTaskId, nowSize, totalSize);
  }
  void OnKesmirFileListItem(const OptString& fileName, KesmirFileListStatus st) override {
    OnKesmirFileListItemEvent.Raise(fileName, static_cast<int32_t>(st));
  }
  void OnExtractProgress(uint64_t taskId, uint64_t nowSize, uint64_t totalSize) override {
    OnExtractProgressEvent.Raise(taskId, nowSize, totalSize);
  }
};

// What callers hold, free of plug-in types. The methods may be called before InitResManager or
// after UnInitResManager; they then do nothing or return false, zero, an empty text or the invalid
// id, depending on the result type.
class IKesmirMgrInterface {
 public:
  virtual ~IKesmirMgrInterface() = default;
  // Both arguments are required. Calling it again replaces the running plug-in, so ids obtained
  // earlier should be looked up afresh.
  virtual bool InitResManager(std::shared_ptr<KesmirConfig> config, std::shared_ptr<IKesmirCallBack> cb) = 0;
  virtual void UnInitResManager() = 0;
  virtual void Update() = 0;
  // The file methods take the id returned here, not the path; compare it with
  // KesmirFactory::InvalidFileId before using it.
  virtual uint64_t GetFileId(const std::string& filePath) = 0;
  virtual bool IsFileReady(uint64_t fileId) = 0;
  virtual uint64_t GetFileSizeCompressed(uint64_t fileId) = 0;
  virtual uint64_t GetFileSizeDownloaded(uint64_t fileId) = 0;
  // Compare the result with KesmirFactory::InvalidTaskId before passing it to the task methods.
  virtual uint64_t DownloadFile(uint64_t fileId, bool forceDownload, uint32_t priority) = 0;
  virtual uint64_t StartRestoreFiles(uint32_t priority) = 0;
  virtual bool RemoveTask(uint64_t taskId) = 0;
  virtual bool SetDLMaxSpeed(uint64_t maxSpeed) = 0;
  virtual bool SetDLMaxTask(uint32_t maxTask) = 0;
  virtual bool SetDLMaxDownloadsPerTask(uint32_t maxDownloadsPerTask) = 0;
  virtual bool SetDLPollingTime(uint32_t pollingTime) = 0;
  virtual bool SetDLGapSize(uint32_t gapSize) = 0;
  virtual bool SetTaskPriority(uint64_t taskId, uint32_t priority) = 0;
  virtual double GetCurrentSpeed() = 0;
  virtual bool GetBatchDirFileCount(const std::string& dir, bool blSubDir, uint32_t& nTotal) = 0;
  virtual uint64_t DownloadBatchDir(const std::string& dir, bool blSubDir, bool forceSync, uint32_t priority) = 0;
  // An unset list is allowed and is treated like an empty one: no task starts.
  virtual uint64_t DownloadBatchList(const std::optional<std::vector<std::string>>& lst, bool forceSync,
                                     uint32_t priority) = 0;
  virtual bool PauseTask(uint64_t taskId) = 0;
  virtual bool ResumeTask(uint64_t taskId) = 0;
  virtual void SetIOSBGDownloadKesmirSettings(bool bEnableCellularAccess, bool bEnableResumeData,
                                              uint32_t nSessionTimeout, uint32_t nRetry, uint32_t nMinFileSize,
                                              uint32_t nMaxTasks) = 0;
  virtual uint64_t GetBatchDirSizeCompressed(const std::string& dir, bool blSubDir) = 0;
  virtual uint64_t GetBatchDirSizeDownloaded(const std::string& dir, bool blSubDir) = 0;
  virtual bool IsBatchDirReady(const std::string& dir, bool blSubDir, uint32_t& nTotal, uint32_t& nReady,
                               uint32_t& nNotReady) = 0;
  // An empty text is returned when no plug-in is held, so it is not to be compared as a digest.
  virtual std::string GetFileMd5(uint64_t fileId) = 0;
  virtual bool RemoveFile(uint64_t fileId, KesmirRemoveFileMode removeType) = 0;
  virtual void DynamicAdjustKesmirSystemParameter(SystemParameterKey key, const std::string& value) = 0;
};

// Create it through std::make_shared, because InitResManager hands the plug-in a shared pointer to
// this same object. If the plug-in keeps that pointer, the two hold each other until
// UnInitResManager lets the plug-in go. The two interfaces do not collide, as the plug-in's
// methods all begin with OnKesmir.
class KesmirResMgrCore final : public IKesmirMgrInterface,
                               public YandleMobile::YandleMobileKesmirCallbackInterface,
                               public std::enable_shared_from_this<KesmirResMgrCore> {
 public:
  // Null until the first InitResManager that obtains a plug-in; the callbacks test it for that
  // reason.
  std::shared_ptr<IKesmirCallBack> kesmirCB;
  // Whether this is set is the only test the requests make. It does not show that initialisation
  // succeeded, for which the result of InitResManager has to be checked.
  std::shared_ptr<YandleMobile::YandleMobileKesmirInterface> kesmirPlugin;

  bool InitResManager(std::shared_ptr<KesmirConfig> config, std::shared_ptr<IKesmirCallBack> cb) override;
  void UnInitResManager() override;
  void Update() override;
  uint64_t GetFileId(const std::string& filePath) override;
  bool IsFileReady(uint64_t fileId) override;
  uint64_t GetFileSizeCompressed(uint64_t fileId) override;
  uint64_t GetFileSizeDownloaded(uint64_t fileId) override;
  uint64_t DownloadFile(uint64_t fileId, bool forceDownload, uint32_t priority) override;
  uint64_t StartRestoreFiles(uint32_t priority) override;
  bool RemoveTask(uint64_t taskId) override;
  bool SetDLMaxSpeed(uint64_t maxSpeed) override;
  bool SetDLMaxTask(uint32_t maxTask) override;
  bool SetDLMaxDownloadsPerTask(uint32_t maxDownloadsPerTask) override;
  bool SetDLPollingTime(uint32_t pollingTime) override;
  bool SetDLGapSize(uint32_t gapSize) override;
  bool SetTaskPriority(uint64_t taskId, uint32_t priority) override;
  double GetCurrentSpeed() override;
  bool GetBatchDirFileCount(const std::string& dir, bool blSubDir, uint32_t& nTotal) override;
  uint64_t DownloadBatchDir(const std::string& dir, bool blSubDir, bool forceSync, uint32_t priority) override;
  uint64_t DownloadBatchList(const std::optional<std::vector<std::string>>& lst, bool forceSync,
                             uint32_t priority) override;
  bool PauseTask(uint64_t taskId) override;
  bool ResumeTask(uint64_t taskId) override;
  void SetIOSBGDownloadKesmirSettings(bool bEnableCellularAccess, bool bEnableResumeData, uint32_t nSessionTimeout,
                                      uint32_t nRetry, uint32_t nMinFileSize, uint32_t nMaxTasks) override;
  uint64_t GetBatchDirSizeCompressed(const std::string& dir, bool blSubDir) override;
  uint64_t GetBatchDirSizeDownloaded(const std::string& dir, bool blSubDir) override;
  bool IsBatchDirReady(const std::string& dir, bool blSubDir, uint32_t& nTotal, uint32_t& nReady,
                       uint32_t& nNotReady) override;
  std::string GetFileMd5(uint64_t fileId) override;
  bool RemoveFile(uint64_t fileId, KesmirRemoveFileMode removeType) override;
  void DynamicAdjustKesmirSystemParameter(SystemParameterKey key, const std::string& value) override;
  // Not part of IKesmirMgrInterface, so it cannot be called through the pointer that GetKesmirMgr
  // returns.
  bool SetFileStatus(uint64_t fileId, uint32_t status, const std::string& md5);

  // From the plug-in: forwarded to kesmirCB when it is set.
  void OnKesmirInitReturn(bool isSuccess, uint32_t errorCode) override;
  // The plug-in's signature has a bare number for the stage; the cast to KesmirInitStage happens
  // on the way to kesmirCB.
  void OnKesmirInitProgress(uint32_t stage, uint64_t nowSize, uint64_t totalSize) override;
  void OnKesmirDownloadReturn(uint64_t taskId, uint64_t fileid, bool isSuccess, uint32_t errorCode) override;
  void OnKesmirDownloadProgress(uint64_t taskId, uint64_t nowSize, uint64_t totalSize) override;
  void OnKesmirRestoreReturn(bool isSuccess, uint32_t errorCode) override;
  void OnKesmirRestoreProgress(uint32_t stage, uint64_t nowSize, uint64_t totalSize) override;
  void OnKesmirDownloadBatchReturn(uint64_t batchTaskId, uint64_t fileid, bool isSuccess, uint32_t errorCode,
                                   uint32_t batchType, const OptString& strRet) override;
  void OnKesmirDownloadBatchProgress(uint64_t batchTaskId, uint64_t nowSize, uint64_t totalSize) override;
  void OnKesmirDownloadIOSBackgroundDone() override;
  void OnKesmirFileListItem(const OptString& strFileName, uint32_t fileStatus) override;
  void OnKesmirExtractProgress(uint64_t taskId, uint64_t nowSize, uint64_t totalSize) override;
};

// The process-wide entry point. The factory object lasts until the process ends, while the manager
// in it can be created, released and created again.
class KesmirFactory {
 public:
  // Both names stand for the same value, so a failed lookup and a failed task start look alike as
  // numbers; use the name that fits the kind of id.
  static constexpr uint64_t InvalidFileId = YandleMobile::kKesmirInvalidId;
  static constexpr uint64_t InvalidTaskId = YandleMobile::kKesmirInvalidId;

  // Creates the factory on first use and does not return null. The pointer stays owned by the
  // class, so callers must not delete it.
  static KesmirFactory* GetInstance();

  void CreateKesmirMgr();
  // Returns null before CreateKesmirMgr and after ReleaseKesmirMgr. The result shares ownership,
  // so a copy kept by a caller outlives the release.
  std::shared_ptr<IKesmirMgrInterface> GetKesmirMgr() const;
  void ReleaseKesmirMgr();

  // Held by its interface type, although CreateKesmirMgr always stores a KesmirResMgrCore in it.
  std::shared_ptr<IKesmirMgrInterface> resManager;

 private:
  // Atomic because GetInstance reads it before taking the lock, while another thread may be
  // storing it.
  static std::atomic<KesmirFactory*> _instance;
  // Taken only while GetInstance finds no factory yet; it plays no part in creating or releasing
  // the manager.
  static std::mutex lockHelper;
};

}  // namespace Nubrex::Kesmir
