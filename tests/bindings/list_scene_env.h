#pragma once
// The wrapped environment with the canonical list scene (tests/helpers/ListFixture.h), on a virtual clock, with
// the list item callback shapes registered and the script helpers `err(f)` (the first line of the error f
// throws, or 'no error') and `L(name)` (a list type's script class).
#include <initializer_list>
#include <memory>
#include <utility>

#include "bindings/wrapped_env.h"
#include "core/host/JsEnvManager.h"
#include "helpers/ListFixture.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Tween.h"
#include "ui/List/GridLoopItem.h"

namespace Jaspel::testing {

class ListSceneEnvTest : public WrappedEnvTest {
public:
    void SetUp() override {
        WrappedEnvTest::SetUp();
        if (!isolate) return;
        cp::engine::Engine::Get().SetClock(std::make_unique<cp::engine::VirtualClock>(30));
        env->Delegates().RegisterAction<std::shared_ptr<VozIrarozari::List::GridLoopItem>, int32_t, int32_t>();
        env->Delegates().RegisterAction<int32_t, std::shared_ptr<VozIrarozari::List::GridLoopItem>>();
        scene = std::make_shared<cp::testing::ListScene>(cp::testing::ListScene::Make());
        Run("globalThis.err = (f) => { try { f(); return 'no error'; } catch (e) { return e.message.split('\\n')[0]; } };"
            "globalThis.L = (n) => type('VozIrarozari.List.' + n);");
    }
    // The scene goes with the test: a list left running would call the next test's callbacks.
    void TearDown() override {
        VozIrarozari::JsEnvManager::Instance().m_init = false;
        cp::engine::Tweens::KillAll();
        if (scene) cp::engine::Engine::Get().DestroyImmediate(scene->root);
        WrappedEnvTest::TearDown();
    }
    void Table(std::initializer_list<std::pair<const char*, const char*>> cases) {
        for (auto [code, want] : cases) EXPECT_EQ(Block(code), want) << code;
    }
    std::shared_ptr<cp::testing::ListScene> scene;
};

}  // namespace Jaspel::testing
