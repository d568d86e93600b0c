#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/Player.h"
#include "platform/ui/FrameBuffer.h"

// The player's screenshot of the main screen is a picture of it: the table in the middle, the backdrop at the
// edges, a card face on the table.
TEST(Screenshot, TheMainScreenIsDrawnAndSaved) {
    auto data = e2e::TempData("shot");
    const std::string file = data + "-main.png";
    auto r = e2e::Play("--time virtual --seconds 120 --splash-seconds 0 --data " + e2e::Quote(data) +
                       " --until 'ListDemo grid ready' --screenshot 1000000:" + e2e::Quote(file));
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
}
