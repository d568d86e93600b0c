#pragma once
/* The on-demand download plug-in inside the native game-cloud library "nubrex", as C entries. Handles are
   pointer-sized ids, 0 = none; a stale or unknown handle is answered like 0. Texts are NUL-terminated UTF-8;
   booleans are 32-bit integers, 0 false and anything else true; file and task ids are unsigned 64-bit, all bits
   set for "none". Callbacks run on the calling thread, only inside KesmirManagerUpdate and the game-cloud pump
   (nubrex_target_enginex_update), which is also where the plug-in advances its work.

   The stand-in does the work for real.

   Configuration (the JSON handed to InitKesmirManager; other members are kept and read by nobody here):
     "kesmir_server"          the download server: an https address (plain http is refused, certificates are
                              always verified with the web layer's CA file)
     "res_dir"                the folder the files are installed into
     "eifs_dir"               the plug-in's own folder: downloads are staged in "<it>/staging"; "<it>/installed.json"
                              keeps the SHA-256 of every file installed, "<it>/filelist.json" the last list
     "max_down_task"          tasks downloading at once (1 to 8)
     "max_download_pertask"   files of one batch task downloading at once (1 to 8)
     "need_fileRestore"       hash the local files while initialising (else a file is ready when its size
                              matches and installed.json holds the listed SHA-256 for it)
     "remove_old_when_update" delete files of the previous list that the new list no longer holds
     "show_filelist"          0 none, 1 report the deleted files, 2 report every file (OnKesmirFileListItem)
     "extract_temp_file"      report moving each verified file into place as extract progress
   Client ids in "user_id" are never journaled or logged.

   Server layout: <server>/filelist.json is {"files": [{"path": "ui/a.png", "size": 1234, "sha256": "<64 hex>",
   "md5": "<32 hex>"}]} ("md5" optional). Paths are relative, "/"-separated, without "." or ".." parts; each file
   is served at <server>/files/<path>. File ids are the positions in the list, from 0.

   A download is staged, checked against its size and SHA-256, and only then renamed into place; a failure
   leaves the installed file as it was. A file already in place is reported at once unless the download is
   forced. A failed file of a batch is tried once more (reported as a retry). Tasks run by priority (higher
   first, then in order of creation); a paused task, or one pushed out by higher ones, starts its unfinished
   files over when it runs again. The speed limit and polling settings are kept, not enforced; a limit of 0 is
   refused.

   Error codes: detail bits 0-19, inside type bits 20-22, first module 0 (bits 23-25), second module bits
   26-31 (1 init, 4 download, 5 restore); download errors carry their kind in bits 16-19 (1 time-out,
   2 network, 5 storage). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*KesmirOnInitReturnFn)(uintptr_t token, int32_t isSuccess, uint32_t errorCode);
typedef void (*KesmirOnInitProgressFn)(uintptr_t token, uint32_t stage, uint64_t nowSize, uint64_t totalSize);
typedef void (*KesmirOnDownloadReturnFn)(uintptr_t token, uint64_t taskId, uint64_t fileId, int32_t isSuccess,
                                         uint32_t errorCode);
typedef void (*KesmirOnDownloadProgressFn)(uintptr_t token, uint64_t taskId, uint64_t nowSize, uint64_t totalSize);
typedef void (*KesmirOnRestoreReturnFn)(uintptr_t token, int32_t isSuccess, uint32_t errorCode);
typedef void (*KesmirOnRestoreProgressFn)(uintptr_t token, uint32_t stage, uint64_t nowSize, uint64_t totalSize);
typedef void (*KesmirOnDownloadBatchReturnFn)(uintptr_t token, uint64_t batchTaskId, uint64_t fileId, int32_t isSuccess,
                                              uint32_t errorCode, uint32_t batchType, const char* strRet);
typedef void (*KesmirOnDownloadBatchProgressFn)(uintptr_t token, uint64_t batchTaskId, uint64_t nowSize,
                                                uint64_t totalSize);
typedef void (*KesmirOnDownloadIOSBackgroundDoneFn)(uintptr_t token);
typedef void (*KesmirOnFileListItemFn)(uintptr_t token, const char* fileName, uint32_t fileStatus);
typedef void (*KesmirOnExtractProgressFn)(uintptr_t token, uint64_t taskId, uint64_t nowSize, uint64_t totalSize);

uintptr_t CreateKesmirManager(void);
void DestoryKesmirManager(uintptr_t mgr);
uintptr_t CreateKesmirCallBack(KesmirOnInitReturnFn onInitReturn, KesmirOnInitProgressFn onInitProgress,
                               KesmirOnDownloadReturnFn onDownloadReturn, KesmirOnDownloadProgressFn onDownloadProgress,
                               KesmirOnRestoreReturnFn onRestoreReturn, KesmirOnRestoreProgressFn onRestoreProgress,
                               KesmirOnDownloadBatchReturnFn onDownloadBatchReturn,
                               KesmirOnDownloadBatchProgressFn onDownloadBatchProgress,
                               KesmirOnDownloadIOSBackgroundDoneFn onIOSBackgroundDone,
                               KesmirOnFileListItemFn onFileListItem, KesmirOnExtractProgressFn onExtractProgress,
                               uintptr_t token);
uintptr_t GetKesmirCallBackGCHandle(uintptr_t callback);
void DestroyKesmirCallBack(uintptr_t callback);

int32_t InitKesmirManager(uintptr_t mgr, uintptr_t callback, uint32_t size, const uint8_t* config);
void UninitKesmirManager(uintptr_t mgr);
void KesmirManagerUpdate(uintptr_t mgr);
uint64_t KesmirManagerGetFileId(uintptr_t mgr, const char* filePath);
int32_t KesmirManagerIsFileReady(uintptr_t mgr, uint64_t fileId);
uint64_t KesmirManagerGetFileSizeCompressed(uintptr_t mgr, uint64_t fileId);
uint64_t KesmirManagerGetFileSizeDownloaded(uintptr_t mgr, uint64_t fileId);
uint64_t KesmirManagerDownloadFile(uintptr_t mgr, uint64_t fileId, int32_t forceSync, uint32_t priority);
uint64_t KesmirManagerStartRestoreFiles(uintptr_t mgr, uint32_t priority);
int32_t KesmirManagerRemoveTask(uintptr_t mgr, uint64_t taskId);
int32_t KesmirManagerSetImmDLMaxSpeed(uintptr_t mgr, uint64_t maxSpeed);
int32_t KesmirManagerSetImmDLMaxTask(uintptr_t mgr, uint32_t maxTask);
int32_t KesmirManagerSetImmDLMaxDownloadsPerTask(uintptr_t mgr, uint32_t maxDownloadsPerTask);
int32_t KesmirManagerSetImmDLPollingTime(uintptr_t mgr, uint32_t pollingTime);
int32_t KesmirManagerSetImmDLGapSize(uintptr_t mgr, uint32_t gapSize);
int32_t KesmirManagerSetTaskPriority(uintptr_t mgr, uint64_t taskId, uint32_t priority);
double KesmirManagerGetCurrentSpeed(uintptr_t mgr);
int32_t KesmirManagerGetBatchDirFileCount(uintptr_t mgr, const char* dir, int32_t subDir, uint32_t* total);
uint64_t KesmirManagerDownloadBatchDir(uintptr_t mgr, const char* dir, int32_t subDir, int32_t forceSync,
                                       uint32_t priority);
void KesmirManagerPrepare4DownloadBatchList(uintptr_t mgr);
int32_t KesmirManagerAddBatchListItem(uintptr_t mgr, uint64_t fileId);
uint64_t KesmirManagerDownloadBatchList(uintptr_t mgr, int32_t forceSync, uint32_t priority);
int32_t KesmirManagerPauseTask(uintptr_t mgr, uint64_t taskId);
int32_t KesmirManagerResumeTask(uintptr_t mgr, uint64_t taskId);
void KesmirManagerSetIOSBGDownloadKesmirSettings(uintptr_t mgr, int32_t enableCellularAccess, int32_t enableResumeData,
                                                 uint32_t sessionTimeout, uint32_t retry, uint32_t minFileSize,
                                                 uint32_t maxTasks);
uint64_t KesmirManagerGetBatchDirSizeCompressed(uintptr_t mgr, const char* dir, int32_t subDir);
uint64_t KesmirManagerGetBatchDirSizeDownloaded(uintptr_t mgr, const char* dir, int32_t subDir);
int32_t KesmirManagerIsBatchDirReady(uintptr_t mgr, const char* dir, int32_t subDir, uint32_t* total, uint32_t* ready,
                                     uint32_t* notReady);
/* Writes the file's MD5 as lower-case hex into buffer (NUL-terminated); false when unknown or it does not fit. */
int32_t KesmirManagerGetFileMd5(uintptr_t mgr, uint64_t fileId, uint32_t bufferSize, uint8_t* buffer);
/* mode 0: the installed file and anything staged; 1: only what is staged. */
int32_t KesmirManagerRemoveFile(uintptr_t mgr, uint64_t fileId, uint32_t removeType);
/* status 0 normal, 1 update, 2 delete (the installed file is removed), 3 add; md5: empty or 32 hex digits. */
int32_t KesmirManagerSetFileStatus(uintptr_t mgr, uint64_t fileId, uint32_t status, const char* md5);
/* key 1: single-download time-out in seconds, 2: receive buffer size, 3: maximum speed in bytes/s. */
int32_t KesmirManagerDynamicAdjustSystemParameter(uintptr_t mgr, int32_t key, const char* value);

#ifdef __cplusplus
}
#endif
