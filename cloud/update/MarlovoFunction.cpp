/*
 * Asks the Android utility class about the installed package and builds archive addresses from the
 * answers. The four package questions go through one helper that fetches the application context,
 * calls the named static method and reduces the reply to a text or none; the SD card question
 * needs no context. In these lookups a standard exception is logged and becomes none, so callers
 * see failure as a missing value. Nothing is cached, so each question goes to the Android side
 * again.
 */
#include "cloud/update/MarlovoFunction.h"

#include "cloud/core/ADebug.h"
#include "platform/android/AndroidBridge.h"

namespace Nubrex::Marlovo {
namespace {

using cp::android::Bridge;
using cp::android::Value;

// The application context of the current activity, or none.
std::optional<Value> Context() {
  Value context = Bridge::CurrentActivity().Call("getApplicationContext");
  if (std::holds_alternative<std::monostate>(context)) return std::nullopt;
  return context;
}

OptString TextOf(const Value& v) {
  const auto* s = std::get_if<std::string>(&v);
  // A reply of another kind and the literal text "error" both count as no answer; an empty text
  // passes as a real one.
  if (!s || *s == "error") return std::nullopt;
  return *s;
}

OptString AskWithContext(const char* method) {
  try {
    auto context = Context();
    if (!context) return std::nullopt;
    return TextOf(Bridge::Class(MarlovoFunction::kUtilityClass).CallStatic(method, {*context}));
  } catch (const std::exception& e) {
    ADebug::LogError(std::string("MarlovoFunction.") + method + " failed: " + e.what());
    return std::nullopt;
  }
}

}  // namespace

OptString MarlovoFunction::GetCurrentVersionApkPath() { return AskWithContext("GetApkAbsPath"); }
OptString MarlovoFunction::GetCurrentVersionObbPath() { return AskWithContext("GetObbAbsPath"); }
OptString MarlovoFunction::GetCurrentVersionCode() { return AskWithContext("getVersionCode"); }
OptString MarlovoFunction::GetCurrentBundleId() { return AskWithContext("getBundleId"); }

OptString MarlovoFunction::GetCurrentSDCardPath() {
  try {
    return TextOf(Bridge::Class(kUtilityClass).CallStatic("GetSDCardPath"));
  } catch (const std::exception& e) {
    ADebug::LogError(std::string("MarlovoFunction.GetSDCardPath failed: ") + e.what());
    return std::nullopt;
  }
}

OptString MarlovoFunction::GetFirstExtractIfsPath(bool bFirst_source_in_apk, bool bObb_type) {
  OptString container;
  if (bFirst_source_in_apk) {
    container = GetCurrentVersionApkPath();
  } else {
    const OptString code = GetCurrentVersionCode();
    const OptString bundle = GetCurrentBundleId();
    if (!code || !bundle) return std::nullopt;
    // For code "12", bundle "a.b", folder "/obb" and bObb_type true this is
    // "/obb/main.12.a.b.obb"; without a folder it starts at "/main.".
    container = GetCurrentVersionObbPath().value_or("") + (bObb_type ? "/main." : "/patch.") + *code + "." + *bundle +
                ".obb";
  }
  if (!container) return std::nullopt;
  return "apk://" + *container + "?assets/first_source.png";
}

bool CallInstallApk(const std::string& path) {
  try {
    auto context = Context();
    if (!context) return false;
    const Value r = Bridge::Class(MarlovoFunction::kUtilityClass).CallStatic("installAPK", {path, *context});
    // The zero may arrive in either integer width; a reply of another kind counts as failure.
    if (const auto* i = std::get_if<int>(&r)) return *i == 0;
    if (const auto* l = std::get_if<std::int64_t>(&r)) return *l == 0;
    return false;
  } catch (const std::exception& e) {
    ADebug::LogError(std::string("InstallApk failed: ") + e.what());
  } catch (...) {
    ADebug::LogError("InstallApk failed");
  }
  return false;
}

}  // namespace Nubrex::Marlovo
