/*
 * Creates the script environment on demand and takes it down again, with m_init as the sign that
 * it is alive and m_jsEnv as the manager's reference to it. GetJSEnv leads to Init, which builds a
 * loader, then the environment, runs the creation hook, sets the flag and registers the delegate
 * shapes. CSImport and the log writer go through GetJSEnv and so may create an environment, while
 * Tick and Eval do nothing without one. ResetJSEnv chains Dispose, Init and Eval, relying on the
 * port and root that Init stored and Dispose leaves in place.
 */
#include "core/host/JsEnvManager.h"

#include "core/binding/EngineTypes.h"
#include "core/host/AssetTypes.h"
#include "core/host/BridgeRecords.h"
#include "core/host/LaunchParameter.h"
#include "core/host/Log.h"
#include "core/host/ScriptContract.h"
#include "core/host/WebSocketEvents.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

using cp::engine::EngineLog;
using Jaspel::Action;
using Jaspel::Delegate;
using Jaspel::JsEnv;
using Jaspel::JSObject;

namespace {

// The shapes in which the host receives script functions, registered in this order with each new
// environment.
void RegisterDelegateShapes(JsEnv& env) {
    using Str = std::string;
    using Obj = std::shared_ptr<JSObject>;
    env.UsingFunc<Delegate<Str()>>();
    env.UsingFunc<int32_t, Str>();
    env.UsingFunc<Delegate<Obj()>>();
    env.UsingFunc<Str, Str, cp::engine::Scenode*, Obj>();
    env.UsingAction<Str>();
    env.UsingAction<Str, Str>();
    env.UsingAction<int32_t, Str, Str, Str>();
    env.UsingAction<std::vector<Str>>();
    env.UsingAction<int32_t, int32_t>();
    env.UsingAction<int32_t>();
    env.UsingAction<int32_t, Str>();
    env.UsingAction<int32_t, int32_t, Str>();
    env.UsingAction<int32_t, int32_t, std::shared_ptr<Jaspel::ArrayBuffer>>();
    env.UsingAction<int32_t, int32_t, Str, Str>();
    env.UsingAction<int64_t>();
    env.UsingAction<bool>();
    env.UsingAction<bool, Str>();
    env.UsingAction<int32_t, Str, Str, Str, int32_t, Str>();
    env.UsingAction<bool, Str, int32_t>();
    env.UsingAction<bool, Str, Str>();
    env.UsingAction<float, float, float>();
    // These hooks stay empty until a higher layer installs them. Calling an empty std::function
    // throws, so the test lets an environment be built without that layer.
    if (JsEnvManager::ListItemShapes) JsEnvManager::ListItemShapes(env);
    env.UsingAction<float>();
    env.UsingAction<int32_t, cp::engine::Vector2>();
    env.UsingAction<std::shared_ptr<LaunchParameter>>();
    env.UsingAction<ObjectLoadHandle>();
    env.UsingAction<std::shared_ptr<ShareResult>>();
    env.UsingAction<std::shared_ptr<ScreenShotResult>>();
    env.UsingAction<std::shared_ptr<VoiceReportResult>>();
    env.UsingAction<std::shared_ptr<VoiceReportCallBackParam>>();
    env.UsingAction<std::shared_ptr<ADVResult>>();
    env.UsingAction<Jaspel::HostObject, std::shared_ptr<OpenEventArgs>>();
    env.UsingAction<Jaspel::HostObject, std::shared_ptr<MessageEventArgs>>();
    env.UsingAction<Jaspel::HostObject, std::shared_ptr<ErrorEventArgs>>();
    env.UsingAction<Jaspel::HostObject, std::shared_ptr<CloseEventArgs>>();
    // the on-demand download client's callback events
    env.UsingAction<bool, uint32_t>();
    env.UsingAction<int32_t, uint64_t, uint64_t>();
    env.UsingAction<uint64_t, uint64_t, bool, uint32_t>();
    env.UsingAction<uint64_t, uint64_t, uint64_t>();
    // std::optional<Str> is a different C++ type from Str, so the shapes with a plain string do
    // not cover this one.
    env.UsingAction<uint64_t, uint64_t, bool, uint32_t, int32_t, std::optional<Str>>();
    env.UsingAction<std::optional<Str>, int32_t>();
    if (JsEnvManager::AccountShapes) JsEnvManager::AccountShapes(env);
    if (JsEnvManager::UpdateShapes) JsEnvManager::UpdateShapes(env);
    env.UsingAction<cp::ui::PointerEventPtr>();
    env.UsingAction<int32_t, int32_t, int32_t>();
    // the performance monitor's frame-index callback and log notices
    env.UsingFunc<uint32_t>();
    env.UsingAction<int32_t, Str, Str>();
    // the crash agent's log listener, crash questions and report extras
    env.UsingAction<Str, Str, int32_t>();
    env.UsingFunc<int32_t, int32_t, Str>();
    env.UsingFunc<Jaspel::HostObject>();
    env.UsingAction<int32_t, Str, Str, int32_t>();  // the data-reporting upload observer
}

}  // namespace

