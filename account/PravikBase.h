#pragma once
// What every module of the account SDK bridge shares: the logger, the result events, the operation and result
// handler shapes, the codes and the base result record.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "account/PravikJson.h"
#include "core/binding/Delegate.h"

namespace Nubrex::Pravik {

// The bridge's level-gated logger: a line of severity s (Log 1, Warning 2, Error 3) is written when the level is s
// or lower. Every line is cleared of secrets first (see PravikRedact.h).
class PravikLog {
 public:
  enum class Level : int32_t { None = 0, Log = 1, Warning = 2, Error = 3 };
  static constexpr const char* header = "Pravik : ";

  static void Log(std::string_view text);
  static void LogWarning(std::string_view text);
  static void LogError(std::string_view text);
  // In pieces of at most 512 characters, each an ordinary line, whatever the level.
  static void FullLog(std::string_view text);
  static void SetLevel(Level l) { level.store(l); }
  static Level GetLevel() { return level.load(); }

  static inline std::atomic<Level> level{Level::Log};
};

// The engine's main thread, and a hand-over to it.
bool OnMainThread();
void PostToMain(std::function<void()> fn);
// A failing subscriber: its prefix, message and the stack trace, as an error line.
void LogSubscriberFailure(const char* prefix, const char* message);

// The script environment a subscription was made in; main thread only.
class ScriptEnv {
 public:
  // The live environment now.
  static std::shared_ptr<const ScriptEnv> Current();
  virtual ~ScriptEnv() = default;
  // True while that environment lives and is still the live one.
  virtual bool Alive() const = 0;
};

// A static multicast event. Subscribing and unsubscribing swap the immutable list atomically, so any thread may do
// them; a delivery reads the list once. A subscription made with AddOnMain is called on the main thread: a result
// raised on a native thread reaches it on a later frame. A script's (AddScript) is also bound to the environment it
// came from: once that is gone it is skipped and dropped.
template <class Sig>
class PravikEvent;
template <class R, class... A>
class PravikEvent<R(A...)> {
 public:
  using Handler = Jaspel::Delegate<R(A...)>;
  struct Subscription {
    Handler handler;
    bool mainOnly = false;
    std::shared_ptr<const ScriptEnv> env;  // a script's: where it was made
  };
  using List = std::vector<Subscription>;

  void Add(const Handler& h) { Append({h, false, nullptr}); }
  void AddOnMain(const Handler& h) { Append({h, true, nullptr}); }
  // On the main thread, from a script.
  void AddScript(const Handler& h) { Append({h, true, ScriptEnv::Current()}); }
  // Removes the last subscription of `h`.
  void Remove(const Handler& h) {
    if (!h) return;
    Change([&](List& l) {
      for (auto i = l.size(); i-- > 0;)
        if (l[i].handler == h) {
          l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
          return true;
        }
      return false;
    });
  }
  // Replaces every subscription with `h` alone (with none when `h` is empty).
  void Set(const Handler& h) {
    auto next = std::make_shared<List>();
    if (h) next->push_back({h, false, nullptr});
    list_.store(std::shared_ptr<const List>(std::move(next)));
  }
  PravikEvent& operator=(const Handler& h) {
    Set(h);
    return *this;
  }
  bool HasSubscriber() const { return !list_.load()->empty(); }
  std::shared_ptr<const List> Snapshot() const { return list_.load(); }

  // Offers the arguments to every subscriber in order: a main-only one raised elsewhere runs on the main thread
  // on a later frame; a script's whose environment is gone is skipped and dropped. A failing subscriber is logged
  // (after `failurePrefix`) and the others are still called; the first failure of this call is returned.
  std::exception_ptr Offer(const char* failurePrefix, const A&... args) {
    std::exception_ptr first;
    bool dead = false;
    for (const auto& s : *Snapshot()) {
      if (s.mainOnly && !OnMainThread()) {
        PostToMain([this, s, failurePrefix, args...] {
          if (s.env && !s.env->Alive()) {
            DropDead();
            return;
          }
          (void)Call(s, failurePrefix, args...);
        });
        continue;
      }
      if (s.env && !s.env->Alive()) {
        dead = true;
        continue;
      }
      if (auto e = Call(s, failurePrefix, args...); e && !first) first = e;
    }
    if (dead) DropDead();
    return first;
  }

