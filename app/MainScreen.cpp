/*
 * Builds the still picture behind the game's UI: a gradient backdrop, a round table with a rim,
 * and five cards in a row. BuildMainScreen creates the pieces from back to front under one canvas,
 * so moving a block changes what covers what. The card faces share one sprite, which CardSprite
 * paints in memory.
 */
#include "app/MainScreen.h"

#include <memory>
#include <vector>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "ui/CircleImage.h"
#include "ui/MeshEffects.h"

namespace cp::app {

namespace {

using engine::Color;
using engine::Color32;
using engine::RectTransform;
using engine::Scenode;
using engine::Vector2;

RectTransform* Rect(Scenode* parent, const char* name, Vector2 size, Vector2 position = {}) {
    auto* node = Scenode::Create(name, parent);
    auto* rt = node->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
}

// A card face: white with a grey frame of 3 pixels, drawn sliced so the frame keeps its width.
std::shared_ptr<ui::Sprite> CardSprite() {
    constexpr int kSide = 16, kFrame = 3;
    auto texture = std::make_shared<engine::Texture2D>(kSide, kSide);
    std::vector<Color32> pixels(kSide * kSide, Color32{250, 250, 245, 255});
    // Rows and columns 0 to 2 and 13 to 15 become frame, which leaves 10 x 10 white pixels in the
    // middle.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (x < kFrame || y < kFrame || x >= kSide - kFrame || y >= kSide - kFrame)
                pixels[static_cast<std::size_t>(y * kSide + x)] = {90, 90, 100, 255};
    texture->SetPixels32(std::move(pixels));
    texture->filterMode = engine::FilterMode::Point;
    return ui::Sprite::Create(texture, {0, 0, kSide, kSide}, {0.5f, 0.5f}, 100, {kFrame, kFrame, kFrame, kFrame});
}

}  // namespace

void BuildMainScreen() {
    auto* root = Scenode::Create("MainCanvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<ui::Canvas>();
    auto* scaler = root->AddComponent<ui::CanvasScaler>();
    scaler->uiScaleMode = ui::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280, 720};

    auto* backdrop = Rect(root, "Backdrop", {0, 0});
    backdrop->SetAnchorMin({0, 0});
    backdrop->SetAnchorMax({1, 1});
    backdrop->Node()->AddComponent<ui::Image>();
    auto* gradient = backdrop->Node()->AddComponent<VozIrarozari::GradientEffect>();
    gradient->Color1 = {0.10f, 0.16f, 0.32f, 1};
    gradient->Color2 = {0.02f, 0.04f, 0.10f, 1};
    gradient->Angle = 0;

    // The ring is 18 thick, and 560 - 2 x 18 = 524 is the table's size, so the disc meets its
    // inner edge. Change the three numbers together.
    auto* rim = Rect(root, "TableRim", {560, 560}, {0, -20})->Node()->AddComponent<VozIrarozari::CircleImage>();
    rim->fill = false;
    rim->thickness = 18;
    rim->segements = 96;
    rim->color(Color{0.55f, 0.38f, 0.16f, 1});
    auto* table = Rect(root, "Table", {524, 524}, {0, -20})->Node()->AddComponent<VozIrarozari::CircleImage>();
    table->segements = 96;
    table->color(Color{0.07f, 0.42f, 0.22f, 1});

    auto card = CardSprite();
    // i - 2 centres the row: x runs -208, -104, 0, 104, 208, with gaps of 104 - 90 = 14. The outer
    // corners lie about 261 from the table's centre, just inside its radius of 262.
    for (int i = 0; i < 5; ++i) {
        auto* face = Rect(root, "Card", {90, 128}, {static_cast<float>(i - 2) * 104, -20})->Node()->AddComponent<ui::Image>();
        face->SetSprite(card);
        // Plain stretching would scale the 16 pixel sprite by about 5.6 across and 8 down, and the
        // frame with it.
        face->SetType(ui::Image::Type::Sliced);
        auto* pip = Rect(face->Node(), "Pip", {36, 36})->Node()->AddComponent<VozIrarozari::CircleImage>();
        pip->segements = 32;
        pip->color(i % 2 ? Color{0.8f, 0.1f, 0.12f, 1} : Color{0.1f, 0.1f, 0.12f, 1});
    }
}

}  // namespace cp::app
