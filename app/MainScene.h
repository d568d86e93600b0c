#pragma once
#include <optional>

#include "platform/engine/Engine.h"

namespace cp::app {

// Points the built-in resources at the content folder and the asset catalogue at the game's scripts in it.
// Safe to call more than once.
void SetUpScriptContent();

// The script debugger of the player's one environment: its port (none: off), and whether the game's first
// module waits for a debugger. The environment is then made as the main scene is built, before the game starts.
void SetScriptDebugging(std::optional<int> port, bool waitForDebugger);

// The main scene: a bootstrap object whose component creates the persistent application root, which starts
// the script game.
void BuildMainScene(engine::Scene& scene);

// The developer host's scene; headless, its launch button is pressed once the sub-game's content is ready.
void BuildHostEmulator(engine::Scene& scene);

}  // namespace cp::app
