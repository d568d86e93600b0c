#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "helpers/ListFixture.h"
#include "platform/engine/CanvasUpdate.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

using namespace cp::engine;
using cp::testing::ListScene;

namespace {

class SizeProbe : public Component {
 public:
  int changes = 0;
  int childrenAtAwake = -1;
  void Awake() override { childrenAtAwake = Node()->ChildCount(); }
  void OnRectTransformDimensionsChange() override { ++changes; }
};

TEST(UiRect, AnchoredAndLocalPositionFollowEachOther) {
  auto s = ListScene::Make();
  // Content pinned to the viewport's top-left: the anchor reference is (-200, 300) in the view.
  EXPECT_EQ(s.content->Node()->LocalPosition(), (Vector3{0, 0, 0}));  // viewport pivot is its top-left
  s.content->SetAnchoredPosition({0, 250});
  EXPECT_EQ(s.content->Node()->LocalPosition(), (Vector3{0, 250, 0}));
  s.content->Node()->SetLocalPosition({10, 100, 0});
  EXPECT_EQ(s.content->AnchoredPosition(), (Vector2{10, 100}));
  // Changing the anchors keeps the anchored position and moves the node.
  s.cell->SetAnchorMin({1, 1});
  s.cell->SetAnchorMax({1, 1});
  EXPECT_EQ(s.cell->AnchoredPosition(), (Vector2{50, -50}));
  EXPECT_EQ(s.cell->Node()->LocalPosition(), (Vector3{450, -50, 0}));
  Vector3 c[4];
  s.view->GetWorldCorners(c);
  EXPECT_EQ(c[0], (Vector3{-200, -300, 0}));
  EXPECT_EQ(c[2], (Vector3{200, 300, 0}));
}

TEST(UiRect, ParentResizePlacesChildrenAndReportsSizesAfterTheSetter) {
  auto s = ListScene::Make();
  CanvasUpdate::Perform();
  auto* vp = s.viewport->Node()->AddComponent<SizeProbe>();
  auto* cell = s.cell->Node()->AddComponent<SizeProbe>();
  s.view->SetSizeDelta({500, 700});
  // The stretched viewport took the new size, but nobody heard of it inside the setter.
  EXPECT_EQ(s.viewport->Size(), (Vector2{500, 700}));
  EXPECT_EQ(vp->changes, 0);
  s.view->SetSizeDelta({500, 600});
  CanvasUpdate::Perform();
  EXPECT_EQ(vp->changes, 1);    // twice changed, once reported
  EXPECT_EQ(cell->changes, 0);  // a fixed-size child keeps its size
  EXPECT_EQ(s.viewport->Node()->LocalPosition(), (Vector3{-250, 300, 0}));
}

TEST(UiRect, InstantiateCopiesTheTreeAndWakesItWhole) {
  auto s = ListScene::Make();
  ComponentTypes::Register<SizeProbe>("SizeProbe");
  Scenode::Create("Label", s.cell->Node())->SetActive(false);
  s.cell->Node()->AddComponent<SizeProbe>()->changes = 5;
  Scenode* copy = Scenode::Instantiate(s.cell->Node(), s.content->Node(), true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "Cell");
  EXPECT_EQ(copy->Position(), s.cell->Node()->Position());
  auto* rt = copy->GetComponent<RectTransform>();
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->Size(), (Vector2{100, 100}));
  // A registered component without its own copy rule arrives fresh, and wakes after the subtree exists.
  auto* probe = copy->GetComponent<SizeProbe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->changes, 0);
  EXPECT_EQ(probe->childrenAtAwake, 1);
  ASSERT_EQ(copy->ChildCount(), 1);
  EXPECT_FALSE(copy->GetChild(0)->ActiveSelf());
  EXPECT_EQ(Scenode::Instantiate(nullptr, nullptr), nullptr);
}

