// The start-up's members that nothing in the host calls and that scripts reach through the reflection
// path, with the start-up's enumerations. The types are named for scripts here: no other code of the
// program hands them to the binding layer.
#include "core/binding/Binder.h"
#include "core/binding/EngineTypes.h"
#include "core/binding/GenericDelegate.h"
#include "startup/DialogPolicy.h"
#include "startup/MarlovoRes.h"
#include "startup/MarlovoVersionHelper.h"
#include "startup/StageBehaviours.h"
#include "startup/StartupSceneBehaviour.h"
#include "startup/UpdateConfigManager.h"
#include "startup/VersionUpdateBehaviour.h"

// Each string is the name under which scripts find the type. It is separate from the C++ name, so
// renaming a class in C++ leaves scripts working as long as the string stays the same, spelling
// included.
JASPEL_CLASS(VozIrarozari::MarlovoVersionHelper, "VozIrarozari.MarlovoVersionHelper");
JASPEL_CLASS(VozIrarozari::UIInterface, "VozIrarozari.UIInterface");
JASPEL_CLASS(VozIrarozari::UpdateConfigManager, "VozIrarozari.UpdateConfigManager");
JASPEL_CLASS(VozIrarozari::UpdateAPPWrapper, "VozIrarozari.UpdateAPPWrapper");
// The extra argument names the engine base class and has to match the inheritance in
// StageBehaviours.h.
JASPEL_CLASS(VozIrarozari::LauchCheckBehaviour, "VozIrarozari.LauchCheckBehaviour", cp::engine::Component);
JASPEL_ENUM(VozIrarozari::EStartupState, "VozIrarozari.EStartupState");
JASPEL_STRUCT(VozIrarozari::VersionInfo, "VozIrarozari.VersionInfo");
JASPEL_STRUCT(VozIrarozari::ResourceUpdateInfo, "VozIrarozari.ResourceUpdateInfo");
JASPEL_STRUCT(VozIrarozari::Plexa_VersionUpdate, "VozIrarozari.Plexa_VersionUpdate");

using namespace Jaspel::bind;
using namespace VozIrarozari;

// Scripts use this helper without an object: appVersion and resVersion are called on the class
// itself, and no constructor is offered.
JASPEL_REFLECT(MarlovoVersionHelper) {
    using M = MarlovoVersionHelper;
    // The two version properties go through small lambdas, which the unary plus turns into plain
    // function pointers. Each read calls the helper again, so a script sees the version as the
    // helper reports it at that moment. The key constants, by contrast, are copied into
    // std::string values when this description is built.
    return Class<M>()
        .noConstructor()
        .method("gitTimeStamp", &M::gitTimeStamp)
        .method("GetResVersionKey", &M::GetResVersionKey)
        .method("GetAppVersionKey", &M::GetAppVersionKey)
        .method("GetFirstPackageSign", &M::GetFirstPackageSign)
        .method("GetFirstRunKey", &M::GetFirstRunKey)
        .method("GetResVersion", &M::GetResVersion)
        .method("SetResVersion", &M::SetResVersion, {arg("version")})
        .method("IsFirstRunAfterInstall", &M::IsFirstRunAfterInstall)
        .method("SetNotFirstRunAfterInstall", &M::SetNotFirstRunAfterInstall)
        .method("NeedFirstPackageExtract", &M::NeedFirstPackageExtract)
        .method("SetFirstPackageSign", &M::SetFirstPackageSign)
        .method("ClearFirstPackageSign", &M::ClearFirstPackageSign)
        .method("GetAppVersion", &M::GetAppVersion)
        .method("SetAppVersion", &M::SetAppVersion, {arg("version")})
        .method("IsOverrideInstallAppOrApkUpdate", &M::IsOverrideInstallAppOrApkUpdate, {arg("scriptAppVersion")})
        .method("EnableInstallNewAppFlag", &M::EnableInstallNewAppFlag)
        .method("DisableInstallNewAppFlag", &M::DisableInstallNewAppFlag)
        .property("appVersion", +[] { return M::appVersion(); })
        .property("resVersion", +[] { return M::resVersion(); })
        .field("IngnoreCache", &M::IngnoreCache)
        .constant("SOURCEVERSION_KEY_PREFIX", std::string(M::SOURCEVERSION_KEY_PREFIX))
        .constant("APPVERSION_KEY_PREFIX", std::string(M::APPVERSION_KEY_PREFIX))
        .constant("INSTALL_NEW_APP", std::string(M::INSTALL_NEW_APP))
        .constant("InvalidHotResVersion", std::string(M::InvalidHotResVersion));
}

