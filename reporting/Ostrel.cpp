/*
 * Forwards crash reporting calls to a native library and answers the questions that library asks
 * back. Outgoing calls run inside Run or RunResult, which turn an exception into an error line,
 * and many of them first make sure the native core is loaded. Incoming calls arrive at
 * OnOstrelRet, which picks an event by method id, asks its subscribers and returns their text in a
 * buffer owned by the calling thread. Log lines on that path are only queued; the message center's
 * Update writes them out later. The load flag, game type, log level and callback flag are shared
 * by these parts, and Close resets them together.
 */
#include "reporting/Ostrel.h"

#include <cstdarg>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/android/AndroidBridge.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/StackTrace.h"
#include "platform/engine/SystemInfo.h"
#include "platform/sdk/faultrey.h"
#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"
#include "reporting/Faultrey.h"

namespace Faultrey {
namespace {

using cp::engine::EngineLog;
using cp::secrets::Mask;

// The queue between DeferLog, which adds lines from whatever thread the library calls on, and
// FlushDeferred, which takes them out. Close empties it without writing.
DeferredLines& Deferred() {
  static auto* lines = new DeferredLines;  // never destroyed: the crash thread may write during exit
  return *lines;
}

std::string Bool(bool b) { return b ? "True" : "False"; }
// The pointer is good only as long as the string. A temporary, as in C(Mask(message)), lives until
// the end of the full expression, so it lasts through the native call it is passed to but must not
// be stored.
const char* C(const std::string& s) { return s.c_str(); }
// Takes int64_t so that the int32_t arguments and the 64-bit delays and times share one helper
// without loss.
std::string Num(int64_t v) { return std::to_string(v); }

// Accepts a null message and writes an empty one in its place. The text goes through LogError, so
// it is masked and gets the usual header like other lines.
void LogFailure(const std::string& name, const char* message) {
  OstrelLog::LogError(name + " with unknown error = \n" + (message ? message : "") + "\n" +
                      cp::engine::CurrentStackTrace(1));
}

// The operation shape: its line, the core loaded, the native call; any failure logged under `name`.
template <class F>
void Run(const std::string& name, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    // Building the failure text allocates and can itself throw. Run is noexcept, so an exception
    // that got out of this handler would end the process; the inner try drops the log line
    // instead.
    try { LogFailure(name, e.what()); } catch (...) {}
  } catch (...) {
    try { LogFailure(name, "unknown"); } catch (...) {}
  }
}
template <class R, class F>
R RunResult(const std::string& name, R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    try { LogFailure(name, e.what()); } catch (...) {}
  } catch (...) {
    try { LogFailure(name, "unknown"); } catch (...) {}
  }
  // Reached only after an exception, since the normal path returns from inside the try. The caller
  // cannot tell a fallback from a real result of the same value: GetSDKSessionID gives an empty
  // string both for a failure and for a null native result.
  return fallback;
}

// A native text result: copied, not released (it points into the library).
std::string Text(const char* p) { return p ? std::string(p) : std::string(); }

void Simple(const std::string& line, void (*entry)()) {
  // The line serves twice, as the log text and as the name under which a failure is reported.
  Run(line, [&] {
    OstrelLog::Log(line);
    OstrelCrash::LoadFaultreyCoreSo();
    entry();
  });
}

cp::android::JavaObject& FaultreyPlatform() {
  // The Java class is looked up on first use and then kept for the life of the process. If the
  // lookup throws, the static stays uninitialised and the next call tries again.
  static cp::android::JavaObject* cls = new cp::android::JavaObject(cp::android::Bridge::Class(OstrelCrash::GAME_AGENT_CLASS));
  return *cls;
}

}  // namespace

// ---- OstrelLog ----------------------------------------------------------------------------------------------