 private:
  static std::exception_ptr Call(const Subscription& s, const char* failurePrefix, const A&... args) {
    try {
      (void)s.handler(args...);
      return nullptr;
    } catch (const std::exception& e) {
      LogSubscriberFailure(failurePrefix, e.what());
      return std::current_exception();
    } catch (...) {
      LogSubscriberFailure(failurePrefix, "unknown error");
      return std::current_exception();
    }
  }
  // Main thread: forgets the script subscriptions whose environment is gone.
  void DropDead() {
    Change([](List& l) {
      const auto before = l.size();
      std::erase_if(l, [](const Subscription& s) { return s.env && !s.env->Alive(); });
      return l.size() != before;
    });
  }
  void Append(Subscription s) {
    if (!s.handler) return;
    Change([&](List& l) {
      l.push_back(s);
      return true;
    });
  }
  template <class F>
  void Change(F&& edit) {
    auto cur = list_.load();
    for (;;) {
      auto next = std::make_shared<List>(*cur);
      if (!edit(*next)) return;
      if (list_.compare_exchange_weak(cur, std::shared_ptr<const List>(std::move(next)))) return;
    }
  }
  std::atomic<std::shared_ptr<const List>> list_{std::make_shared<const List>()};
};

// The subscriber shape of a result event of record R.
template <class R>
using OnPravikRetEventHandler = Jaspel::Action<std::shared_ptr<R>>;
template <class R>
using PravikRetEvent = PravikEvent<void(std::shared_ptr<R>)>;

// Raises an event as an instance's overridable operations do: every subscriber, in order; the first failure
// reaches the caller once the others have run.
template <class R>
void Raise(PravikRetEvent<R>& event, const std::shared_ptr<R>& record) {
  if (auto e = event.Offer("", record)) std::rethrow_exception(e);
}

// Keeps the way to empty one module event; ForgetSubscribers empties every kept one.
void KeepEvent(std::function<void()> empty);
template <class E>
E* Kept(E* event) {
  KeepEvent([event] { event->Set({}); });
  return event;
}
// Every module event loses its subscribers, as in a new process.
void ForgetSubscribers();

// Defines the store of a module's event (never destroyed: native threads may raise it during exit).
#define PRAVIK_EVENT_STORE(CLASS, R, NAME)                                            \
  ::Nubrex::Pravik::PravikRetEvent<R>& CLASS::NAME() {                                \
    static auto* e = ::Nubrex::Pravik::Kept(new ::Nubrex::Pravik::PravikRetEvent<R>); \
    return *e;                                                                        \
  }

// The failure text of an operation: its label, " with unknown error = ", the message and the stack trace.
std::string FailureText(std::string_view head, const char* message);
// The text after the label in every failure line.
inline constexpr const char* kUnknownError = " with unknown error = ";

// An operation of the bridge module pattern: `body` logs and calls its native entry; any failure is logged as
// head + message + stack trace and the fallback returned. `head` is the label followed by kUnknownError.
template <class F>
void Guarded(std::string_view head, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    try {
      PravikLog::LogError(FailureText(head, e.what()));
    } catch (...) {
    }
  } catch (...) {
    try {
      PravikLog::LogError(FailureText(head, "unknown error"));
    } catch (...) {
    }
  }
}
template <class T, class F>
T GuardedResult(std::string_view head, T fallback, F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    try {
      PravikLog::LogError(FailureText(head, e.what()));
    } catch (...) {
    }
  } catch (...) {
    try {
      PravikLog::LogError(FailureText(head, "unknown error"));
    } catch (...) {
    }
  }
  return fallback;
}
// The usual head: the operation's name.
inline std::string Head(std::string_view label) { return std::string(label) + kUnknownError; }

