// jaspel: the native script engine library. One C entry per operation, bound by name.
//
// Conventions:
// - Everything runs on the thread that created the first engine (the main thread). Nothing here is locked.
// - One JSContext for the process; each engine instance (JaspelIsolate) is its own global with its own
//   class table, module map and handles. A null instance from CreateJSEngine means failure.
// - String values cross as UTF-8 pointer plus byte length (embedded NULs allowed; invalid UTF-8 becomes
//   U+FFFD; lone surrogates leave as U+FFFD). Names and paths (class, function, property, module
//   file names) are NUL-terminated UTF-8.
// - A string, array-buffer or exception text handed back by a reader stays valid until: the end of the
//   host callback it was read in (argument and out-value reads), ResetResult (result reads), or the next
//   call that sets the same exception text. Copy it when you need it longer.
// - Native objects are (class id, handle) pairs. The handle is the host's (non-zero) object handle; for a
//   class registered with RegisterStruct it is a pointer to a copy of the value's bytes that the library
//   owns (valid while the callback runs). One live script wrapper per (class, handle); when the wrapper
//   dies the class's destructor (or, when the class has none, the general destructor) is called once with
//   (handle, class data) from LogicTick, never for struct classes and never during DestroyJSEngine.
// - A by-reference argument is a holder object (created by scripts with `jaspel.$ref(v)`): readers with
//   isByRef read the holder's `value` property, the Set...ToOutValue entries write it.
// - Callback data: low 32 bits the environment index, high 32 bits a callback index (JaspelMakeData).
// - No C++ exception ever leaves an entry or a callback trampoline. Host callbacks must not throw either.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define JASPEL_API_LEVEL 19
// Backend kind: none of 0 (V8), 1 (Node.js), 2 (QuickJS).
#define JASPEL_BACKEND 3

// JsValueType bits: a value has exactly one kind; a parameter mask may hold several.
enum {
  JASPEL_INVALID = 0,
  JASPEL_NULL_OR_UNDEFINED = 1,
  JASPEL_BIGINT = 2,
  JASPEL_NUMBER = 4,
  JASPEL_STRING = 8,
  JASPEL_BOOLEAN = 16,
  JASPEL_NATIVE_OBJECT = 32,  // a wrapper of a host object (class id, handle)
  JASPEL_JS_OBJECT = 64,
  JASPEL_ARRAY = 128,
  JASPEL_FUNCTION = 256,  // also a host class constructor (which carries its class id)
  JASPEL_DATE = 512,
  JASPEL_ARRAY_BUFFER = 1024,  // an ArrayBuffer or any typed-array / DataView over one
  JASPEL_UNKNOW = 2048,        // e.g. a Symbol
  JASPEL_ANY = 2047,
};

// Opaque handles.
typedef struct JaspelIsolate JaspelIsolate;    // one engine instance
typedef struct JaspelCallInfo JaspelCallInfo;  // the current host callback frame
typedef struct JaspelValue JaspelValue;        // an argument value, valid until the callback returns
typedef struct JaspelFunction JaspelFunction;  // a JS function held by the host (rooted until released)
typedef struct JaspelObject JaspelObject;      // a JS object held by the host (rooted until released)
typedef struct JaspelResult JaspelResult;      // a completed call or module result

// Callbacks into the host.
// Method, getter, setter or global function. `self` is the receiver's handle: for an instance member only
// when the receiver is a wrapper of the member's class or of one derived from it (of an interface: of any host
// class); 0 for static members.
typedef void (*JaspelFunctionCallback)(JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self,
                                       int32_t paramLen, int64_t data);
// The same with a context of the registration's own (a bound member's record), passed first.
typedef void (*JaspelContextCallback)(const void* context, JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self,
                                      int32_t paramLen, int64_t data);
