/*
 * Exposes the account module as flat C functions for login, friends, groups, notices, web views,
 * reporting and crash data. A function that returns a value answers at once, while an asynchronous
 * operation answers later through the callback with an operation id and JSON. The host therefore
 * installs the callback before starting such an operation and tells answers apart by that id.
 * Entries are looked up by name at run time and reached through an untyped pointer, so a renamed
 * entry fails only at lookup, and neither compiler nor linker notices a signature that differs
 * from the host's.
 */
#pragma once
/* The native account SDK module "PravikEnginexAdapter": the C entries the host calls. The host finds each entry by
   name through PravikModule_Find and keeps it. Texts are NUL-terminated UTF-8 (absent: NULL), copied by the
   module when it keeps them; booleans and bool results 32-bit 0 or 1 (non-zero is true); a text result is
   malloc'd by the module and released by the host with free (NULL: no text).
   Asynchronous answers come through the one callback given to setEnginexCallback, on the module's own thread,
   as (operation id, JSON object text); the callback returns a malloc'd text that the module takes over (empty
   except for the crash callbacks 1011 and 1012, whose text the module attaches to its crash report). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The returned text changes hands, so each call must return its own malloc'd block, for an empty
   answer too: a string literal or a reused buffer is not the module's to release. The call runs on
   the module's thread, so state shared with the host's other threads needs a lock or a queue. */
typedef char* (*PravikEnginexCallback)(int32_t methodId, const char* json);

/* The entry `entry` of the native module `module`; NULL when the module or the entry is missing (the first
   when *moduleMissing is set to 1). */
void* PravikModule_Find(const char* module, const char* entry, int32_t* moduleMissing);

void setEnginexCallback(PravikEnginexCallback callback);
void enginexCrashCallback(void);

/* tools */
int32_t isAppInstalledAdapter(const char* channels, const char* extra);
void openDeepLinkAdapter(const char* link);
int32_t convertShortUrlAdapter(const char* url, const char* typeMark);
int32_t getFreeFlowInfoAdapter(const char* key, const char* extra);
void openSevrinWebViewAdapter(const char* jsonStr);
void reportSevrinAdapter(const char* serialNumber);
void showRatingAlertAdapter(void);
char* getConfigChannelAdapter(void);
int32_t updateConfigAdapter(const char* configJson);
void setLanguageAdapter(const char* lang);
void setRegionAdapter(const char* country, const char* province, const char* city);
char* getConfigAdapter(const char* key);

/* login */
void loginAdapter(const char* channel, const char* permissions, const char* subChannel, const char* extraJson);
void channelPermissionAuthAdapter(const char* channel, const char* permissions, const char* subChannel,
                                  const char* extraJson);
void checkUniversalLinkAdapter(const char* channel, const char* subChannel, const char* extraJson);
void logoutAdapter(const char* channel, const char* subChannel, int32_t channelOnly);
void bindAdapter(const char* channel, const char* permissions, const char* subChannel, const char* extraJson);
void canBindAdapter(const char* channel, const char* channelInfo, const char* extraJson);
void connectAdapter(const char* channel, const char* permissions, const char* subChannel, const char* extraJson);
void unconnectAdapter(const char* channel);
/* Returns its text directly, while connectAdapter has no return value. The result is a malloc'd
   block, so a host that polls without freeing it leaks one block per call. */
char* getConnectRetAdapter(void);
char* getLoginRetAdapter(void);
void autoLoginAdapter(void);
int32_t switchUserAdapter(int32_t useLaunchUser);
void queryUserInfoAdapter(void);
void loginWithConfirmcodeAdapter(int32_t actionType, const char* confirmcode, const char* extraJson);
void resetGuestAdapter(void);
void loginUIAdapter(const char* extraJson);
void bindUIAdapter(const char* extraJson);
void checkAdapter(const char* channel, const char* permissions, const char* subChannel, const char* extraJson);
void checkLoginAdapter(const char* channel, const char* permissions, const char* subChannel, const char* extraJson);
/* The channel is a number here and follows the code; loginAdapter and bindAdapter take it as text
   and in first place. */
void bindWithConfirmCodeAdapter(const char* confirmCode, int32_t channelID, const char* extraJson);

