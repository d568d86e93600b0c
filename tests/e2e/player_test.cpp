#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>

#include "e2e/Player.h"
#include "helpers/OnThread.h"

using e2e::Play;
using e2e::Quote;

TEST(Player, TenFramesRunAndExitZero) {
  auto data = e2e::TempData("frames");
  // An older layout's host files in the persistent folder move to the host folder, out of the scripts' reach.
  const std::filesystem::path old = std::filesystem::path(data) / "persistent";
  std::filesystem::create_directories(old / "packages");
  std::ofstream(old / "packages" / "game.apk") << "apk";
  std::ofstream(old / "Plexa_ResourceVerUpdate.pb.json") << "{}";
  auto r = Play("--frames 300 --splash-seconds 0 --until 'Scene loaded: AppMain' --data " + Quote(data));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Scene loaded: AppMain"), std::string::npos) << r.output;
  for (const char* sub : {"persistent", "host", "temporary", "streaming"})
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(data) / sub)) << sub;
  // (the package itself goes with the first run's clean-up, from its new place)
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(data) / "host" / "Plexa_ResourceVerUpdate.pb.json"));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(data) / "host" / "packages"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(data) / "host" / "prefs.sqlite3"));
  EXPECT_FALSE(std::filesystem::exists(old / "packages"));
  EXPECT_FALSE(std::filesystem::exists(old / "prefs.sqlite3"));
  std::filesystem::remove_all(data);
}

TEST(Player, UntilStopsAtTheMatchingLineOrFails) {
  auto data = e2e::TempData("until");
  auto hit = Play("--time virtual --until 'loaded: AppMain$' --data " + Quote(data));
  EXPECT_EQ(hit.status, 0) << hit.output;
  auto miss = Play("--time virtual --seconds 2 --until 'never printed' --data " + Quote(data));
  EXPECT_EQ(miss.status, 1) << miss.output;
  EXPECT_NE(miss.output.find("no log line matched"), std::string::npos);
  std::filesystem::remove_all(data);
}

TEST(Player, BadOptionsExitTwoWithAClearMessage) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {{"--frames -1", "--frames"},     {"--fps 0", "--fps"},
               {"--time fast", "real or virtual"}, {"--until '('", "regular expression"},
               {"--bogus", "unknown option"},   {"--frames", "needs a value"},
               {"--script-heap-mb 8", "--script-heap-mb wants 16 to 4095"}};
  for (auto& c : cases) {
    auto r = Play(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
  }
}

TEST(Player, LaunchArgumentsPassAndHelpExplains) {
  auto data = e2e::TempData("launch");
  auto r = Play("--frames 2 --time virtual 'LAUNCHPARA=a,b' CHANNELID=7 --data " + Quote(data));
  EXPECT_EQ(r.status, 0) << r.output;
  auto help = Play("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--until REGEX"), std::string::npos);
  std::filesystem::remove_all(data);
}

// The sample content with a game component that loops for ever from its third frame.
std::string BusyContent(const std::string& name) {
  namespace fs = std::filesystem;
  auto dir = e2e::TempData(name);
  fs::copy(CP_SOURCE_DIR "/content", dir, fs::copy_options::recursive);
  std::ofstream(fs::path(dir) / "game/app/FrameCounter.js.txt") << R"(
export class FrameCounter {
  constructor(node) {
    let frames = 0;
    const behaviour = node.GetComponent('VozIrarozari.JsBehaviour');
    behaviour.m_jsUpdate = () => { if (++frames === 3) { console.log('busy from now on'); for (;;) {} } };
  }
})";
  return dir;
}

TEST(Player, ABusyScriptIsStoppedByTheTimeLimitAndBySigterm) {
  auto content = BusyContent("busy-content");
  auto data = e2e::TempData("busy");
  const std::string common = "--splash-seconds 0 --content " + content + " --data ";
  // Side by side, each with its own data folder; SIGTERM comes once the script is busy.
  auto limited = cp::testing::OnThread([&] {
    return e2e::Shell(Quote(CP_PLAYER) + " --seconds 5 --splash-seconds 0 --content " + Quote(content) + " --data " +
                      Quote(data + "/limited"));
  });
  auto terminated = cp::testing::OnThread([&] {
    return e2e::PlayAndSignalAt(common + data + "/terminated", "busy from now on", SIGTERM);
  });
  struct Case {
    const char* name;
    e2e::Run r;
  } cases[] = {{"--seconds", limited.get()}, {"SIGTERM", terminated.get()}};
  for (const auto& [name, r] : cases) {
    EXPECT_EQ(r.status, 0) << name << "\n" << r.output;
    EXPECT_NE(r.output.find("busy from now on"), std::string::npos) << name << "\n" << r.output;
    EXPECT_NE(r.output.find("script stopped by the host"), std::string::npos) << name << "\n" << r.output;
  }
  std::filesystem::remove_all(content);
  std::filesystem::remove_all(data);
}

// The first-run mark carries the build stamp, so it must be the time of the build that made this player,
// not of the configure step before it (an incremental build would keep the old stamp).
TEST(Player, BuildStampIsTheTimeOfThisBuild) {
  auto data = e2e::TempData("stamp");
  auto r = Play("--frames 2 --time virtual --data " + Quote(data));
  std::filesystem::remove_all(data);
  const std::string marker = "IsFirstRunAfterInstall FirstRunAfterInstall_";
  const auto at = r.output.find(marker);
  ASSERT_NE(at, std::string::npos) << r.output;
  const auto underscore = r.output.find('_', at + marker.size());
  ASSERT_NE(underscore, std::string::npos);
  const std::string stamp = r.output.substr(underscore + 1, 12);
  ASSERT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
  std::tm tm{};
  ASSERT_TRUE(strptime(stamp.c_str(), "%y%m%d%H%M%S", &tm)) << stamp;
  const auto stamped = timegm(&tm);
  const auto built = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(
      std::filesystem::last_write_time(CP_PLAYER)));
  EXPECT_LE(stamped, built + 1) << stamp;
  // The player's own sources compile between the stamp and the link: on a loaded machine that takes minutes.
  EXPECT_LE(built - stamped, 900) << stamp << ": stamped " << (built - stamped) << " s before the player was linked";
}
