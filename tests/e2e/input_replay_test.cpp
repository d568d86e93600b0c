#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/Player.h"

namespace {

std::string Script(const std::string& data, const std::string& text) {
  std::filesystem::create_directories(data);
  std::string path = data + "/input.txt";
  std::ofstream(path) << text;
  return path;
}

// The player replays a tap on the main scene's button (240 x 64 at the bottom centre), which the sample game listens
// to; a tap beside it is not heard.
TEST(InputReplay, TheSampleGameHearsAReplayedTapOnItsButton) {
  auto data = e2e::TempData("input");
  auto input = Script(data,
                      "# frame event x y\n"
                      "scene AppMain\n"
                      "5 tap 100 100   # beside the button\n"
                      "10 tap 650 60\n");
  // Real time: the start-up waits on worker threads, which virtual frames would outrun.
  auto r = e2e::Play("--seconds 20 --splash-seconds 0 --until 'button tapped' --input " + e2e::Quote(input) +
                     " --data " + e2e::Quote(data + "/run"));
  std::filesystem::remove_all(data);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(": tap at (100, 100)"), std::string::npos) << r.output;
  EXPECT_LT(r.output.find("Scene loaded: AppMain"), r.output.find(": tap at (100, 100)")) << r.output;
  EXPECT_NE(r.output.find("[game] JSApplication button tapped at 650,60"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("tapped at 100"), std::string::npos) << r.output;
}

TEST(InputReplay, ABadScriptNamesItsLine) {
  auto data = e2e::TempData("input-bad");
  auto input = Script(data, "10 tap 1 2\n20 swipe 1 2\n");
  auto r = e2e::Play("--frames 1 --input " + e2e::Quote(input) + " --data " + e2e::Quote(data + "/run"));
  std::filesystem::remove_all(data);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("input.txt:2: unknown event 'swipe' (tap or drag)"), std::string::npos) << r.output;
}

}  // namespace
