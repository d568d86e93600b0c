#pragma once
// Test controls of the account SDK stand-in. Every entry is journaled with its arguments as texts. An entry with an
// answer id answers on the module's own thread, in call order: with the answers scripted for it (one per call,
// oldest first), else, while auto answers are on (the default), with {"methodNameID":id,"retCode":0,
// "retMsg":"success"}; an auto-answered "loginAdapter" gets a made-up account of the requested channel (open id
// "standin-<channel>-<n>", a token and pfKey, channel id 1 Lumio, 2 Zuno, 3 Guest, else 0), which
// "getLoginRetAdapter" returns until a logout. Entries with a result return the value set for them (texts absent by
// default, bools and ints 0; "loadNoticeDataAdapter" and "createViewAdapter" count up). The first callback that
// "setEnginexCallback" registers on a fresh module is answered the same way with the initialisation result 101.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/Journal.h"

namespace cp::sdk::pravik {

Journal& Calls();
// Back to a fresh module: no callback, no scripts, no faults, an empty configuration. Waits for the thread.
void Reset();

// The next answers of `entry`, each (operation id, JSON text), one per call.
void ScriptAnswer(const std::string& entry, int32_t methodId, std::string json);
void SetAutoAnswer(bool on);
// What a synchronous entry returns: a text (absent: null), or for a bool or int entry the text of the number.
void SetReturn(const std::string& entry, std::optional<std::string> value);

// A result the module sends on its own (push messages, wake-up logins, floods), on its thread after those queued.
void Deliver(int32_t methodId, std::string json);
// A crash callback (1011, 1012) asked on the module's thread; returns the host's answer (absent: no callback).
std::optional<std::string> AskCrash(int32_t methodId, std::string json);
// Blocks until every queued answer was delivered.
void WaitIdle();
// While on (off after Reset), answers and delivered results reach the callback on the thread that causes them,
// before the entry (or Deliver) returns, as a native SDK may answer inside the call.
void SetAnswerOnCallingThread(bool on);

// Faults: the module missing, or one entry missing (found by name fails).
void SetModuleMissing(bool missing);
void SetEntryMissing(const std::string& entry, bool missing);

// The configuration behind getConfigAdapter (unset keys answer the empty text) and getConfigChannelAdapter
// (default: the text after "CHANNELID=" in the process's command line, else empty).
void SetConfig(const std::string& key, std::string value);
void SetConfigChannel(std::optional<std::string> channel);

bool CallbackInstalled();
bool CrashCallbackEnabled();  // enginexCrashCallback was called
// The name of every entry the module offers (setEnginexCallback and enginexCrashCallback included).
std::vector<std::string> EntryNames();

}  // namespace cp::sdk::pravik
