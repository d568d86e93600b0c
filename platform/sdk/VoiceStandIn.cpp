// The voice stand-in: the library's entries over one state; later notices come from its answering thread.

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/sdk/AnswerThread.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/VoiceControl.h"
#include "platform/sdk/nubrex_voice.h"

namespace cp::sdk::voice {
namespace {

// Plays a voice library that answers at once with a settable code and reports outcomes later as
// notices. Most entries go through Answer, which journals the call and looks up the code for that
// entry's name. Joins, quits and reports that return 0 also call Send, whose task on the answer
// thread appends a notice to pending, and NubrexVoice_Poll hands the notices to the host. mu
// guards the settings and pending, and Answer takes it too, so an entry locks only after Answer
// has returned.
struct State {
  std::mutex mu;
  Journal journal;
  std::map<std::string, int32_t> results;
  std::set<std::string> granted;
  int32_t joinCode = 8193, quitCode = 8198, reportCode = 0;
  std::string reportInfo;
  int32_t member = 0;
  int32_t linkVersion = 1;
  std::deque<NubrexVoice_Notice> pending;
  AnswerThread answers;
  // The member counter is left out, so member numbers go on rising across a Reset.
  void Defaults() {
    results.clear();
    granted.clear();
    joinCode = 8193;
    quitCode = 8198;
    reportCode = 0;
    reportInfo.clear();
    pending.clear();
    linkVersion = 1;
  }
  // Under mu.
  void Send(int32_t kind, int32_t code, int32_t memberID, std::string text) {
    answers.Post([this, kind, code, memberID, text = std::move(text)] {
      NubrexVoice_Notice n{kind, code, memberID, {}};
      // Copies at most one byte less than the field holds; as the field starts out zeroed, a
      // longer text is cut but still ends in a NUL.
      std::memcpy(n.text, text.data(), std::min(text.size(), sizeof n.text - 1));
      // This runs later on the answer thread, so it takes mu anew and does not rely on the lock
      // its sender held.
      std::lock_guard lock(mu);
      pending.push_back(n);
    });
  }
};

State& S() {
  static State* s = new State;
  return *s;
}

// An entry without a set code answers 0, which the join, quit and report entries treat as success.
int32_t Answer(const char* entry, std::vector<std::string> args = {}) {
  RecordCall(S().journal, entry, std::move(args));
  std::lock_guard lock(S().mu);
  auto it = S().results.find(entry);
  return it == S().results.end() ? 0 : it->second;
}

}  // namespace

Journal& Calls() { return S().journal; }
void Reset() {
  // Flushing first brings late notices into pending, where Defaults then clears them. Doing it
  // under the lock would deadlock, as those tasks need mu.
  Flush();
  std::lock_guard lock(S().mu);
  S().journal.Clear();
  S().Defaults();
}
// The entry is the full C name, such as "NubrexVoice_JoinTeamRoom".
void SetResult(const std::string& entry, int32_t code) {
  std::lock_guard lock(S().mu);
  S().results[entry] = code;
}
void SetPermission(const std::string& permission, bool granted) {
  std::lock_guard lock(S().mu);
  if (granted)
    S().granted.insert(permission);
  else
    S().granted.erase(permission);
}
void SetJoinCode(int32_t code) {
  std::lock_guard lock(S().mu);
  S().joinCode = code;
}
void SetQuitCode(int32_t code) {
  std::lock_guard lock(S().mu);
  S().quitCode = code;
}
void SetReportNotice(int32_t code, std::string reportInfo) {
  std::lock_guard lock(S().mu);
  S().reportCode = code;
  S().reportInfo = std::move(reportInfo);
}
void SetCoreLinkVersion(int32_t version) {
  std::lock_guard lock(S().mu);
  S().linkVersion = version;
}
void Flush() { S().answers.Flush(); }

extern "C" {

int32_t NubrexVoice_AndroidInit(void) { return Answer("NubrexVoice_AndroidInit"); }
// Does not go through Answer, so SetResult has no effect here; only the granted set counts, and
// null gives 0.
int32_t NubrexVoice_IsPermissionGranted(const char* permission) {
  cp::sdk::RecordCall(S().journal, "NubrexVoice_IsPermissionGranted", {ArgText(permission)});
  std::lock_guard lock(S().mu);
  return permission && S().granted.count(permission) ? 1 : 0;
}
int32_t NubrexVoice_SetAppInfo(const char* appID, const char* appKey, const char* openID) {
  // The key is a secret: the journal keeps only whether one was given.
  return Answer("NubrexVoice_SetAppInfo", {ArgText(appID), appKey && *appKey ? "<key>" : "", ArgText(openID)});
}
int32_t NubrexVoice_Init(void) { return Answer("NubrexVoice_Init"); }
int32_t NubrexVoice_SetMode(int32_t mode) { return Answer("NubrexVoice_SetMode", {std::to_string(mode)}); }
int32_t NubrexVoice_SetReportBufferTime(int32_t seconds) {
  return Answer("NubrexVoice_SetReportBufferTime", {std::to_string(seconds)});
}
int32_t NubrexVoice_EnableReportALL(int32_t enable) {
  return Answer("NubrexVoice_EnableReportALL", {enable ? "1" : "0"});
}
int32_t NubrexVoice_JoinTeamRoom(const char* roomName, int32_t msTimeout) {
  int32_t r = Answer("NubrexVoice_JoinTeamRoom", {ArgText(roomName), std::to_string(msTimeout)});
  std::lock_guard lock(S().mu);
  // The code and member are fixed now, not at delivery, so a later SetJoinCode leaves this notice
  // unchanged. The first join gets member 1, the next one 2.
  if (r == 0) S().Send(NubrexVoice_NoticeJoin, S().joinCode, ++S().member, ArgText(roomName));
  return r;
}
int32_t NubrexVoice_QuitRoom(const char* roomName, int32_t msTimeout) {
  int32_t r = Answer("NubrexVoice_QuitRoom", {ArgText(roomName), std::to_string(msTimeout)});
  std::lock_guard lock(S().mu);
  // Carries the member of the latest join, or 0 if there was none; the room name is not checked
  // against earlier joins.
  if (r == 0) S().Send(NubrexVoice_NoticeQuit, S().quitCode, S().member, ArgText(roomName));
  return r;
}
int32_t NubrexVoice_OpenMic(void) { return Answer("NubrexVoice_OpenMic"); }
int32_t NubrexVoice_CloseMic(void) { return Answer("NubrexVoice_CloseMic"); }
int32_t NubrexVoice_OpenSpeaker(void) { return Answer("NubrexVoice_OpenSpeaker"); }
int32_t NubrexVoice_CloseSpeaker(void) { return Answer("NubrexVoice_CloseSpeaker"); }
int32_t NubrexVoice_ReportPlayer(const char** openIds, int32_t count, const char* info) {
  std::vector<std::string> args{std::to_string(count), ArgText(info)};
  // The ids follow the count and the info in the journal. A null list or a count below 1 adds
  // none.
  for (int32_t i = 0; openIds && i < count; ++i) args.push_back(ArgText(openIds[i]));
  int32_t r = Answer("NubrexVoice_ReportPlayer", std::move(args));
  std::lock_guard lock(S().mu);
  // The notice carries the text from SetReportNotice, not the info passed in, and 0 as its member.
  if (r == 0) S().Send(NubrexVoice_NoticeReport, S().reportCode, 0, S().reportInfo);
  return r;
}
int32_t NubrexVoice_Pause(void) { return Answer("NubrexVoice_Pause"); }
int32_t NubrexVoice_Resume(void) { return Answer("NubrexVoice_Resume"); }
void* NubrexVoice_GetCoreLink(int32_t apiVersion) {
  cp::sdk::RecordCall(S().journal, "NubrexVoice_GetCoreLink", {std::to_string(apiVersion)});
  static int link;  // what the core is handed; the stand-in's core only records it
  std::lock_guard lock(S().mu);
  // The versions must match exactly: with link version 1, asking for 2 gives null. A link version
  // of 0 gives null even when 0 is asked for.
  return S().linkVersion != 0 && apiVersion == S().linkVersion ? &link : nullptr;
}
// Hands out the oldest notices first and keeps the rest: with five pending and room for three it
// returns 3 and leaves two. A null buffer returns 0 and loses nothing.
int32_t NubrexVoice_Poll(NubrexVoice_Notice* buffer, int32_t length) {
  std::lock_guard lock(S().mu);
  int32_t n = 0;
  while (buffer && n < length && !S().pending.empty()) {
    buffer[n++] = S().pending.front();
    S().pending.pop_front();
  }
  return n;
}

}  // extern "C"

}  // namespace cp::sdk::voice
