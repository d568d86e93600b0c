#pragma once
#include "platform/engine/Engine.h"

namespace cp::app {

// Points the built-in resources at the content folder and the asset catalogue at the game's scripts in it.
// Safe to call more than once.
void SetUpScriptContent();

// The main scene: a bootstrap object whose component creates the persistent application root, which starts
// the script game.
void BuildMainScene(engine::Scene& scene);

// The developer host's scene; headless, its launch button is pressed once the sub-game's content is ready.
void BuildHostEmulator(engine::Scene& scene);

}  // namespace cp::app
