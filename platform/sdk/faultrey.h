#pragma once
/* The native crash SDK library "Faultrey": the C entries the host calls. Texts are NUL-terminated UTF-8
   (absent: NULL); booleans 32-bit 0 or 1. Text results point into the library's own storage: copy, never free.
   The library calls back through the function given to zq_setEnginexCallback on its own crash thread and
   waits for the answer (ids 1011 extra data, 1012 extra message, 1013 log path, 1014 log upload result). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const char* (*ZqEnginexCallbackFn)(int32_t methodId, int32_t crashType, int32_t logUploadResult);

void zq_configDebugModeAdapter(int32_t enable);
void zq_configGameTypeAdapter(int32_t gameType);
void zq_configAutoReportLogLevelAdapter(int32_t level);
void zq_configCallbackTypeAdapter(int32_t callbackType);
void zq_configCrashServerUrlAdapter(const char* serverUrl);
void zq_configDefaultAdapter(const char* channel, const char* version, const char* user, int64_t delay);
void zq_setGpuInfo(const char* version, const char* vendor, const char* renderer);
void zq_initWithAppIdAdapter(const char* appId);
void zq_setEngineInfo(const char* version, const char* buildConfig, const char* language, const char* locale);
void zq_logRecordAdapter(int32_t level, const char* message);
void zq_addSceneDataAdapter(const char* key, const char* value);
void zq_setUserIdAdapter(const char* userId);
void zq_setSceneAdapter(const char* sceneId, int32_t upload);
void zq_setAppVersionAdapter(const char* appVersion);
void zq_setDeviceIdAdapter(const char* deviceId);
void zq_setCustomizedDeviceIDAdapter(const char* deviceId);
void zq_setCustomizedMatchIDAdapter(const char* matchId);
void zq_setDeviceModelAdapter(const char* deviceModel);
void zq_setLogPathAdapter(const char* logPath);
void zq_setCallbackMsgAdapter(const char* data);
void zq_setServerEnv(const char* serverEnv);
void zq_reportLogInfo(const char* msgType, const char* msg);
void zq_reportExceptionAdapter(int32_t type, const char* name, const char* message, const char* stackTrace,
                               const char* extras, const char* params, int32_t quitProgram, int32_t dumpNativeType,
                               const char* errorAttachmentPath);
const char* zq_getSDKDefinedDeviceIDAdapter(void);
const char* zq_getSDKSessionIDAdapter(void);
const char* zq_getCrashUuidAdapter(void);
int64_t zq_getCrashThreadId(void);
int32_t zq_getExceptionType(const char* name);
void zq_setLogcatBufferSize(int32_t size);
void zq_startDumpRoutine(int32_t dumpMode, int32_t startTimeMode, int64_t startTime, int64_t dumpInterval,
                         int32_t dumpTimes, int32_t saveLocal, const char* savePath);
void zq_startMonitorFdCount(int32_t interval, int32_t limit, int32_t dumpType);
void zq_reRegistAllMonitorsAdapter(void);
void zq_closeAllMonitorsAdapter(void);
void zq_setEnableGetPackageInfo(int32_t enable);
void zq_setCatchMultiSignal(int32_t enable);
void zq_enableDetailedPageTracing(int32_t enable);
void zq_useSavedUserId(int32_t enable);
void zq_enginexCrashCallback(void);
void zq_unregisterEnginexCrashCallback(void);
void zq_enginexCrashLogCallback(void);
void zq_setEnginexCallback(ZqEnginexCallbackFn callback);

#ifdef __cplusplus
}
#endif
