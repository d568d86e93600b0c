#pragma once
// A scene component bound to a script object: the script class is named by module and export; the script
// creator ("VozIrarozari" "BehaviourDelegateCreator") makes the object and fills the callback fields. Every
// lifecycle hook calls its callback only while the environment is alive. Base of the application root and of
// script-driven UI components.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/Delegate.h"
#include "platform/engine/Component.h"
#include "platform/engine/Scenode.h"
#include "core/binding/EngineTypes.h"
#include "core/host/ResourceManager.h"

namespace Jaspel {
class JsEnv;
class JSObject;
}  // namespace Jaspel

namespace VozIrarozari {

// A named scene object listed on a component for FindUIItem (editor data).
struct Obj2JS {
    std::optional<std::string> name;
    cp::engine::Ref<cp::engine::Scenode> obj;
};

using Obj2JSList = Jaspel::HostList<std::shared_ptr<Obj2JS>>;

class JsBehaviour : public cp::engine::Component {
public:
    JsBehaviour() = default;

    // Binds once: takes the manager's environment and asks the script creator for the object. A missing
    // creator is logged and not retried.
    void Init();
    virtual std::shared_ptr<Jaspel::JSObject> getJSObject() { return mJsObject; }

    // UI event entry, wired to controls with the control's name.
    void OnUIEvent(const std::string& jsFunc);
    void OnDirectUIEvent(const std::string& jsFunc);
    void OnAnimationEventTrigger(const std::string& param);
    // The script's "DirIvuZIV" "writeLog"; the engine log when the script has none.
    void WriteLog(const std::string& content);
    // Calls `callback` once after `time` ms of real time, unless the component is destroyed or the routine
    // stopped first. The handle stops it (the component's StopCoroutine); null when the component is inactive.
    std::shared_ptr<cp::engine::Coroutine> Scheduler(Jaspel::Action<> callback, int time);
    // First listed scene object of that name (exact), or null.
    cp::engine::Scenode* FindUIItem(const std::string& name) const;
    // The script resource service singleton.
    ResourceManager* GetResourceManager() const { return &ResourceManager::Instance(); }

    std::optional<std::string> ModuleName;  // null until named
    std::optional<std::string> ExportName;
    std::shared_ptr<Jaspel::JSObject> mJsObject;
    Jaspel::Action<> m_jsAwake;
    Jaspel::Action<> m_jsStart;
    Jaspel::Action<> m_jsUpdate;
    Jaspel::Action<std::string> m_jsOnUIEvent;
    Jaspel::Action<> m_jsOnEnable;
    Jaspel::Action<> m_jsOnDisable;
    Jaspel::Action<> m_jsOnDestroy;
    Jaspel::Action<std::string> m_jsAnimationEvent;
    // Shared with scripts: what a script writes into the list is what FindUIItem reads.
    std::shared_ptr<Obj2JSList> m_lstObj2JS = std::make_shared<Obj2JSList>();
    std::shared_ptr<Jaspel::JsEnv> m_jsEnv;
    bool m_isInit = false;

    // A copy made by Instantiate is bound again: it carries the module, export and listed objects only.
    std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Calls a hook's callback when it is set and the environment is alive.
    template <class... A>
    void CallIfAlive(const Jaspel::Action<A...>& cb, A... args);

private:
    bool m_envGone = false;  // a callback failed: the environment it was bound in is disposed
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::Obj2JS, "VozIrarozari.Obj2JS");
JASPEL_HOST_LIST(VozIrarozari::Obj2JSList, "System.Collections.Generic.List`1[VozIrarozari.Obj2JS]");
JASPEL_CLASS(VozIrarozari::JsBehaviour, "VozIrarozari.JsBehaviour", cp::engine::Component);
