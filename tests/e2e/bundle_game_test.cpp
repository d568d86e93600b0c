#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/Player.h"

namespace fs = std::filesystem;

// The sample game packed as one scrambled bundle (no plain module files left) runs from it; the same bundle
// renamed is descrambled with the wrong key and refused, so the game cannot start.
TEST(BundledGame, RunsFromAScrambledBundleAndNotFromARenamedOne) {
  const auto root = fs::path(e2e::TempData("bundled"));
  fs::create_directories(root / "content");
  fs::copy(CP_SOURCE_DIR "/content/jaspel", root / "content/jaspel", fs::copy_options::recursive);
  fs::copy(CP_SOURCE_DIR "/content/startup", root / "content/startup", fs::copy_options::recursive);
  auto pack = e2e::Shell(e2e::Quote(CP_PACK) + " " + e2e::Quote(CP_SOURCE_DIR "/content/game") + " " +
                         e2e::Quote((root / "content/game").string()));
  ASSERT_EQ(pack.status, 0) << pack.output;
  const std::string args = "--splash-seconds 0 --seconds 20 --content " + e2e::Quote((root / "content").string()) +
                           " --data " + e2e::Quote((root / "data").string());
  auto r = e2e::Play(args);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("CompleteBundleLoad game.bundle result=True"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[game] JSApplication quitting after"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("[Error]"), std::string::npos) << r.output;

  fs::rename(root / "content/game/game.bundle", root / "content/game/other.bundle");
  std::ofstream(root / "content/game/catalog.json")
      << R"({"bundles":[{"internalId":"other.bundle","providerId":)"
         R"("ResourceManagement.ResourceProviders.CryptAssetBundleProvider","primaryKey":"game"}]})";
  // The game would wake right after its bundle loads: the run ends at the refused load (a load that passed would
  // run on, and the game would wake).
  auto renamed = e2e::Play("--until 'CompleteBundleLoad  result=False' " + args);
  EXPECT_NE(renamed.output.find("CompleteBundleLoad  result=False"), std::string::npos) << renamed.output;
  EXPECT_EQ(renamed.output.find("[game] JSApplication awake"), std::string::npos) << renamed.output;
  fs::remove_all(root);
}

// The developer host plays the hosting app: it announces version 1.5, the launcher loads games.json and the
// script modules (labelled "JSModule" in the scrambled bundle), and the launch runs the game as a sub-game.
TEST(BundledGame, HostEmulatorLaunchesTheGameAsASubGame) {
  const auto root = fs::path(e2e::TempData("host-emulator"));
  fs::create_directories(root / "content");
  fs::create_directories(root / "data/persistent/1.5");
  std::ofstream(root / "data/persistent/1.5/settings.json") << "{}";
  fs::copy(CP_SOURCE_DIR "/content/jaspel", root / "content/jaspel", fs::copy_options::recursive);
  auto pack = e2e::Shell(e2e::Quote(CP_PACK) + " " + e2e::Quote(CP_SOURCE_DIR "/content/game") + " " +
                         e2e::Quote((root / "content/game").string()));
  ASSERT_EQ(pack.status, 0) << pack.output;
  auto r = e2e::Play("--start-scene HostEmulator --seconds 20 --content " + e2e::Quote((root / "content").string()) +
                     " --data " + e2e::Quote((root / "data").string()));
  EXPECT_EQ(r.status, 0) << r.output;
  const char* inOrder[] = {"Scene loaded: HostEmulator", "OBX1B429, Success to Parse Games Json, Count = 1",
                           "OBX1B431 JSHandle Succeeded", "Launch Game Click", "[DefaultHotPublishComponent IsReady TRUE]",
                           "[game] launched as a sub-game: true", "[game] entering plexa 511", "Scene loaded: AppMain",
                           "[game] JSApplication quitting after"};
  size_t last = 0;
  for (const char* line : inOrder) {
    size_t pos = r.output.find(line, last);
    ASSERT_NE(pos, std::string::npos) << line << "\n" << r.output;
    last = pos;
  }
  EXPECT_EQ(r.output.find("[Error]"), std::string::npos) << r.output;
  fs::remove_all(root);
}
