#include "app/Scenes.h"

namespace cp::app {

void RegisterScenes(engine::Engine& engine) {
  // Start-up: for now it goes straight on to the main scene.
  engine.RegisterScene(kStartupScene, [&engine](engine::Scene&) { engine.LoadScene(kMainScene); });
  // Main scene: empty until the script host's bootstrap is placed here.
  engine.RegisterScene(kMainScene, [](engine::Scene&) {});
}

}  // namespace cp::app