TEST(UiRect, InstantiatedReferencesPointIntoTheCopy) {
  auto s = ListScene::Make();
  auto* image = s.cell->Node()->AddComponent<cp::ui::Image>();
  image->SetSprite(std::make_shared<cp::ui::Sprite>());
  auto* outside = ListScene::Rect(nullptr, "Elsewhere", {10, 10});
  s.scroll->viewport = outside;
  Scenode* view = Scenode::Instantiate(s.view->Node(), s.root);
  auto* scroll = view->GetComponent<cp::ui::ScrollRect>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_NE(scroll->content, s.content);
  EXPECT_EQ(scroll->content, view->Find("Viewport/Content")->GetComponent<RectTransform>());
  EXPECT_EQ(scroll->viewport, outside);  // outside the copy: kept
  auto* copiedImage = view->Find("Viewport/Content/Cell")->GetComponent<cp::ui::Image>();
  ASSERT_NE(copiedImage, nullptr);
  EXPECT_EQ(copiedImage->sprite(), image->sprite());
}

// A scroll rect holds its content and viewport by handle: destroyed elsewhere and freed, they are gone for it,
// and no later drag, position write or late update reads them.
TEST(UiRect, ScrollContentAndViewportDestroyedElsewhereAreNeverRead) {
  auto s = ListScene::Make();
  auto* outside = ListScene::Rect(nullptr, "OutsideViewport", {400, 600});
  s.scroll->viewport = outside;
  Destroy(s.viewport->Node());  // the content goes with it
  Destroy(outside->Node());
  Engine::Get().RunFrames(2);
  EXPECT_FALSE(s.scroll->content);
  EXPECT_FALSE(s.scroll->viewport);
  s.scroll->SetVelocity({0, 500});
  s.scroll->SetNormalizedPosition({0, 0.5f});
  cp::ui::PointerEventData press;
  press.button = cp::ui::PointerButton::Left;
  s.scroll->OnBeginDrag(press);
  s.scroll->OnDrag(press);
  Engine::Get().RunFrames(2);
  EXPECT_EQ(s.scroll->ViewRect(), s.view);
}

TEST(UiScreen, CanvasScalerAndCameraPoints) {
  Screen::SetResolution(1600, 900);
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 0, 1600, 900}));
  auto* canvasNode = Scenode::Create("Canvas");
  canvasNode->AddComponent<RectTransform>();
  auto* canvas = canvasNode->AddComponent<cp::ui::Canvas>();
  auto* scaler = canvasNode->AddComponent<cp::ui::CanvasScaler>();
  scaler->uiScaleMode = cp::ui::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {800, 600};
  scaler->matchWidthOrHeight = 1;  // follow the height: 900 / 600
  scaler->Handle();
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.5f);
  EXPECT_EQ(canvasNode->GetComponent<RectTransform>()->Size(), (Vector2{1600 / 1.5f, 600}));
  // An overlay canvas: world units are screen pixels.
  EXPECT_EQ(canvasNode->Position(), (Vector3{800, 450, 0}));

  auto* camNode = Scenode::Create("Camera");
  auto* cam = camNode->AddComponent<Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 5;
  cam->pixelWidth = 1600;
  cam->pixelHeight = 900;
  Vector3 w = cam->ScreenToWorldPoint({1200, 675, 10});
  EXPECT_NEAR(w.x, 0.5f * 5 * 16 / 9.0f, 1e-5);
  EXPECT_NEAR(w.y, 2.5f, 1e-5);
  Vector3 back = cam->WorldToScreenPoint(w);
  EXPECT_NEAR(back.x, 1200, 1e-3);
  EXPECT_NEAR(back.y, 675, 1e-3);
}

TEST(UiImage, ShownSpriteAndPixelsPerUnit) {
  auto* node = Scenode::Create("Img");
  auto* image = node->AddComponent<cp::ui::Image>();
  auto a = std::make_shared<cp::ui::Sprite>();
  a->pixelsPerUnit = 200;
  auto b = std::make_shared<cp::ui::Sprite>();
  image->SetSprite(a);
  EXPECT_FLOAT_EQ(image->pixelsPerUnit(), 2.0f);
  image->SetOverrideSprite(b);
  EXPECT_EQ(image->overrideSprite(), b);
  EXPECT_FLOAT_EQ(image->pixelsPerUnit(), 1.0f);
  CanvasUpdate::Perform();
  EXPECT_EQ(image->RebuildCount(), 1);  // two changes, one rebuild
}

