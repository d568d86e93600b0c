#pragma once
// The engine's view of the Android runtime permissions the user has granted. The desktop player grants none
// until the player or a test says so.
#include <string>

namespace cp::engine {

class Permission {
 public:
  static constexpr const char* FineLocation = "android.permission.ACCESS_FINE_LOCATION";
  static constexpr const char* CoarseLocation = "android.permission.ACCESS_COARSE_LOCATION";

  static bool HasUserAuthorizedPermission(const std::string& permission);

  // Controls of the stand-in.
  static void SetGranted(const std::string& permission, bool granted);
  static void Reset();  // none granted
};

}  // namespace cp::engine
