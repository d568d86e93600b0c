#pragma once
/* The login queue and the server directory of the native game-cloud library "nubrex". Both services are
   global: their reports go to the object registered under their type name ("Nubrex.QueueService",
   "Nubrex.Zonmap"). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t nubrex_queue_initialize(const uint8_t* data, int32_t length);
int32_t nubrex_queue_join(const char* zoneId, const char* queflag);
int32_t nubrex_queue_exit(void);
void nubrex_queue_update(void);
int32_t nubrex_queue_is_service_enabled(void);

int32_t nubrex_zonmap_initialize(const uint8_t* data, int32_t length);
int32_t nubrex_zonmap_queryall(void);
int32_t nubrex_zonmap_querytree(int32_t treeId);
int32_t nubrex_zonmap_queryleaf(int32_t treeId, int32_t leafId);
int32_t nubrex_zonmap_get_account_batch(int32_t treeId, const uint8_t* data, int32_t length);
void nubrex_zonmap_update(void);
int32_t nubrex_zonmap_isconnected(void);
void nubrex_zonmap_close(void);

#ifdef __cplusplus
}
#endif
