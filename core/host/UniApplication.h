#pragma once
// The application root: a script-bound component on the persistent object "UniApplication", bound to
// "VozIrarozari" "JSApplication". Its first wake creates the environment; every frame it runs the script's
// update hook, ticks the environment and feeds the device-facts poll; it forwards pause and resume.
#include "core/host/JsBehaviour.h"

namespace VozIrarozari {

class UniApplication : public JsBehaviour {
public:
    UniApplication();

    static bool IsFocused();
    static bool IsMobile();
    static bool IsPlaying();
    // Run every frame after the environment's tick; the device-facts service installs its poll here (the
    // services stand above the host, so the host cannot call them by name).
    static inline void (*FramePoll)() = nullptr;

    Jaspel::Action<> m_jsOnEnterBackground;
    Jaspel::Action<> m_jsOnEnterForeground;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
};

// Bootstrap placed in a scene: when it wakes it creates the persistent root, unless one exists already (a
// second bootstrap or a reload of its scene must not make a second root that ticks the environment again).
class DontDestroyOnLoad : public cp::engine::Component {
public:
    void AddUniApplication();
    void AddDebugAutoDriver() {}

protected:
    void Awake() override { AddUniApplication(); }
};

class UniApplicationHelper {
public:
    static void OnRuntimeMethodLoad() {}
};

// Registers the host's components with the engine by their script-visible type names.
void RegisterHostComponentTypes();

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::UniApplication, "VozIrarozari.UniApplication", VozIrarozari::JsBehaviour);
JASPEL_CLASS(VozIrarozari::UniApplicationHelper, "VozIrarozari.UniApplicationHelper");
