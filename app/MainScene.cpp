#include "app/MainScene.h"

#include <filesystem>

#include "bindings/Wrappers.h"
#include "cloud/crypt/CryptAssetBundleProvider.h"
#include "core/host/UniApplication.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/Catalogue.h"
#include "platform/assets/Fetchables.h"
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
    // Bundles listed by a content folder's index are loaded through their providers; their assets come first.
    engine::Scenode::Create("CryptFetchableInitializer")
        ->AddComponent<ResourceManagement::ResourceProviders::CryptFetchableInitializer>();
    std::error_code ec;
    for (const auto& folder : assets::Catalogue::Instance().Locations())
        if (fs::is_regular_file(folder / "catalog.json", ec))
            assets::Fetchables::LoadContentIndex((folder / "catalog.json").string());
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
