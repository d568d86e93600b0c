#pragma once
// What runs on the road to a login besides the account SDK: the crash agent's callback, the location query over
// the SDK's location module, the installed-app checks and the channel id. The login wrapper's statics that start
// crash reporting, data reporting and device adaptation live in PreLoginServices.cpp too.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "account/PravikModules.h"
#include "core/binding/Delegate.h"
#include "core/binding/HostType.h"
#include "platform/engine/Math.h"
#include "reporting/Faultrey.h"

namespace VozIrarozari {

// Registered with the crash agent before every login attempt; asked on the native crash thread, so it only
// answers its constant.
class ZqCrashCallBack : public Faultrey::FaultreyCallback {
 public:
  std::string_view OnCrashBaseRetEvent(int32_t methodId, int32_t crashType) override;
};

class LocationService {
 public:
  // (code, position: x latitude, y longitude); code 0 on success, else the SDK's code or -1.
  using QueryCallback = Jaspel::Action<int32_t, cp::engine::Vector2>;

  // Subscribes the location handler; however often it runs, the handler is subscribed once.
  static void Init();
  // Stores the callback (it stays for every later result) and asks the SDK for the location.
  static void QueryLocation(QueryCallback callback);
  static bool IsLocationAuthorized();
  // The location handler (public for the account layer's own tests).
  static void OnLocationRet(const std::shared_ptr<Nubrex::Pravik::PravikLBSLocationRet>& ret);

  static inline QueryCallback _queryCallBack;
};

// Runs one service that starts before a login. A failing service must not cost the player the login: its error
// is logged and the login goes on without it.
void RunPreLoginStep(const char* name, void (*step)());

}  // namespace VozIrarozari

// Installed-app checks (package ids from the account settings) and the channel the account SDK is set up with.
class NubrexCommon {
 public:
  static bool IsKRInstalled();
  static bool IsZunoInstalled();
  static std::string GetChannelID();
};

JASPEL_CLASS(VozIrarozari::LocationService, "VozIrarozari.LocationService");
JASPEL_CLASS(NubrexCommon, "NubrexCommon");
