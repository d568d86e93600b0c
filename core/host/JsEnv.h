#pragma once
// The script environment: one native engine instance with everything the binding layer keeps for it.
// Environments live in a process-wide slot list; an environment's slot index (Idx) is the environment index
// that every callback from the engine carries. All calls except the slot list's run on the engine's thread.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/binding/EnvBinding.h"
#include "core/binding/Errors.h"
#include "core/binding/StaticCallbacks.h"
#include "core/binding/Translate.h"
#include "core/host/Backend.h"
#include "core/host/Loader.h"
#include "platform/engine/Log.h"
#include "platform/jaspel/jaspel.h"

namespace Jaspel {

// The native library or the engine cannot be used (wrong API level, no engine, a null script text).
class InvalidProgramException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsEnv {
public:
    JsEnv();
    JsEnv(std::shared_ptr<ILoader> loader, int debugPort);
    JsEnv(std::shared_ptr<ILoader> loader, void* externalRuntime, void* externalContext);
    // Throws InvalidProgramException for a library of another API level or when no engine can be made; a
    // failure at any later step disposes the half-made environment (engine destroyed, slot freed) first.
    JsEnv(std::shared_ptr<ILoader> loader, int debugPort, void* externalRuntime, void* externalContext);
    ~JsEnv();
    JsEnv(const JsEnv&) = delete;
    JsEnv& operator=(const JsEnv&) = delete;

    // Runs a module for its side effects; a script error throws JsException with the engine's text.
    void ExecuteModule(const std::string& filename);
    // Runs a module and returns one export as T (a delegate type or a script object); a missing export gives an
    // empty T. An empty export name gives the module namespace, for T = script object only.
    template <class T>
    T ExecuteModule(const std::string& filename, const std::string& exportee);
    // Evaluates a script text under a name; a null text throws InvalidProgramException("eval null string").
    void Eval(const std::optional<std::string>& chunk, const std::string& chunkName = "chunk");
    void ClearModuleCache();
    static void ClearAllModuleCaches();

    // Once per frame: inspector, promise jobs and queued destructors, then the tick handlers in order.
    void Tick();
    // Blocks until a debugger is attached and has said to run; returns at once when the environment has no
    // inspector.
    void WaitDebugger();
    std::future<bool> WaitDebuggerAsync();
    // Whether the environment was created with a debug port and its inspector listens on it.
    bool HasInspector() const { return inspectorCreated_; }

    // Disposes once: runs OnDispose, frees the slot and destroys the engine.
    void Dispose();
    bool IsDisposed() const { return disposed; }
    // Throws InvalidOperationException("JsEnv had disposed!") once disposed.
    void CheckLiveness() const;

    // Reports a script or callback failure: the engine error log and the script's "writeLog"; never throws.
    void logException(const std::string& exceptionDetail);

    int Index() const { return Idx; }
    // The live environment in slot `idx`, or null.
    static JsEnv* FromIndex(int idx);

    // Appends a host function to the callback table (the binding state's, shared with the reflection path);
    // returns the callback data (table index in the high half, Idx in the low half).
    int64_t AddCallback(JSFunctionCallback callback) { return binding->AddCallback(std::move(callback)); }
    void InvokeCallback(JaspelIsolate* isolate, int32_t callbackIdx, JaspelCallInfo* info, intptr_t self,
                        int32_t paramLen) {
        binding->InvokeCallback(isolate, callbackIdx, info, self, paramLen);
    }

    // Delegate shapes in which the host receives script functions.
    template <class... T>
    void UsingAction() {
        binding->Delegates().RegisterAction<T...>();
    }
    template <class... T>  // the parameters, then the result
    void UsingFunc() {
        binding->Delegates().RegisterFunc<T...>();
    }
    // Releases the script functions and objects that the host no longer holds.
    void ReleaseFunctionsAndObjects() {
        if (!disposed) binding->ReleaseFunctionsAndObjects();
    }

    // Module text for a specifier, as the engine's resolver gets it: no text means "not found".
    std::optional<std::string> ResolveModuleContent(const std::string& identifer, std::string& pathForDebug);
    // With an inspector: gives the engine the file:// URL of the file the loader read for the module.
    void ShowFileToDebuggers(const std::string& identifier, const std::string& debugPath);

    // The engine instance; null once disposed.
    JaspelIsolate* Isolate() const { return isolate; }
    // Pool, type register, script-object and delegate factories, reference counts. Made with the environment
    // and kept after disposal (marked disposed), so a host object holding it fails cleanly.
    EnvBinding& Binding() const { return *binding; }
    size_t TickHandlerCount() const { return tickHandler.size(); }
    // Runs at Dispose, before the engine goes, in the order added; a handler that throws is logged.
    void AddDisposeHandler(std::function<void()> handler) { OnDispose.push_back(std::move(handler)); }

private:
    // The life cycle's state: set here only (construction, Dispose), read through the accessors above.
    int Idx = -1;
    JaspelIsolate* isolate = nullptr;
    std::shared_ptr<EnvBinding> binding;
    bool disposed = false;

    std::shared_ptr<ILoader> loader;
    bool loaderCanCheckESM = false;
    std::unique_ptr<::Jaspel::Backend> Backend;
    std::vector<std::function<void()>> OnDispose;
    std::vector<JaspelFunction*> tickHandler;
    std::optional<std::promise<bool>> waitDebugerTaskSource;

    friend struct ResolverAccess;
    void RegisterTickHandler(JaspelIsolate* isolate, JaspelCallInfo* info, int32_t paramLen);
    void GetLoader(JaspelIsolate* isolate, JaspelCallInfo* info);
    void RunBuiltinModules(void* externalRuntime, void* externalContext);
    bool ReleaseSlotAndEngine();  // whether the engine is gone now
    JaspelResult* ExecuteModuleResult(const std::string& filename, const std::string& exportee);

    // Texts handed to the engine by the resolver stay here until its next call.
    std::string resolvedText_;
    std::string resolvedDebugPath_;
    bool inLogException_ = false;
    bool inspectorCreated_ = false;
};

template <class T>
T JsEnv::ExecuteModule(const std::string& filename, const std::string& exportee) {
    if (exportee.empty() && !std::is_same_v<T, std::shared_ptr<JSObject>>) {
        cp::engine::EngineLog::Info("OBX1B431 != typeof(JSObject)");
        throw std::invalid_argument("T must be Jaspel.JSObject when getting the module namespace");
    }
    JaspelResult* result = ExecuteModuleResult(filename, exportee);
    struct Reset {
        JaspelResult* r;
        ~Reset() { ResetResult(r); }
    } reset{result};
    return Translate<T>::template Get<ResultReader>(*binding, result, false);
}

// Entries the engine calls. None lets an exception out.
namespace StaticCallbacks {
// The resolver's host side: the text of `identifer` for the environment `jsEnvIdx`.
std::optional<std::string> ModuleResolverCallback(const std::string& identifer, int jsEnvIdx,
                                                  std::string& pathForDebug);
}  // namespace StaticCallbacks

// A JS string literal (quoted with `quote`) whose value is `text`: quotes, backslashes, line breaks and
// control characters are escaped, so the text cannot change what the surrounding code does.
std::string JsStringLiteral(std::string_view text, char quote = '\'');

}  // namespace Jaspel

JASPEL_CLASS(Jaspel::JsEnv, "Jaspel.JsEnv");
