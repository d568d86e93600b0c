/*
 * Connects a component to a script object named by module and export. Awake binds it through the
 * creator export and then runs the wake hook; later engine hooks go through one guard that skips
 * empty callbacks and an environment that is no longer valid. Destruction runs the last hook and
 * then drops the callbacks and the script object.
 */
#include "core/host/JsBehaviour.h"

#include "core/host/JsEnvManager.h"
#include "core/host/ScopeExit.h"
#include "core/host/ScriptContract.h"
#include "core/host/VozIrarozariUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

using cp::engine::EngineLog;

template <class... A>
void JsBehaviour::CallIfAlive(const Jaspel::Action<A...>& cb, A... args) {
    if (!cb || !JsEnvManager::Instance().IsEnvValid()) return;
    auto keep = cb;  // the hook may destroy this component, which clears `cb` while it runs
    keep(std::move(args)...);
}

void JsBehaviour::Awake() {
    EngineLog::Info("OBX1B666 >>>>>>>>>>>>>>>>>>>>>>>>>> Hostside JSBehaviour Awake,the name = " +
                    ModuleName.value_or("") + ":" + ExportName.value_or(""));
    // Binding comes first so that a wake hook installed during creation is already there for the
    // next call.
    Init();
    CallIfAlive(m_jsAwake);
}

void JsBehaviour::Init() {
    if (m_isInit) return;
    // Set before the creator runs: a nested call returns at once, and a missing creator is
    // reported once rather than retried.
    m_isInit = true;
    if (!m_jsEnv) m_jsEnv = JsEnvManager::Instance().GetJSEnv();
    auto creator = m_jsEnv->ExecuteModule<BehaviourCreator>(kAppModule, kBehaviourCreatorExport);
    if (!creator) {
        EngineLog::Error("Create Function Error");
        return;
    }
    EngineLog::Info("[ModuleName]" + ModuleName.value_or(""));
    mJsObject = creator(ModuleName, ExportName, Node());
}

std::shared_ptr<cp::engine::Component> JsBehaviour::CloneForInstantiate() const {
    // Only an exact JsBehaviour is copied here; a derived type would lose its own part, so it goes
    // to the base implementation. The copy takes the names and object list but no callbacks,
    // script object or init flag, so it binds a script object of its own when it wakes.
    if (typeid(*this) != typeid(JsBehaviour)) return Component::CloneForInstantiate();
    auto copy = std::make_shared<JsBehaviour>();
    copy->ModuleName = ModuleName;
    copy->ExportName = ExportName;
    copy->m_lstObj2JS = m_lstObj2JS;
    return copy;
}

void JsBehaviour::Start() { CallIfAlive(m_jsStart); }
void JsBehaviour::Update() { CallIfAlive(m_jsUpdate); }
void JsBehaviour::OnEnable() { CallIfAlive(m_jsOnEnable); }
void JsBehaviour::OnDisable() { CallIfAlive(m_jsOnDisable); }

void JsBehaviour::OnDestroy() {
    // The callbacks are cleared even when the script's destroy hook throws; the error still reaches the engine.
    ScopeExit clear([this] {
        m_jsAwake = m_jsStart = m_jsUpdate = m_jsOnEnable = m_jsOnDisable = m_jsOnDestroy = nullptr;
        m_jsOnUIEvent = m_jsAnimationEvent = nullptr;
        mJsObject.reset();
    });
    CallIfAlive(m_jsOnDestroy);
}

void JsBehaviour::OnUIEvent(const std::string& jsFunc) {
    // Tests the same conditions as CallIfAlive but logs both outcomes; the "no bind" line
    // therefore also appears when a callback is set but the environment is no longer valid.
    if (m_jsOnUIEvent && JsEnvManager::Instance().IsEnvValid()) {
        WriteLog("####### Click button " + jsFunc);
        auto keep = m_jsOnUIEvent;  // the callback may destroy this component
        keep(jsFunc);
    } else {
        WriteLog("####### no bind Click button " + jsFunc);
    }
}

void JsBehaviour::OnDirectUIEvent(const std::string&) {}

void JsBehaviour::OnAnimationEventTrigger(const std::string& param) { CallIfAlive(m_jsAnimationEvent, param); }

void JsBehaviour::WriteLog(const std::string& content) { WriteScriptLog(content); }

std::shared_ptr<cp::engine::Coroutine> JsBehaviour::Scheduler(Jaspel::Action<> callback, int time) {
  // The callback and delay are coroutine parameters, not captures: parameters are kept in the
  // coroutine's frame, while the lambda object is gone after this statement. The time is in
  // milliseconds, so 1500 waits 1.5 seconds.
  const cp::engine::RoutineId id = StartRoutine([](Jaspel::Action<> cb, double seconds) -> cp::engine::Routine {
    co_await cp::engine::WaitForRealtime{seconds};
    if (cb) cb();
  }(std::move(callback), time * 0.001));
  return id ? std::make_shared<cp::engine::Coroutine>(id) : nullptr;
}

// Returns the object of the first entry with this name, or null if none matches. A null entry
// throws only if the search reaches it before a match.
cp::engine::Scenode* JsBehaviour::FindUIItem(const std::string& name) const {
    if (!m_lstObj2JS) throw Jaspel::NullReferenceException("null reference: m_lstObj2JS is null");
    for (const auto& entry : *m_lstObj2JS) {
        if (!entry) throw Jaspel::NullReferenceException("null reference: m_lstObj2JS holds a null entry");
        if (entry->name == name) return entry->obj.Get();
    }
    return nullptr;
}

}  // namespace VozIrarozari
