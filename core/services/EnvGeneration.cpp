/*
 * Remembers the manager's environment through a weak reference, which does not keep it alive, and
 * later compares identity, so a replacement never matches.
 */
#include "core/services/EnvGeneration.h"

#include "core/host/JsEnvManager.h"

namespace VozIrarozari {

EnvGeneration EnvGeneration::Current() {
    EnvGeneration g;
    auto& mgr = JsEnvManager::Instance();
    if (mgr.IsEnvValid()) g.env_ = mgr.m_jsEnv;
    return g;
}

bool EnvGeneration::Alive() const {
    auto env = env_.lock();
    auto& mgr = JsEnvManager::Instance();
    return env && !env->IsDisposed() && mgr.IsEnvValid() && mgr.m_jsEnv == env;
}

}  // namespace VozIrarozari
