#pragma once
#include "platform/engine/Engine.h"

namespace cp::app {

// The scene the player loads first.
inline constexpr const char* kStartupScene = "Startup";
// The game's main scene, loaded when the start-up is done.
inline constexpr const char* kMainScene = "AppMain";

// Registers every scene the player knows. The one place to add a scene.
void RegisterScenes(engine::Engine& engine);

}  // namespace cp::app
