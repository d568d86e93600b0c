/*
 * Builds small node trees, calls the static ScenodeExt helpers on them and checks the layers,
 * parents, transforms and lookups that result. A node made without a parent is the root of its own
 * tree, so the tests can state absolute values. The one piece of shared state is the current event
 * system, which the top-of-screen test installs and removes itself. The last test checks the text
 * a Profiler reports.
 */
#include <gtest/gtest.h>

#include "core/host/Profiler.h"
#include "core/host/ScenodeExt.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EventSystem.h"

using Quenfor::Framework::Base::ScenodeExt;
using namespace cp::engine;

TEST(BaseScenodeExt, SetChildLayerChangesOnlyLeavesAndSetLayerTheSubtree) {
  auto* parent = Scenode::Create("p");
  auto* child = Scenode::Create("c", parent);
  auto* grandchild = Scenode::Create("g", child);
  // The child has a child of its own, so it is no leaf and keeps layer 0; the grandchild alone
  // takes 5.
  ScenodeExt::SetChildLayer(parent, 5);
  EXPECT_EQ(parent->Layer(), 0);
  EXPECT_EQ(child->Layer(), 0);
  EXPECT_EQ(grandchild->Layer(), 5);
  ScenodeExt::SetLayer(parent, 3, true);
  EXPECT_EQ(parent->Layer(), 3);
  EXPECT_EQ(grandchild->Layer(), 3);
  // Without the recursive flag the call stops at the child, so the grandchild keeps the 3 from the
  // subtree call.
  ScenodeExt::SetLayer(child, 9, false);
  EXPECT_EQ(grandchild->Layer(), 3);
}

TEST(BaseScenodeExt, EnsureChildFindsByPathOrCreatesADirectChild) {
  auto* root = Scenode::Create("root");
  auto* b = Scenode::Create("b", Scenode::Create("a", root));
  EXPECT_EQ(ScenodeExt::EnsureChild(root, "a/b"), b);
  auto* made = ScenodeExt::EnsureChild(root, "fresh");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Parent(), root);
  EXPECT_EQ(made->Name(), "fresh");
  EXPECT_EQ(ScenodeExt::EnsureChild(static_cast<Scenode*>(nullptr), "x"), nullptr);
}

TEST(BaseScenodeExt, RectEnsureChildStretchesOverItsParentAndRefusesPlainNodes) {
  auto* canvas = Scenode::Create("canvas")->AddComponent<RectTransform>();
  canvas->SetSizeDelta({200, 100});
  Scenode::Create("plain", canvas->Node());
  EXPECT_EQ(ScenodeExt::EnsureChild(canvas, "plain"), nullptr);
  auto* panel = ScenodeExt::EnsureChild(canvas, "panel");
  ASSERT_NE(panel, nullptr);
  Rect r = panel->GetRect();
  EXPECT_EQ(r, (Rect{0, 0, 200, 100}));
  Vector3 corners[4];
  panel->GetWorldCorners(corners);
  EXPECT_EQ(corners[0], (Vector3{-100, -50, 0}));  // the canvas pivot is its centre
  EXPECT_EQ(corners[2], (Vector3{100, 50, 0}));
}

TEST(BaseScenodeExt, AddToParentResetsLocalAndDelAllChildDestroysAtFrameEnd) {
  auto* parent = Scenode::Create("parent");
  auto* go = Scenode::Create("go");
  // Values other than the defaults, so that the reset to position 0 and scale 1 can be seen.
  go->SetLocalPosition({1, 2, 3});
  go->SetLocalScale({2, 2, 2});
  ScenodeExt::AddToParent(go, parent);
  EXPECT_EQ(go->Parent(), parent);
  EXPECT_EQ(go->LocalPosition(), (Vector3{}));
  EXPECT_EQ(go->LocalScale(), (Vector3{1, 1, 1}));
  Scenode::Create("second", parent);
  ScenodeExt::DelAllChild(parent);
  // Both go and second still count as children until the frame has run.
  EXPECT_EQ(parent->ChildCount(), 2);
  Engine::Get().RunFrame();
  EXPECT_EQ(parent->ChildCount(), 0);
}

TEST(BaseScenodeExt, FirstChildByNameOrPart) {
  auto* go = Scenode::Create("go");
  // Created before the exact match, so the part search meets it first while the full-name search
  // has to pass over it.
  Scenode::Create("item_1", go);
  auto* exact = Scenode::Create("item", go);
  EXPECT_EQ(ScenodeExt::FindFirstChildWithName(go, "item"), exact);
  EXPECT_EQ(ScenodeExt::FindFirstChildWithPartName(go, "item")->Name(), "item_1");
  EXPECT_EQ(ScenodeExt::FindFirstChildTransWithPartName(go, "zzz"), nullptr);
}

namespace {
struct FixedHits : EventSystem {
  std::vector<RaycastResult> hits;
  Vector2 asked{-1, -1};
  std::vector<RaycastResult> RaycastAll(Vector2 p) override {
    asked = p;
    return hits;
  }
};
}  // namespace

TEST(BaseScenodeExt, IsTopInScreen) {
  auto* go = Scenode::Create("button");
  go->SetLocalPosition({30, 40, 0});
  auto* label = Scenode::Create("label", go);
  auto* cover = Scenode::Create("cover");
  EXPECT_TRUE(ScenodeExt::IsTopInScreen(go, nullptr));  // no event system
  FixedHits events;
  EventSystem::SetCurrent(&events);
  EXPECT_TRUE(ScenodeExt::IsTopInScreen(go, nullptr));  // no hit
  EXPECT_EQ(events.asked, (Vector2{30, 40}));
  // The label is a child of the button, and a hit on a descendant counts as a hit on the node.
  events.hits = {{Ref<Scenode>(label), 0}};
  EXPECT_TRUE(ScenodeExt::IsTopInScreen(go, nullptr));
  // The first hit decides: the cover is outside the button's subtree, so finding go in second
  // place does not help.
  events.hits = {{Ref<Scenode>(cover), 0}, {Ref<Scenode>(go), 1}};
  EXPECT_FALSE(ScenodeExt::IsTopInScreen(go, nullptr));
  events.hits = {{Ref<Scenode>(), 0}};
  EXPECT_TRUE(ScenodeExt::IsTopInScreen(go, nullptr));
  // events is a local, so the current pointer must be cleared before it goes out of scope.
  EventSystem::SetCurrent(nullptr);
}

TEST(BaseProfiler, LineNamesTheSectionAndMilliseconds) {
  Framework::Profile::Profiler p("load");
  std::string line = p.Line();
  EXPECT_EQ(line.rfind("load took: ", 0), 0u);
  EXPECT_EQ(line.substr(line.size() - 3), " ms");
}
