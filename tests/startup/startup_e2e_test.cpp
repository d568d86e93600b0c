// The start-up scene end to end: real HTTPS downloads from a loopback server, the real stages, the
// headless dialog policy, and the Android bridge's journal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "StartupHarness.h"
#include "account/PravikTools.h"
#include "platform/engine/Prefs.h"
#include "platform/sdk/PravikControl.h"
#include "platform/secrets/Json.h"
#include "startup/MarlovoVersionHelper.h"
#include "startup/PackageFile.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace startup_e2e_test {

using namespace std::chrono_literals;
using cp::testing::StartupHarness;
using VozIrarozari::MarlovoVersionHelper;
using VozIrarozari::UpdateConfigManager;

namespace {

const char* kNothingForUs = R"({"versionInfo": [{"platform": "android", "minVersion": "9.0.0", "maxVersion": "9.9.9",
  "jumpaddress": "https://127.0.0.1/never.apk"}], "resUpdateInfo": []})";

std::string PackageConfig(const StartupHarness& h, bool forced, const std::string& sha256 = "") {
  nlohmann::json entry = {{"platform", "android"},     {"forceupdate", forced ? 1 : 0},
                          {"content", "新 版本 上线"}, {"minVersion", "1.0.0"},
                          {"maxVersion", "1.2.9"},      {"jumpaddress", h.server->url("/pkg/game-1.3.0.apk?sig=x")},
                          {"fileSize", "1"}};
  if (!sha256.empty()) entry["sha256"] = sha256;
  return cp::secrets::DumpJson(nlohmann::json{{"versionInfo", {entry}}});
}

// `size` zero bytes, gzip-compressed: a tiny body that decodes to a huge one.
std::string GzipOfZeros(std::size_t size) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  const std::string zeros(1 << 20, '\0');
  std::string out;
  char buf[1 << 16];
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = std::min(zeros.size(), size - done);
    done += n;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(n);
    const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

int Lines(const StartupHarness& h, const std::string& part) {
  int n = 0;
  for (const auto& e : h.log.Entries()) n += e.text.find(part) != std::string::npos;
  return n;
}

// Position of the first line containing `part`, or -1.
int LineIndex(const StartupHarness& h, const std::string& part) {
  const auto entries = h.log.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].text.find(part) != std::string::npos) return static_cast<int>(i);
  return -1;
}

