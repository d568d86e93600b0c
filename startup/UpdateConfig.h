#pragma once
// The remote update configuration: its records, parsing, and the choice of the entry for this app.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VozIrarozari {

// Package-update entry ("versionInfo").
struct VersionInfo {
  std::string platform;
  int forceupdate = 0;
  std::string content;
  std::string minVersion;
  std::string maxVersion;
  std::string jumpaddress;
  std::string fileSize;
  std::string whitelist;
  int enableWhitelist = 0;
  std::string sha256;  // optional hex digest of the package, checked before it is installed
  // "sha256" was given (not null), whatever its value: a digest given but unusable fails verification.
  bool sha256Given = false;

  bool IsEnableWhiteList() const { return enableWhitelist != 0; }
  bool IsForceUpdate() const { return forceupdate != 0; }
  std::string ToJson() const;
};

// Resource-update entry ("resUpdateInfo").
struct ResourceUpdateInfo {
  std::string platform;
  std::string content;
  std::string minVersion;
  std::string maxVersion;
  std::string resVersion;
  std::string whitelist;
  int enableWhitelist = 0;
  int forcePopTips = 0;

  bool IsEnableWhiteList() const { return enableWhitelist != 0; }
  bool IsForcePopTips() const { return forcePopTips != 0; }
  std::string ToJson() const;
};

struct Plexa_VersionUpdate {
  std::vector<VersionInfo> versionInfo;
  std::vector<ResourceUpdateInfo> resUpdateInfo;

  // None when the text is not a JSON object (an HTML error page, a cut-off file). Absent keys leave their
  // field empty or 0; unknown keys are ignored; a field of the wrong type is read as absent and an entry
  // that is not an object is skipped, each with a line in `warnings`.
  static std::optional<Plexa_VersionUpdate> Parse(std::string_view json, std::string* error = nullptr,
                                                  std::vector<std::string>* warnings = nullptr);
};

// (part0 << 24) | (part1 << 16) | part2 of a "a.b.c" text; fewer than three parts give 0, a part that is
// not a number from 0 to 255 counts as 0, further parts are ignored.
std::uint32_t VersionStringToUint(std::string_view version);

// True when `playerId` is one of the comma-separated ids of `whitelist` (whole ids, not substrings).
bool WhitelistContains(std::string_view whitelist, std::string_view playerId);

// The entry test: same platform, app version within [min, max], and the whitelist when it is enabled.
bool IsVersionOk(std::string_view plat, std::uint32_t appVersion, std::string_view configPlat,
                 std::string_view minVersion, std::string_view maxVersion, std::string_view uins,
                 bool enableUin, std::string_view playerId);

// First entry in file order that passes the entry test, or none.
const VersionInfo* SelectVersionInfo(const Plexa_VersionUpdate& config, std::string_view plat,
                                     std::uint32_t appVersion, std::string_view playerId);
const ResourceUpdateInfo* SelectResourceUpdateInfo(const Plexa_VersionUpdate& config, std::string_view plat,
                                                   std::uint32_t appVersion, std::string_view playerId);

}  // namespace VozIrarozari
