#pragma once
/* The photo-gallery saver the host calls. Texts are NUL-terminated UTF-8 and bytes are read during the call
   only. Every outcome comes later, on the saver's own thread, through the notifier handed to the call. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The gallery saver. Permission states: 0 granted, 1 should ask, 2 denied. */
enum { Gallery_Granted = 0, Gallery_ShouldAsk = 1, Gallery_Denied = 2 };
typedef void (*Gallery_PermissionNotifier)(void* context, int32_t state);
/* success 1 or 0, and the path the image was stored at (empty on failure). */
typedef void (*Gallery_SaveNotifier)(void* context, int32_t success, const char* savedPath);
/* Where this device keeps its photo store (the desktop player names a folder of its own). */
void Gallery_SetRoot(const char* folder);
int32_t Gallery_CheckPermission(void);
void Gallery_RequestPermission(Gallery_PermissionNotifier notifier, void* context);
void Gallery_SaveImage(const uint8_t* bytes, int32_t length, const char* album, const char* fileName,
                       Gallery_SaveNotifier notifier, void* context);

#ifdef __cplusplus
}
#endif