TEST(StartupE2E, ConfigDuringSplashThenEveryStageToAppMain) {
  StartupHarness h;
  h.ServeConfig(kNothingForUs);
  h.StartServer();
  h.Launch("cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));

  EXPECT_EQ(h.configRequests, 1);  // held from the splash, not downloaded again at stage 2
  EXPECT_EQ(Lines(h, "[dialog]"), 0);
  int last = -1;
  for (const char* stage : {"LauchCheck", "GetConfig", "VersionUpdating", "CopyFirstSource", "ResUpdating",
                            "CheckResIntegrity", "SwitchToLogin"}) {
    const int at = LineIndex(h, std::string("ChangeStage ") + stage);
    EXPECT_GT(at, last) << stage;
    last = at;
  }
  EXPECT_EQ(Lines(h, "ChangeStage StartupStateMax"), 0);
  EXPECT_EQ(cp::testing::ReadFile(h.persistent / "filelist.json"), "packaged filelist.json.png");
  EXPECT_TRUE(std::filesystem::exists(h.host / "Plexa_ResourceVerUpdate.pb.json"));
  EXPECT_FALSE(MarlovoVersionHelper::NeedFirstPackageExtract());
  EXPECT_FALSE(MarlovoVersionHelper::IsFirstRunAfterInstall());
  EXPECT_TRUE(cp::android::Bridge::Journal().empty());
}

TEST(StartupE2E, ThreeSilentFailuresThenSuccessShowsNoDialog) {
  StartupHarness h;
  h.ServeConfig(kNothingForUs, [](int n, httplib::Response& res) {
    if (n > 3) return false;
    res.status = 503;
    return true;
  });
  h.StartServer();
  h.Launch("cancel", /*clipSeconds=*/10);  // a long splash: the three failures end while it shows
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  EXPECT_EQ(h.configRequests, 4);
  EXPECT_EQ(Lines(h, "Download config failed, retry again"), 2);
  EXPECT_EQ(Lines(h, "[dialog]"), 0);
}

// Every kind of failed attempt goes through the silent retries and the dialog; cancel continues
// without a configuration.
struct Fault {
  const char* name;
  std::function<void(StartupHarness&)> setUp;
  bool reachesServer;
  const char* cause;  // logged by every failed attempt, so the row fails for its own reason
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class ConfigFault : public ::testing::TestWithParam<Fault> {};

TEST_P(ConfigFault, ThreeFailuresThenDialogThenCancelReachesAppMain) {
  StartupHarness h;
  GetParam().setUp(h);
  h.Launch("cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }, 60s));

  const int fails = UpdateConfigManager::Instance().FailCount();
  EXPECT_GE(fails, 3);
  EXPECT_LE(fails, 4);  // one more attempt when all three silent ones ended during the splash
  if (GetParam().reachesServer) {
    EXPECT_EQ(h.configRequests, fails);
  }
  EXPECT_EQ(Lines(h, GetParam().cause), fails);
  EXPECT_EQ(Lines(h, "[dialog] ConfirmDialog \"更新检查\": 更新遇到一点小问题，请检查网络后重试 -> cancel"), 1);
  EXPECT_EQ(Lines(h, "[dialog]"), 1);
  EXPECT_EQ(Lines(h, "Download config failed, will not do version update and resource update"), fails - 2);
  EXPECT_FALSE(UpdateConfigManager::Instance().GetConfig());
  EXPECT_TRUE(cp::android::Bridge::Journal().empty());
}

const char* kHtml = "<html><body><h1>Service temporarily unavailable</h1></body></html>";

INSTANTIATE_TEST_SUITE_P(
    Faults, ConfigFault,
    ::testing::Values(
        Fault{"ServerDown",
              [](StartupHarness&) {
                UpdateConfigManager::SetConfigUrl("https://127.0.0.1:" + std::to_string(cp::testing::ClosedPort()) +
                                                  cp::testing::kConfigPath);
              },
              false, "Couldn't connect to server"},
        Fault{"NotFound",
              [](StartupHarness& h) {
                h.ServeConfig("", [](int, httplib::Response& res) {
                  res.status = 404;
                  return true;
                });
                h.StartServer();
              },
              true, "FileDownloader File downloaded error HTTP/1.1 404"},
        Fault{"ResetMidBody",
              [](StartupHarness& h) {
                h.ServeConfig("", [](int, httplib::Response& res) {
                  res.set_content_provider(4000, "application/json", [](size_t offset, size_t, httplib::DataSink& s) {
                    if (offset > 0) return false;
                    s.write("{\"versionInfo\": [", 17);
                    return true;
                  });
                  return true;
                });
                h.StartServer();
              },
              true, "Transferred a partial file"},
        Fault{"StallPastTimeout",
              [](StartupHarness& h) {
                h.ServeConfig("", [&h](int, httplib::Response& res) {
                  res.set_content_provider(4000, "application/json", [&h](size_t, size_t, httplib::DataSink&) {
                    for (int i = 0; i < 1200 && !h.gateOpen; ++i) std::this_thread::sleep_for(50ms);
                    return false;
                  });
                  return true;
                });
                h.StartServer();
                auto o = cp::web::DefaultOptions();
                o.lowSpeedTimeS = 1;  // the stall outlasts it: only the time-out ends the request
                cp::web::SetDefaultOptions(o);
              },
              true, "Timeout was reached"},
        Fault{"UntrustedCertificate",
              [](StartupHarness& h) {
                h.ServeConfig(kNothingForUs);
                h.StartServer();
                static cp::testing::TempDir otherDir;
                auto other = cp::testing::TestPki::Make(otherDir, "other");
                auto o = cp::web::DefaultOptions();
                o.caFile = other.caFile;  // the server's certificate is not signed by this CA
                cp::web::SetDefaultOptions(o);
              },
              false, "SSL peer certificate"},
        Fault{"HtmlWithStatus200",
              [](StartupHarness& h) {
                h.ServeConfig(kHtml);
                h.StartServer();
              },
              true, "ParseConfig failed"},
        Fault{"PlainHttpAddress",
              [](StartupHarness& h) {
                h.ServeConfig(kNothingForUs);
                h.StartServer();
                static cp::testing::LoopbackServer plain;  // would serve the configuration, but not over TLS
                plain.http().Get(cp::testing::kConfigPath, [](const httplib::Request&, httplib::Response& res) {
                  res.set_content(kNothingForUs, "application/json");
                });
                plain.Start();
                UpdateConfigManager::SetConfigUrl(plain.url(cp::testing::kConfigPath));
              },
              false, "Only https is allowed"},
        Fault{"DrippingServer",
              [](StartupHarness& h) {
                h.ServeSlowly(cp::testing::kConfigPath, kNothingForUs, 100, 500ms, h.configRequests);
                h.StartServer();
                UpdateConfigManager::SetConfigLimits(UpdateConfigManager::kDefaultMaxConfigBytes, 800);
              },
              true, "Operation timed out after"},
        Fault{"GzipBomb",
              [](StartupHarness& h) {
                const std::string bomb = GzipOfZeros(8u << 20);  // 8 MiB unpacked, far past the 1 MiB cap
                h.server->http().Get(cp::testing::kConfigPath, [&h, bomb](const httplib::Request&, httplib::Response& res) {
                  ++h.configRequests;
                  res.set_header("Content-Encoding", "gzip");
                  res.set_content(bomb, "application/octet-stream");
                });
                h.StartServer();
              },
              true, "Response body larger than 1048576 bytes"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// A start-up scene left while its configuration download runs: the request ends with its downloader,
// never reports, leaves no file, and the next start-up scene downloads anew.
TEST(StartupE2E, ConfigDownloadEndsWithItsScene) {
  StartupHarness h;
  h.ServeConfig(kNothingForUs, [&h](int n, httplib::Response& res) {
    if (n > 1) return false;
    res.set_content_provider(4000, "application/json", [&h](size_t, size_t, httplib::DataSink&) {
      for (int i = 0; i < 200 && !h.gateOpen; ++i) std::this_thread::sleep_for(50ms);
      return false;
    });
    return true;
  });
  h.StartServer();
  auto o = cp::web::DefaultOptions();
  o.lowSpeedTimeS = 60;  // only the abort can end the stalled request within the test
  cp::web::SetDefaultOptions(o);
  auto tempFiles = [&h] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(h.host)) n += e.path().extension() == ".download";
    return n;
  };
  h.Launch("cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.configRequests == 1 && tempFiles() == 1; }));

  cp::engine::Engine::Get().RegisterScene("Elsewhere", [](cp::engine::Scene&) {});
  cp::engine::Engine::Get().LoadScene("Elsewhere");
  ASSERT_TRUE(h.RunUntil([&] { return tempFiles() == 0; }, 5s));
  h.RunFrames(10);
  EXPECT_EQ(Lines(h, "FileDownloader File downloaded"), 0);
  EXPECT_EQ(UpdateConfigManager::Instance().FailCount(), 0);

  h.Launch("cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  EXPECT_EQ(h.configRequests, 2);
  EXPECT_EQ(Lines(h, "[dialog]"), 0);
}

TEST(StartupE2E, DeclinedPackageUpdateContinuesWithoutDownload) {
  StartupHarness h;
  h.ServePackage("/pkg/game-1.3.0.apk", "APK");
  h.server->Bind();
  h.ServeConfig(PackageConfig(h, /*forced=*/false));
  h.StartServer();
  h.Launch("cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  EXPECT_EQ(Lines(h, "[dialog] VersionUpdateConfirm \"版本更新\": 新\u00a0版本\u00a0上线 -> cancel"), 1);
  EXPECT_EQ(h.packageRequests, 0);
  EXPECT_TRUE(cp::android::Bridge::Journal().empty());
}

TEST(StartupE2E, ForcedUpdateInstallsAndNeverLeavesTheStage) {
  StartupHarness h;
  const std::string apk(300000, 'k');
  const std::string digestFile = (h.dir.path() / "expected.apk").string();
  cp::testing::WriteFile(digestFile, apk);
  h.ServePackage("/pkg/game-1.3.0.apk", apk);
  h.server->Bind();
  h.ServeConfig(PackageConfig(h, /*forced=*/true, *VozIrarozari::Sha256OfFile(digestFile)));
  h.StartServer();
  cp::sdk::pravik::SetConfigChannel("sample-channel");
  h.Launch("cancel");  // no cancel button is offered: every answer is a confirm

  ASSERT_TRUE(h.RunUntil([&] { return h.AndroidMethods().size() >= 4; }));
  h.RunFrames(60);
  EXPECT_FALSE(h.appMainLoaded);
  ASSERT_TRUE(h.controller);
  EXPECT_EQ(h.controller->CurrentStage(), VozIrarozari::EStartupState::VersionUpdating);
  // Finish callbacks of other stages, late or repeated, do not move the start-up on.
  h.controller->OnGetConfigFinish();
  h.controller->OnPlaySplashComplete();
  h.controller->OnCheckResIntegrityFinish();
  EXPECT_EQ(h.controller->CurrentStage(), VozIrarozari::EStartupState::VersionUpdating);
  EXPECT_EQ(Lines(h, "OnGetConfigFinish ignored: the start-up is at VersionUpdating"), 1);

  const std::string path = (h.host / "packages" / "game-1.3.0.apk").string();
  EXPECT_EQ(cp::testing::ReadFile(path), apk);
  const auto calls = cp::android::Bridge::Journal();
  ASSERT_EQ(calls.size(), 4u);  // install dialog confirmed once: both calls again
  for (int i = 0; i < 4; i += 2) {
    EXPECT_EQ(calls[i].target, "currentActivity");
    EXPECT_EQ(calls[i].method, "UpdateChannelInfo");
    EXPECT_EQ(calls[i].args, (std::vector<cp::android::Value>{path, std::string("sample-channel")}));
    EXPECT_EQ(calls[i + 1].method, "InstallApk");
    EXPECT_EQ(calls[i + 1].args, (std::vector<cp::android::Value>{path}));
  }
  EXPECT_EQ(Lines(h, "confirm (no cancel button offered)"), 2);  // the prompt and the install dialog
  EXPECT_GT(Lines(h, "OnDownloadProgress progress = "), 0);
}

TEST(StartupE2E, PackageWithWrongDigestIsNeverInstalled) {
  StartupHarness h;
  h.ServePackage("/pkg/game-1.3.0.apk", "tampered bytes");
  h.server->Bind();
  h.ServeConfig(PackageConfig(h, /*forced=*/false, std::string(64, 'a')));
  h.StartServer();
  h.Launch("confirm,cancel");  // take the update, then give up at the failure dialog
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  EXPECT_EQ(h.packageRequests, 1);
  EXPECT_EQ(Lines(h, "package digest mismatch"), 1);
  EXPECT_EQ(Lines(h, "[dialog] ConfirmDialog \"提示\": 下载失败，请查检查网络并重试 -> cancel"), 1);
  EXPECT_TRUE(cp::android::Bridge::Journal().empty());
  EXPECT_FALSE(std::filesystem::exists(h.host / "packages" / "game-1.3.0.apk"));
}

// A package address ending in the name of one of the start-up's own files lands in the packages
// subfolder; a package without a digest is installed but says it was not verified.
TEST(StartupE2E, PackageNamedLikeThePreferenceStoreLandsInItsOwnFolder) {
  StartupHarness h;
  cp::engine::Prefs::SetString("kept", "yes");
  h.ServePackage("/pkg/prefs.sqlite3", std::string(5000, 'p'));
  h.server->Bind();
  nlohmann::json entry = {{"platform", "android"}, {"minVersion", "1.0.0"}, {"maxVersion", "1.2.9"},
                          {"jumpaddress", h.server->url("/pkg/prefs.sqlite3")}, {"fileSize", "1"}};
  h.ServeConfig(cp::secrets::DumpJson(nlohmann::json{{"versionInfo", {entry}}}));
  h.StartServer();
  h.Launch("confirm,cancel");  // take the update, then leave the install dialog
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  EXPECT_EQ(h.packageRequests, 1);
  EXPECT_EQ(cp::testing::ReadFile(h.host / "packages" / "prefs.sqlite3"), std::string(5000, 'p'));
  EXPECT_EQ(cp::engine::Prefs::GetString("kept"), "yes");
  cp::engine::Prefs::Close();  // reopens from the file: still the store
  EXPECT_EQ(cp::engine::Prefs::GetString("kept"), "yes");
  EXPECT_EQ(Lines(h, "package not verified: the configuration gives no sha256 digest"), 1);
  EXPECT_EQ(h.AndroidMethods(), (std::vector<std::string>{"UpdateChannelInfo", "InstallApk"}));
}

// A digest given but unusable fails verification like a wrong one.
TEST(StartupE2E, PackageWithAnUnusableDigestIsNeverInstalled) {
  for (const nlohmann::json& digest : {nlohmann::json(5), nlohmann::json(""), nlohmann::json("abc"),
                                       nlohmann::json(std::string(64, 'g')), nlohmann::json::array()}) {
    SCOPED_TRACE(cp::secrets::DumpJson(digest));
    StartupHarness h;
    h.ServePackage("/pkg/game-1.3.0.apk", "package bytes");
    h.server->Bind();
    auto config = cp::secrets::ParseJson(PackageConfig(h, /*forced=*/false));
    config["versionInfo"][0]["sha256"] = digest;
    h.ServeConfig(cp::secrets::DumpJson(config));
    h.StartServer();
    h.Launch("confirm,cancel");
    ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
    // Once the bytes are in, the digest is what stops them (a download failing on a loaded machine stops them too).
    EXPECT_EQ(Lines(h, "package digest unusable"), Lines(h, "OnDownloadResult result = True"));
    EXPECT_EQ(Lines(h, "package not verified"), 0);
    EXPECT_EQ(Lines(h, "[dialog] ConfirmDialog \"提示\": 下载失败，请查检查网络并重试 -> cancel"), 1);
    EXPECT_TRUE(cp::android::Bridge::Journal().empty());
    EXPECT_FALSE(std::filesystem::exists(h.host / "packages" / "game-1.3.0.apk"));
  }
}

// A server that drips the package (fast enough for the low-speed rule) meets the download's deadline: the
// failure dialog shows and the start-up goes on.
TEST(StartupE2E, ADrippedPackageEndsAtItsDeadlineInTheFailureDialog) {
  StartupHarness h;
  std::atomic<int> requests{0};
  h.ServeSlowly("/pkg/game-1.3.0.apk", std::string(1u << 20, 'k'), 1 << 16, 20ms, requests);
  h.server->Bind();
  h.ServeConfig(PackageConfig(h, /*forced=*/false));
  h.StartServer();
  VozIrarozari::SetPackageDeadline(300, std::uint64_t{1} << 40);
  h.Launch("confirm,cancel");
  const bool ended = h.RunUntil([&] { return h.appMainLoaded; });
  VozIrarozari::SetPackageDeadline(60000, 32768);
  ASSERT_TRUE(ended);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(Lines(h, "FileDownloader File downloaded error Timeout"), 1);
  EXPECT_EQ(Lines(h, "[dialog] ConfirmDialog \"提示\": 下载失败，请查检查网络并重试 -> cancel"), 1);
  EXPECT_TRUE(cp::android::Bridge::Journal().empty());
}

// A package name near the file-name limit still downloads: its temporary name is short.
TEST(StartupE2E, APackageNameNearTheFileNameLimitDownloads) {
  StartupHarness h;
  const std::string name = std::string(246, 'g') + ".apk";
  h.ServePackage("/pkg/" + name, "package bytes");
  h.server->Bind();
  nlohmann::json entry = {{"platform", "android"},
                          {"minVersion", "1.0.0"},
                          {"maxVersion", "1.2.9"},
                          {"jumpaddress", h.server->url("/pkg/" + name)},
                          {"fileSize", "1"}};
  h.ServeConfig(cp::secrets::DumpJson(nlohmann::json{{"versionInfo", {entry}}}));
  h.StartServer();
  h.Launch("confirm,cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  EXPECT_EQ(cp::testing::ReadFile(h.host / "packages" / name), "package bytes");
  EXPECT_EQ(h.AndroidMethods(), (std::vector<std::string>{"UpdateChannelInfo", "InstallApk"}));
}

// A body far beyond the announced size fails as soon as it is seen to, whether its length is announced
// (0 pieces: one body with its length) or not (64 chunks), and leaves nothing behind.
class OversizedPackage : public ::testing::TestWithParam<int> {};

TEST_P(OversizedPackage, FailsAtOnceAndLeavesNothing) {
  StartupHarness h;
  std::atomic<int> requests{0};
  h.ServeSlowly("/pkg/game-1.3.0.apk", std::string(8u << 20, 'k'), GetParam(), 20ms, requests);
  h.server->Bind();
  h.ServeConfig(PackageConfig(h, /*forced=*/false));  // announces 1 MB
  h.StartServer();
  h.Launch("confirm,cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(Lines(h, "FileDownloader File downloaded error Response body larger than 3145728 bytes"), 1);
  EXPECT_EQ(Lines(h, "[dialog] ConfirmDialog \"提示\": 下载失败，请查检查网络并重试 -> cancel"), 1);
  EXPECT_TRUE(cp::android::Bridge::Journal().empty());
  EXPECT_TRUE(std::filesystem::is_empty(h.host / "packages"));
}

INSTANTIATE_TEST_SUITE_P(StartupE2E, OversizedPackage, ::testing::Values(0, 64));

TEST(StartupE2E, MistypedFieldKeepsTheRestOfTheConfiguration) {
  StartupHarness h;
  h.ServeConfig(R"({"versionInfo": [{"platform": "android", "minVersion": "1.0.0", "maxVersion": "1.2.9",
    "content": "新版本", "fileSize": 3}]})");
  h.StartServer();
  h.Launch("cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  EXPECT_EQ(h.configRequests, 1);
  EXPECT_TRUE(h.log.Contains(cp::engine::LogType::Warning,
                             R"(ParseConfig versionInfo[0]: "fileSize" is not a text; read as absent)"));
  EXPECT_EQ(Lines(h, "[dialog] VersionUpdateConfirm \"版本更新\": 新版本 -> cancel"), 1);
  EXPECT_EQ(Lines(h, "[dialog] ConfirmDialog"), 0);
}

TEST(StartupE2E, LargeConfigurationIsLoggedAsABoundedPrefix) {
  StartupHarness h;
  nlohmann::json entries = nlohmann::json::array();
  for (int i = 0; i < 3000; ++i)
    entries.push_back({{"platform", "ios"}, {"content", "第" + std::to_string(i) + "条"}});
  const std::string config = cp::secrets::DumpJson(nlohmann::json{{"resUpdateInfo", entries}});
  ASSERT_GT(config.size(), 100000u);
  h.ServeConfig(config);
  h.StartServer();
  h.Launch("cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  std::size_t longest = 0;
  for (const auto& e : h.log.Entries()) longest = std::max(longest, e.text.size());
  EXPECT_LT(longest, UpdateConfigManager::kLoggedConfigBytes + 200);
  EXPECT_EQ(Lines(h, "bytes in all, the first"), 1);
  EXPECT_TRUE(UpdateConfigManager::Instance().GetConfig());
}

// A run killed mid-download leaves ".<pid>-<n>.download" files (an older build "<name>.<pid>-<n>.download"); the
// next start removes them.
TEST(StartupE2E, PartialDownloadsOfAKilledRunAreRemovedAtTheNextStart) {
  StartupHarness h;
  namespace fs = std::filesystem;
  fs::create_directories(h.host / "packages");
  const fs::path stale[] = {h.persistent / "Plexa_ResourceVerUpdate.pb.json.999999-1.download",
                            h.host / "packages" / "game-1.3.0.apk.4-17.download", h.host / ".999999-2.download",
                            h.host / "packages" / ".4-18.download"};
  const fs::path kept[] = {h.persistent / "notes.download", h.persistent / "a.b-c.download"};
  for (const auto& p : stale) cp::testing::WriteFile(p, "partial");
  for (const auto& p : kept) cp::testing::WriteFile(p, "mine");
  h.ServeConfig(kNothingForUs);
  h.StartServer();
  h.Launch("cancel");
  ASSERT_TRUE(h.RunUntil([&] { return h.appMainLoaded; }));
  for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

}  // namespace

}  // namespace startup_e2e_test
