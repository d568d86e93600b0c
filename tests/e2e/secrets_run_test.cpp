// The whole player with the guest login against the sample server: the stand-ins' token, pfKey, device id and OAID
// reach their services, and none of them shows in the log or in any file beneath the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/Player.h"

namespace fs = std::filesystem;

namespace {

std::string Lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

TEST(SecretsRun, NoKnownSecretInTheLogOrTheDataFolder) {
  const fs::path work = e2e::TempData("secrets");
  e2e::SampleServer server(work);
  ASSERT_FALSE(server.base.empty()) << "the sample server did not start";
  const std::string deviceId = "e2edev0123456789abcdef0123456789";
  const fs::path data = work / "data";
  auto r = e2e::Shell("env CP_STANDIN_DEVICE_ID=" + deviceId + " " + e2e::Quote(CP_PLAYER) + " --data " +
                      e2e::Quote(data.string()) + server.PlayerOptions() + " --splash-seconds 0.5 --seconds 40");
  EXPECT_EQ(r.status, 0) << r.output;
  // The login happened and the device facts were collected, so every value below was in the host's hands.
  for (const char* line : {"[game] guest login ret=0", "[Login]Acquired DeviceID: ***", "[Login]Acquired OAID: ***"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;

  // The stand-ins' values (the login's token and pfKey carry the login's number after these prefixes).
  const std::vector<std::string> known = {"standin-token-", "standin-pfkey-", deviceId,
                                          "00000000-0000-0000-0000-desktop00001"};
  const std::string log = Lowered(r.output);
  for (const auto& k : known) EXPECT_EQ(log.find(Lowered(k)), std::string::npos) << k << " in the log\n" << r.output;
  std::size_t files = 0;
  ASSERT_TRUE(fs::is_directory(data)) << r.output;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes = Lowered(std::string(std::istreambuf_iterator<char>(in), {}));
    for (const auto& k : known) EXPECT_EQ(bytes.find(Lowered(k)), std::string::npos) << k << " in " << entry.path();
  }
  EXPECT_GT(files, 0u) << "the run wrote its data folder";
  fs::remove_all(work);
}
