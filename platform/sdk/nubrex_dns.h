#pragma once
/* Name resolution of the native game-cloud library "nubrex". */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Resolves `domain` on the device; the answer comes later to the object as "OnLocalDNSNotify" with an encoded
   result. Returns the request's sequence number, or -1 for a request that cannot start. */
int32_t nubrex_dns_localdns(uint64_t id, int32_t proto, int32_t version, const char* domain);

#ifdef __cplusplus
}
#endif
