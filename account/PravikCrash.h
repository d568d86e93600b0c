#pragma once
// The crash channel of the account SDK bridge: configured crash report channels, crash log lines and values,
// exception reports, and the two synchronous crash callbacks answered on the native crash thread.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "account/PravikBase.h"

namespace Nubrex::Pravik {

enum class PravikCrashLevel : int32_t {
  MorvetLogLevelSilent = 0,
  MorvetLogLevelError = 1,
  MorvetLogLevelWarn = 2,
  MorvetLogLevelInfo = 3,
  MorvetLogLevelDebug = 4,
  MorvetLogLevelVerbose = 5,
};

using OnPravikStringRetEventHandler = Jaspel::Delegate<std::string(std::shared_ptr<PravikBaseRet>)>;

// The two static operations of a crash report channel; a missing one is null.
struct PravikCrashChannel {
  void (*Init)() = nullptr;
  void (*SetAutoReportLogLevel)(int32_t level) = nullptr;
};

class PravikCrash {
 public:
  static PravikEvent<std::string(std::shared_ptr<PravikBaseRet>)>& CrashBaseRetEvent();
  static void add_CrashBaseRetEvent(const OnPravikStringRetEventHandler& h) { CrashBaseRetEvent().Add(h); }
  static void remove_CrashBaseRetEvent(const OnPravikStringRetEventHandler& h) { CrashBaseRetEvent().Remove(h); }

  static void LogInfo(PravikCrashLevel level, const Text& tag, const Text& log);
  static void SetUserValue(const Text& k, const Text& v);
  static void SetUserId(const Text& userId);
  static void ReportException(int32_t type, const Text& exceptionName, const Text& exceptionMsg,
                              const Text& exceptionStack,
                              const std::shared_ptr<std::map<std::string, std::string>>& extInfo);
  static void CloseCrashReport();
  // Not guarded: a missing entry reaches the caller.
  static void SetCrashCallback();

  static void InitCrash();
  static void SetAutoReportLogLevel(int32_t level);

  static std::string OnCrashCallbackData(const Text& json) noexcept;
  static std::string OnCrashCallbackMessage(const Text& json) noexcept;

  // The channels are looked up by class name ("Nubrex.Pravik.Pravik" + channel + "Crash", any letter case) in
  // this fixed registry, which code fills and configuration only selects from. The system defines none.
  static void RegisterCrashChannel(const std::string& className, PravikCrashChannel channel);
};

// A map of texts as one JSON object text ("null" for none): keys in map order, no blanks, non-ASCII escaped.
std::string ParamsJson(const std::shared_ptr<std::map<std::string, std::string>>& params);

}  // namespace Nubrex::Pravik
