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
#include <tuple>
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

// The subscription list of an event, whatever its signature: subscribing, unsubscribing and replacing swap the
// immutable list atomically, so any thread may do them; a delivery reads the list once. Kept apart from the
// signature so that its code is made once, not once per event type.
class EventSubscriptions {
 public:
  struct Subscription {
    std::shared_ptr<const void> target;  // the handler's function (its Delegate's target)
    bool mainOnly = false;
    std::shared_ptr<const ScriptEnv> env;  // a script's: where it was made
  };
  using List = std::vector<Subscription>;

  bool HasSubscriber() const;
  std::shared_ptr<const List> Snapshot() const;

 protected:
  EventSubscriptions();
  ~EventSubscriptions();
  EventSubscriptions(const EventSubscriptions&) = delete;
  EventSubscriptions& operator=(const EventSubscriptions&) = delete;

  // An empty target is not subscribed; a script's subscription is bound to the live environment.
  void Append(std::shared_ptr<const void> target, bool mainOnly, bool script);
  // Removes the last subscription of `target`.
  void Remove(const std::shared_ptr<const void>& target);
  // Replaces every subscription with `target` alone (with none when it is empty).
  void Set(std::shared_ptr<const void> target);

  // Runs one subscriber's function with the delivery's arguments.
  using Run = void (*)(const void* args, const void* target);
  // Hands a subscription to the main thread, with copies of the arguments, to run there on a later frame.
  using Post = void (*)(EventSubscriptions& event, const Subscription& s, const char* failurePrefix, const void* args);
  // See PravikEvent::Offer.
  std::exception_ptr Offer(const char* failurePrefix, const void* args, Run run, Post post);
  // A posted subscription on the main thread: skipped and dropped once its environment is gone, else run.
  void RunPosted(const Subscription& s, const char* failurePrefix, const void* args, Run run);

 private:
  static std::exception_ptr Call(const Subscription& s, const char* failurePrefix, const void* args, Run run);
  // Main thread: forgets the script subscriptions whose environment is gone.
  void DropDead();
  template <class F>
  void Change(F&& edit);

  std::atomic<std::shared_ptr<const List>> list_;
};

// A static multicast event (see EventSubscriptions). A subscription made with AddOnMain is called on the main
// thread: a result raised on a native thread reaches it on a later frame. A script's (AddScript) is also bound to
// the environment it came from: once that is gone it is skipped and dropped.
template <class Sig>
class PravikEvent;
template <class R, class... A>
class PravikEvent<R(A...)> : public EventSubscriptions {
 public:
  using Handler = Jaspel::Delegate<R(A...)>;

  PravikEvent() = default;
  void Add(const Handler& h) { Append(h.Target(), false, false); }
  void AddOnMain(const Handler& h) { Append(h.Target(), true, false); }
  // On the main thread, from a script.
  void AddScript(const Handler& h) { Append(h.Target(), true, true); }
  // Removes the last subscription of `h`.
  void Remove(const Handler& h) { EventSubscriptions::Remove(h.Target()); }
  // Replaces every subscription with `h` alone (with none when `h` is empty).
  void Set(const Handler& h) { EventSubscriptions::Set(h.Target()); }
  PravikEvent& operator=(const Handler& h) {
    Set(h);
    return *this;
  }
  // The handler of a subscription of this event (from Snapshot).
  static Handler HandlerOf(const Subscription& s) {
    return Handler(std::static_pointer_cast<const Function>(s.target));
  }

  // Offers the arguments to every subscriber in order: a main-only one raised elsewhere runs on the main thread
  // on a later frame; a script's whose environment is gone is skipped and dropped. A failing subscriber is logged
  // (after `failurePrefix`) and the others are still called; the first failure of this call is returned.
  std::exception_ptr Offer(const char* failurePrefix, const A&... args) {
    const std::tuple<const A&...> now(args...);
    return EventSubscriptions::Offer(failurePrefix, &now, &RunWith, &PostWith);
  }

 private:
  using Function = typename Handler::Function;
  using Args = std::tuple<const A&...>;

  static void RunWith(const void* args, const void* target) {
    std::apply([target](const A&... a) { (void)(*static_cast<const Function*>(target))(a...); },
               *static_cast<const Args*>(args));
  }
  static void PostWith(EventSubscriptions& event, const Subscription& s, const char* failurePrefix, const void* args) {
    auto& self = static_cast<PravikEvent&>(event);
    std::apply(
        [&](const A&... a) {
          PostToMain([&self, s, failurePrefix, a...] {
            const Args kept(a...);
            self.RunPosted(s, failurePrefix, &kept, &RunWith);
          });
        },
        *static_cast<const Args*>(args));
  }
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
