// The graphics stand-in: image meshes, alpha-only textures and what the rasteriser does with materials.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/CanvasUpdate.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Rasteriser.h"
#include "platform/ui/RawImage.h"

namespace {

using namespace cp::engine;

// The node has no parent, and vertex positions are measured from the centre of its rect: a width
// of 100 runs from -50 to 50.
cp::ui::Image* ImageNode(Vector2 size) {
    auto* node = Scenode::Create("Img");
    node->AddComponent<RectTransform>()->SetSizeDelta(size);
    return node->AddComponent<cp::ui::Image>();
}

TEST(Graphics, ImageMeshesPerType) {
    auto texture = std::make_shared<Texture2D>(20, 10);
    auto sprite = cp::ui::Sprite::Create(texture, {0, 0, 20, 10}, {0.5f, 0.5f}, 100, {2, 2, 2, 2});
    auto* image = ImageNode({100, 100});
    image->SetSprite(sprite);
    image->SetPreserveAspect(true);
    image->Rebuild();
    // Simple, keeping the 2:1 aspect: 100 x 50, centred by the pivot.
    EXPECT_EQ(image->mesh().vertices[0].position, (Vector3{-50, -25, 0}));
    EXPECT_EQ(image->mesh().vertices[2].position, (Vector3{50, 25, 0}));
    image->SetType(cp::ui::Image::Type::Sliced);
    image->Rebuild();
    // The borders cut the rect into 3 x 3 cells of 4 vertices each, 36 in all; without the centre
    // cell 32 remain.
    EXPECT_EQ(image->mesh().vertices.size(), 36u);
    // Vertex 2 is the far corner of the bottom-left cell: -50 + 2 = -48 on both axes. The aspect
    // flag is still set, yet the sliced mesh spans the full 100 x 100.
    EXPECT_EQ(image->mesh().vertices[2].position, (Vector3{-48, -48, 0}));  // the corner keeps its 2 units
    image->SetFillCenter(false);
    image->Rebuild();
    EXPECT_EQ(image->mesh().vertices.size(), 32u);
    image->SetSprite(nullptr);
    image->Rebuild();
    EXPECT_EQ(image->mesh().vertices.size(), 4u);  // no sprite: the plain quad
}

TEST(Graphics, RebuildsRunInTheUiPhaseOnceAfterChanges) {
    auto* image = ImageNode({10, 10});
    // Works off the rebuild pending from creation, so the count below starts from a settled image.
    cp::engine::CanvasUpdate::Perform();
    const int before = image->RebuildCount();
    image->color({1, 0, 0, 1});
    image->color({0, 1, 0, 1});
    // The third change before the next pass. Two colours and a size must still cost a single
    // rebuild, which takes the last state of each: green, and a left edge at -20 / 2 = -10.
    image->Node()->GetComponent<RectTransform>()->SetSizeDelta({20, 10});
    cp::engine::CanvasUpdate::Perform();
    EXPECT_EQ(image->RebuildCount(), before + 1);
    EXPECT_EQ(image->mesh().vertices[0].color, (Color32{0, 255, 0, 255}));
    EXPECT_EQ(image->mesh().vertices[0].position.x, -10);
}

TEST(Graphics, AlphaTexturesReadAsWhiteAndRegionsStayInside) {
    Texture2D atlas(4, 2, TextureFormat::Alpha8);
    const std::uint8_t block[4] = {10, 20, 30, 40};
    // The block fills columns 2 and 3 of both rows, row by row, so texel (3, 1) gets its last
    // byte, 40.
    EXPECT_TRUE(atlas.SetRawRegion(2, 0, 2, 2, block, sizeof block));
    EXPECT_EQ(atlas.Texel(3, 1), (Color32{255, 255, 255, 40}));
    EXPECT_FALSE(atlas.SetRawRegion(3, 0, 2, 2, block, sizeof block));  // past the right edge
    EXPECT_FALSE(atlas.SetRawRegion(0, 0, 2, 2, block, 3));             // too few bytes
    // A refused upload writes nothing at all: the call with 3 bytes aimed at this texel, and its
    // alpha is still 0.
    EXPECT_EQ(atlas.Texel(0, 0).a, 0);
}

TEST(Graphics, MaterialsClipAndGrey) {
    Screen::SetResolution(20, 10);
    auto* root = Scenode::Create("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<cp::ui::Canvas>();
    auto* node = Scenode::Create("Raw", root);
    // As large as the screen, so a black pixel can come from clipping but not from a gap beside
    // the image.
    node->AddComponent<RectTransform>()->SetSizeDelta({20, 10});
    auto* raw = node->AddComponent<cp::ui::RawImage>();
    raw->color({1, 0, 0, 1});
    auto material = std::make_shared<cp::ui::Material>(std::make_shared<cp::ui::Shader>("grey", cp::ui::Shader::Effect::Grayscale));
    material->EnableKeyword(cp::ui::Rasteriser::kClipKeyword);
    // Read as the corners (0, 0) and (10, 10): column 2 lies inside, column 15 outside.
    material->SetVector(cp::ui::Rasteriser::kClipVector, {0, 0, 10, 10});  // the left half, in world units
    raw->material(material);
    cp::ui::FrameBuffer frame;
    cp::ui::Rasteriser::Render(frame);
    // Pure red weighs 0.299 in the grey value: 76.245, rounded to 76.
    const std::uint8_t grey = static_cast<std::uint8_t>(std::nearbyint(0.299f * 255));
    EXPECT_EQ(frame.At(2, 5), (Color32{grey, grey, grey, 255}));
    EXPECT_EQ(frame.At(15, 5), (Color32{0, 0, 0, 255}));  // clipped away: the cleared screen
    raw->SetEnabled(false);
    // Renders into the same buffer again, so the old grey has to be cleared before drawing.
    cp::ui::Rasteriser::Render(frame);
    EXPECT_EQ(frame.At(2, 5), (Color32{0, 0, 0, 255}));
}

}  // namespace
