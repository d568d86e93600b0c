#pragma once
// The crash agent: the static facade of the crash SDK. It hooks the engine log and the runtime's
// unhandled-exception event, turns exception logs and unhandled exceptions into exception reports (a name, a
// reason and a cleaned stack trace) and hands them, with the configuration calls, to the bridge OstrelCrash.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "reporting/CrashPath.h"

namespace Faultrey {

using Reporting::CrashEvent;
using Reporting::DeferredLines;
using Reporting::ThreadIdSet;

enum class ZQLogSeverity : int32_t {
  Log = 0, LogDebug = 1, LogInfo = 2, LogWarning = 3, LogAssert = 4, LogError = 5, LogException = 6,
};
const char* ZQLogSeverityName(ZQLogSeverity severity);  // "LogException"; "Log" for a value outside 1..6

// Where a message came from.
enum class ZQReportType : int32_t { InterfaceReport = 0, LogCallback = 1, LogCallbackThreaded = 2 };

// The engine's log types as the log events number them.
enum class EngineLogType : int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

using LogCallbackDelegate =
    std::function<void(const std::string& condition, const std::string& stackTrace, int32_t type)>;
using TextMap = std::map<std::string, std::string>;

// Answers the crash SDK's questions 1011 (extra data) and 1012 (extra message) while it writes a report, on the
// SDK's crash thread: quickly, without waiting for the main thread, touching no scene object or script. The text
// must stay valid after the call (a literal or a member).
class FaultreyCallback {
public:
  virtual ~FaultreyCallback() = default;
  virtual std::string_view OnCrashBaseRetEvent(int32_t methodId, int32_t crashType) = 0;
};

// Answers 1013 (a log file path for the report) and is told 1014 (the log's upload result), with the same rules.
class FaultreyLogCallback {
public:
  virtual ~FaultreyLogCallback() = default;
  virtual std::string_view OnSetLogPathEvent(int32_t methodId, int32_t crashType) = 0;
  virtual void OnLogUploadResultEvent(int32_t methodId, int32_t crashType, int32_t result) = 0;
};

class FaultreyStackTrace {
public:
  static inline bool enable = false;
  static inline std::string stackTrace;
  static void setEnable(bool) {}
  // The engine's stack trace of the calling point.
  static std::string ExtractStackTrace();
};

// An engine component whose hooks do nothing; nothing creates it.
class CrashMonitor : public cp::engine::Component {
public:
  static constexpr const char* kTypeName = "CrashMonitor";
};

class FaultreyAgent {
public:
  // Start and configuration.
  static void InitWithAppId(const std::string& appId);
  static void InitContext(const std::optional<std::string>& userId, const std::string& version, const std::string& key);
  static void Init(const std::string& app_id, const std::string& app_key, const std::string& app_version);
  static void EnableExceptionHandler();
  static void ConfigDebugMode(bool enable);
  static void ConfigCrashServerUrl(const std::string& url);
  static void ConfigCrashReporter(int32_t logLevel);
  static void ConfigCallbackType(int32_t callbackType);
  static void ConfigDefault(const std::string& channel, const std::string& version, const std::string& user,
                            int64_t delay);
  static void ConfigAutoQuitApplication(bool autoQuit) { _autoQuitApplicationAfterReport.store(autoQuit); }
  static bool AutoQuitApplicationAfterReport() { return _autoQuitApplicationAfterReport.load(); }
  static bool IsInitialized() { return _isInitialized.load(); }
  // Stops the agent: the log hook and the terminate handler come off, its log listeners, extras handler and crash
  // subscribers go, its settings return to their first values and the bridge closes (OstrelCrash::Close). A later
  // start begins anew. Main thread, with no report being written.
  static void Close();
  static void SetAppVersion(const std::string& version);
  static void SetUserId(const std::string& userId);
  static void SetDeviceId(const std::string& deviceId);
  static void SetDeviceModel(const std::string& deviceModel);
  static void SetLogPath(const std::string& logPath);
  static void SetCustomizedDeviceID(const std::string& deviceId);
  static void SetCustomizedMatchID(const std::string& matchId);
  static void SetLogcatBufferSize(int32_t size);
  static void SetDumpType(int32_t dumpType);
  static void AddValidExpCode(uint64_t expCode);
  static void UploadCrashWithGuid(const std::string& guid);
  static void SetCrashUploadEnable(bool enable);
  static void SetWorkSpace(const std::string& workspace);
  static void SetEnvironmentName(const std::string& serverEnv);
  static std::string GetSDKDefinedDeviceID();
  static std::string GetSDKSessionID();
  static std::string GetCrashUuid();
  static int64_t GetCrashThreadId();
  static int32_t getExceptionType(const std::string& name);
  static void StartDumpRoutine(int32_t dumpMode, int32_t startTimeMode, int64_t startTime, int64_t dumpInterval,
                               int32_t dumpTimes, bool saveLocal, const std::string& savePath);
  static void StartMonitorFdCount(int32_t interval, int32_t limit, int32_t dumpType);
  static void ReRegistAllMonitors();
  static void CloseAllMonitors();
  static void SetVehEnable(bool enable);
  static void ReportCrash();
  static void ReportDump(const std::string& dumpPath, bool isAsync);
  static void SetExtraHandler(bool extraHandleEnable);
  static void UploadGivenPathDump(const std::string& dumpDir, bool isExtraCheck);
  static void SetErrorUploadInterval(int32_t interval);
  static void SetErrorUploadEnable(bool enable);
  static void SetRecordFileDir(const std::string& recordDir);
  static void setEnableGetPackageInfo(bool enable);
  static void setCatchMultiSignal(bool enable);
  static void enableDetailedPageTracing(bool enable);
  static void SetFaultreyStackTraceEnable(bool) {}
  static void ReportLogInfo(const std::string& msgType, const std::string& msg);
  static void SetScene(const std::string& sceneId, bool upload);
  static void SetScene(int32_t sceneId, bool upload);
  static void AddSceneData(const std::string& key, const std::string& value);
  static void SetUserValue(const std::string& key, int32_t value);
  static void SetUserValue(const std::string& key, const std::string& value);
  static void SetUserValue(const std::string& key, const std::vector<std::string>& value);

