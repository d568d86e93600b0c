/*
 * Lets the host request files on demand, follow their progress and manage what is stored. Requests
 * go down through YandleMobileKesmirInterface, where a path is first turned into a file id that
 * the per-file calls take. Results come up the other way: a static trampoline receives a token
 * with raw arguments, and the matching method of the callback interface takes them as bool and
 * OptString. YandleMobileKesmirPlugin holds both the native manager's handle and the callback
 * bridge, so the two lifetimes have to be ended in order there. Callers get it from the factory as
 * an interface pointer and hand it back there.
 */
#pragma once
// Host side of the on-demand download plug-in: its factory, the plug-in wrapper over the native manager, and
// the callback bridge with its eleven trampolines. Booleans cross the native boundary as 32-bit integers. All of
// it is meant for the script thread; the native side calls back from inside the host's calls.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cloud/update/VersionBridge.h"

namespace YandleMobile {

struct YandleKesmirPluginName {
  static constexpr const char* pluginName = "nubrex";
};

// All 64 bits set, so 0 is not the invalid marker: test an id against this constant, never for
// truth. Read as a signed 64-bit number it shows up as -1.
inline constexpr uint64_t kKesmirInvalidId = UINT64_MAX;

// What the native plug-in calls, through the trampolines, in slot order.
class YandleMobileKesmirCallbackInterface {
 public:
  // Virtual because implementations are held and deleted through this base type.
  virtual ~YandleMobileKesmirCallbackInterface() = default;
  // The method order here matches KesmirTrampolines one for one; a new callback needs an entry in
  // both, at the same place.
  virtual void OnKesmirInitReturn(bool isSuccess, uint32_t errorCode) = 0;
  // The current size comes before the total here, while OnProgress of the version manager's
  // callback interface takes the total first. Both are uint64_t, so a swapped pair compiles and
  // merely reports wrong progress.
  virtual void OnKesmirInitProgress(uint32_t stage, uint64_t nowSize, uint64_t totalSize) = 0;
  virtual void OnKesmirDownloadReturn(uint64_t taskId, uint64_t fileid, bool isSuccess, uint32_t errorCode) = 0;
  // Carries the task id but no file id. A listener that shows progress per file has to remember
  // which file it started under that task; only the return callback above names both.
  virtual void OnKesmirDownloadProgress(uint64_t taskId, uint64_t nowSize, uint64_t totalSize) = 0;
  virtual void OnKesmirRestoreReturn(bool isSuccess, uint32_t errorCode) = 0;
  virtual void OnKesmirRestoreProgress(uint32_t stage, uint64_t nowSize, uint64_t totalSize) = 0;
  // fileid and batchTaskId are both uint64_t and easy to swap. strRet is optional text, so check
  // that it is present before reading it.
  virtual void OnKesmirDownloadBatchReturn(uint64_t batchTaskId, uint64_t fileid, bool isSuccess, uint32_t errorCode,
                                           uint32_t batchType, const OptString& strRet) = 0;
  virtual void OnKesmirDownloadBatchProgress(uint64_t batchTaskId, uint64_t nowSize, uint64_t totalSize) = 0;
  virtual void OnKesmirDownloadIOSBackgroundDone() = 0;
  virtual void OnKesmirFileListItem(const OptString& strFileName, uint32_t fileStatus) = 0;
  virtual void OnKesmirExtractProgress(uint64_t taskId, uint64_t nowSize, uint64_t totalSize) = 0;
};

class YandleMobileKesmirInterface {
 public:
  virtual ~YandleMobileKesmirInterface() = default;
  // The callback object is taken as a shared_ptr by value, so the plug-in can keep it alive
  // without the caller holding on to it.
  virtual bool KesmirPluginInit(std::shared_ptr<YandleMobileKesmirCallbackInterface> cb, const std::string& config) = 0;
  virtual void KesmirPluginUninit() = 0;
  virtual void KesmirPluginUpdate() = 0;
  // The id is what the readiness, size, download, MD5, removal and status calls take in place of
  // the path.
  virtual uint64_t KesmirPluginGetFileId(const std::string& filepath) = 0;
  virtual bool KesmirPluginIsFileReady(uint64_t fileId) = 0;
  virtual uint64_t KesmirPluginGetFileSizeCompressed(uint64_t fileId) = 0;
  virtual uint64_t KesmirPluginGetFileSizeDownloaded(uint64_t fileId) = 0;
  // File ids and task ids share the type uint64_t, so the compiler cannot tell them apart.
  // Removing, pausing, resuming and changing priority take a task id; passing the file id given
  // here would address something else.
  virtual uint64_t KesmirPluginDownloadFile(uint64_t fileId, bool forceSync, uint32_t priority) = 0;
  virtual uint64_t KesmirPluginStartRestoreFiles(uint32_t priority) = 0;
  virtual bool KesmirPluginRemoveTask(uint64_t taskId) = 0;
  virtual bool KesmirPluginSetImmDLMaxSpeed(uint64_t maxSpeed) = 0;
  virtual bool KesmirPluginSetImmDLMaxTask(uint32_t maxTask) = 0;
  virtual bool KesmirPluginSetImmDLMaxDownloadsPerTask(uint32_t maxDownloadsPerTask) = 0;
  virtual bool KesmirPluginSetImmDLPollingTime(uint32_t pollingTime) = 0;
  virtual bool KesmirPluginSetImmDLGapSize(uint32_t gapSize) = 0;
  virtual bool KesmirPluginSetTaskPriority(uint64_t taskId, uint32_t priority) = 0;
  virtual double KesmirPluginGetCurrentSpeed() = 0;
  // The count comes back through nTotal and the bool is separate from it, so a directory with no
  // files and a failed call can be told apart.
  virtual bool KesmirPluginGetBatchDirFileCount(const std::string& dir, bool blSubDir, uint32_t& nTotal) = 0;
  virtual uint64_t KesmirPluginDownloadBatchDir(const std::string& dir, bool blSubDir, bool forceSync,
                                                uint32_t priority) = 0;
  // A list batch is built in three steps: this call, one KesmirPluginAddBatchListItem per file,
  // then KesmirPluginDownloadBatchList. None of them takes a list handle, so the list being built
  // is state behind the interface and two batches must not be assembled interleaved.
  virtual void KesmirPluginPrepare4DownloadBatchList() = 0;
  virtual bool KesmirPluginAddBatchListItem(uint64_t fileId) = 0;
  virtual uint64_t KesmirPluginDownloadBatchList(bool forceSync, uint32_t priority) = 0;
  virtual bool KesmirPluginPauseTask(uint64_t taskId) = 0;
  virtual bool KesmirPluginResumeTask(uint64_t taskId) = 0;
  // Two bools followed by four uint32_t values: the compiler accepts them in any order within each
  // group, so check positions at the call site. The version manager's similar call lacks the last
  // two.
  virtual void KesmirPluginSetIOSBGDownloadKesmirSettings(bool bEnableCellularAccess, bool bEnableResumeData,
                                                          uint32_t nSessionTimeout, uint32_t nRetry,
                                                          uint32_t nMinFileSize, uint32_t nMaxTasks) = 0;
  virtual uint64_t KesmirPluginGetBatchDirSizeCompressed(const std::string& dir, bool blSubDir) = 0;
  virtual uint64_t KesmirPluginGetBatchDirSizeDownloaded(const std::string& dir, bool blSubDir) = 0;
  // Reports three counts besides the result, so a caller can show how much of the directory is
  // still to come instead of a plain yes or no.
  virtual bool KesmirPluginIsBatchDirReady(const std::string& dir, bool blSubDir, uint32_t& nTotal, uint32_t& nReady,
                                           uint32_t& nNotReady) = 0;
  // Returned as a std::string by value, so the text stays valid after later calls on the plug-in.
  virtual std::string KesmirPluginGetFileMd5(uint64_t fileId) = 0;
  virtual bool KesmirPluginRemoveFile(uint64_t fileId, uint32_t removeType) = 0;
  virtual bool KesmirPluginSetFileStatus(uint64_t fileId, uint32_t status, const std::string& md5) = 0;
  // The value is text here, whereas the version manager's similar call takes a byte buffer with
  // its size.
  virtual void KesmirPluginDynamicAdjustSystemParameter(int32_t key, const std::string& value) = 0;
};

// The native entries of the callback bridge, for the shared bridge template.
struct KesmirApi {
  using CallbackInterface = YandleMobileKesmirCallbackInterface;
  // The token passed in is what each trampoline later receives as its first argument; it is the
  // only link from a static function back to one bridge.
  static uintptr_t CreateCallbackObject(uintptr_t token);  // with the eleven trampolines
  static uintptr_t GetCallBackGCHandle(uintptr_t callback);
  static void DestroyVersionInfoCallBack(uintptr_t callback);
};

// The callback bridge: a token for the implementation and the native callback object made with it; the token
// is released before the native object is destroyed, and both go with the bridge.
class YandleKesmirPluginCallBack : public bridge::VersionCallBackT<KesmirApi> {
 public:
  // The implementation is moved into the base, which saves a reference count change. The base's
  // second argument is null for this bridge.
  explicit YandleKesmirPluginCallBack(std::shared_ptr<YandleMobileKesmirCallbackInterface> impl)
      : VersionCallBackT(std::move(impl), nullptr) {}
  // Forwards to the base's creation step under this plug-in's name; the native object it concerns
  // is the one made by KesmirApi::CreateCallbackObject.
  void CreateCppKesmirCallBack() { CreateCppVersionInfoCallBack(); }
};

// The eleven trampolines, as the native side calls them.
struct KesmirTrampolines {
  // These are static because a native function pointer carries no object. The token comes first in
  // all eleven, and flags arrive as int32_t, to be turned into the bool of the callback interface.
  static void OnInitReturn(uintptr_t token, int32_t isSuccess, uint32_t errorCode);
  static void OnInitProgress(uintptr_t token, uint32_t stage, uint64_t nowSize, uint64_t totalSize);
  static void OnDownloadReturn(uintptr_t token, uint64_t taskId, uint64_t fileid, int32_t isSuccess,
                               uint32_t errorCode);
  static void OnDownloadProgress(uintptr_t token, uint64_t taskId, uint64_t nowSize, uint64_t totalSize);
  static void OnRestoreReturn(uintptr_t token, int32_t isSuccess, uint32_t errorCode);
  static void OnRestoreProgress(uintptr_t token, uint32_t stage, uint64_t nowSize, uint64_t totalSize);
  // strRet is a raw pointer on this side of the boundary and becomes an OptString for the callback
  // interface.
  static void OnDownloadBatchReturn(uintptr_t token, uint64_t batchTaskId, uint64_t fileid, int32_t isSuccess,
                                    uint32_t errorCode, uint32_t batchType, const char* strRet);
  static void OnDownloadBatchProgress(uintptr_t token, uint64_t batchTaskId, uint64_t nowSize, uint64_t totalSize);
  static void OnDownloadIOSBackgroundDone(uintptr_t token);
  static void OnKesmirFileListItem(uintptr_t token, const char* strFileName, uint32_t fileStatus);
  static void OnExtractProgress(uintptr_t token, uint64_t taskId, uint64_t nowSize, uint64_t totalSize);
};

class YandleMobileKesmirPlugin final : public YandleMobileKesmirInterface {
 public:
  // The handle is a plain integer that no member destructor releases, while mCallback is freed
  // automatically once the destructor body ends. The native manager therefore has to be gone by
  // the end of the body, or it would outlive the bridge it calls into.
  ~YandleMobileKesmirPlugin() override;

