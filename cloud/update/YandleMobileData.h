#pragma once
// Host side of the update component's archive data manager: the manager, its reader, query and downloader
// views, the download callback bridge, and the records that cross the boundary. The views answer their
// fallbacks once their manager is uninitialised or gone. Main thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/update/CallbackTokens.h"
#include "cloud/update/VersionBridge.h"
#include "platform/sdk/yandle.h"

namespace YandleMobile {

struct YANDLE_FIND_FILE_INFO {
  uint32_t fileId = 0;
  uint32_t fileSize = 0;
  uint8_t isDirectory = 0;
};
static_assert(sizeof(YANDLE_FIND_FILE_INFO) == 12 && offsetof(YANDLE_FIND_FILE_INFO, isDirectory) == 8);

// The host form of the 536-byte package record: the text fields are arrays of exactly 260 bytes, or absent.
struct YANDLE_PACKAGE_INFO {
  static constexpr std::size_t kTextSize = 260;
  std::optional<std::vector<uint8_t>> szPackageName;
  std::optional<std::vector<uint8_t>> szPackageFilePath;
  uint64_t currentSize = 0;
  uint64_t totalSize = 0;
};

struct DownloadInfo {
  uint64_t needDownloadSize = 0;
  uint64_t downloadSize = 0;
  uint64_t fileSize = 0;
};
static_assert(sizeof(DownloadInfo) == 24);

class YandleMobileDownloadCallbackInterface {
public:
  virtual ~YandleMobileDownloadCallbackInterface() = default;
  virtual void OnDownloadError(uint32_t taskId, uint32_t errorCode) = 0;
  virtual void OnDownloadSuccess(uint32_t taskId) = 0;
  virtual void OnDownloadProgress(uint32_t taskId, DownloadInfo info) = 0;
};

class YandleMobileDataReaderInterface {
public:
  virtual ~YandleMobileDataReaderInterface() = default;
  // `readlength` is clamped to the buffer's size; on return it holds the number of bytes read.
  virtual bool Read(uint32_t fileId, uint64_t offset, std::vector<uint8_t>* buff, uint32_t& readlength) = 0;
  virtual uint32_t GetLastReaderError() = 0;
};

class YandleMobileDataQueryInterface {
public:
  virtual ~YandleMobileDataQueryInterface() = default;
  virtual OptString GetFileName(uint32_t fileId) = 0;
  virtual uint32_t GetFileId(const std::string& fileName) = 0;
  virtual uint32_t GetFileSize(uint32_t fileId) = 0;
  virtual bool IsFileReady(uint32_t fileId) = 0;
  virtual bool IsDirectory(uint32_t fileId) = 0;
  virtual uint32_t YandleFindFirstFile(uint32_t fileId, YANDLE_FIND_FILE_INFO& pInfo) = 0;
  virtual bool YandleFindNextFile(uint32_t findHandle, YANDLE_FIND_FILE_INFO& pInfo) = 0;
  virtual bool YandleFindClose(uint32_t findHandle) = 0;
  // Fails with the marshalling error for a text array that is not 260 bytes long.
  virtual uint32_t GetIfsPackagesInfo(YANDLE_PACKAGE_INFO& pInfo, uint32_t count) = 0;
  virtual uint32_t GetLastDataQueryError() = 0;
};

class YandleMobileDownloaderInterface {
public:
  virtual ~YandleMobileDownloaderInterface() = default;
  virtual bool Init(std::shared_ptr<YandleMobileDownloadCallbackInterface> callback) = 0;
  virtual bool StartDownload() = 0;
  virtual bool PauseDownload() = 0;
  virtual bool ResumeDownload() = 0;
  virtual bool CancelDownload(uint32_t taskId) = 0;
  virtual uint32_t GetDownloadSpeed() = 0;
  virtual bool SetDownloadSpeed(uint32_t downloadSpeed) = 0;
  virtual bool DownloadIfsData(uint32_t fileId, uint8_t priority, uint32_t& taskId) = 0;
  // `savePath` must lie inside the persistent folder and `downloadUrl` be https.
  virtual bool DownloadLocalData(const std::string& downloadUrl, const std::string& savePath, uint8_t priority,
                                 uint32_t& taskID, bool bDoBrokenResume) = 0;
  virtual bool GetDownloadTaskInfo(uint32_t taskId, DownloadInfo& downloadInfo) = 0;
  virtual uint32_t GetLastError() = 0;
};

class YandleMobileDataMgrInterface {
public:
  virtual ~YandleMobileDataMgrInterface() = default;
  virtual bool Uninit() = 0;
  virtual std::shared_ptr<YandleMobileDataReaderInterface> GetDataReader() = 0;
  virtual std::shared_ptr<YandleMobileDownloaderInterface> GetDataDownloader(bool openProgressCallBack) = 0;
  virtual std::shared_ptr<YandleMobileDataQueryInterface> GetDataQuery() = 0;
  virtual uint32_t MgrGetDataMgrLastError() = 0;
  virtual uint64_t MgrGetMemorySize() = 0;
  virtual bool PollCallBack() = 0;
};

namespace data {
// Whether the views of one manager may still reach the native side.
struct Life {
  bool alive = true;
};
}  // namespace data

class DataReader final : public YandleMobileDataReaderInterface {
public:
  DataReader(uintptr_t handle, std::shared_ptr<const data::Life> life) : mDataReader(handle), life_(std::move(life)) {}
  bool Read(uint32_t fileId, uint64_t offset, std::vector<uint8_t>* buff, uint32_t& readlength) override;
  uint32_t GetLastReaderError() override;
  const uintptr_t mDataReader;

private:
  uintptr_t Handle() const { return life_ && life_->alive ? mDataReader : 0; }
  std::shared_ptr<const data::Life> life_;
};

class DataQuery final : public YandleMobileDataQueryInterface {
public:
  DataQuery(uintptr_t handle, std::shared_ptr<const data::Life> life) : mDataQuery(handle), life_(std::move(life)) {}
  OptString GetFileName(uint32_t fileId) override;
  uint32_t GetFileId(const std::string& fileName) override;
  uint32_t GetFileSize(uint32_t fileId) override;
  bool IsFileReady(uint32_t fileId) override;
  bool IsDirectory(uint32_t fileId) override;
  uint32_t YandleFindFirstFile(uint32_t fileId, YANDLE_FIND_FILE_INFO& pInfo) override;
  bool YandleFindNextFile(uint32_t findHandle, YANDLE_FIND_FILE_INFO& pInfo) override;
  bool YandleFindClose(uint32_t findHandle) override;
  uint32_t GetIfsPackagesInfo(YANDLE_PACKAGE_INFO& pInfo, uint32_t count) override;
  uint32_t GetLastDataQueryError() override;
  const uintptr_t mDataQuery;

private:
  uintptr_t Handle() const { return life_ && life_->alive ? mDataQuery : 0; }
  std::shared_ptr<const data::Life> life_;
};

// Registers a token for the implementation and makes the native download-callback object with the three
// trampolines; destroying it releases the token, then the native object.
class DownloadCallBack {
public:
  explicit DownloadCallBack(std::shared_ptr<YandleMobileDownloadCallbackInterface> impl);
  ~DownloadCallBack();
  DownloadCallBack(const DownloadCallBack&) = delete;
  DownloadCallBack& operator=(const DownloadCallBack&) = delete;

