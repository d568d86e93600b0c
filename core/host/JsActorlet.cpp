/*
 * Binds a component to a script object and forwards engine hooks to its callback fields. The
 * script's creator receives the component itself, so it can fill those fields while binding; an
 * empty field makes its hook do nothing.
 */
#include "core/host/JsActorlet.h"

#include "core/host/JsEnvManager.h"
#include "core/host/ScopeExit.h"
#include "core/host/ScriptContract.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

namespace {
// By value: the callback may destroy this component, which clears the field while it runs.
void Call(Jaspel::Action<> cb) {
    if (cb) cb();
}
}  // namespace

void JsActorlet::Awake() {
    // With either name unset, binding is left to a later Init(false).
    if (moduleName && exportName) Init(true);
    Call(jsAwake);
}

void JsActorlet::Init(bool initByAwake) {
    if (initialized) return;
    // Set before the script runs, so a nested Init returns at once and a failed creator is not
    // retried.
    initialized = true;
    if (!jsEnv) jsEnv = JsEnvManager::Instance().GetJSEnv();
    auto creator = jsEnv->ExecuteModule<ActorletCreator>(kAppModule, kActorletCreatorExport);
    if (!creator) {
        cp::engine::EngineLog::Error("Create Function Error");
        return;
    }
    jsObject = creator(moduleName, exportName, this);
    // Awake runs jsAwake itself after Init(true), so calling it here as well would run it twice.
    if (!initByAwake) {
        Call(jsAwake);
        Call(jsOnEnable);
    }
}

void JsActorlet::Start() { Call(jsStart); }
void JsActorlet::Update() { Call(jsUpdate); }
void JsActorlet::FixedUpdate() { Call(jsFixedUpdate); }
void JsActorlet::OnEnable() { Call(jsOnEnable); }
void JsActorlet::OnDisable() { Call(jsOnDisable); }
void JsActorlet::OnRectTransformDimensionsChange() { Call(jsOnRectTransformDimensionsChange); }
void JsActorlet::OnRenderObject() { Call(jsOnRenderObject); }

void JsActorlet::OnDestroy() {
    // Clears the references after jsOnDestroy has run, even if it throws.
    ScopeExit clear([this] {
        jsObject.reset();
        jsAwake = jsStart = jsUpdate = jsFixedUpdate = jsOnEnable = jsOnDisable = jsOnDestroy = nullptr;
        jsOnRectTransformDimensionsChange = jsOnRenderObject = nullptr;
    });
    Call(jsOnDestroy);
}

}  // namespace VozIrarozari
