#pragma once
/* The share entries of the friend service and the photo-gallery saver the host calls. Texts are NUL-terminated
   UTF-8 and bytes are read during the call only. Every outcome comes later, on the SDK's own thread, through
   the notifier registered for it. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The friend service: the request is the share request's JSON text. Each call is answered with one base
   result (code 0 is success). */
typedef void (*NubrexShare_Notifier)(int32_t retCode, const char* retMsg, const char* extraJson);
void NubrexShare_SetNotifier(NubrexShare_Notifier notifier);
void NubrexShare_Share(const char* requestJson, const char* channel);
void NubrexShare_SendMessage(const char* requestJson, const char* channel);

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
