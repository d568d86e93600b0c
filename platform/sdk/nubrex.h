/*
 * Declares the flat C surface through which a host drives the native library and hears back from
 * it. Control goes down through plain functions and comes back through function pointers: the host
 * installs callbacks and registers its objects by id and type name, and the bridge callbacks pass
 * that id back to pick the target. C linkage and fixed-width integers keep names and argument
 * sizes the same on both sides. A parameter whose order or width changes must change in the host's
 * matching declaration too.
 */
#pragma once
/* The native game-cloud SDK library "nubrex" and its base library "nubrexcore": the C entries the host calls.
   Texts are NUL-terminated UTF-8 (absent: NULL); byte arrays a pointer plus a 32-bit length; booleans 32-bit
   0 or 1; object ids unsigned 64-bit; text results go into a caller buffer of stated capacity. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The ten bridge callbacks; every one names the target object first. */
typedef void (*NubrexSendMessageFn)(uint64_t objectId, const char* function, const char* text);
/* No length accompanies data, so the receiver has to know the struct's layout from the function
   name; the byte-array callbacks carry their lengths explicitly. */
typedef void (*NubrexSendStructFn)(uint64_t objectId, const char* function, const void* data);
typedef void (*NubrexSendResultFn)(uint64_t objectId, const char* function, int32_t value);
typedef void (*NubrexSendResultStructFn)(uint64_t objectId, const char* function, const uint8_t* result,
                                         int32_t resultLength);
typedef void (*NubrexSendBufferFn)(uint64_t objectId, const char* function, const uint8_t* data, int32_t length);
typedef void (*NubrexSendResultBufferFn)(uint64_t objectId, const char* function, int32_t value,
                                         const uint8_t* data, int32_t length);
/* Two independent arrays, each followed by its own length. Both pairs have the same types, so
   swapping them compiles and delivers the payload as the result. */
typedef void (*NubrexSendResultStructBufferFn)(uint64_t objectId, const char* function, const uint8_t* result,
                                               int32_t resultLength, const uint8_t* data, int32_t length);
/* This and the next two pick the method by number instead of by name, so both sides must keep the
   same numbering. */
typedef void (*NubrexSendVoidMethodFn)(uint64_t objectId, int32_t methodId);
typedef void (*NubrexSendVoidMethodParamFn)(uint64_t objectId, int32_t methodId, const char* text);
typedef void (*NubrexSendVoidMethodBufferFn)(uint64_t objectId, int32_t methodId, const uint8_t* data,
                                             int32_t length);

typedef void (*NubrexNetworkChangedFn)(int32_t state);
typedef void (*NubrexQuadrinLogFn)(int32_t priority, const char* text);
typedef void (*PlinthRemoteConfigRefreshedFn)(const char* keyList);

/* nubrex */
void nubrex_set_SendMessageCallback(NubrexSendMessageFn fn);
/* fn must stay callable for as long as the library may use it; a host that lets its function
   object be freed leaves a dangling pointer here. */
void nubrex_set_SendStructCallback(NubrexSendStructFn fn);
void nubrex_set_SendResultCallback(NubrexSendResultFn fn);
void nubrex_set_SendResultStructCallback(NubrexSendResultStructFn fn);
void nubrex_set_SendBufferCallback(NubrexSendBufferFn fn);
void nubrex_set_SendResultBufferCallback(NubrexSendResultBufferFn fn);
void nubrex_set_SendResultStructBufferCallback(NubrexSendResultStructBufferFn fn);
void nubrex_set_SendVoidMethodCallback(NubrexSendVoidMethodFn fn);
void nubrex_set_SendVoidMethodParamCallback(NubrexSendVoidMethodParamFn fn);
void nubrex_set_SendVoidMethodBufferCallback(NubrexSendVoidMethodBufferFn fn);

/* The type name is a lookup key, not just a label: the login queue, for example, reports to the
   object registered as "Nubrex.QueueService". */
void nubrex_add_PlatformObject(uint64_t objectId, const char* typeName);
void nubrex_remove_PlatformObject(uint64_t objectId);

