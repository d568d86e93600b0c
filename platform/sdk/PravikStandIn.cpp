// The account SDK stand-in: every C entry of one table over one state, answers on the module's own thread.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/sdk/AnswerThread.h"
#include "platform/sdk/PravikControl.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/pravik.h"
#include "platform/secrets/Json.h"

// X(result, entry, answer id (0: none), parameters, arguments)
#define PRAVIK_ENTRIES(X)                                                                                           \
  X(int32_t, isAppInstalledAdapter, 0, (const char* a, const char* b), (a, b))                                      \
  X(void, openDeepLinkAdapter, 911, (const char* a), (a))                                                           \
  X(int32_t, convertShortUrlAdapter, 912, (const char* a, const char* b), (a, b))                                   \
  X(int32_t, getFreeFlowInfoAdapter, 913, (const char* a, const char* b), (a, b))                                   \
  X(void, openSevrinWebViewAdapter, 0, (const char* a), (a))                                                        \
  X(void, reportSevrinAdapter, 0, (const char* a), (a))                                                             \
  X(void, showRatingAlertAdapter, 0, (void), ())                                                                    \
  X(char*, getConfigChannelAdapter, 0, (void), ())                                                                  \
  X(int32_t, updateConfigAdapter, 0, (const char* a), (a))                                                          \
  X(void, setLanguageAdapter, 0, (const char* a), (a))                                                              \
  X(void, setRegionAdapter, 0, (const char* a, const char* b, const char* c), (a, b, c))                            \
  X(char*, getConfigAdapter, 0, (const char* a), (a))                                                               \
  X(void, loginAdapter, 112, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))            \
  X(void, channelPermissionAuthAdapter, 137, (const char* a, const char* b, const char* c, const char* d),          \
    (a, b, c, d))                                                                                                   \
  X(void, checkUniversalLinkAdapter, 131, (const char* a, const char* b, const char* c), (a, b, c))                 \
  X(void, logoutAdapter, 117, (const char* a, const char* b, int32_t c), (a, b, c))                                 \
  X(void, bindAdapter, 113, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))             \
  X(void, canBindAdapter, 128, (const char* a, const char* b, const char* c), (a, b, c))                            \
  X(void, connectAdapter, 124, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))          \
  X(void, unconnectAdapter, 125, (const char* a), (a))                                                              \
  X(char*, getConnectRetAdapter, 0, (void), ())                                                                     \
  X(char*, getLoginRetAdapter, 0, (void), ())                                                                       \
  X(void, autoLoginAdapter, 111, (void), ())                                                                        \
  X(int32_t, switchUserAdapter, 115, (int32_t a), (a))                                                              \
  X(void, queryUserInfoAdapter, 116, (void), ())                                                                    \
  X(void, loginWithConfirmcodeAdapter, 118, (int32_t a, const char* b, const char* c), (a, b, c))                   \
  X(void, resetGuestAdapter, 121, (void), ())                                                                       \
  X(void, loginUIAdapter, 123, (const char* a), (a))                                                                \
  X(void, bindUIAdapter, 127, (const char* a), (a))                                                                 \
  X(void, checkAdapter, 133, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))            \
  X(void, checkLoginAdapter, 132, (const char* a, const char* b, const char* c, const char* d), (a, b, c, d))       \
  X(void, bindWithConfirmCodeAdapter, 134, (const char* a, int32_t b, const char* c), (a, b, c))                    \
  X(void, requestVerifyCodeAdapter, 1311,                                                                           \
    (const char* a, const char* b, int32_t c, int32_t d, const char* e, const char* f, const char* g),              \
    (a, b, c, d, e, f, g))                                                                                          \
  X(void, resetPasswordAdapter, 1312,                                                                               \
    (const char* a, int32_t b, const char* c, const char* d, const char* e, int32_t f, int32_t g, const char* h,    \
     const char* i, const char* j),                                                                                 \
    (a, b, c, d, e, f, g, h, i, j))                                                                                 \
  X(void, modifyAdapter, 1313,                                                                                      \
    (const char* a, int32_t b, const char* c, int32_t d, int32_t e, int32_t f, const char* g, const char* h,        \
     int32_t i, const char* j, const char* k, const char* l, const char* m),                                        \
    (a, b, c, d, e, f, g, h, i, j, k, l, m))                                                                        \
  X(void, getRegisterStatusAdapter, 1315,                                                                           \
    (const char* a, const char* b, int32_t c, const char* d, const char* e, const char* f), (a, b, c, d, e, f))     \
  X(void, getVerifyCodeStatusAdapter, 1316,                                                                         \
    (const char* a, const char* b, int32_t c, int32_t d, int32_t e, const char* f, const char* g, const char* h),   \
    (a, b, c, d, e, f, g, h))                                                                                       \
  X(void, getReceiveEmailAdapter, 1317,                                                                             \
    (const char* a, const char* b, int32_t c, const char* d, const char* e, const char* f), (a, b, c, d, e, f))     \
  X(void, verifyPasswordAdapter, 1318,                                                                              \
    (const char* a, const char* b, const char* c, int32_t d, const char* e, const char* f, const char* g),          \
    (a, b, c, d, e, f, g))                                                                                          \
  X(void, shareAdapter, 211, (const char* a, const char* b), (a, b))                                                \
  X(void, sendMessageAdapter, 212, (const char* a, const char* b), (a, b))                                          \
  X(void, addFriendAdapter, 214, (const char* a, const char* b), (a, b))                                            \
  X(void, queryFriendsAdapter, 213, (int32_t a, int32_t b, int32_t c, const char* d, const char* e, const char* f), \
    (a, b, c, d, e, f))                                                                                             \
  X(void, createGroupAdapter, 311,                                                                                  \
    (const char* a, const char* b, const char* c, const char* d, const char* e, const char* f), (a, b, c, d, e, f)) \
  X(void, bindGroupAdapter, 312,                                                                                    \
    (const char* a, const char* b, const char* c, const char* d, const char* e, const char* f), (a, b, c, d, e, f)) \
  X(void, getGroupListAdapter, 313, (void), ())                                                                     \
  X(void, getGroupStateAdapter, 314, (const char* a, const char* b, const char* c), (a, b, c))                      \
  X(void, joinGroupAdapter, 315, (const char* a, const char* b, const char* c, const char* d, const char* e),       \
    (a, b, c, d, e))                                                                                                \
  X(void, unbindGroupAdapter, 316, (const char* a, const char* b, const char* c, const char* d, const char* e),     \
    (a, b, c, d, e))                                                                                                \
  X(void, remindToBindGroupAdapter, 317,                                                                            \
    (const char* a, const char* b, const char* c, const char* d, const char* e, const char* f, const char* g),      \
    (a, b, c, d, e, f, g))                                                                                          \
  X(void, sendGroupMessageAdapter, 318, (const char* a, const char* b), (a, b))                                     \
  X(void, getGroupRelationAdapter, 319, (const char* a, const char* b), (a, b))                                     \
  X(char*, loadNoticeDataAdapter, 611, (const char* a, const char* b, int32_t c, const char* d, const char* e),     \
    (a, b, c, d, e))                                                                                                \
  X(void, registerPushAdapter, 511, (const char* a, const char* b), (a, b))                                         \
  X(void, unregisterPushAdapter, 512, (const char* a), (a))                                                         \
  X(void, setTagAdapter, 513, (const char* a, const char* b), (a, b))                                               \
  X(void, deleteTagAdapter, 514, (const char* a, const char* b), (a, b))                                            \
  X(void, addLocalNotificationAdapter, 515, (const char* a, const char* b), (a, b))                                 \
  X(void, clearLocalNotificationsAdapter, 516, (const char* a), (a))                                                \
  X(void, setAccountAdapter, 520, (const char* a, const char* b), (a, b))                                           \
  X(void, deleteAccountAdapter, 521, (const char* a, const char* b), (a, b))                                        \
  X(void, openUrlAdapter, 0, (const char* a, int32_t b, int32_t c, int32_t d, const char* e, int32_t f),            \
    (a, b, c, d, e, f))                                                                                             \
  X(void, setWebViewPositionAdapter, 0, (int32_t a, int32_t b, int32_t c, int32_t d), (a, b, c, d))                 \
  X(void, setWebViewVisibilityAdapter, 0, (int32_t a), (a))                                                         \
  X(void, openOktraCenterAdapter, 0,                                                                                \
    (const char* a, const char* b, const char* c, const char* d, const char* e, const char* f, int32_t g,           \
     const char* h),                                                                                                \
    (a, b, c, d, e, f, g, h))                                                                                       \
  X(void, openGameDataAuthCenterAdapter, 0, (const char* a, int32_t b, int32_t c, const char* d), (a, b, c, d))     \
  X(void, openDeleteAccountUrlAdapter, 0, (const char* a, int32_t b, int32_t c, const char* d), (a, b, c, d))       \
  X(char*, getEncodeUrlAdapter, 0, (const char* a), (a))                                                            \
  X(void, callJSAdapter, 0, (const char* a), (a))                                                                   \
  X(void, closeAdapter, 411, (void), ())                                                                            \
  X(int32_t, createViewAdapter, 0, (void), ())                                                                      \
  X(void, addViewAdapter, 1411, (int32_t a), (a))                                                                   \
  X(void, removeViewAdapter, 1412, (int32_t a), (a))                                                                \
  X(void, loadUrlAdapter, 1413, (int32_t a, const char* b), (a, b))                                                 \
  X(void, setPositionAdapter, 1415, (int32_t a, int32_t b, int32_t c), (a, b, c))                                   \
  X(void, setSizeAdapter, 1416, (int32_t a, int32_t b, int32_t c), (a, b, c))                                       \
  X(void, setVisibilityAdapter, 1417, (int32_t a, int32_t b), (a, b))                                               \
  X(int32_t, isVisibleAdapter, 0, (int32_t a), (a))                                                                 \
  X(void, qvVMOpenUrlAdapter, 1511, (const char* a), (a))                                                           \
  X(int32_t, reportInitAdapter, 0, (const char* a), (a))                                                            \
  X(void, reportEventAdapter, 0, (const char* a, const char* b, const char* c, int32_t d), (a, b, c, d))            \
  X(void, reportSetPushTokenAdapter, 0, (const char* a), (a))                                                       \
  X(char*, getInstanceIDAdapter, 0, (const char* a), (a))                                                           \
  X(void, enablePluginReportAdapter, 0, (const char* a, int32_t b), (a, b))                                         \
  X(void, setCouldCollectSensitiveInfoAdapter, 0, (int32_t a), (a))                                                 \
  X(void, setSensitiveInfoAdapter, 0, (const char* a), (a))                                                         \
  X(void, setCollectSensitiveInfoAdapter, 0, (const char* a), (a))                                                  \
  X(void, getLocationAdapter, 1211, (void), ())                                                                     \
  X(void, clearLocationAdapter, 1212, (void), ())                                                                   \
  X(void, getNearbyAdapter, 1213, (void), ())                                                                       \
  X(void, getIPInfoAdapter, 1214, (void), ())                                                                       \
  X(void, setupAdapter, 711, (const char* a, const char* b), (a, b))                                                \
  X(void, showLeaderBoardAdapter, 712, (const char* a, const char* b, const char* c), (a, b, c))                    \
  X(void, setScoreAdapter, 713, (const char* a, int32_t b, const char* c, const char* d), (a, b, c, d))             \
  X(void, showAchievementAdapter, 714, (const char* a, const char* b), (a, b))                                      \
  X(void, unlockAchievementAdapter, 715, (const char* a, double b, const char* c, const char* d), (a, b, c, d))     \
  X(char*, extendInvokeAdapter, 1111, (const char* a, const char* b, const char* c), (a, b, c))                     \
  X(void, logInfoAdapter, 0, (int32_t a, const char* b, const char* c), (a, b, c))                                  \
  X(void, setUserValueAdapter, 0, (const char* a, const char* b), (a, b))                                           \
  X(void, setUserIdAdapter, 0, (const char* a), (a))                                                                \
  X(void, reportExceptionAdapter, 0, (int32_t a, const char* b, const char* c, const char* d, const char* e),       \
    (a, b, c, d, e))                                                                                                \
  X(void, closeCrashReportAdapter, 0, (void), ())