// ---- the scroll rect, driven frame by frame on a virtual clock ----

class ScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
    s = ListScene::Make();
    s.scroll->onValueChanged.AddListener([this](Vector2 v) { events.push_back(v); });
    Frame();  // the first frame takes the starting state
    events.clear();
  }
  // The listener points into this fixture: the scene goes with it.
  void TearDown() override { DestroyImmediate(s.root); }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Get().RunFrame();
  }
  cp::ui::PointerEventData At(float x, float y) {
    cp::ui::PointerEventData e;
    e.position = {x, y};
    return e;
  }
  float ContentY() { return s.content->AnchoredPosition().y; }
  ListScene s;
  std::vector<Vector2> events;
};

TEST_F(ScrollTest, PositionWritesRaiseValueChangedOnceFromLateUpdate) {
  s.content->SetAnchoredPosition({0, 100});
  s.content->SetAnchoredPosition({0, 200});
  EXPECT_TRUE(events.empty());
  s.scroll->movementType = cp::ui::MovementType::Unrestricted;
  Frame();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_FLOAT_EQ(events[0].y, 1 - 200 / 600.0f);  // 600 of 1200 hidden; 1 is the top
  Frame();
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(ScrollTest, DragMovesTheContentAndInertiaCarriesItThenStops) {
  s.scroll->OnBeginDrag(At(0, 0));
  for (int i = 1; i <= 5; ++i) {
    s.scroll->OnDrag(At(0, 20.0f * i));
    Frame();
  }
  EXPECT_FLOAT_EQ(ContentY(), 100);
  s.scroll->OnEndDrag(At(0, 100));
  EXPECT_GT(s.scroll->velocity().y, 0);
  Frame();
  float after = ContentY();
  EXPECT_GT(after, 100);
  Frame(200);
  EXPECT_EQ(s.scroll->velocity().y, 0);
  EXPECT_LE(ContentY(), 600);  // never past the end: elastic brings it back
  float rest = ContentY();
  Frame(3);
  EXPECT_EQ(ContentY(), rest);
}

TEST_F(ScrollTest, ElasticDragPastTheTopResistsAndSpringsBack) {
  s.scroll->OnBeginDrag(At(0, 0));
  s.scroll->OnDrag(At(0, -200));  // pull down past the top edge
  float pulled = ContentY();
  EXPECT_LT(pulled, 0);
  EXPECT_GT(pulled, -200);  // rubber band: less than the pointer moved
  s.scroll->OnEndDrag(At(0, -200));
  Frame(60);
  EXPECT_NEAR(ContentY(), 0, 0.5);
}

TEST_F(ScrollTest, ClampedNeverPassesAnEdgeAndStopMovementStopsInertia) {
  s.scroll->movementType = cp::ui::MovementType::Clamped;
  s.scroll->OnBeginDrag(At(0, 0));
  s.scroll->OnDrag(At(0, 900));
  EXPECT_FLOAT_EQ(ContentY(), 600);
  s.scroll->OnEndDrag(At(0, 900));
  s.content->SetAnchoredPosition({0, 300});
  s.scroll->SetVelocity({0, 500});
  Frame();
  EXPECT_GT(ContentY(), 300);
  s.scroll->StopMovement();
  float y = ContentY();
  Frame(5);
  EXPECT_EQ(ContentY(), y);
}

TEST_F(ScrollTest, NormalizedPositionWritesTheContent) {
  s.scroll->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(ContentY(), 600);
  s.scroll->SetVerticalNormalizedPosition(1);
  EXPECT_FLOAT_EQ(ContentY(), 0);
  EXPECT_TRUE(events.empty());
}

}  // namespace
