/*
 * Ties background work to the script environment it began in, and turns a path named by a script
 * into a file beneath the app's own folders.
 */
#include "core/services/ScriptWork.h"

#include "core/host/JsEnvManager.h"
#include "platform/assets/SafePath.h"
#include "platform/engine/Application.h"

namespace VozIrarozari {

namespace fs = std::filesystem;

EnvTicket EnvTicket::Current() {
    EnvTicket t;
    t.env_ = JsEnvManager::Instance().m_jsEnv;
    return t;
}

bool EnvTicket::IsCurrent() const {
    JsEnvManager& mgr = JsEnvManager::Instance();
    // Must precede the comparison: an expired ticket locks to null, which would equal a null
    // m_jsEnv.
    if (!mgr.IsEnvValid() || !mgr.m_jsEnv) return false;
    return env_.lock() == mgr.m_jsEnv;
}

std::optional<fs::path> ResolveScriptFile(const std::string& path) {
    using cp::engine::Application;
    const fs::path p(path);
    if (!p.is_absolute()) return cp::assets::ResolveBeneath(Application::PersistentDataPath(), path);
    for (const std::string& root : {Application::PersistentDataPath(), Application::TemporaryCachePath()}) {
        if (root.empty()) continue;
        const fs::path rel = p.lexically_normal().lexically_relative(fs::path(root).lexically_normal());
        // Under root /a/b, /a/x becomes ../x and is skipped, while /a/b/c.txt becomes c.txt.
        if (rel.empty() || *rel.begin() == "..") continue;
        if (auto r = cp::assets::ResolveBeneath(root, rel.string())) return r;
    }
    return std::nullopt;
}

}  // namespace VozIrarozari
