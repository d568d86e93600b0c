#include "startup/UpdateConfig.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace VozIrarozari {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

struct BadField : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void ReadText(const Json& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  if (!it->is_string()) throw BadField(std::string("\"") + key + "\" is not a text");
  out = it->get<std::string>();
}

void ReadInt(const Json& obj, const char* key, int& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  if (it->is_number_integer()) {
    const auto v = it->get<std::int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) throw BadField(std::string("\"") + key + "\" is out of range");
    out = static_cast<int>(v);
    return;
  }
  throw BadField(std::string("\"") + key + "\" is not an integer");
}

template <typename Entry, typename ReadEntry>
void ReadArray(const Json& root, const char* key, std::vector<Entry>& out, ReadEntry read) {
  auto it = root.find(key);
  if (it == root.end() || it->is_null()) return;
  if (!it->is_array()) throw BadField(std::string("\"") + key + "\" is not an array");
  for (const auto& item : *it) {
    if (!item.is_object()) throw BadField(std::string("an entry of \"") + key + "\" is not an object");
    Entry e;
    read(item, e);
    out.push_back(std::move(e));
  }
}

}  // namespace

std::string VersionInfo::ToJson() const {
  OrderedJson j;
  j["platform"] = platform;
  j["forceupdate"] = forceupdate;
  j["content"] = content;
  j["minVersion"] = minVersion;
  j["maxVersion"] = maxVersion;
  j["jumpaddress"] = jumpaddress;
  j["fileSize"] = fileSize;
  j["whitelist"] = whitelist;
  j["enableWhitelist"] = enableWhitelist;
  if (!sha256.empty()) j["sha256"] = sha256;
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ResourceUpdateInfo::ToJson() const {
  OrderedJson j;
  j["platform"] = platform;
  j["content"] = content;
  j["minVersion"] = minVersion;
  j["maxVersion"] = maxVersion;
  j["resVersion"] = resVersion;
  j["whitelist"] = whitelist;
  j["enableWhitelist"] = enableWhitelist;
  j["forcePopTips"] = forcePopTips;
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Plexa_VersionUpdate> Plexa_VersionUpdate::Parse(std::string_view json, std::string* error) {
  try {
    const Json root = Json::parse(json.begin(), json.end());
    if (!root.is_object()) throw BadField("the root is not an object");
    Plexa_VersionUpdate config;
    ReadArray(root, "versionInfo", config.versionInfo, [](const Json& o, VersionInfo& e) {
      ReadText(o, "platform", e.platform);
      ReadInt(o, "forceupdate", e.forceupdate);
      ReadText(o, "content", e.content);
      ReadText(o, "minVersion", e.minVersion);
      ReadText(o, "maxVersion", e.maxVersion);
      ReadText(o, "jumpaddress", e.jumpaddress);
      ReadText(o, "fileSize", e.fileSize);
      ReadText(o, "whitelist", e.whitelist);
      ReadInt(o, "enableWhitelist", e.enableWhitelist);
      ReadText(o, "sha256", e.sha256);
    });
    ReadArray(root, "resUpdateInfo", config.resUpdateInfo, [](const Json& o, ResourceUpdateInfo& e) {
      ReadText(o, "platform", e.platform);
      ReadText(o, "content", e.content);
      ReadText(o, "minVersion", e.minVersion);
      ReadText(o, "maxVersion", e.maxVersion);
      ReadText(o, "resVersion", e.resVersion);
      ReadText(o, "whitelist", e.whitelist);
      ReadInt(o, "enableWhitelist", e.enableWhitelist);
      ReadInt(o, "forcePopTips", e.forcePopTips);
    });
    return config;
  } catch (const std::exception& ex) {
    if (error) *error = ex.what();
    return std::nullopt;
  }
}

std::uint32_t VersionStringToUint(std::string_view version) {
  std::uint32_t parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t start = 0;
  while (count < 3) {
    const std::size_t dot = version.find('.', start);
    const std::string_view part = version.substr(start, dot == std::string_view::npos ? version.npos : dot - start);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec == std::errc() && end == part.data() + part.size() && value <= 255) parts[count] = value;
    ++count;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count < 3) return 0;
  return (parts[0] << 24) | (parts[1] << 16) | parts[2];
}

bool WhitelistContains(std::string_view whitelist, std::string_view playerId) {
  if (playerId.empty()) return false;
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  std::size_t start = 0;
  while (start <= whitelist.size()) {
    std::size_t comma = whitelist.find(',', start);
    if (comma == std::string_view::npos) comma = whitelist.size();
    if (trim(whitelist.substr(start, comma - start)) == playerId) return true;
    start = comma + 1;
  }
  return false;
}

bool IsVersionOk(std::string_view plat, std::uint32_t appVersion, std::string_view configPlat,
                 std::string_view minVersion, std::string_view maxVersion, std::string_view uins,
                 bool enableUin, std::string_view playerId) {
  if (configPlat != plat) return false;
  if (appVersion < VersionStringToUint(minVersion) || appVersion > VersionStringToUint(maxVersion)) return false;
  if (!enableUin) return true;
  return WhitelistContains(uins, playerId);
}

const VersionInfo* SelectVersionInfo(const Plexa_VersionUpdate& config, std::string_view plat,
                                     std::uint32_t appVersion, std::string_view playerId) {
  for (const auto& e : config.versionInfo)
    if (IsVersionOk(plat, appVersion, e.platform, e.minVersion, e.maxVersion, e.whitelist, e.IsEnableWhiteList(),
                    playerId))
      return &e;
  return nullptr;
}

const ResourceUpdateInfo* SelectResourceUpdateInfo(const Plexa_VersionUpdate& config, std::string_view plat,
                                                   std::uint32_t appVersion, std::string_view playerId) {
  for (const auto& e : config.resUpdateInfo)
    if (IsVersionOk(plat, appVersion, e.platform, e.minVersion, e.maxVersion, e.whitelist, e.IsEnableWhiteList(),
                    playerId))
      return &e;
  return nullptr;
}

}  // namespace VozIrarozari
