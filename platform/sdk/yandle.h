#pragma once
/* The update component inside the native game-cloud library "nubrex": its version manager (and the older
   "VKRAN" copy of it) and its archive data manager, as C entries. Handles are pointer-sized ids, 0 = none;
   a stale or unknown handle is answered like 0. Texts are NUL-terminated UTF-8; byte buffers a pointer plus
   a byte count; booleans one byte 0 or 1. Callbacks run on the calling thread, only inside
   PoolVersionManager / VKRANPoolVersionManager (version managers) and DataMgrPollCallback (downloads).

   The stand-in does the work for real.

   Configuration (the JSON handed to InitVersionMgr; other members are read by nobody here):
     "m_update_type"         20 or 22: application package job; any other value: resource job
     "log_save_path"         the temporary folder: downloads are staged in "<it>/yandle-staging" (one job at a
                             time per temporary folder; a new job clears it)
     "basic_version"."m_server_url_list"[0]
                             the update server: an https address (a bare host name gets "https://");
                             plain http is refused, certificates are always verified (the CA file is the one
                             the web layer is configured with)
     "basic_version"."m_cur_src_version_str"   the installed resource version, "a.b.c.d"
     "basic_version"."m_cur_app_version_str"   the installed application version, "a.b.c.d"
     "full_diff"."m_file_extract_path"         the resource folder the files are installed into
     "full_diff"."m_max_dl_task"               parallel downloads (1 to 8; default 4)
     "full_diff"."notice_extract"              ask OnNoticeSourceExtract before installing
     "basic_diffupdata"."m_diff_temp_path"     package job: where the verified package is left
   Client tokens in "basic_version" are never journaled or logged.

   Server layout, below the server address <S>:
     <S>/version.json   {"resVersion": "1.0.0.7", "resFileList": "res/1.0.0.7/filelist.json",
                         "appVersion": "1.0.1.0", "appFileList": "app/1.0.1.0/filelist.json",
                         "force": false}
                        (the "app" members only where a package update is offered)
     a file list        {"files": [{"path": "game/main.js", "size": 1234, "sha256": "<64 hex digits>"}]}
                        Paths are relative, "/"-separated, without "." or ".." parts. Each file is served at
                        the file list's folder + "/" + path. A package file list holds exactly one file.
   A job: version description, file list, OnGetNewVersionInfo (then it waits for SetNextStage), downloads
   with OnProgress, size and SHA-256 checked per file, then (resource job) every file moved from the
   staging folder into the resource folder only once all are verified, then OnSuccess; a package job
   announces the verified package through OnNoticeInstallApk instead. Any failure reports OnError once
   with a code of the layout below and leaves the resource folder as it was. The install keeps a journal in
   the temporary folder (YandleInstall.h), so the next start completes or undoes one a kill cut short. Each
   text, each file and the whole download have a deadline; past it the job fails as timed out.

   Error codes: detail bits 0-19, inside type bits 20-22, first module bits 23-25, second module 26-31;
   download errors carry their kind in bits 16-19 (1 time-out, 2 network, 5 storage). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Version-manager callbacks (the callback token is the first argument, except for the next-action notice). */
typedef uint8_t (*YandleOnGetNewVersionInfoFn)(uintptr_t token, const void* versionInfo, const char* fileInfo);
typedef void (*YandleOnProgressFn)(uintptr_t token, int32_t stage, uint64_t totalSize, uint64_t nowSize);
typedef void (*YandleOnProgressDetailFn)(uintptr_t token, int32_t stage, int32_t fileInfo, uint64_t totalSize,
                                         uint64_t nowSize);
typedef void (*YandleOnErrorFn)(uintptr_t token, int32_t stage, uint32_t errorCode);
typedef void (*YandleOnSuccessFn)(uintptr_t token);
typedef uint8_t (*YandleOnNoticeInstallApkFn)(uintptr_t token, const char* path);
typedef uint8_t (*YandleOnActionMsgFn)(uintptr_t token, const char* msg);
typedef uint8_t (*YandleOnNoticeSourceExtractFn)(uintptr_t token);
typedef uint8_t (*YandleOnNoticeNextActionFn)(int32_t actionType, uintptr_t token);
/* The older copy's error callback also names the error. */
typedef void (*VkranOnErrorFn)(uintptr_t token, int32_t stage, uint32_t errorCode, const char* errorId);

uintptr_t CreateVersionManager(void);
uint8_t InitVersionMgr(uintptr_t mgr, uintptr_t callback, uint32_t size, const uint8_t* config);
uint8_t CheckAppUpdate(uintptr_t mgr);
void PoolVersionManager(uintptr_t mgr);
uint8_t SetNextStage(uintptr_t mgr, uint8_t goonWork);
void CancelUpdate(uintptr_t mgr);
uint8_t GetProgressDetail(uintptr_t mgr, uint32_t* curStage, uint32_t* fileInfo, uint64_t* totalSize,
                          uint64_t* nowSize);
