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
  // The sample server writes its files and its ready note here while the player writes to the data
  // folder beside them, so one remove_all at the end clears both.
  const auto work = std::filesystem::path(e2e::TempData("sample"));
  std::filesystem::create_directories(work);

  // The server runs as a child process, so its pid is at hand for the kill and waitpid below.
  const pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    // Going through env finds python3 on the PATH. The list of arguments must end in a null of
    // pointer type, as execl is variadic and a bare 0 could be passed as an int.
    execl("/usr/bin/env", "env", "python3", CP_SOURCE_DIR "/scripts/sample-server", "--root",
          CP_SOURCE_DIR "/content/startup", "--work", (work / "pki").c_str(), "--ready", (work / "ready").c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit ends the child at once, without the exit handlers and
    // buffered output it copied from the test program.
    _exit(127);
  }
  std::string base, ca;
  // Up to 100 looks, 100 ms apart, give the server about ten seconds to write its address and the
  // path of its certificate file. The file is opened anew each time, since it may not exist at
  // first.
  for (int i = 0; i < 100 && base.empty(); ++i) {
    std::ifstream in(work / "ready");
    in >> base >> ca;
    if (base.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(base.empty()) << "the sample server did not start";

  auto r = Play("--data " + Quote((work / "data").string()) + " --config-url " + Quote(base + "/Plexa_ResourceVerUpdate.pb.json") +
                " --ca-file " + Quote(ca) + " --res-update-url " + Quote(base + "/marlovo") +
                " --dialogs confirm,cancel --splash-seconds 0.5 --until 'app services:'");
  // The server is stopped and reaped before the results are checked, so a failed expectation
  // leaves no process behind and nothing is using the work folder when it is removed.
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  EXPECT_EQ(r.status, 0) << r.output;
  std::size_t at = 0;
  // Each search starts where the previous line was found, so the lines must come in this order.
  // When one is missing, `at` stays put and the later ones are still looked for, so a single run
  // reports each gap.
  for (const char* line : {"ChangeStage LauchCheck", "ChangeStage GetConfig", "[dialog] VersionUpdateConfirm",
                           "正在为您下载全新版本", "[android] currentActivity.UpdateChannelInfo",
                           "[android] currentActivity.InstallApk", "[dialog] ConfirmDialog",
                           "ChangeStage CopyFirstSource", "CopyFirstSourceRes all files copied", "ChangeStage ResUpdating",
                           "ResUpdate NeedUpdate 1.0.0.0 1.0.1.0", "ResUpdate OnMarlovoNoticeStringEvent 1.0.1.0",
                           "ChangeStage CheckResIntegrity", "ChangeStage SwitchToLogin",
                           "[game] JSApplication awake, resources 1.0.1.0", "OnInitRetEvent in Pravik 0",
                           "[game] guest login ret=0",
                           "[game] app services: advert installed, share installed, misc installed, voice installed"}) {
    const auto found = r.output.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << r.output;
    if (found != std::string::npos) at = found;
  }
  std::filesystem::remove_all(work);
}

}  // namespace

namespace {

TEST(StartupRun, SettingsFileAndOptions) {
  const auto work = std::filesystem::path(e2e::TempData("settings"));
  std::filesystem::create_directories(work);
  const auto settings = work / "settings.json";
  // The temporary stream truncates the file and closes it at the end of the statement, so the text
  // is on disk before the next Play.
  auto write = [&](const std::string& text) { std::ofstream(settings) << text; };
  const std::string common = " --splash-seconds 0 --frames 600 --until 'Scene loaded: AppMain' --data " +
                             Quote((work / "data").string()) + " --settings " + Quote(settings.string());

  // The file's address is used; a closed port fails, the policy answers, AppMain follows.
  write(R"({"configUrl": "https://127.0.0.1:9/Plexa_ResourceVerUpdate.pb.json", "dialogs": "cancel",
            "connectTimeoutMs": 500, "configMaxBytes": 65536, "configTimeoutMs": 3000})");
  auto r = Play(common);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("update configuration https://127.0.0.1:9/"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("-> cancel"), std::string::npos) << r.output;

  // The command line wins over the file.
  r = Play(common + " --config-url https://127.0.0.1:7/x.json");
  // The settings file still names port 9, so port 7 in the output can only come from the option.
  EXPECT_NE(r.output.find("update configuration https://127.0.0.1:7/x.json"), std::string::npos) << r.output;

  // The first four cases put the mistake in the file; the other six keep an empty object there and
  // put it in the arguments. Each run must end with status 2 and name the culprit.
  struct Case {
    const char* file;
    const char* args;
    const char* says;
  } bad[] = {
      {R"({"configUrl": "ftp://x/y"})", "", "https address"},
      {R"({"configUrl": "http://127.0.0.1:9/Plexa_ResourceVerUpdate.pb.json"})", "", "https address"},
      {R"({"colour": "blue"})", "", "unknown setting"},
      {"not json", "", "not a JSON object"},
      {"{}", " --dialogs maybe", "--dialogs"},
      {"{}", " --ca-file /nonexistent/ca.pem", "--ca-file"},
      {"{}", " --splash-seconds 99", "--splash-seconds"},
      {"{}", " --splash-seconds nan", "--splash-seconds"},
      {"{}", " --config-max-bytes 0", "--config-max-bytes"},
      {"{}", " --config-timeout-ms soon", "--config-timeout-ms"},
  };
  // The first text closes all its brackets, so depth is its only fault as JSON. The second never
  // closes them, so the depth message must win over the one for a text that ends too early.
  const std::string deep(100000, '[');
  const std::string deepFiles[] = {R"({"configUrl": )" + deep + std::string(100000, ']') + "}",
                                   R"({"dialogs": {"a": )" + deep};
  for (const auto& text : deepFiles) {
    write(text);
    auto b = Play(common);
    // Only the first 300 characters are printed on failure, in case the output repeats the huge
    // input.
    EXPECT_EQ(b.status, 2) << b.output.substr(0, 300);
    EXPECT_NE(b.output.find("is nested too deeply (more than 16 levels)"), std::string::npos) << b.output.substr(0, 300);
  }
  for (const auto& c : bad) {
    write(c.file);
    // `common` already holds --splash-seconds 0, so the cases for that option give it twice and
    // need the later value to be examined.
    auto b = Play(common + c.args);
    EXPECT_EQ(b.status, 2) << c.file << c.args << ": " << b.output;
    EXPECT_NE(b.output.find(c.says), std::string::npos) << c.file << c.args << ": " << b.output;
  }
  std::filesystem::remove_all(work);
}

}  // namespace
