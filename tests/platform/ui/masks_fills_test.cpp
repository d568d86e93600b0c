// What the rasteriser draws for the mask components and for images of the filled type, read back as pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Mask.h"
#include "platform/ui/Rasteriser.h"
#include "platform/ui/RawImage.h"

namespace {

using namespace cp::engine;
using cp::ui::Image;

constexpr Color32 kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

Scenode* Canvas(int width, int height) {
  Screen::SetResolution(width, height);
  auto* root = Scenode::Create("Canvas");
  root->AddComponent<RectTransform>();
  root->AddComponent<cp::ui::Canvas>();
  return root;
}

// A node of `size` whose centre sits `at` from its parent's centre.
Scenode* Box(Scenode* parent, Vector2 size, Vector2 at) {
  auto* node = Scenode::Create("Box", parent);
  auto* rt = node->AddComponent<RectTransform>();
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(at);
  return node;
}

cp::ui::RawImage* Paint(Scenode* node, Color c) {
  auto* raw = node->AddComponent<cp::ui::RawImage>();
  raw->color(c);
  return raw;
}

// A texture of `w` x `h` texels read at points: opaque white where `opaque` says, clear elsewhere.
std::shared_ptr<Texture2D> Shape(int w, int h, std::vector<bool> opaque) {
  auto t = std::make_shared<Texture2D>(w, h);
  std::vector<Color32> px;
  for (bool on : opaque) px.push_back(on ? Color32{255, 255, 255, 255} : Color32{255, 255, 255, 0});
  t->SetPixels32(px);
  t->filterMode = FilterMode::Point;
  return t;
}

// A stencil mask over the whole 40 x 20 screen shaped by `shape`, its graphic shown in blue when `show`.
Scenode* StencilMask(Scenode* parent, std::shared_ptr<Texture2D> shape, bool show) {
  auto* node = Box(parent, {40, 20}, {});
  Paint(node, {0, 0, 1, 1})->SetTexture(std::move(shape));
  node->AddComponent<cp::ui::Mask>()->showMaskGraphic = show;
  return node;
}

struct Pixel {
  int x, y;
  Color32 want;
};

struct MaskCase {
  std::string name;
  std::function<void(Scenode* canvas)> build;  // on a 40 x 20 screen
  std::vector<Pixel> expect;
};

TEST(Masks, ClipWhatIsBelowThem) {
  const auto left = [] { return Shape(2, 1, {true, false}); };
  const auto top = [] { return Shape(1, 2, {false, true}); };
  const std::vector<MaskCase> cases = {
      {"rect mask clips its children; an exempt child draws outside",
       [](Scenode* canvas) {
         auto* mask = Box(canvas, {20, 10}, {-10, 0});  // screen x 0..20, y 5..15
         mask->AddComponent<cp::ui::RectMask>();
         Paint(Box(mask, {40, 20}, {10, 0}), {1, 0, 0, 1});
         Paint(Box(mask, {4, 4}, {18, -7}), {0, 1, 0, 1})->maskable = false;  // around (28, 3)
       },
       {{5, 10, kRed}, {19, 14, kRed}, {25, 10, kBlack}, {5, 3, kBlack}, {5, 16, kBlack}, {28, 3, kGreen}}},
      {"nested rect masks intersect",
       [](Scenode* canvas) {
         auto* outer = Box(canvas, {20, 10}, {-10, 0});  // x 0..20
         outer->AddComponent<cp::ui::RectMask>();
         auto* inner = Box(outer, {20, 20}, {10, 0});  // x 10..30, y 0..20
         inner->AddComponent<cp::ui::RectMask>();
         Paint(Box(inner, {40, 20}, {0, 0}), {1, 0, 0, 1});
       },
       {{15, 10, kRed}, {5, 10, kBlack}, {25, 10, kBlack}, {15, 3, kBlack}}},
      {"a disabled rect mask clips nothing",
       [](Scenode* canvas) {
         auto* mask = Box(canvas, {20, 10}, {-10, 0});
         mask->AddComponent<cp::ui::RectMask>()->SetEnabled(false);
         Paint(Box(mask, {40, 20}, {10, 0}), {1, 0, 0, 1});
       },
       {{25, 10, kRed}, {5, 3, kRed}}},
      {"stencil mask clips to its graphic's opaque part, the graphic hidden; an exempt child draws outside",
       [left](Scenode* canvas) {
         auto* mask = StencilMask(canvas, left(), false);
         Paint(Box(mask, {40, 20}, {}), {1, 0, 0, 1});
         Paint(Box(mask, {4, 4}, {8, -7}), {0, 1, 0, 1})->maskable = false;  // around (28, 3)
       },
       {{5, 10, kRed}, {19, 2, kRed}, {21, 10, kBlack}, {35, 18, kBlack}, {28, 3, kGreen}}},
      {"a shown mask graphic draws beneath its children",
       [left](Scenode* canvas) {
         auto* mask = StencilMask(canvas, left(), true);
         Paint(Box(mask, {4, 4}, {-15, 0}), {1, 0, 0, 1});  // around (5, 10)
       },
       {{5, 10, kRed}, {15, 10, kBlue}, {25, 10, kBlack}}},
      {"nested stencil masks intersect, and a mask ends with its subtree",
       [left, top](Scenode* canvas) {
         auto* outer = StencilMask(canvas, left(), false);
         auto* inner = StencilMask(outer, top(), false);
         Paint(Box(inner, {40, 20}, {}), {1, 0, 0, 1});
         // A sibling mask open at both ends (x 0..13 and 27..40): had the left half stayed raised, its child would
         // show in the closed middle too.
         auto* ends = StencilMask(canvas, Shape(3, 1, {true, false, true}), false);
         Paint(Box(ends, {40, 4}, {0, -8}), {0, 1, 0, 1});  // y 0..4
       },
       {{5, 15, kRed}, {5, 5, kBlack}, {25, 15, kBlack}, {16, 2, kBlack}, {5, 2, kGreen}, {30, 2, kGreen}}},
      {"a rect mask inside a stencil mask",
       [left](Scenode* canvas) {
         auto* mask = StencilMask(canvas, left(), false);
         auto* rect = Box(mask, {40, 10}, {0, 5});  // y 10..20
         rect->AddComponent<cp::ui::RectMask>();
         Paint(Box(rect, {40, 20}, {0, -5}), {1, 0, 0, 1});
       },
       {{5, 15, kRed}, {5, 5, kBlack}, {25, 15, kBlack}}},
      {"a mask whose graphic is not drawn hides its subtree",
       [left](Scenode* canvas) {
         auto* mask = StencilMask(canvas, left(), true);
         mask->GetComponent<cp::ui::RawImage>()->SetEnabled(false);
         Paint(Box(mask, {40, 20}, {}), {1, 0, 0, 1});
       },
       {{5, 10, kBlack}, {25, 10, kBlack}}},
      {"a disabled mask, or one without a graphic, clips nothing",
       [](Scenode* canvas) {
         auto* off = StencilMask(canvas, Shape(1, 1, {false}), false);
         off->GetComponent<cp::ui::Mask>()->SetEnabled(false);
         Paint(Box(off, {40, 10}, {0, 5}), {1, 0, 0, 1});  // y 10..20
         auto* bare = Box(canvas, {40, 20}, {});
         bare->AddComponent<cp::ui::Mask>();
         Paint(Box(bare, {40, 10}, {0, -5}), {0, 1, 0, 1});  // y 0..10
       },
       {{5, 15, kRed}, {5, 5, kGreen}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* canvas = Canvas(40, 20);
    c.build(canvas);
    cp::ui::FrameBuffer frame;
    cp::ui::Rasteriser::Render(frame);
    for (const Pixel& p : c.expect) EXPECT_EQ(frame.At(p.x, p.y), p.want) << "at " << p.x << "," << p.y;
    DestroyImmediate(canvas);
  }
}

// The filled type on a 40 x 20 image over the whole screen, its sprite a 2 x 2 texture of four colours: a shown
// point has the colour of the texel beneath it (the texture is cut with the shape, not squeezed into it).
TEST(FilledImages, ShowThePartTheirFillSettingsSay) {
  using M = Image::FillMethod;
  constexpr Color32 kBL{255, 0, 0, 255}, kBR{0, 255, 0, 255}, kTL{0, 0, 255, 255}, kTR{255, 255, 0, 255};
  auto texture = std::make_shared<Texture2D>(2, 2);
  texture->SetPixels32({kBL, kBR, kTL, kTR});
  texture->filterMode = FilterMode::Point;
  auto sprite = cp::ui::Sprite::Create(texture, {0, 0, 2, 2});
  // A point of the image's unit square: whether it shows.
  struct Probe {
    float x, y;
    bool shown;
  };
  struct Case {
    M method;
    int origin;
    bool clockwise;
    float amount;
    std::vector<Probe> probes;
  };
  const int bottom = 0, left = 0, right = 1, top = 1;
  const std::vector<Case> cases = {
      {M::Horizontal, left, true, 0.5f, {{0.2f, 0.5f, true}, {0.45f, 0.9f, true}, {0.55f, 0.5f, false}}},
      {M::Horizontal, right, true, 0.25f, {{0.8f, 0.5f, true}, {0.7f, 0.5f, false}, {0.2f, 0.5f, false}}},
      {M::Vertical, bottom, false, 0.5f, {{0.5f, 0.2f, true}, {0.5f, 0.6f, false}}},
      {M::Vertical, top, true, 0.75f, {{0.5f, 0.3f, true}, {0.5f, 0.2f, false}, {0.9f, 0.9f, true}}},
      // Around the bottom-left corner: clockwise from the left edge, so half is the part above the diagonal.
      {M::Radial90, 0, true, 0.5f, {{0.2f, 0.7f, true}, {0.7f, 0.2f, false}, {0.4f, 0.45f, true}}},
      {M::Radial90, 0, false, 0.5f, {{0.2f, 0.7f, false}, {0.7f, 0.2f, true}}},
      // A quarter of the sweep: the ray has turned 22.5 degrees in the unit square.
      {M::Radial90, 0, true, 0.25f, {{0.05f, 0.9f, true}, {0.45f, 0.9f, false}, {0.9f, 0.1f, false}}},
      // Around the top-right corner, clockwise from the right edge.
      {M::Radial90, 2, true, 0.5f, {{0.9f, 0.2f, true}, {0.2f, 0.9f, false}}},
      // Around the bottom edge's midpoint, clockwise from the left: half is the left half; a quarter the part of
      // it below the diagonal from the midpoint to the top-left corner.
      {M::Radial180, 0, true, 0.5f, {{0.2f, 0.9f, true}, {0.45f, 0.1f, true}, {0.55f, 0.1f, false}}},
      {M::Radial180, 0, true, 0.25f, {{0.1f, 0.1f, true}, {0.25f, 0.3f, true}, {0.2f, 0.8f, false}}},
      // Around the left edge's midpoint, counter-clockwise from below: half is the bottom half.
      {M::Radial180, 1, false, 0.5f, {{0.9f, 0.1f, true}, {0.5f, 0.6f, false}}},
      // Around the centre from the bottom, clockwise: the bottom-left quarter, then the left half.
      {M::Radial360,
       0,
       true,
       0.25f,
       {{0.1f, 0.1f, true}, {0.4f, 0.4f, true}, {0.6f, 0.2f, false}, {0.2f, 0.6f, false}}},
      {M::Radial360, 0, true, 0.5f, {{0.2f, 0.8f, true}, {0.6f, 0.8f, false}, {0.6f, 0.2f, false}}},
      {M::Radial360, 0, false, 0.5f, {{0.8f, 0.2f, true}, {0.8f, 0.8f, true}, {0.2f, 0.2f, false}}},
      // An eighth: the half of the bottom-left quarter next to the downward ray.
      {M::Radial360, 0, true, 0.125f, {{0.45f, 0.1f, true}, {0.1f, 0.45f, false}}},
      // From the top, clockwise: the top-right quarter first; three quarters leave the top-left one.
      {M::Radial360, 2, true, 0.25f, {{0.8f, 0.8f, true}, {0.2f, 0.8f, false}}},
      {M::Radial360, 2, true, 0.75f, {{0.8f, 0.2f, true}, {0.2f, 0.2f, true}, {0.2f, 0.8f, false}}},
  };
  // Nothing shows at 0 and everything at 1, whatever the method.
  std::vector<Case> all = cases;
  for (M m : {M::Horizontal, M::Vertical, M::Radial90, M::Radial180, M::Radial360}) {
    all.push_back({m, 1, false, 0, {{0.1f, 0.1f, false}, {0.5f, 0.5f, false}, {0.9f, 0.9f, false}}});
    all.push_back(
        {m, 1, false, 1, {{0.02f, 0.02f, true}, {0.5f, 0.5f, true}, {0.98f, 0.98f, true}, {0.02f, 0.98f, true}}});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(::testing::Message() << "method " << static_cast<int>(c.method) << " origin " << c.origin
                                      << (c.clockwise ? " clockwise" : " counter-clockwise") << " amount " << c.amount);
    auto* canvas = Canvas(40, 20);
    auto* image = Box(canvas, {40, 20}, {})->AddComponent<Image>();
    image->SetSprite(sprite);
    image->SetType(Image::Type::Filled);
    image->SetFillMethod(c.method);
    image->SetFillOrigin(c.origin);
    image->SetFillClockwise(c.clockwise);
    image->SetFillAmount(c.amount);
    cp::ui::FrameBuffer frame;
    cp::ui::Rasteriser::Render(frame);
    for (const Probe& p : c.probes) {
      const int x = static_cast<int>(std::floor(p.x * 40)), y = static_cast<int>(std::floor(p.y * 20));
      const Color32 texel = p.y < 0.5f ? (p.x < 0.5f ? kBL : kBR) : (p.x < 0.5f ? kTL : kTR);
      EXPECT_EQ(frame.At(x, y), p.shown ? texel : kBlack) << "at " << p.x << "," << p.y;
    }
    DestroyImmediate(canvas);
  }
}

TEST(FilledImages, AmountsAreClampedAndSettingsSurviveACopy) {
  auto* canvas = Canvas(40, 20);
  auto* image = Box(canvas, {40, 20}, {})->AddComponent<Image>();
  image->SetFillAmount(1.5f);
  EXPECT_EQ(image->fillAmount(), 1);
  image->SetFillAmount(std::nanf(""));
  EXPECT_EQ(image->fillAmount(), 0);
  image->SetType(Image::Type::Filled);
  image->SetFillMethod(Image::FillMethod::Radial180);
  image->SetFillOrigin(3);
  image->SetFillAmount(0.3f);
  image->SetFillClockwise(false);
  image->maskable = false;
  auto* copy = Scenode::Instantiate(image->Node(), canvas)->GetComponent<Image>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->fillMethod(), Image::FillMethod::Radial180);
  EXPECT_EQ(copy->fillOrigin(), 3);
  EXPECT_EQ(copy->fillAmount(), 0.3f);
  EXPECT_FALSE(copy->fillClockwise());
  EXPECT_FALSE(copy->maskable);
}

}  // namespace
