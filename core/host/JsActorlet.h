#pragma once
// Second-generation script-bound component: its own creator export ("CreateJsActorletDelegate"), more hooks,
// and no environment-alive test. A script may add it at run time, set the names and bind it with Init(false).
#include <memory>
#include <optional>
#include <string>

#include "core/binding/Delegate.h"
#include "platform/engine/Component.h"
#include "core/binding/EngineTypes.h"
#include "core/host/ResourceManager.h"

namespace Jaspel {
class JsEnv;
class JSObject;
}  // namespace Jaspel

namespace VozIrarozari {

class JsActorlet : public cp::engine::Component {
public:
    // Binds once; when not called from the wake hook, then runs the wake and enable callbacks.
    void Init(bool initByAwake);
    virtual std::shared_ptr<Jaspel::JSObject> GetJsObject() { return jsObject; }
    ResourceManager* GetResourceManager() const { return &ResourceManager::Instance(); }

    std::optional<std::string> moduleName;
    std::optional<std::string> exportName;
    std::shared_ptr<Jaspel::JSObject> jsObject;
    Jaspel::Action<> jsAwake;
    Jaspel::Action<> jsStart;
    Jaspel::Action<> jsUpdate;
    Jaspel::Action<> jsFixedUpdate;
    Jaspel::Action<> jsOnEnable;
    Jaspel::Action<> jsOnDisable;
    Jaspel::Action<> jsOnDestroy;
    Jaspel::Action<> jsOnRectTransformDimensionsChange;
    Jaspel::Action<> jsOnRenderObject;
    std::shared_ptr<Jaspel::JsEnv> jsEnv;
    bool initialized = false;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;
    void OnRenderObject() override;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::JsActorlet, "VozIrarozari.JsActorlet", cp::engine::Component);