// An operation of the pattern: PRAVIK_OP(label, entry log text, native entry, arguments...).
#define PRAVIK_OP(LABEL, LOG, ENTRY, ...) \
  Guarded(Head(LABEL), [&] {              \
    PravikLog::Log(LOG);                  \
    PRAVIK_NATIVE(ENTRY, __VA_ARGS__);    \
  })
// The same without an entry log.
#define PRAVIK_QUIET_OP(LABEL, ENTRY, ...) Guarded(Head(LABEL), [&] { PRAVIK_NATIVE(ENTRY, __VA_ARGS__); })

// Entry-log pieces: a null text prints as nothing, booleans as True/False, numbers in decimal (doubles shortest).
inline std::string Piece(const Text& t) { return t ? *t : std::string(); }
inline std::string Piece(const std::string& s) { return s; }
inline std::string Piece(const char* s) { return s ? s : ""; }
inline std::string Piece(bool b) { return b ? "True" : "False"; }
inline std::string Piece(int32_t v) { return std::to_string(v); }
inline std::string Piece(int64_t v) { return std::to_string(v); }
inline std::string Piece(double v) { return DoubleText(v); }
template <class... P>
std::string Line(const P&... p) {
  std::string out;
  ((out += Piece(p)), ...);
  return out;
}

// A result handler of the module pattern: logs `logText` and the JSON (cleared of secrets); with no subscriber
// logs `noSubscriber` as an error and builds nothing; else builds the record (a failure reaches the caller) and
// offers it to each subscriber in order (see PravikEvent::Offer).
void LogResult(std::string_view logText, const Text& json);
template <class R>
void Deliver(const char* logText, const Text& json, PravikRetEvent<R>& event, const char* noSubscriber,
             bool noSubscriberIsError = true, const char* failurePrefix = "") {
  LogResult(logText, json);
  if (!event.HasSubscriber()) {
    if (noSubscriberIsError)
      PravikLog::LogError(noSubscriber);
    else
      PravikLog::Log(noSubscriber);
    return;
  }
  (void)event.Offer(failurePrefix, std::make_shared<R>(json));
}

// Result codes of the account SDK.
#define PRAVIK_ERRORS(X)                                                                                               \
  X(INVALID, -1)                                                                                                       \
  X(UNKNOWN, -2) X(SUCCESS, 0) X(NO_ASSIGN, 1) X(CANCEL, 2) X(SYSTEM_ERROR, 3) X(NETWORK_ERROR, 4) X(                  \
      PRAVIK_SERVER_ERROR, 5) X(TIMEOUT, 6) X(NOT_SUPPORT, 7) X(OPERATION_SYSTEM_ERROR, 8) X(NEED_PLUGIN, 9)           \
      X(NEED_LOGIN, 10) X(INVALID_ARGUMENT, 11) X(NEED_SYSTEM_PERMISSION, 12) X(NEED_CONFIG, 13) X(SERVICE_REFUSE, 14) \
          X(NEED_INSTALL_APP, 15) X(APP_NEED_UPGRADE, 16) X(INITIALIZE_FAILED, 17) X(EMPTY_CHANNEL, 18)                \
              X(FUNCTION_DISABLE, 19) X(NEED_REALNAME, 20) X(REALNAME_FAIL, 21) X(IN_PROGRESS, 22)                     \
                  X(API_DEPRECATED, 23) X(LIBCURL_ERROR, 24) X(FREQUENCY_LIMIT, 25) X(DINED_BY_APP, 26)                \
                      X(LOGIN_UNKNOWN_ERROR, 1000) X(LOGIN_NO_CACHED_DATA, 1001) X(LOGIN_CACHED_DATA_EXPIRED, 1002)    \
                          X(LOGIN_KEY_STORE_VERIFY_ERROR, 1004) X(LOGIN_NEED_USER_DATA, 1005)                          \
                              X(LOGIN_CODE_FOR_CONNECT, 1006) X(LOGIN_NEED_USER_DATA_SERVER, 1010)                     \
                                  X(LOGIN_URL_USER_LOGIN, 1011) X(LOGIN_NEED_LOGIN, 1012)                              \
                                      X(LOGIN_NEED_SELECT_ACCOUNT, 1013) X(LOGIN_ACCOUNT_REFRESH, 1014)                \
                                          X(CONNECT_NO_CACHED_DATA, 1021) X(CONNECT_CACHED_DATA_EXPIRED, 1022)         \
                                              X(CONNECT_NO_MATCH_MAIN_OPENID, 1023) X(FRIEND_UNKNOWN_ERROR, 1100)      \
                                                  X(GROUP_UNKNOWN_ERROR, 1200) X(NOTICE_UNKNOWN_ERROR, 1300)           \
                                                      X(PUSH_RECEIVER_TEXT, 1400) X(PUSH_NOTIFICATION_CLICK, 1401)     \
                                                          X(PUSH_NOTIFICATION_SHOW, 1402)                              \
                                                              X(WEBVIEW_UNKNOWN_ERROR, 1500) X(INVALID_PASSWORD, 1600) \
                                                                  X(THIRD_ERROR, 9999)