// Class constructor: returns the new object's handle, or 0 (the script then gets an empty wrapper).
typedef intptr_t (*JaspelConstructorCallback)(JaspelIsolate* isolate, JaspelCallInfo* info,
                                             int32_t paramLen, int64_t data);
// Destructor of a dead wrapper: `data` is the class's registration data.
typedef void (*JaspelDestructorCallback)(intptr_t self, int64_t data);
// Module resolver: returns the module's UTF-8 source (length in *textLen), or null when there is none
// (the import then fails with "module not found"). May set *debugPath/*debugPathLen to the path shown in
// stacks (the identifier when left unset). Returned pointers must stay valid until the resolver is called
// again or the engine is destroyed; the library copies them at once.
typedef const char* (*JaspelModuleResolver)(const char* identifier, int32_t identifierLen, int32_t envIdx,
                                            const char** debugPath, int32_t* debugPathLen, int32_t* textLen);
// Log sink: one line of UTF-8 text.
typedef void (*JaspelLogCallback)(const char* text, int32_t len);

static inline int64_t JaspelMakeData(int32_t envIdx, int32_t callbackIdx) {
  return (int64_t)(((uint64_t)(uint32_t)callbackIdx << 32) | (uint64_t)(uint32_t)envIdx);
}
static inline int32_t JaspelDataEnvIndex(int64_t data) { return (int32_t)(uint32_t)((uint64_t)data & 0xffffffffu); }
static inline int32_t JaspelDataCallbackIndex(int64_t data) { return (int32_t)(uint32_t)((uint64_t)data >> 32); }

// ---- engine ----
int32_t GetApiLevel(void);    // JASPEL_API_LEVEL (19)
int32_t GetLibVersion(void);  // same as GetApiLevel, for older callers
int32_t GetLibBackend(void);  // JASPEL_BACKEND (3)
JaspelIsolate* CreateJSEngine(void);  // a new engine instance (own global); null on failure
// Same, on an outside context: externalContext must be the process's JSContext* (the only one there is,
// made by the first CreateJSEngine); anything else gives null. externalRuntime is unused.
JaspelIsolate* CreateJSEngineWithExternalEnv(void* externalRuntime, void* externalContext);
void DestroyJSEngine(JaspelIsolate* isolate);  // drops the global, classes, modules and handles; no destructors run
// 1 while a host callback of this engine runs: DestroyJSEngine then refuses, so the caller must wait.
int32_t IsEngineInCallback(JaspelIsolate* isolate);
void LogicTick(JaspelIsolate* isolate);        // runs promise jobs, then delivers queued destructors
// The inspector: a debugging-protocol server (HTTP discovery at /json/list and /json/version, one WebSocket
// session) on 127.0.0.1:port only, refusing a Host header that is not a loopback name. Off unless created.
// CreateInspector: false (logged) when the port cannot be had or the engine already has one; port 0 picks a free
// port (logged). InspectorTick: never blocks; runs what arrived on the main thread and returns whether a debugger
// is attached and has said to run (Runtime.runIfWaitingForDebugger). While a script is paused the inspector runs
// its own message loop inside the script's call until the debugger resumes it or leaves (which resumes it).
// DestroyInspector: closes the server; DestroyJSEngine does it too.
bool InspectorTick(JaspelIsolate* isolate);
bool CreateInspector(JaspelIsolate* isolate, int32_t port);
void DestroyInspector(JaspelIsolate* isolate);
void LowMemoryNotification(JaspelIsolate* isolate);          // a full, shrinking collection
bool IdleNotificationDeadline(JaspelIsolate* isolate, double seconds);  // an incremental slice; true when idle
void RequestMinorGarbageCollectionForTesting(JaspelIsolate* isolate);  // a nursery collection
void RequestFullGarbageCollectionForTesting(JaspelIsolate* isolate);   // a full non-incremental collection
void SetLogCallback(JaspelLogCallback log, JaspelLogCallback logWarning, JaspelLogCallback logError);  // null = stderr
// The script heap's limit in bytes, for every engine of the process (0: the default). The engine keeps at
// most 4 GiB - 1; larger values are capped. An allocation beyond it fails the running script with "out of
// memory" (uncatchable); the next call runs normally once the garbage is collected.
void SetHeapLimit(uint64_t bytes);
uint64_t GetHeapLimit(void);         // the limit in force (the default until set)
uint64_t GetDefaultHeapLimit(void);  // half the machine's memory, capped as above
// Interrupts: RequestInterrupt (any thread) makes a running script call the interrupt callback soon, on the
// engine's thread. The callback returns true to let the script go on; false ends it (not catchable by the
// script): its caller's exception text then says "script stopped by the host". Null: scripts always go on.
typedef bool (*JaspelInterruptCallback)(void);
void SetInterruptCallback(JaspelInterruptCallback callback);
void RequestInterrupt(void);
// Told, on the engine's thread, when a script of any engine stops in the debugger (true) and when it goes on
// (false); a pause inside a pause is not told again. Null: nobody is told.
typedef void (*JaspelPauseCallback)(bool paused);
void SetPauseCallback(JaspelPauseCallback callback);
// The scripts' clock in milliseconds (`__jaspelNative.now()`, which the timers run on). Null: wall clock.
typedef double (*JaspelClockCallback)(void);
void SetClockCallback(JaspelClockCallback clock);