void nubrex_target_enginex_enable_ui_update(void);
void nubrex_target_enginex_update(void);
void nubrex_network_SetNetworkChangedCallback(NubrexNetworkChangedFn fn);
int32_t nubrex_network_GetNetworkState(void);
int32_t nubrex_network_GetDetailNetworkInfo(uint8_t* buffer, int32_t capacity);

int32_t nubrex_init(const uint8_t* data, int32_t length);
void nubrex_setQuadrinLogger(int32_t priority, NubrexQuadrinLogFn fn);
void nubrex_setLogLevel(int32_t priority);
void nubrex_quit(void);
int32_t nubrex_switchplugin(const char* pluginName);
void nubrex_setUserInfo(const uint8_t* data, int32_t length);
/* Capacity counts bytes and has to cover the terminator: a 36-byte text needs 37, and one UTF-8
   character can take up to four bytes. */
int32_t nubrex_getInstanceId(char* buffer, int32_t capacity);
uint64_t GetNubrexPlugin(void);
int32_t RegNubrexPluginToPlinthPluginManager(uint64_t plugin);
void nubrex_set_engine_plugin_path(const uint8_t* data, int32_t length);
int32_t nubrex_get_sonvex_netshareeq_apiversion(void);
void nubrex_set_sonvex_netshareeq_instance(void* instance);
int32_t nubrex_utils_get_res_id(const char* resName, const char* typeName);

/* nubrexcore */
int32_t nubrexcore_init(const uint8_t* data, int32_t length);
void NubrexCore_SetPlinthLogLevel(int32_t level);
void NubrexCore_SetPlinthLogMode(int32_t mode);
int32_t nubrexcore_configure_seturl(const char* url);
int32_t nubrexcore_configure_clear(void);
void nubrexcore_setUserInfo(const char* channelId, const char* openId);
void nubrexcore_set_spid(const char* spid);
void nubrexcore_set_config(const char* section, const char* key, const char* value);
void nubrexcore_releaseInstance(void);

void nubrex_log_set_loglevel(int32_t level);
int32_t nubrex_log_get_loglevel(void);
void nubrex_log_set_option_int(const char* key, int32_t value);
void nubrex_log_set_option_str(const char* key, const char* value);
void nubrex_log_init(void);
void nubrex_log_logx(int32_t priority, const char* log, const char* file, int32_t line, const char* function,
                     const char* tag);
void nubrex_log_remove_logfile(int32_t hoursAgo, int32_t logFileNumLimit);

void NubrexSDKLog_setLogLevel(const char* sdkName, int32_t level);
void NubrexSDKLog_setAllLogLevel(int32_t level);

int32_t nubrexcore_unispan_GetTraceId(char* buffer, int32_t capacity);
/* The text written to buffer is the context that the SpanStart, SpanFlush and SpanFinish entries
   take, so size the buffer for all of it: a cut text would no longer name the same context. */
int32_t nubrexcore_unispan_CreateContext(const char* parentContext, int32_t privateType, char* buffer,
                                         int32_t capacity);
void nubrexcore_unispan_SpanStart(const char* context, const char* name, const char* caller, const char* callee);
void nubrexcore_unispan_SpanFlush(const char* context, const char* key, const char* value);
void nubrexcore_unispan_SpanFinish(const char* context, int32_t errCode, const char* errMsg);

void plinth_remoteconfig_SetCallback(PlinthRemoteConfigRefreshedFn fn);
/* The return value is the only output, so a key that holds the default looks the same as an absent
   one: with a default of 5, a result of 5 does not tell which. Pass a default that cannot occur
   when the difference matters. */
int32_t plinth_remoteconfig_GetInt(const char* key, int32_t defaultValue);
int64_t plinth_remoteconfig_GetLong(const char* key, int64_t defaultValue);
int32_t plinth_remoteconfig_GetBool(const char* key, int32_t defaultValue);
double plinth_remoteconfig_GetDouble(const char* key, double defaultValue);
int32_t plinth_remoteconfig_GetString(const char* key, char* buffer, int32_t capacity, const char* defaultValue);

#ifdef __cplusplus
}
#endif
