// The payment helper stand-in: the helper's static methods over one state; answers go out on its own thread.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/sdk/AnswerThread.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/VendraControl.h"
#include "platform/sdk/vendra.h"
#include "platform/secrets/Json.h"

namespace cp::sdk::vendra {
namespace {

// Plays a payment helper whose requests are answered later through a message sink. An entry
// journals its call and asks Answer for a reply, which takes the oldest scripted Message for that
// entry or else builds the automatic one. State::Push posts it to the answer thread, and that
// thread looks up the sink and calls it. The settings and scripts are guarded by mu, which is not
// held while the sink runs.
struct Message {
  std::string method;
  std::optional<std::string> text;
};

// The available flag is only reported by VendraHelper_Available; the other entries work the same
// when it is off.
struct State {
  std::mutex mu;
  Journal journal;
  VendraMessageSink sink = nullptr;
  bool available = true;
  bool autoAnswer = true;
  std::optional<std::string> version = std::string("5.0.0");
  std::map<std::string, std::deque<Message>, std::less<>> scripted;
  AnswerThread answers;

  // Under mu. The sink is read when the answer goes out, as the helper's own thread would.
  void Push(Message m) {
    answers.Post([this, m = std::move(m)] {
      VendraMessageSink out;
      {
        // The lock covers only the reading of the sink. Holding it during the call would deadlock
        // as soon as the sink called back into an entry that locks mu.
        std::lock_guard lock(mu);
        out = sink;
      }
      // An absent text reaches the sink as null, which keeps it distinct from an empty one.
      if (out) out(kCallbackObject, m.method.c_str(), m.text ? m.text->c_str() : nullptr);
    });
  }
};

State& S() {
  static State* s = new State;  // never destroyed: the answer thread outlives every static
  return *s;
}

void Record(std::string entry, std::vector<std::string> args = {}) noexcept {
  RecordCall(S().journal, std::move(entry), std::move(args));
}

// Gives a string member as it is and any other value as its JSON text, so a quantity of 3 and one
// of "3" both become "3". Text that does not parse, is not an object or lacks the key gives the
// fallback.
std::string Field(const char* json, const char* key, std::string fallback) {
  auto j = cp::secrets::ParseJsonOrDiscarded(json ? json : "");
  if (!j.is_object() || !j.contains(key)) return fallback;
  const auto& v = j[key];
  return v.is_string() ? v.get<std::string>() : cp::secrets::DumpJson(v);
}

// Queues the scripted or the automatic answer of `entry`.
void Answer(const char* entry, const std::function<Message()>& automatic) noexcept {
  try {
    State& s = S();
    std::lock_guard lock(s.mu);
    // Scripts come first, even with auto answers off. A used-up queue stays in the map, hence the
    // second check, and the entry falls back to the automatic answer.
    if (auto it = s.scripted.find(entry); it != s.scripted.end() && !it->second.empty()) {
      s.Push(std::move(it->second.front()));
      it->second.pop_front();
    } else if (s.autoAnswer) {
      s.Push(automatic());
    }
  } catch (...) {
    // out of memory: no answer, as a helper that lost its request
  }
}

Message PayAnswer(const char* json) {
  // An ordered object keeps the fields in the order written here; a plain nlohmann::json would
  // sort them by key.
  nlohmann::ordered_json a{{"resultCode", 0},
                           {"resultInerCode", "0"},
                           {"realSaveNum", Field(json, "quantity", "1")},
                           {"payChannel", Field(json, "payChannel", "")},
                           {"resultMsg", "success"},
                           {"appExtends", Field(json, "appExtends", "")}};
  return {"VendraPayCallback", cp::secrets::DumpJson(a)};
}

}  // namespace

Journal& Calls() { return S().journal; }
void Reset() {
  // Waits before locking, because the answer thread needs mu to finish its deliveries. Messages
  // queued earlier still reach the sink.
  WaitIdle();
  State& s = S();
  std::lock_guard lock(s.mu);
  s.journal.Clear();
  s.available = s.autoAnswer = true;
  s.version = std::string("5.0.0");
  s.scripted.clear();
}
void SetAvailable(bool available) {
  std::lock_guard lock(S().mu);
  S().available = available;
}
void SetAutoAnswer(bool on) {
  std::lock_guard lock(S().mu);
  S().autoAnswer = on;
}
void ScriptAnswer(const std::string& entry, std::string method, std::optional<std::string> text) {
  std::lock_guard lock(S().mu);
  // The entry is the name passed to Answer, such as "Pay", without the VendraHelper_ prefix.
  // Scripts for one entry queue up and each serves one call.
  S().scripted[entry].push_back({std::move(method), std::move(text)});
}
void Deliver(std::string method, std::optional<std::string> text) {
  std::lock_guard lock(S().mu);
  // Ignores both the scripts and the auto answer setting.
  S().Push({std::move(method), std::move(text)});
}
void SetVersion(std::optional<std::string> version) {
  std::lock_guard lock(S().mu);
  S().version = std::move(version);
}
// Must not be called with mu held, since deliveries take it.
void WaitIdle() { S().answers.Flush(); }

extern "C" {

int32_t VendraHelper_Available(void) {
  std::lock_guard lock(S().mu);
  return S().available ? 1 : 0;
}
void VendraHelper_SetMessageSink(VendraMessageSink sink) {
  std::lock_guard lock(S().mu);
  // Messages already queued go to the new sink as well, because it is read only at delivery.
  S().sink = sink;
}
void VendraHelper_Initialize(const char* idc, const char* env, const char* idcInfo, const char* reqJson) {
  Record("Initialize", {ArgText(idc), ArgText(env), ArgText(idcInfo), ArgText(reqJson)});
  Answer("Initialize", [] { return Message{"VendraInitCallback", std::string(R"({"ret":0,"msg":"success"})")}; });
}
void VendraHelper_Pay(const char* reqType, const char* reqJson) {
  Record("Pay", {ArgText(reqType), ArgText(reqJson)});
  std::string json = reqJson ? reqJson : "";
  // Capturing by reference is fine because Answer runs the function, if at all, before it returns;
  // only the finished Message crosses to the other thread.
  Answer("Pay", [&] { return PayAnswer(json.c_str()); });
}
void VendraHelper_GetInfo(const char* infoType, const char* reqType, const char* reqJson) {
  Record("GetInfo", {ArgText(infoType), ArgText(reqType), ArgText(reqJson)});
  std::string type = infoType ? infoType : "";
  Answer("GetInfo", [&] {
    return Message{"VendraGetInfoCallback", cp::secrets::DumpJson(nlohmann::ordered_json{{"type", type}, {"ret", 0}})};
  });
}
// Shares PayAnswer with VendraHelper_Pay, so the host gets the same callback for both.
void VendraHelper_LaunchWeb(const char* reqJson) {
  Record("LaunchWeb", {ArgText(reqJson)});
  std::string json = reqJson ? reqJson : "";
  Answer("LaunchWeb", [&] { return PayAnswer(json.c_str()); });
}
// Journals the number itself, so an enable value of 2 shows up as "2" and not as "1".
void VendraHelper_SetLogEnable(int32_t enable) { Record("SetLogEnable", {std::to_string(enable)}); }
char* VendraHelper_GetVendraSDKVersion(void) {
  Record("GetVendraSDKVersion");
  std::lock_guard lock(S().mu);
  // Without a version the result is null; otherwise the caller frees the copy.
  return S().version ? MallocText(*S().version) : nullptr;
}
void VendraHelper_SetPath(const char* path) { Record("SetPath", {ArgText(path)}); }
void VendraHelper_CouponsRollBack(const char* s) { Record("CouponsRollBack", {ArgText(s)}); }
void VendraHelper_setCutoutEnable(int32_t enable) { Record("setCutoutEnable", {std::to_string(enable)}); }

}  // extern "C"

}  // namespace cp::sdk::vendra