// ---- registration ----
void SetGlobalFunction(JaspelIsolate* isolate, const char* name, JaspelFunctionCallback callback, int64_t data);
void SetModuleResolver(JaspelIsolate* isolate, JaspelModuleResolver resolver, int32_t envIdx);
// For a resolver, while it runs: the URL that debuggers show for the module it resolves (a file:// URL of the
// file it read, so that they find the file on disk). Without one they show the debug path.
void SetModuleUrl(JaspelIsolate* isolate, const char* url, int32_t urlLen);
// The URL debuggers show for a script compiled under the debug path `path` (a CommonJS module's, which script
// code reads and compiles).
void SetScriptUrl(JaspelIsolate* isolate, const char* path, int32_t pathLen, const char* url, int32_t urlLen);
void SetGeneralDestructor(JaspelIsolate* isolate, JaspelDestructorCallback destructor);
// A pointer the host keeps with the engine (its binding state), for its callbacks to find without a lookup of
// their own; null until set. The library never reads what it points to.
void SetEngineHostData(JaspelIsolate* isolate, void* data);
void* GetEngineHostData(JaspelIsolate* isolate);
// A class: returns its id (>= 0), or -1 on failure. baseTypeId -1 = no base. The constructor may be null
// (then `new` throws); the destructor may be null (then the general destructor is used).
int32_t _RegisterClass(JaspelIsolate* isolate, int32_t baseTypeId, const char* fullName,
                       JaspelConstructorCallback constructor, JaspelDestructorCallback destructor, int64_t data);
int32_t RegisterClass(JaspelIsolate* isolate, int32_t baseTypeId, const char* fullName,
                      JaspelConstructorCallback constructor, JaspelDestructorCallback destructor, int64_t data);
// A copied value type of `size` bytes: objects of this class hold their own copy of the bytes; the
// handle seen by the host is a pointer to them; no destructor is ever called.
int32_t RegisterStruct(JaspelIsolate* isolate, int32_t baseTypeId, const char* fullName,
                       JaspelConstructorCallback constructor, JaspelDestructorCallback destructor, int64_t data,
                       int32_t size);
// A boxed value type: the host hands each object of it out once, under a handle of its own (a fresh box per
// crossing), so the library keeps no identity entry for its wrappers; when one dies its handle goes to the class's
// destructor (or the general destructor) from LogicTick, as for any class. The host must never wrap one handle
// of such a class twice.
int32_t RegisterBoxedClass(JaspelIsolate* isolate, int32_t baseTypeId, const char* fullName,
                           JaspelConstructorCallback constructor, JaspelDestructorCallback destructor, int64_t data);
