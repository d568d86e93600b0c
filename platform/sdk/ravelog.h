#pragma once
/* The native data-reporting library "Ravelog": the C entries the host calls. Texts are NUL-terminated UTF-8
   (absent: NULL); booleans 32-bit 0 or 1; byte arrays a pointer plus a length, read during the call only.
   Text results are malloc'd copies that the caller frees, except rvg_get_uid, which points into the library.
   rvg_get_upload_file_result hands out a block (int32 text length at offset 0, then the text's address,
   unaligned, at offset 4) that the caller returns with rvg_free_upload_file_result. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void rvg_release_instance(void);
const char* rvg_get_uid(void);
int32_t rvg_initialize(const char* appID, const char* appChannel, int32_t test);
int32_t rvg_initialize_v2(const char* appID, const char* appChannel, int32_t test, const char* appKey);
void rvg_enable_report(int32_t enable);
void rvg_enable_device_info(int32_t enable);
void rvg_enable_http_proxy(int32_t enable);
void rvg_set_log(int32_t level);
void rvg_report_event(int32_t srcId, const char* eventName, const uint8_t* data, int32_t length, int32_t binary);
void rvg_report_apple_asa_event(void);
int32_t rvg_real_time_report_kv_event(int32_t srcId, const char* eventName, const uint8_t* data, int32_t length,
                                      int32_t goOffline);
int32_t rvg_real_time_report_bin_event(int32_t srcId, const char* eventName, const uint8_t* data, int32_t length,
                                       int32_t goOffline);
void rvg_upload_file(int32_t srcID, const char* eventName, const uint8_t* data, int32_t length,
                     const char* dstFileName, int32_t forceSaveBLB);
int32_t rvg_upload_file_by_blb(int32_t srcID, const char* eventName, const char* fileName, const char* filePath);
int32_t rvg_upload_binary_by_blb(int32_t srcID, const char* eventName, const char* fileName, const uint8_t* data,
                                 int64_t length);
char* rvg_get_session_id(void);
char* rvg_get_sdk_version(void);
void rvg_set_router_address(int32_t isTest, const char* url);
void rvg_report_login(int32_t platform, const char* openid);
void rvg_report_loginV2(int32_t platform, const char* openid, const uint8_t* data, int32_t length);
char* rvg_get_string_device_info(const char* key);
int64_t rvg_get_long_device_info(const char* key);
int32_t rvg_get_bool_device_info(const char* key);
int32_t rvg_set_string_device_info(const char* key, const char* value);
int32_t rvg_set_long_device_info(const char* key, int64_t value);
int32_t rvg_set_bool_device_info(const char* key, int32_t value);
int32_t rvg_set_user_agent_info(const char* value);
int32_t rvg_enable_device_info_collect(const char* key, int32_t enable);
int32_t rvg_report_event_v2(int32_t srcID, const char* eventName, const uint8_t* data, int32_t length, int32_t hostID,
                            uint32_t devOpt);
void rvg_flush_cache_data(void);
void rvg_agile_report(int32_t agile);
int32_t rvg_is_event_empty(void);
void* rvg_get_upload_file_result(void);
void rvg_free_upload_file_result(void* block);

#ifdef __cplusplus
}
#endif
