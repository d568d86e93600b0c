// The crash agent as scripts reach it through the reflection path. Callbacks the native side calls off the main
// thread (crash questions, the any-thread log hook) reach a script on the main thread, at the next queue step, and
// only while its environment lives (ScriptCallbacks.h). A crash question is answered at once from the last text the
// script gave: the crash thread never waits for the main thread.
#include <array>
#include <atomic>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "reporting/ReportingDeclarations.h"

using namespace Jaspel::bind;
using namespace cp::reporting;

namespace {

// Answers the native side must have at once, on its own thread: the last text the script gave for each question.
// Texts are only added (on the main thread) and never freed while the answerer lives, so a text handed out stays
// valid; the current one is read without a lock.
class AnswerBook {
 public:
  static constexpr std::array<int32_t, 3> kIds{1011, 1012, 1013};
  std::string_view Get(int32_t methodId) const {
    const auto* t = slot(methodId) ? slot(methodId)->load() : nullptr;
    return t ? std::string_view(*t) : std::string_view();
  }
  void Put(int32_t methodId, const Str& text) {  // main thread
    auto* s = slot(methodId);
    if (!s) return;
    const auto* cur = s->load();
    if (cur && *cur == text) return;
    s->store(&texts_.emplace_back(text));
  }
  void Clear() {  // main thread
    for (auto& s : slots_) s.store(nullptr);
  }

 private:
  std::atomic<const Str*>* slot(int32_t id) {
    for (std::size_t i = 0; i < kIds.size(); ++i)
      if (kIds[i] == id) return &slots_[i];
    return nullptr;
  }
  const std::atomic<const Str*>* slot(int32_t id) const { return const_cast<AnswerBook*>(this)->slot(id); }
  std::array<std::atomic<const Str*>, kIds.size()> slots_{};
  std::deque<Str> texts_;
};

using Question = MainThreadCall<Str(int32_t, int32_t)>;

// Asks the script now (main thread) and keeps its answer.
void AskAhead(const std::shared_ptr<Question>& ask, const std::shared_ptr<AnswerBook>& book, int32_t methodId) {
  ask->CallNow(methodId, 0, [book, methodId](const Str& text) { book->Put(methodId, text); });
}

// A script's crash callback: the answer is the script's last one for that question (asked ahead once at
// registration with crash type 0); the question itself then reaches the script on the main thread, and its answer
// is kept for the next time.
class ScriptCrashCallback final : public Faultrey::FaultreyCallback {
 public:
  explicit ScriptCrashCallback(const ScriptObject& object)
      : ask_(Question::Make(ScriptMethod<Question::Fn>(object, "Faultrey.FaultreyCallback", "OnCrashBaseRetEvent"))) {
    // Gone with its environment: the bridge asks it nothing more (unless a newer one took its place).
    ask_->OnDropped([book = book_, self = this] {
      book->Clear();
      const ScriptCrashCallback* expected = self;
      if (!Current().compare_exchange_strong(expected, nullptr)) return;
      Faultrey::OstrelCrash::CrashBaseRetEvent().Remove(&typeid(ScriptCrashCallback));
    });
    Current().store(this);
    AskAhead(ask_, book_, 1011);
    AskAhead(ask_, book_, 1012);
  }
  ~ScriptCrashCallback() override {
    // The last holder may be the crash thread, after the bridge let it go.
    const ScriptCrashCallback* expected = this;
    Current().compare_exchange_strong(expected, nullptr);
  }
  std::string_view OnCrashBaseRetEvent(int32_t methodId, int32_t crashType) override {
    const auto answer = book_->Get(methodId);
    ask_->Post(methodId, crashType, [book = book_, methodId](const Str& text) { book->Put(methodId, text); });
    return answer;
  }