// An interface: a class without a base whose instance members take as receiver a wrapper of any host class
// (not a value type) of this engine; the host tests whether the object implements it.
int32_t RegisterInterface(JaspelIsolate* isolate, const char* fullName, JaspelConstructorCallback constructor,
                          JaspelDestructorCallback destructor, int64_t data);
// A method (instance: on the prototype; static: on the constructor). False for an unknown class.
bool RegisterFunction(JaspelIsolate* isolate, int32_t classId, const char* name, bool isStatic,
                      JaspelFunctionCallback callback, int64_t data);
// An accessor; getter or setter may be null. dontDelete makes it non-configurable.
bool RegisterProperty(JaspelIsolate* isolate, int32_t classId, const char* name, bool isStatic,
                      JaspelFunctionCallback getter, int64_t getterData, JaspelFunctionCallback setter,
                      int64_t setterData, bool dontDelete);
// The same two with callbacks that take a context: the engine calls them directly with it.
bool RegisterContextFunction(JaspelIsolate* isolate, int32_t classId, const char* name, bool isStatic,
                             JaspelContextCallback callback, const void* context, int64_t data);
bool RegisterContextProperty(JaspelIsolate* isolate, int32_t classId, const char* name, bool isStatic,
                             JaspelContextCallback getter, const void* getterContext, int64_t getterData,
                             JaspelContextCallback setter, const void* setterContext, int64_t setterData,
                             bool dontDelete);

// ---- modules ----
// Loads, links and evaluates the ES module `path` (through the resolver), runs pending jobs, and returns
// the export `exportee` (null: undefined; "": the module namespace). A top-level await is settled by running
// the pending jobs; one still waiting after them fails. Null = JS exception or that failure
// (GetLastExceptionInfo). A missing export reads as undefined.
JaspelResult* ExecuteModule(JaspelIsolate* isolate, const char* path, const char* exportee);
// Evaluates a classic script under the name `path`; null = JS exception.
JaspelResult* Eval(JaspelIsolate* isolate, const char* code, int32_t codeLen, const char* path);
// The last exception of ExecuteModule/Eval: message, a line break, then the stack.
const char* GetLastExceptionInfo(JaspelIsolate* isolate, int32_t* len);
void ResetResult(JaspelResult* result);  // releases a result (every non-null result must be released once)

// ---- the entries of a script object (may run script code: getters, a Map's iterator) ----
// The own enumerable string-keyed properties of a plain object, in the engine's order, the entries of a Map, in
// insertion order, or the elements of an array (key: the index; a hole is undefined): visit(context, key, value)
// for each, both readable with the argument readers while the call runs; visit returns false to stop. Returns 1
// when the walk ended, 0 when the value is none of these kinds, -1 when a script error ended it (its text through
// *error, valid until the next call).
typedef bool (*JaspelEntryVisitor)(void* context, JaspelValue* key, JaspelValue* value);
int32_t VisitObjectEntries(JaspelIsolate* isolate, JaspelValue* value, bool isByRef, JaspelEntryVisitor visit,
                           void* context, const char** error, int32_t* errorLen);
// The same for the value of a completed call (a script function's returned object or Map).
int32_t VisitResultEntries(JaspelResult* result, JaspelEntryVisitor visit, void* context, const char** error,
                           int32_t* errorLen);

// ---- arguments (never run script code, never throw) ----
JaspelValue* GetArgumentValue(JaspelCallInfo* info, int32_t index);  // index >= count reads as undefined
int32_t GetArgumentType(JaspelIsolate* isolate, JaspelCallInfo* info, int32_t index, bool isByRef);
int32_t GetJsValueType(JaspelIsolate* isolate, JaspelValue* value, bool isByRef);  // a JASPEL_* kind
double GetNumberFromValue(JaspelIsolate* isolate, JaspelValue* value, bool isByRef);  // ToNumber of primitives; NaN else
double GetDateFromValue(JaspelIsolate* isolate, JaspelValue* value, bool isByRef);    // ms since epoch; NaN if not a Date
const char* GetStringFromValue(JaspelIsolate* isolate, JaspelValue* value, int32_t* len,
                               bool isByRef);  // primitives as text; null for null, undefined and objects