// Scripts work on the same manager as the start-up controller, so a call to SetAllowUiInteraction
// from a script changes the setting that StartGetConfig turns on for its own download.
JASPEL_REFLECT(UpdateConfigManager) {
    using M = UpdateConfigManager;
    // Instance() returns a reference and the property passes on its address. Scripts therefore get
    // a pointer to the one shared object and no copy of it; the missing constructor keeps them
    // from making a second manager.
    return Class<M>()
        .noConstructor()
        .property("Instance", +[] { return &M::Instance(); })
        .method("GetConfig", &M::GetConfig)
        .method("SetAllowUiInteraction", &M::SetAllowUiInteraction, {arg("allow")})
        .method("IsDownloading", &M::IsDownloading)
        .method("FailCount", &M::FailCount)
        .method("GetPlat", &M::GetPlat)
        .method("VersionStringToUint", &M::VersionStringToUint, {arg("version")})
        .constant("m_uinKey", std::string(M::m_uinKey))
        .constant("m_failCountMax", M::m_failCountMax);
}

JASPEL_REFLECT(UpdateAPPWrapper) {
    // All three calls take the path of the package file under the same argument name, apkPath.
    return Class<UpdateAPPWrapper>()
        .noConstructor()
        .method("UpdateChannel", &UpdateAPPWrapper::UpdateChannel, {arg("apkPath")})
        .method("InstallApk", &UpdateAPPWrapper::InstallApk, {arg("apkPath")})
        .method("UpdateChannelAndInstallApk", &UpdateAPPWrapper::UpdateChannelAndInstallApk, {arg("apkPath")});
}

JASPEL_REFLECT(LauchCheckBehaviour) {
    // Of the clean-up component, scripts get only the switch that allows the finish callback. The
    // controller writes the same flag on each StartLauchCheck, false at the start and true in the
    // LauchCheck stage, so a value set by a script lasts only until the controller's next write.
    return Class<LauchCheckBehaviour>()
        .noConstructor()
        .method("SetCanCallback", &LauchCheckBehaviour::SetCanCallback, {arg("allowCallback")});
}

JASPEL_REFLECT(EStartupState) {
    using E = EStartupState;
    // The values run from 0 to 8 in the order of the stages, and GotoNextStage relies on that by
    // adding one. A new stage needs an entry here as well as in StageName and ChangeStage, or
    // scripts will have no name for it.
    return Class<E>()
        .constant("Init", E::Init)
        .constant("LauchCheck", E::LauchCheck)
        .constant("GetConfig", E::GetConfig)
        .constant("VersionUpdating", E::VersionUpdating)
        .constant("CopyFirstSource", E::CopyFirstSource)
        .constant("ResUpdating", E::ResUpdating)
        .constant("CheckResIntegrity", E::CheckResIntegrity)
        .constant("SwitchToLogin", E::SwitchToLogin)
        .constant("StartupStateMax", E::StartupStateMax);
}

// The configuration records, as GetConfig hands out a copy of them.
JASPEL_REFLECT(VersionInfo) {
    // The raw fields stand beside the two methods that answer the yes-or-no questions, so scripts
    // can use either. Each string repeats the member's spelling, and a member renamed in C++ must
    // keep its old string here for existing scripts.
    return Class<VersionInfo>()
        .method("IsEnableWhiteList", &VersionInfo::IsEnableWhiteList)
        .method("IsForceUpdate", &VersionInfo::IsForceUpdate)
        .field("platform", &VersionInfo::platform)
        .field("forceupdate", &VersionInfo::forceupdate)
        .field("content", &VersionInfo::content)
        .field("minVersion", &VersionInfo::minVersion)
        .field("maxVersion", &VersionInfo::maxVersion)
        .field("jumpaddress", &VersionInfo::jumpaddress)
        .field("fileSize", &VersionInfo::fileSize)
        .field("whitelist", &VersionInfo::whitelist)
        .field("enableWhitelist", &VersionInfo::enableWhitelist)
        .field("sha256", &VersionInfo::sha256);
}

