#include "app/MainScene.h"
#include "app/MainScreen.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <utility>

#include "app/ListDemo.h"
#include "app/ScriptWatchdog.h"
#include "bindings/Wrappers.h"
#include "cloud/crypt/CryptAssetBundleProvider.h"
#include "cloud/update/QuadrinYandleMobile.h"
#include "core/host/DevHost.h"
#include "core/host/JsEnvManager.h"
#include "core/host/JsLoader.h"
#include "core/host/UniApplication.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/Catalogue.h"
#include "platform/assets/Fetchables.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "ui/ScriptShapes.h"
#include "account/PravikScriptTypes.h"
#include "platform/engine/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputModule.h"
#include "ui/Interaction/PointerRelays.h"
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
    VozIrarozari::RegisterInteractionComponentTypes();
    Velk::InstallScriptShapes();
    Quadrin::YandleMobile::InstallScriptShapes();
    JaspelStaticWrap::InstallWrappers();
}

namespace {
// The scene's input: the event system that turns input into pointer events, and a button at the bottom of the
// screen, above the main screen's picture, whose clicks the game listens to.
void BuildMainUi() {
    engine::Scenode::Create("EventSystem")->AddComponent<ui::UIEventSystem>();
    auto* canvas = engine::Scenode::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<ui::Canvas>();
    auto* button = engine::Scenode::Create("TapButton", canvas);
    auto* rect = button->AddComponent<engine::RectTransform>();
    rect->SetAnchorMin({0.5f, 0});
    rect->SetAnchorMax({0.5f, 0});
    rect->SetSizeDelta({240, 64});
    rect->SetAnchoredPosition({0, 56});
    button->AddComponent<ui::Image>()->color(engine::Color{0.85f, 0.68f, 0.25f, 1});
    button->AddComponent<ui::Button>();
    button->AddComponent<VozIrarozari::UIClickBehaviour>();
}

std::optional<int> gDebugPort;
bool gWaitDebugger = false;

// Makes the environment with its inspector before the root wakes (which would make one without), and waits
// there for a debugger when asked: its breakpoints are set before the game's first module runs.
void StartScriptDebugging() {
    if (!gDebugPort) return;
    auto& manager = VozIrarozari::JsEnvManager::Instance();
    manager.Init(*gDebugPort, VozIrarozari::JsLoader::DevelopmentSourceFolder());
    auto env = manager.GetJSEnv();
    if (!env->HasInspector()) {
        engine::EngineLog::Error("script debugger: no inspector on port " + std::to_string(*gDebugPort) +
                                 ", the game runs without one");
        return;
    }
    if (!std::exchange(gWaitDebugger, false)) return;
    engine::EngineLog::Info("script debugger: waiting for a debugger to attach and say to run");
    auto attached = env->WaitDebuggerAsync();
    // The frames stand still meanwhile, and the run's time limit with them; a signal still ends the player.
    ScriptWatchdog::EnginePaused(true);
    try {
        while (attached.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
               !engine::Engine::Get().QuitRequested())
            env->Tick();
    } catch (const std::exception& e) {
        ScriptWatchdog::EnginePaused(false);
        engine::EngineLog::Error(std::string("script debugger: waiting failed: ") + e.what());
        return;
    }
    ScriptWatchdog::EnginePaused(false);
    if (attached.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        engine::EngineLog::Info("script debugger: attached, the game starts");
}

}  // namespace

void SetScriptDebugging(std::optional<int> port, bool waitForDebugger) {
    gDebugPort = port;
    gWaitDebugger = waitForDebugger && port;
}

void BuildMainScene(engine::Scene&) {
    SetUpScriptContent();
    StartScriptDebugging();
    engine::Scenode::Create("Bootstrap")->AddComponent<VozIrarozari::DontDestroyOnLoad>();
    // A component of the game's own: its script class is named before it wakes.
    auto* counter = engine::Scenode::Create("FrameCounter");
    counter->SetActive(false);
    auto* behaviour = counter->AddComponent<VozIrarozari::JsBehaviour>();
    behaviour->ModuleName = "app/FrameCounter";
    behaviour->ExportName = "FrameCounter";
    counter->SetActive(true);
    BuildMainScreen();
    BuildListDemo();
    BuildMainUi();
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
    StartScriptDebugging();
    VozIrarozari::BuildHostEmulatorScene(scene);
    engine::Scenode::Create("HeadlessLaunch")->AddComponent<HeadlessLaunch>();
}

}  // namespace cp::app
