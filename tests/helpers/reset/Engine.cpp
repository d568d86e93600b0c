// The engine's part of the reset: its scene objects first of all, its own state last.
#include <memory>

#include "helpers/reset/ResetStep.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Permission.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/WorkerPool.h"

namespace cp::testing {
namespace {

void ResetScenes() {
  // Scene objects go first: their destructors may still reach the services below.
  auto& engine = engine::Engine::Get();
  if (!PersistentSceneKept()) {
    engine.Shutdown();
    return;
  }
  // The game-cloud layer keeps its object manager in the persistent scene for the whole process,
  // as on the device: everything else goes, as a scene load would take it.
  for (engine::Scene* scene : engine.Scenes()) {
    if (scene == engine.PersistentScene()) continue;
    const auto roots = scene->Roots();  // a copy: each destroy changes the list
    for (const auto& root : roots) engine.DestroyImmediate(root.get());
  }
}

const ResetStep scenes{ResetRank::Scenes, ResetScenes};

void ResetEngine() {
  auto& engine = engine::Engine::Get();
  engine.Workers().Drain();
  engine.ForgetQuit();
  engine.SetClock(std::make_unique<engine::RealClock>());
  engine::Prefs::Close();
  engine::Input::Reset();
  engine::Permission::Reset();
  engine::SystemInfo::SetGraphics({});
  engine::Application::SetVersion("1.0.0");
  engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
}

const ResetStep state{ResetRank::Engine, ResetEngine};

}  // namespace
}  // namespace cp::testing
