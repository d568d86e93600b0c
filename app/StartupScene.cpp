/*
 * Gathers the start-up settings from the command line and a JSON file, checks them, passes them on
 * and builds the start-up scene with them. SetStartupOption records raw text while the arguments
 * are parsed; ApplyStartupSettings later runs the file's values and then the command line's
 * through Apply. The scene builder and DebugPortSetting read the results after that. They share
 * the single Settings object behind S(), while network time-outs and the CA file end up in the web
 * layer's default options. The data paths must be set before ApplyStartupSettings, since it looks
 * for the default settings file beside them.
 */
#include "app/StartupScene.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/engine/Application.h"
#include "platform/secrets/Json.h"
#include "platform/web/WebRequest.h"
#include "startup/DialogPolicy.h"
#include "startup/MarlovoRes.h"
#include "startup/StartupScene.h"
#include "startup/UpdateConfigManager.h"

namespace fs = std::filesystem;

namespace cp::app {

namespace {

// Setting name in the file -> command-line option.
const std::map<std::string, std::string> kOptions = {
    {"configUrl", "--config-url"}, {"caFile", "--ca-file"},         {"dialogs", "--dialogs"},
    {"connectTimeoutMs", "--connect-timeout-ms"}, {"lowSpeedTimeS", "--low-speed-time"},
    {"splashSeconds", "--splash-seconds"}, {"streamingAssets", "--streaming-assets"},
    {"configMaxBytes", "--config-max-bytes"}, {"configTimeoutMs", "--config-timeout-ms"},
    {"resUpdateUrl", "--res-update-url"},
    {"debugPort", "--debug-port"},
};

// Deeper settings are refused: nothing needs them, and walking them could exhaust the stack.
constexpr int kMaxSettingsDepth = 16;

// Holds both the raw input (the first two fields) and the checked results. The initial values are
// the defaults that apply when neither source names a setting.
struct Settings {
  std::string settingsFile;
  // A repeated option overwrites its earlier value, so the last one on the command line wins.
  std::map<std::string, std::string> fromCommandLine;  // option -> value
  std::string configUrl, caFile, streamingAssets, resUpdateUrl;
  std::vector<VozIrarozari::DialogAnswer> dialogs{VozIrarozari::DialogAnswer::Cancel};
  // The wording of `dialogs` for the log; the two have to change together.
  std::string dialogsText = "cancel";
  double splashSeconds = 2;
  std::uint64_t configMaxBytes = VozIrarozari::UpdateConfigManager::kDefaultMaxConfigBytes;
  long configTimeoutMs = VozIrarozari::UpdateConfigManager::kDefaultConfigTimeoutMs;
  std::optional<int> debugPort;
};

// Created on first use, so it does not depend on the order in which static objects of different
// files are built.
Settings& S() {
  static Settings s;
  return s;
}

// The target type sets the range as well: "-1" fails for the unsigned configMaxBytes, and
// 70000000000 fails for a 32-bit int.
template <class T>
bool Number(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, out);
  return r.ec == std::errc{} && r.ptr == end;
}

// Checks and applies one setting; `base` resolves a relative CA file path.
std::optional<std::string> Apply(const std::string& option, const std::string& value, const fs::path& base) {
  auto& s = S();
  if (option == "--config-url") {
    if (value.rfind("https://", 0) != 0) return "--config-url wants an https address, not '" + value + "'";
    s.configUrl = value;
  } else if (option == "--res-update-url") {
    if (value.rfind("https://", 0) != 0) return "--res-update-url wants an https address, not '" + value + "'";
    s.resUpdateUrl = value;
  } else if (option == "--ca-file") {
    // `base` is the settings file's folder for a value from the file and the current folder for
    // one from the command line. For example, certs/ca.pem in /etc/cards/settings.json means
    // /etc/cards/certs/ca.pem.
    fs::path p = value;
    if (p.is_relative()) p = base / p;
    if (!fs::is_regular_file(p)) return "--ca-file " + p.string() + " is not a file";
    s.caFile = p.string();
  } else if (option == "--dialogs") {
    auto answers = VozIrarozari::ParseDialogPolicy(value);
    if (!answers) return "--dialogs is confirm, cancel, or a list such as confirm,cancel; not '" + value + "'";
    s.dialogs = *answers;
    s.dialogsText = value;
  } else if (option == "--connect-timeout-ms" || option == "--low-speed-time") {
    long n = 0;
    if (!Number(value, n) || n < 1) return option + " wants a positive whole number, not '" + value + "'";
    // The current defaults are read, one field is changed and the whole set is stored again, so
    // setting one time-out keeps the other.
    auto o = web::DefaultOptions();
    (option == "--connect-timeout-ms" ? o.connectTimeoutMs : o.lowSpeedTimeS) = n;
    web::SetDefaultOptions(o);
  } else if (option == "--config-max-bytes") {
    std::uint64_t n = 0;
    if (!Number(value, n) || n < 1) return option + " wants a positive whole number of bytes, not '" + value + "'";
    s.configMaxBytes = n;
  } else if (option == "--config-timeout-ms") {
    long n = 0;
    if (!Number(value, n) || n < 1) return option + " wants a positive whole number, not '" + value + "'";
    s.configTimeoutMs = n;
  } else if (option == "--streaming-assets") {
    fs::path p = value;
    if (p.is_relative()) p = base / p;
    if (!fs::is_directory(p)) return "--streaming-assets " + p.string() + " is not a folder";
    s.streamingAssets = p.string();
  } else if (option == "--debug-port") {
    int n = 0;
    if (!Number(value, n) || n < 0 || n > 65535) return "--debug-port wants 0 to 65535, not '" + value + "'";
    s.debugPort = n;
  } else if (option == "--splash-seconds") {
    double d = 0;
    // Phrased as "not within the range" so that NaN, for which both comparisons are false, is
    // refused.
    if (!Number(value, d) || !(d >= 0 && d <= 60)) return "--splash-seconds wants 0 to 60, not '" + value + "'";
    s.splashSeconds = d;
  }
  // An option without a branch above also ends here and counts as a success, so a new entry in
  // kOptions needs its own branch.
  return std::nullopt;
}

}  // namespace

