#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/Scenode.h"
#include "ui/CircleImage.h"
#include "ui/HoleImage.h"
#include "ui/MeshEffects.h"
#include "ui/MirrorImage.h"

namespace VozIrarozari {
namespace {

using namespace cp::engine;
using cp::ui::Mesh;

// A node with a rect of `size` (pivot in the middle) at the world origin, carrying T.
template <class T>
T* Make(Vector2 size, Vector3 position = {}) {
    auto* node = Scenode::Create("Graphic");
    auto* rt = node->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    node->SetLocalPosition(position);
    return node->AddComponent<T>();
}

std::shared_ptr<cp::ui::Sprite> SpriteOf(int w, int h, Vector4 border = {}) {
    auto texture = std::make_shared<Texture2D>(w, h);
    return cp::ui::Sprite::Create(texture, {0, 0, static_cast<float>(w), static_cast<float>(h)}, {0.5f, 0.5f}, 100, border);
}

const Mesh& Built(cp::ui::Graphic* g) {
    g->Rebuild();
    return g->mesh();
}

std::size_t Triangles(const Mesh& m) { return m.indices.size() / 3; }

TEST(CircleImage, SegmentsAndTrianglesFollowFillAndPercent) {
    struct Case {
        bool fill;
        float percent;
        std::size_t vertices, triangles;
    } cases[] = {
        {true, 1, 21, 20},    // the disc: centre, 20 rim points, the closing triangle
        {true, 0.5f, 11, 9},  // half: no closing triangle
        {false, 1, 40, 40},   // the ring: inner and outer points, two triangles per segment
        {false, 0.5f, 20, 18},
    };
    for (const Case& c : cases) {
        auto* circle = Make<CircleImage>({100, 100});
        circle->fill = c.fill;
        circle->fillPercent = c.percent;
        const Mesh& m = Built(circle);
        EXPECT_EQ(m.vertices.size(), c.vertices) << c.fill << " " << c.percent;
        EXPECT_EQ(Triangles(m), c.triangles) << c.fill << " " << c.percent;
    }
    auto* none = Make<CircleImage>({100, 100});
    none->segements = 0;  // no segments: nothing to draw, no division by zero
    EXPECT_TRUE(Built(none).vertices.empty());
}

TEST(CircleImage, RingHitTestUsesTheLastMesh) {
    auto* ring = Make<CircleImage>({100, 100});
    ring->fill = false;
    ring->thickness = 20;  // outer radius 50, inner 30
    EXPECT_TRUE(ring->IsRaycastLocationValid({0, 0}, nullptr));  // no sprite: every point
    ring->sprite(SpriteOf(8, 8));
    Built(ring);
    EXPECT_EQ(ring->OutterVertices().size(), 20u);
    EXPECT_TRUE(ring->IsRaycastLocationValid({40, 0.5f}, nullptr));   // between the rings
    EXPECT_FALSE(ring->IsRaycastLocationValid({10, 0.5f}, nullptr));  // inside the inner ring
    EXPECT_FALSE(ring->IsRaycastLocationValid({70, 0.5f}, nullptr));  // outside
    ring->thickness = 80;
    ring->Update();  // clamped to half the width
    EXPECT_EQ(ring->thickness, 50);
}

TEST(GradientEffect, ColoursFollowTheAngle) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    struct Case {
        float angle;
        Vector2 first, second;  // the vertex that gets Color1, the one that gets Color2
    } cases[] = {{-90, {-50, 0}, {50, 0}}, {0, {0, 25}, {0, -25}}};
    for (const Case& c : cases) {
        auto* image = Make<cp::ui::Image>({100, 50});
        auto* gradient = image->Node()->AddComponent<GradientEffect>();
        gradient->Color1 = red;
        gradient->Color2 = blue;
        gradient->Angle = c.angle;
        const Mesh& m = Built(image);
        ASSERT_EQ(m.vertices.size(), 4u);
        for (const auto& v : m.vertices) {
            const float t = c.angle == -90 ? 0.5f - v.position.x / 100 : 0.5f + v.position.y / 50;
            EXPECT_EQ(v.color, cp::ui::ToColor32({t, 0, 1 - t, 1})) << c.angle;
        }
        gradient->SetEnabled(false);  // a disabled gradient leaves the colours alone
        EXPECT_EQ(Built(image).vertices[0].color, (Color32{255, 255, 255, 255}));
    }
    auto* flat = Make<cp::ui::Image>({0, 0});
    flat->Node()->AddComponent<GradientEffect>()->Color1 = red;
    for (const auto& v : Built(flat).vertices) EXPECT_EQ(v.color.a, 255);  // a zero-size rect: no NaN colours
}

TEST(FlipImage, MirrorsAboutTheRectCentreOnlyWhileEnabled) {
    auto* image = Make<cp::ui::Image>({100, 40});
    image->Node()->GetComponent<RectTransform>()->SetPivot({0, 0});  // rect 0..100 x 0..40, centre (50, 20)
    auto* flip = image->Node()->AddComponent<FlipImage>();
    flip->FlipType(FlipImage::EFlipType::HorizontalAndVertical);
    const Mesh& m = Built(image);
    ASSERT_EQ(m.vertices.size(), 6u);  // a triangle list
    EXPECT_EQ(m.vertices[0].position, (Vector3{100, 40, 0}));  // (0, 0) went to (2cx - 0, 2cy - 0)
    EXPECT_EQ(m.vertices[0].uv0, (Vector2{0, 0}));
    flip->FlipType(FlipImage::EFlipType::Vertical);
    EXPECT_EQ(Built(image).vertices[0].position, (Vector3{0, 40, 0}));
    flip->SetEnabled(false);
    EXPECT_EQ(Built(image).vertices[0].position, (Vector3{0, 0, 0}));
}

TEST(HoleImage, PiecesAroundTheHoleAndClicksThroughIt) {
    struct Case {
        Vector2 holeSize;
        Vector3 holeAt;
        std::size_t pieces;
    } cases[] = {
        {{20, 20}, {0, 0, 0}, 4},      // fully inside
        {{20, 20}, {-45, 0, 0}, 3},    // over the left edge
        {{20, 20}, {500, 0, 0}, 1},    // outside: the ordinary image
    };
    for (const Case& c : cases) {
        auto* overlay = Make<HoleImage>({100, 100});
        auto* hole = Make<cp::ui::Image>(c.holeSize, c.holeAt);
        overlay->hole = hole->Node()->GetComponent<RectTransform>();
        const Mesh& m = Built(overlay);
        EXPECT_EQ(m.vertices.size(), c.pieces * 4) << c.pieces;
        const Vector2 holeCentre{c.holeAt.x, c.holeAt.y};
        EXPECT_EQ(overlay->IsRaycastLocationValid(holeCentre, nullptr), c.pieces == 1) << c.pieces;
        EXPECT_TRUE(overlay->IsRaycastLocationValid({30, 40}, nullptr));
    }
    auto* overlay = Make<HoleImage>({100, 100});
    auto* hole = Make<cp::ui::Image>({20, 20});
    overlay->hole = hole->Node()->GetComponent<RectTransform>();
    // The texture spans the whole rect once: the left piece's corners map to the rect's.
    const Mesh& m = Built(overlay);
    EXPECT_EQ(m.vertices[0].uv0, (Vector2{0, 0}));
    EXPECT_EQ(m.vertices[2].uv0, (Vector2{0.4f, 1}));
    EXPECT_TRUE(overlay->CheckRectTransformChanged());
    EXPECT_FALSE(overlay->CheckRectTransformChanged());
    hole->Node()->SetLocalPosition({5, 0, 0});
    EXPECT_TRUE(overlay->CheckRectTransformChanged());
}

TEST(MirrorImage, SimpleMeshesPerType) {
    struct Case {
        MirrorImage::MirrorType type;
        std::size_t vertices, triangles;
    } cases[] = {{MirrorImage::MirrorType::Horizontal, 6, 4},
                 {MirrorImage::MirrorType::Vertical, 6, 4},
                 {MirrorImage::MirrorType::Quarter, 9, 8}};
    for (const Case& c : cases) {
        auto* image = Make<MirrorImage>({100, 80});
        image->SetSprite(SpriteOf(50, 40));
        image->mirrorType(c.type);
        const Mesh& m = Built(image);
        EXPECT_EQ(m.vertices.size(), c.vertices);
        EXPECT_EQ(Triangles(m), c.triangles);
    }
    auto* image = Make<MirrorImage>({100, 80});
    image->SetSprite(SpriteOf(50, 40));
    const Mesh& m = Built(image);
    // The centre line carries umax on both sides, both outer edges umin.
    for (const auto& v : m.vertices) EXPECT_EQ(v.uv0.x, v.position.x == 0 ? 1.0f : 0.0f) << v.position.x;
    image->SetType(cp::ui::Image::Type::Filled);
    EXPECT_TRUE(Built(image).vertices.empty());
}

TEST(MirrorImage, NativeSizeIsTheWholePicture) {
    struct Case {
        MirrorImage::MirrorType type;
        Vector2 size;
    } cases[] = {{MirrorImage::MirrorType::Quarter, {100, 80}},
                 {MirrorImage::MirrorType::Vertical, {50, 80}},
                 {MirrorImage::MirrorType::Horizontal, {100, 40}}};
    for (const Case& c : cases) {
        auto* image = Make<MirrorImage>({10, 10});
        image->SetSprite(SpriteOf(50, 40));
        image->mirrorType(c.type);
        image->SetNativeSize();
        EXPECT_EQ(image->Node()->GetComponent<RectTransform>()->Size(), c.size);
        EXPECT_EQ((Vector2{image->preferredWidth(), image->preferredHeight()}), c.size);
    }
}

TEST(MirrorImage, SlicedBordersShrinkToFitTheMirroredAxis) {
    auto* image = Make<MirrorImage>({30, 100});
    image->SetSprite(SpriteOf(64, 64, {20, 10, 5, 10}));  // left 20: twice it is 40 > 30
    image->SetType(cp::ui::Image::Type::Sliced);
    const Vector4 b = image->GetAdjustedBorders({20, 10, 5, 10}, {-15, -50, 30, 100});
    EXPECT_FLOAT_EQ(b.x, 15);
    EXPECT_FLOAT_EQ(b.z, 3.75f);
    EXPECT_FLOAT_EQ(b.y, 10);
    const Mesh& m = Built(image);
    EXPECT_EQ(m.vertices.size(), 36u);
    // The right column is as wide as the left one (here each takes half) and mirrors its texture.
    EXPECT_FLOAT_EQ(m.vertices[0].position.x, -15);
    EXPECT_FLOAT_EQ(m.vertices[24].position.x, 0);
    EXPECT_FLOAT_EQ(m.vertices.back().position.x, 15);
    EXPECT_FLOAT_EQ(m.vertices[24].uv0.x, 20 / 64.0f);  // the inner minimum again
    EXPECT_FLOAT_EQ(m.vertices.back().uv0.x, 0);
}

TEST(MirrorImage, TiledOddColumnsRunTheirTextureBackwards) {
    auto* image = Make<MirrorImage>({40, 10});
    image->SetSprite(SpriteOf(10, 10));
    image->sprite()->texture->wrapMode = TextureWrapMode::Clamp;  // drawn as quads
    image->SetType(cp::ui::Image::Type::Tiled);
    image->Node()->GetComponent<RectTransform>()->SetPivot({0, 0});
    const Mesh& m = Built(image);  // four whole tiles of 10
    ASSERT_EQ(m.vertices.size(), 4u * 4);
    for (std::size_t tile = 0; tile < 4; ++tile) {
        const float u0 = m.vertices[tile * 4].uv0.x, u1 = m.vertices[tile * 4 + 2].uv0.x;
        EXPECT_EQ(u0, tile % 2 ? 1.0f : 0.0f) << tile;
        EXPECT_EQ(u1, tile % 2 ? 0.0f : 1.0f) << tile;
    }
}

}  // namespace
}  // namespace VozIrarozari
