#include "app/Scenes.h"

#include "app/StartupScene.h"

namespace cp::app {

void RegisterScenes(engine::Engine& engine) {
  // Start-up: splash, clean-up, configuration, updates; it ends by loading the main scene.
  RegisterStartupScene(engine, kStartupScene);
  // Main scene: empty until the script host's bootstrap is placed here.
  engine.RegisterScene(kMainScene, [](engine::Scene&) {});
}

}  // namespace cp::app
