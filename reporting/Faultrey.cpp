/*
 * Turns engine log lines and uncaught C++ exceptions into crash reports and passes settings on to
 * OstrelCrash. A logged line goes from the engine hook through Capture and HandleMessage to
 * Report; an uncaught exception goes from the terminate handler through HandleException to the
 * same Report, which cleans, masks and sends. Listeners, the extras handler and the hook's id
 * share one mutex, while the on/off switches are atomics. Each start call ends in InstallHooks,
 * and further ones do no more than log until Close resets the state.
 */
#include "reporting/Faultrey.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/StackTrace.h"
#include "platform/engine/SystemInfo.h"
#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"
#include "reporting/Ostrel.h"

namespace Faultrey {
namespace {

using cp::engine::EngineLog;
using cp::secrets::Mask;

// What the log hook, the registration calls and Close share, guarded by mu. The mutex is not
// recursive and a logged line comes back through Capture, which takes it, so nothing may log or
// call a handler while holding it.
struct Listeners {
  std::mutex mu;
  std::vector<std::pair<uint64_t, LogCallbackDelegate>> logCallbacks;
  uint64_t nextId = 1;
  std::function<TextMap()> extras;
  bool hooksInstalled = false;
  uint64_t logHook = 0;
  std::terminate_handler previousTerminate = nullptr;
};

Listeners& L() {
  static auto* l = new Listeners;  // never destroyed: threads may log during exit
  return *l;
}

// C#-style "{0}" placeholders.
std::string Format(const std::string& format, const std::vector<std::string>& args) {
  // An index without an argument stays as written: "a {0} {2}" with the single argument "x" gives
  // "a x {2}". Inserted text goes straight to the output and is not searched for placeholders
  // again.
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{') {
      const auto close = format.find('}', i);
      if (close != std::string::npos && close > i + 1 &&
          std::all_of(format.begin() + static_cast<long>(i) + 1, format.begin() + static_cast<long>(close),
                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        const std::size_t index = std::stoul(format.substr(i + 1, close - i - 1));
        if (index < args.size()) {
          out += args[index];
          i = close;
          continue;
        }
      }
    }
    out.push_back(format[i]);
  }
  return out;
}

std::string Trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n\v\f");
  return std::string(s.substr(b, e - b + 1));
}

std::size_t FindIgnoringCase(std::string_view text, std::string_view part) {
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

// Each colon becomes one stop, so a C++ scope gets two: "Game::Run" turns into "Game..Run".
std::string ColonsToStops(std::string s) {
  std::replace(s.begin(), s.end(), ':', '.');
  return s;
}

// The short name of a type: its last scope component, without template arguments.
std::string ShortTypeName(const std::type_info& type) {
  int status = 0;
  // The demangler returns memory from malloc, hence std::free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                        &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Template arguments go first, so that a "::" inside them is not taken for the type's own scope:
  // "ns::Box<std::string>" becomes "ns::Box" and then "Box".
  if (auto lt = name.find('<'); lt != std::string::npos) name.erase(lt);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

// Gives the text as a quoted JSON string. The replace handler is there for bytes that are not
// valid UTF-8, which nlohmann's default handling answers with an exception.
std::string JsonText(const std::string& s) {
  return cp::secrets::DumpJson(nlohmann::json(s), -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reports the exception in flight, if there is one, before the handler that was installed earlier
// gets its turn. A terminate handler must not return, so abort ends the process if the earlier one
// comes back.
void OnTerminate() {
  if (auto e = std::current_exception()) FaultreyAgent::_OnUncaughtExceptionHandler(e);
  if (auto previous = L().previousTerminate) previous();
  std::abort();
}

// Info and any value without a case of its own become Log.
int32_t EngineTypeCode(cp::engine::LogType type) {
  switch (type) {
    case cp::engine::LogType::Error: return static_cast<int32_t>(EngineLogType::Error);
    case cp::engine::LogType::Warning: return static_cast<int32_t>(EngineLogType::Warning);
    case cp::engine::LogType::Exception: return static_cast<int32_t>(EngineLogType::Exception);
    case cp::engine::LogType::Info: break;
  }
  return static_cast<int32_t>(EngineLogType::Log);
}

// Capture indexes this with the engine type code, so the order must follow the values of
// EngineLogType; position 4, for example, gives LogException. A new entry also needs the range
// check in Capture widened.
constexpr ZQLogSeverity kSeverityOfEngineType[] = {ZQLogSeverity::LogError, ZQLogSeverity::LogAssert,
                                                   ZQLogSeverity::LogWarning, ZQLogSeverity::LogDebug,
                                                   ZQLogSeverity::LogException};

}  // namespace

// HandleMessage builds its fallback report names from these texts, for example "EnginexLogError",
// so changing one renames those reports.
const char* ZQLogSeverityName(ZQLogSeverity severity) {
  switch (severity) {
    case ZQLogSeverity::LogDebug: return "LogDebug";
    case ZQLogSeverity::LogInfo: return "LogInfo";
    case ZQLogSeverity::LogWarning: return "LogWarning";
    case ZQLogSeverity::LogAssert: return "LogAssert";
    case ZQLogSeverity::LogError: return "LogError";
    case ZQLogSeverity::LogException: return "LogException";
    default: return "Log";
  }
}

std::string FaultreyStackTrace::ExtractStackTrace() { return cp::engine::CurrentStackTrace(1); }

// Splits "type: reason". On false, type and reason are left untouched; a colon in first place
// counts as no match, because the type needs at least one character.
bool ParseExceptionText(const std::string& message, std::string& type, std::string& reason) {
  // "^(\S+):\s*(.*)" with the dot matching line breaks: the longest blank-free prefix that a colon ends.
  std::size_t run = 0;
  while (run < message.size() && !std::isspace(static_cast<unsigned char>(message[run]))) ++run;
  // The last colon before the first blank ends the type, so "std::runtime_error: bad: x" gives
  // "std::runtime_error" and "bad: x". Colons after the first blank belong to the reason.
  const auto colon = std::string_view(message).substr(0, run).rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::size_t rest = colon + 1;
  while (rest < message.size() && std::isspace(static_cast<unsigned char>(message[rest]))) ++rest;
  type = message.substr(0, colon);
  reason = message.substr(rest);
  return true;
}

// Rewrites a stack trace line by line: blank lines and uninteresting frames go, the scopes' colons
// become stops, and a source path is cut down to the part from "/assets/" on. Each line kept ends
// with a line break.
std::string CleanStackTrace(const std::string& stackTrace) {
  // Frames of the standard library and of the agent itself say nothing about the fault.
  static constexpr std::string_view kSkippedPrefixes[] = {"std::", "__gnu_cxx::", "Faultrey"};
  std::string out;
  std::size_t start = 0;
  while (start <= stackTrace.size()) {
    auto end = stackTrace.find('\n', start);
    // The last line may have no line break; start then moves past the size and ends the loop.
    if (end == std::string::npos) end = stackTrace.size();
    const std::string line = Trim(std::string_view(stackTrace).substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    // Tested before the colons are replaced, since the prefixes are spelled with "::".
    if (std::any_of(std::begin(kSkippedPrefixes), std::end(kSkippedPrefixes),
                    [&](std::string_view p) { return line.starts_with(p); }))
      continue;
    if (line.find("..ctor") != std::string::npos) continue;
    const auto at = FindIgnoringCase(line, "(at"), assets = FindIgnoringCase(line, "/assets/");
    // Both marks must be there in exactly this spelling, which also means that neither position is
    // npos. A line that begins with one of them has no frame name in front and is taken as a plain
    // line.
    if (line.find("(at") != std::string::npos && line.find("/assets/") != std::string::npos && at != 0 &&
        assets != 0) {
      // "Game:Run () (at C:/w/assets/a.lua:7)" becomes "Game.Run () (at /assets/a.lua:7)". Only
      // the part before "(at" has its colons replaced, so the line number keeps its own.
      out += ColonsToStops(line.substr(0, at)) + "(at " + line.substr(assets);
    } else {
      out += ColonsToStops(line);
    }
    out += '\n';
  }
  return out;
}

// Gives text such as {"a" : "1", "b" : "2"}, with each value masked according to its key. No
// extras give an empty text rather than "{}".
std::string ExtrasText(const TextMap& extras) {
  if (extras.empty()) return {};
  std::string out = "{";
  for (const auto& [key, value] : extras) {
    // Beyond the opening brace something has been written, so this is not the first entry.
    if (out.size() > 1) out += ", ";
    out += JsonText(key) + " : " + JsonText(cp::secrets::MaskValue(key, value));
  }
  return out + "}";
}

// ---- diagnostics --------------------------------------------------------------------------------------------

void FaultreyAgent::DebugLog(const std::string& format, const std::vector<std::string>& args) {
  if (!_debugMode.load() || format.empty()) return;
  // While this lives, a log hook that runs on this thread finds Active() true, and Capture returns
  // before making a report of the line.
  const Reporting::OwnLine own;
  OstrelLog::Log(":" + Format(format, args));
}

// Writes whatever the debug mode is. Without arguments the format is taken literally, so report
// text that happens to contain "{0}" stays as it is.
void FaultreyAgent::PrintLog(ZQLogSeverity level, const std::string& format, const std::vector<std::string>& args) {
  if (format.empty()) return;
  const Reporting::OwnLine own;
  OstrelCrash::LogRecord(static_cast<int32_t>(level), args.empty() ? format : Format(format, args));
}

// ---- start --------------------------------------------------------------------------------------------------

void FaultreyAgent::InstallHooks() {
  // An exception must not leave the start of crash reporting, so both catch blocks turn it into a
  // log line.
  try {
    (void)cp::engine::Engine::Get();  // the main thread is the one that starts the agent
    {
      std::lock_guard lock(L().mu);
      // A repeated call leaves the subscription and the terminate handler alone. Installing
      // OnTerminate twice would store it as its own predecessor, and it would then call itself
      // without end.
      if (!L().hooksInstalled) {
        // One subscription stands for the engine's two events: the main-thread one sees lines logged there,
        // the any-thread one every line. Exception lines carry the engine's stack with its exception frame.
        L().logHook = EngineLog::Subscribe(cp::engine::LogThread::AnyThread, [](const cp::engine::LogEntry& e) {
          const int32_t type = EngineTypeCode(e.type);
          // Stays empty for everything but exception lines; Report then takes the current stack
          // itself.
          std::string stack;
          if (e.type == cp::engine::LogType::Exception)
            stack = std::string(cp::engine::kExceptionLogFrame) + "\n" + cp::engine::CurrentStackTrace(1);
          if (cp::engine::Engine::Get().IsMainThread()) _OnLogCallbackHandlerMain(e.text, stack, type);
          _OnLogCallbackHandlerThreaded(e.text, stack, type);
        });
        L().previousTerminate = std::set_terminate(&OnTerminate);
        L().hooksInstalled = true;
      }
    }
    OstrelCrash::SetEngineInfo(cp::engine::SystemInfo::EngineVersion(), "release",
                               cp::engine::SystemInfo::SystemLanguage(), cp::engine::SystemInfo::CultureName());
    // For InitWithAppId and EnableExceptionHandler this is the point from which captured lines can
    // become reports; InitContext and Init have set the flag before they call OstrelCrash.
    _isInitialized.store(true);
    // Written after the lock is released, because the hook just installed takes the same mutex in
    // Capture.
    DebugLog("Register the log callback in Enginex {0}", {cp::engine::SystemInfo::EngineVersion()});
  } catch (const std::exception& e) {
    // the agent stays not started, and says so
    EngineLog::Error(std::string("[FaultreyAgent] crash reporting stays off: its start failed: ") + e.what());
  } catch (...) {
    EngineLog::Error("[FaultreyAgent] crash reporting stays off: its start failed with an unknown error");
  }
}

// Undoes the start: takes the hooks out, drops the handlers and puts the switches back, so that
// the agent can be started again.
void FaultreyAgent::Close() {
  // Carries the hook's id out of the locked block; 0 means that there is nothing to unsubscribe.
  uint64_t hook = 0;
  {
    std::lock_guard lock(L().mu);
    if (L().hooksInstalled) {
      hook = L().logHook;
      std::set_terminate(L().previousTerminate);
    }
    L().hooksInstalled = false;
    L().logHook = 0;
    L().previousTerminate = nullptr;
    L().logCallbacks.clear();
    // Numbering starts again, so ids handed out before Close must not be used after it: a new
    // listener may have the same number.
    L().nextId = 1;
    L().extras = nullptr;
  }
  // Outside the lock: the unsubscription waits for a running hook, which takes it.
  if (hook) EngineLog::Unsubscribe(hook);
  _isInitialized.store(false);
  _autoReportLogLevel.store(ZQLogSeverity::LogException);
  _debugMode.store(false);
  _autoQuitApplicationAfterReport.store(false);
  _uncaughtAutoReportOnce.store(false);
  crashUploadUrl.clear();
  OstrelCrash::Close();
}

// Needs a non-empty app id and otherwise does nothing. The start counts as done only when
// InstallHooks sets the flag.
void FaultreyAgent::InitWithAppId(const std::string& appId) {
  if (_isInitialized.load()) return DebugLog("FaultreyAgent has already been initialized.");
  if (appId.empty()) return;
  OstrelCrash::InitWithAppId(appId);
  DebugLog("Initialized with app id: {0} crashUploadUrl: {1}", {appId, crashUploadUrl});
  InstallHooks();
}

void FaultreyAgent::InitContext(const std::optional<std::string>& userId, const std::string& version,
                                const std::string& key) {
  if (_isInitialized.load()) return DebugLog("FaultreyAgent has already been initialized.");
  // A missing user id stops the start, while an empty one is accepted and passed on.
  if (!userId || version.empty() || key.empty()) return;
  _isInitialized.store(true);
  OstrelCrash::InitContext(*userId, version, key);
  DebugLog("Initialized with user id: {0}, version: {1}", {*userId, version});
  InstallHooks();
}

void FaultreyAgent::Init(const std::string& app_id, const std::string& app_key, const std::string& app_version) {
  if (_isInitialized.load()) return DebugLog("FaultreyAgent has already been initialized.");
  if (app_id.empty() || app_key.empty() || app_version.empty()) return;
  _isInitialized.store(true);
  OstrelCrash::Init(app_id, app_key, app_version);
  DebugLog("Initialized with app id: {0}, app version: {1}", {app_id, app_version});
  InstallHooks();
}

// Installs the hooks without starting OstrelCrash from here: that is left to the host project, as
// the line below tells the user.
void FaultreyAgent::EnableExceptionHandler() {
  if (_isInitialized.load()) return DebugLog("FaultreyAgent has already been initialized.");
  DebugLog("Only enable the exception handler, please make sure you has initialized the sdk in the native code in "
           "associated Android or iOS project.");
  InstallHooks();
}

// ---- configuration ------------------------------------------------------------------------------------------

void FaultreyAgent::ConfigDebugMode(bool enable) {
  // Stored before the line is written, so switching the debug mode on is logged and switching it
  // off is not.
  _debugMode.store(enable);
  OstrelCrash::ConfigDebugMode(enable);
  DebugLog("{0} the log message print to console", {enable ? "Enable" : "Disable"});
}
void FaultreyAgent::ConfigCrashServerUrl(const std::string& url) {
  DebugLog("Config crashServerUrl:{0}", {url});
  OstrelCrash::ConfigCrashServerUrl(url);
}
void FaultreyAgent::ConfigCrashReporter(int32_t logLevel) { OstrelCrash::ConfigAutoReportLogLevel(logLevel); }
void FaultreyAgent::ConfigCallbackType(int32_t callbackType) { OstrelCrash::ConfigCallbackType(callbackType); }
void FaultreyAgent::ConfigDefault(const std::string& channel, const std::string& version, const std::string& user,
                                  int64_t delay) {
  DebugLog("Config default channel:{0}, version:{1}, user:{2}, delay:{3}", {channel, version, user, std::to_string(delay)});
  OstrelCrash::ConfigDefault(channel, version, user, delay);
}
void FaultreyAgent::SetAppVersion(const std::string& version) {
  DebugLog("Set app version: {0}", {version});
  OstrelCrash::SetAppVersion(version);
}
void FaultreyAgent::SetUserId(const std::string& userId) {
  // Calls with this check are dropped until the agent has started. The setters without it pass
  // their value on at any time, so they can be used before the start.
  if (!_isInitialized.load()) return;
  DebugLog("Set user id: {0}", {userId});
  OstrelCrash::SetUserId(userId);
}
void FaultreyAgent::SetDeviceId(const std::string& v) { OstrelCrash::SetDeviceId(v); }
void FaultreyAgent::SetDeviceModel(const std::string& v) { OstrelCrash::SetDeviceModel(v); }
void FaultreyAgent::SetLogPath(const std::string& v) { OstrelCrash::SetLogPath(v); }
void FaultreyAgent::SetCustomizedDeviceID(const std::string& v) { OstrelCrash::SetCustomizedDeviceID(v); }
void FaultreyAgent::SetCustomizedMatchID(const std::string& v) { OstrelCrash::SetCustomizedMatchID(v); }
void FaultreyAgent::SetLogcatBufferSize(int32_t v) { OstrelCrash::SetLogcatBufferSize(v); }
void FaultreyAgent::SetDumpType(int32_t v) { OstrelCrash::SetDumpType(v); }
void FaultreyAgent::AddValidExpCode(uint64_t v) { OstrelCrash::AddValidExpCode(v); }
void FaultreyAgent::UploadCrashWithGuid(const std::string& v) { OstrelCrash::UploadCrashWithGuid(v); }
void FaultreyAgent::SetCrashUploadEnable(bool v) { OstrelCrash::SetCrashUploadEnable(v); }
void FaultreyAgent::SetWorkSpace(const std::string& v) { OstrelCrash::SetWorkSpace(v); }
void FaultreyAgent::SetEnvironmentName(const std::string& serverEnv) { OstrelCrash::SetServerEnv(serverEnv); }
std::string FaultreyAgent::GetSDKDefinedDeviceID() { return OstrelCrash::GetSDKDefinedDeviceID(); }
std::string FaultreyAgent::GetSDKSessionID() { return OstrelCrash::GetSDKSessionID(); }
std::string FaultreyAgent::GetCrashUuid() { return OstrelCrash::GetCrashUuid(); }
// Gives -1 before the start, without asking OstrelCrash.
int64_t FaultreyAgent::GetCrashThreadId() {
  if (!_isInitialized.load()) return -1;
  DebugLog("GetCrashThreadId");
  return OstrelCrash::GetCrashThreadId();
}
int32_t FaultreyAgent::getExceptionType(const std::string& name) {
  if (!_isInitialized.load()) return 0;
  return OstrelCrash::getExceptionType(name);
}
void FaultreyAgent::StartDumpRoutine(int32_t dumpMode, int32_t startTimeMode, int64_t startTime, int64_t dumpInterval,
                                     int32_t dumpTimes, bool saveLocal, const std::string& savePath) {
  if (!_isInitialized.load()) return;
  OstrelCrash::StartDumpRoutine(dumpMode, startTimeMode, startTime, dumpInterval, dumpTimes, saveLocal, savePath);
}
void FaultreyAgent::StartMonitorFdCount(int32_t interval, int32_t limit, int32_t dumpType) {
  if (!_isInitialized.load()) return;
  OstrelCrash::StartMonitorFdCount(interval, limit, dumpType);
}

// Defines a method that logs its own name and calls the OstrelCrash method of the same name. Args
// brings its own parentheses: with (enable), SetVehEnable logs "SetVehEnable" and calls
// OstrelCrash::SetVehEnable(enable). The arguments are not logged, and there is no check for the
// start.
#define CP_LINE_AND_BRIDGE(Name, Params, Args) \
  void FaultreyAgent::Name Params {            \
    DebugLog(#Name);                           \
    OstrelCrash::Name Args;                    \
  }
CP_LINE_AND_BRIDGE(ReRegistAllMonitors, (), ())
CP_LINE_AND_BRIDGE(CloseAllMonitors, (), ())
CP_LINE_AND_BRIDGE(SetVehEnable, (bool enable), (enable))
CP_LINE_AND_BRIDGE(ReportCrash, (), ())
CP_LINE_AND_BRIDGE(ReportDump, (const std::string& dumpPath, bool isAsync), (dumpPath, isAsync))
CP_LINE_AND_BRIDGE(SetExtraHandler, (bool extraHandleEnable), (extraHandleEnable))
CP_LINE_AND_BRIDGE(UploadGivenPathDump, (const std::string& dumpDir, bool isExtraCheck), (dumpDir, isExtraCheck))
CP_LINE_AND_BRIDGE(SetErrorUploadInterval, (int32_t interval), (interval))
CP_LINE_AND_BRIDGE(SetErrorUploadEnable, (bool enable), (enable))
CP_LINE_AND_BRIDGE(SetRecordFileDir, (const std::string& recordDir), (recordDir))
#undef CP_LINE_AND_BRIDGE

void FaultreyAgent::setEnableGetPackageInfo(bool enable) {
  DebugLog(std::string("setEnableGetPackageInfo: ") + (enable ? "True" : "False"));
  OstrelCrash::setEnableGetPackageInfo(enable);
}
void FaultreyAgent::setCatchMultiSignal(bool enable) {
  DebugLog(std::string("setCatchMultiSignal: ") + (enable ? "True" : "False"));
  OstrelCrash::setCatchMultiSignal(enable);
}
void FaultreyAgent::enableDetailedPageTracing(bool enable) {
  DebugLog(std::string("enableDetailedPageTracing: ") + (enable ? "True" : "False"));
  OstrelCrash::enableDetailedPageTracing(enable);
}
void FaultreyAgent::ReportLogInfo(const std::string& msgType, const std::string& msg) {
  OstrelCrash::ReportLogInfo(msgType, msg);
}
void FaultreyAgent::SetScene(const std::string& sceneId, bool upload) {
  if (!_isInitialized.load()) return;
  DebugLog("Set scene: {0}, upload:{1}", {sceneId, upload ? "True" : "False"});
  OstrelCrash::SetScene(sceneId, upload);
}
void FaultreyAgent::SetScene(int32_t sceneId, bool upload) { SetScene(std::to_string(sceneId), upload); }
void FaultreyAgent::AddSceneData(const std::string& key, const std::string& value) {
  if (!_isInitialized.load()) return;
  // The masking is for this line; OstrelCrash gets the value as given.
  DebugLog("Add scene data: [{0}, {1}]", {key, cp::secrets::MaskValue(key, value)});
  OstrelCrash::AddSceneData(key, value);
}
// The kind of value is put in front of the key: the key "lv" with the number 7 is stored as "I#lv"
// with "7". Texts use "K#" and lists "S#", so the same key can be set once per kind.
void FaultreyAgent::SetUserValue(const std::string& key, int32_t value) {
  AddSceneData("I#" + key, std::to_string(value));
}
void FaultreyAgent::SetUserValue(const std::string& key, const std::string& value) { AddSceneData("K#" + key, value); }
void FaultreyAgent::SetUserValue(const std::string& key, const std::vector<std::string>& value) {
  std::string joined;
  // {"a", "b", "c"} becomes "a#b#c". A "#" inside an element is not escaped, so it reads like a
  // separator; an empty list gives an empty text.
  for (std::size_t i = 0; i < value.size(); ++i) joined += (i ? "#" : "") + value[i];
  AddSceneData("S#" + key, joined);
}

// ---- callbacks ----------------------------------------------------------------------------------------------

void FaultreyAgent::RegisterCrashCallback(std::shared_ptr<FaultreyCallback> callback) {
  if (!callback) return DebugLog("RegisterCallback failed: callback is null.");
  const auto& object = *callback;
  // A second object of the same class therefore replaces the first one instead of joining it.
  const void* identity = &typeid(object);  // one subscription per class
  // The handler holds the shared pointer, so the callback object lives at least as long as its
  // subscription.
  OstrelCrash::CrashBaseRetEvent().Add(identity, [callback](int32_t methodId, int32_t crashType) {
    return callback->OnCrashBaseRetEvent(methodId, crashType);
  });
  // Called once the handler is in place, so a callback that arrives straight away already finds
  // it.
  OstrelCrash::ConfigCallBack();
}

void FaultreyAgent::RegisterCrashLogCallback(std::shared_ptr<FaultreyLogCallback> callback) {
  if (!callback) return DebugLog("RegisterCallback failed: callback is null.");
  const auto& object = *callback;
  const void* identity = &typeid(object);  // one subscription per class
  // The same identity serves both events below, so a later object of this class takes over both of
  // them.
  OstrelCrash::CrashSetLogPathRetEvent().Add(identity, [callback](int32_t methodId, int32_t crashType) {
    return callback->OnSetLogPathEvent(methodId, crashType);
  });
  OstrelCrash::CrashLogUploadRetEvent().Add(identity, [callback](int32_t methodId, int32_t crashType, int32_t result) {
    callback->OnLogUploadResultEvent(methodId, crashType, result);
  });
  OstrelCrash::ConfigLogCallBack();
}

void FaultreyAgent::UnregisterCrashCallback() { OstrelCrash::UnregisterCallBack(); }

// Returns the id that UnregisterLogCallback takes. An empty handler gives 0, which is never a
// listener's id because the numbering starts at 1.
uint64_t FaultreyAgent::RegisterLogCallback(LogCallbackDelegate handler) {
  if (!handler) return 0;
  uint64_t id;
  {
    std::lock_guard lock(L().mu);
    id = L().nextId++;
    L().logCallbacks.emplace_back(id, std::move(handler));
  }
  // Outside the lock: this line can come back through the log hook into Capture, which would wait
  // for the mutex that this thread holds.
  DebugLog("Add log callback handler: {0}", {"LogCallbackDelegate#" + std::to_string(id)});
  return id;
}

// Unknown ids are ignored. Capture works on a copy of the list, so a listener may still be called
// once more by a capture already under way when this returns.
void FaultreyAgent::UnregisterLogCallback(uint64_t id) {
  if (id == 0) return;
  DebugLog("Remove log callback handler");
  std::lock_guard lock(L().mu);
  std::erase_if(L().logCallbacks, [id](const auto& entry) { return entry.first == id; });
}

// An empty handler leaves the present one in place; Close is what removes it.
void FaultreyAgent::SetLogCallbackExtrasHandler(std::function<TextMap()> handler) {
  if (!handler) return;
  {
    std::lock_guard lock(L().mu);
    L().extras = std::move(handler);
  }
  DebugLog("Add log callback extra data handler : {0}", {"function"});
}

// ---- capture and reports ------------------------------------------------------------------------------------

void FaultreyAgent::_OnLogCallbackHandlerMain(const std::string& condition, const std::string& stackTrace,
                                              int32_t type) {
  // The source tells HandleMessage which of the two handlers brought the line, so that a line seen
  // by both can be reported once.
  Capture(condition, stackTrace, type, ZQReportType::LogCallback);
}
void FaultreyAgent::_OnLogCallbackHandlerThreaded(const std::string& condition, const std::string& stackTrace,
                                                  int32_t type) {
  Capture(condition, stackTrace, type, ZQReportType::LogCallbackThreaded);
}

// Hands the line to the listeners and then decides whether it may become a report. The checks
// affect the report alone: listeners have had the line by then, the agent's own lines included.
void FaultreyAgent::Capture(const std::string& condition, const std::string& stackTrace, int32_t type,
                            ZQReportType source) {
  // Copied under the lock and called without it, so a listener can register or unregister
  // listeners without blocking itself.
  std::vector<LogCallbackDelegate> listeners;
  {
    std::lock_guard lock(L().mu);
    for (auto& [id, fn] : L().logCallbacks) listeners.push_back(fn);
  }
  for (auto& fn : listeners) {
    try {
      fn(condition, stackTrace, type);
    } catch (...) {
      // one failing listener never stops the capture
    }
  }
  if (!_isInitialized.load()) return;
  if (!condition.empty() && condition.find("[FaultreyAgent] <Log>") != std::string::npos) return;
  if (Reporting::OwnLine::Active()) return;
  // Set by a report that asks the application to quit; nothing captured after that is reported.
  if (_uncaughtAutoReportOnce.load()) return;
  // Lines written by a thread inside a synchronous crash callback do not start another report.
  if (callbackThreads.Contains(Reporting::ManagedThreadId())) return;
  // Keeps the index within the five entries of kSeverityOfEngineType.
  if (type < 0 || type > 4) return;
  HandleMessage(kSeverityOfEngineType[type], "", condition, stackTrace, true, source);
}

// Picks the name and reason of a report and sorts out the lines that arrive twice. The level
// threshold applies to captured lines only, as a report made by the caller comes with uncaught
// false.
void FaultreyAgent::HandleMessage(ZQLogSeverity severity, const std::string& name, const std::string& message,
                                  const std::string& stackTrace, bool uncaught, ZQReportType source) {
  if (!_isInitialized.load()) return DebugLog("It has not been initialized.");
  if (severity == ZQLogSeverity::Log) return;
  if (uncaught && severity < _autoReportLogLevel.load())
    return DebugLog("Not report exception for level {0}", {ZQLogSeverityName(severity)});
  std::string type, reason;
  if (!message.empty()) {
    try {
      std::string parsedType, parsedReason;
      if (severity == ZQLogSeverity::LogException && message.find("Exception") != std::string::npos &&
          ParseExceptionText(message, parsedType, parsedReason)) {
        // An exception line logged on the main thread arrives twice, both times with the engine's
        // exception frame in its stack: the LogCallback pass returns here and the threaded pass
        // goes on, so "LoadException: no file" is reported once, as "LoadException" with "no
        // file".
        const bool viaExceptionLog = stackTrace.find(cp::engine::kExceptionLogFrame) != std::string::npos;
        if (source == ZQReportType::LogCallback && viaExceptionLog) return;  // the any-thread hook reports it
        if (source == ZQReportType::LogCallbackThreaded && !viaExceptionLog) return;  // the main-thread hook does
        type = Trim(parsedType);
        reason = Trim(parsedReason);
      } else if (source == ZQReportType::LogCallback) {
        // Other texts from the main-thread handler end here too, since the threaded handler gets
        // the same line next.
        return;
      }
    } catch (...) {
      // type and reason stay as far as they were set
    }
  }
  // Covers texts that were not split and those with nothing after the colon: "LoadException:" is
  // reported with the whole message as its reason.
  if (reason.empty()) reason = message;
  // The caller's name wins over the parsed type; with neither, the severity names the report, as
  // in "EnginexLogError".
  const std::string reportName = !name.empty() ? name : !type.empty() ? type : std::string("Enginex") + ZQLogSeverityName(severity);
  Report(uncaught, reportName, reason, stackTrace);
}

// Throws the exception again to learn its type and text, which an exception_ptr does not show by
// itself.
void FaultreyAgent::HandleException(std::exception_ptr e, const std::string& message, bool uncaught) {
  if (!e || !_isInitialized.load()) return;
  std::string name, reason;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    // typeid on the reference gives the type actually thrown, not std::exception.
    name = ShortTypeName(typeid(ex));
    reason = ex.what();
  } catch (...) {
    // Works only while the exception is being handled, so it has to stay inside this catch. A
    // thrown int is reported as "int" with no text of its own; "exception" stands in when the
    // runtime gives no type.
    const std::type_info* type = abi::__cxa_current_exception_type();
    name = type ? ShortTypeName(*type) : "exception";
  }
  if (!message.empty()) reason = reason + "\n***" + message;
  // A C++ exception carries no frames of its own: the report takes the current ones.
  Report(uncaught, name, reason, "");
}

// The last step of the captured and the exception reports: completes and cleans the stack, masks
// all three texts, prints them and hands them to OstrelCrash. Without a name nothing is reported.
void FaultreyAgent::Report(bool uncaught, const std::string& name, const std::string& reason, std::string stackTrace) {
  if (name.empty()) return;
  // Lives until the method returns, so lines logged on this thread by the extras handler or during
  // the hand-over are not captured as reports either.
  const Reporting::OwnLine own;
  bool clean = true;
  if (stackTrace.empty()) {
    stackTrace = FaultreyStackTrace::ExtractStackTrace();
    if (stackTrace.empty()) {
      // A placeholder instead of a trace, so the cleaning is skipped for it.
      stackTrace = "Empty";
      clean = false;
    }
  }
  if (clean) {
    try {
      stackTrace = CleanStackTrace(stackTrace);
    } catch (...) {
      // A failed cleaning leaves the trace as it was, and the report still goes out.
      PrintLog(ZQLogSeverity::LogWarning, "{0}", {"Error to parse the stack trace"});
    }
  }
  // Masked before the first use, so the printed line and the report carry the same masked texts.
  const std::string safeName = Mask(name), safeReason = Mask(reason);
  stackTrace = Mask(stackTrace);
  PrintLog(ZQLogSeverity::LogError,
           "ReportException: " + safeName + " " + safeReason + "\n*********\n" + stackTrace + "\n*********");
  const bool quit = uncaught && _autoQuitApplicationAfterReport.load();
  // Set before the hand-over: from here on Capture and the uncaught-exception handler drop what
  // arrives while the application is on its way out. A report that does not quit stores false.
  _uncaughtAutoReportOnce.store(quit);
  std::string extras;
  std::function<TextMap()> handler;
  {
    std::lock_guard lock(L().mu);
    // Copied so that it runs without the lock; it may log or set another handler without blocking
    // itself.
    handler = L().extras;
  }
  if (handler) {
    try {
      extras = ExtrasText(handler());
    } catch (...) {
      // A handler that throws costs the report its extras and nothing more.
      extras.clear();
    }
  }
  OstrelCrash::ReportException(4, safeName, safeReason, stackTrace, extras, quit);
}

// Skips Report: the caller's type, stack, attachment path and the rest go to OstrelCrash directly,
// with no stack cleaning, printed report or quit.
void FaultreyAgent::ReportException(int32_t type, const std::string& exceptionName, const std::string& exceptionMsg,
                                    const std::string& exceptionStack, const std::optional<TextMap>& extInfo,
                                    int32_t dumpNativeType, const std::string& errorAttachmentPath) {
  if (!_isInitialized.load()) return;
  OstrelCrash::ReportException(type, exceptionName, exceptionMsg, exceptionStack, extInfo, dumpNativeType,
                               errorAttachmentPath);
}

void FaultreyAgent::ReportException(const std::exception& e, const std::string& message) {
  if (!_isInitialized.load()) return;
  DebugLog("Report exception: {0}\n------------\n{1}\n------------", {message, e.what()});
  std::string reason = e.what();
  if (!message.empty()) reason = reason + "\n***" + message;
  // The caller has handled this exception, so it never makes the application quit. The empty stack
  // makes Report take the one at this call.
  Report(false, ShortTypeName(typeid(e)), reason, "");
}

void FaultreyAgent::ReportScriptException(const std::string& name, const std::string& what, const std::string& stack,
                                          const std::string& message) {
  if (!_isInitialized.load()) return;
  DebugLog("Report exception: {0}\n------------\n{1}\n------------", {message, what});
  std::string reason = what;
  if (!message.empty()) reason = reason + "\n***" + message;
  // The script's own stack is used when there is one; an empty one is replaced by the current
  // native stack.
  Report(false, name.empty() ? std::string("Error") : name, reason, stack);
}

// Goes through HandleMessage, so a type in the message is split off: without a name,
// "LoadException: no file" is reported as "LoadException" with "no file". With a name, that name
// is used and the reason is still "no file".
void FaultreyAgent::ReportException(const std::string& name, const std::string& message,
                                    const std::string& stackTrace) {
  if (!_isInitialized.load()) return;
  DebugLog("Report exception: {0} {1} \n{2}", {name, message, stackTrace});
  HandleMessage(ZQLogSeverity::LogException, name, message, stackTrace, false, ZQReportType::InterfaceReport);
}

void FaultreyAgent::_OnUncaughtExceptionHandler(std::exception_ptr exception) {
  // Every exception type is reported, not only the base one.
  if (!exception || !_isInitialized.load() || _uncaughtAutoReportOnce.load()) return;
  // Passed as uncaught, which lets Report ask for the quit if that is switched on.
  HandleException(exception, "", true);
}

}  // namespace Faultrey
