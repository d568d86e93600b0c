#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/Player.h"
#include "platform/ui/FrameBuffer.h"

// Counts the pixels of a region (x0..x1, y0..y1, rows from the bottom) that pass a test.
template <class F>
int Count(const cp::ui::FrameBuffer& shot, int x0, int y0, int x1, int y1, F pass) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += pass(shot.At(x, y)) ? 1 : 0;
  return n;
}

bool White(cp::engine::Color32 c) { return c.r > 200 && c.g > 200 && c.b > 200; }

// The player's screenshot of the main screen is a picture of it: the table in the middle, the backdrop at the
// edges, a card face on the table, and the two lists at the end of their scroll (600-high views at x 190..590
// and 690..1090, y 60..660), each cell a coloured panel with its label, nothing drawn outside the views.
TEST(Screenshot, TheMainScreenIsDrawnAndSaved) {
  auto data = e2e::TempData("shot");
  const std::string file = data + "-main.png";
  // No time limit: under virtual time the first-package copy may take any number of frames (the player runs
  // under a time-out).
  auto r = e2e::Play("--time virtual --splash-seconds 0 --data " + e2e::Quote(data) +
                     " --until 'ListDemo list at 2400' --screenshot 1000000:" + e2e::Quote(file));
  std::filesystem::remove_all(data);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("[screenshot] " + file + " (1280x720)"), std::string::npos) << r.output;
  auto shot = cp::ui::FrameBuffer::LoadPng(file);
  std::filesystem::remove(file);
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width(), 1280);
  const cp::engine::Color32 table = shot->At(640, 340 + 200), corner = shot->At(5, 5), card = shot->At(640 - 30, 340);
  EXPECT_GT(table.g, 90);
  EXPECT_LT(table.r, 40);
  EXPECT_LT(corner.r + corner.g, 40);
  EXPECT_GT(corner.b, corner.r);
  EXPECT_GT(card.r + card.g + card.b, 600);

  auto blue = [](cp::engine::Color32 c) { return c.b > 130 && c.g > 70 && c.g < 120 && c.r < 70; };
  auto orange = [](cp::engine::Color32 c) { return c.r > 130 && c.g > 85 && c.g < 130 && c.b < 60; };
  auto green = [](cp::engine::Color32 c) { return c.g > 110 && c.r < 80 && c.b < 100 && c.b > 55; };
  // The grid at 2400 shows items 24 to 29, one row of 100 each: every row is a blue panel with a label.
  for (int row = 0; row < 6; ++row) {
    const int top = 660 - 100 * row;
    EXPECT_GT(Count(*shot, 200, top - 90, 260, top - 10, blue), 60 * 80 * 9 / 10) << "grid row " << row;
    EXPECT_GT(Count(*shot, 300, top - 80, 480, top - 20, White), 30) << "grid row " << row << " label";
  }
  // The list: the last cards of the second section, the third section's header (content -2560..-2620, on
  // screen y 500..440) and the fourth section's cards below it.
  EXPECT_GT(Count(*shot, 700, 450, 760, 490, orange), 60 * 40 * 9 / 10);
  EXPECT_GT(Count(*shot, 800, 445, 980, 495, White), 30) << "header label";
  EXPECT_GT(Count(*shot, 700, 510, 740, 590, green), 40 * 80 * 9 / 10);
  EXPECT_GT(Count(*shot, 900, 350, 940, 430, green), 40 * 80 * 9 / 10);
  EXPECT_GT(Count(*shot, 740, 345, 840, 415, White), 20) << "card label";
  // Nothing of either list above or below its view.
  for (int x0 : {190, 690}) {
    EXPECT_EQ(
        Count(*shot, x0, 662, x0 + 400, 720, [&](cp::engine::Color32 c) { return blue(c) || orange(c) || green(c); }),
        0);
    EXPECT_EQ(
        Count(*shot, x0, 0, x0 + 400, 58, [&](cp::engine::Color32 c) { return blue(c) || orange(c) || green(c); }), 0);
  }
}