bool GetBooleanFromValue(JaspelIsolate* isolate, JaspelValue* value, bool isByRef);  // ToBoolean
bool ValueIsBigInt(JaspelIsolate* isolate, JaspelValue* value, bool isByRef);
// A BigInt modulo 2^64 (read it as int64 or uint64); a number truncated and saturated; 0 else.
int64_t GetBigIntFromValue(JaspelIsolate* isolate, JaspelValue* value, bool isByRef);
intptr_t GetObjectFromValue(JaspelIsolate* isolate, JaspelValue* value, bool isByRef);  // handle; 0 if not native
int32_t GetTypeIdFromValue(JaspelIsolate* isolate, JaspelValue* value,
                           bool isByRef);  // class id of a native object or class constructor; -1 else
JaspelFunction* GetFunctionFromValue(JaspelIsolate* isolate, JaspelValue* value, bool isByRef);  // same fn, same handle
JaspelObject* GetJSObjectFromValue(JaspelIsolate* isolate, JaspelValue* value, bool isByRef);    // same obj, same handle
const void* GetArrayBufferFromValue(JaspelIsolate* isolate, JaspelValue* value, int32_t* len,
                                    bool isByRef);  // bytes of a buffer or view; null if none

// ---- results of the current host callback ----
void ReturnClass(JaspelIsolate* isolate, JaspelCallInfo* info, int32_t classId);  // the class constructor
void ReturnObject(JaspelIsolate* isolate, JaspelCallInfo* info, int32_t classId, intptr_t self);  // 0 = null
void ReturnNumber(JaspelIsolate* isolate, JaspelCallInfo* info, double number);
void ReturnString(JaspelIsolate* isolate, JaspelCallInfo* info, const char* str, int32_t len);  // null str = null
void ReturnBigInt(JaspelIsolate* isolate, JaspelCallInfo* info, int64_t number);
void ReturnBigUInt(JaspelIsolate* isolate, JaspelCallInfo* info, uint64_t number);
void ReturnArrayBuffer(JaspelIsolate* isolate, JaspelCallInfo* info, const void* bytes, int32_t len);  // copies
void ReturnBoolean(JaspelIsolate* isolate, JaspelCallInfo* info, bool b);
void ReturnDate(JaspelIsolate* isolate, JaspelCallInfo* info, double ms);
void ReturnNull(JaspelIsolate* isolate, JaspelCallInfo* info);
void ReturnFunction(JaspelIsolate* isolate, JaspelCallInfo* info, JaspelFunction* function);
void ReturnJSObject(JaspelIsolate* isolate, JaspelCallInfo* info, JaspelObject* object);
// A new JS function that calls `callback` with `data` (self 0).
void ReturnHostsideFunctionCallback(JaspelIsolate* isolate, JaspelCallInfo* info, JaspelFunctionCallback callback,
                                    int64_t data);
// The same as a method of class `classId`: called on a wrapper of that class (or of a derived one), `self` is
// its handle; on anything else 0.
void ReturnHostsideMethodCallback(JaspelIsolate* isolate, JaspelCallInfo* info, JaspelFunctionCallback callback,
                                  int64_t data, int32_t classId);
// Raises an Error with this UTF-8 message in JS once the innermost host callback returns (its result is dropped).
void ThrowException(JaspelIsolate* isolate, const char* message, int32_t len);

