#pragma once
// The crash-monitor bridge: every operation writes its diagnostic line, makes sure the native core is loaded,
// calls one entry of the native crash library and catches every failure. OstrelMessageCenter installs the
// native callback through which the library asks, on its own crash thread, for texts to attach to a report.
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "reporting/CrashPath.h"

namespace Faultrey {

using Reporting::CrashEvent;
using Reporting::DeferredLines;
using Reporting::ThreadIdSet;

enum class OstrelMethodNameID : int32_t {
  OSTREL_CRASH_CALLBACK_EXTRA_DATA = 1011,
  OSTREL_CRASH_CALLBACK_EXTRA_MESSAGE = 1012,
  OSTREL_CRASH_CALLBACK_SET_LOG_PATH = 1013,
  OSTREL_CRASH_CALLBACK_LOG_UPLOAD_RESULT = 1014,
};

// The native library's log levels, for callers.
enum class OstrelCrashLevel : int32_t {
  ZQLogLevelSilent = 0, ZQLogLevelError = 1, ZQLogLevelWarn = 2, ZQLogLevelInfo = 3, ZQLogLevelDebug = 4,
  ZQLogLevelVerbose = 5,
};

// One native callback's values.
class RetArgsWrapper {
public:
  RetArgsWrapper(int32_t methodId, int32_t crashType, int32_t logUploadResult)
      : methodId(methodId), crashType(crashType), logUploadResult(logUploadResult) {}
  int32_t MethodId() const { return methodId; }
  int32_t CrashType() const { return crashType; }
  int32_t LogUploadResult() const { return logUploadResult; }

private:
  int32_t methodId, crashType, logUploadResult;
};

// The bridge's level-gated logger: a line of severity s is written when the level is s or lower. Every line is
// masked of secrets. Lines from the synchronous crash path are deferred to the next frame (see CrashPath.h).
class OstrelLog {
public:
  enum class Level : int { None = 0, Log = 1, Warning = 2, Error = 3 };
  static constexpr const char* header = "[FaultreyPlugin-Enginex]";

  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  // In pieces of at most 512 characters, each with the header, as plain lines, whatever the level.
  static void FullLog(std::string_view text);
  static void SetLevel(Level level) { level_.store(level); }
  static Level GetLevel() { return level_.load(); }

  // Crash path: formats into a fixed buffer and defers the line; no lock, no allocation.
  static void DeferLog(Level severity, const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
  // Hands deferred lines to the engine log (main thread; the message centre does it every frame).
  static void FlushDeferred();

private:
  friend class OstrelCrash;
  static inline std::atomic<Level> level_{Level::Error};
};

// Handler shapes. A text answer must stay valid after the call: a literal or a member of the callback object.
using OnOstrelStringRetEventHandler = std::function<std::string_view(int32_t methodId, int32_t crashType)>;
using OnOstrelStringRetSetLogPathEventHandler = std::function<std::string_view(int32_t methodId, int32_t crashType)>;
using OnOstrelRetLogUploadEventHandler = std::function<void(int32_t methodId, int32_t crashType, int32_t result)>;

class OstrelCrash {
public:
  static constexpr const char* GAME_AGENT_CLASS = "com.ostrel.faultrey.core.api.FaultreyPlatform";

  // Subscribed per identity (see CrashEvent).
  static CrashEvent<std::string_view(int32_t, int32_t)>& CrashBaseRetEvent();
  static CrashEvent<std::string_view(int32_t, int32_t)>& CrashSetLogPathRetEvent();
  static CrashEvent<void(int32_t, int32_t, int32_t)>& CrashLogUploadRetEvent();

