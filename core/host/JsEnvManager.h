#pragma once
// Owner of the one script environment: creates it on first need, hands it out, ticks, disposes and resets it,
// and carries the environment-alive flag that late callbacks into scripts test. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/host/JsEnv.h"
#include "core/host/JsLoader.h"
#include "core/host/Singleton.h"

namespace VozIrarozari {

// Hook run with each new environment before it counts as alive.
// A delegate, so scripts can set it through the static wrapper.
using JsEnvCreateCallback = Jaspel::Action<std::shared_ptr<Jaspel::JsEnv>>;

class JsEnvManager : public Singleton<JsEnvManager> {
public:
    // Creates the environment once; does nothing while the flag is set. Creation failures propagate and leave
    // no environment behind, so the next GetJSEnv tries again.
    void Init(int debugPort, const std::optional<std::string>& debugRoot);
    // The environment, created with Init(-1, the development source folder or none) when the flag is clear.
    std::shared_ptr<Jaspel::JsEnv> GetJSEnv();
    bool IsEnvValid() const { return m_init; }
    void Tick();
    void Dispose();
    // Hot reload: Dispose, Init with the stored port and root, then Eval of each chunk in order. Never throws;
    // what it swallows is logged.
    void ResetJSEnv(const std::optional<std::vector<std::string>>& reloadChunks);
    // Runs the module TrimExt(module) + ".mjs" when an environment exists.
    void Eval(const std::string& module);
    // The export of module TrimExt(modulename) as a script object; an empty argument is logged and gives null
    // without creating the environment.
    static std::shared_ptr<Jaspel::JSObject> CSImport(const std::optional<std::string>& modulename,
                                                      const std::optional<std::string>& exportee);
    std::shared_ptr<JsLoader> GetJsLoader() const { return m_jsLoader; }
    // Marks the app launched (never cleared): the framework's log sink then writes to the script's log.
    void SetAppLaunch();
    bool IsAppLaunch() const { return bLaunched; }
    static std::string TrimExt(const std::string& path) { return JsLoader::TrimExt(path); }

    static inline JsEnvCreateCallback OnJsEnvCreate;
    // Registers the shapes whose types live above the core (the recycling list's item record); installed by
    // the UI library, called in its place among the shapes of every new environment.
    static inline std::function<void(Jaspel::JsEnv&)> ListItemShapes;
    // The same for the account layer's result records, installed by it; called after every other shape.
    static inline std::function<void(Jaspel::JsEnv&)> AccountShapes;
    // The update layer's (the former update bridge's version callback).
    static inline std::function<void(Jaspel::JsEnv&)> UpdateShapes;

    int m_debugPort = -1;
    std::optional<std::string> m_debugRoot;
    std::shared_ptr<JsLoader> m_jsLoader;
    std::shared_ptr<Jaspel::JsEnv> m_jsEnv;
    bool bLaunched = false;
    bool m_init = false;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::Singleton<VozIrarozari::JsEnvManager>, "VozIrarozari.Singleton`1[VozIrarozari.JsEnvManager]");
JASPEL_CLASS(VozIrarozari::JsEnvManager, "VozIrarozari.JsEnvManager", VozIrarozari::Singleton<VozIrarozari::JsEnvManager>);
