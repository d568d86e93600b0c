#include "app/Scenes.h"

#include "app/MainScene.h"

namespace cp::app {

void RegisterScenes(engine::Engine& engine) {
  // Start-up: for now it goes straight on to the main scene.
  engine.RegisterScene(kStartupScene, [&engine](engine::Scene&) { engine.LoadScene(kMainScene); });
  // Main scene: the script host's bootstrap.
  engine.RegisterScene(kMainScene, BuildMainScene);
}

}  // namespace cp::app
