#include "core/host/Backend.h"

#include "core/host/JsEnv.h"
#include "platform/jaspel/jaspel.h"

namespace Jaspel {

bool BackendV8::IdleNotificationDeadline(double seconds) {
    return ::IdleNotificationDeadline(env->isolate, seconds);
}
void BackendV8::LowMemoryNotification() { ::LowMemoryNotification(env->isolate); }
void BackendV8::RequestMinorGarbageCollectionForTesting() { ::RequestMinorGarbageCollectionForTesting(env->isolate); }
void BackendV8::RequestFullGarbageCollectionForTesting() { ::RequestFullGarbageCollectionForTesting(env->isolate); }
void BackendQuickJS::LowMemoryNotification() { ::LowMemoryNotification(env->isolate); }

}  // namespace Jaspel
