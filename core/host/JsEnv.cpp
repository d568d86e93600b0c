#include "core/host/JsEnv.h"

#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <typeinfo>

#include "core/binding/AutoStaticCodeRegister.h"
#include "core/binding/StaticCallbacks.h"
#include "core/binding/TypeLookup.h"
#include "core/host/JsLoader.h"
#include "core/host/ScopeExit.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace Jaspel {

using cp::engine::EngineLog;

namespace {

constexpr int kExpectedApiLevel = 19;

// The slot list's lock. Recursive: a script run by OnDispose may clear module caches, which takes it again.
std::recursive_mutex& EnvsLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Environment slots. Changes happen under the lock; lookups, which every callback from the engine makes, read
// without it: slots live in chunks that never move once made.
class SlotTable {
public:
    static constexpr size_t kChunkSize = 64;
    static constexpr size_t kChunks = 1024;

    // The first empty slot, else a new one (under the lock).
    int Take(JsEnv* env) {
        size_t n = count_.load(std::memory_order_relaxed);
        for (size_t i = 0; i < n; ++i) {
            if (!Slot(i).load(std::memory_order_relaxed)) {
                Slot(i).store(env, std::memory_order_release);
                return static_cast<int>(i);
            }
        }
        if (n == kChunkSize * kChunks) throw InvalidProgramException("too many script environments");
        if (n % kChunkSize == 0)
            chunks_[n / kChunkSize].store(new std::atomic<JsEnv*>[kChunkSize](), std::memory_order_release);
        Slot(n).store(env, std::memory_order_release);
        count_.store(n + 1, std::memory_order_release);
        return static_cast<int>(n);
    }
    // Empties the slot if it still holds `env` (under the lock).
    void Free(int idx, JsEnv* env) {
        if (Get(idx) == env) Slot(static_cast<size_t>(idx)).store(nullptr, std::memory_order_release);
    }
    // Keeps the slot of `env` taken while it finds no environment; Unreserve empties it (under the lock).
    void Reserve(int idx, JsEnv* env) {
        if (Get(idx) == env) Slot(static_cast<size_t>(idx)).store(Reserved(), std::memory_order_release);
    }
    void Unreserve(int idx) {
        if (idx >= 0 && static_cast<size_t>(idx) < count_.load(std::memory_order_relaxed) &&
            Slot(static_cast<size_t>(idx)).load(std::memory_order_relaxed) == Reserved())
            Slot(static_cast<size_t>(idx)).store(nullptr, std::memory_order_release);
    }
    JsEnv* Get(int idx) const {
        if (idx < 0 || static_cast<size_t>(idx) >= count_.load(std::memory_order_acquire)) return nullptr;
        JsEnv* env = Slot(static_cast<size_t>(idx)).load(std::memory_order_acquire);
        return env == Reserved() ? nullptr : env;
    }
    std::vector<JsEnv*> Snapshot() const {
        std::vector<JsEnv*> out;
        for (size_t i = 0, n = count_.load(std::memory_order_acquire); i < n; ++i) out.push_back(Get(static_cast<int>(i)));
        return out;
    }

private:
    static JsEnv* Reserved() {
        static char tag;
        return reinterpret_cast<JsEnv*>(&tag);
    }
    std::atomic<JsEnv*>& Slot(size_t i) const {
        return chunks_[i / kChunkSize].load(std::memory_order_acquire)[i % kChunkSize];
    }
    mutable std::array<std::atomic<std::atomic<JsEnv*>*>, kChunks> chunks_{};
    std::atomic<size_t> count_{0};
};

SlotTable& Envs() {
    static SlotTable* slots = new SlotTable();  // process-wide, never destroyed: late callbacks may still look
    return *slots;
}

// Engines of environments disposed from inside their own scripts, with the slots they keep taken: destroyed
// once those scripts have returned. Until then the slot finds no environment, so the rest of such a script
// cannot reach an environment created meanwhile (it would otherwise take the same slot).
struct DeferredEngine {
    JaspelIsolate* isolate;
    int idx;
    std::weak_ptr<EnvBinding> binding;  // its host objects go once the engine has (held weakly: it may go first)
};
std::vector<DeferredEngine>& DeferredEngines() {
    static std::vector<DeferredEngine> engines;
    return engines;
}

// Under the lock. Whether the engine is gone now (else it goes once its script returns).
bool FreeSlotAndDestroy(int idx, JsEnv* env, JaspelIsolate* isolate, const std::shared_ptr<EnvBinding>& binding) {
  if (isolate && IsEngineInCallback(isolate)) {
    Envs().Reserve(idx, env);
    DeferredEngines().push_back({isolate, idx, binding});
    return false;
  }
  Envs().Free(idx, env);
  if (isolate) DestroyJSEngine(isolate);
  return true;
}

void DestroyDeferredEngines() {
  std::vector<std::shared_ptr<EnvBinding>> gone;
  {
    std::lock_guard lock(EnvsLock());
    std::erase_if(DeferredEngines(), [&](const DeferredEngine& d) {
      if (IsEngineInCallback(d.isolate)) return false;
      DestroyJSEngine(d.isolate);
      Envs().Unreserve(d.idx);
      if (auto binding = d.binding.lock()) gone.push_back(std::move(binding));
      return true;
    });
  }
  // Outside the lock: a host object's destructor may dispose another environment.
  for (const auto& binding : gone) binding->DropHostObjects();
}

EnvBinding* BindingOf(int32_t idx) {
    JsEnv* env = JsEnv::FromIndex(idx);
    return env && !env->IsDisposed() ? &env->Binding() : nullptr;
}

std::string TakeText(const char* text, int32_t len) {
    if (!text || len <= 0) return {};
    return std::string(text, static_cast<size_t>(len));
}

std::string LastExceptionText(JaspelIsolate* isolate) {
    int32_t len = 0;
    const char* text = GetLastExceptionInfo(isolate, &len);
    return TakeText(text, len);
}

void ThrowInScript(JaspelIsolate* isolate, const std::string& text) {
    ThrowException(isolate, text.data(), static_cast<int32_t>(text.size()));
}

// The C side of the resolver: copies out, never throws.
const char* ResolverEntry(const char* identifier, int32_t identifierLen, int32_t envIdx, const char** debugPath,
                          int32_t* debugPathLen, int32_t* textLen);

}  // namespace

