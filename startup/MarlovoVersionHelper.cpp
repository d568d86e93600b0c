/*
 * Keeps the install and resource-version marks in the engine's preferences. The keys are built
 * from the app version, so a new app version finds none of the marks of the old one. The first-run
 * key also carries the build stamp, which makes another build of the same version count as a first
 * run. The new-app flag is read under one key that is not built from the version here.
 */
#include "startup/MarlovoVersionHelper.h"

#include "core/host/Log.h"
#include "core/host/TextFormat.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Prefs.h"
#include "platform/text/Utf8.h"

#include <optional>

// The player links a definition written at every build; programs without one (tests, tools) get zeros.
extern "C" [[gnu::weak]] const char* cp_build_stamp() { return "000000000000"; }

namespace VozIrarozari {

using cp::engine::Prefs;

namespace {
std::string g_stamp = cp_build_stamp();
}  // namespace

namespace {
std::optional<std::string> g_appVersion;  // main thread only, as every mark
}  // namespace

const std::string& MarlovoVersionHelper::appVersion() {
  if (!g_appVersion) g_appVersion = cp::engine::Application::Version() + ".0";
  return *g_appVersion;
}

void MarlovoVersionHelper::ForgetAppVersion() { g_appVersion.reset(); }

std::string MarlovoVersionHelper::gitTimeStamp() { return g_stamp; }

void MarlovoVersionHelper::SetBuildStamp(std::string stamp) { g_stamp = std::move(stamp); }

std::string MarlovoVersionHelper::GetResVersionKey() { return std::string(SOURCEVERSION_KEY_PREFIX) + "-" + appVersion(); }
// The space after the dash is part of the stored key; removing it would orphan marks already
// saved.
std::string MarlovoVersionHelper::GetAppVersionKey() { return std::string(APPVERSION_KEY_PREFIX) + "- " + appVersion(); }
std::string MarlovoVersionHelper::GetFirstPackageSign() { return appVersion() + "-firstPackage"; }
std::string MarlovoVersionHelper::GetFirstRunKey() {
  return "FirstRunAfterInstall_" + appVersion() + "_" + gitTimeStamp();
}

// An empty stored value counts as missing and falls back to resVersion(), as does IngnoreCache.
std::string MarlovoVersionHelper::GetResVersion() {
  std::string stored = Prefs::GetString(GetResVersionKey(), "");
  if (!stored.empty() && !IngnoreCache) return stored;
  return resVersion();
}

bool MarlovoVersionHelper::SetResVersion(const std::string& version) {
  cp::engine::EngineLog::Info("SetResVersion: " + cp::text::ForLog(version));
  return Prefs::SetString(GetResVersionKey(), version);
}

// Asking doesn't set the mark: the answer stays true until SetNotFirstRunAfterInstall().
bool MarlovoVersionHelper::IsFirstRunAfterInstall() {
  const std::string key = GetFirstRunKey();
  const bool first = !Prefs::HasKey(key);
  std::string line = "IsFirstRunAfterInstall " + key + " ";
  text::Append(line, first);
  cp::engine::EngineLog::Info(line);
  return first;
}

void MarlovoVersionHelper::SetNotFirstRunAfterInstall() { Prefs::SetInt(GetFirstRunKey(), 1); }

// Only the key's presence counts, not its value.
bool MarlovoVersionHelper::NeedFirstPackageExtract() { return !Prefs::HasKey(GetFirstPackageSign()); }
void MarlovoVersionHelper::SetFirstPackageSign() { Prefs::SetString(GetFirstPackageSign(), "NotFirst"); }
bool MarlovoVersionHelper::ClearFirstPackageSign() { return Prefs::DeleteKey(GetFirstPackageSign()); }

// The flag wins over the mark; with neither, the answer is false.
bool MarlovoVersionHelper::IsOverrideInstallAppOrApkUpdate(const std::string& scriptAppVersion) {
  if (Prefs::GetInt(INSTALL_NEW_APP, 0) == 1) return true;
  const std::string mark = Prefs::GetString(GetAppVersionKey(), "");
  return !mark.empty() && mark != scriptAppVersion;
}

void MarlovoVersionHelper::EnableInstallNewAppFlag() { Prefs::SetInt(INSTALL_NEW_APP, 1); }
void MarlovoVersionHelper::DisableInstallNewAppFlag() { Prefs::SetInt(INSTALL_NEW_APP, 0); }

}  // namespace VozIrarozari
