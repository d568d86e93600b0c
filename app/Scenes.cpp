#include "app/Scenes.h"

#include "app/MainScene.h"
#include "app/StartupScene.h"
#include "core/host/DevHost.h"

namespace cp::app {

void RegisterScenes(engine::Engine& engine) {
  // Start-up: splash, clean-up, configuration, updates; it ends by loading the main scene.
  RegisterStartupScene(engine, kStartupScene);
  // Main scene: the script host's bootstrap.
  engine.RegisterScene(kMainScene, BuildMainScene);
  // Developer host: plays the hosting app and launches the game as a sub-game.
  engine.RegisterScene(VozIrarozari::kHostEmulatorScene, BuildHostEmulator);
}

}  // namespace cp::app
