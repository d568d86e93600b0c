/*
 * Passes idle and garbage-collection requests on with the isolate of the backend's environment, so
 * env must be non-null and alive at the call; the leading :: is needed because the plain name
 * would find the method itself.
 */
#include "core/host/Backend.h"

#include "core/host/JsEnv.h"
#include "platform/jaspel/jaspel.h"

namespace Jaspel {

bool BackendV8::IdleNotificationDeadline(double seconds) { return ::IdleNotificationDeadline(env->Isolate(), seconds); }
void BackendV8::LowMemoryNotification() { ::LowMemoryNotification(env->Isolate()); }
void BackendV8::RequestMinorGarbageCollectionForTesting() { ::RequestMinorGarbageCollectionForTesting(env->Isolate()); }
void BackendV8::RequestFullGarbageCollectionForTesting() { ::RequestFullGarbageCollectionForTesting(env->Isolate()); }
void BackendQuickJS::LowMemoryNotification() { ::LowMemoryNotification(env->Isolate()); }

}  // namespace Jaspel