// Shares the platform, version range and white-list fields with VersionInfo, but carries a
// resource version and the forced-tips setting in place of the download address, file size and
// hash.
JASPEL_REFLECT(ResourceUpdateInfo) {
    return Class<ResourceUpdateInfo>()
        .method("IsEnableWhiteList", &ResourceUpdateInfo::IsEnableWhiteList)
        .method("IsForcePopTips", &ResourceUpdateInfo::IsForcePopTips)
        .field("platform", &ResourceUpdateInfo::platform)
        .field("content", &ResourceUpdateInfo::content)
        .field("minVersion", &ResourceUpdateInfo::minVersion)
        .field("maxVersion", &ResourceUpdateInfo::maxVersion)
        .field("resVersion", &ResourceUpdateInfo::resVersion)
        .field("whitelist", &ResourceUpdateInfo::whitelist)
        .field("enableWhitelist", &ResourceUpdateInfo::enableWhitelist)
        .field("forcePopTips", &ResourceUpdateInfo::forcePopTips);
}

JASPEL_REFLECT(Plexa_VersionUpdate) {
    // Groups the app's record and the resources' record, whose own fields are described above.
    return Class<Plexa_VersionUpdate>()
        .field("versionInfo", &Plexa_VersionUpdate::versionInfo)
        .field("resUpdateInfo", &Plexa_VersionUpdate::resUpdateInfo);
}

// The slots that scripts fill: the progress line and the two error-text lookups, each called on the main thread.
// The script function is kept with the slot; null empties it.
namespace {
using Jaspel::GenericDelegate;
// The host's callbacks are C++ functions that wrap the script's delegate, and a wrapper cannot be
// turned back into the delegate. Keeping the original here lets a property read return just what
// the script stored.
struct ScriptSlots {
  std::shared_ptr<GenericDelegate> progress, marlovoError, kesmirError;
};
// The static is built on the first call, so no accessor can reach the slots before they exist,
// whatever the order in which static objects are set up.
ScriptSlots& Slots() {
  static ScriptSlots slots;
  return slots;
}
// Wraps a script function as an error-text lookup. The lambda holds its own shared pointer, so the
// delegate lives as long as the host keeps the lookup.
UIInterface::ErrorCodeLanguage ErrorText(const std::shared_ptr<GenericDelegate>& fn) {
  // A null delegate must give an empty lookup; a lambda around null would look filled and then
  // fail when called.
  if (!fn) return nullptr;
  return [fn](int errorCode) { return fn->Func<std::string>(static_cast<int32_t>(errorCode)); };
}
}  // namespace

JASPEL_REFLECT(UIInterface) {
  using U = UIInterface;
  // Each setter updates two places, the slot that the getter reads and the callback that the host
  // calls, and both must change together.
  return Class<U>()
      .noConstructor()
      .property(
          "ProgressTextShowAction", +[] { return Slots().progress; },
          +[](std::shared_ptr<GenericDelegate> fn) {
            Slots().progress = fn;
            // Clearing first means that a null delegate leaves the host without a callback, and
            // that the previous wrapper releases its delegate.
            U::ProgressTextShowAction = nullptr;
            if (fn)
              U::ProgressTextShowAction = [fn](Nubrex::Marlovo::UpdateType type, VERSIONSTAGE stage,
                                               const std::string& msg, uint64_t now, uint64_t total, uint32_t speed,
                                               bool downloading) {
                // Both enumerations go over as 32-bit integers, so the script function receives
                // numbers and must take the seven arguments in this order.
                fn->Action(static_cast<int32_t>(type), static_cast<int32_t>(stage), msg, now, total, speed,
                           downloading);
              };
          })
      .property(
          "GetMarlovoErrorCodeLanguageAction", +[] { return Slots().marlovoError; },
          +[](std::shared_ptr<GenericDelegate> fn) {
            Slots().marlovoError = fn;
            U::GetMarlovoErrorCodeLanguageAction = ErrorText(fn);
          })
      .property(
          "GetKesmirErrorCodeLanguageAction", +[] { return Slots().kesmirError; },
          +[](std::shared_ptr<GenericDelegate> fn) {
            Slots().kesmirError = fn;
            U::GetKesmirErrorCodeLanguageAction = ErrorText(fn);
          })
      .method("GetMarlovoErrorCodeLanguage", +[](int32_t code) { return U::GetMarlovoErrorCodeLanguage(code); },
              {arg("errorCode")})
      .method("GetKesmirErrorCodeLanguage", +[](int32_t code) { return U::GetKesmirErrorCodeLanguage(code); },
              {arg("errorCode")});
}