 private:
  static std::atomic<const ScriptCrashCallback*>& Current() {
    static std::atomic<const ScriptCrashCallback*> current{nullptr};
    return current;
  }
  std::shared_ptr<AnswerBook> book_ = std::make_shared<AnswerBook>();
  std::shared_ptr<Question> ask_;
};

class ScriptCrashLogCallback final : public Faultrey::FaultreyLogCallback {
 public:
  using Told = MainThreadCall<void(int32_t, int32_t, int32_t)>;
  explicit ScriptCrashLogCallback(const ScriptObject& object)
      : ask_(Question::Make(ScriptMethod<Question::Fn>(object, "Faultrey.FaultreyLogCallback", "OnSetLogPathEvent"))),
        told_(Told::Make(ScriptMethod<Told::Fn>(object, "Faultrey.FaultreyLogCallback", "OnLogUploadResultEvent"))) {
    ask_->OnDropped([book = book_, self = this] {
      book->Clear();
      const ScriptCrashLogCallback* expected = self;
      if (!Current().compare_exchange_strong(expected, nullptr)) return;
      Faultrey::OstrelCrash::CrashSetLogPathRetEvent().Remove(&typeid(ScriptCrashLogCallback));
      Faultrey::OstrelCrash::CrashLogUploadRetEvent().Remove(&typeid(ScriptCrashLogCallback));
    });
    Current().store(this);
    AskAhead(ask_, book_, 1013);
  }
  std::string_view OnSetLogPathEvent(int32_t methodId, int32_t crashType) override {
    const auto answer = book_->Get(methodId);
    ask_->Post(methodId, crashType, [book = book_, methodId](const Str& text) { book->Put(methodId, text); });
    return answer;
  }
  void OnLogUploadResultEvent(int32_t methodId, int32_t crashType, int32_t result) override {
    told_->Post(methodId, crashType, result);
  }
  ~ScriptCrashLogCallback() override {
    // The last holder may be the crash thread, after the bridge let it go.
    const ScriptCrashLogCallback* expected = this;
    Current().compare_exchange_strong(expected, nullptr);
  }

 private:
  static std::atomic<const ScriptCrashLogCallback*>& Current() {
    static std::atomic<const ScriptCrashLogCallback*> current{nullptr};
    return current;
  }
  std::shared_ptr<AnswerBook> book_ = std::make_shared<AnswerBook>();
  std::shared_ptr<Question> ask_;
  std::shared_ptr<Told> told_;
};

// The script's log listeners with their agent ids, for removal by function (main thread).
using LogCall = MainThreadCall<void(Str, Str, int32_t)>;
struct ScriptLogListener {
  std::shared_ptr<LogCall> call;
  uint64_t id;
};
std::vector<ScriptLogListener>& ScriptLogListeners() {
  static auto* l = new std::vector<ScriptLogListener>;
  return *l;
}

void RegisterScriptLogCallback(const LogCall::Fn& handler) {
  auto call = LogCall::Make(handler);
  if (!call) return;
  const uint64_t id = Faultrey::FaultreyAgent::RegisterLogCallback(
      [call](const Str& condition, const Str& stackTrace, int32_t type) { call->Post(condition, stackTrace, type); });
  call->OnDropped([id] {
    Faultrey::FaultreyAgent::UnregisterLogCallback(id);
    std::erase_if(ScriptLogListeners(), [id](const ScriptLogListener& l) { return l.id == id; });
  });
  ScriptLogListeners().push_back({std::move(call), id});
}

void UnregisterScriptLogCallback(const LogCall::Fn& handler) {
  if (!handler) return;
  auto& all = ScriptLogListeners();
  for (auto i = all.size(); i-- > 0;)
    if (all[i].call->Wraps(handler)) {
      const uint64_t id = all[i].id;
      all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
      Faultrey::FaultreyAgent::UnregisterLogCallback(id);
      return;
    }
  // Not subscribed: the agent still says so, and removes nothing (no listener has this id).
  Faultrey::FaultreyAgent::UnregisterLogCallback(std::numeric_limits<uint64_t>::max());
}

// The extras of a report: the map the script gave last (asked at registration, then again on the main thread
// after each report, for the next one). The binder reads the returned map as it reads a map argument: a host map
// as it is, a script object or Map of texts only; anything else is refused with a line, and the previous map stays.
using ExtrasMap = std::shared_ptr<Faultrey::TextMap>;
void SetScriptExtrasHandler(const Jaspel::Delegate<ExtrasMap()>& handler) {
  using Extras = MainThreadCall<ExtrasMap()>;
  struct Last {
    std::mutex mu;
    Faultrey::TextMap map;
  };
  if (!handler) return;
  // The script's own error its environment logs; a value the binder refused is logged here.
  Jaspel::Delegate<ExtrasMap()> checked([handler]() -> ExtrasMap {
    try {
      return handler();
    } catch (const Jaspel::JsException&) {
      throw;
    } catch (const std::exception& e) {
      cp::engine::EngineLog::Error(std::string("[FaultreyAgent] the extras handler's value was refused: ") + e.what());
      throw;
    }
  });
  auto call = Extras::Make(checked);
  if (!call) return;
  auto last = std::make_shared<Last>();
  call->OnDropped([last] {
    std::lock_guard lock(last->mu);
    last->map.clear();
  });
  auto keep = [last](const ExtrasMap& map) {
    std::lock_guard lock(last->mu);
    last->map = map ? *map : Faultrey::TextMap();
  };
  call->CallNow(keep);
  Faultrey::FaultreyAgent::SetLogCallbackExtrasHandler([call, last, keep] {
    Faultrey::TextMap now;
    {
      std::lock_guard lock(last->mu);
      now = last->map;
    }
    call->Post(keep);
    return now;
  });
}

}  // namespace

