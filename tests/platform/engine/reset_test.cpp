#include <gtest/gtest.h>

#include "helpers/ProcessState.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scenode.h"

// Without the cloud layer the reset shuts the engine down: the persistent scene goes too.
TEST(ProcessReset, ShutsTheEngineDownPersistentSceneAndAll) {
  auto& engine = cp::engine::Engine::Get();
  engine.DontDestroyOnLoad(cp::engine::Scenode::Create("reset-persistent"));
  cp::engine::Scenode::Create("reset-active");

  cp::testing::ResetProcessState();

  EXPECT_EQ(engine.FindNode("reset-persistent"), nullptr);
  EXPECT_EQ(engine.FindNode("reset-active"), nullptr);
}
