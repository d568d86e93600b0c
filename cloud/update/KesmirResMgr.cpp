/*
 * Turns a configuration object into the JSON text the download plug-in starts from, then relays
 * traffic between the user of the client and that plug-in. Requests go down through
 * KesmirResMgrCore to kesmirPlugin and return a fixed fallback while no plug-in is held. Callbacks
 * come back up through the OnKesmir methods, which cast raw numbers to enumerations and hand them
 * to kesmirCB. InitResManager opens this path and UnInitResManager closes it again. The factory at
 * the end keeps the one shared manager that callers fetch.
 */
#include "cloud/update/KesmirResMgr.h"
#include "platform/secrets/Json.h"

#include <nlohmann/json.hpp>

namespace Nubrex::Kesmir {

namespace {

using YandleMobile::YandleMobileKesmir;

// The text of a map as the plug-in reads it: a JSON object written out, carried as a JSON string.
template <class V>
std::string MapText(const OrderedDic<V>& dic) {
  // Starting from object() makes an empty map come out as {} and not as null. The ordered type
  // keeps the entries in the order of dic.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [key, value] : dic.Entries()) {
    // intptr_t differs in width between platforms, so it is widened to a fixed 64-bit integer
    // before it becomes a JSON number.
    if constexpr (std::is_same_v<V, intptr_t>)
      object[key] = static_cast<int64_t>(value);
    else
      object[key] = value;
  }
  // The arguments ask for compact text without indentation, non-ASCII characters left as they are,
  // and invalid UTF-8 replaced, where the strict handler would throw.
  return cp::secrets::DumpJson(object, -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

// Nothing is validated here: fields go out as they are, defaults included. The two exceptions are
// versionType, which becomes a flag key, and funDic, which depends on kesmirType.
std::string BuildKesmirConfigJson(const KesmirConfig& c) {
  // An unset text and an empty text both become "", so the plug-in cannot tell them apart and
  // never meets a null.
  auto text = [](const OptString& s) { return s.value_or(std::string()); };
  // Enumerations travel as their numbers, which makes the enumerator values in the header part of
  // the format.
  auto i32 = [](auto e) { return static_cast<int32_t>(e); };
  nlohmann::ordered_json j;
  j["eifs_dir"] = text(c.eifsDir);
  j["res_dir"] = text(c.resDir);
  j["kesmir_server"] = text(c.kesmirServerUrl);
  j["kesmir_group_mark_id"] = text(c.kesmirGroupMarkId);
  j["max_down_speed"] = c.maxDownloadSpeed;
  j["max_down_task"] = c.maxDownTask;
  j["max_download_pertask"] = c.maxDownloadsPerTask;
  j["need_check"] = c.needCheck;
  j["user_id"] = text(c.userId);
  j["kesmir_product_id"] = c.kesmirProductId;
  j["kesmir_game_id"] = c.kesmirGameId;
  j["update_type"] = i32(c.kesmirUpdateType);
  j["marlovo_product_id"] = c.marlovoProductId;
  j["marlovo_app_version"] = text(c.marlovoAppVersion);
  j["marlovo_res_version"] = text(c.marlovoResVersion);
  j["need_fileRestore"] = c.needFileRestore;
  j["isAuditVersion"] = c.isAuditVersion;
  j["remove_old_when_update"] = c.removeOldWhenUpdate;
  j["enable_ios_bgdownload"] = c.enableIOSBGDownload;
  j["enable_sni"] = c.enableSNI;
  j["enable_new_qtcvfs"] = c.enableNewQtcVFSUpdatePackage;
  j["extract_temp_file"] = c.enableExtractTempFile;
  j["show_filelist"] = i32(c.showFileList);
  j["kesmir_imp_type"] = i32(c.kesmirType);
  // Just one of the three flag keys is written; the other two are absent, not false. A versionType
  // of 1 gives "isGrayVersion":true and nothing for special or normal.
  switch (i32(c.versionType)) {
    case 1:
      j["isGrayVersion"] = true;
      break;
    case 2:
      j["isSpecialVersion"] = true;
      break;
    // Takes 0 and also a number that has no case above, so the text always carries one version
    // flag.
    default:
      j["isNormalVerison"] = true;
      break;
  }
  // The map is a string inside the JSON, so its quotes get escaped: one entry a with value 1 is
  // sent as "{\"a\":1}". With another kesmirType the entries of funDic are ignored and an empty
  // object is sent in their place.
  j["func_dic"] = c.kesmirType == KesmirImpType::CustomizeKesmir_QTCVFS ? MapText(c.funDic) : std::string("{}");
  j["kesmir_connector_type"] = c.connectorType;
  // Unlike func_dic, this map is sent whatever kesmirType is.
  j["download_config_dic"] = MapText(c.downloadConfigDic);
  j["kesmir_engine_type"] = i32(c.kesmirDownloadEngineType);
  j["max_concurrent_streams"] = c.maxConcurrentStreams;
  return cp::secrets::DumpJson(j, -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A null argument is refused before anything changes, so a plug-in that is already running
// survives such a call. The config is read only during this call, while cb is kept. If the
// plug-in's own initialisation returns false, the plug-in stays held until UnInitResManager or the
// next valid call.
bool KesmirResMgrCore::InitResManager(std::shared_ptr<KesmirConfig> config, std::shared_ptr<IKesmirCallBack> cb) {
  if (!config || !cb) return false;
  // A plug-in from an earlier call is released first, so its callbacks stop before the new one starts.
  UnInitResManager();
  kesmirPlugin = YandleMobileKesmir::CreateYandleMobileKesmirMgr();
  if (!kesmirPlugin) return false;
  // Stored before KesmirPluginInit, so that a callback raised during initialisation already finds
  // its receiver.
  kesmirCB = std::move(cb);
  // shared_from_this needs this object to be owned by a shared_ptr, as CreateKesmirMgr arranges;
  // on an object without such an owner it throws std::bad_weak_ptr.
  return kesmirPlugin->KesmirPluginInit(shared_from_this(), BuildKesmirConfigJson(*config));
}

// Does nothing without a plug-in, so it can be called repeatedly, and InitResManager calls it
// without a test. kesmirCB is left in place.
void KesmirResMgrCore::UnInitResManager() {
  if (!kesmirPlugin) return;
  // The member is emptied before the plug-in shuts down, so a call that re-enters this object
  // meanwhile gets the fallback. The local pointer keeps the plug-in alive through both calls
  // below.
  auto plugin = std::move(kesmirPlugin);
  kesmirPlugin.reset();
  plugin->KesmirPluginUninit();
  YandleMobileKesmir::DestroyYandleMobileKesmirMgr(plugin);
}

// Expands to two statements that end in a return, so it has to be the last thing in a method body.
// Commas in CALL are fine because they stand inside the call's own parentheses.
#define KESMIR_FORWARD(FALLBACK, CALL) \
  if (!kesmirPlugin) return FALLBACK;  \
  return kesmirPlugin->CALL

// Methods without a result test the pointer themselves, as they have no fallback value to give.
void KesmirResMgrCore::Update() {
  if (kesmirPlugin) kesmirPlugin->KesmirPluginUpdate();
}
uint64_t KesmirResMgrCore::GetFileId(const std::string& filePath) {
  KESMIR_FORWARD(KesmirFactory::InvalidFileId, KesmirPluginGetFileId(filePath));
}
bool KesmirResMgrCore::IsFileReady(uint64_t fileId) { KESMIR_FORWARD(false, KesmirPluginIsFileReady(fileId)); }
// A 0 can mean that no plug-in is held as well as a size of 0 reported by the plug-in.
uint64_t KesmirResMgrCore::GetFileSizeCompressed(uint64_t fileId) {
  KESMIR_FORWARD(0, KesmirPluginGetFileSizeCompressed(fileId));
}
uint64_t KesmirResMgrCore::GetFileSizeDownloaded(uint64_t fileId) {
  KESMIR_FORWARD(0, KesmirPluginGetFileSizeDownloaded(fileId));
}
uint64_t KesmirResMgrCore::DownloadFile(uint64_t fileId, bool forceDownload, uint32_t priority) {
  KESMIR_FORWARD(KesmirFactory::InvalidTaskId, KesmirPluginDownloadFile(fileId, forceDownload, priority));
}
uint64_t KesmirResMgrCore::StartRestoreFiles(uint32_t priority) {
  KESMIR_FORWARD(KesmirFactory::InvalidTaskId, KesmirPluginStartRestoreFiles(priority));
}
bool KesmirResMgrCore::RemoveTask(uint64_t taskId) { KESMIR_FORWARD(false, KesmirPluginRemoveTask(taskId)); }
// Takes 64 bits, while the starting limit in KesmirConfig has 32.
bool KesmirResMgrCore::SetDLMaxSpeed(uint64_t maxSpeed) {
  KESMIR_FORWARD(false, KesmirPluginSetImmDLMaxSpeed(maxSpeed));
}
bool KesmirResMgrCore::SetDLMaxTask(uint32_t maxTask) { KESMIR_FORWARD(false, KesmirPluginSetImmDLMaxTask(maxTask)); }
bool KesmirResMgrCore::SetDLMaxDownloadsPerTask(uint32_t n) {
  KESMIR_FORWARD(false, KesmirPluginSetImmDLMaxDownloadsPerTask(n));
}
bool KesmirResMgrCore::SetDLPollingTime(uint32_t t) { KESMIR_FORWARD(false, KesmirPluginSetImmDLPollingTime(t)); }
bool KesmirResMgrCore::SetDLGapSize(uint32_t s) { KESMIR_FORWARD(false, KesmirPluginSetImmDLGapSize(s)); }
bool KesmirResMgrCore::SetTaskPriority(uint64_t taskId, uint32_t priority) {
  KESMIR_FORWARD(false, KesmirPluginSetTaskPriority(taskId, priority));
}
double KesmirResMgrCore::GetCurrentSpeed() { KESMIR_FORWARD(0.0, KesmirPluginGetCurrentSpeed()); }
// Without a plug-in nTotal is not written, so test the result before reading it.
bool KesmirResMgrCore::GetBatchDirFileCount(const std::string& dir, bool blSubDir, uint32_t& nTotal) {
  KESMIR_FORWARD(false, KesmirPluginGetBatchDirFileCount(dir, blSubDir, nTotal));
}
uint64_t KesmirResMgrCore::DownloadBatchDir(const std::string& dir, bool blSubDir, bool forceSync, uint32_t priority) {
  KESMIR_FORWARD(KesmirFactory::InvalidTaskId, KesmirPluginDownloadBatchDir(dir, blSubDir, forceSync, priority));
}

// Paths without an id, and ids the plug-in declines, are skipped without an error, so the task may
// cover fewer files than lst. With three paths of which one has no id, the other two can still
// start a task. InvalidTaskId comes back for an unset or empty list, without a plug-in, or when no
// path was added.
uint64_t KesmirResMgrCore::DownloadBatchList(const std::optional<std::vector<std::string>>& lst, bool forceSync,
                                             uint32_t priority) {
  if (!lst || !kesmirPlugin || lst->empty()) return KesmirFactory::InvalidTaskId;
  // The starting call takes no list, so the plug-in carries the items between calls; the order
  // must stay prepare, add, start.
  kesmirPlugin->KesmirPluginPrepare4DownloadBatchList();
  bool added = false;
  for (const auto& path : *lst) {
    const uint64_t id = GetFileId(path);
    // The id is tested first, so InvalidFileId is never handed on as a list item.
    if (id != KesmirFactory::InvalidFileId && kesmirPlugin->KesmirPluginAddBatchListItem(id)) added = true;
  }
  return added ? kesmirPlugin->KesmirPluginDownloadBatchList(forceSync, priority) : KesmirFactory::InvalidTaskId;
}

bool KesmirResMgrCore::PauseTask(uint64_t taskId) { KESMIR_FORWARD(false, KesmirPluginPauseTask(taskId)); }
bool KesmirResMgrCore::ResumeTask(uint64_t taskId) { KESMIR_FORWARD(false, KesmirPluginResumeTask(taskId)); }
void KesmirResMgrCore::SetIOSBGDownloadKesmirSettings(bool cellular, bool resume, uint32_t timeout, uint32_t retry,
                                                      uint32_t minFileSize, uint32_t maxTasks) {
  if (kesmirPlugin)
    kesmirPlugin->KesmirPluginSetIOSBGDownloadKesmirSettings(cellular, resume, timeout, retry, minFileSize, maxTasks);
}
uint64_t KesmirResMgrCore::GetBatchDirSizeCompressed(const std::string& dir, bool blSubDir) {
  KESMIR_FORWARD(0, KesmirPluginGetBatchDirSizeCompressed(dir, blSubDir));
}
uint64_t KesmirResMgrCore::GetBatchDirSizeDownloaded(const std::string& dir, bool blSubDir) {
  KESMIR_FORWARD(0, KesmirPluginGetBatchDirSizeDownloaded(dir, blSubDir));
}
// The three counts are left as the caller set them when no plug-in is held.
bool KesmirResMgrCore::IsBatchDirReady(const std::string& dir, bool blSubDir, uint32_t& nTotal, uint32_t& nReady,
                                       uint32_t& nNotReady) {
  KESMIR_FORWARD(false, KesmirPluginIsBatchDirReady(dir, blSubDir, nTotal, nReady, nNotReady));
}
std::string KesmirResMgrCore::GetFileMd5(uint64_t fileId) {
  KESMIR_FORWARD(std::string(), KesmirPluginGetFileMd5(fileId));
}
bool KesmirResMgrCore::RemoveFile(uint64_t fileId, KesmirRemoveFileMode removeType) {
  KESMIR_FORWARD(false, KesmirPluginRemoveFile(fileId, static_cast<uint32_t>(removeType)));
}
// The value stays text whichever key is used; no conversion or range check happens here.
void KesmirResMgrCore::DynamicAdjustKesmirSystemParameter(SystemParameterKey key, const std::string& value) {
  if (kesmirPlugin) kesmirPlugin->KesmirPluginDynamicAdjustSystemParameter(static_cast<int32_t>(key), value);
}
bool KesmirResMgrCore::SetFileStatus(uint64_t fileId, uint32_t status, const std::string& md5) {
  KESMIR_FORWARD(false, KesmirPluginSetFileStatus(fileId, status, md5));
}

#undef KESMIR_FORWARD

void KesmirResMgrCore::OnKesmirInitReturn(bool isSuccess, uint32_t errorCode) {
  if (kesmirCB) kesmirCB->OnInitReturn(isSuccess, errorCode);
}
// The cast does not check the range, so a stage without an enumerator still reaches the callback
// with its number.
void KesmirResMgrCore::OnKesmirInitProgress(uint32_t stage, uint64_t nowSize, uint64_t totalSize) {
  if (kesmirCB) kesmirCB->OnInitProgress(static_cast<KesmirInitStage>(stage), nowSize, totalSize);
}
void KesmirResMgrCore::OnKesmirDownloadReturn(uint64_t taskId, uint64_t fileid, bool isSuccess, uint32_t errorCode) {
  if (kesmirCB) kesmirCB->OnDownloadReturn(taskId, fileid, isSuccess, errorCode);
}
void KesmirResMgrCore::OnKesmirDownloadProgress(uint64_t taskId, uint64_t nowSize, uint64_t totalSize) {
  if (kesmirCB) kesmirCB->OnDownloadProgress(taskId, nowSize, totalSize);
}
void KesmirResMgrCore::OnKesmirRestoreReturn(bool isSuccess, uint32_t errorCode) {
  if (kesmirCB) kesmirCB->OnRestoreReturn(isSuccess, errorCode);
}
void KesmirResMgrCore::OnKesmirRestoreProgress(uint32_t stage, uint64_t nowSize, uint64_t totalSize) {
  if (kesmirCB) kesmirCB->OnRestoreProgress(static_cast<KesmirRestoreStage>(stage), nowSize, totalSize);
}
void KesmirResMgrCore::OnKesmirDownloadBatchReturn(uint64_t batchTaskId, uint64_t fileid, bool isSuccess,
                                                   uint32_t errorCode, uint32_t batchType, const OptString& strRet) {
  if (kesmirCB)
    kesmirCB->OnDownloadBatchReturn(batchTaskId, fileid, isSuccess, errorCode,
                                    static_cast<KesmirBatchDownloadType>(batchType), strRet);
}
void KesmirResMgrCore::OnKesmirDownloadBatchProgress(uint64_t batchTaskId, uint64_t nowSize, uint64_t totalSize) {
  if (kesmirCB) kesmirCB->OnDownloadBatchProgress(batchTaskId, nowSize, totalSize);
}
// The notice ends here, as IKesmirCallBack has no method that could receive it.
void KesmirResMgrCore::OnKesmirDownloadIOSBackgroundDone() {}
void KesmirResMgrCore::OnKesmirFileListItem(const OptString& strFileName, uint32_t fileStatus) {
  if (kesmirCB) kesmirCB->OnKesmirFileListItem(strFileName, static_cast<KesmirFileListStatus>(fileStatus));
}
void KesmirResMgrCore::OnKesmirExtractProgress(uint64_t taskId, uint64_t nowSize, uint64_t totalSize) {
  if (kesmirCB) kesmirCB->OnExtractProgress(taskId, nowSize, totalSize);
}

std::atomic<KesmirFactory*> KesmirFactory::_instance{nullptr};
std::mutex KesmirFactory::lockHelper;

// The first load spares later callers the lock. The second, under the lock, covers two threads
// that both saw null: one creates the object and the other finds it.
KesmirFactory* KesmirFactory::GetInstance() {
  if (KesmirFactory* f = _instance.load()) return f;
  std::lock_guard lock(lockHelper);
  if (!_instance.load()) _instance.store(new KesmirFactory());  // lives until the process ends
  return _instance.load();
}

// An existing manager is kept; a fresh one needs ReleaseKesmirMgr first.
void KesmirFactory::CreateKesmirMgr() {
  if (!resManager) resManager = std::make_shared<KesmirResMgrCore>();
}
std::shared_ptr<IKesmirMgrInterface> KesmirFactory::GetKesmirMgr() const { return resManager; }
// Drops only the factory's reference, so a caller that still holds the manager keeps it alive.
// UnInitResManager is not called from here; call it first to stop the plug-in.
void KesmirFactory::ReleaseKesmirMgr() { resManager.reset(); }

}  // namespace Nubrex::Kesmir