void OstrelLog::Log(std::string_view text) {
  const Reporting::OwnLine own;
  // The level is a threshold: a line is written when the current level is at or below its own.
  // With the level at Error, only LogError among the three still writes. Masking happens after the
  // check, so a suppressed line costs no masking.
  if (level_.load() <= Level::Log) EngineLog::Info(std::string(header) + Mask(text));
}
void OstrelLog::LogWarning(std::string_view text) {
  const Reporting::OwnLine own;
  if (level_.load() <= Level::Warning) EngineLog::Warning(std::string(header) + Mask(text));
}
void OstrelLog::LogError(std::string_view text) {
  const Reporting::OwnLine own;
  if (level_.load() <= Level::Error) EngineLog::Error(std::string(header) + Mask(text));
}
void OstrelLog::FullLog(std::string_view text) {
  const Reporting::OwnLine own;
  // The whole text is masked before it is cut. If each piece were masked alone, a secret lying
  // across a cut would be in two halves and would not be recognised. Unlike the three methods
  // above, this one does not look at the level.
  const std::string masked = Mask(text);
  std::string_view rest(masked);
  // Runs at least once, so an empty text still gives one line that holds just the header.
  do {
    // A piece takes up to 512 bytes, not counting the header. The loop below moves the cut back
    // while the byte after it is a UTF-8 continuation byte, so a character is not split. A plain
    // ASCII text of 1000 bytes gives pieces of 512 and 488; if a three-byte character starts at
    // offset 511, the first piece ends at 511 and the character opens the next one.
    std::size_t n = std::min<std::size_t>(rest.size(), 512);
    while (n < rest.size() && n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) --n;
    EngineLog::Info(std::string(header) + std::string(rest.substr(0, n)));
    rest.remove_prefix(n);
  } while (!rest.empty());
}
void OstrelLog::DeferLog(Level severity, const char* format, ...) noexcept {
  // The level is tested when the line is queued and not again on flushing, so a later change of
  // level does not affect lines already waiting.
  if (level_.load() > severity) return;
  char line[DeferredLines::kLength];
  va_list args;
  va_start(args, format);
  // Formats into a fixed stack buffer; text longer than the buffer is cut and still terminated.
  // Nothing is masked at this point, so whoever drains the queue has to do it.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  (void)Deferred().Push(static_cast<int>(severity), line);
}
void OstrelLog::FlushDeferred() {
  const Reporting::OwnLine own;
  for (auto& [level, text] : Deferred().Drain()) {
    // Masking was left out when the line was queued and is made up for here, before anything is
    // written.
    const std::string line = std::string(header) + Mask(text);
    // The severity travels through the queue as an int. Error and above go out as errors, Warning
    // as a warning, and everything else as plain information.
    if (level >= static_cast<int>(Level::Error)) EngineLog::Error(line);
    else if (level == static_cast<int>(Level::Warning)) EngineLog::Warning(line);
    else EngineLog::Info(line);
  }
}

// ---- OstrelCrash --------------------------------------------------------------------------------------------

CrashEvent<std::string_view(int32_t, int32_t)>& OstrelCrash::CrashBaseRetEvent() {
  // Serves method ids 1011 and 1012 as well as OnCrashCallbackNoRet, so a subscriber has to look
  // at its first argument to know which question it is answering.
  static auto* e = new CrashEvent<std::string_view(int32_t, int32_t)>;  // never destroyed: the crash thread
  return *e;
}
CrashEvent<std::string_view(int32_t, int32_t)>& OstrelCrash::CrashSetLogPathRetEvent() {
  static auto* e = new CrashEvent<std::string_view(int32_t, int32_t)>;
  return *e;
}
// Its handlers return nothing; they receive the upload result as a third argument. The library
// gets an empty answer for this event.
CrashEvent<void(int32_t, int32_t, int32_t)>& OstrelCrash::CrashLogUploadRetEvent() {
  static auto* e = new CrashEvent<void(int32_t, int32_t, int32_t)>;
  return *e;
}

void OstrelCrash::LoadFaultreyCoreSo() {
  if (_isLoadedSo.load()) return;
  try {
    (void)FaultreyPlatform().CallStatic("loadFaultreyCoreSo");
    // Set only after the Java call has returned normally. A failed load is logged and leaves the
    // flag false, so the next wrapper that needs the core tries again.
    _isLoadedSo.store(true);
  } catch (const std::exception& e) {
    LogFailure("loadSo", e.what());
  } catch (...) {
    LogFailure("loadSo", "unknown");
  }
}