namespace cp::sdk::pravik {
namespace {

// One result on its way to the host's callback. Ordinary answers leave `answer` null, so what the
// callback returns for them is read, freed and dropped.
struct Job {
  int32_t methodId;
  std::string json;
  // Not owned: it points at the promise on AskCrash's stack, which stays alive because AskCrash
  // blocks until the value is set. As a plain pointer it also keeps Job copyable, which a
  // std::promise member would not.
  std::promise<std::optional<std::string>>* answer = nullptr;  // a crash question waits for it
};

// Everything the entries and the test controls share, in the single instance that S() hands out.
// The settings and records below are read and written under `mu`, while the journal and the answer
// thread are also used without it. `mu` is not recursive, so no code may hold it when it calls
// Push, Answer, ReturnOf or AnswerLater, each of which locks it again.
struct State {
  std::mutex mu;
  AnswerThread answers;  // the module's one thread
  Journal journal;
  PravikEnginexCallback callback = nullptr;
  bool crashCallback = false;
  bool autoAnswer = true;
  bool moduleMissing = false;
  // Entry names that PravikModule_Find reports as not found. The entries themselves do not look
  // here, so a pointer found earlier keeps working.
  std::set<std::string, std::less<>> missing;
  // Answers waiting per entry name, next one at the front. An entry whose queue has run empty
  // falls back to the automatic answer, just like an entry that was never scripted.
  std::map<std::string, std::deque<std::pair<int32_t, std::string>>, std::less<>> scripted;
  // A key that is present with an absent value differs from a missing key: the first forces a null
  // (or 0) result, the second lets ReturnOf work out its default.
  std::map<std::string, std::optional<std::string>, std::less<>> returns;
  std::map<std::string, std::string, std::less<>> config;
  // Absent means the channel is read from the command line. An empty text counts as set and is
  // returned as it is.
  std::optional<std::string> configChannel;
  // Shared by "loadNoticeDataAdapter" and "createViewAdapter": calling one and then the other on a
  // fresh module gives 1 and then 2, not 1 twice.
  int32_t counter = 0;
  // Numbers the made-up accounts across all channels, so a second login gets a new open id even on
  // the same channel.
  int32_t logins = 0;
  std::optional<std::string> loginRecord;  // the last login's record, until a logout