// Lets the C resolver entry keep the returned texts in the environment until its next call.
struct ResolverAccess {
    static std::string& Text(JsEnv& env) { return env.resolvedText_; }
    static std::string& DebugPath(JsEnv& env) { return env.resolvedDebugPath_; }
};

namespace {
const char* ResolverEntry(const char* identifier, int32_t identifierLen, int32_t envIdx, const char** debugPath,
                          int32_t* debugPathLen, int32_t* textLen) {
    try {
        JsEnv* env = JsEnv::FromIndex(envIdx);
        if (!env) return nullptr;
        std::string id = TakeText(identifier, identifierLen);
        std::string pathForDebug;
        auto text = StaticCallbacks::ModuleResolverCallback(id, envIdx, pathForDebug);
        if (!text) return nullptr;
        ResolverAccess::Text(*env) = std::move(*text);
        ResolverAccess::DebugPath(*env) = std::move(pathForDebug);
        *debugPath = ResolverAccess::DebugPath(*env).c_str();
        *debugPathLen = static_cast<int32_t>(ResolverAccess::DebugPath(*env).size());
        *textLen = static_cast<int32_t>(ResolverAccess::Text(*env).size());
        return ResolverAccess::Text(*env).c_str();
    } catch (...) {
        return nullptr;
    }
}
}  // namespace

