#pragma once
// Android bridge stand-in. Calls to Android-side classes and objects are journaled (any thread) and,
// on the desktop, written to the engine log; an answer can be scripted per (target, method), otherwise
// a call answers an empty value. Nothing here ever throws to its caller unless a scripted answer does.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cp::android {

using Value = std::variant<std::monostate, bool, int, std::int64_t, double, std::string>;
std::string ToText(const Value& v);  // "null", "true", 12, "quoted text"

struct Call {
  std::string target;  // class name, or an object's name such as "currentActivity"
  std::string method;
  std::vector<Value> args;
  bool isStatic = false;
};

// An Android-side object or class reached by name.
class JavaObject {
 public:
  explicit JavaObject(std::string target) : target_(std::move(target)) {}
  const std::string& Target() const { return target_; }

  Value Call(std::string_view method, std::vector<Value> args = {}) const;
  Value CallStatic(std::string_view method, std::vector<Value> args = {}) const;
  // An object held in a static field of this class, named "<class>.<field>"; the read is journaled as the static
  // call "get:<field>".
  JavaObject GetStaticObject(std::string_view field) const;

 private:
  std::string target_;
};

// The app's main activity. Its "doQuitApplication", called on the object in its static field "instance", ends the
// app (here: the player quits after the frame) unless a test scripts another answer.
inline constexpr const char* kMainActivityClass = "com.cardplexa.app.MainActivity";
// The engine's player class, whose static "currentActivity" is the current activity (absent when the SDK
// stand-in's control says so).
inline constexpr const char* kPlayerClass = "com.enginex.player.EnginexPlayer";
// The game-cloud SDK's HTTP DNS service: "<init>", then "init" (activity, app id, debug, time-out), "setOpenId"
// (text) -> bool and "getAddrByName" (domain[, channel]) -> text, answered by the SDK stand-in's service.
inline constexpr const char* kHttpDnsServiceClass = "com.orvane.nubrex.httpdns.HttpDnsService";

class Bridge {
 public:
  // The app's current activity, looked up anew on every call.
  static JavaObject CurrentActivity() { return JavaObject("currentActivity"); }
  static JavaObject Class(std::string name) { return JavaObject(std::move(name)); }

  // Test controls.
  using Answer = std::function<Value(const Call&)>;
  static void SetAnswer(std::string target, std::string method, Answer answer);
  static std::vector<Call> Journal();
  static void ClearJournal();
  static void Reset();  // journal and answers
};

}  // namespace cp::android
