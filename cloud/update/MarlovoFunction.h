#pragma once
// The installed package's paths and identity, asked of the update component's Android-side utility class.
#include <optional>
#include <string>

namespace Nubrex::Marlovo {

using OptString = std::optional<std::string>;

class MarlovoFunction {
public:
  static constexpr const char* kUtilityClass = "com.orvane.nubrex.marlovo.CuYandleMobile";

  // Each is none when there is no activity or context, or the Android side answers "error" or no text.
  static OptString GetCurrentVersionApkPath();
  static OptString GetCurrentVersionObbPath();
  static OptString GetCurrentVersionCode();
  static OptString GetCurrentBundleId();
  // "apk://" + container path + "?assets/first_source.png", or none without a container path.
  static OptString GetFirstExtractIfsPath(bool bFirst_source_in_apk, bool bObb_type);
  static OptString GetCurrentSDCardPath();
};

// The utility class's installAPK(path, context); true only when it answers 0. Never throws.
bool CallInstallApk(const std::string& path);

}  // namespace Nubrex::Marlovo
