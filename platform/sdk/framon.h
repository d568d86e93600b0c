/*
 * Performance samples go from the host into the native library through plain C calls, with state
 * queries coming back as integers. Control crosses the other way through function pointers: the
 * host hands over a resolution callback, and it fetches two render event functions. C linkage
 * leaves parameter types out of the symbols, so a signature that differs from the library's still
 * links and misreads its arguments at run time.
 */
#pragma once
/* The native performance monitor library "Framon": the C entries the host calls. Texts are NUL-terminated
   UTF-8; booleans 32-bit 0 or 1. The resolution callback may be called on any thread. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* No context pointer is passed, so a handler can reach its state only through globals, which need
   to be thread-safe. */
typedef void (*FramonResolutionFn)(void);
typedef void (*FramonRenderEventFn)(int eventId);

void vexoNativePostFrame(int32_t frametime, uint32_t frameIdx);
void vexoNativePostCoordinate(float x, float y, float z, float pitch, float yaw, float roll);
void vexoNativePostNTL(int32_t latency, const char* customParams, const char* serverInfo);
/* No argument counts the values, so a caller with fewer than three must still fill every slot. */
void vexoNativePostVFloat(int32_t type, const char* category, const char* key, float a, float b, float c,
                          uint32_t frameIdx);
void vexoNativePostVInt(int32_t type, const char* category, const char* key, int32_t a, int32_t b, int32_t c,
                        uint32_t frameIdx);
void vexoNativePostV1S(const char* category, const char* key, const char* value, uint32_t frameIdx);
void vexoNativePostValueCoordinate(const char* category, const char* key, float x, float y, float z, float pitch,
                                   float yaw, float roll, uint32_t frameIdx);
int32_t vexoNativeSetPostValueQueueLength(int32_t length);
/* The closing call takes no key, so the two are matched by call order alone. */
void vexoNativeBeginTupleWrap(const char* key);
void vexoNativeEndTupleWrap(void);
int32_t vexoNativeIsKvMsgFull(void);
void vexoNativePostCpuTime(int32_t x, int32_t y);
int32_t vexoNativeGetPostCpuFlag(void);
int32_t vexoNativeGetPostGpuFlag(void);
void vexoNativeSetAppPauseState(int32_t flag);
void vexoNativeGetCpuAffinity(void);
int32_t vexoNativeGetInfo(int32_t type, int32_t cache);
void vexoNativeSetMatchId(const char* matchId);
void vexoNativeSetCustomizedDeviceID(const char* deviceId);
void vexoNativeAddTraceThread(const char* threadName);
void vexoNativeRemoveTraceThread(const char* threadName);
void vexoNativeBeginExclude(void);
void vexoNativeEndExclude(void);
void vexoNativeTraceRoute(const char* ipAddress);
void vexoNativePing(const char* ipAddress);
void vexoNativeSendUdp(const char* ipAddress, int32_t port);
void vexoNativeSendTcp(const char* ipAddress, int32_t port);
void vexoNativePostResolution(int32_t width, int32_t height, int32_t percentage);
void vexoNativeSetResolutionFunc(FramonResolutionFn fn);
void vexoNativeFlushData(void);
void vexoNativeSetVersionIden(const char* value);
void vexoNativePostEvent(int32_t key, const char* value);
void vexoNativeSetTargetFramerate(int32_t targetFrameRate);
void vexoNativeSetDeviceClass(int32_t deviceClass);
void framon_setPostValueStrMaxLen(int32_t len);
/* This returns a function pointer, which must then be invoked with an event id. */
FramonRenderEventFn GetStartTimingFunc(void);
FramonRenderEventFn GetEndTimingFunc(void);

#ifdef __cplusplus
}
#endif
