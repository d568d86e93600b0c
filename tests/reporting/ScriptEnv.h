// The game's script environment over the built-in content, as the reporting programs' script tests use it.
#pragma once

#include <memory>
#include <string>

#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/engine/Engine.h"

namespace reportingtest {

inline std::shared_ptr<Jaspel::JsEnv> Env() {
  (void)cp::engine::Engine::Get();
  cp::assets::BuiltinResources::Instance().SetRoot(std::string(CP_SOURCE_DIR) + "/content");
  return VozIrarozari::JsEnvManager::Instance().GetJSEnv();
}

}  // namespace reportingtest
