// The player's whole start-up against the sample server that scripts/run uses.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/Player.h"

using e2e::Play;
using e2e::Quote;

namespace {

TEST(StartupRun, SampleServerShowsEveryStageAndEndsInAppMain) {
  const auto work = std::filesystem::path(e2e::TempData("sample"));
  std::filesystem::create_directories(work);

  const pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    execl("/usr/bin/env", "env", "python3", CP_SOURCE_DIR "/scripts/sample-server", "--root",
          CP_SOURCE_DIR "/content/startup", "--work", (work / "pki").c_str(), "--ready", (work / "ready").c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string base, ca;
  for (int i = 0; i < 100 && base.empty(); ++i) {
    std::ifstream in(work / "ready");
    in >> base >> ca;
    if (base.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(base.empty()) << "the sample server did not start";

  auto r = Play("--data " + Quote((work / "data").string()) + " --config-url " + Quote(base + "/Plexa_ResourceVerUpdate.pb.json") +
                " --ca-file " + Quote(ca) + " --dialogs confirm,cancel --splash-seconds 0.5 --until 'Scene loaded: AppMain'");
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  EXPECT_EQ(r.status, 0) << r.output;
  std::size_t at = 0;
  for (const char* line : {"ChangeStage LauchCheck", "ChangeStage GetConfig", "[dialog] VersionUpdateConfirm",
                           "正在为您下载全新版本", "[android] currentActivity.UpdateChannelInfo",
                           "[android] currentActivity.InstallApk", "[dialog] ConfirmDialog",
                           "ChangeStage CopyFirstSource", "CopyFirstSourceRes all files copied", "ChangeStage ResUpdating",
                           "ChangeStage CheckResIntegrity", "ChangeStage SwitchToLogin", "Scene loaded: AppMain"}) {
    const auto found = r.output.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << r.output;
    if (found != std::string::npos) at = found;
  }
  std::filesystem::remove_all(work);
}

}  // namespace