bool IsStartupOption(const std::string& name) {
  // Kept out of kOptions because that table also lists the names allowed in the file, and a
  // settings file cannot name another one.
  if (name == "--settings") return true;
  for (const auto& [key, option] : kOptions)
    if (option == name) return true;
  return false;
}

// Checks for an empty value and nothing more. The real checks wait for Apply, because relative
// paths and precedence are settled there.
std::optional<std::string> SetStartupOption(const std::string& name, const std::string& value) {
  if (value.empty()) return name + " wants a value";
  if (name == "--settings")
    S().settingsFile = value;
  else
    S().fromCommandLine[name] = value;
  return std::nullopt;
}

std::optional<std::string> ApplyStartupSettings() {
  auto& s = S();
  fs::path file = s.settingsFile;
  if (file.empty()) {
    // The persistent folder lies directly beneath the data folder, so its parent is the place to
    // look: /d/persistent leads to /d/settings.json. Unlike a file named with --settings, this one
    // may be absent.
    const fs::path fallback = fs::path(engine::Application::PersistentDataPath()).parent_path() / "settings.json";
    if (fs::is_regular_file(fallback)) file = fallback;
  } else if (!fs::is_regular_file(file)) {
    return "--settings " + file.string() + " is not a file";
  }
  if (!file.empty()) {
    std::ifstream in(file);
    bool tooDeep = false;
    nlohmann::json j = cp::secrets::ParseJson(
        in,
        [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
          tooDeep = tooDeep || depth > kMaxSettingsDepth;
          return !tooDeep;  // stop building once too deep; the parse itself needs no stack
        },
        false);
    // Tested before the general check, so that a file that is too deep gets this message and not
    // the one about a missing JSON object.
    if (tooDeep)
      return "settings file " + file.string() + " is nested too deeply (more than " +
             std::to_string(kMaxSettingsDepth) + " levels)";
    if (j.is_discarded() || !j.is_object()) return "settings file " + file.string() + " is not a JSON object";
    for (const auto& [key, value] : j.items()) {
      // An unknown name is an error, so a misspelt setting does not silently leave its default in
      // force.
      auto it = kOptions.find(key);
      if (it == kOptions.end()) return "settings file " + file.string() + ": unknown setting \"" + key + "\"";
      // Skipped, not applied and overwritten later: a bad value in the file then does no harm when
      // the command line replaces it.
      if (s.fromCommandLine.count(it->second)) continue;
      // Apply takes text, so other JSON values are written out first; the number 20 and the string
      // "20" are both accepted for lowSpeedTimeS.
      const std::string text = value.is_string() ? value.get<std::string>() : cp::secrets::DumpJson(value);
      if (auto error = Apply(it->second, text, fs::absolute(file).parent_path()))
        return "settings file " + file.string() + ": " + *error;
    }
  }
  // Applied after the file, with relative paths taken from the current folder. An error here
  // carries no file name, which tells the user where to look.
  for (const auto& [option, value] : s.fromCommandLine)
    if (auto error = Apply(option, value, fs::current_path())) return error;

  VozIrarozari::UpdateConfigManager::SetConfigUrl(s.configUrl);
  VozIrarozari::UpdateConfigManager::SetConfigLimits(s.configMaxBytes, s.configTimeoutMs);
  // Without an address Configure is not called, and the deployment stays as it was.
  if (!s.resUpdateUrl.empty()) {
    VozIrarozari::MarlovoConfig::Deployment d;
    d.downloadUrl = d.downloadUrlTest = s.resUpdateUrl;
    VozIrarozari::MarlovoConfig::Configure(d);
  }
  // The packaged files ship with the content unless a folder is given.
  if (s.streamingAssets.empty()) {
    // When this folder does not exist either, the streaming path stays the one set earlier beneath
    // the data folder.
    const fs::path packaged = fs::path(engine::Application::ContentPath()) / "startup" / "streaming";
    if (fs::is_directory(packaged)) s.streamingAssets = packaged.string();
  }
  if (!s.streamingAssets.empty()) engine::Application::SetStreamingAssetsPath(s.streamingAssets);
  if (!s.caFile.empty()) {
    // Starts from the present defaults to keep the time-outs that Apply may have stored there.
    auto o = web::DefaultOptions();
    o.caFile = s.caFile;
    web::SetDefaultOptions(o);
  }
  return std::nullopt;
}