std::string JsStringLiteral(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c == static_cast<unsigned char>(quote)) {
                    out += '\\';
                    out += quote;
                } else if (c < 0x20 || c == 0x7f) {
                    static const char* hex = "0123456789abcdef";
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                    // U+2028 and U+2029 end a line in older engines' string literals.
                    out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    i += 2;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += quote;
    return out;
}

// ---- construction ----

JsEnv::JsEnv() : JsEnv(std::make_shared<DefaultLoader>(), -1, nullptr, nullptr) {}

JsEnv::JsEnv(std::shared_ptr<ILoader> loader, int debugPort) : JsEnv(std::move(loader), debugPort, nullptr, nullptr) {}

JsEnv::JsEnv(std::shared_ptr<ILoader> loader, void* externalRuntime, void* externalContext)
    : JsEnv(std::move(loader), -1, externalRuntime, externalContext) {}

JsEnv::JsEnv(std::shared_ptr<ILoader> loaderIn, int debugPort, void* externalRuntime, void* externalContext) {
    int level = GetApiLevel();
    if (level != kExpectedApiLevel) {
        EngineLog::Info("OBX1B431 expect lib version");
        throw InvalidProgramException("expect lib version " + std::to_string(kExpectedApiLevel) + ", but got " +
                                      std::to_string(level));
    }
    loader = std::move(loaderIn);
    loaderCanCheckESM = dynamic_cast<IModuleChecker*>(loader.get()) != nullptr;

    isolate = externalRuntime ? CreateJSEngineWithExternalEnv(externalRuntime, externalContext) : CreateJSEngine();
    if (!isolate) {
        EngineLog::Info("OBX1B431 create jsengine fail");
        throw InvalidProgramException("create jsengine fail");
    }
    try {
        std::lock_guard lock(EnvsLock());
        Idx = Envs().Take(this);
    } catch (...) {
        DestroyJSEngine(isolate);
        isolate = nullptr;
        throw;
    }

    static std::once_flag processWide;
    std::call_once(processWide, [] {
        SetEnvBindingLookup(&BindingOf);
        // The engine's own lines (console output of scripts among them) go to the engine log.
        // Script timers run on the engine's clock, virtual time included.
        SetClockCallback([] { return cp::engine::Engine::Get().GetClock().RealtimeSinceStartup() * 1000.0; });
        SetLogCallback([](const char* t, int32_t n) { EngineLog::Info(TakeText(t, n)); },
                       [](const char* t, int32_t n) { EngineLog::Warning(TakeText(t, n)); },
                       [](const char* t, int32_t n) { EngineLog::Error(TakeText(t, n)); });
    });

    // From here on the engine and the slot exist: any failure frees both before it propagates, so a caller
    // that retries every frame does not leak one engine per try.
    try {
        binding = EnvBinding::Create(Idx, isolate);
        binding->SetExceptionLog([this](const std::string& text) { logException(text); });
        JaspelStaticWrap::AutoStaticCodeRegister::Register(*binding);
        switch (GetLibBackend()) {
            case 0: Backend = std::make_unique<BackendV8>(this); break;
            case 1: Backend = std::make_unique<BackendNodeJS>(this); break;
            case 2: Backend = std::make_unique<BackendQuickJS>(this); break;
            default: break;
        }

        SetGeneralDestructor(isolate, &StaticCallbacks::GeneralDestructor);

        auto install = [&](const char* name, JSFunctionCallback fn) {
            int64_t data = AddCallback(std::move(fn));
            SetGlobalFunction(isolate, name, &StaticCallbacks::JsEnvCallbackWrap, data);
        };
        auto typeLookup = [this](void (*body)(EnvBinding&, JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t)) {
            return [this, body](JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t paramLen) {
                body(*binding, iso, info, self, paramLen);
            };
        };
        install("__kwjsRegisterTickHandler", [this](JaspelIsolate* iso, JaspelCallInfo* info, intptr_t,
                                                    int32_t paramLen) { RegisterTickHandler(iso, info, paramLen); });
        install("__kwjsGetGenericMethod", typeLookup(&TypeLookup::GetGenericMethod));
        install("__kwjsLoadType", typeLookup(&TypeLookup::LoadType));
        install("__kwjsGetNestedTypes", typeLookup(&TypeLookup::GetNestedTypes));
        install("__kwjsCheckNamespace", typeLookup(&TypeLookup::CheckNamespace));
        install("__kwjsGetLoader",
                [this](JaspelIsolate* iso, JaspelCallInfo* info, intptr_t, int32_t) { GetLoader(iso, info); });

        SetModuleResolver(isolate, &ResolverEntry, Idx);

        if (debugPort != -1) {
            EngineLog::Info("OBX1B431 debugPort != -1");
            inspectorCreated_ = CreateInspector(isolate, debugPort);
            // Every game module read, ES or CommonJS (which script code compiles), is shown under its file's URL.
            if (auto* files = dynamic_cast<VozIrarozari::JsLoader*>(loader.get()); files && inspectorCreated_)
              files->onRead = [this](const std::string& filepath, const std::string& debugPath) {
                ShowFileToDebuggers(filepath, debugPath);
              };
        }

        RunBuiltinModules(externalRuntime, externalContext);
    } catch (...) {
        Dispose();
        throw;
    }
}

