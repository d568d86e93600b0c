#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/Player.h"

// The player runs the sample game in real time (no splash): the script application wakes with the main scene, is
// ticked every frame, and after three seconds ends the session through the host; the game's own component runs
// alongside and is destroyed at the end.
TEST(SampleGame, WakesTicksAndQuitsByItself) {
    auto data = e2e::TempData("sample");
    auto r = e2e::Play("--seconds 30 --splash-seconds 0 --data " + e2e::Quote(data));
    std::filesystem::remove_all(data);
    EXPECT_EQ(r.status, 0) << r.output;
    auto at = [&](const char* text) { return r.output.find(text); };
    const char* inOrder[] = {"Scene loaded: AppMain",       "[game] JSApplication start",
                             "[game] JSApplication tick 1s", "[game] JSApplication tick 3s",
                             "[game] JSApplication quitting after", "[game] FrameCounter FrameCounter done after"};
    ASSERT_NE(at("[game] JSApplication awake"), std::string::npos) << r.output;
    size_t last = 0;
    for (const char* line : inOrder) {
        size_t pos = at(line);
        ASSERT_NE(pos, std::string::npos) << line << "\n" << r.output;
        EXPECT_GT(pos, last) << line;
        last = pos;
    }
    EXPECT_NE(at("[game] FrameCounter FrameCounter started"), std::string::npos);
    EXPECT_EQ(at("JSApplication tick 4s"), std::string::npos) << "the game did not stop the player";
    EXPECT_EQ(at("[Exception]"), std::string::npos) << r.output;
    EXPECT_EQ(at("[Error]"), std::string::npos) << r.output;
}
