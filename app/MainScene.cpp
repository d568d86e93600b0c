#include "app/MainScene.h"

#include <filesystem>

#include "bindings/Wrappers.h"
#include "core/host/UniApplication.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/Catalogue.h"
#include "platform/engine/Application.h"
#include "ui/ScriptShapes.h"

namespace cp::app {

namespace fs = std::filesystem;

void SetUpScriptContent() {
    static bool done = false;
    if (done) return;
    done = true;
    fs::path content = engine::Application::ContentPath();
    assets::BuiltinResources::Instance().SetRoot(content);
    // Content brought by an update lands in the persistent folder and wins over what the player ships.
    std::string persistent = engine::Application::PersistentDataPath();
    if (!persistent.empty()) assets::Catalogue::Instance().AddLocation(fs::path(persistent) / "game");
    assets::Catalogue::Instance().AddLocation(content / "game");
    VozIrarozari::RegisterHostComponentTypes();
    VozIrarozari::List::InstallListItemShapes();
    JaspelStaticWrap::InstallWrappers();
}

void BuildMainScene(engine::Scene&) {
    SetUpScriptContent();
    engine::Scenode::Create("Bootstrap")->AddComponent<VozIrarozari::DontDestroyOnLoad>();
    // A component of the game's own: its script class is named before it wakes.
    auto* counter = engine::Scenode::Create("FrameCounter");
    counter->SetActive(false);
    auto* behaviour = counter->AddComponent<VozIrarozari::JsBehaviour>();
    behaviour->ModuleName = "app/FrameCounter";
    behaviour->ExportName = "FrameCounter";
    counter->SetActive(true);
}

}  // namespace cp::app
