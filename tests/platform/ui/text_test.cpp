// The text element as a graphic: its glyph quads over the font atlas, drawn by the software rasteriser.
#include <gtest/gtest.h>

#include "platform/engine/CanvasUpdate.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FrameBuffer.h"
#include "platform/ui/Rasteriser.h"
#include "platform/ui/Text.h"

using cp::engine::Scenode;

namespace {

int Inked(const cp::ui::FrameBuffer& fb, int x0, int x1) {
  int n = 0;
  for (int y = 0; y < fb.height(); ++y)
    for (int x = x0; x < x1; ++x)
      if (fb.At(x, y).r < 128) ++n;
  return n;
}

TEST(TextGraphic, GlyphsAreDrawnWhereTheLayoutPutsThem) {
  cp::engine::Screen::SetResolution(200, 100);
  auto* canvasNode = Scenode::Create("Canvas");
  canvasNode->AddComponent<cp::engine::RectTransform>();
  canvasNode->AddComponent<cp::ui::Canvas>();
  auto* node = Scenode::Create("label", canvasNode);
  node->AddComponent<cp::engine::RectTransform>()->SetSizeDelta({200, 100});
  auto* text = node->AddComponent<cp::ui::Text>();
  text->SetFontSize(40);
  text->color({0, 0, 0, 1});
  text->SetText("中 <color=#ffffff>国</color>a");  // the second character is drawn white on white
  cp::engine::CanvasUpdate::Perform();

  // Three glyph quads (the space has no bitmap), each four vertices.
  EXPECT_EQ(text->mesh().vertices.size(), 12u);
  EXPECT_EQ(text->cachedTextGenerator().characterCountVisible(), 4);
  cp::ui::FrameBuffer fb(200, 100, {255, 255, 255, 255});
  cp::ui::Rasteriser::DrawGraphic(fb, *text);
  EXPECT_GT(Inked(fb, 0, 40), 100);   // "中" at the left edge
  EXPECT_EQ(Inked(fb, 50, 90), 0);    // "国", white
  EXPECT_GT(Inked(fb, 90, 115), 30);  // "a" after two CJK advances and a space
  EXPECT_EQ(Inked(fb, 120, 200), 0);
}

}  // namespace
