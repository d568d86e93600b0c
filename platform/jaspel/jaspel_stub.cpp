// Placeholder bodies: every entry exists and fails softly.
#include "platform/jaspel/jaspel.h"

extern "C" {
// Links a host against the jaspel C entries with no script engine behind them: no body reads its
// arguments, keeps state or calls back. Apart from the version and backend constants here, results
// are null, zero or false, or -1 where a class id is expected. Since engine creation yields null,
// the later calls accept a null isolate, and they can come in any order. The inline readers of
// jaspel_inline.h reach these bodies only on their fallback paths.
int32_t GetApiLevel(void) { return JASPEL_API_LEVEL; }
int32_t GetLibVersion(void) { return JASPEL_API_LEVEL; }
int32_t GetLibBackend(void) { return JASPEL_BACKEND; }
// Null is the one sign that no engine exists; a host that tests it can skip its registrations and
// script loading.
JaspelIsolate* CreateJSEngine(void) { return {}; }
JaspelIsolate* CreateJSEngineWithExternalEnv(void*, void*) { return {}; }
void DestroyJSEngine(JaspelIsolate*) {}
void LogicTick(JaspelIsolate*) {}
// The answer is false on every call, so a loop that ticks until this returns true would never end.
bool InspectorTick(JaspelIsolate*) { return {}; }
bool CreateInspector(JaspelIsolate*, int32_t) { return {}; }
void DestroyInspector(JaspelIsolate*) {}
void LowMemoryNotification(JaspelIsolate*) {}
// Returns at once without looking at the deadline, and false every time, so it can't serve as the
// exit condition of a loop.
bool IdleNotificationDeadline(JaspelIsolate*, double) { return {}; }
void RequestMinorGarbageCollectionForTesting(JaspelIsolate*) {}
void RequestFullGarbageCollectionForTesting(JaspelIsolate*) {}
void SetLogCallback(JaspelLogCallback, JaspelLogCallback, JaspelLogCallback) {}
void SetGlobalFunction(JaspelIsolate*, const char*, JaspelFunctionCallback, int64_t) {}
void SetModuleResolver(JaspelIsolate*, JaspelModuleResolver, int32_t) {}
void SetGeneralDestructor(JaspelIsolate*, JaspelDestructorCallback) {}
// -1 and not {}, because {} would give 0 and class ids start at 0. The value also equals
// JASPEL_RECEIVER_ANY, so test it before using it as a class id.
int32_t _RegisterClass(JaspelIsolate*, int32_t, const char*, JaspelConstructorCallback, JaspelDestructorCallback, int64_t) { return -1; }
int32_t RegisterClass(JaspelIsolate*, int32_t, const char*, JaspelConstructorCallback, JaspelDestructorCallback, int64_t) { return -1; }
int32_t RegisterStruct(JaspelIsolate*, int32_t, const char*, JaspelConstructorCallback, JaspelDestructorCallback, int64_t, int32_t) { return -1; }
// The callback and its data word are dropped, so the host function is never called from here;
// false reports that nothing was registered.
bool RegisterFunction(JaspelIsolate*, int32_t, const char*, bool, JaspelFunctionCallback, int64_t) { return {}; }
bool RegisterProperty(JaspelIsolate*, int32_t, const char*, bool, JaspelFunctionCallback, int64_t, JaspelFunctionCallback, int64_t, bool) { return {}; }
// The null result can go straight to ResetResult and the FromResult getters below, which don't
// read through it.
JaspelResult* ExecuteModule(JaspelIsolate*, const char*, const char*) { return {}; }
JaspelResult* Eval(JaspelIsolate*, const char*, int32_t, const char*) { return {}; }
const char* GetLastExceptionInfo(JaspelIsolate*, int32_t*) { return {}; }
void ResetResult(JaspelResult*) {}
// JaspelArgument comes here for an index outside 0 to argc - 1, such as index 2 with argc 2, and
// then hands out this null. JaspelValueWord reads through its pointer, so test for null first;
// JaspelArgumentWord gives undefined for the same index without a call.
JaspelValue* GetArgumentValue(JaspelCallInfo*, int32_t) { return {}; }
int32_t GetArgumentType(JaspelIsolate*, JaspelCallInfo*, int32_t, bool) { return {}; }
int32_t GetJsValueType(JaspelIsolate*, JaspelValue*, bool) { return {}; }
// JaspelNumberOf calls this only for a word that is no double or int32: an int32 word of 7 still
// reads as 7, while a boolean word for true gives 0.
double GetNumberFromValue(JaspelIsolate*, JaspelValue*, bool) { return {}; }
double GetDateFromValue(JaspelIsolate*, JaspelValue*, bool) { return {}; }
// The int32_t out parameter is left unwritten, so a caller must set it beforehand or test the
// returned pointer before using the length.
const char* GetStringFromValue(JaspelIsolate*, JaspelValue*, int32_t*, bool) { return {}; }
bool GetBooleanFromValue(JaspelIsolate*, JaspelValue*, bool) { return {}; }
bool ValueIsBigInt(JaspelIsolate*, JaspelValue*, bool) { return {}; }
int64_t GetBigIntFromValue(JaspelIsolate*, JaspelValue*, bool) { return {}; }
intptr_t GetObjectFromValue(JaspelIsolate*, JaspelValue*, bool) { return {}; }
int32_t GetTypeIdFromValue(JaspelIsolate*, JaspelValue*, bool) { return -1; }
JaspelFunction* GetFunctionFromValue(JaspelIsolate*, JaspelValue*, bool) { return {}; }
JaspelObject* GetJSObjectFromValue(JaspelIsolate*, JaspelValue*, bool) { return {}; }
const void* GetArrayBufferFromValue(JaspelIsolate*, JaspelValue*, int32_t*, bool) { return {}; }
void ReturnClass(JaspelIsolate*, JaspelCallInfo*, int32_t) {}
// The result slot is not touched and keeps the undefined it held when the callback began.
// JaspelReturnObject still copies the receiver's wrapper, vp[1] to vp[0], when class id and handle
// match, and never gets here in that case.
void ReturnObject(JaspelIsolate*, JaspelCallInfo*, int32_t, intptr_t) {}
void ReturnNumber(JaspelIsolate*, JaspelCallInfo*, double) {}
void ReturnString(JaspelIsolate*, JaspelCallInfo*, const char*, int32_t) {}
void ReturnBigInt(JaspelIsolate*, JaspelCallInfo*, int64_t) {}
void ReturnBigUInt(JaspelIsolate*, JaspelCallInfo*, uint64_t) {}
void ReturnArrayBuffer(JaspelIsolate*, JaspelCallInfo*, const void*, int32_t) {}
void ReturnBoolean(JaspelIsolate*, JaspelCallInfo*, bool) {}
void ReturnDate(JaspelIsolate*, JaspelCallInfo*, double) {}
void ReturnNull(JaspelIsolate*, JaspelCallInfo*) {}
void ReturnFunction(JaspelIsolate*, JaspelCallInfo*, JaspelFunction*) {}
void ReturnJSObject(JaspelIsolate*, JaspelCallInfo*, JaspelObject*) {}
void ReturnHostsideFunctionCallback(JaspelIsolate*, JaspelCallInfo*, JaspelFunctionCallback, int64_t) {}
void ThrowException(JaspelIsolate*, const char*, int32_t) {}
void SetNumberToOutValue(JaspelIsolate*, JaspelValue*, double) {}
void SetDateToOutValue(JaspelIsolate*, JaspelValue*, double) {}
void SetStringToOutValue(JaspelIsolate*, JaspelValue*, const char*, int32_t) {}
void SetNullToOutValue(JaspelIsolate*, JaspelValue*) {}
void SetBooleanToOutValue(JaspelIsolate*, JaspelValue*, bool) {}
void SetBigIntToOutValue(JaspelIsolate*, JaspelValue*, int64_t) {}
void SetBigUIntToOutValue(JaspelIsolate*, JaspelValue*, uint64_t) {}
void SetObjectToOutValue(JaspelIsolate*, JaspelValue*, int32_t, intptr_t) {}
void SetArrayBufferToOutValue(JaspelIsolate*, JaspelValue*, const void*, int32_t) {}
void PushNullForJSFunction(JaspelFunction*) {}
void PushNumberForJSFunction(JaspelFunction*, double) {}
void PushDateForJSFunction(JaspelFunction*, double) {}
void PushBooleanForJSFunction(JaspelFunction*, bool) {}
void PushBigIntForJSFunction(JaspelFunction*, int64_t) {}
void PushBigUIntForJSFunction(JaspelFunction*, uint64_t) {}
void PushStringForJSFunction(JaspelFunction*, const char*, int32_t) {}
void PushObjectForJSFunction(JaspelFunction*, int32_t, intptr_t) {}
void PushJSFunctionForJSFunction(JaspelFunction*, JaspelFunction*) {}
void PushJSObjectForJSFunction(JaspelFunction*, JaspelObject*) {}
void PushArrayBufferForJSFunction(JaspelFunction*, const void*, int32_t) {}
// Pushed arguments were never stored, so nothing has to be cleared after the call; the null result
// is paired with a null from GetFunctionLastExceptionInfo.
JaspelResult* InvokeJSFunction(JaspelFunction*, bool) { return {}; }
const char* GetFunctionLastExceptionInfo(JaspelFunction*, int32_t*) { return {}; }
void ReleaseJSFunction(JaspelIsolate*, JaspelFunction*) {}
void ReleaseJSObject(JaspelIsolate*, JaspelObject*) {}
int32_t GetResultType(JaspelResult*) { return {}; }
double GetNumberFromResult(JaspelResult*) { return {}; }
double GetDateFromResult(JaspelResult*) { return {}; }
const char* GetStringFromResult(JaspelResult*, int32_t*) { return {}; }
bool GetBooleanFromResult(JaspelResult*) { return {}; }
bool ResultIsBigInt(JaspelResult*) { return {}; }
int64_t GetBigIntFromResult(JaspelResult*) { return {}; }
intptr_t GetObjectFromResult(JaspelResult*) { return {}; }
// -1 for the same reason as in GetTypeIdFromValue: 0 would name a real class.
int32_t GetTypeIdFromResult(JaspelResult*) { return -1; }
JaspelFunction* GetFunctionFromResult(JaspelResult*) { return {}; }
JaspelObject* GetJSObjectFromResult(JaspelResult*) { return {}; }
const void* GetArrayBufferFromResult(JaspelResult*, int32_t*) { return {}; }
}
