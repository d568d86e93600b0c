#pragma once
// Test controls of the payment helper stand-in. Every entry is journaled with its arguments as texts. Initialize,
// Pay, GetInfo and LaunchWeb answer on the helper's own thread, in call order: with the answers scripted for the
// entry (one per call, oldest first), else, while auto answers are on (the default), with
//   Initialize -> "VendraInitCallback" {"ret":0,"msg":"success"}
//   Pay, LaunchWeb -> "VendraPayCallback" {"resultCode":0,"resultInerCode":"0","realSaveNum":"<quantity>",
//                     "payChannel":"<payChannel>","resultMsg":"success","appExtends":"<appExtends>"}
//   GetInfo -> "VendraGetInfoCallback" {"type":"<infoType>","ret":0}
// (the request's fields as its JSON carries them). Answers reach the message sink; without one they are dropped.
#include <optional>
#include <string>

#include "platform/sdk/Journal.h"

namespace cp::sdk::vendra {

inline constexpr const char* kCallbackObject = "VendraPay.CallBackUtils";

Journal& Calls();
// Back to a fresh helper: reachable, auto answers, no scripts, version "5.0.0"; the sink stays. Waits for the
// thread.
void Reset();
void SetAvailable(bool available);
void SetAutoAnswer(bool on);
// The next answer of `entry`: a message (method, text; absent text: none) to the callback object.
void ScriptAnswer(const std::string& entry, std::string method, std::optional<std::string> text);
// A message the helper sends on its own, after those queued.
void Deliver(std::string method, std::optional<std::string> text);
void SetVersion(std::optional<std::string> version);
// Blocks until every queued answer was delivered to the sink.
void WaitIdle();

}  // namespace cp::sdk::vendra