/* account system */
void requestVerifyCodeAdapter(const char* channel, const char* account, int32_t codeType, int32_t accountType,
                              const char* langType, const char* areaCode, const char* extraJson);
/* verifyCode travels as a number, so leading zeros are lost: a code typed as 012345 arrives as
   12345. Convert the typed text as decimal, since a base-detecting conversion would read the
   leading zero as octal and give 5349. */
void resetPasswordAdapter(const char* channel, int32_t verifyType, const char* account, const char* password,
                          const char* oldPassword, int32_t accountType, int32_t verifyCode, const char* langType,
                          const char* areaCode, const char* extraJson);
/* The arguments with the Modify suffix form a second set beside the plain account, accountType,
   verifyCode and areaCode. The two codes are adjacent and of the same type, so a swap compiles
   unnoticed. The sets do not run in parallel either: areaCodeModify comes before langType and
   areaCode, although account comes before accountModify. */
void modifyAdapter(const char* channel, int32_t verifyType, const char* account, int32_t accountType,
                   int32_t verifyCode, int32_t verifyCodeModify, const char* password, const char* accountModify,
                   int32_t accountTypeModify, const char* areaCodeModify, const char* langType, const char* areaCode,
                   const char* extraJson);
void getRegisterStatusAdapter(const char* channel, const char* account, int32_t accountType, const char* langType,
                              const char* areaCode, const char* extraJson);
/* The order differs from requestVerifyCodeAdapter, where codeType precedes accountType. Here
   accountType 1, verifyCode 123456 and codeType 0 go in as 1, 123456, 0. All three are int32_t, so
   an order copied from the other call compiles with the wrong meaning. */
void getVerifyCodeStatusAdapter(const char* channel, const char* account, int32_t accountType, int32_t verifyCode,
                                int32_t codeType, const char* langType, const char* areaCode, const char* extraJson);
void getReceiveEmailAdapter(const char* channel, const char* account, int32_t accountType, const char* langType,
                            const char* areaCode, const char* extraJson);
void verifyPasswordAdapter(const char* channel, const char* account, const char* password, int32_t accountType,
                           const char* langType, const char* areaCode, const char* extraJson);

/* friend */
void shareAdapter(const char* infoJson, const char* channel);
/* The JSON comes first and the channel second, the reverse of the login entries; both are plain
   texts, so the compiler does not catch a swap. */
void sendMessageAdapter(const char* infoJson, const char* channel);
void addFriendAdapter(const char* infoJson, const char* channel);
void queryFriendsAdapter(int32_t page, int32_t count, int32_t isInGame, const char* channel, const char* subChannel,
                         const char* extraJson);

/* group */
void createGroupAdapter(const char* unionID, const char* unionName, const char* roleName, const char* zoneID,
                        const char* roleID, const char* extraJson);
/* zoneID follows unionID directly here, while createGroupAdapter puts unionName and roleName
   between them and unbindGroupAdapter puts unionName there. With texts throughout, only the
   position tells them apart. */
void bindGroupAdapter(const char* unionID, const char* zoneID, const char* roleID, const char* groupID,
                      const char* groupName, const char* extraJson);
void getGroupListAdapter(void);
void getGroupStateAdapter(const char* unionID, const char* zoneID, const char* extraJson);
void joinGroupAdapter(const char* unionID, const char* zoneID, const char* roleID, const char* groupID,
                      const char* extraJson);
void unbindGroupAdapter(const char* unionID, const char* unionName, const char* zoneID, const char* roleID,
                        const char* extraJson);
void remindToBindGroupAdapter(const char* unionID, const char* zoneID, const char* roleID, const char* roleName,
                              const char* leaderOpenID, const char* leaderRoleID, const char* extraJson);
void sendGroupMessageAdapter(const char* groupMessageJson, const char* unionID);
void getGroupRelationAdapter(const char* targetID, const char* extraJson);

/* notice and push */
char* loadNoticeDataAdapter(const char* noticeGroup, const char* language, int32_t region, const char* partition,
                            const char* extra);
