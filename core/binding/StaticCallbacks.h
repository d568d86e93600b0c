#pragma once
// Entries through which the engine calls back into the host. None lets an exception out.
#include <cstdint>

#include "platform/jaspel/jaspel.h"

namespace Jaspel::StaticCallbacks {

// The engine reports a dead script object: its handle leaves the pool of the environment named by
// the low half of `data`. The environment installs it once with SetGeneralDestructor.
void GeneralDestructor(intptr_t self, int64_t data);
// Constructors of the reflection path: the environment at the low half of `data` runs its
// constructor entry at the high half. A host exception is logged and raised in the script; 0 then.
intptr_t ConstructorWrap(JaspelIsolate* isolate, JaspelCallInfo* info, int32_t paramLen, int64_t data);
// General entry of the environment's callback table (data: environment index, callback index). A host
// exception is logged ("JsEnvCallbackWrap hostside exception:...") and raised in the script. An engine
// that is not the environment's (a disposed environment's, still running the script that disposed it)
// reaches nothing.
void JsEnvCallbackWrap(JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t paramLen, int64_t data);
// Sets the call's result to true.
void ReturnTrue(JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t paramLen, int64_t data);

}  // namespace Jaspel::StaticCallbacks
