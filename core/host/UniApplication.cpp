/*
 * Drives the script application from the engine's component callbacks. DontDestroyOnLoad creates
 * the root node, whose UniApplication passes wake, start, update and destroy on to JsBehaviour and
 * adds its own work around them. In each frame the script's update comes first, then the
 * environment's tick, then FramePoll. The pause callback calls one of two script actions, which
 * stay set until the component is destroyed.
 */
#include "core/host/UniApplication.h"

#include "core/host/JsActorlet.h"
#include "core/host/JsDropDown.h"
#include "core/host/JsPointerBehaviours.h"
#include "core/host/JsEnvManager.h"
#include "core/host/ScopeExit.h"
#include "platform/engine/Analytics.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"

namespace VozIrarozari {

namespace engine = cp::engine;

UniApplication::UniApplication() {
    ModuleName = "VozIrarozari";
    ExportName = "JSApplication";
}

bool UniApplication::IsFocused() { return engine::Application::IsFocused(); }
bool UniApplication::IsMobile() { return engine::Application::IsMobilePlatform(); }
bool UniApplication::IsPlaying() { return true; }

void UniApplication::Awake() {
    engine::Analytics::SetEnabled(false);
    engine::Analytics::SetDeviceStatsEnabled(false);
    engine::Analytics::SetInitializeOnStartup(false);
    engine::Analytics::SetLimitUserTracking(false);
    engine::Analytics::SetEnabled(false);
    // The base wake comes last, so analytics is already switched off when the script side of this
    // component starts.
    JsBehaviour::Awake();
}

void UniApplication::Start() { JsBehaviour::Start(); }

void UniApplication::Update() {
    // Callbacks bound in an environment that has since been disposed would only fail every frame and keep the
    // current environment from being ticked: skip them.
    if (!m_jsEnv || !m_jsEnv->IsDisposed()) JsBehaviour::Update();
    // The environment is asked of the manager rather than taken from m_jsEnv, so the current one
    // is ticked even when this component is still bound to a disposed one.
    JsEnvManager::Instance().GetJSEnv()->Tick();
    if (FramePoll) FramePoll();
}

void UniApplication::OnDestroy() {
    // Being a local declared before the base call, the guard fires after it: both actions are
    // still set while the script's destroy hook runs.
    ScopeExit clear([this] { m_jsOnEnterBackground = m_jsOnEnterForeground = nullptr; });
    JsBehaviour::OnDestroy();
}

void UniApplication::OnApplicationPause(bool paused) {
    engine::AudioListener::SetPause(paused);
    auto cb = paused ? m_jsOnEnterBackground : m_jsOnEnterForeground;  // a copy: it may destroy the root
    if (cb) cb();
}

void DontDestroyOnLoad::AddUniApplication() {
    // The name alone is not enough: a node called "UniApplication" that lacks the component does
    // not count, and a root is still created.
    if (auto* existing = engine::Engine::Get().FindNode("UniApplication");
        existing && existing->GetComponent<UniApplication>())
        return;
    auto* node = engine::Scenode::Create("UniApplication");
    node->AddComponent<UniApplication>();
    engine::DontDestroyOnLoad(node);
}

// Each name here is the text under which the engine knows the component type, so renaming one
// affects whatever looks it up by that text.
void RegisterHostComponentTypes() {
    engine::ComponentTypes::Register<JsBehaviour>("VozIrarozari.JsBehaviour");
    engine::ComponentTypes::Register<UniApplication>("VozIrarozari.UniApplication");
    engine::ComponentTypes::Register<DontDestroyOnLoad>("VozIrarozari.DontDestroyOnLoad");
    engine::ComponentTypes::Register<JsBehaviourClick>("VozIrarozari.JsBehaviourClick");
    engine::ComponentTypes::Register<JsBehaviourDrag>("VozIrarozari.JsBehaviourDrag");
    engine::ComponentTypes::Register<JsActorlet>("VozIrarozari.JsActorlet");
    engine::ComponentTypes::Register<JsDropDown>("VozIrarozari.JsDropDown");
}

}  // namespace VozIrarozari
