#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/Player.h"

// The player runs the sample game in real time: the script starts with the main scene, counts frames on the
// environment's tick and ends the session after three seconds.
TEST(SampleGame, StartsTicksAndQuits) {
    auto data = e2e::TempData("sample");
    auto r = e2e::Play("--seconds 20 --until 'JSApplication quitting' --data " + e2e::Quote(data));
    std::filesystem::remove_all(data);
    EXPECT_EQ(r.status, 0) << r.output;
    auto at = [&](const char* text) { return r.output.find(text); };
    ASSERT_NE(at("Scene loaded: AppMain"), std::string::npos) << r.output;
    ASSERT_NE(at("[game] JSApplication started"), std::string::npos) << r.output;
    ASSERT_NE(at("[game] JSApplication tick 3s"), std::string::npos) << r.output;
    EXPECT_LT(at("JSApplication started"), at("JSApplication tick 1s"));
    EXPECT_NE(at("[game] JSApplication quitting after"), std::string::npos);
    EXPECT_EQ(r.output.find("[Exception]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[Error]"), std::string::npos) << r.output;
}
