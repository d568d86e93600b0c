#pragma once
/* The native voice library "NubrexVoice": the C entries the host calls. Each returns an int32 code, 0 for
   success. Texts are NUL-terminated UTF-8, read during the call only. Outcomes of joining, quitting and
   reporting come later from the library's own thread and wait until the host fetches them with Poll. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { NubrexVoice_NoticeJoin = 1, NubrexVoice_NoticeQuit = 2, NubrexVoice_NoticeReport = 3 };

typedef struct NubrexVoice_Notice {
  int32_t kind;      /* NubrexVoice_Notice* */
  int32_t code;      /* completion code */
  int32_t memberID;  /* join and quit */
  char text[256];    /* room name (join, quit) or report information, NUL-terminated, cut to fit */
} NubrexVoice_Notice;

/* The platform side: the engine instance set up with the app context and activity; a permission's state. */
int32_t NubrexVoice_AndroidInit(void);
int32_t NubrexVoice_IsPermissionGranted(const char* permission);

int32_t NubrexVoice_SetAppInfo(const char* appID, const char* appKey, const char* openID);
int32_t NubrexVoice_Init(void);
int32_t NubrexVoice_SetMode(int32_t mode);
int32_t NubrexVoice_SetReportBufferTime(int32_t seconds);
int32_t NubrexVoice_EnableReportALL(int32_t enable);
int32_t NubrexVoice_JoinTeamRoom(const char* roomName, int32_t msTimeout);
int32_t NubrexVoice_QuitRoom(const char* roomName, int32_t msTimeout);
int32_t NubrexVoice_OpenMic(void);
int32_t NubrexVoice_CloseMic(void);
int32_t NubrexVoice_OpenSpeaker(void);
int32_t NubrexVoice_CloseSpeaker(void);
int32_t NubrexVoice_ReportPlayer(const char** openIds, int32_t count, const char* info);
int32_t NubrexVoice_Pause(void);
int32_t NubrexVoice_Resume(void);
/* The library's side of the link to the game-cloud core for the core's link version `apiVersion`, to be handed
   to the core; NULL when the library does not speak that version. */
void* NubrexVoice_GetCoreLink(int32_t apiVersion);
/* Moves up to `length` pending notices into `buffer`; returns how many. */
int32_t NubrexVoice_Poll(NubrexVoice_Notice* buffer, int32_t length);

#ifdef __cplusplus
}
#endif