// Empty until ApplyStartupSettings has run, even when --debug-port was given.
std::optional<int> DebugPortSetting() { return S().debugPort; }

std::string StartupUsageText() {
  return R"(
Start-up options (also settings of the same name in the settings file, e.g. {"configUrl": "https://..."}):
  --settings FILE          JSON settings file (default: <data folder>/settings.json when present)
  --config-url URL         https address of the update configuration (configUrl); without one the download fails
  --ca-file FILE           CA certificates to trust for https (caFile); default: the system's
  --dialogs POLICY         how the start-up dialogs are answered (dialogs): confirm, cancel (default),
                           or a list such as confirm,cancel answering them in order (the last repeats)
  --connect-timeout-ms N   connect time-out of downloads (connectTimeoutMs, default 10000)
  --low-speed-time S       a download with no progress for S seconds fails (lowSpeedTimeS, default 20)
  --config-max-bytes N     largest update configuration accepted, as decoded (configMaxBytes, default 1048576)
  --config-timeout-ms N    an attempt to download the configuration fails after N ms in all
                           (configTimeoutMs, default 15000)
  --splash-seconds S       length of the splash clip, 0 to 60 (splashSeconds, default 2)
  --res-update-url URL     https address of the resource update service (resUpdateUrl); without one the
                           resource update fails and the start-up goes on with the content it has
  --streaming-assets DIR   the packaged files the first-package stage copies (streamingAssets);
                           default: the content folder's startup/streaming
  --debug-port N           a script debugger may attach on 127.0.0.1:N (debugPort; 0 picks a free port,
                           which is logged); off when not given
)";
}

// The lambda runs when the scene is built, not at registration, and reads the settings then; they
// must be applied before the scene loads.
void RegisterStartupScene(engine::Engine& engine, const char* sceneName) {
  engine.RegisterScene(sceneName, [](engine::Scene&) {
    VozIrarozari::StartupSceneLayout layout;
    layout.splashClipSeconds = S().splashSeconds;
    auto* controller = VozIrarozari::BuildStartupScene(layout);
    // The helper node hangs beneath the controller's node, which makes it part of the same scene
    // tree.
    auto* helpers = engine::Scenode::Create("Headless", controller->Node());
    // One policy with one list of answers watches both dialogs, so the list is not given
    // separately to each.
    auto* policy = helpers->AddComponent<VozIrarozari::DialogPolicy>();
    policy->SetAnswers(S().dialogs);
    policy->Watch(controller->versionUpdateConfirm.Get());
    policy->Watch(controller->confirmDialog.Get());
    helpers->AddComponent<VozIrarozari::ProgressPrinter>()->progress = controller->updateProgressBar;
    engine::EngineLog::Info("Start-up: update configuration " +
                            (S().configUrl.empty() ? std::string("(no address set)") : S().configUrl) +
                            ", dialogs answered " + S().dialogsText);
  });
}

}  // namespace cp::app