struct PravikError {
#define PRAVIK_ERROR_MEMBER(NAME, VALUE) static constexpr int32_t NAME = VALUE;
  PRAVIK_ERRORS(PRAVIK_ERROR_MEMBER)
#undef PRAVIK_ERROR_MEMBER
};

// Login, share and report channel names; each value equals its name.
#define PRAVIK_CHANNELS(X)                                                                                        \
  X(Lumio)                                                                                                        \
  X(Zuno) X(Guest) X(Facebook) X(GameCenter) X(Google) X(Twitter) X(Apple) X(Line) X(Yondr) X(Firebase) X(Adjust) \
      X(AppsFlyer) X(Tallix) X(Morvet) X(RVG)
struct PravikChannel {
#define PRAVIK_CHANNEL_MEMBER(NAME) static constexpr const char* NAME = #NAME;
  PRAVIK_CHANNELS(PRAVIK_CHANNEL_MEMBER)
#undef PRAVIK_CHANNEL_MEMBER
};

// Operation ids: results carry them under "methodNameID"; the native callback passes them first.
#define PRAVIK_METHOD_IDS(X)                                                                                           \
  X(PRAVIK_METHODNAMEID_UNDEFINE, 0)                                                                                   \
  X(PRAVIK_INIT, 101) X(PRAVIK_LOGIN_AUTOLOGIN, 111) X(PRAVIK_LOGIN_LOGIN, 112) X(PRAVIK_LOGIN_BIND, 113) X(           \
      PRAVIK_LOGIN_GETLOGINRESULT, 114) X(PRAVIK_LOGIN_SWITCHUSER, 115) X(PRAVIK_LOGIN_QUERYUSERINFO, 116)             \
      X(PRAVIK_LOGIN_LOGOUT, 117) X(PRAVIK_LOGIN_LOGINWITHCONFIRMCODE, 118) X(PRAVIK_LOGIN_WAKEUP, 119) X(             \
          PRAVIK_LOGIN_SCHEME, 120) X(PRAVIK_LOGIN_RESETGUEST, 121) X(PRAVIK_LOGIN_LOGINUI, 123)                       \
          X(PRAVIK_LOGIN_CONNECT, 124) X(PRAVIK_LOGIN_UNCONNECT, 125) X(PRAVIK_LOGIN_GETCONNECTRESULT, 126) X(         \
              PRAVIK_LOGIN_BINDUI, 127) X(PRAVIK_LOGIN_CANBIND, 128) X(PRAVIK_LOGIN_QRCODE, 129)                       \
              X(PRAVIK_LOGIN_CHECK_UL, 131) X(PRAVIK_LOGIN_CHECK_AND_LOGIN, 132) X(PRAVIK_LOGIN_CHECK, 133) X(         \
                  PRAVIK_LOGIN_BIND_WITH_CONFIRMCODE, 134) X(PRAVIK_PERMISSION_AUTH, 136)                              \
                  X(PRAVIK_CHANNEL_PERMISSION_AUTH, 137) X(PRAVIK_REAL_NAME, 138) X(PRAVIK_FRIEND_SHARE, 211) X(       \
                      PRAVIK_FRIEND_SEND_MESSAGE,                                                                      \
                      212) X(PRAVIK_FRIEND_QUERY_FRIEND, 213)                                                          \
                      X(PRAVIK_FRIEND_ADD_FRIEND, 214) X(PRAVIK_GROUP_CREATE, 311) X(PRAVIK_GROUP_BIND, 312) X(        \
                          PRAVIK_GROUP_GET_GROUP_LIST,                                                                 \
                          313) X(PRAVIK_GROUP_GET_GROUP_STATE, 314)                                                    \
                          X(PRAVIK_GROUP_JOIN, 315) X(PRAVIK_GROUP_UNBIND, 316) X(PRAVIK_GROUP_REMIND_TO_BIND, 317) X( \
                              PRAVIK_GROUP_SEND_GROUP_MESSAGE,                                                         \
                              318) X(PRAVIK_GROUP_GET_GROUP_RELATION,                                                  \
                                     319) X(PRAVIK_WEBVIEW_CLOSE, 411)                                                 \
                              X(PRAVIK_WEBVIEW_GET_ENCODE_URL, 412) X(PRAVIK_WEBVIEW_JS_CALL, 413) X(                  \
                                  PRAVIK_WEBVIEW_JS_SHARE,                                                             \
                                  414) X(PRAVIK_WEBVIEW_JS_SEND_MESSAGE, 415)                                          \
                                  X(PRAVIK_EMBEDDED_WEBVIEW_PROGRESS, 416) X(PRAVIK_WEBVIEW_OPEN_URL, 417) X(          \
                                      PRAVIK_PUSH_REGISTER_PUSH,                                                       \
                                      511) X(PRAVIK_PUSH_UNREGISTER_PUSH,                                              \
                                             512) X(PRAVIK_PUSH_SET_TAG, 513)                                          \
                                      X(PRAVIK_PUSH_DELETE_TAG, 514) X(PRAVIK_PUSH_ADD_LOCAL_NOTIFICATION, 515) X(     \
                                          PRAVIK_PUSH_CLEAR_LOCAL_NOTIFICATION,                                        \
                                          516) X(PRAVIK_PUSH_NOTIFICAITON_CALLBACK,                                    \
                                                 517) X(PRAVIK_PUSH_NOTIFICATION_SHOW, 518)                            \
                                          X(PRAVIK_PUSH_NOTIFICATION_CLICK, 519) X(PRAVIK_PUSH_SET_ACCOUNT, 520) X(    \
                                              PRAVIK_PUSH_DELETE_ACCOUNT,                                              \
                                              521) X(PRAVIK_NOTICE_LOAD_DATA,                                          \
                                                     611) X(PRAVIK_GAME_SETUP, 711)                                    \
                                              X(PRAVIK_GAME_SHOW_LEADER_BOARD, 712) X(PRAVIK_GAME_SET_SCORE, 713) X(   \
                                                  PRAVIK_GAME_SHOW_ACHIEVEMENT,                                        \
                                                  714) X(PRAVIK_GAME_UNLOCK_ACHIEVE,                                   \
                                                         715) X(PRAVIK_TOOLS_OPEN_DEEPLINK, 911)                       \
                                                  X(PRAVIK_TOOLS_CONVERT_SHORT_URL, 912) X(                            \
                                                      PRAVIK_TOOLS_FREE_FLOW,                                          \
                                                      913) X(PRAVIK_TOOLS_RECOVER_GUEST,                               \
                                                             914) X(PRAVIK_CRASH_CALLBACK_EXTRA_DATA, 1011)            \
                                                      X(PRAVIK_CRASH_CALLBACK_EXTRA_MESSAGE, 1012) X(                  \
                                                          PRAVIK_EXTEND, 1111) X(PRAVIK_LBS_GETLOCATION, 1211)         \
                                                          X(PRAVIK_LBS_CLEARLOCATION, 1212) X(                         \
                                                              PRAVIK_LBS_GETNEARBY,                                    \
                                                              1213) X(PRAVIK_LBS_GETIPINFO, 1214)                      \
                                                              X(PRAVIK_ACCOUNT_VERIFY_CODE, 1311) X(                   \
                                                                  PRAVIK_ACCOUNT_RESET_PASSWORD,                       \
                                                                  1312) X(PRAVIK_ACCOUNT_MODIFY, 1313)                 \
                                                                  X(PRAVIK_ACCOUNT_LOGIN_WITH_CODE, 1314) X(           \
                                                                      PRAVIK_ACCOUNT_REGISTER_STATUS,                  \
                                                                      1315) X(PRAVIK_ACCOUNT_VERIFY_CODE_STATUS, 1316) \
                                                                      X(PRAVIK_ACCOUNT_GET_RECEIVE_EMAIL, 1317) X(     \
                                                                          PRAVIK_ACCOUNT_VERIFY_PASSWORD,              \
                                                                          1318) X(PRAVIK_QVVIEW_ADDED, 1411)           \
                                                                          X(PRAVIK_QVVIEW_REMOVED, 1412) X(            \
                                                                              PRAVIK_QVVIEW_LOADURL,                   \
                                                                              1413) X(PRAVIK_QVVIEW_MESSAGE, 1414)     \
                                                                              X(PRAVIK_QVVIEW_SETPOSITION, 1415) X(    \
                                                                                  PRAVIK_QVVIEW_SETSIZE, 1416)         \
                                                                                  X(PRAVIK_QVVIEW_SETVISIBILITY, 1417) \
                                                                                      X(PRAVIK_QVVM_OPENURL, 1511)
