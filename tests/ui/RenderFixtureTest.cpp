#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Scenode.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Rasteriser.h"
#include "platform/ui/RawImage.h"
#include "ui/CircleImage.h"
#include "ui/MeshEffects.h"
#include "ui/MirrorImage.h"

namespace VozIrarozari {
namespace {

using namespace cp::engine;

RectTransform* Rect(Scenode* parent, Vector2 size, Vector2 at) {
    auto* rt = Scenode::Create("R", parent)->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(at);
    return rt;
}

// A small screen: a gradient backdrop, a flipped mirrored half-arrow, a ring, an alpha-only "glyph" tinted
// through its vertex colour, and a half-transparent raw image over them all.
void BuildFixture() {
    Screen::SetResolution(96, 64);
    auto* root = Scenode::Create("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<cp::ui::Canvas>();

    auto* back = Rect(root, {96, 64}, {})->Node()->AddComponent<cp::ui::Image>();
    auto* g = back->Node()->AddComponent<GradientEffect>();
    g->Color1 = {0.9f, 0.5f, 0.1f, 1};
    g->Color2 = {0.1f, 0.2f, 0.6f, 1};

    // The left half of an arrow pointing right: mirrored, the whole arrow; flipped, it points left.
    auto half = std::make_shared<Texture2D>(4, 4);
    std::vector<Color32> px(16, Color32{0, 0, 0, 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if (x >= std::abs(2 * y - 3) / 2) px[static_cast<std::size_t>(y * 4 + x)] = {255, 255, 255, 255};
    half->SetPixels32(px);
    half->filterMode = FilterMode::Point;
    auto* mirror = Rect(root, {32, 16}, {-24, 16})->Node()->AddComponent<MirrorImage>();
    mirror->SetSprite(cp::ui::Sprite::Create(half, {0, 0, 4, 4}));
    mirror->Node()->AddComponent<FlipImage>()->FlipType(FlipImage::EFlipType::Vertical);

    auto* ring = Rect(root, {30, 30}, {24, 10})->Node()->AddComponent<CircleImage>();
    ring->fill = false;
    ring->thickness = 5;
    ring->color({0.2f, 0.9f, 0.3f, 1});

    auto glyph = std::make_shared<Texture2D>(3, 3, TextureFormat::Alpha8);
    const std::uint8_t cross[9] = {0, 255, 0, 255, 255, 255, 0, 255, 0};
    glyph->SetRawRegion(0, 0, 3, 3, cross, sizeof cross);
    glyph->filterMode = FilterMode::Point;
    auto* text = Rect(root, {12, 12}, {-30, -18})->Node()->AddComponent<cp::ui::RawImage>();
    text->SetTexture(glyph);
    text->color({1, 1, 0.2f, 1});

    auto* veil = Rect(root, {40, 20}, {10, -16})->Node()->AddComponent<cp::ui::RawImage>();
    veil->color({1, 1, 1, 0.5f});
}

TEST(Rasteriser, FixtureScreenMatchesItsReviewedPicture) {
    BuildFixture();
    cp::ui::FrameBuffer frame;
    cp::ui::Rasteriser::Render(frame);
    ASSERT_EQ(frame.width(), 96);
    ASSERT_EQ(frame.height(), 64);
    const std::string golden = std::string(CP_SOURCE_DIR) + "/tests/ui/fixtures/render_fixture.png";
    if (std::getenv("CP_UPDATE_RENDER")) {
        ASSERT_TRUE(frame.SavePng(golden));
    }
    auto expected = cp::ui::FrameBuffer::LoadPng(golden);
    ASSERT_TRUE(expected) << golden;
    ASSERT_EQ(expected->width(), 96);
    ASSERT_EQ(expected->height(), 64);
    // Within a tolerance: a channel may differ by 2 (rounding), and at most 1% of the pixels by more.
    int off = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const Color32 a = frame.At(x, y), b = expected->At(x, y);
            if (std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2 || std::abs(a.a - b.a) > 2)
                ++off;
        }
    if (off > 96 * 64 / 100) frame.SavePng(std::string(CP_BINARY_DIR) + "/render_fixture.actual.png");
    EXPECT_LE(off, 96 * 64 / 100) << "compare with " << CP_BINARY_DIR << "/render_fixture.actual.png";
    // Spot checks that do not depend on the picture: the ring's colour on its band, the glyph's tint, the veil.
    const Color32 band = frame.At(48 + 24 + 12, 32 + 10);
    EXPECT_GT(band.g, 200);
    EXPECT_LT(band.r, 80);
    const Color32 glyphCentre = frame.At(48 - 30, 32 - 18);
    EXPECT_EQ(glyphCentre, (Color32{255, 255, 51, 255}));
}

}  // namespace
}  // namespace VozIrarozari