  // Reports.
  static void ReportException(int32_t type, const std::string& exceptionName, const std::string& exceptionMsg,
                              const std::string& exceptionStack, const std::optional<TextMap>& extInfo,
                              int32_t dumpNativeType, const std::string& errorAttachmentPath);
  static void ReportException(const std::exception& e, const std::string& message);
  static void ReportException(const std::string& name, const std::string& message, const std::string& stackTrace);
  // The exception form for a script's error: its name, its text and its own stack.
  static void ReportScriptException(const std::string& name, const std::string& what, const std::string& stack,
                                    const std::string& message);

  // Callbacks. A callback is subscribed once per class: registering another object of the same class (as every
  // login attempt does) replaces the earlier one.
  static void RegisterCrashCallback(std::shared_ptr<FaultreyCallback> callback);
  static void RegisterCrashLogCallback(std::shared_ptr<FaultreyLogCallback> callback);
  static void UnregisterCrashCallback();
  // Log listeners are kept per id; RegisterLogCallback returns one (0 for a null delegate).
  static uint64_t RegisterLogCallback(LogCallbackDelegate handler);
  static void UnregisterLogCallback(uint64_t id);
  static void SetLogCallbackExtrasHandler(std::function<TextMap()> handler);
  static void PrintLog(ZQLogSeverity level, const std::string& format, const std::vector<std::string>& args = {});

  // The engine's two log events and the runtime's unhandled-exception event, as the installed hooks call them.
  static void _OnLogCallbackHandlerMain(const std::string& condition, const std::string& stackTrace, int32_t type);
  static void _OnLogCallbackHandlerThreaded(const std::string& condition, const std::string& stackTrace, int32_t type);
  static void _OnUncaughtExceptionHandler(std::exception_ptr exception);

  // Threads inside a synchronous crash callback (the bridge's message centre adds and removes them); messages
  // logged on them are not captured. Lock-free: the crash path may not take a lock.
  static inline ThreadIdSet callbackThreads;
  static inline std::string crashUploadUrl;

private:
  static void InstallHooks();
  static void Capture(const std::string& condition, const std::string& stackTrace, int32_t type, ZQReportType source);
  static void HandleMessage(ZQLogSeverity severity, const std::string& name, const std::string& message,
                            const std::string& stackTrace, bool uncaught, ZQReportType source);
  static void HandleException(std::exception_ptr e, const std::string& message, bool uncaught);
  static void Report(bool uncaught, const std::string& name, const std::string& reason, std::string stackTrace);
  static void DebugLog(const std::string& format, const std::vector<std::string>& args = {});

  static inline std::atomic<bool> _isInitialized{false};
  static inline std::atomic<ZQLogSeverity> _autoReportLogLevel{ZQLogSeverity::LogException};
  static inline std::atomic<bool> _debugMode{false};
  static inline std::atomic<bool> _autoQuitApplicationAfterReport{false};
  static inline std::atomic<bool> _uncaughtAutoReportOnce{false};
};

// Frame cleaning of a report's stack trace (exposed for its table of cases).
std::string CleanStackTrace(const std::string& stackTrace);
// The exception text parse of a captured exception log: "Type: reason" (the type has no blank).
bool ParseExceptionText(const std::string& message, std::string& type, std::string& reason);
// The extras text of a report, every key and value written by the JSON writer.
std::string ExtrasText(const TextMap& extras);

}  // namespace Faultrey
