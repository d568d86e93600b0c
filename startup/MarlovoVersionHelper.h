#pragma once
// Marks in the preference store by which the start-up knows what is already on the device. Keys carry
// the app version, so a new app version starts with fresh marks; the first-run key also carries the
// build stamp, so every new build runs its first-run clean-up once. Main thread only.
#include <string>

namespace VozIrarozari {

class MarlovoVersionHelper {
 public:
  static constexpr const char* SOURCEVERSION_KEY_PREFIX = "SOURCEVERSION_KEY";
  static constexpr const char* APPVERSION_KEY_PREFIX = "APPVERSION_KEY";
  static constexpr const char* INSTALL_NEW_APP = "INSTALL_NEW_APP_KEY";
  static constexpr const char* InvalidHotResVersion = "InvalidHotResVersion";
  static inline bool IngnoreCache = false;

  // The engine's application version followed by ".0"; read once.
  static const std::string& appVersion();
  static const std::string& resVersion() { return appVersion(); }
  static void ForgetAppVersion();  // for tests: the next call reads the engine's version again
  // Twelve digits written when the player is built (yyMMddHHmmss, UTC), new with every build.
  static std::string gitTimeStamp();
  static void SetBuildStamp(std::string stamp);  // for tests and tools

  static std::string GetResVersionKey();
  static std::string GetAppVersionKey();
  static std::string GetFirstPackageSign();  // the key, not its value
  static std::string GetFirstRunKey();

  static std::string GetResVersion();
  static bool SetResVersion(const std::string& version);  // false (logged) when the store cannot be written

  static bool IsFirstRunAfterInstall();
  static void SetNotFirstRunAfterInstall();

  static bool NeedFirstPackageExtract();
  static void SetFirstPackageSign();
  static bool ClearFirstPackageSign();

  static std::string GetAppVersion() { return appVersion(); }
  static void SetAppVersion(const std::string&) {}
  static bool IsOverrideInstallAppOrApkUpdate(const std::string& scriptAppVersion);
  static void EnableInstallNewAppFlag();
  static void DisableInstallNewAppFlag();
};

}  // namespace VozIrarozari
