/*
 * Connects the native Kesmir manager to the host in both directions. Calls go from the plug-in
 * wrapper to native functions, guarded by a check for a zero handle; events come back through
 * static trampolines that resolve a token and forward to the host's callback implementation. The
 * factory creates the plug-in with its native manager, KesmirPluginInit then attaches a callback
 * bridge and the configuration, and KesmirPluginUninit detaches them. In teardown the native
 * manager is stopped before the bridge goes, because it may call through the bridge until then.
 */
#include "cloud/update/YandleMobileKesmir.h"

#include <algorithm>
#include <stdexcept>

#include "platform/sdk/kesmir.h"

namespace YandleMobile {

// The argument order is the contract with the native side. The download, batch and extract
// progress functions share one signature, as do the init and restore pairs, so swapping two of
// them would still compile and deliver events to the wrong method.
uintptr_t KesmirApi::CreateCallbackObject(uintptr_t token) {
  using T = KesmirTrampolines;
  return ::CreateKesmirCallBack(&T::OnInitReturn, &T::OnInitProgress, &T::OnDownloadReturn, &T::OnDownloadProgress,
                                &T::OnRestoreReturn, &T::OnRestoreProgress, &T::OnDownloadBatchReturn,
                                &T::OnDownloadBatchProgress, &T::OnDownloadIOSBackgroundDone, &T::OnKesmirFileListItem,
                                &T::OnExtractProgress, token);
}
// This and the next function carry the names the shared bridge template calls on its Api. The
// template reads the token back from the native object to release it before destroying that
// object.
uintptr_t KesmirApi::GetCallBackGCHandle(uintptr_t callback) { return ::GetKesmirCallBackGCHandle(callback); }
void KesmirApi::DestroyVersionInfoCallBack(uintptr_t callback) { ::DestroyKesmirCallBack(callback); }

namespace {
using Bridge = YandleKesmirPluginCallBack;
using Binding = Bridge::Binding;
using Impl = YandleMobileKesmirCallbackInterface;

// Resolves the token and forwards at once; a stale token or a throwing implementation is logged.
template <class F>
void Forward(const char* name, uintptr_t token, F&& call) {
  // The 0 serves as both fallback and result and is ignored, since the native side expects no
  // answer. Dispatch is noexcept and has checked the implementation for null before the lambda
  // runs.
  Bridge::Dispatch<int>(name, token, 0, [&](Binding& b) {
    call(*b.impl);
    return 0;
  });
}
}  // namespace

// Native flags arrive as 32-bit integers; any value other than zero counts as success here and in
// the other return events.
void KesmirTrampolines::OnInitReturn(uintptr_t token, int32_t isSuccess, uint32_t errorCode) {
  Forward(__func__, token, [&](Impl& i) { i.OnKesmirInitReturn(isSuccess != 0, errorCode); });
}
void KesmirTrampolines::OnInitProgress(uintptr_t token, uint32_t stage, uint64_t nowSize, uint64_t totalSize) {
  Forward(__func__, token, [&](Impl& i) { i.OnKesmirInitProgress(stage, nowSize, totalSize); });
}
void KesmirTrampolines::OnDownloadReturn(uintptr_t token, uint64_t taskId, uint64_t fileid, int32_t isSuccess,
                                         uint32_t errorCode) {
  Forward(__func__, token, [&](Impl& i) { i.OnKesmirDownloadReturn(taskId, fileid, isSuccess != 0, errorCode); });
}
void KesmirTrampolines::OnDownloadProgress(uintptr_t token, uint64_t taskId, uint64_t nowSize, uint64_t totalSize) {
  Forward(__func__, token, [&](Impl& i) { i.OnKesmirDownloadProgress(taskId, nowSize, totalSize); });
}
void KesmirTrampolines::OnRestoreReturn(uintptr_t token, int32_t isSuccess, uint32_t errorCode) {
  Forward(__func__, token, [&](Impl& i) { i.OnKesmirRestoreReturn(isSuccess != 0, errorCode); });
}
void KesmirTrampolines::OnRestoreProgress(uintptr_t token, uint32_t stage, uint64_t nowSize, uint64_t totalSize) {
  Forward(__func__, token, [&](Impl& i) { i.OnKesmirRestoreProgress(stage, nowSize, totalSize); });
}
// strRet may be null, which reaches the implementation as an absent string rather than an empty
// one. The text is copied, so the implementation may keep it after the event.
void KesmirTrampolines::OnDownloadBatchReturn(uintptr_t token, uint64_t batchTaskId, uint64_t fileid, int32_t isSuccess,
                                              uint32_t errorCode, uint32_t batchType, const char* strRet) {
  Forward(__func__, token, [&](Impl& i) {
    i.OnKesmirDownloadBatchReturn(batchTaskId, fileid, isSuccess != 0, errorCode, batchType, bridge::TextIn(strRet));
  });
}
void KesmirTrampolines::OnDownloadBatchProgress(uintptr_t token, uint64_t batchTaskId, uint64_t nowSize,
                                                uint64_t totalSize) {
  Forward(__func__, token, [&](Impl& i) { i.OnKesmirDownloadBatchProgress(batchTaskId, nowSize, totalSize); });
}
void KesmirTrampolines::OnDownloadIOSBackgroundDone(uintptr_t token) {
  Forward(__func__, token, [&](Impl& i) { i.OnKesmirDownloadIOSBackgroundDone(); });
}
// Called with one file name and its status per event; a null name arrives as an absent string.
void KesmirTrampolines::OnKesmirFileListItem(uintptr_t token, const char* strFileName, uint32_t fileStatus) {
  Forward(__func__, token, [&](Impl& i) { i.OnKesmirFileListItem(bridge::TextIn(strFileName), fileStatus); });
}
void KesmirTrampolines::OnExtractProgress(uintptr_t token, uint64_t taskId, uint64_t nowSize, uint64_t totalSize) {
  Forward(__func__, token, [&](Impl& i) { i.OnKesmirExtractProgress(taskId, nowSize, totalSize); });
}

// Plug-in wrapper. Every operation but the initialisation answers its fallback for a zero handle.

YandleMobileKesmirPlugin::~YandleMobileKesmirPlugin() {
  // Dropped while the native manager still runs: stop it before the callback bridge goes.
  if (mCppKesmirMgr) {
    ::UninitKesmirManager(mCppKesmirMgr);
    // Also sets the handle to zero. The bridge is a member and is destroyed after this body, so
    // the native manager is already gone by then.
    DestoryCppKesmirMgr();
  }
}

// Expects that no manager is held: a second call would overwrite the handle without destroying the
// first manager.
void YandleMobileKesmirPlugin::CreateCppKesmirMgr() { mCppKesmirMgr = ::CreateKesmirManager(); }
void YandleMobileKesmirPlugin::DestoryCppKesmirMgr() {
  ::DestoryKesmirManager(mCppKesmirMgr);
  // Zero is what the other operations test, so from here on they answer their fallbacks and the
  // destructor does not stop the manager a second time.
  mCppKesmirMgr = 0;
}
// Does nothing without a bridge; KesmirPluginInit sets one just before calling this.
void YandleMobileKesmirPlugin::CreateCppKesmirCallBack() {
  if (mCallback) mCallback->CreateCppKesmirCallBack();
}

bool YandleMobileKesmirPlugin::KesmirPluginInit(std::shared_ptr<YandleMobileKesmirCallbackInterface> cb,
                                                const std::string& config) {
  // A bridge from an earlier call is released with the old object (its token first), so it never fires again.
  mCallback = std::make_unique<YandleKesmirPluginCallBack>(std::move(cb));
  // The native callback object has to exist before the initialisation below, which takes its
  // handle.
  CreateCppKesmirCallBack();
  // Tested only after the bridge is built, so the bridge is held even when this returns false. It
  // then lives until the next initialisation or the plug-in's destruction.
  if (!mCppKesmirMgr) return false;
  return ::InitKesmirManager(mCppKesmirMgr, mCallback->mCallBack, static_cast<uint32_t>(config.size()),
                             reinterpret_cast<const uint8_t*>(config.data())) != 0;
}

// Stops the manager first and releases the bridge second, so the manager cannot call into a
// destroyed callback object. The manager handle stays set; only DestoryCppKesmirMgr clears it.
void YandleMobileKesmirPlugin::KesmirPluginUninit() {
  if (!mCppKesmirMgr) return;
  ::UninitKesmirManager(mCppKesmirMgr);
  if (mCallback) {
    // Releases the token and then the native object, and clears mCallBack, so the bridge's
    // destructor run by the reset finds no native object left to destroy.
    mCallback->DeleteCppVersionCallBack();
    mCallback.reset();
  }
}

namespace {
// The native functions take flags as 32-bit integers; this gives them exactly 0 or 1.
int32_t B(bool v) { return v ? 1 : 0; }
}  // namespace

// Expands to two statements and a return, so it has to be the whole remaining body of a method and
// cannot follow an unbraced if. CALL is evaluated only when the handle is set. Methods without a
// result write the test out themselves.
#define KESMIR_CALL(FALLBACK, CALL)    \
  if (!mCppKesmirMgr) return FALLBACK; \
  return CALL

void YandleMobileKesmirPlugin::KesmirPluginUpdate() {
  if (mCppKesmirMgr) ::KesmirManagerUpdate(mCppKesmirMgr);
}
// Operations that return an id answer kKesmirInvalidId when there is no manager, whereas sizes
// answer 0. The path goes over as a C string, so it would end at an embedded zero character.
uint64_t YandleMobileKesmirPlugin::KesmirPluginGetFileId(const std::string& filepath) {
  KESMIR_CALL(kKesmirInvalidId, ::KesmirManagerGetFileId(mCppKesmirMgr, filepath.c_str()));
}
bool YandleMobileKesmirPlugin::KesmirPluginIsFileReady(uint64_t fileId) {
  KESMIR_CALL(false, ::KesmirManagerIsFileReady(mCppKesmirMgr, fileId) != 0);
}
// 0 is also what a missing manager gives, so it does not by itself mean an empty file.
uint64_t YandleMobileKesmirPlugin::KesmirPluginGetFileSizeCompressed(uint64_t fileId) {
  KESMIR_CALL(0, ::KesmirManagerGetFileSizeCompressed(mCppKesmirMgr, fileId));
}
uint64_t YandleMobileKesmirPlugin::KesmirPluginGetFileSizeDownloaded(uint64_t fileId) {
  KESMIR_CALL(0, ::KesmirManagerGetFileSizeDownloaded(mCppKesmirMgr, fileId));
}
uint64_t YandleMobileKesmirPlugin::KesmirPluginDownloadFile(uint64_t fileId, bool forceSync, uint32_t priority) {
  KESMIR_CALL(kKesmirInvalidId, ::KesmirManagerDownloadFile(mCppKesmirMgr, fileId, B(forceSync), priority));
}
uint64_t YandleMobileKesmirPlugin::KesmirPluginStartRestoreFiles(uint32_t priority) {
  KESMIR_CALL(kKesmirInvalidId, ::KesmirManagerStartRestoreFiles(mCppKesmirMgr, priority));
}
bool YandleMobileKesmirPlugin::KesmirPluginRemoveTask(uint64_t taskId) {
  KESMIR_CALL(false, ::KesmirManagerRemoveTask(mCppKesmirMgr, taskId) != 0);
}
bool YandleMobileKesmirPlugin::KesmirPluginSetImmDLMaxSpeed(uint64_t maxSpeed) {
  KESMIR_CALL(false, ::KesmirManagerSetImmDLMaxSpeed(mCppKesmirMgr, maxSpeed) != 0);
}
bool YandleMobileKesmirPlugin::KesmirPluginSetImmDLMaxTask(uint32_t maxTask) {
  KESMIR_CALL(false, ::KesmirManagerSetImmDLMaxTask(mCppKesmirMgr, maxTask) != 0);
}
bool YandleMobileKesmirPlugin::KesmirPluginSetImmDLMaxDownloadsPerTask(uint32_t maxDownloadsPerTask) {
  KESMIR_CALL(false, ::KesmirManagerSetImmDLMaxDownloadsPerTask(mCppKesmirMgr, maxDownloadsPerTask) != 0);
}
bool YandleMobileKesmirPlugin::KesmirPluginSetImmDLPollingTime(uint32_t pollingTime) {
  KESMIR_CALL(false, ::KesmirManagerSetImmDLPollingTime(mCppKesmirMgr, pollingTime) != 0);
}
bool YandleMobileKesmirPlugin::KesmirPluginSetImmDLGapSize(uint32_t gapSize) {
  KESMIR_CALL(false, ::KesmirManagerSetImmDLGapSize(mCppKesmirMgr, gapSize) != 0);
}
bool YandleMobileKesmirPlugin::KesmirPluginSetTaskPriority(uint64_t taskId, uint32_t priority) {
  KESMIR_CALL(false, ::KesmirManagerSetTaskPriority(mCppKesmirMgr, taskId, priority) != 0);
}
double YandleMobileKesmirPlugin::KesmirPluginGetCurrentSpeed() {
  KESMIR_CALL(0.0, ::KesmirManagerGetCurrentSpeed(mCppKesmirMgr));
}
// nTotal is written only by the native call and keeps its old value without a manager, so test the
// result before reading it.
bool YandleMobileKesmirPlugin::KesmirPluginGetBatchDirFileCount(const std::string& dir, bool blSubDir,
                                                                uint32_t& nTotal) {
  KESMIR_CALL(false, ::KesmirManagerGetBatchDirFileCount(mCppKesmirMgr, dir.c_str(), B(blSubDir), &nTotal) != 0);
}
uint64_t YandleMobileKesmirPlugin::KesmirPluginDownloadBatchDir(const std::string& dir, bool blSubDir, bool forceSync,
                                                                uint32_t priority) {
  KESMIR_CALL(kKesmirInvalidId,
              ::KesmirManagerDownloadBatchDir(mCppKesmirMgr, dir.c_str(), B(blSubDir), B(forceSync), priority));
}
// The plug-in stores no part of the batch list. This call, the added items and the final download
// pass straight through, so the list's state belongs to the native manager.
void YandleMobileKesmirPlugin::KesmirPluginPrepare4DownloadBatchList() {
  if (mCppKesmirMgr) ::KesmirManagerPrepare4DownloadBatchList(mCppKesmirMgr);
}
bool YandleMobileKesmirPlugin::KesmirPluginAddBatchListItem(uint64_t fileId) {
  KESMIR_CALL(false, ::KesmirManagerAddBatchListItem(mCppKesmirMgr, fileId) != 0);
}
uint64_t YandleMobileKesmirPlugin::KesmirPluginDownloadBatchList(bool forceSync, uint32_t priority) {
  KESMIR_CALL(kKesmirInvalidId, ::KesmirManagerDownloadBatchList(mCppKesmirMgr, B(forceSync), priority));
}
bool YandleMobileKesmirPlugin::KesmirPluginPauseTask(uint64_t taskId) {
  KESMIR_CALL(false, ::KesmirManagerPauseTask(mCppKesmirMgr, taskId) != 0);
}
bool YandleMobileKesmirPlugin::KesmirPluginResumeTask(uint64_t taskId) {
  KESMIR_CALL(false, ::KesmirManagerResumeTask(mCppKesmirMgr, taskId) != 0);
}
void YandleMobileKesmirPlugin::KesmirPluginSetIOSBGDownloadKesmirSettings(bool bEnableCellularAccess,
                                                                          bool bEnableResumeData,
                                                                          uint32_t nSessionTimeout, uint32_t nRetry,
                                                                          uint32_t nMinFileSize, uint32_t nMaxTasks) {
  // Returns nothing, so a caller cannot tell that the settings were skipped for lack of a manager.
  if (mCppKesmirMgr)
    ::KesmirManagerSetIOSBGDownloadKesmirSettings(mCppKesmirMgr, B(bEnableCellularAccess), B(bEnableResumeData),
                                                  nSessionTimeout, nRetry, nMinFileSize, nMaxTasks);
}
uint64_t YandleMobileKesmirPlugin::KesmirPluginGetBatchDirSizeCompressed(const std::string& dir, bool blSubDir) {
  KESMIR_CALL(0, ::KesmirManagerGetBatchDirSizeCompressed(mCppKesmirMgr, dir.c_str(), B(blSubDir)));
}
uint64_t YandleMobileKesmirPlugin::KesmirPluginGetBatchDirSizeDownloaded(const std::string& dir, bool blSubDir) {
  KESMIR_CALL(0, ::KesmirManagerGetBatchDirSizeDownloaded(mCppKesmirMgr, dir.c_str(), B(blSubDir)));
}
// The three counters are filled by the native side alone; without a manager they keep the caller's
// values and the result is false.
bool YandleMobileKesmirPlugin::KesmirPluginIsBatchDirReady(const std::string& dir, bool blSubDir, uint32_t& nTotal,
                                                           uint32_t& nReady, uint32_t& nNotReady) {
  KESMIR_CALL(false, ::KesmirManagerIsBatchDirReady(mCppKesmirMgr, dir.c_str(), B(blSubDir), &nTotal, &nReady,
                                                    &nNotReady) != 0);
}
// Uses the member buffer mMd5Buf as scratch space, so two calls on one plug-in must not overlap.
// No manager and a failed native call both give an empty string.
std::string YandleMobileKesmirPlugin::KesmirPluginGetFileMd5(uint64_t fileId) {
  if (!mCppKesmirMgr) return "";
  // Clears what an earlier call left. Otherwise a shorter text would be followed by old
  // characters, which the trimming below would keep.
  mMd5Buf.fill(0);
  if (!::KesmirManagerGetFileMd5(mCppKesmirMgr, fileId, static_cast<uint32_t>(mMd5Buf.size()), mMd5Buf.data()))
    return "";
  std::string text(reinterpret_cast<const char*>(mMd5Buf.data()), mMd5Buf.size());
  // Cuts the zero padding after the text. With 4 characters written, the last non-zero index is 3
  // and erasing starts at 4. If all bytes are zero the search gives npos, adding 1 wraps to 0, and
  // the string becomes empty.
  text.erase(text.find_last_not_of('\0') + 1);
  return text;
}
bool YandleMobileKesmirPlugin::KesmirPluginRemoveFile(uint64_t fileId, uint32_t removeType) {
  KESMIR_CALL(false, ::KesmirManagerRemoveFile(mCppKesmirMgr, fileId, removeType) != 0);
}
bool YandleMobileKesmirPlugin::KesmirPluginSetFileStatus(uint64_t fileId, uint32_t status, const std::string& md5) {
  KESMIR_CALL(false, ::KesmirManagerSetFileStatus(mCppKesmirMgr, fileId, status, md5.c_str()) != 0);
}
// The native result is dropped on purpose, as the cast shows, so a caller does not learn whether
// the parameter was accepted.
void YandleMobileKesmirPlugin::KesmirPluginDynamicAdjustSystemParameter(int32_t key, const std::string& value) {
  if (mCppKesmirMgr) (void)::KesmirManagerDynamicAdjustSystemParameter(mCppKesmirMgr, key, value.c_str());
}

#undef KESMIR_CALL

// Returns a plug-in even if the native side gave no manager. In that case KesmirPluginInit answers
// false and the other operations answer their fallbacks.
std::shared_ptr<YandleMobileKesmirInterface> YandleMobileKesmir::CreateYandleMobileKesmirMgr() {
  auto plugin = std::make_shared<YandleMobileKesmirPlugin>();
  plugin->CreateCppKesmirMgr();
  return plugin;
}

// Destroys the native manager but not the plug-in, which its shared owners still hold and can call
// for fallbacks. KesmirPluginUninit has to come earlier, because it does nothing once the handle
// is zero.
void YandleMobileKesmir::DestroyYandleMobileKesmirMgr(const std::shared_ptr<YandleMobileKesmirInterface>& mgr) {
  if (!mgr) return;
  auto* plugin = dynamic_cast<YandleMobileKesmirPlugin*>(mgr.get());
  // Another implementation of the interface has no native handle known here, so it is reported to
  // the caller by an exception; a null pointer is ignored.
  if (!plugin) throw std::invalid_argument("DestroyYandleMobileKesmirMgr: not a plug-in of this factory");
  plugin->DestoryCppKesmirMgr();
}

}  // namespace YandleMobile