uint8_t GetSubpatchNewVesion(uintptr_t mgr, uint32_t subid, const char* version, uint64_t* filesize);
void DynamicAdjustMarlovoSystemParameter(uintptr_t mgr, int32_t key, uint32_t size, const uint8_t* buffer);
void VersionManagerSetIOSBGDownloadAttribute(uintptr_t mgr, uint8_t enableCellularAccess, uint8_t enableResumeData,
                                             uint32_t sessionTimeout, uint32_t retry);
int16_t GetCurDataVersion(uintptr_t mgr);
uint32_t GetVersionMgrLastError(uintptr_t mgr);
uint64_t GetMemorySize(uintptr_t mgr);
uint32_t GetActionDownloadSpeed(uintptr_t mgr);
uint8_t UnitVersionMgr(uintptr_t mgr);
void ReleaseVersionManager(uintptr_t mgr);
uintptr_t CreateVersionInfoCallBack(YandleOnGetNewVersionInfoFn onVersion, YandleOnProgressFn onProgress,
                                    YandleOnProgressDetailFn onProgressDetail, YandleOnErrorFn onError,
                                    YandleOnSuccessFn onSuccess, YandleOnNoticeInstallApkFn onInstallApk,
                                    YandleOnActionMsgFn onActionMsg, YandleOnNoticeSourceExtractFn onSourceExtract,
                                    YandleOnNoticeNextActionFn onNextAction, uintptr_t token);
uintptr_t GetCallBackGCHandle(uintptr_t callback);
void DestroyVersionInfoCallBack(uintptr_t callback);

/* The older copy: the same manager with a 56-byte version record, eight callbacks and a package list. */
uintptr_t VKRANCreateVersionManager(void);
uint8_t VKRANInitVersionMgr(uintptr_t mgr, uintptr_t callback, uint32_t size, const uint8_t* config);
uint8_t VKRANCheckAppUpdate(uintptr_t mgr);
void VKRANPoolVersionManager(uintptr_t mgr);
uint8_t VKRANSetNextStage(uintptr_t mgr, uint8_t goonWork);
void VKRANCancelUpdate(uintptr_t mgr);
uint8_t VKRANGetProgressDetail(uintptr_t mgr, uint32_t* curStage, uint32_t* fileInfo, uint64_t* totalSize,
                               uint64_t* nowSize);
uint8_t VKRANGetSubpatchNewVesion(uintptr_t mgr, uint32_t subid, const char* version, uint64_t* filesize);
void VKRANDynamicAdjustMarlovoSystemParameter(uintptr_t mgr, int32_t key, uint32_t size, const uint8_t* buffer);
void VKRANVersionManagerSetIOSBGDownloadAttribute(uintptr_t mgr, uint8_t enableCellularAccess,
                                                  uint8_t enableResumeData, uint32_t sessionTimeout, uint32_t retry);
int16_t VKRANGetCurDataVersion(uintptr_t mgr);
uint32_t VKRANGetVersionMgrLastError(uintptr_t mgr);
uint64_t VKRANGetMemorySize(uintptr_t mgr);
uint32_t VKRANGetActionDownloadSpeed(uintptr_t mgr);
uint8_t VKRANUnitVersionMgr(uintptr_t mgr);
void VKRANReleaseVersionManager(uintptr_t mgr);
uintptr_t VKRANCreateVersionInfoCallBack(YandleOnGetNewVersionInfoFn onVersion, YandleOnProgressFn onProgress,
                                         YandleOnProgressDetailFn onProgressDetail, VkranOnErrorFn onError,
                                         YandleOnSuccessFn onSuccess, YandleOnNoticeInstallApkFn onInstallApk,
                                         YandleOnActionMsgFn onActionMsg, YandleOnNoticeNextActionFn onNextAction,
                                         uintptr_t token);
uintptr_t VKRANGetCallBackGCHandle(uintptr_t callback);
void VKRANDestroyVersionInfoCallBack(uintptr_t callback);
uint8_t VKRANAddPackageInfo(uintptr_t mgr, uint8_t enable, uint64_t id, const char* version);
void VKRANClearPackageInfo(uintptr_t mgr);
void VKRANReInit(uintptr_t mgr);
void VKRANSetEnablePcdnP2p(uintptr_t mgr, uint8_t enable);