void JsEnv::RunBuiltinModules(void* externalRuntime, void* externalContext) {
    EngineLog::Info("OBX1B431 ExecuteModule jaspel/init.mjs");
    ExecuteModule("jaspel/init.mjs");
    ExecuteModule("jaspel/log.mjs");
    ExecuteModule("jaspel/hostside.mjs");
    ExecuteModule("jaspel/events.mjs");
    if (!externalContext || !externalRuntime) {
        ExecuteModule("jaspel/timer.mjs");
        ExecuteModule("jaspel/promises.mjs");
    } else {
        // An outside engine owns the timers and jobs; it asks for the dispose hook instead.
        auto dispose = ExecuteModule<Action<>>("jaspel/dispose.mjs", "default");
        if (dispose) AddDisposeHandler([dispose] { dispose(); });
    }
    if (dynamic_cast<BackendNodeJS*>(Backend.get()))
        ExecuteModule("jaspel/nodepatch.mjs");
    else
        ExecuteModule("jaspel/polyfill.mjs");
    ExecuteModule("jaspel/cjsload.mjs");
    ExecuteModule("jaspel/modular.mjs");
}

JsEnv::~JsEnv() { Dispose(); }

// ---- slots ----

JsEnv* JsEnv::FromIndex(int idx) { return Envs().Get(idx); }

// ---- modules ----

void JsEnv::ExecuteModule(const std::string& filename) {
    EngineLog::Info("OBX1B431 ExecuteModule Function Called");
    CheckLiveness();
    // The engine by a local: a module that disposes this environment clears `isolate`, while the engine
    // itself lives until the module has returned, so its error text can still be read.
    JaspelIsolate* iso = isolate;
    JaspelResult* result = ::ExecuteModule(iso, filename.c_str(), nullptr);
    if (!result) throw JsException(LastExceptionText(iso));
    ResetResult(result);
}

JaspelResult* JsEnv::ExecuteModuleResult(const std::string& filename, const std::string& exportee) {
    CheckLiveness();
    JaspelIsolate* iso = isolate;
    JaspelResult* result = ::ExecuteModule(iso, filename.c_str(), exportee.c_str());
    if (!result) {
        EngineLog::Info("OBX1B431 resultInfo = IntPtr.Zero");
        throw JsException(LastExceptionText(iso));
    }
    return result;
}

void JsEnv::Eval(const std::optional<std::string>& chunk, const std::string& chunkName) {
    if (!chunk) throw InvalidProgramException("eval null string");
    CheckLiveness();
    JaspelIsolate* iso = isolate;
    JaspelResult* result = ::Eval(iso, chunk->data(), static_cast<int32_t>(chunk->size()), chunkName.c_str());
    if (!result) throw JsException(LastExceptionText(iso));
    ResetResult(result);
}

