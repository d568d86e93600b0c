#include "app/MainScene.h"

#include <filesystem>

#include "app/ListDemo.h"
#include "bindings/Wrappers.h"
#include "cloud/crypt/CryptAssetBundleProvider.h"
#include "core/host/DevHost.h"
#include "core/host/UniApplication.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/Catalogue.h"
#include "platform/assets/Fetchables.h"
#include "platform/engine/Application.h"
#include "ui/ScriptShapes.h"
#include "account/PravikScriptTypes.h"
#include "account/VelkScriptTypes.h"
#include "account/LaunchArguments.h"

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
    Nubrex::Pravik::InstallScriptShapes();
    Velk::InstallScriptShapes();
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
    BuildListDemo();
    engine::Scenode::Create("LaunchArgumentReceiver")->AddComponent<LaunchArgumentReceiver>();
}

namespace {
// Headless, nobody presses the test host's launch button: this does, once the content is ready.
class HeadlessLaunch : public engine::Component {
public:
    void Update() override {
        auto hot = std::dynamic_pointer_cast<VozIrarozari::DefaultHotPublishComponent>(
            VozIrarozari::DefaultCardPlexaLauncher::Instance().HotComponent);
        if (pressed_ || !hot || !hot->HostReady || !hot->JSCodeReady) return;
        pressed_ = true;
        if (auto* node = engine::Engine::Get().FindNode("LaunchButton"))
            if (auto* button = node->GetComponent<ui::Button>()) button->Click();
    }

private:
    bool pressed_ = false;
};
}  // namespace

void BuildHostEmulator(engine::Scene& scene) {
    SetUpScriptContent();
    VozIrarozari::BuildHostEmulatorScene(scene);
    engine::Scenode::Create("HeadlessLaunch")->AddComponent<HeadlessLaunch>();
}

}  // namespace cp::app