void JsEnvManager::Init(int debugPort, const std::optional<std::string>& debugRoot) {
    // The flag decides here, not the pointer, so new arguments have no effect until Dispose has
    // cleared it.
    if (m_init) return;
    EngineLog::Info(debugRoot ? *debugRoot : std::string("null"));
    m_debugPort = debugPort;
    m_debugRoot = debugRoot;
    // Without a root the default constructor gives the loader an empty root, which ReadFile
    // accepts, whereas a null one would make it throw. The loader is new each time, so a
    // GameSrcRoot set on the former one is not carried over.
    m_jsLoader = debugRoot ? std::make_shared<JsLoader>(*debugRoot) : std::make_shared<JsLoader>();
    m_jsEnv.reset();
    auto env = std::make_shared<JsEnv>(m_jsLoader, debugPort);
    m_jsEnv = env;
    // The hook runs while m_init is still false. It should use the environment it is given,
    // because GetJSEnv would enter Init again at this point.
    if (OnJsEnvCreate) {
        try {
            OnJsEnvCreate(env);
        } catch (...) {
            // Not alive and not kept: the next GetJSEnv makes a fresh one.
            m_jsEnv.reset();
            // The local reference keeps the environment alive for this call after the manager has
            // let go of it.
            env->Dispose();
            throw;
        }
    }
    m_init = true;
    // The creation hook has already run, so whatever it does with the environment comes before
    // these registrations.
    RegisterDelegateShapes(*env);
}

std::shared_ptr<JsEnv> JsEnvManager::GetJSEnv() {
    // Init stores these values too, so a later ResetJSEnv repeats port -1 and the same folder.
    if (!m_init) Init(-1, JsLoader::DevelopmentSourceFolder());
    return m_jsEnv;
}

// Both run scripts through a copy: a script that disposes or resets the environment drops the manager's
// reference while the environment is still running it.
void JsEnvManager::Tick() {
    if (auto env = m_jsEnv) env->Tick();
}

void JsEnvManager::Dispose() {
    if (!m_jsEnv) return;
    // The reference and the flag go before the environment is disposed. Callbacks fired by the
    // disposal then see IsEnvValid() false, and a nested Dispose returns at once; a nested
    // GetJSEnv would build a new environment.
    auto env = std::move(m_jsEnv);
    m_jsEnv.reset();
    m_init = false;
    env->Dispose();
}

void JsEnvManager::ResetJSEnv(const std::optional<std::vector<std::string>>& reloadChunks) {
    // One try block covers all the steps, so the first failure skips the rest. With chunks a, b
    // and c, where b throws, a has run, c does not run and the new environment stays in use.
    try {
        Dispose();
        Init(m_debugPort, m_debugRoot);
        if (reloadChunks)
            for (const auto& chunk : *reloadChunks) Eval(chunk);
    } catch (const std::exception& e) {
        EngineLog::Warning(std::string("ResetJSEnv: ") + e.what());
    } catch (...) {
        EngineLog::Warning("ResetJSEnv: unknown error");
    }
}

std::shared_ptr<JSObject> JsEnvManager::CSImport(const std::optional<std::string>& modulename,
                                                 const std::optional<std::string>& exportee) {
    if (!modulename || modulename->empty() || !exportee || exportee->empty()) {
        EngineLog::Error("CSImport 参数错误: modulename='" + modulename.value_or("") + "', exportee='" +
                         exportee.value_or("") + "'");
        return nullptr;
    }
    // The extension is cut and none is added, so "ui/main.mjs" is requested as "ui/main"; Eval, in
    // contrast, puts ".mjs" back.
    return Instance().GetJSEnv()->ExecuteModule<std::shared_ptr<JSObject>>(TrimExt(*modulename), *exportee);
}

void JsEnvManager::SetAppLaunch() {
    bLaunched = true;
    // From now on the framework's log lines go to the script's log.
    LogSink::SetWriter([](const std::string& content) {
        // The function is looked up for every log line instead of being captured once, so the
        // writer follows a reset to the new environment. A line written while none exists creates
        // one.
        auto writeLog =
            JsEnvManager::Instance().GetJSEnv()->ExecuteModule<WriteLogCallback>(kLogModule, kWriteLogExport);
        writeLog(content);  // an empty delegate throws: a script without "writeLog" is an error, as before launch
    });
}

void JsEnvManager::Eval(const std::string& module) {
    // Whatever extension the name has is replaced: "ui/main.js" and "ui/main" both run
    // "ui/main.mjs", and "chunk.v2" becomes "chunk.mjs".
    if (auto env = m_jsEnv) env->ExecuteModule(TrimExt(module) + ".mjs");
}

}  // namespace VozIrarozari