void JsEnv::ClearModuleCache() { Eval(std::string("global.clearModuleCache()"), "chunk"); }

void JsEnv::ClearAllModuleCaches() {
    std::lock_guard lock(EnvsLock());
    // Copy: a script run here may create or dispose environments.
    std::vector<JsEnv*> envs = Envs().Snapshot();
    for (JsEnv* env : envs)
        if (env) env->ClearModuleCache();
}

std::optional<std::string> StaticCallbacks::ModuleResolverCallback(const std::string& identifer, int jsEnvIdx,
                                                                   std::string& pathForDebug) {
    JsEnv* env = JsEnv::FromIndex(jsEnvIdx);
    if (!env) return std::nullopt;
    pathForDebug = identifer;
    try {
        return env->ResolveModuleContent(identifer, pathForDebug);
    } catch (const std::exception& e) {
        env->logException(HostExceptionText("ModuleResolverWrap hostside exception:", e));
        // The import fails inside the script with this error. Both texts are quoted so that neither can change
        // what the module does.
        return "throw new Error(" + JsStringLiteral("resolve module " + identifer + " error: " + e.what()) + ")";
    }
}

std::optional<std::string> JsEnv::ResolveModuleContent(const std::string& identifer, std::string& pathForDebug) {
    EngineLog::Info("OBX1B431 ResolveModuleContent Function Called IN TIME");
    pathForDebug = identifer;
    if (identifer == "hostside" || identifer == "jaspel") {
        EngineLog::Info("OBX1B431 ResolveModuleContent Returned 0");
        return "export default globalThis." + identifer;
    }
    if (!loader->FileExists(identifer)) {
        EngineLog::Info("OBX1B431 ResolveModuleContent Returned 1");
        return std::nullopt;
    }
    bool isESM;
    if (loaderCanCheckESM)
        isESM = dynamic_cast<IModuleChecker*>(loader.get())->IsESM(identifer);
    else
        isESM = identifer.size() >= 4 && identifer.compare(identifer.size() - 4, 4, ".mjs") == 0;
    if (!isESM) {
        EngineLog::Info("OBX1B431 ResolveModuleContent Returned 2");
        pathForDebug.clear();
        return "\n" + std::string(20, ' ') + "export default jaspel.require(" + JsStringLiteral(identifer) + ");\n\n" +
               std::string(16, ' ');
    }
    EngineLog::Info("OBX1B431 ReadFile, the identifer = " + identifer);
    return loader->ReadFile(identifer, pathForDebug);
}

// A debugger shows the module under the file:// URL of the file read, so that it maps it to the file on disk.
void JsEnv::ShowFileToDebuggers(const std::string& identifier, const std::string& debugPath) {
  auto* files = dynamic_cast<VozIrarozari::JsLoader*>(loader.get());
  auto file = files ? files->FileRead(identifier) : std::nullopt;
  if (!file) return;
  std::string url = "file://";
  for (unsigned char c : file->generic_string()) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      url += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  SetScriptUrl(isolate, debugPath.data(), static_cast<int32_t>(debugPath.size()), url.data(),
               static_cast<int32_t>(url.size()));
}

// ---- global functions ----

void JsEnv::RegisterTickHandler(JaspelIsolate* iso, JaspelCallInfo* info, int32_t paramLen) {
    try {
        if (paramLen != 1) return;
        JaspelValue* value = GetArgumentValue(info, 0);
        if (GetJsValueType(iso, value, false) != JASPEL_FUNCTION) return;
        JaspelFunction* fn = GetFunctionFromValue(iso, value, false);
        if (!fn) return;
        // The engine gives one handle per function: a host delegate of the same function must not release the
        // handle that the tick still calls, so the tick holds a reference for good.
        binding->IncFuncRef(fn);
        tickHandler.push_back(fn);
    } catch (const std::exception& e) {
        ThrowInScript(iso, HostExceptionText("registerTickHandler throw hostside exception:", e));
    }
}

