/*
 * Passes crash reporting calls on to their targets and answers the crash callbacks. Log lines,
 * user values and exception reports go to native adapters; initialisation and the report level go
 * to the channels named in the configuration, each resolved by class name in a mutex-guarded
 * registry. A channel therefore has to be registered before InitCrash runs, or its turn ends in a
 * logged error. Callback JSON becomes one PravikBaseRet that is passed through the subscribers of
 * a single event, and the text they return goes back to the caller.
 */
#include "account/PravikCrash.h"

#include <cctype>
#include <mutex>

#include "account/PravikNative.h"
#include "account/PravikTools.h"
#include "platform/engine/Log.h"
#include "platform/engine/StackTrace.h"

namespace Nubrex::Pravik {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 0x7F can be.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Registry {
  std::mutex mu;
  std::map<std::string, PravikCrashChannel> channels;  // by lower-case class name
};
// Created on first use and never deleted, so a thread still looking up a channel during process
// exit finds a live mutex and map.
Registry& Channels() {
  static auto* r = new Registry;
  return *r;
}

// Returns a copy of the two function pointers, so the lock is released before either runs; a
// channel operation may therefore register channels itself without deadlocking.
std::optional<PravikCrashChannel> FindChannel(const std::string& className) {
  auto& r = Channels();
  std::lock_guard lock(r.mu);
  auto it = r.channels.find(Lower(className));
  if (it == r.channels.end()) return std::nullopt;
  return it->second;
}

// Each configured, non-empty channel's class name, when crash reporting is enabled.
std::vector<std::string> ConfiguredChannels() {
  std::vector<std::string> out;
  if (!PravikTools::GetConfig<bool>("CRASH_REPORT_ENABLE", false)) return out;
  const std::string list = PravikTools::GetConfig<std::string>("CRASH_REPORT_CHANNEL", PravikChannel::Morvet);
  std::size_t start = 0;
  for (;;) {
    // With "A,,B" the first pass takes "A" and sets start to 2, the second finds an empty entry
    // and skips it, and the third finds no comma, takes "B" and leaves the loop. A trailing comma
    // puts start at the text's length, which substr accepts and answers with an empty entry.
    const auto comma = list.find(',', start);
    const std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!entry.empty()) out.push_back("Nubrex.Pravik.Pravik" + entry + "Crash");
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Asks each channel for one operation; a missing class or failing call is logged and the loop goes on.
template <class Call>
void ForEachChannel(const char* announce, const char* method, const char* missingText, const char* failedText,
                    Call&& call) {
  for (const auto& className : ConfiguredChannels()) {
    cp::engine::EngineLog::Info(std::string(announce) + className);
    try {
      auto channel = FindChannel(className);
      // Thrown only to reach the catch below, so an unregistered name is logged with failedText
      // like a failing operation, while a null function pointer gets missingText.
      if (!channel) throw std::runtime_error("no crash channel class named " + className);
      if (!call(*channel)) PravikLog::LogError(std::string(missingText) + method);
    } catch (const std::exception& e) {
      PravikLog::LogError(std::string(failedText) + e.what() + "\n" + cp::engine::CurrentStackTrace(1));
    }
  }
}

std::string Ask(const char* logText, const char* noSubscriber, const Text& json) noexcept {
  try {
    LogResult(logText, json);
    auto& event = PravikCrash::CrashBaseRetEvent();
    if (!event.HasSubscriber()) {
      PravikLog::LogError(noSubscriber);
      return "";
    }
    auto record = std::make_shared<PravikBaseRet>(json);
    std::string answer;
    // Each answer replaces the previous one: with handlers returning "a" and then "b" the result
    // is "b". A handler that throws ends the loop, and the result is then empty.
    for (const auto& s : *event.Snapshot()) answer = event.HandlerOf(s)(record);
    return answer;
  } catch (const std::exception& e) {
    // Logging can throw as well, and an exception leaving this noexcept function would end the
    // process, so that one is dropped.
    try {
      LogSubscriberFailure("", e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      LogSubscriberFailure("", "unknown error");
    } catch (...) {
    }
  }
  return "";  // the native crash reporter always gets a text
}

}  // namespace

PravikEvent<std::string(std::shared_ptr<PravikBaseRet>)>& PravikCrash::CrashBaseRetEvent() {
  static auto* e = Kept(new PravikEvent<std::string(std::shared_ptr<PravikBaseRet>)>);
  return *e;
}

std::string ParamsJson(const std::shared_ptr<std::map<std::string, std::string>>& params) {
  if (!params) return "null";
  OrderedJson o = OrderedJson::object();
  for (const auto& [k, v] : *params) o[k] = v;
  return WriteJson(o);
}

void PravikCrash::LogInfo(PravikCrashLevel level, const Text& tag, const Text& log) {
  Guarded(Head("LogInfo"), [&] {
    PravikLog::Log(Line("LogInfo  level=", static_cast<int32_t>(level), " tag=", tag, " log=", log));
    PRAVIK_NATIVE(logInfoAdapter, level, tag, log);
  });
}
void PravikCrash::SetUserValue(const Text& k, const Text& v) {
  Guarded(Head("SetUserValue"), [&] {
    PravikLog::Log(Line("SetUserValue  key=", k, " value=", v));
    PRAVIK_NATIVE(setUserValueAdapter, k, v);
  });
}
void PravikCrash::SetUserId(const Text& userId) {
  Guarded(Head("SetUserId"), [&] {
    PravikLog::Log(Line("SetUserId userId = ", userId));
    PRAVIK_NATIVE(setUserIdAdapter, userId);
  });
}
void PravikCrash::ReportException(int32_t type, const Text& exceptionName, const Text& exceptionMsg,
                                  const Text& exceptionStack,
                                  const std::shared_ptr<std::map<std::string, std::string>>& extInfo) {
  Guarded(Head("ReportException"), [&] {
    PRAVIK_NATIVE(reportExceptionAdapter, type, exceptionName, exceptionMsg, exceptionStack, ParamsJson(extInfo));
  });
}
void PravikCrash::CloseCrashReport() {
  Guarded(Head("Close Crash Report"), [&] {
    PravikLog::Log("Close Crash Report = ");
    PRAVIK_NATIVE(closeCrashReportAdapter);
  });
}
void PravikCrash::SetCrashCallback() { PRAVIK_NATIVE(enginexCrashCallback); }

void PravikCrash::InitCrash() {
  ForEachChannel("Init Crash, channel= ", "Init", "cannot get this method, methodName=", "InitCrash failed ",
                 [](const PravikCrashChannel& c) {
                   if (!c.Init) return false;
                   c.Init();
                   return true;
                 });
}

void PravikCrash::SetAutoReportLogLevel(int32_t level) {
  PravikLog::Log(Line("SetAutoReportLogLevel, level= ", level));
  ForEachChannel("Set report level, channel= ", "SetAutoReportLogLevel",
                 "cannot get this method, methodName= ", "SetAutoReportLogLevel failed ",
                 [level](const PravikCrashChannel& c) {
                   if (!c.SetAutoReportLogLevel) return false;
                   c.SetAutoReportLogLevel(level);
                   return true;
                 });
}

std::string PravikCrash::OnCrashCallbackData(const Text& json) noexcept {
  return Ask("OnCrashCallbackData  json= ", "No callback for OnCrashCallbackData !", json);
}
std::string PravikCrash::OnCrashCallbackMessage(const Text& json) noexcept {
  return Ask("OnCrashCallbackMessage  json= ", "No callback for OnCrashCallbackMessage !", json);
}

void PravikCrash::RegisterCrashChannel(const std::string& className, PravikCrashChannel channel) {
  auto& r = Channels();
  std::lock_guard lock(r.mu);
  // Uses the same lower-casing as FindChannel, so names differing only in letter case share one
  // entry and a later registration replaces the earlier.
  r.channels[Lower(className)] = channel;
}

}  // namespace Nubrex::Pravik