  bool onCallingThread = false;
  bool initSent = false;  // the initialisation result went out after the first callback registration

  // Hands the job to the host's callback on the module's thread, or at once on this one.
  void Push(Job job) {
    // The flag is copied out and the lock dropped before the job runs, because Answer takes `mu`
    // itself and would deadlock if called with it held.
    bool here;
    {
      std::lock_guard lock(mu);
      here = onCallingThread;
    }
    if (here)
      Answer(job);
    else
      answers.Post([this, job = std::move(job)] { Answer(job); });
  }
  // Runs one job against the callback registered at this moment, not the one registered when the
  // job was queued. With no callback the job is used up without effect, apart from completing a
  // waiting crash question.
  void Answer(const Job& job) {
    PravikEnginexCallback cb;
    {
      // The lock covers just the copy of the pointer. The callback runs without it, so the host
      // can call entries from inside its callback, and those lock `mu` again.
      std::lock_guard lock(mu);
      cb = callback;
    }
    // Three outcomes stay apart for AskCrash: absent when no callback is registered, empty when
    // the callback returned null, otherwise the callback's text.
    std::optional<std::string> text;
    if (cb) {
      char* out = cb(job.methodId, job.json.c_str());
      if (out) {
        text = std::string(out);
        // The text is copied first and then released with free, so the host's callback must return
        // memory from malloc or a compatible allocator, not from new[] or a static buffer.
        std::free(out);  // the module takes the callback's text over
      } else {
        text = std::string();
      }
    }
    // This has to be the last use of the job's promise: setting the value lets AskCrash return,
    // and the promise ends with its stack frame.
    if (job.answer) job.answer->set_value(std::move(text));
  }
};

State& S() {
  // The first call creates the state, and C++ makes that initialisation thread-safe, so an entry
  // may be the first thing a host calls from any thread.
  static State* s = new State;  // never destroyed: the module's thread outlives every static
  return *s;
}

// These overloads turn one argument into its journal text. Texts picks among them by parameter
// type, so a table row with a new kind of parameter needs another overload here.
std::string T(const char* v) { return ArgText(v); }
std::string T(int32_t v) { return std::to_string(v); }
std::string T(double v) {
  char buf[32];
  // 17 significant digits are enough for any finite double to read back unchanged, so this is the
  // fallback. It is what a NaN ends up with, since a NaN compares unequal to itself in the loop
  // below.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  // 12.5 fails with one and two digits and comes back as "12.5" at three. Round numbers can come
  // out in exponent form: 50 already matches at one digit, as "5e+01", so journal comparisons must
  // expect that text rather than "50".
  for (int p = 1; p <= 17; ++p) {  // the shortest text that reads back the same
    char shorter[32];
    std::snprintf(shorter, sizeof shorter, "%.*g", p, v);
    if (std::strtod(shorter, nullptr) == v) return shorter;
  }
  return buf;
}
template <class... A>
std::vector<std::string> Texts(A... a) {
  // The braces evaluate the arguments from left to right and keep them in call order. An entry
  // without parameters gives an empty list, which is why readers of args[0] test for empty first.
  return {T(a)...};
}

std::string ChannelFromCommandLine() {
  // Linux lists the process's arguments here, each ended by a NUL byte, hence the '\0' delimiter
  // below. If the file cannot be opened the loop does not run and the result is empty.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  // The rfind from position 0 is a starts-with test, and 10 is the length of "CHANNELID=". So
  // "CHANNELID=7" gives "7", while "-CHANNELID=7" is passed over. The first matching argument
  // wins.
  while (std::getline(in, arg, '\0'))
    if (arg.rfind("CHANNELID=", 0) == 0) return arg.substr(10);
  return "";
}

// The synchronous result of an entry, by its kind.
std::optional<std::string> ReturnOf(const std::string& entry, const std::vector<std::string>& args) {
  // The whole choice is made under one lock and the result is returned as a copy, so it stays
  // valid if another thread resets or changes the state afterwards.
  State& s = S();
  std::lock_guard lock(s.mu);
  // A value from SetReturn comes before every default below, even when it is absent. For the
  // counting entries this also means the counter does not advance while a fixed value is set.
  if (auto it = s.returns.find(entry); it != s.returns.end()) return it->second;
  if (entry == "getConfigAdapter") {
    auto c = s.config.find(args.empty() ? "" : args[0]);
    return c == s.config.end() ? std::string() : c->second;
  }
  // Absent before the first automatic login and after a logout, which the C caller sees as a null
  // pointer.
  if (entry == "getLoginRetAdapter") return s.loginRecord;
  if (entry == "getConfigChannelAdapter") return s.configChannel ? *s.configChannel : ChannelFromCommandLine();
  if (entry == "loadNoticeDataAdapter" || entry == "createViewAdapter") return std::to_string(++s.counter);
  // Any other entry has no default text: Handle turns this into null for a text entry and 0 for an
  // int entry.
  return std::nullopt;
}

// The channel ids the module gives its channels; 0 for a channel it does not know.
int32_t ChannelId(const std::string& channel) {
  static const std::map<std::string, int32_t, std::less<>> ids = {{"Lumio", 1}, {"Zuno", 2}, {"Guest", 3}};
  // The match is exact, including case: "Lumio" gives 1 but "lumio" gives 0.
  auto it = ids.find(channel);
  return it == ids.end() ? 0 : it->second;
}

// A successful login to `channel` with a made-up account (caller holds the lock).
std::string LoginRecord(State& s, int32_t id, const std::string& channel) {
  // Counts up before use, so on a fresh module a login to "Lumio" gets open id "standin-Lumio-1"
  // with channel id 1, and a following one to "Zuno" gets "standin-Zuno-2" with channel id 2.
  const std::string n = std::to_string(++s.logins);
  return cp::secrets::DumpJson(nlohmann::json{{"methodNameID", id},
                                              {"retCode", 0},
                                              {"retMsg", "success"},
                                              {"openid", "standin-" + channel + "-" + n},
                                              {"token", "standin-token-" + n},
                                              {"token_expire_time", 7200},
                                              {"user_name", channel + " player " + n},
                                              {"picture_url", ""},
                                              {"pf", "standin-pf"},
                                              {"pfKey", "standin-pfkey-" + n},
                                              {"channelid", ChannelId(channel)},
                                              {"channel", channel}});
}

// Picks the answer for one call, if there is one, and sends it. The choice is made at the time of
// the call, so scripting an answer or switching auto answers afterwards does not change a job
// already queued.
void AnswerLater(const char* entry, int32_t id, const std::vector<std::string>& args) {
  State& s = S();
  std::optional<Job> job;
  {
    std::lock_guard lock(s.mu);
    const std::string_view name(entry);
    // Comes before the answer is chosen, so a logout forgets the account whether it is answered by
    // script, automatically or not at all. By the time the host hears of the logout,
    // "getLoginRetAdapter" has nothing left to return.
    if (name == "logoutAdapter") s.loginRecord.reset();
    auto it = s.scripted.find(entry);
    // Scripts are checked before the id, so even an entry with answer id 0 answers when something
    // is scripted for it. The script's own operation id is sent, which may differ from the
    // entry's. A scripted "loginAdapter" answer leaves the login record as it was.
    if (it != s.scripted.end() && !it->second.empty()) {
      job = Job{it->second.front().first, std::move(it->second.front().second)};
      it->second.pop_front();
    } else if (id != 0 && s.autoAnswer && name == "loginAdapter") {
      // The record is stored before the answer goes out, so a callback that asks
      // "getLoginRetAdapter" while handling the login result finds the same text there.
      s.loginRecord = LoginRecord(s, id, args.empty() ? "" : args[0]);
      job = Job{id, *s.loginRecord};
    } else if (id != 0 && s.autoAnswer) {
      job = Job{id, cp::secrets::DumpJson(nlohmann::json{{"methodNameID", id}, {"retCode", 0}, {"retMsg", "success"}})};
    }
  }
  // Sent after the lock is released: Push locks `mu` again and, with answers on the calling
  // thread, runs the host's callback right here.
  if (job) s.Push(std::move(*job));
}

// The common body of every entry in the table: journal the call, work out the direct result, then
// send the answer. R is void, int32_t or char*, and decides how the text from ReturnOf is
// converted. It is noexcept with a catch-all because the callers are C functions, which an
// exception must not leave; a failure gives null or 0 instead.
template <class R>
R Handle(const char* entry, int32_t id, std::vector<std::string> args) noexcept {
  try {
    RecordCall(S().journal, entry, args);
    [[maybe_unused]] std::optional<std::string> ret;
    // Fixed before the answer is sent, because in calling-thread mode the callback runs inside
    // AnswerLater and may call entries that move the same state. A "loadNoticeDataAdapter" call
    // keeps its own number even if its callback creates a view.
    if constexpr (!std::is_void_v<R>) ret = ReturnOf(entry, args);
    AnswerLater(entry, id, args);
    if constexpr (std::is_same_v<R, char*>)
      return ret ? MallocText(*ret) : nullptr;
    else if constexpr (std::is_same_v<R, int32_t>)
      return ret ? static_cast<int32_t>(std::atoi(ret->c_str())) : 0;
  } catch (...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
}

}  // namespace

// The reference stays good for the life of the process. Reset empties this same journal rather
// than replacing it.
Journal& Calls() { return S().journal; }

void Reset() {
  // Must come before the lock: the queued answers need `mu` in Answer, so waiting for them with it
  // held would never end. Waiting first also lets them reach the old callback, and the calls that
  // callback makes are journaled before the journal is cleared.
  WaitIdle();
  State& s = S();
  std::lock_guard lock(s.mu);
  s.journal.Clear();
  s.callback = nullptr;
  s.crashCallback = false;
  s.autoAnswer = true;
  s.moduleMissing = false;
  s.missing.clear();
  s.scripted.clear();
  s.returns.clear();
  s.config.clear();
  s.configChannel.reset();
  s.counter = 0;
  s.logins = 0;
  s.loginRecord.reset();
  s.onCallingThread = false;
  // Lets the next registration count as the first again, so it gets a new initialisation result.
  s.initSent = false;
}

// The name is not checked against the table, so a misspelt one simply stays unused.
// "setEnginexCallback" works too: its script replaces the initialisation result on the first
// registration.
void ScriptAnswer(const std::string& entry, int32_t methodId, std::string json) {
  std::lock_guard lock(S().mu);
  S().scripted[entry].emplace_back(methodId, std::move(json));
}
// Does not touch scripted answers, which are still sent while this is off.
void SetAutoAnswer(bool on) {
  std::lock_guard lock(S().mu);
  S().autoAnswer = on;
}
// Stays in force for every later call of the entry until it is set again or Reset; unlike a
// scripted answer it is not used up.
void SetReturn(const std::string& entry, std::optional<std::string> value) {
  std::lock_guard lock(S().mu);
  S().returns[entry] = std::move(value);
}
// Goes straight to the callback, past scripts, auto answers and the journal. A login result
// delivered this way does not become the record that "getLoginRetAdapter" returns.
void Deliver(int32_t methodId, std::string json) { S().Push(Job{methodId, std::move(json)}); }

// Uses the ordinary callback and does not look at whether "enginexCrashCallback" was called. It
// blocks until Answer has run, so it must not be called on the module's thread while answers are
// queued there.
std::optional<std::string> AskCrash(int32_t methodId, std::string json) {
  std::promise<std::optional<std::string>> answer;
  auto future = answer.get_future();
  S().Push(Job{methodId, std::move(json), &answer});
  // Waiting here also keeps `answer` alive for as long as the job points at it.
  return future.get();
}

void WaitIdle() { S().answers.Flush(); }

// Applies to results sent from now on. Those already queued stay on the module's thread, so a
// direct answer can overtake them; call WaitIdle first where the order matters.
void SetAnswerOnCallingThread(bool on) {
  std::lock_guard lock(S().mu);
  S().onCallingThread = on;
}

// Affects lookups through PravikModule_Find, not the entries themselves: code that already holds
// an entry's address can still call it.
void SetModuleMissing(bool missing) {
  std::lock_guard lock(S().mu);
  S().moduleMissing = missing;
}
void SetEntryMissing(const std::string& entry, bool missing) {
  std::lock_guard lock(S().mu);
  if (missing)
    S().missing.insert(entry);
  else
    S().missing.erase(entry);
}
void SetConfig(const std::string& key, std::string value) {
  std::lock_guard lock(S().mu);
  S().config[key] = std::move(value);
}
// Passing an absent value goes back to the command line's channel, while an empty text makes the
// entry answer empty.
void SetConfigChannel(std::optional<std::string> channel) {
  std::lock_guard lock(S().mu);
  S().configChannel = std::move(channel);
}
// False again after the host registers null, not just before the first registration.
bool CallbackInstalled() {
  std::lock_guard lock(S().mu);
  return S().callback != nullptr;
}
bool CrashCallbackEnabled() {
  std::lock_guard lock(S().mu);
  return S().crashCallback;
}

extern "C" {

// Turns a table row into a C function. For `isAppInstalledAdapter` the body is `return
// Handle<int32_t>("isAppInstalledAdapter", 0, Texts (a, b));`. The arguments column brings its own
// parentheses, so it must name the row's parameters in order. For void rows, returning the void
// call is valid C++.
#define PRAVIK_DEFINE(R, NAME, ID, PARAMS, ARGS) \
  R NAME PARAMS { return Handle<R>(#NAME, ID, Texts ARGS); }
// The same table also feeds PravikModule_Find and EntryNames, so a row added there is defined,
// found by name and listed without further edits.
PRAVIK_ENTRIES(PRAVIK_DEFINE)
#undef PRAVIK_DEFINE

void setEnginexCallback(PravikEnginexCallback callback) {
  // Written by hand instead of as a table row, since T has no overload for a function pointer; the
  // journal gets a marker saying whether one was passed.
  RecordCall(S().journal, "setEnginexCallback", {callback ? "<callback>" : "<null>"});
  bool first;
  {
    std::lock_guard lock(S().mu);
    S().callback = callback;
    // A null callback does not use up the initialisation result. Testing and setting the flag
    // under one lock keeps two simultaneous registrations from both sending it.
    first = callback && !S().initSent;
    // Set even if no answer follows: with auto answers off and nothing scripted, the result is
    // skipped and later registrations do not bring it back until Reset.
    if (first) S().initSent = true;
  }
  // The module initialises once it has somewhere to report to; the result arrives as an ordinary one.
  if (first) AnswerLater("setEnginexCallback", 101, {});
}

// Nothing here changes how results are delivered; the flag is just what CrashCallbackEnabled
// reports.
void enginexCrashCallback(void) {
  RecordCall(S().journal, "enginexCrashCallback");
  std::lock_guard lock(S().mu);
  S().crashCallback = true;
}

// Looks up an entry by module and name, like a dynamic symbol lookup. It returns null on failure,
// and `moduleMissing`, which may be null, tells a missing module (1) from a missing entry (0). The
// address comes back untyped, so the caller must cast it to the entry's exact signature before
// calling.
void* PravikModule_Find(const char* module, const char* entry, int32_t* moduleMissing) {
  static const std::map<std::string, void*, std::less<>> entries = {
#define PRAVIK_ROW(R, NAME, ID, PARAMS, ARGS) {#NAME, reinterpret_cast<void*>(&NAME)},
      PRAVIK_ENTRIES(PRAVIK_ROW)
#undef PRAVIK_ROW
          {"setEnginexCallback", reinterpret_cast<void*>(&setEnginexCallback)},
      {"enginexCrashCallback", reinterpret_cast<void*>(&enginexCrashCallback)},
  };
  State& s = S();
  std::lock_guard lock(s.mu);
  // The null test has to come before the string_view, which must not be built from a null pointer.
  // A null or different module name is reported the same way as SetModuleMissing.
  const bool noModule = s.moduleMissing || !module || std::string_view(module) != "PravikEnginexAdapter";
  if (moduleMissing) *moduleMissing = noModule ? 1 : 0;
  // The order matters here too: `entry` is tested for null before it is compared with the names in
  // the set.
  if (noModule || !entry || s.missing.count(entry)) return nullptr;
  auto it = entries.find(entry);
  return it == entries.end() ? nullptr : it->second;
}

}  // extern "C"

// Table order, followed by the two entries defined by hand. Names hidden with SetEntryMissing are
// still listed, so the list can drive a test that hides each one in turn.
std::vector<std::string> EntryNames() {
  std::vector<std::string> out = {
#define PRAVIK_NAME(R, NAME, ID, PARAMS, ARGS) #NAME,
      PRAVIK_ENTRIES(PRAVIK_NAME)
#undef PRAVIK_NAME
          "setEnginexCallback",
      "enginexCrashCallback"};
  return out;
}

}  // namespace cp::sdk::pravik

#undef PRAVIK_ENTRIES