void JsEnv::GetLoader(JaspelIsolate*, JaspelCallInfo* info) {
    ResultHelper::Set<HostObject>(*binding, info, HostObject::Ref(loader));
}

// ---- tick ----

void JsEnv::Tick() {
    if (disposed) throw InvalidOperationException("JsEnv had disposed!");
    DestroyDeferredEngines();
    if (InspectorTick(isolate) && waitDebugerTaskSource) {
        auto source = std::move(*waitDebugerTaskSource);
        waitDebugerTaskSource.reset();
        source.set_value(true);
    }
    LogicTick(isolate);
    binding->ReleaseFunctionsAndObjects();
    // A handler may register another one: index, not iterator.
    for (size_t i = 0; i < tickHandler.size(); ++i) {
        JaspelFunction* fn = tickHandler[i];
        JaspelResult* result = InvokeJSFunction(fn, false);
        if (!result) {
            int32_t len = 0;
            const char* text = GetFunctionLastExceptionInfo(fn, &len);
            throw JsException(TakeText(text, len));
        }
        ResetResult(result);
    }
}

void JsEnv::WaitDebugger() {
    CheckLiveness();
    // Without an inspector no debugger can ever connect: waiting would hang the player.
    if (!inspectorCreated_) {
        EngineLog::Warning("WaitDebugger: no inspector, not waiting");
        return;
    }
    while (!InspectorTick(isolate)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::future<bool> JsEnv::WaitDebuggerAsync() {
    waitDebugerTaskSource.emplace();
    return waitDebugerTaskSource->get_future();
}

// ---- disposal ----

void JsEnv::CheckLiveness() const {
    if (disposed) throw InvalidOperationException("JsEnv had disposed!");
}

void JsEnv::Dispose() {
  std::shared_ptr<EnvBinding> engineGone;
  {
    std::lock_guard lock(EnvsLock());
    if (disposed) return;
    disposed = true;  // first, so that a script run by OnDispose cannot dispose again
    for (const auto& handler : OnDispose) {
      try {
        handler();
      } catch (const std::exception& e) {
        EngineLog::Error(std::string("JsEnv OnDispose failed: ") + e.what());
      }
    }
    if (ReleaseSlotAndEngine()) engineGone = binding;
  }
  // Last, outside the lock: the host objects kept for the engine's script objects may hold this environment (a
  // script behaviour's node), so this may be its end.
  if (engineGone) engineGone->DropHostObjects();
}

bool JsEnv::ReleaseSlotAndEngine() {
  tickHandler.clear();  // their handles die with the engine
  if (binding) binding->MarkDisposed();
  // At once, even when the engine itself goes later: the environment that replaces this one takes the port.
  if (inspectorCreated_) {
    DestroyInspector(isolate);
    if (auto* files = dynamic_cast<VozIrarozari::JsLoader*>(loader.get())) files->onRead = nullptr;
  }
  inspectorCreated_ = false;
  // Disposed from a script of its own (a reset from a tick handler, say): the engine goes once that returns.
  const bool gone = FreeSlotAndDestroy(Idx, this, isolate, binding);
  isolate = nullptr;
  return gone;
}

// ---- exception log ----

void JsEnv::logException(const std::string& exceptionDetail) {
    EngineLog::Error(exceptionDetail);
    // A failing "writeLog" reports itself through here again: that nested report stops at the engine log, and
    // the outer one writes the failure out.
    if (inLogException_) return;
    inLogException_ = true;
    VozIrarozari::ScopeExit done([this] { inLogException_ = false; });
    try {
        auto writeLog = ExecuteModule<Action<std::string>>("DirIvuZIV", "writeLog");
        writeLog(exceptionDetail);  // an empty delegate throws too: the module has no such export
    } catch (const std::exception& e) {
        std::fprintf(stdout, "%s\n", e.what());
        std::fflush(stdout);
    }
}

}  // namespace Jaspel
