/*
 * Pins down how a configuration text is read and how one entry is chosen from it for a device.
 * VersionStringToUint packs a version into an integer, Parse turns JSON into the two entry lists,
 * and the Select functions combine that key with the platform and player id. Most checks are
 * tables of input and expected result, and each test builds its own input, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "startup/UpdateConfig.h"

using namespace VozIrarozari;

namespace {

TEST(VersionKey, Table) {
  struct Case {
    const char* text;
    std::uint32_t key;
  } cases[] = {
      {"1.2.3", (1u << 24) | (2u << 16) | 3u},
      {"1.2.3.9", (1u << 24) | (2u << 16) | 3u},
      {"1.300.0", 16777216u},
      {"1.0.0", 16777216u},
      {"255.255.255", 0xFFFF00FFu},
      {"1.2", 0},
      {"", 0},
      {"1.x.3", (1u << 24) | 3u},
      {"1.2.", (1u << 24) | (2u << 16)},
      {"-1.2.3", (2u << 16) | 3u},
      {"1.2.10", (1u << 24) | (2u << 16) | 10u},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionStringToUint(c.text), c.key) << c.text;
  // As plain text "1.2.10" would sort before "1.2.9"; the key compares the parts as numbers.
  EXPECT_GT(VersionStringToUint("1.2.10"), VersionStringToUint("1.2.9"));
}

// Unknown keys are ignored at both levels, whatever their type. Missing texts become empty and
// missing flags 0, and ToJson writes those defaults out in a fixed key order, so the whole string
// can be compared.
TEST(UpdateConfigParse, ReadsEntriesInOrderAndDefaultsMissingKeys) {
  auto config = Plexa_VersionUpdate::Parse(R"({
    "versionInfo": [{"platform": "android", "forceupdate": 1, "jumpaddress": "https://h/a.apk",
                     "fileSize": "150", "extra": [1, 2]}],
    "resUpdateInfo": [{"platform": "ios"}, {"platform": "android", "resVersion": "1.0.5", "forcePopTips": 1}],
    "other": true})");
  ASSERT_TRUE(config);
  ASSERT_EQ(config->versionInfo.size(), 1u);
  EXPECT_TRUE(config->versionInfo[0].IsForceUpdate());
  EXPECT_EQ(config->versionInfo[0].fileSize, "150");
  EXPECT_EQ(config->versionInfo[0].content, "");
  EXPECT_FALSE(config->versionInfo[0].IsEnableWhiteList());
  ASSERT_EQ(config->resUpdateInfo.size(), 2u);
  EXPECT_EQ(config->resUpdateInfo[1].resVersion, "1.0.5");
  EXPECT_TRUE(config->resUpdateInfo[1].IsForcePopTips());
  EXPECT_EQ(config->resUpdateInfo[0].ToJson(),
            R"({"platform":"ios","content":"","minVersion":"","maxVersion":"","resVersion":"","whitelist":"","enableWhitelist":0,"forcePopTips":0})");
}

TEST(UpdateConfigParse, RefusesWhatIsNotAJsonObject) {
  const char* bad[] = {
      "<html><body>Service unavailable</body></html>",
      "",
      R"({"versionInfo": [{"platform": "android")",
      R"([1, 2])",
  };
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(Plexa_VersionUpdate::Parse(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // An empty object is valid: both lists may be absent, and the error pointer may be left out.
  EXPECT_TRUE(Plexa_VersionUpdate::Parse("{}"));
}

// A field of the wrong type costs only that field (with a warning), never the rest of the configuration.
TEST(UpdateConfigParse, MistypedFieldsAreReadAsAbsentWithAWarning) {
  struct Case {
    const char* json;
    std::size_t versions, resources;
    const char* warning;
  } cases[] = {
      {R"({"versionInfo": [{"platform": "android", "fileSize": 3, "jumpaddress": "https://h/a.apk"}]})", 1, 0,
       R"(versionInfo[0]: "fileSize" is not a text; read as absent)"},
      {R"({"versionInfo": [{"forceupdate": "yes", "platform": "android"}]})", 1, 0,
       R"(versionInfo[0]: "forceupdate" is not an integer; read as absent)"},
      {R"({"versionInfo": [{"enableWhitelist": 1.5}]})", 1, 0, R"("enableWhitelist" is not an integer)"},
      {R"({"versionInfo": [{"forceupdate": 9999999999}]})", 1, 0, R"("forceupdate" is out of range)"},
      {R"({"resUpdateInfo": [{"platform": "android"}, {"resVersion": 5}]})", 0, 2,
       R"(resUpdateInfo[1]: "resVersion" is not a text)"},
      {R"({"resUpdateInfo": [7, {"platform": "android"}], "versionInfo": [{}]})", 1, 1,
       "resUpdateInfo[0] is not an object; skipped"},
      {R"({"versionInfo": {"platform": "android"}, "resUpdateInfo": [{}]})", 0, 1,
       R"(the configuration: "versionInfo" is not an array)"},
  };
  // Each row causes exactly one warning. A mistyped field keeps its entry, an entry that is not an
  // object is dropped, and a list that is not an array is read as empty without touching the other
  // list. Indexes in the warnings count positions in the source array, from 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::vector<std::string> warnings;
    auto config = Plexa_VersionUpdate::Parse(c.json, nullptr, &warnings);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->versionInfo.size(), c.versions);
    EXPECT_EQ(config->resUpdateInfo.size(), c.resources);
    // Stops here on a wrong count, because the next line reads the first warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
  }
  auto config = Plexa_VersionUpdate::Parse(cases[0].json);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->versionInfo[0].fileSize, "");
  EXPECT_EQ(config->versionInfo[0].jumpaddress, "https://h/a.apk");
  EXPECT_EQ(config->versionInfo[0].platform, "android");
}

// The first matching entry in file order wins, so "range" hides "second" for 2.1.0. The platform
// is compared with its case. For 1.2.10 the key 16908298 is just above the 16908297 of maxVersion
// 1.2.9, so nothing is chosen. The "white" entry needs a listed id as well as a matching version.
TEST(EntrySelection, Table) {
  auto config = Plexa_VersionUpdate::Parse(R"({"versionInfo": [
      {"platform": "ios", "minVersion": "2.0.0", "maxVersion": "2.1.0", "content": "ios"},
      {"platform": "Android", "minVersion": "2.0.0", "maxVersion": "2.1.0", "content": "case"},
      {"platform": "android", "minVersion": "3.0.0", "maxVersion": "3.0.0", "content": "white",
       "whitelist": "1001,1002", "enableWhitelist": 1},
      {"platform": "android", "minVersion": "2.0.0", "maxVersion": "2.1.0", "content": "range"},
      {"platform": "android", "minVersion": "2.0.0", "maxVersion": "2.1.0", "content": "second"},
      {"platform": "android", "minVersion": "1.2.0", "maxVersion": "1.2.9", "content": "old"}
  ]})");
  ASSERT_TRUE(config);
  struct Case {
    const char* appVersion;
    const char* playerId;
    const char* chosen;  // nullptr: none
  } cases[] = {
      {"2.1.0", "", "range"},       // bounds inclusive; ios and "Android" skipped
      {"2.0.0", "", "range"},
      {"1.2.10", "", nullptr},      // above 1.2.9
      {"1.2.9", "", "old"},
      {"3.0.0", "1002", "white"},
      {"3.0.0", " 1001", nullptr},  // ids compare whole
      {"3.0.0", "100", nullptr},    // not a substring match
      {"3.0.0", "", nullptr},       // no id stored yet
  };
  for (const auto& c : cases) {
    const VersionInfo* e = SelectVersionInfo(*config, "android", VersionStringToUint(c.appVersion), c.playerId);
    SCOPED_TRACE(std::string(c.appVersion) + " id=" + c.playerId);
    // No entry has the content "none", so it can stand for a null result and a mismatch prints
    // readable text.
    EXPECT_EQ(e ? e->content : std::string("none"), c.chosen ? c.chosen : "none");
  }
  // The text has no resUpdateInfo, so the resource selection searches an empty list and returns
  // null.
  EXPECT_EQ(SelectResourceUpdateInfo(*config, "android", VersionStringToUint("2.1.0"), ""), nullptr);
}

// A blank after a comma in the list is skipped, while the id itself is compared as given. An empty
// id does not match even the empty piece in "1,,2", so a player without an id is not let in by a
// stray comma.
TEST(EntrySelection, WhitelistIdsAreWhole) {
  EXPECT_TRUE(WhitelistContains("1001,1002", "1001"));
  EXPECT_TRUE(WhitelistContains("1001, 1002", "1002"));
  EXPECT_TRUE(WhitelistContains("7", "7"));
  EXPECT_FALSE(WhitelistContains("1001,1002", "100"));
  EXPECT_FALSE(WhitelistContains("1001,1002", "1001,1002"));
  EXPECT_FALSE(WhitelistContains("", "1"));
  EXPECT_FALSE(WhitelistContains("1,,2", ""));
}

}  // namespace
