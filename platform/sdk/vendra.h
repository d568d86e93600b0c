#pragma once
/* The payment helper class "com.orvane.vendra.api.EnginexPayHelper" of the payment SDK, as C entries named after
   its static methods. Texts are NUL-terminated UTF-8 (absent: NULL), read during the call only; booleans 32-bit
   0 or 1; a text result is malloc'd and released by the caller with free (NULL: no text).
   The helper answers later, on its own thread, with engine messages: each answer goes to the sink given to
   VendraHelper_SetMessageSink as (scene object name, method, text); the login-expired message has no text
   (NULL). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*VendraMessageSink)(const char* objectName, const char* method, const char* text);

/* 1 when the helper class can be reached; 0 when no handle can be made. */
int32_t VendraHelper_Available(void);
void VendraHelper_SetMessageSink(VendraMessageSink sink);

void VendraHelper_Initialize(const char* idc, const char* env, const char* idcInfo, const char* reqJson);
void VendraHelper_Pay(const char* reqType, const char* reqJson);
void VendraHelper_GetInfo(const char* infoType, const char* reqType, const char* reqJson);
void VendraHelper_LaunchWeb(const char* reqJson);
void VendraHelper_SetLogEnable(int32_t enable);
char* VendraHelper_GetVendraSDKVersion(void);
void VendraHelper_SetPath(const char* path);
void VendraHelper_CouponsRollBack(const char* s);
void VendraHelper_setCutoutEnable(int32_t enable);

#ifdef __cplusplus
}
#endif