  // Zero stands for no native manager and is the state of a newly constructed plug-in.
  uintptr_t mCppKesmirMgr = 0;
  std::unique_ptr<YandleKesmirPluginCallBack> mCallback;
  // Zero-filled at construction and one per plug-in, so overlapping uses would overwrite each
  // other. An MD5 written in hex needs 32 characters, 33 bytes with a terminator, which fits.
  std::array<uint8_t, 256> mMd5Buf{};

  void CreateCppKesmirMgr();
  void DestoryCppKesmirMgr();
  void CreateCppKesmirCallBack();

  bool KesmirPluginInit(std::shared_ptr<YandleMobileKesmirCallbackInterface> cb, const std::string& config) override;
  void KesmirPluginUninit() override;
  void KesmirPluginUpdate() override;
  uint64_t KesmirPluginGetFileId(const std::string& filepath) override;
  bool KesmirPluginIsFileReady(uint64_t fileId) override;
  uint64_t KesmirPluginGetFileSizeCompressed(uint64_t fileId) override;
  uint64_t KesmirPluginGetFileSizeDownloaded(uint64_t fileId) override;
  uint64_t KesmirPluginDownloadFile(uint64_t fileId, bool forceSync, uint32_t priority) override;
  uint64_t KesmirPluginStartRestoreFiles(uint32_t priority) override;
  bool KesmirPluginRemoveTask(uint64_t taskId) override;
  bool KesmirPluginSetImmDLMaxSpeed(uint64_t maxSpeed) override;
  bool KesmirPluginSetImmDLMaxTask(uint32_t maxTask) override;
  bool KesmirPluginSetImmDLMaxDownloadsPerTask(uint32_t maxDownloadsPerTask) override;
  bool KesmirPluginSetImmDLPollingTime(uint32_t pollingTime) override;
  bool KesmirPluginSetImmDLGapSize(uint32_t gapSize) override;
  bool KesmirPluginSetTaskPriority(uint64_t taskId, uint32_t priority) override;
  double KesmirPluginGetCurrentSpeed() override;
  bool KesmirPluginGetBatchDirFileCount(const std::string& dir, bool blSubDir, uint32_t& nTotal) override;
  uint64_t KesmirPluginDownloadBatchDir(const std::string& dir, bool blSubDir, bool forceSync,
                                        uint32_t priority) override;
  void KesmirPluginPrepare4DownloadBatchList() override;
  bool KesmirPluginAddBatchListItem(uint64_t fileId) override;
  uint64_t KesmirPluginDownloadBatchList(bool forceSync, uint32_t priority) override;
  bool KesmirPluginPauseTask(uint64_t taskId) override;
  bool KesmirPluginResumeTask(uint64_t taskId) override;
  void KesmirPluginSetIOSBGDownloadKesmirSettings(bool bEnableCellularAccess, bool bEnableResumeData,
                                                  uint32_t nSessionTimeout, uint32_t nRetry, uint32_t nMinFileSize,
                                                  uint32_t nMaxTasks) override;
  uint64_t KesmirPluginGetBatchDirSizeCompressed(const std::string& dir, bool blSubDir) override;
  uint64_t KesmirPluginGetBatchDirSizeDownloaded(const std::string& dir, bool blSubDir) override;
  bool KesmirPluginIsBatchDirReady(const std::string& dir, bool blSubDir, uint32_t& nTotal, uint32_t& nReady,
                                   uint32_t& nNotReady) override;
  std::string KesmirPluginGetFileMd5(uint64_t fileId) override;
  bool KesmirPluginRemoveFile(uint64_t fileId, uint32_t removeType) override;
  bool KesmirPluginSetFileStatus(uint64_t fileId, uint32_t status, const std::string& md5) override;
  void KesmirPluginDynamicAdjustSystemParameter(int32_t key, const std::string& value) override;
};

class YandleMobileKesmir {
 public:
  // The result is typed as the interface, which keeps the plug-in's public handle and bridge out
  // of the caller's reach. Pass this same object to DestroyYandleMobileKesmirMgr, which accepts no
  // other implementation.
  static std::shared_ptr<YandleMobileKesmirInterface> CreateYandleMobileKesmirMgr();
  // Releases the native manager; `mgr` answers its fallbacks afterwards. An object that is not a plug-in made
  // here is the caller's error (std::invalid_argument).
  static void DestroyYandleMobileKesmirMgr(const std::shared_ptr<YandleMobileKesmirInterface>& mgr);
};

}  // namespace YandleMobile