void OstrelCrash::ConfigDebugMode(bool enable) {
  Run("ConfigDebugMode", [&] {
    // The level changes before the line below is logged, so that line is already visible when
    // debug mode is switched on. Passing false leaves the level as it was.
    if (enable) OstrelLog::SetLevel(OstrelLog::Level::Log);
    LoadFaultreyCoreSo();
    OstrelLog::Log("ConfigDebugMode  enable=" + Bool(enable));
    zq_configDebugModeAdapter(enable);
  });
}
void OstrelCrash::ConfigGameType(int32_t gameType) {
  Run("SetGameType", [&] {
    OstrelLog::Log("SetGameType gameType=" + Num(gameType));
    // Stored before the native call, so InitWithAppId sees that a type was chosen even if the call
    // below throws.
    _gameType.store(gameType);
    LoadFaultreyCoreSo();
    zq_configGameTypeAdapter(gameType);
  });
}
void OstrelCrash::ConfigAutoReportLogLevel(int32_t level) {
  Run("ConfigAutoReportLogLevel", [&] {
    OstrelLog::Log("ConfigAutoReportLogLevel  level=" + Num(level));
    LoadFaultreyCoreSo();
    zq_configAutoReportLogLevelAdapter(level);
  });
}
void OstrelCrash::ConfigCallbackType(int32_t callbackType) {
  Run("ConfigCallbackType", [&] {
    OstrelLog::Log("ConfigCallbackType  callbackType=" + Num(callbackType));
    LoadFaultreyCoreSo();
    zq_configCallbackTypeAdapter(callbackType);
  });
}
void OstrelCrash::ConfigCrashServerUrl(const std::string& serverUrl) {
  Run("ConfigCrashServerUrl", [&] {
    OstrelLog::Log("ConfigCrashServerUrl  serverUrl=" + serverUrl);
    LoadFaultreyCoreSo();
    zq_configCrashServerUrlAdapter(C(serverUrl));
  });
}
void OstrelCrash::ConfigDefault(const std::string& channel, const std::string& version, const std::string& user,
                                int64_t delay) {
  Run("ConfigDefault", [&] {
    OstrelLog::Log("ConfigDefault  channel=" + channel + " version=" + version + " user=" + user +
                   " delay=" + Num(delay));
    LoadFaultreyCoreSo();
    zq_configDefaultAdapter(C(channel), C(version), C(user), delay);
  });
}
void OstrelCrash::InitWithAppId(const std::string& appId) {
  Run("InitWithAppId", [&] {
    OstrelLog::Log("InitWithAppId appId = " + appId);
    LoadFaultreyCoreSo();
    // Zero stands for no game type chosen, and 2 is then sent as the default. An explicit
    // ConfigGameType(0) is treated the same way and is followed by 2 here. The nested call has its
    // own Run, so an exception in it is logged there and initialisation carries on.
    if (_gameType.load() == 0) ConfigGameType(2);
    // Held in a local so that the three pointers passed on the next line stay valid during the
    // call. The GPU details go in before the library is initialised.
    const auto gpu = cp::engine::SystemInfo::Graphics();
    zq_setGpuInfo(C(gpu.deviceVersion), C(gpu.deviceVendor), C(gpu.deviceName));
    zq_initWithAppIdAdapter(C(appId));
  });
}
void OstrelCrash::InitContext(const std::string& userId, const std::string&, const std::string&) {
  // Writes its line and does nothing else; the two unnamed arguments are ignored. Init below works
  // the same way, so the library itself is started by InitWithAppId.
  Run("InitContext", [&] { OstrelLog::Log("InitContext user_id = " + userId); });
}
void OstrelCrash::Init(const std::string& app_id, const std::string&, const std::string& app_version) {
  Run("Init", [&] { OstrelLog::Log("Init:" + app_id + ", app_version:" + app_version); });
}
void OstrelCrash::SetEngineInfo(const std::string& version, const std::string& buildConfig,
                                const std::string& language, const std::string& locale) {
  Run("SetEngineInfo", [&] {
    OstrelLog::Log("SetEngineInfo version = " + version + ", buildConfig = " + buildConfig +
                   ", language = " + language + ", locale = " + locale);
    LoadFaultreyCoreSo();
    zq_setEngineInfo(C(version), C(buildConfig), C(language), C(locale));
  });
}
void OstrelCrash::LogRecord(int32_t level, const std::string& message) {
  Run("LogRecord", [&] {
    OstrelLog::Log("LogRecord  level=" + Num(level) + " message=" + message);
    LoadFaultreyCoreSo();
    // Log masks what goes to the engine's log by itself; text bound for the library does not pass
    // through Log and has to be masked separately.
    zq_logRecordAdapter(level, C(Mask(message)));
  });
}
void OstrelCrash::AddSceneData(const std::string& k, const std::string& v) {
  Run("AddSceneData", [&] {
    OstrelLog::Log("AddSceneData  key=" + k + " value=" + v);
    LoadFaultreyCoreSo();
    // The key is passed along with the value, so masking can take the field's name into account as
    // well as its content.
    zq_addSceneDataAdapter(C(k), C(cp::secrets::MaskValue(k, v)));
  });
}
void OstrelCrash::SetUserId(const std::string& userId) {
  Run("SetUserId", [&] {
    OstrelLog::Log("SetUserId userId = " + userId);
    LoadFaultreyCoreSo();
    zq_setUserIdAdapter(C(userId));
  });
}
void OstrelCrash::SetScene(const std::string& sceneId, bool upload) {
  Run("SetScene", [&] {
    OstrelLog::Log("SetScene sceneId = " + sceneId + ", upload = " + Bool(upload));
    LoadFaultreyCoreSo();
    zq_setSceneAdapter(C(sceneId), upload);
  });
}
void OstrelCrash::SetAppVersion(const std::string& appVersion) {
  Run("SetAppVersion", [&] {
    OstrelLog::Log("SetAppVersion appVersion = " + appVersion);
    LoadFaultreyCoreSo();
    zq_setAppVersionAdapter(C(appVersion));
  });
}
void OstrelCrash::SetDeviceId(const std::string& deviceId) {
  Run("SetDeviceId", [&] {
    cp::secrets::Register(deviceId);  // the crash service receives it; logs and reports do not
    // Has to come after Register: Log masks as it writes, so a line written earlier would still
    // show the identifier.
    OstrelLog::Log("SetDeviceId deviceId = " + deviceId);
    LoadFaultreyCoreSo();
    zq_setDeviceIdAdapter(C(deviceId));
  });
}
void OstrelCrash::SetCustomizedDeviceID(const std::string& deviceId) {
  Run("SetCustomizedDeviceID", [&] {
    cp::secrets::Register(deviceId);  // the crash service receives it; logs and reports do not
    // Same order as in SetDeviceId: register first, log second, then pass the unmasked value to
    // the library.
    OstrelLog::Log("SetCustomizedDeviceID deviceId = " + deviceId);
    LoadFaultreyCoreSo();
    zq_setCustomizedDeviceIDAdapter(C(deviceId));
  });
}
void OstrelCrash::SetCustomizedMatchID(const std::string& matchId) {
  Run("SetCustomizedMatchID", [&] {
    OstrelLog::Log("SetCustomizedMatchID matchId = " + matchId);
    LoadFaultreyCoreSo();
    zq_setCustomizedMatchIDAdapter(C(matchId));
  });
}
void OstrelCrash::SetDeviceModel(const std::string& deviceModel) {
  Run("SetDeviceModel", [&] {
    OstrelLog::Log("SetDeviceModel deviceModel = " + deviceModel);
    LoadFaultreyCoreSo();
    zq_setDeviceModelAdapter(C(deviceModel));
  });
}
void OstrelCrash::SetLogPath(const std::string& logPath) {
  Run("SetLogPath", [&] {
    OstrelLog::Log("SetLogPath logPath = " + logPath);
    LoadFaultreyCoreSo();
    zq_setLogPathAdapter(C(logPath));
  });
}
void OstrelCrash::SetCallbackMsg(const std::string& data) {
  Run("SetCallBackMsg", [&] {
    OstrelLog::Log("SetCallBackMsg SetCallBackMsg = " + data);
    LoadFaultreyCoreSo();
    zq_setCallbackMsgAdapter(C(data));
  });
}
void OstrelCrash::SetServerEnv(const std::string& serverEnv) {
  Run("SetServerEnv", [&] {
    OstrelLog::Log("SetServerEnv serverEnv = " + serverEnv);
    LoadFaultreyCoreSo();
    zq_setServerEnv(C(serverEnv));
  });
}
void OstrelCrash::ReportLogInfo(const std::string& msgType, const std::string& msg) {
  Run("ReportLogInfo", [&] {
    // The line names only the call, while the masked message itself goes to the library.
    OstrelLog::Log("ReportLogInfo");
    LoadFaultreyCoreSo();
    zq_reportLogInfo(C(msgType), C(Mask(msg)));
  });
}
void OstrelCrash::ReportException(int32_t type, const std::string& name, const std::string& message,
                                  const std::string& stackTrace, const std::string& extras, bool quitProgram) {
  Run("ReportException", [&] {
    OstrelLog::Log("ReportException  name=" + name + " quitProgram=" + Bool(quitProgram));
    LoadFaultreyCoreSo();
    // This overload sends extras as one ready-made string and leaves the parameter JSON null, with
    // dump type 0 and no attachment. The overload below does the reverse: extras null, parameters
    // as JSON, and quitProgram fixed to false.
    zq_reportExceptionAdapter(type, C(name), C(message), C(stackTrace), C(extras), nullptr, quitProgram, 0, nullptr);
  });
}
void OstrelCrash::ReportException(int32_t type, const std::string& exceptionName, const std::string& exceptionMsg,
                                  const std::string& exceptionStack,
                                  const std::optional<std::map<std::string, std::string>>& extInfo,
                                  int32_t dumpNativeType, const std::string& errorAttachmentPath) {
  Run("ReportException", [&] {
    OstrelLog::Log("ReportException exceptionName=" + exceptionName + " exceptionMsg=" + exceptionMsg +
                   " dumpNativeType=" + Num(dumpNativeType));
    LoadFaultreyCoreSo();
    // Declared outside the if so that the text is still alive when its pointer is passed below. No
    // map at all sends a null pointer, whereas an empty map sends an empty JSON object.
    std::optional<std::string> params;
    if (extInfo) {
      nlohmann::json object = nlohmann::json::object();
      for (const auto& [k, v] : *extInfo) object[k] = cp::secrets::MaskValue(k, v);
      // An indent of -1 gives compact JSON on one line. With the replace handler, invalid UTF-8 in
      // a value becomes a replacement character; the default handler would throw, and the whole
      // report would be lost.
      params = cp::secrets::DumpJson(object, -1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    // Each Mask result is a temporary that lives until this statement ends, which covers the
    // native call.
    zq_reportExceptionAdapter(type, C(Mask(exceptionName)), C(Mask(exceptionMsg)), C(Mask(exceptionStack)), nullptr,
                              params ? params->c_str() : nullptr, false, dumpNativeType, C(errorAttachmentPath));
  });
}
std::string OstrelCrash::GetSDKDefinedDeviceID() {
  return RunResult<std::string>("GetSDKDefinedDeviceID", "", [] {
    OstrelLog::Log("GetSDKDefinedDeviceID");
    LoadFaultreyCoreSo();
    // Text copies the result at once, so the returned string does not depend on the library's
    // memory. A null pointer becomes an empty string.
    return Text(zq_getSDKDefinedDeviceIDAdapter());
  });
}
std::string OstrelCrash::GetSDKSessionID() {
  return RunResult<std::string>("GetSDKSessionID", "", [] {
    OstrelLog::Log("GetSDKSessionID");
    LoadFaultreyCoreSo();
    return Text(zq_getSDKSessionIDAdapter());
  });
}
std::string OstrelCrash::GetCrashUuid() {
  return RunResult<std::string>("GetCrashUuid", "", [] {
    OstrelLog::Log("GetCrashUuid");
    LoadFaultreyCoreSo();
    return Text(zq_getCrashUuidAdapter());
  });
}
int64_t OstrelCrash::GetCrashThreadId() {
  // Returns -1 if the call throws.
  return RunResult<int64_t>("GetCrashThreadId", -1, [] {
    OstrelLog::Log("GetCrashThreadId");
    return zq_getCrashThreadId();
  });
}
int32_t OstrelCrash::getExceptionType(const std::string& name) {
  return RunResult<int32_t>("getExceptionType", 0, [&] {
    OstrelLog::Log("getExceptionType name = " + name);
    LoadFaultreyCoreSo();
    return zq_getExceptionType(C(name));
  });
}
void OstrelCrash::SetLogcatBufferSize(int32_t size) {
  Run("SetLogcatBufferSize", [&] {
    OstrelLog::Log("SetLogcatBufferSize:" + Num(size));
    zq_setLogcatBufferSize(size);
  });
}
void OstrelCrash::StartDumpRoutine(int32_t dumpMode, int32_t startTimeMode, int64_t startTime, int64_t dumpInterval,
                                   int32_t dumpTimes, bool saveLocal, const std::string& savePath) {
  Run("StartDumpRoutine", [&] {
    OstrelLog::Log("StartDumpRoutine dumpMode = " + Num(dumpMode) + ", startTimeMode = " + Num(startTimeMode) +
                   ", startTime = " + Num(startTime) + ", dumpInterval = " + Num(dumpInterval) +
                   ", dumpTimes = " + Num(dumpTimes) + ", saveLocal = " + Bool(saveLocal) +
                   ", savePath = " + savePath);
    LoadFaultreyCoreSo();
    zq_startDumpRoutine(dumpMode, startTimeMode, startTime, dumpInterval, dumpTimes, saveLocal, C(savePath));
  });
}
void OstrelCrash::StartMonitorFdCount(int32_t interval, int32_t limit, int32_t dumpType) {
  Run("StartMonitorFdCount", [&] {
    OstrelLog::Log("StartMonitorFdCount interval = " + Num(interval) + ", limit = " + Num(limit) +
                   ", dumpType = " + Num(dumpType));
    LoadFaultreyCoreSo();
    zq_startMonitorFdCount(interval, limit, dumpType);
  });
}
void OstrelCrash::ReRegistAllMonitors() { Simple("ReRegistAllMonitors", zq_reRegistAllMonitorsAdapter); }
void OstrelCrash::CloseAllMonitors() { Simple("CloseAllMonitors", zq_closeAllMonitorsAdapter); }

namespace {
// The switches whose core is loaded before their line.
void Switch(const char* name, bool enable, void (*entry)(int32_t)) {
  Run(name, [&] {
    OstrelCrash::LoadFaultreyCoreSo();
    OstrelLog::Log(std::string(name) + "  enable=" + Bool(enable));
    // The native switches take an int32_t, so true arrives as 1 and false as 0.
    entry(enable);
  });
}
// Used by calls whose whole effect here is a log line. SetCrashUploadEnable(false), for example,
// logs "SetCrashUploadEnable  enable=False" and changes no setting.
void LineOnly(const std::string& line) {
  Run(line, [&] { OstrelLog::Log(line); });
}
}  // namespace

void OstrelCrash::setEnableGetPackageInfo(bool enable) {
  Switch("setEnableGetPackageInfo", enable, zq_setEnableGetPackageInfo);
}
void OstrelCrash::setCatchMultiSignal(bool enable) { Switch("setCatchMultiSignal", enable, zq_setCatchMultiSignal); }
void OstrelCrash::enableDetailedPageTracing(bool enable) {
  Switch("enableDetailedPageTracing", enable, zq_enableDetailedPageTracing);
}
void OstrelCrash::useSavedUserId(bool enable) { Switch("useSavedUserId", enable, zq_useSavedUserId); }
void OstrelCrash::SetCrashCallback() {
  Run("SetCrashCallback", [] {
    OstrelLog::Log("SetCrashCallback");
    zq_enginexCrashCallback();
  });
}
void OstrelCrash::UnsetCrashCallback() {
  Run("UnsetCrashCallback", [] {
    OstrelLog::Log("UnsetCrashCallback");
    zq_unregisterEnginexCrashCallback();
  });
}
void OstrelCrash::SetCrashLogCallback() {
  Run("SetCrashLogCallback", [] {
    OstrelLog::Log("SetCrashLogCallback");
    zq_enginexCrashLogCallback();
  });
}
void OstrelCrash::SetVehEnable(bool enable) { LineOnly("SetVehEnable:" + Bool(enable)); }
void OstrelCrash::ReportCrash() { LineOnly("ReportCrash"); }
void OstrelCrash::ReportDump(const std::string& dump_path, bool is_async) {
  LineOnly("ReportDump:" + dump_path + ", is_async:" + Bool(is_async));
}
void OstrelCrash::SetExtraHandler(bool extra_handle_enable) { LineOnly("SetExtraHandler:" + Bool(extra_handle_enable)); }
void OstrelCrash::UploadGivenPathDump(const std::string& dump_dir, bool is_extra_check) {
  LineOnly("UploadGivenPathDump:" + dump_dir + ", is_extra_check:" + Bool(is_extra_check));
}
void OstrelCrash::SetErrorUploadInterval(int32_t interval) { LineOnly("SetErrorUploadInterval:" + Num(interval)); }
void OstrelCrash::SetErrorUploadEnable(bool enable) { LineOnly("SetErrorUploadEnable:" + Bool(enable)); }
void OstrelCrash::SetRecordFileDir(const std::string& record_dir) { LineOnly("SetRecordFileDir:" + record_dir); }
void OstrelCrash::SetDumpType(int32_t dump_type) { LineOnly("SetDumpType  dump_type=" + Num(dump_type)); }
void OstrelCrash::AddValidExpCode(uint64_t exp_code) {
  // Formatted directly rather than with Num, which takes a signed 64-bit value and would show
  // codes of 2^63 and above as negative numbers.
  LineOnly("AddValidExpCode  exp_code=" + std::to_string(exp_code));
}
void OstrelCrash::UploadCrashWithGuid(const std::string& guid) { LineOnly("UploadCrashWithGuid  guid=" + guid); }
void OstrelCrash::SetCrashUploadEnable(bool enable) { LineOnly("SetCrashUploadEnable  enable=" + Bool(enable)); }
void OstrelCrash::SetWorkSpace(const std::string& workspace) { LineOnly("SetWorkSpace  workspace=" + workspace); }

void OstrelCrash::ConfigCallBack() {
  SetCrashCallback();
  // Registering with the library and installing the answering function are separate steps.
  // ConfigLogCallBack shares the second one, and Init does nothing while its flag is set, so the
  // two can be called in either order.
  if (auto* center = OstrelMessageCenter::Instance()) center->Init();
}
void OstrelCrash::ConfigLogCallBack() {
  SetCrashLogCallback();
  if (auto* center = OstrelMessageCenter::Instance()) center->Init();
}
void OstrelCrash::Close() {
  // Subscribers go first. A library call that arrives before the callback is removed then finds
  // none and gets an empty answer.
  CrashBaseRetEvent().Clear();
  CrashSetLogPathRetEvent().Clear();
  CrashLogUploadRetEvent().Clear();
  // The exchange reads and clears the flag in one step, so the native callback is removed here
  // only if the flag was set.
  if (OstrelMessageCenter::initialzed.exchange(false)) zq_setEnginexCallback(nullptr);
  // Makes the next wrapper ask the Java side to load the core again. With the game type back at 0,
  // a later InitWithAppId falls back to its default once more.
  _isLoadedSo.store(false);
  _gameType.store(0);
  OstrelLog::level_.store(OstrelLog::Level::Error);
  (void)Deferred().Drain();
  // Lets Ostrel::Init run again. With isDebug back at true, that next Init sets the level to Log
  // unless the flag is changed first.
  Ostrel::initialized = false;
  Ostrel::isDebug = true;
}

void OstrelCrash::UnregisterCallBack() {
  UnsetCrashCallback();
  if (auto* center = OstrelMessageCenter::Instance()) center->Uninit();
}

// ---- OstrelMessageCenter ------------------------------------------------------------------------------------

namespace {

cp::engine::Ref<OstrelMessageCenter>& CenterRef() {
  static cp::engine::Ref<OstrelMessageCenter> ref;
  return ref;
}

// The text handed back to the library lives in the answering thread's own buffer until its next answer.
const char* Answer(std::string_view text) noexcept {
  // One buffer per thread needs no lock, and the pointer stays valid after the function returns,
  // which a local array would not allow.
  thread_local char buffer[4096];
  // Keeps one byte for the terminator, so an answer holds at most 4095 bytes. A longer one is cut,
  // and the loop below moves the cut back to the start of a UTF-8 character, as FullLog does: 5000
  // ASCII bytes become 4095.
  std::size_t n = std::min(text.size(), sizeof buffer - 1);
  while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  // Skipped for an empty answer, whose data pointer may be null; memcpy must not be given a null
  // pointer even for zero bytes.
  if (n) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

// One question: every subscriber runs, the last one's text is the answer; failures and no subscriber give "".
std::string_view AskText(const char* handler, CrashEvent<std::string_view(int32_t, int32_t)>& event,
                         int32_t methodId, int32_t crashType) noexcept {
  // Uses DeferLog rather than Log, because this runs inside the library's callback and writing is
  // left to the message center's Update.
  OstrelLog::DeferLog(OstrelLog::Level::Log, "%s  methodId= %d crashType=%d", handler, methodId, crashType);
  if (!event.HasSubscriber()) {
    OstrelLog::DeferLog(OstrelLog::Level::Error, "No callback for %s !", handler);
    return {};
  }
  // Only a view is kept, and it is copied later in Answer. Subscribers must therefore return text
  // that outlives their own call, such as a literal or a stored string, not a view of a local.
  std::string_view answer;
  try {
    // Each result overwrites the one before, even with nothing: if the first subscriber returns
    // "abc" and the second an empty view, the answer is empty. An exception caught below also
    // discards earlier answers.
    event.ForEach([&](const auto& fn) { answer = fn(methodId, crashType); });
  } catch (const std::exception& e) {
    OstrelLog::DeferLog(OstrelLog::Level::Error, "%s", e.what());
    return {};
  } catch (...) {
    OstrelLog::DeferLog(OstrelLog::Level::Error, "%s failed", handler);
    return {};
  }
  return answer;
}

std::string_view OnCrashCallbackData(int32_t methodId, int32_t crashType) noexcept {
  return AskText("OnCrashCallbackData", OstrelCrash::CrashBaseRetEvent(), methodId, crashType);
}
std::string_view OnCrashCallbackMessage(int32_t methodId, int32_t crashType) noexcept {
  return AskText("OnCrashCallbackMessage", OstrelCrash::CrashBaseRetEvent(), methodId, crashType);
}
std::string_view OnCrashSetLogPathMessage(int32_t methodId, int32_t crashType) noexcept {
  return AskText("OnCrashSetLogPathMessage", OstrelCrash::CrashSetLogPathRetEvent(), methodId, crashType);
}
std::string_view OnCrashLogUploadMessage(int32_t methodId, int32_t crashType, int32_t result) noexcept {
  OstrelLog::DeferLog(OstrelLog::Level::Log, "OnCrashLogUploadMessage  methodId= %d crashType=%d", methodId,
                      crashType);
  auto& event = OstrelCrash::CrashLogUploadRetEvent();
  if (!event.HasSubscriber()) {
    OstrelLog::DeferLog(OstrelLog::Level::Error, "No callback for OnCrashLogUploadMessage !");
    return {};
  }
  try {
    // The handlers have no result, so there is no text to collect and the function returns an
    // empty view on each path.
    event.ForEach([&](const auto& fn) { fn(methodId, crashType, result); });
  } catch (const std::exception& e) {
    OstrelLog::DeferLog(OstrelLog::Level::Error, "%s", e.what());
  } catch (...) {
    OstrelLog::DeferLog(OstrelLog::Level::Error, "OnCrashLogUploadMessage failed");
  }
  return {};
}

}  // namespace

OstrelMessageCenter* OstrelMessageCenter::Instance() {
  auto& ref = CenterRef();
  // Reuses the existing center. Only when the reference yields null is a new node built.
  if (auto* existing = ref.Get()) return existing;
  auto* node = cp::engine::Scenode::Create("OstrelMessageCenter");
  // Keeps the node across scene changes. The center has to stay alive because its Update is what
  // writes the queued lines.
  cp::engine::DontDestroyOnLoad(node);
  auto* center = node->AddComponent<OstrelMessageCenter>();
  ref = cp::engine::Ref<OstrelMessageCenter>(center);
  OstrelLog::Log("OstrelMessageCenter  instance=OstrelMessageCenter (" + center->TypeName() + ")");
  return center;
}

void OstrelMessageCenter::Init() {
  // While the flag is set, a second call changes nothing, which lets both configuration methods
  // call this.
  if (initialzed.load()) return;
  zq_setEnginexCallback(&OnOstrelRet);
  // Set after the callback is in place, so Close, which tests this flag, does not see it before
  // there is something to remove.
  initialzed.store(true);
  OstrelLog::Log("OSTREL Init, set enginex callback");
}

void OstrelMessageCenter::Uninit() {
  zq_setEnginexCallback(nullptr);
  OstrelLog::Log("OSTREL Uninit, set enginex callback to null");
}

// Runs on the engine's update and turns queued lines into log output. Lines from library callbacks
// stay in the queue until this is called.
void OstrelMessageCenter::Update() { OstrelLog::FlushDeferred(); }

const char* OstrelMessageCenter::OnOstrelRet(int32_t methodId, int32_t crashType, int32_t logUploadResult) noexcept {
  const RetArgsWrapper args(methodId, crashType, logUploadResult);
  OstrelLog::DeferLog(OstrelLog::Level::Log, "OnOstrelRet, the methodId is ( %d )  crashType=%d", args.MethodId(),
                      args.CrashType());
  // Only ids 1011 to 1014 are questions for subscribers. Any other, such as 1010 or 1015, gets an
  // empty string at once, before the thread is listed, so there is nothing to undo on this path.
  if (methodId < 1011 || methodId > 1014) return Answer({});
  const int32_t self = Reporting::ManagedThreadId();
  auto& threads = FaultreyAgent::callbackThreads;
  (void)threads.Add(self);
  OstrelLog::DeferLog(OstrelLog::Level::Log, "the methodId is ( %d ) and crashType=%d", methodId, crashType);
  std::string_view answer;
  // Chooses the event by id: 1011 and 1012 share the base event, 1013 asks for the log path, and
  // the default can only be 1014 because of the range check above.
  switch (methodId) {
    case 1011: answer = OnCrashCallbackData(1011, crashType); break;
    case 1012: answer = OnCrashCallbackMessage(1012, crashType); break;
    case 1013: answer = OnCrashSetLogPathMessage(1013, crashType); break;
    default: answer = OnCrashLogUploadMessage(1014, crashType, args.LogUploadResult()); break;
  }
  // The thread stays listed in callbackThreads while the subscribers run. The four handlers are
  // noexcept and there is no return in between, so each Add is matched by this Remove.
  threads.Remove(self);
  // Copies the subscriber's text into this thread's buffer, because the library needs a terminated
  // string and a view does not promise one.
  return Answer(answer);
}

std::string_view OstrelMessageCenter::OnCrashCallbackNoRet(int32_t methodId, int32_t crashType) noexcept {
  // Returns the subscribers' text despite its name, and asks the same event as ids 1011 and 1012.
  // OnOstrelRet does not route to it.
  return AskText("OnCrashCallbackNoRet", OstrelCrash::CrashBaseRetEvent(), methodId, crashType);
}

void Ostrel::Init() {
  // Only the first call has an effect until Close clears the flag.
  if (initialized) return;
  initialized = true;
  // Replaces whatever level was set before, including one raised by ConfigDebugMode. The line
  // below is therefore written only when isDebug is true.
  OstrelLog::SetLevel(isDebug ? OstrelLog::Level::Log : OstrelLog::Level::Error);
  OstrelLog::Log("OSTREL initialed !");
}

}  // namespace Faultrey