/* Archive data manager. The configuration is {"ifs": {"filelist": [{"filepath": <archive>, "filename": ...}],
   "password": {"haspassword": bool, "value": text}}}; an archive is a folder, its files numbered from 0 in
   sorted path order ("/"-separated names relative to the folder, folders included). Find calls take
   0xFFFFFFFF for the archive's root. */
typedef struct YandleFindFileInfo {
  uint32_t fileId;
  uint32_t fileSize;
  uint8_t isDirectory;
} YandleFindFileInfo; /* 12 bytes */

typedef struct YandlePackageInfo {
  char szPackageName[260];
  char szPackageFilePath[260];
  uint64_t currentSize;
  uint64_t totalSize;
} YandlePackageInfo; /* 536 bytes */

typedef struct YandleDownloadInfo {
  uint64_t needDownloadSize;
  uint64_t downloadSize;
  uint64_t fileSize;
} YandleDownloadInfo; /* 24 bytes */

typedef void (*YandleOnDownloadErrorFn)(uintptr_t token, uint32_t taskId, uint32_t errorCode);
typedef void (*YandleOnDownloadSuccessFn)(uintptr_t token, uint32_t taskId);
typedef void (*YandleOnDownloadProgressFn)(uintptr_t token, uint32_t taskId, YandleDownloadInfo info);

uintptr_t CreateDataManager(void);
void ReleaseDataManager(uintptr_t mgr);
uint8_t InitDataManager(uintptr_t mgr, uint32_t size, const uint8_t* config);
uint8_t UnitDataManager(uintptr_t mgr);
uintptr_t GetDataReader(uintptr_t mgr);
uintptr_t GetDataDownloader(uintptr_t mgr, uint8_t openProgressCallBack);
uintptr_t GetDataQuery(uintptr_t mgr);
uint32_t GetLastDataMgrError(uintptr_t mgr);
uint64_t GetDataMgrMemorySize(uintptr_t mgr);
uint8_t DataMgrPollCallback(uintptr_t mgr);

/* Reads at most *readLength bytes at offset into buffer; *readLength becomes the number read. */
uint8_t Read(uintptr_t reader, uint32_t fileId, uint64_t offset, uint8_t* buffer, uint32_t* readLength);
uint32_t GetLastReaderError(uintptr_t reader);

const char* GetIFileName(uintptr_t query, uint32_t fileId); /* valid until the manager is uninitialised */
uint32_t GetIFileId(uintptr_t query, const char* fileName);
uint32_t GetIFileSize(uintptr_t query, uint32_t fileId);
uint8_t IsIFileReady(uintptr_t query, uint32_t fileId);
uint8_t IsIFileDir(uintptr_t query, uint32_t fileId);
uint32_t YandleFindFirstFile(uintptr_t query, uint32_t fileId, YandleFindFileInfo* info);
uint8_t YandleFindNextFile(uintptr_t query, uint32_t findHandle, YandleFindFileInfo* info);
uint8_t YandleFindClose(uintptr_t query, uint32_t findHandle);
/* Writes at most `count` records; returns how many it wrote. */
uint32_t GetIfsPackagesInfo(uintptr_t query, YandlePackageInfo* info, uint32_t count);
uint32_t GetLastDataQueryError(uintptr_t query);

uint8_t InitDataDownloader(uintptr_t downloader, uintptr_t callback);
uint8_t StartDownload(uintptr_t downloader);
uint8_t PauseDownload(uintptr_t downloader);
uint8_t ResumeDonload(uintptr_t downloader);
uint8_t CancelDownload(uintptr_t downloader, uint32_t taskId);
uint32_t GetDownloadSpeed(uintptr_t downloader);
uint8_t SetDownloadSpeed(uintptr_t downloader, uint32_t downloadSpeed);
uint8_t DownloadIfsData(uintptr_t downloader, uint32_t fileId, uint8_t priority, uint32_t* taskId);
/* downloadUrl must be https; the file lands at savePath only when complete. */
uint8_t DownloadLocalData(uintptr_t downloader, const char* downloadUrl, const char* savePath, uint8_t priority,
                          uint32_t* taskId, uint8_t doBrokenResume);
uint8_t GetDownloadTaskInfo(uintptr_t downloader, uint32_t taskId, YandleDownloadInfo* info);
uint32_t GetLastDownloaderError(uintptr_t downloader);

uintptr_t CreateDownlaodMgrCallBack(YandleOnDownloadErrorFn onError, YandleOnDownloadSuccessFn onSuccess,
                                    YandleOnDownloadProgressFn onProgress, uintptr_t token);
uintptr_t GetDownloadCallbackGCHandle(uintptr_t callback);
void DestroyDownlaodMgrCallBack(uintptr_t callback);

#ifdef __cplusplus
}
#endif
