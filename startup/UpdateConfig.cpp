/*
 * Turns the configuration's JSON text into records and picks the entry that fits a platform, app
 * version and player. Two field tables drive both directions: the reader walks them to fill a
 * record, the writer walks them to produce JSON. Bad fields are dropped with a warning, so parsing
 * fails only when the text is not a JSON object. Selection packs versions into integers, compares
 * them as a range, and then consults the whitelist if the entry enables it.
 */
#include "startup/UpdateConfig.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

#include "platform/secrets/Json.h"

namespace VozIrarozari {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// One row per key of an entry, in file order: it drives both reading and writing the entry.
template <class Entry>
struct Field {
  const char* key;
  // The alternative held here decides which JSON type is accepted for the key: a text or an
  // integer.
  std::variant<std::string Entry::*, int Entry::*> member;
  // Consulted for text members only; integers are written even when they are 0.
  bool writtenWhenEmpty = true;
};

// The digest row is marked false, so an entry without a digest is written without that key.
const Field<VersionInfo> kVersionInfoFields[] = {
    {"platform", &VersionInfo::platform},       {"forceupdate", &VersionInfo::forceupdate},
    {"content", &VersionInfo::content},         {"minVersion", &VersionInfo::minVersion},
    {"maxVersion", &VersionInfo::maxVersion},   {"jumpaddress", &VersionInfo::jumpaddress},
    {"fileSize", &VersionInfo::fileSize},       {"whitelist", &VersionInfo::whitelist},
    {"enableWhitelist", &VersionInfo::enableWhitelist}, {"sha256", &VersionInfo::sha256, false},
};

const Field<ResourceUpdateInfo> kResourceUpdateInfoFields[] = {
    {"platform", &ResourceUpdateInfo::platform},     {"content", &ResourceUpdateInfo::content},
    {"minVersion", &ResourceUpdateInfo::minVersion}, {"maxVersion", &ResourceUpdateInfo::maxVersion},
    {"resVersion", &ResourceUpdateInfo::resVersion}, {"whitelist", &ResourceUpdateInfo::whitelist},
    {"enableWhitelist", &ResourceUpdateInfo::enableWhitelist},
    {"forcePopTips", &ResourceUpdateInfo::forcePopTips},
};

struct Warnings {
  // May be null, in which case warnings are discarded.
  std::vector<std::string>* out;
  void Add(const std::string& where, const char* key, const char* what) const {
    if (out) out->push_back(where + ": \"" + key + "\" " + what + "; read as absent");
  }
};

// A value of the wrong type is read as absent, as the engine's JSON-to-record reader does, so one bad
// field does not cost the whole configuration.
template <class Entry, std::size_t N>
Entry ReadEntry(const Json& obj, const Field<Entry> (&fields)[N], const std::string& where, const Warnings& warn) {
  Entry e;
  for (const auto& f : fields) {
    auto it = obj.find(f.key);
    // Missing and null are both normal and give no warning; the member keeps its default.
    if (it == obj.end() || it->is_null()) continue;
    if (auto* text = std::get_if<std::string Entry::*>(&f.member)) {
      if (it->is_string())
        e.*(*text) = it->template get<std::string>();
      else
        warn.Add(where, f.key, "is not a text");
    } else {
      auto number = std::get<int Entry::*>(f.member);
      // Accepts signed and unsigned integers, but not a fraction such as 1.0 or a quoted "1".
      if (!it->is_number_integer())
        warn.Add(where, f.key, "is not an integer");
      else if (const auto v = it->template get<std::int64_t>(); v < INT32_MIN || v > INT32_MAX ||
                                                                (it->is_number_unsigned() && v < 0))
        warn.Add(where, f.key, "is out of range");
      else
        e.*number = static_cast<int>(v);
    }
  }
  if constexpr (std::is_same_v<Entry, VersionInfo>) {
    auto it = obj.find("sha256");
    // Taken from the raw JSON, not from the member: a digest given as a number leaves the text
    // empty but still sets this flag, so the package check fails instead of being skipped.
    e.sha256Given = it != obj.end() && !it->is_null();
  }
  return e;
}

template <class Entry, std::size_t N>
void ReadArray(const Json& root, const char* key, const Field<Entry> (&fields)[N], std::vector<Entry>& out,
               const Warnings& warn) {
  auto it = root.find(key);
  if (it == root.end() || it->is_null()) return;
  if (!it->is_array()) return warn.Add("the configuration", key, "is not an array");
  for (std::size_t i = 0; i < it->size(); ++i) {
    const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
    const Json& item = (*it)[i];
    if (!item.is_object()) {
      if (warn.out) warn.out->push_back(where + " is not an object; skipped");
      continue;
    }
    // Appending keeps file order, on which the choice of the first matching entry depends.
    out.push_back(ReadEntry(item, fields, where, warn));
  }
}

template <class Entry, std::size_t N>
std::string WriteEntry(const Entry& e, const Field<Entry> (&fields)[N]) {
  OrderedJson j;
  for (const auto& f : fields) {
    if (auto* text = std::get_if<std::string Entry::*>(&f.member)) {
      if (f.writtenWhenEmpty || !(e.*(*text)).empty()) j[f.key] = e.*(*text);
    } else {
      j[f.key] = e.*std::get<int Entry::*>(f.member);
    }
  }
  // Bytes that are not valid UTF-8 are replaced, since the default error handling would throw
  // while writing.
  return cp::secrets::DumpJson(j, -1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string VersionInfo::ToJson() const { return WriteEntry(*this, kVersionInfoFields); }

std::string ResourceUpdateInfo::ToJson() const { return WriteEntry(*this, kResourceUpdateInfoFields); }

std::optional<Plexa_VersionUpdate> Plexa_VersionUpdate::Parse(std::string_view json, std::string* error,
                                                              std::vector<std::string>* warnings) {
  const Json root = cp::secrets::ParseJsonOrDiscarded(json);
  if (root.is_discarded() || !root.is_object()) {
    if (error) *error = root.is_discarded() ? "not valid JSON" : "the root is not an object";
    return std::nullopt;
  }
  const Warnings warn{warnings};
  Plexa_VersionUpdate config;
  // Each list is read independently; one that is missing or not an array stays empty and does not
  // affect the other.
  ReadArray(root, "versionInfo", kVersionInfoFields, config.versionInfo, warn);
  ReadArray(root, "resUpdateInfo", kResourceUpdateInfoFields, config.resUpdateInfo, warn);
  return config;
}

// Works through at most three dot-separated parts. "1.2.3" gives 16777216 + 131072 + 3 = 16908291.
// Since every part fits in 8 bits, comparing two results as integers compares the versions part by
// part.
std::uint32_t VersionStringToUint(std::string_view version) {
  std::uint32_t parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t start = 0;
  while (count < 3) {
    const std::size_t dot = version.find('.', start);
    const std::string_view part = version.substr(start, dot == std::string_view::npos ? version.npos : dot - start);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The number must fill the whole part, so "1.2b.3" reads as 1.0.3 and "1.300.3" does too.
    if (ec == std::errc() && end == part.data() + part.size() && value <= 255) parts[count] = value;
    ++count;
    if (dot == std::string_view::npos) break;
    // After a trailing dot this equals the text's length, which substr still accepts, giving an
    // empty part that counts as 0.
    start = dot + 1;
  }
  if (count < 3) return 0;
  return (parts[0] << 24) | (parts[1] << 16) | parts[2];
}

bool WhitelistContains(std::string_view whitelist, std::string_view playerId) {
  // Without this, an empty id would match the empty item in a list such as "12,,34".
  if (playerId.empty()) return false;
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  std::size_t start = 0;
  // The bound is inclusive because start may equal the length after a trailing comma; the step
  // past the last item then ends the loop.
  while (start <= whitelist.size()) {
    std::size_t comma = whitelist.find(',', start);
    if (comma == std::string_view::npos) comma = whitelist.size();
    // Compares whole items after trimming: in "12, 34" the id "34" matches and "3" does not.
    if (trim(whitelist.substr(start, comma - start)) == playerId) return true;
    start = comma + 1;
  }
  return false;
}

bool IsVersionOk(std::string_view plat, std::uint32_t appVersion, std::string_view configPlat,
                 std::string_view minVersion, std::string_view maxVersion, std::string_view uins,
                 bool enableUin, std::string_view playerId) {
  if (configPlat != plat) return false;
  // Both bounds are inclusive. A minimum with fewer than three parts becomes 0 and so sets no
  // lower limit, while such a maximum admits only an app version of 0.
  if (appVersion < VersionStringToUint(minVersion) || appVersion > VersionStringToUint(maxVersion)) return false;
  if (!enableUin) return true;
  return WhitelistContains(uins, playerId);
}

const VersionInfo* SelectVersionInfo(const Plexa_VersionUpdate& config, std::string_view plat,
                                     std::uint32_t appVersion, std::string_view playerId) {
  // The result points into the configuration's vector, so it is valid only while that
  // configuration exists unchanged.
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
