#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/Player.h"

// The sample game's two lists in the main scene: a grid of 300 cells and a multi-layout list of twelve sections,
// filled by the game's script and scrolled 40 units a frame for two seconds of virtual time; the script logs
// what each list holds in view once a second.
TEST(ListDemo, TheGameScrollsBothListsAndLogsWhatIsInView) {
    auto data = e2e::TempData("lists");
    // No time limit: under virtual time the first-package copy may take any number of frames; the game quits by
    // itself three seconds after it starts (and the player runs under a time-out).
    auto r = e2e::Play("--time virtual --splash-seconds 0 --data " + e2e::Quote(data));
    std::filesystem::remove_all(data);
    EXPECT_EQ(r.status, 0) << r.output;
    const char* inOrder[] = {
        "[game] ListDemo list ready: 12 sections, 306 items, 13 cells filled",
        "[game] ListDemo grid ready: 300 items, 8 cells filled",
        // the grid's rows of 100 under a 600-high view scrolled to 1200: rows 12 to 17 overlap it
        "[game] ListDemo grid at 1200: items 12..17 in view",
        "[game] ListDemo list at 1200: 1:22..35 in view",
        "[game] ListDemo grid at 2400: items 24..29 in view",
        // the view spans the end of the second section, the third (a header) and the start of the fourth
        "[game] ListDemo list at 2400: 1:46..49 2:0..0 3:0..7 in view",
        "[game] JSApplication quitting after",
    };
    size_t last = 0;
    for (const char* line : inOrder) {
        size_t pos = r.output.find(line);
        ASSERT_NE(pos, std::string::npos) << line << "\n" << r.output;
        EXPECT_GT(pos, last) << line;
        last = pos;
    }
    EXPECT_EQ(r.output.find("ListDemo grid at 3600"), std::string::npos) << "the scroll lasts two seconds";
    EXPECT_EQ(r.output.find("[Exception]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[Error]"), std::string::npos) << r.output;
}
