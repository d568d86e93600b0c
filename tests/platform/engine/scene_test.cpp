/*
 * These tests cover scene loading and engine shutdown through the single shared engine. A scene is
 * registered by name with a function that builds its nodes, a load is requested, and RunFrame
 * carries it out. Held activation, unknown names, additive loads and shutdown are each checked by
 * what the engine can still find afterwards.
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using namespace cp::engine;

namespace {
struct Quitter : Component {
  int* quits;
  void OnApplicationQuit() override { ++*quits; }
};
}  // namespace

TEST(SceneLoad, AsyncLoadWaitsForActivationAndReportsProgress) {
  auto& e = Engine::Get();
  e.SetClock(std::make_unique<VirtualClock>());
  e.RegisterScene("Level", [](Scene&) { Scenode::Create("level-root"); });
  auto op = e.LoadSceneAsync("Level");
  ASSERT_TRUE(op);
  op->SetAllowSceneActivation(false);
  int completed = 0;
  // IsDone adds 1 only if the operation already counts as done when the callback runs, so a total
  // of 1 proves both one call and the right moment.
  op->OnCompleted([&](AsyncOperation& o) { completed += o.IsDone(); });
  for (int i = 0; i < 3; ++i) e.RunFrame();
  // With activation held back, progress stays at 0.9 however many frames run, and the scene's
  // nodes are not built.
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(e.FindNode("level-root"), nullptr);
  op->SetAllowSceneActivation(true);
  e.RunFrame();
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(e.ActiveScene()->Name(), "Level");
  ASSERT_NE(e.FindNode("level-root"), nullptr);
  int late = 0;
  op->OnCompleted([&](AsyncOperation&) { ++late; });  // added after the end: runs at once
  EXPECT_EQ(late, 1);
}

TEST(SceneLoad, UnknownSceneIsAnErrorAndNothingChanges) {
  LogCapture log;
  auto& e = Engine::Get();
  Scene* before = e.ActiveScene();
  e.LoadScene("Nope");
  EXPECT_EQ(e.LoadSceneAsync("Nope"), nullptr);
  e.RunFrame();
  EXPECT_EQ(e.ActiveScene(), before);
  // One error comes from each of the two refused loads.
  EXPECT_EQ(log.Count(LogType::Error), 2u);
}

TEST(SceneLoad, AdditiveLoadKeepsTheActiveSceneAndItsObjects) {
  auto& e = Engine::Get();
  e.RegisterScene("Overlay", [](Scene&) { Scenode::Create("overlay-root"); });
  auto* mine = Scenode::Create("mine");
  Scene* active = e.ActiveScene();
  e.LoadScene("Overlay", LoadSceneMode::Additive);
  e.RunFrame();
  EXPECT_EQ(e.ActiveScene(), active);
  EXPECT_EQ(e.FindNode("mine"), mine);
  EXPECT_EQ(e.FindNode("overlay-root")->GetScene()->Name(), "Overlay");
}

TEST(SceneLoad, ShutdownSendsQuitThenDestroysEverything) {
  auto& e = Engine::Get();
  int quits = 0;
  auto* q = Scenode::Create("q")->AddComponent<Quitter>();
  q->quits = &quits;
  auto* p = Scenode::Create("p")->AddComponent<Quitter>();
  p->quits = &quits;
  // Surviving scene loads does not exempt a node from shutdown: it still gets the quit call, and
  // its Ref turns empty.
  DontDestroyOnLoad(p->Node());
  Ref<Component> ref(p);
  e.Shutdown();
  EXPECT_EQ(quits, 2);
  EXPECT_FALSE(ref);
}
