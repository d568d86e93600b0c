#pragma once
/* The native device adaptation library "kinesa": the C entries the host calls. Texts are NUL-terminated UTF-8;
   booleans 32-bit 0 or 1; a text result is malloc'd and freed by the caller; a float list is a pointer to its
   first element plus a count, read during the call only. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t Kinesa_CanWork(void);
int32_t Kinesa_GetVersionCode(void);
char* Kinesa_GetVersionName(void);
void Kinesa_EnableLog(int32_t enable);
void Kinesa_EnableDebugMode(void);
void Kinesa_InitEnginex(void);
void Kinesa_RegisterCallback(void);
void Kinesa_UpdateGameInfoII(int32_t key, int32_t value);
void Kinesa_UpdateGameInfoIF(int32_t key, float value);
void Kinesa_UpdateGameInfoIFL(int32_t key, const float* values, int32_t count);
void Kinesa_UpdateGameInfoIS(int32_t key, const char* value);
void Kinesa_UpdateGameInfoSS(const char* key, const char* value);
char* Kinesa_GetDataFromKinesa(const char* key, const char* value);
int32_t Kinesa_HapticSupport(void);
int32_t Kinesa_HapticAmplitudeSupport(void);
void Kinesa_HapticPlay(const char* heJson, int32_t loop, int32_t interval, int32_t amplitude);
void Kinesa_HapticPlayWithFile(const char* heFilePath, int32_t loop, int32_t interval, int32_t amplitude);
void Kinesa_HapticStop(void);

#ifdef __cplusplus
}
#endif
