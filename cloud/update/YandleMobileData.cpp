/*
 * Puts C++ objects in front of the native data manager and of the reader, query and downloader it
 * hands out. CreateDataMgr makes and initialises a manager, whose getters wrap native handles in
 * views that share its Life record. Each view call asks Handle() first, which turns zero once
 * Uninit or the manager's destructor clears that record, so a view that outlives its manager
 * answers a fallback and stays off the native side. Download events travel the other way:
 * DataDownloader::Init registers the implementation under a token, and the static trampolines
 * resolve that token to reach it.
 */
#include "cloud/update/YandleMobileData.h"

#include <cstring>
#include <stdexcept>

#include "platform/assets/SafePath.h"
#include "platform/engine/Application.h"

namespace YandleMobile {

namespace {
using DownloadBinding = bridge::CallbackBinding<YandleMobileDownloadCallbackInterface>;
using DownloadTokens = CallbackTokens<DownloadBinding>;

// Shared by all DownloadCallBack objects, so it names whichever implementation received the latest
// event. It is weak: being remembered here does not keep an implementation alive.
std::weak_ptr<YandleMobileDownloadCallbackInterface> g_lastDownloadImpl;
std::mutex g_lastDownloadMutex;

// Fits calls without a result to bridge::Dispatch, which needs a value: the lambda and the
// fallback both give 0, and it is dropped. Exceptions end as log lines inside Dispatch, so none
// unwinds into the native caller.
template <class F>
void DispatchDownload(const char* name, uintptr_t token, F&& call) noexcept {
  bridge::Dispatch<YandleMobileDownloadCallbackInterface>(name, token, 0, g_lastDownloadImpl, g_lastDownloadMutex,
                                                          [&](DownloadBinding& b) {
                                                            // Dispatch has already rejected a binding without an
                                                            // implementation, so the pointer can be followed
                                                            // here.
                                                            call(*b.impl);
                                                            return 0;
                                                          });
}

// A save path the host allows: inside the persistent folder, also through links.
std::optional<std::string> AllowedSavePath(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path root = cp::engine::Application::PersistentDataPath();
  // Without a root there is nothing to measure a path against, so every path is refused.
  if (root.empty()) return std::nullopt;
  fs::path p(path);
  // Works on the text alone, without touching the disk. With root /data/app, /data/app/dl/a.bin
  // becomes dl/a.bin, while /data/other/a.bin becomes ../other/a.bin and is refused by the next
  // test. A relative path is taken as already relative to the root.
  const std::string relative = p.is_absolute() ? p.lexically_relative(root).generic_string() : p.generic_string();
  // An empty result means the two paths have no common base. The prefix test looks at the first
  // two characters only, so a name like ..cache is refused too, and dots further along are left to
  // ResolveBeneath.
  if (relative.empty() || relative.rfind("..", 0) == 0) return std::nullopt;
  auto resolved = cp::assets::ResolveBeneath(root, relative);
  // The caller gets the resolved path, not its own text, so the native side opens the location
  // that was checked.
  return resolved ? std::optional<std::string>(resolved->string()) : std::nullopt;
}
}  // namespace

// --- DataReader ---

bool DataReader::Read(uint32_t fileId, uint64_t offset, std::vector<uint8_t>* buff, uint32_t& readlength) {
  const uintptr_t h = Handle();
  if (!h) return false;
  // The native side writes at most `readlength` bytes: never more than the buffer holds.
  const std::size_t room = buff ? buff->size() : 0;
  // A request for 4096 bytes into a 1000-byte buffer becomes 1000, and a null buffer makes it 0.
  // The cast loses nothing, because room is smaller than a 32-bit value here.
  if (readlength > room) readlength = static_cast<uint32_t>(room);
  // The leading :: matters: without it the name would find this member instead of the native
  // function. readlength goes in as the limit and comes back as the native side leaves it.
  return ::Read(h, fileId, offset, buff && !buff->empty() ? buff->data() : nullptr, &readlength) != 0;
}

// A view whose manager is gone answers 0 without asking, so 0 alone does not show that the native
// reader was consulted.
uint32_t DataReader::GetLastReaderError() {
  const uintptr_t h = Handle();
  return h ? ::GetLastReaderError(h) : 0;
}

// --- DataQuery ---

OptString DataQuery::GetFileName(uint32_t fileId) {
  const uintptr_t h = Handle();
  if (!h) return std::nullopt;
  // TextIn copies the characters, so the result does not depend on how long the native text lives.
  // A null text and a dead view both give an absent name.
  return bridge::TextIn(::GetIFileName(h, fileId));
}
uint32_t DataQuery::GetFileId(const std::string& fileName) {
  const uintptr_t h = Handle();
  return h ? ::GetIFileId(h, fileName.c_str()) : 0;
}
uint32_t DataQuery::GetFileSize(uint32_t fileId) {
  const uintptr_t h = Handle();
  return h ? ::GetIFileSize(h, fileId) : 0;
}
bool DataQuery::IsFileReady(uint32_t fileId) {
  const uintptr_t h = Handle();
  return h && ::IsIFileReady(h, fileId) != 0;
}
bool DataQuery::IsDirectory(uint32_t fileId) {
  const uintptr_t h = Handle();
  return h && ::IsIFileDir(h, fileId) != 0;
}
// The native record starts with the caller's values, so a field the native side leaves alone comes
// back unchanged. The copy back happens whatever the call returned; only a dead view leaves pInfo
// untouched.
uint32_t DataQuery::YandleFindFirstFile(uint32_t fileId, YANDLE_FIND_FILE_INFO& pInfo) {
  const uintptr_t h = Handle();
  if (!h) return 0;
  ::YandleFindFileInfo native{pInfo.fileId, pInfo.fileSize, pInfo.isDirectory};
  const uint32_t r = ::YandleFindFirstFile(h, fileId, &native);
  pInfo = {native.fileId, native.fileSize, native.isDirectory};
  return r;
}
bool DataQuery::YandleFindNextFile(uint32_t findHandle, YANDLE_FIND_FILE_INFO& pInfo) {
  const uintptr_t h = Handle();
  if (!h) return false;
  ::YandleFindFileInfo native{pInfo.fileId, pInfo.fileSize, pInfo.isDirectory};
  const bool r = ::YandleFindNextFile(h, findHandle, &native) != 0;
  pInfo = {native.fileId, native.fileSize, native.isDirectory};
  return r;
}
bool DataQuery::YandleFindClose(uint32_t findHandle) {
  const uintptr_t h = Handle();
  return h && ::YandleFindClose(h, findHandle) != 0;
}
// Converts the host record to the fixed native layout and back. A wrong text length throws before
// the native call, so pInfo is still as the caller passed it.
uint32_t DataQuery::GetIfsPackagesInfo(YANDLE_PACKAGE_INFO& pInfo, uint32_t count) {
  const uintptr_t h = Handle();
  if (!h) return 0;
  static const char* kMarshal =
      "Type could not be marshaled because the length of an embedded array instance does not match the declared "
      "length in the layout.";
  ::YandlePackageInfo native{};
  // Taking the target as a reference to a 260-char array keeps sizeof at 260; a plain pointer
  // would give the pointer's size. An absent field leaves the zeros from the initialisation, 259
  // bytes throw, and of 300 bytes the first 260 are copied.
  auto copyIn = [&](const std::optional<std::vector<uint8_t>>& from, char (&to)[260]) {
    if (!from) return;
    if (from->size() < YANDLE_PACKAGE_INFO::kTextSize) throw std::invalid_argument(kMarshal);
    std::memcpy(to, from->data(), sizeof to);
  };
  copyIn(pInfo.szPackageName, native.szPackageName);
  copyIn(pInfo.szPackageFilePath, native.szPackageFilePath);
  native.currentSize = pInfo.currentSize;
  native.totalSize = pInfo.totalSize;
  // One record was built: the native side may write one, whatever `count` says.
  const uint32_t r = ::GetIfsPackagesInfo(h, &native, count > 1 ? 1 : count);
  // Both text fields are present afterwards, even if they were absent before, and hold all 260
  // bytes including any zeros after the text.
  pInfo.szPackageName.emplace(native.szPackageName, native.szPackageName + sizeof native.szPackageName);
  pInfo.szPackageFilePath.emplace(native.szPackageFilePath, native.szPackageFilePath + sizeof native.szPackageFilePath);
  pInfo.currentSize = native.currentSize;
  pInfo.totalSize = native.totalSize;
  return r;
}
uint32_t DataQuery::GetLastDataQueryError() {
  const uintptr_t h = Handle();
  return h ? ::GetLastDataQueryError(h) : 0;
}

// --- DownloadCallBack ---

DownloadCallBack::DownloadCallBack(std::shared_ptr<YandleMobileDownloadCallbackInterface> impl)
    : errFunc(&OnDownloadError), succFunc(&OnDownloadSuccess), progressFunc(&OnDownloadProgress) {
  // The token must exist before the native object, which receives it at creation and passes it
  // back with each event. The gate is null because downloads install no package.
  token_ = DownloadTokens::Register(std::make_shared<DownloadBinding>(DownloadBinding{std::move(impl), nullptr}));
  mCallBack = ::CreateDownlaodMgrCallBack(errFunc, succFunc, progressFunc, token_);
}

// The tokens go before the native object, so an event arriving in between finds a stale token and
// is only logged.
DownloadCallBack::~DownloadCallBack() {
  if (mCallBack) {
    DownloadTokens::Release(::GetDownloadCallbackGCHandle(mCallBack));
    DownloadTokens::Release(token_);
    ::DestroyDownlaodMgrCallBack(mCallBack);
  }
  // Covers the case where no native object was made. After the branch above it releases the same
  // token again, so this relies on Release accepting a token that is already gone.
  DownloadTokens::Release(token_);
}

void DownloadCallBack::OnDownloadError(uintptr_t token, uint32_t taskId, uint32_t errorCode) {
  DispatchDownload(__func__, token, [&](auto& impl) { impl.OnDownloadError(taskId, errorCode); });
}
void DownloadCallBack::OnDownloadSuccess(uintptr_t token, uint32_t taskId) {
  DispatchDownload(__func__, token, [&](auto& impl) { impl.OnDownloadSuccess(taskId); });
}
void DownloadCallBack::OnDownloadProgress(uintptr_t token, uint32_t taskId, YandleDownloadInfo info) {
  // Turns the native record into the host's own type, so implementations need not know the native
  // one. Capturing it by reference works because the dispatch finishes before this function
  // returns.
  const DownloadInfo copy{info.needDownloadSize, info.downloadSize, info.fileSize};
  DispatchDownload(__func__, token, [&](auto& impl) { impl.OnDownloadProgress(taskId, copy); });
}
// Null before the first resolved event and after that implementation has been destroyed.
std::shared_ptr<YandleMobileDownloadCallbackInterface> DownloadCallBack::mCBImp() {
  std::lock_guard lock(g_lastDownloadMutex);
  return g_lastDownloadImpl.lock();
}

// --- DataDownloader ---

bool DataDownloader::Init(std::shared_ptr<YandleMobileDownloadCallbackInterface> callback) {
  const uintptr_t h = Handle();
  if (!h) return false;
  mCallback = std::make_unique<DownloadCallBack>(std::move(callback));  // a second Init releases the first
  // The bridge stays in mCallback even when this call fails; the next Init or the downloader's
  // destruction frees it.
  return ::InitDataDownloader(h, mCallback->mCallBack) != 0;
}
bool DataDownloader::StartDownload() {
  const uintptr_t h = Handle();
  return h && ::StartDownload(h) != 0;
}
bool DataDownloader::PauseDownload() {
  const uintptr_t h = Handle();
  return h && ::PauseDownload(h) != 0;
}
bool DataDownloader::ResumeDownload() {
  const uintptr_t h = Handle();
  return h && ::ResumeDonload(h) != 0;
}
bool DataDownloader::CancelDownload(uint32_t taskId) {
  const uintptr_t h = Handle();
  return h && ::CancelDownload(h, taskId) != 0;
}
uint32_t DataDownloader::GetDownloadSpeed() {
  const uintptr_t h = Handle();
  return h ? ::GetDownloadSpeed(h) : 0;
}
bool DataDownloader::SetDownloadSpeed(uint32_t downloadSpeed) {
  const uintptr_t h = Handle();
  return h && ::SetDownloadSpeed(h, downloadSpeed) != 0;
}
// taskId is written by the native side only, so it keeps the caller's value when the view is dead.
bool DataDownloader::DownloadIfsData(uint32_t fileId, uint8_t priority, uint32_t& taskId) {
  const uintptr_t h = Handle();
  return h && ::DownloadIfsData(h, fileId, priority, &taskId) != 0;
}
bool DataDownloader::DownloadLocalData(const std::string& downloadUrl, const std::string& savePath, uint8_t priority,
                                       uint32_t& taskID, bool bDoBrokenResume) {
  const uintptr_t h = Handle();
  if (!h) return false;
  // Checked before the native call, so a refused path starts no task and the log line is the only
  // account of the reason.
  const auto path = AllowedSavePath(savePath);
  if (!path) {
    bridge::LogError("DownloadLocalData refused: " + savePath + " is outside the persistent folder");
    return false;
  }
  return ::DownloadLocalData(h, downloadUrl.c_str(), path->c_str(), priority, &taskID, bDoBrokenResume ? 1 : 0) != 0;
}
bool DataDownloader::GetDownloadTaskInfo(uint32_t taskId, DownloadInfo& downloadInfo) {
  const uintptr_t h = Handle();
  if (!h) return false;
  // Seeded from the caller's record and copied back even on failure, as in the find calls.
  YandleDownloadInfo native{downloadInfo.needDownloadSize, downloadInfo.downloadSize, downloadInfo.fileSize};
  const bool r = ::GetDownloadTaskInfo(h, taskId, &native) != 0;
  downloadInfo = {native.needDownloadSize, native.downloadSize, native.fileSize};
  return r;
}
uint32_t DataDownloader::GetLastError() {
  const uintptr_t h = Handle();
  return h ? ::GetLastDownloaderError(h) : 0;
}

// --- YandleMobileDataManager ---

YandleMobileDataManager::YandleMobileDataManager() : mDataManager(::CreateDataManager()) {}

YandleMobileDataManager::~YandleMobileDataManager() {
  // Cleared before the native release, so views still held elsewhere stop using handles that are
  // about to become invalid.
  life_->alive = false;
  if (mDataManager) ::ReleaseDataManager(mDataManager);
}

bool YandleMobileDataManager::Init(uint32_t bufferSize, const uint8_t* configBuffer) {
  return mDataManager && ::InitDataManager(mDataManager, bufferSize, configBuffer) != 0;
}
// Ends the current session but keeps the manager handle, which only the destructor releases.
bool YandleMobileDataManager::Uninit() {
  if (!mDataManager) return false;
  const bool r = ::UnitDataManager(mDataManager) != 0;
  // The native reader, query and downloader belong to the manager: its views must not reach them now.
  life_->alive = false;
  // Old views keep the cleared record, while views fetched from now on share this new one. Setting
  // the old record back to true would revive stale handles.
  life_ = std::make_shared<data::Life>();
  return r;
}
// Makes a new view on each call. Null means there is no manager; a zero reader handle still gives
// a view, one that answers its fallbacks.
std::shared_ptr<YandleMobileDataReaderInterface> YandleMobileDataManager::GetDataReader() {
  if (!mDataManager) return nullptr;
  return std::make_shared<DataReader>(::GetDataReader(mDataManager), life_);
}
std::shared_ptr<YandleMobileDownloaderInterface> YandleMobileDataManager::GetDataDownloader(bool openProgressCallBack) {
  if (!mDataManager) return nullptr;
  return std::make_shared<DataDownloader>(::GetDataDownloader(mDataManager, openProgressCallBack ? 1 : 0), life_);
}
std::shared_ptr<YandleMobileDataQueryInterface> YandleMobileDataManager::GetDataQuery() {
  if (!mDataManager) return nullptr;
  return std::make_shared<DataQuery>(::GetDataQuery(mDataManager), life_);
}
uint32_t YandleMobileDataManager::MgrGetDataMgrLastError() { return mDataManager ? ::GetLastDataMgrError(mDataManager) : 0; }
uint64_t YandleMobileDataManager::MgrGetMemorySize() { return mDataManager ? ::GetDataMgrMemorySize(mDataManager) : 0; }
bool YandleMobileDataManager::PollCallBack() { return mDataManager && ::DataMgrPollCallback(mDataManager) != 0; }

std::shared_ptr<YandleMobileDataMgrInterface> YandleMobileData::CreateDataMgr(const std::string& config) {
  auto mgr = std::make_shared<YandleMobileDataManager>();
  // On refusal the local pointer is the only owner, so returning null destroys the manager and
  // releases its native side. Its last error can then no longer be asked for.
  if (!mgr->Init(static_cast<uint32_t>(config.size()), reinterpret_cast<const uint8_t*>(config.data()))) return nullptr;
  return mgr;
}

}  // namespace YandleMobile
