/*
 * Boots the persistent root component and drives it through frames, pause notifications, disposal
 * of the script environment and destruction. The fixture registers two script modules first,
 * because creating the root calls into one of them; each test then adds the bootstrap component
 * and finds the root by its node name. State is observed from two sides: globals kept by the
 * script module, and native callbacks placed directly in the root's fields. The environment
 * belongs to a process-wide manager, so a test can dispose it while the root lives on.
 */
#include <gtest/gtest.h>

#include "core/host/JsEnvManager.h"
#include "core/host/UniApplication.h"
#include "core/services/DeviceInfoManager.h"
#include "env_fixture.h"
#include "platform/engine/Analytics.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"

using cp::engine::Engine;
using cp::engine::LogType;
using VozIrarozari::JsEnvManager;
using VozIrarozari::UniApplication;

namespace {

// The application module: its creator makes a plain object; loading it registers a tick counter.
const char* kAppModule = R"(
globalThis.ticks = 0;
globalThis.created = [];
__kwjsRegisterTickHandler(() => { globalThis.ticks++; });
export function BehaviourDelegateCreator(moduleName, exportName, node) {
    globalThis.created.push(moduleName + ':' + exportName);
    return {};
}
export function CreateJsActorletDelegate(moduleName, exportName, component) { return {}; }
)";

class RootTest : public envtest::EnvTest {
protected:
    void SetUp() override {
        EnvTest::SetUp();
        game.Module("VozIrarozari", kAppModule);
        game.Module("DirIvuZIV", envtest::kLogModule);
    }
    // The condition goes into the script twice, as code and as a quoted literal for the message. A
    // false one throws inside the script, so the failure comes out of Eval and not from a gtest
    // macro.
    void ExpectScript(const std::string& condition) {
        JsEnvManager::Instance().GetJSEnv()->Eval(
            "if (!(" + condition + ")) throw new Error(" + Jaspel::JsStringLiteral("failed: " + condition) + ");",
            "check");
    }
    // Null means that either the node or its component is absent.
    UniApplication* Root() {
        auto* node = Engine::Get().FindNode("UniApplication");
        return node ? node->GetComponent<UniApplication>() : nullptr;
    }
    void Boot() { cp::engine::Scenode::Create("Bootstrap")->AddComponent<VozIrarozari::DontDestroyOnLoad>(); }
};

}  // namespace

TEST_F(RootTest, BootstrapCreatesOnePersistentRootThatTicksOncePerFrame) {
    Boot();
    Boot();  // a second bootstrap: still one root
    auto* root = Root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Node()->GetScene(), Engine::Get().PersistentScene());
    EXPECT_FALSE(cp::engine::Analytics::Enabled());
    EXPECT_FALSE(cp::engine::Analytics::DeviceStatsEnabled());
    EXPECT_FALSE(cp::engine::Analytics::InitializeOnStartup());
    // One creation in spite of two bootstraps: a second would add another entry after a comma.
    ExpectScript("globalThis.created.join() === 'VozIrarozari:JSApplication'");
    // A second registered handler or root would push the count past 3.
    for (int i = 0; i < 3; ++i) Engine::Get().RunFrame();
    ExpectScript("globalThis.ticks === 3");
}

TEST_F(RootTest, DeviceFactsPollRunsEveryNinetiethFrame) {
    using cp::engine::Application;
    using cp::engine::NetworkReachability;
    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    Boot();
    Engine::Get().RunFrame();  // the first frame's update creates the device facts (count 1)
    std::vector<std::pair<int, int>> changes;
    VozIrarozari::DeviceInfoManager::Instance().SetNetworkChangeOb([&](int32_t from, int32_t to) { changes.emplace_back(from, to); });
    Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    // Counts 2 to 89 make 88 frames; with the one above, 89 have run, so the next is the
    // ninetieth.
    for (int i = 2; i < 90; ++i) Engine::Get().RunFrame();
    EXPECT_TRUE(changes.empty());
    Engine::Get().RunFrame();
    // The pair holds network kinds, not reachability values: 1 for the local network, 2 for the
    // carrier.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST_F(RootTest, PauseForwardsWithoutTheAliveTest) {
    Boot();
    auto* root = Root();
    // The engine's pause notification, as the component receives it.
    auto pause = [root](bool paused) { static_cast<cp::engine::Component*>(root)->OnApplicationPause(paused); };
    int background = 0, foreground = 0;
    root->m_jsOnEnterBackground = [&] { ++background; };
    pause(true);
    EXPECT_TRUE(cp::engine::AudioListener::Pause());
    JsEnvManager::Instance().Dispose();
    pause(false);  // no foreground callback: only the audio state changes
    EXPECT_FALSE(cp::engine::AudioListener::Pause());
    root->m_jsOnEnterForeground = [&] { ++foreground; };
    pause(true);
    pause(false);
    // Background fired both before and after the disposal. Foreground was set after the first
    // resume, so it counts just the second.
    EXPECT_EQ(background, 2);
    EXPECT_EQ(foreground, 1);
}

TEST_F(RootTest, AfterDisposalTheRootSkipsOldCallbacksAndTicksTheNewEnvironment) {
    Boot();
    auto* root = Root();
    int updates = 0;
    root->m_jsUpdate = [&] { ++updates; };
    Engine::Get().RunFrame();
    EXPECT_EQ(updates, 1);
    auto old = JsEnvManager::Instance().GetJSEnv();
    JsEnvManager::Instance().Dispose();
    // Cleared here so that the final log check covers the frames after the disposal.
    log.Clear();
    Engine::Get().RunFrame();
    Engine::Get().RunFrame();
    EXPECT_EQ(updates, 1);
    // Reads the field, not the getter, to see what the two frames themselves left there.
    auto fresh = JsEnvManager::Instance().m_jsEnv;
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(fresh->IsDisposed());
    EXPECT_FALSE(log.Contains(LogType::Exception, "JsEnv had disposed!"));
}

TEST_F(RootTest, DestroyClearsTheCallbacks) {
    Boot();
    // Keeps the component's memory while the engine destroys it.
    auto root = std::static_pointer_cast<UniApplication>(Root()->shared_from_this());
    int destroyed = 0;
    root->m_jsOnDestroy = [&] { ++destroyed; };
    root->m_jsOnEnterBackground = [] {};
    Engine::Get().DestroyImmediate(root.get());
    EXPECT_EQ(destroyed, 1);
    // Reading these after the destruction is valid because the shared pointer above still owns the
    // component.
    EXPECT_FALSE(root->m_jsOnDestroy);
    EXPECT_FALSE(root->m_jsOnEnterBackground);
    EXPECT_FALSE(root->mJsObject);
}
