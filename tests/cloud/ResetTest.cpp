#include <gtest/gtest.h>

#include "helpers/ProcessState.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scenode.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_reset_test {

// With the cloud layer linked, the reset keeps the persistent scene (its object manager lives there for the whole
// process) and clears the others, where an engine-only program shuts the engine down.
TEST(ProcessReset, KeepsThePersistentSceneAndClearsTheOthers) {
  auto& engine = cp::engine::Engine::Get();
  cp::engine::Scenode* kept = cp::engine::Scenode::Create("reset-kept");
  engine.DontDestroyOnLoad(kept);
  cp::engine::Scenode::Create("reset-dropped");

  cp::testing::ResetProcessState();

  EXPECT_EQ(engine.FindNode("reset-kept"), kept);
  EXPECT_EQ(engine.FindNode("reset-dropped"), nullptr);
  engine.DestroyImmediate(kept);  // the next tests start without it
}

}  // namespace cloud_reset_test
