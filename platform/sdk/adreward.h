#pragma once
/* The app activity's rewarded-advert entries the host calls. Texts are NUL-terminated UTF-8, read during the
   call only. The activity answers later, on its own thread, by calling the registered notifier with the name of
   a notification and its one text argument. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*AdReward_Notifier)(const char* notification, const char* text);

void AdReward_SetNotifier(AdReward_Notifier notifier);
void LoadAdReward(const char* posId, const char* accType, const char* appId, const char* openId, const char* userId);
void ShowAdReward(const char* flag);

#ifdef __cplusplus
}
#endif