// Script objects given for the callback interfaces.
template <>
struct Jaspel::ScriptImplementation<Faultrey::FaultreyCallback> {
  static std::shared_ptr<Faultrey::FaultreyCallback> Make(const ScriptObject& object) {
    return std::make_shared<ScriptCrashCallback>(object);
  }
};
template <>
struct Jaspel::ScriptImplementation<Faultrey::FaultreyLogCallback> {
  static std::shared_ptr<Faultrey::FaultreyLogCallback> Make(const ScriptObject& object) {
    return std::make_shared<ScriptCrashLogCallback>(object);
  }
};

JASPEL_REFLECT(Faultrey::ZQLogSeverity) {
  using E = Faultrey::ZQLogSeverity;
  return Class<E>() VALUE(Log) VALUE(LogDebug) VALUE(LogInfo) VALUE(LogWarning) VALUE(LogAssert) VALUE(LogError)
      VALUE(LogException);
}
JASPEL_REFLECT(Faultrey::ZQReportType) {
  using E = Faultrey::ZQReportType;
  return Class<E>() VALUE(InterfaceReport) VALUE(LogCallback) VALUE(LogCallbackThreaded);
}
JASPEL_REFLECT(Faultrey::FaultreyStackTrace) {
  using T = Faultrey::FaultreyStackTrace;
  return Class<T>()
      .noConstructor()
      .property(
          "enable", +[] { return T::enable; })
      .property(
          "stackTrace", +[] { return T::stackTrace; })
      .method("setEnable", &T::setEnable, {arg("enable")})
      .method("ExtractStackTrace", &T::ExtractStackTrace);
}
JASPEL_REFLECT(Faultrey::FaultreyCallback) { return Class<Faultrey::FaultreyCallback>().noConstructor(); }
JASPEL_REFLECT(Faultrey::FaultreyLogCallback) { return Class<Faultrey::FaultreyLogCallback>().noConstructor(); }
JASPEL_REFLECT(Faultrey::FaultreyAgent) {
  using A = Faultrey::FaultreyAgent;
  return Class<A>()
      .noConstructor()
      .method("InitWithAppId", &A::InitWithAppId, {arg("appId")})
      .method("InitContext", &A::InitContext, {arg("userId"), arg("version"), arg("key")})
      .method("Init", &A::Init, {arg("app_id"), arg("app_key"), arg("app_version")})
      .method("EnableExceptionHandler", &A::EnableExceptionHandler)
      .method("ConfigDebugMode", &A::ConfigDebugMode, {arg("enable")})
      .method("ConfigCrashServerUrl", &A::ConfigCrashServerUrl, {arg("url")})
      .method("ConfigCrashReporter", &A::ConfigCrashReporter, {arg("logLevel")})
      .method("ConfigCallbackType", &A::ConfigCallbackType, {arg("callbackType")})
      .method("ConfigDefault", &A::ConfigDefault, {arg("channel"), arg("version"), arg("user"), arg("delay")})
      .method("ConfigAutoQuitApplication", &A::ConfigAutoQuitApplication, {arg("autoQuit")})
      .property(
          "AutoQuitApplicationAfterReport", +[] { return A::AutoQuitApplicationAfterReport(); })
      .property(
          "IsInitialized", +[] { return A::IsInitialized(); })
      .method("SetAppVersion", &A::SetAppVersion, {arg("appVersion")})
      .method("SetUserId", &A::SetUserId, {arg("userId")})
      .method("SetDeviceId", &A::SetDeviceId, {arg("deviceId")})
      .method("SetDeviceModel", &A::SetDeviceModel, {arg("deviceModel")})
      .method("SetLogPath", &A::SetLogPath, {arg("logPath")})
      .method("SetCustomizedDeviceID", &A::SetCustomizedDeviceID, {arg("deviceId")})
      .method("SetCustomizedMatchID", &A::SetCustomizedMatchID, {arg("matchId")})
      .method("SetLogcatBufferSize", &A::SetLogcatBufferSize, {arg("size")})
      .method("SetDumpType", &A::SetDumpType, {arg("dumpType")})
      .method("AddValidExpCode", &A::AddValidExpCode, {arg("expCode")})
      .method("UploadCrashWithGuid", &A::UploadCrashWithGuid, {arg("guid")})
      .method("SetCrashUploadEnable", &A::SetCrashUploadEnable, {arg("enable")})
      .method("SetWorkSpace", &A::SetWorkSpace, {arg("workspace")})
      .method("SetEnvironmentName", &A::SetEnvironmentName, {arg("serverEnv")})
      .method("GetSDKDefinedDeviceID", &A::GetSDKDefinedDeviceID)
      .method("GetSDKSessionID", &A::GetSDKSessionID)
      .method("GetCrashUuid", &A::GetCrashUuid)
      .method("GetCrashThreadId", &A::GetCrashThreadId)
      .method("getExceptionType", &A::getExceptionType, {arg("name")})
      .method("StartDumpRoutine", &A::StartDumpRoutine,
              {arg("dumpMode"), arg("startTimeMode"), arg("startTime"), arg("dumpInterval"), arg("dumpTimes"),
               arg("saveLocal"), arg("savePath")})
      .method("StartMonitorFdCount", &A::StartMonitorFdCount, {arg("interval"), arg("limit"), arg("dumpType")})
      .method("ReRegistAllMonitors", &A::ReRegistAllMonitors)
      .method("CloseAllMonitors", &A::CloseAllMonitors)
      .method("SetVehEnable", &A::SetVehEnable, {arg("enable")})
      .method("ReportCrash", &A::ReportCrash)
      .method("ReportDump", &A::ReportDump, {arg("dumpPath"), arg("isAsync")})
      .method("SetExtraHandler", &A::SetExtraHandler, {arg("extraHandleEnable")})
      .method("UploadGivenPathDump", &A::UploadGivenPathDump, {arg("dumpDir"), arg("isExtraCheck")})
      .method("SetErrorUploadInterval", &A::SetErrorUploadInterval, {arg("interval")})
      .method("SetErrorUploadEnable", &A::SetErrorUploadEnable, {arg("enable")})
      .method("SetRecordFileDir", &A::SetRecordFileDir, {arg("recordDir")})
      .method("setEnableGetPackageInfo", &A::setEnableGetPackageInfo, {arg("enable")})
      .method("setCatchMultiSignal", &A::setCatchMultiSignal, {arg("enable")})
      .method("enableDetailedPageTracing", &A::enableDetailedPageTracing, {arg("enable")})
      .method("SetFaultreyStackTraceEnable", &A::SetFaultreyStackTraceEnable, {arg("enable")})
      .method("ReportLogInfo", &A::ReportLogInfo, {arg("msgType"), arg("msg")})
      .method("SetScene", +[](const std::string& id, bool upload) { A::SetScene(id, upload); },
              {arg("sceneId"), arg("upload")})
      .method("SetScene", +[](int32_t id, bool upload) { A::SetScene(id, upload); }, {arg("sceneId"), arg("upload")})
      .method("AddSceneData", &A::AddSceneData, {arg("key"), arg("value")})
      .method("SetUserValue", +[](const std::string& k, int32_t v) { A::SetUserValue(k, v); },
              {arg("key"), arg("value")})
      .method("SetUserValue", +[](const std::string& k, const std::string& v) { A::SetUserValue(k, v); },
              {arg("key"), arg("value")})
      .method("SetUserValue",
              +[](const std::string& k, std::shared_ptr<Jaspel::TextList> v) {
                A::SetUserValue(k, v ? std::vector<std::string>(*v) : std::vector<std::string>{});
              },
              {arg("key"), arg("value")})
      .method("ReportException",
              +[](const std::string& name, const std::string& message, const std::string& stackTrace) {
                A::ReportException(name, message, stackTrace);
              },
              {arg("name"), arg("message"), arg("stackTrace")})
      .method("ReportException",
              +[](int32_t type, const std::string& name, const std::string& message, const std::string& stack,
                  std::shared_ptr<Faultrey::TextMap> extInfo, int32_t dumpNativeType, const std::string& attachment) {
                A::ReportException(type, name, message, stack,
                                   extInfo ? std::optional<Faultrey::TextMap>(*extInfo) : std::nullopt, dumpNativeType,
                                   attachment);
              },
              {arg("type"), arg("exceptionName"), arg("exceptionMsg"), arg("exceptionStack"), arg("extInfo"),
               arg("dumpNativeType"), arg("errorAttachmentPath")})
      // A script Error: its name, message and stack stand for the exception's type, text and frames.
      .method("ReportException",
              +[](const ScriptObject& exception, const std::string& message) {
                if (!exception) throw Jaspel::ArgumentNullException("exception");
                A::ReportScriptException(VozIrarozari::ScriptText(exception, "name"),
                                         VozIrarozari::ScriptText(exception, "message"),
                                         VozIrarozari::ScriptText(exception, "stack"), message);
              },
              {arg("e"), arg("message")})
      .method("RegisterCrashCallback", &A::RegisterCrashCallback, {arg("callback")})
      .method("RegisterCrashLogCallback", &A::RegisterCrashLogCallback, {arg("callback")})
      .method("UnregisterCrashCallback", &A::UnregisterCrashCallback)
      .method("RegisterLogCallback", +[](LogCall::Fn handler) { RegisterScriptLogCallback(handler); }, {arg("handler")})
      .method("UnregisterLogCallback", +[](LogCall::Fn handler) { UnregisterScriptLogCallback(handler); },
              {arg("handler")})
      .method("SetLogCallbackExtrasHandler",
              +[](Jaspel::Delegate<ExtrasMap()> handler) { SetScriptExtrasHandler(handler); }, {arg("handler")})
      .method("PrintLog",
              +[](Faultrey::ZQLogSeverity level, const std::string& format, std::vector<std::string> args) {
                A::PrintLog(level, format, args);
              },
              {arg("level"), arg("format"), params("args")});
}
