/*
 * Answers calls to Java classes and objects, reached by name, inside the process. JavaObject's
 * calls all go through Dispatch, which logs and journals the call, then tries a scripted answer, a
 * built-in one and the quit request in that order, and otherwise returns null. The journal, the
 * answers and the current HTTP DNS service share one state behind one mutex, which is released
 * before an answer or a service method runs.
 */
#include "platform/android/AndroidBridge.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/sdk/HttpDnsService.h"

namespace cp::android {

namespace {

struct State {
  std::mutex mu;
  std::vector<Call> journal;
  std::map<std::pair<std::string, std::string>, Bridge::Answer> answers;
  std::shared_ptr<sdk::httpdns::Service> httpDns;  // the object the last "<init>" made
};

// Built on first use, so a call made during the static initialisation of another file finds it
// ready.
State& S() {
  static State s;
  return s;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const std::string* TextArg(const Call& call, std::size_t i) {
  return i < call.args.size() ? std::get_if<std::string>(&call.args[i]) : nullptr;
}

// The Android-side classes that this stand-in provides itself: the player's current activity and the game-cloud
// SDK's HTTP DNS service, answered by the SDK stand-in's service object.
// A built-in's answer, made in place (moving a made variant into the optional trips a false
// "may be used uninitialized" of the compiler at -O1).
template <class... A>
std::optional<Value> Answered(A&&... a) {
  return std::optional<Value>(std::in_place, std::forward<A>(a)...);
}

// An empty optional means the call is not built in and Dispatch goes on; an optional holding a
// null Value is a finished answer.
std::optional<Value> BuiltIn(const Call& call) {
  if (call.target == kPlayerClass && call.method == "currentActivity")
    return sdk::httpdns::CurrentActivity() ? Answered() : Answered(false);
  if (call.target != kHttpDnsServiceClass) return std::nullopt;
  if (call.method == "<init>") {
    auto made = sdk::httpdns::NewService();
    std::lock_guard lock(S().mu);
    S().httpDns = made;
    return made ? Answered() : Answered(false);
  }
  std::shared_ptr<sdk::httpdns::Service> service;
  {
    // The copied pointer keeps the service alive if another thread runs "<init>" or Reset during
    // the call.
    std::lock_guard lock(S().mu);
    service = S().httpDns;
  }
  if (!service) return Answered();
  if (call.method == "init" && call.args.size() == 4) {
    const auto* appId = TextArg(call, 1);
    const auto* debug = std::get_if<bool>(&call.args[2]);
    const auto* timeout = std::get_if<int>(&call.args[3]);
    // An argument of another type falls back to a default: a time-out passed as std::int64_t is
    // not an int and becomes 0.
    service->Init(true, appId ? *appId : "", debug && *debug, timeout ? *timeout : 0);
    return Answered();
  }
  if (call.method == "setOpenId") {
    const auto* openId = TextArg(call, 0);
    return Answered(openId && service->SetOpenId(*openId));
  }
  if (call.method == "getAddrByName") {
    const auto* domain = TextArg(call, 0);
    if (!domain) return Answered();
    const auto* channel = TextArg(call, 1);
    auto answer = service->GetAddrByName(*domain, channel ? std::optional<std::string>(*channel) : std::nullopt);
    return answer ? Answered(*answer) : Answered();
  }
  return Answered();
}

Value Dispatch(Call call) {
  std::string line = "[android] " + call.target + "." + call.method + "(";
  for (std::size_t i = 0; i < call.args.size(); ++i) line += (i ? ", " : "") + ToText(call.args[i]);
  line += ")";
  cp::engine::EngineLog::Info(line);

  Bridge::Answer answer;
  {
    std::lock_guard lock(S().mu);
    // Recorded before anything answers, so the journal has the call even if the answer throws.
    S().journal.push_back(call);
    // isStatic is not part of the key, so a static and an instance call with the same names share
    // an answer.
    auto it = S().answers.find({call.target, call.method});
    if (it != S().answers.end()) answer = it->second;
  }
  // Runs on a copy with the mutex released, since an answer that calls the bridge again would
  // otherwise lock it twice.
  if (answer) return answer(call);
  if (auto built = BuiltIn(call)) return *built;
  if (call.method == "doQuitApplication" && call.target == std::string(kMainActivityClass) + ".instance")
    cp::engine::Application::Quit();
  return Value{};
}

}  // namespace

std::string ToText(const Value& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return std::to_string(d); }
    std::string operator()(const std::string& s) const { return Quote(s); }
  };
  return std::visit(Visitor{}, v);
}

Value JavaObject::Call(std::string_view method, std::vector<Value> args) const {
  return Dispatch({target_, std::string(method), std::move(args), false});
}

Value JavaObject::CallStatic(std::string_view method, std::vector<Value> args) const {
  return Dispatch({target_, std::string(method), std::move(args), true});
}

JavaObject JavaObject::GetStaticObject(std::string_view field) const {
  // The result is dropped: a scripted answer to the "get:" call runs and may throw, but the
  // returned object depends on the names alone.
  Dispatch({target_, "get:" + std::string(field), {}, true});
  return JavaObject(target_ + "." + std::string(field));
}

void Bridge::SetAnswer(std::string target, std::string method, Answer answer) {
  std::lock_guard lock(S().mu);
  // Replaces an earlier answer for the pair; an empty function counts as none, because Dispatch
  // tests it before calling.
  S().answers[{std::move(target), std::move(method)}] = std::move(answer);
}

std::vector<Call> Bridge::Journal() {
  std::lock_guard lock(S().mu);
  return S().journal;
}

void Bridge::ClearJournal() {
  std::lock_guard lock(S().mu);
  S().journal.clear();
}

void Bridge::Reset() {
  std::lock_guard lock(S().mu);
  S().journal.clear();
  S().answers.clear();
  // Later service calls answer null until a new "<init>", unless an answer is scripted for them.
  S().httpDns.reset();
}

}  // namespace cp::android