enum class PravikMethodNameID : int32_t {
#define PRAVIK_ID_MEMBER(NAME, VALUE) NAME = VALUE,
  PRAVIK_METHOD_IDS(PRAVIK_ID_MEMBER)
#undef PRAVIK_ID_MEMBER
};
// The member name of an id ("PRAVIK_LOGIN_LOGIN"), or its number for an id without one.
std::string NameOf(PravikMethodNameID id);
inline std::string Piece(PravikMethodNameID id) { return NameOf(id); }

// The base of every result record.
class PravikBaseRet : public JsonSerializable {
  PRAVIK_RECORD(PravikBaseRet)
  int32_t MethodNameId = 0;
  int32_t RetCode = 0;
  Text RetMsg;
  int32_t ThirdCode = 0;
  Text ThirdMsg;
  Text ExtraJson;
};

// The bridge's entry: one-time start and the initialisation result (101).
class Pravik {
 public:
  static constexpr const char* LibName = "PravikEnginexAdapter";
  static inline std::atomic<bool> isDebug{true};
  static inline std::atomic<bool> initialized{false};

  static void Init();
  static PravikRetEvent<PravikBaseRet>& InitRetEvent();
  static void add_InitRetEvent(const OnPravikRetEventHandler<PravikBaseRet>& h) { InitRetEvent().AddOnMain(h); }
  static void remove_InitRetEvent(const OnPravikRetEventHandler<PravikBaseRet>& h) { InitRetEvent().Remove(h); }
  static void OnInitRet(const Text& json);
};

}  // namespace Nubrex::Pravik