void registerPushAdapter(const char* channel, const char* account);
void unregisterPushAdapter(const char* channel);
void setTagAdapter(const char* channel, const char* tag);
void deleteTagAdapter(const char* channel, const char* tag);
void addLocalNotificationAdapter(const char* channel, const char* localNotificationJson);
void clearLocalNotificationsAdapter(const char* channel);
void setAccountAdapter(const char* channel, const char* account);
void deleteAccountAdapter(const char* channel, const char* account);

/* web view and embedded views */
void openUrlAdapter(const char* url, int32_t screenType, int32_t isFullScreen, int32_t isUseURLEcode,
                    const char* extraJson, int32_t isBrowser);
/* Takes no view id and sets the whole rectangle in one call; an embedded view is placed by id,
   through setPositionAdapter and setSizeAdapter separately. */
void setWebViewPositionAdapter(int32_t x, int32_t y, int32_t width, int32_t height);
void setWebViewVisibilityAdapter(int32_t visibility);
void openOktraCenterAdapter(const char* gameName, const char* actChannelId, const char* zoneId, const char* platformId,
                            const char* partitionId, const char* roleId, int32_t screenType, const char* extraJson);
void openGameDataAuthCenterAdapter(const char* url, int32_t screenType, int32_t isFullScreen, const char* extraJson);
void openDeleteAccountUrlAdapter(const char* url, int32_t screenType, int32_t isFullScreen, const char* extraJson);
char* getEncodeUrlAdapter(const char* url);
void callJSAdapter(const char* jsonJsParam);
void closeAdapter(void);
/* Returns the id that the embedded-view entries below take. Keep it until the view has been
   removed, since no entry here looks up an id again. */
int32_t createViewAdapter(void);
void addViewAdapter(int32_t viewId);
void removeViewAdapter(int32_t viewId);
void loadUrlAdapter(int32_t viewId, const char* url);
void setPositionAdapter(int32_t viewId, int32_t left, int32_t top);
void setSizeAdapter(int32_t viewId, int32_t width, int32_t height);
void setVisibilityAdapter(int32_t viewId, int32_t visible);
int32_t isVisibleAdapter(int32_t viewId);
void qvVMOpenUrlAdapter(const char* url);

/* report, privacy, location, game, extension */
int32_t reportInitAdapter(const char* channels);
void reportEventAdapter(const char* eventName, const char* paramsJson, const char* eventNspChannelsame,
                        int32_t isRealTime);
void reportSetPushTokenAdapter(const char* pushToken);
char* getInstanceIDAdapter(const char* channel);
void enablePluginReportAdapter(const char* channels, int32_t enable);
void setCouldCollectSensitiveInfoAdapter(int32_t couldCollect);
void setSensitiveInfoAdapter(const char* jsonInfo);
void setCollectSensitiveInfoAdapter(const char* jsonInfo);
/* With no return value, the result can only come through the callback; without one installed, the
   host sees nothing of it. */
void getLocationAdapter(void);
void clearLocationAdapter(void);
void getNearbyAdapter(void);
void getIPInfoAdapter(void);
void setupAdapter(const char* channel, const char* extra);
void showLeaderBoardAdapter(const char* board, const char* channel, const char* extra);
/* The score is a 32-bit integer, so a value above 2147483647 does not fit and the caller has to
   limit or scale it; unlockAchievementAdapter takes its count as a double instead. */
void setScoreAdapter(const char* board, int32_t score, const char* channel, const char* extra);
void showAchievementAdapter(const char* channel, const char* extra);
void unlockAchievementAdapter(const char* achieve, double count, const char* channel, const char* extra);
/* The method is chosen by text, so the compiler checks neither its name nor the shape of
   paramsJson. Test the result for NULL before parsing it, and free it afterwards. */
char* extendInvokeAdapter(const char* channel, const char* extendMethodName, const char* paramsJson);

/* crash channel */
void logInfoAdapter(int32_t level, const char* tag, const char* log);
void setUserValueAdapter(const char* k, const char* v);
void setUserIdAdapter(const char* userId);
void reportExceptionAdapter(int32_t type, const char* exceptionName, const char* exceptionMsg,
                            const char* exceptionStack, const char* paramsJson);
void closeCrashReportAdapter(void);

#ifdef __cplusplus
}
#endif