  static void OnDownloadError(uintptr_t token, uint32_t taskId, uint32_t errorCode);
  static void OnDownloadSuccess(uintptr_t token, uint32_t taskId);
  static void OnDownloadProgress(uintptr_t token, uint32_t taskId, YandleDownloadInfo info);
  // The implementation the last trampoline resolved.
  static std::shared_ptr<YandleMobileDownloadCallbackInterface> mCBImp();

  YandleOnDownloadErrorFn errFunc = nullptr;
  YandleOnDownloadSuccessFn succFunc = nullptr;
  YandleOnDownloadProgressFn progressFunc = nullptr;
  uintptr_t mCallBack = 0;

private:
  uintptr_t token_ = 0;
};

class DataDownloader final : public YandleMobileDownloaderInterface {
public:
  DataDownloader(uintptr_t handle, std::shared_ptr<const data::Life> life) : mDownloader(handle), life_(std::move(life)) {}
  bool Init(std::shared_ptr<YandleMobileDownloadCallbackInterface> callback) override;
  bool StartDownload() override;
  bool PauseDownload() override;
  bool ResumeDownload() override;
  bool CancelDownload(uint32_t taskId) override;
  uint32_t GetDownloadSpeed() override;
  bool SetDownloadSpeed(uint32_t downloadSpeed) override;
  bool DownloadIfsData(uint32_t fileId, uint8_t priority, uint32_t& taskId) override;
  bool DownloadLocalData(const std::string& downloadUrl, const std::string& savePath, uint8_t priority,
                         uint32_t& taskID, bool bDoBrokenResume) override;
  bool GetDownloadTaskInfo(uint32_t taskId, DownloadInfo& downloadInfo) override;
  uint32_t GetLastError() override;

  const uintptr_t mDownloader;
  std::unique_ptr<DownloadCallBack> mCallback;

private:
  uintptr_t Handle() const { return life_ && life_->alive ? mDownloader : 0; }
  std::shared_ptr<const data::Life> life_;
};

class YandleMobileDataManager final : public YandleMobileDataMgrInterface {
public:
  YandleMobileDataManager();   // creates the native data manager
  ~YandleMobileDataManager();  // releases it; the views fall back from then on
  YandleMobileDataManager(const YandleMobileDataManager&) = delete;
  YandleMobileDataManager& operator=(const YandleMobileDataManager&) = delete;

  // `configBuffer` stays valid and unmoved until the native call returns.
  bool Init(uint32_t bufferSize, const uint8_t* configBuffer);
  bool Uninit() override;
  std::shared_ptr<YandleMobileDataReaderInterface> GetDataReader() override;
  std::shared_ptr<YandleMobileDownloaderInterface> GetDataDownloader(bool openProgressCallBack) override;
  std::shared_ptr<YandleMobileDataQueryInterface> GetDataQuery() override;
  uint32_t MgrGetDataMgrLastError() override;
  uint64_t MgrGetMemorySize() override;
  bool PollCallBack() override;

  uintptr_t mDataManager = 0;

private:
  std::shared_ptr<data::Life> life_ = std::make_shared<data::Life>();
};

class YandleMobileData {
public:
  // The configuration goes over as UTF-8 with its byte count; none when the native side refuses it.
  std::shared_ptr<YandleMobileDataMgrInterface> CreateDataMgr(const std::string& config);
};

}  // namespace YandleMobile