  static void ConfigDebugMode(bool enable);
  static void ConfigGameType(int32_t gameType);
  static void ConfigAutoReportLogLevel(int32_t level);
  static void ConfigCallbackType(int32_t callbackType);
  static void ConfigCrashServerUrl(const std::string& serverUrl);
  static void ConfigDefault(const std::string& channel, const std::string& version, const std::string& user,
                            int64_t delay);
  static void InitWithAppId(const std::string& appId);
  static void InitContext(const std::string& userId, const std::string& version, const std::string& key);
  static void Init(const std::string& app_id, const std::string& app_key, const std::string& app_version);
  static void SetEngineInfo(const std::string& version, const std::string& buildConfig, const std::string& language,
                            const std::string& locale);
  static void LogRecord(int32_t level, const std::string& message);
  static void AddSceneData(const std::string& k, const std::string& v);
  static void SetUserId(const std::string& userId);
  static void SetScene(const std::string& sceneId, bool upload);
  static void SetAppVersion(const std::string& appVersion);
  static void SetDeviceId(const std::string& deviceId);
  static void SetCustomizedDeviceID(const std::string& deviceId);
  static void SetCustomizedMatchID(const std::string& matchId);
  static void SetDeviceModel(const std::string& deviceModel);
  static void SetLogPath(const std::string& logPath);
  static void SetCallbackMsg(const std::string& data);
  static void SetServerEnv(const std::string& serverEnv);
  static void ReportLogInfo(const std::string& msgType, const std::string& msg);
  static void ReportException(int32_t type, const std::string& name, const std::string& message,
                              const std::string& stackTrace, const std::string& extras, bool quitProgram);
  static void ReportException(int32_t type, const std::string& exceptionName, const std::string& exceptionMsg,
                              const std::string& exceptionStack,
                              const std::optional<std::map<std::string, std::string>>& extInfo,
                              int32_t dumpNativeType, const std::string& errorAttachmentPath);
  static std::string GetSDKDefinedDeviceID();
  static std::string GetSDKSessionID();
  static std::string GetCrashUuid();
  static int64_t GetCrashThreadId();
  static int32_t getExceptionType(const std::string& name);
  static void SetLogcatBufferSize(int32_t size);
  static void StartDumpRoutine(int32_t dumpMode, int32_t startTimeMode, int64_t startTime, int64_t dumpInterval,
                               int32_t dumpTimes, bool saveLocal, const std::string& savePath);
  static void StartMonitorFdCount(int32_t interval, int32_t limit, int32_t dumpType);
  static void ReRegistAllMonitors();
  static void CloseAllMonitors();
  static void setEnableGetPackageInfo(bool enable);
  static void setCatchMultiSignal(bool enable);
  static void enableDetailedPageTracing(bool enable);
  static void useSavedUserId(bool enable);
  static void SetCrashCallback();
  static void UnsetCrashCallback();
  static void SetCrashLogCallback();
  // Only their lines.
  static void SetVehEnable(bool enable);
  static void ReportCrash();
  static void ReportDump(const std::string& dump_path, bool is_async);
  static void SetExtraHandler(bool extra_handle_enable);
  static void UploadGivenPathDump(const std::string& dump_dir, bool is_extra_check);
  static void SetErrorUploadInterval(int32_t interval);
  static void SetErrorUploadEnable(bool enable);
  static void SetRecordFileDir(const std::string& record_dir);
  static void SetDumpType(int32_t dump_type);
  static void AddValidExpCode(uint64_t exp_code);
  static void UploadCrashWithGuid(const std::string& guid);
  static void SetCrashUploadEnable(bool enable);
  static void SetWorkSpace(const std::string& workspace);

  static void ConfigCallBack();
  static void ConfigLogCallBack();
  static void UnregisterCallBack();

  // Undoes what the bridge's operations have set: the subscribers of the three events go, the native callback
  // comes off, the core counts as not loaded, the game type, the log level and the switches of the owner library
  // return to their first values and waiting deferred lines are dropped.
  static void Close();

  static void LoadFaultreyCoreSo();
  static bool IsLoadedSo() { return _isLoadedSo.load(); }
  static int32_t GameType() { return _gameType.load(); }

private:
  static inline std::atomic<bool> _isLoadedSo{false};
  static inline std::atomic<int32_t> _gameType{0};
};

// The persistent scene object "OstrelMessageCenter" through which the native library calls back.
class OstrelMessageCenter : public cp::engine::Component {
public:
  static constexpr const char* kTypeName = "OstrelMessageCenter";
  static OstrelMessageCenter* Instance();
  void Init();
  void Uninit();
  bool Initialized() const { return initialzed.load(); }
  void Update() override;

  // The native callback entry: answers on the native thread while the library waits (see CrashPath.h).
  static const char* OnOstrelRet(int32_t methodId, int32_t crashType, int32_t logUploadResult) noexcept;
  // The extra-data handler under its own name; the dispatch does not use it.
  static std::string_view OnCrashCallbackNoRet(int32_t methodId, int32_t crashType) noexcept;

private:
  friend class OstrelCrash;
  static inline std::atomic<bool> initialzed{false};
};

// Static switches of the bridge's owner library.
class Ostrel {
public:
  static constexpr const char* LibName = "Faultrey";
  static void Init();
  static bool Initialized() { return initialized; }

private:
  friend class OstrelCrash;
  static inline bool initialized = false;
  static inline bool isDebug = true;
};

}  // namespace Faultrey
