/*
 * Connects the script callback helpers to the engine's main-thread queue and to the disposal of
 * the live script environment.
 */
#include "core/services/ScriptCallbacks.h"

#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "platform/engine/Engine.h"

namespace VozIrarozari::detail {

bool OnMainThread() { return cp::engine::Engine::Get().IsMainThread(); }
void PostToMain(std::function<void()> fn) { cp::engine::Engine::Get().Post(std::move(fn)); }

void WhenEnvDisposed(std::function<void()> fn) {
  auto& mgr = JsEnvManager::Instance();
  // With no live environment `fn` is discarded, neither run nor kept for a later one.
  if (mgr.IsEnvValid() && mgr.m_jsEnv) mgr.m_jsEnv->AddDisposeHandler(std::move(fn));
}

}  // namespace VozIrarozari::detail