// ---- out values: written into a by-reference holder (no-op when `value` is not a holder) ----
void SetNumberToOutValue(JaspelIsolate* isolate, JaspelValue* value, double number);
void SetDateToOutValue(JaspelIsolate* isolate, JaspelValue* value, double ms);
void SetStringToOutValue(JaspelIsolate* isolate, JaspelValue* value, const char* str, int32_t len);  // null = null
void SetNullToOutValue(JaspelIsolate* isolate, JaspelValue* value);
void SetBooleanToOutValue(JaspelIsolate* isolate, JaspelValue* value, bool b);
void SetBigIntToOutValue(JaspelIsolate* isolate, JaspelValue* value, int64_t number);
void SetBigUIntToOutValue(JaspelIsolate* isolate, JaspelValue* value, uint64_t number);
void SetObjectToOutValue(JaspelIsolate* isolate, JaspelValue* value, int32_t classId, intptr_t self);
void SetArrayBufferToOutValue(JaspelIsolate* isolate, JaspelValue* value, const void* bytes, int32_t len);

// ---- calling JS: push the arguments in order, then invoke ----
void PushNullForJSFunction(JaspelFunction* function);
void PushNumberForJSFunction(JaspelFunction* function, double number);
void PushDateForJSFunction(JaspelFunction* function, double ms);
void PushBooleanForJSFunction(JaspelFunction* function, bool b);
void PushBigIntForJSFunction(JaspelFunction* function, int64_t number);
void PushBigUIntForJSFunction(JaspelFunction* function, uint64_t number);
void PushStringForJSFunction(JaspelFunction* function, const char* str, int32_t len);  // null str = null
void PushObjectForJSFunction(JaspelFunction* function, int32_t classId, intptr_t self);  // 0 = null
void PushJSFunctionForJSFunction(JaspelFunction* function, JaspelFunction* arg);
void PushJSObjectForJSFunction(JaspelFunction* function, JaspelObject* arg);
void PushArrayBufferForJSFunction(JaspelFunction* function, const void* bytes, int32_t len);  // copies
// Calls with the pushed arguments (then cleared) and `this` undefined; runs no jobs. Returns the
// function's own result slot (valid until its next invoke or ResetResult), or null on a JS exception
// (GetFunctionLastExceptionInfo). With hasResult false the slot holds undefined.
JaspelResult* InvokeJSFunction(JaspelFunction* function, bool hasResult);
const char* GetFunctionLastExceptionInfo(JaspelFunction* function, int32_t* len);
// Drops the arguments pushed so far without calling (a host whose pushing failed part-way).
void ClearJSFunctionArguments(JaspelFunction* function);
int32_t GetHeldFunctionCount(JaspelIsolate* isolate);  // function handles the host holds
// Host function records alive in the process (one per registered member, global function and host-made callback;
// a record goes with its script function).
int32_t GetHostFunctionRecordCount(void);
void ReleaseJSFunction(JaspelIsolate* isolate, JaspelFunction* function);  // drops the handle (once)
void ReleaseJSObject(JaspelIsolate* isolate, JaspelObject* object);        // drops the handle (once)

// ---- reading a result (same rules as the argument readers) ----
int32_t GetResultType(JaspelResult* result);
double GetNumberFromResult(JaspelResult* result);
double GetDateFromResult(JaspelResult* result);
const char* GetStringFromResult(JaspelResult* result, int32_t* len);
bool GetBooleanFromResult(JaspelResult* result);
bool ResultIsBigInt(JaspelResult* result);
int64_t GetBigIntFromResult(JaspelResult* result);
intptr_t GetObjectFromResult(JaspelResult* result);
int32_t GetTypeIdFromResult(JaspelResult* result);
JaspelFunction* GetFunctionFromResult(JaspelResult* result);
JaspelObject* GetJSObjectFromResult(JaspelResult* result);
const void* GetArrayBufferFromResult(JaspelResult* result, int32_t* len);

#ifdef __cplusplus
}
#endif
