// The telemetry clients as scripts reach them through the reflection path: the crash agent, the data-reporting
// client, the device adaptation facade, the performance monitor agent and the performance-sight bridge. Nothing
// in the host starts the performance monitor; scripts do, through these declarations.
// Callbacks the native side calls off the main thread (crash questions, the any-thread log hook, the
// asynchronous device class query) reach a script on the main thread, at the next queue step, and only while its
// environment lives (ScriptCallbacks.h). A crash question is answered at once from the last text the script gave:
// the crash thread never waits for the main thread.
#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/Binder.h"
#include "core/binding/Delegate.h"
#include "core/binding/Errors.h"
#include "core/binding/HostListMembers.h"
#include "core/binding/HostLists.h"
#include "core/binding/TextMapMembers.h"
#include "core/binding/TextMaps.h"
#include "core/binding/Values.h"
#include "core/services/ScriptCallbacks.h"
#include "platform/engine/Log.h"
#include "reporting/Faultrey.h"
#include "reporting/Framon.h"
#include "reporting/Kinesa.h"
#include "reporting/Ostrel.h"
#include "reporting/Ravelog.h"
#include "reporting/RvgBufferScript.h"
#include "reporting/Tempova.h"

// Binds the crash agent, the reporting client, the device helpers, the performance monitor and its
// bridge to scripts. The first block gives script names; the JASPEL_REFLECT bodies list members,
// mostly as direct pointers, with lambdas where an overload is picked or an argument converted.
// Wrappers in between carry native notices to script functions through MainThreadCall. Questions
// that need an immediate answer are served from stored values, refreshed by asking the script
// again after each one. Crash callbacks, log listeners and event handlers give up their native
// registrations when the script environment goes.
JASPEL_ENUM(Faultrey::ZQLogSeverity, "Faultrey.ZQLogSeverity");
JASPEL_ENUM(Faultrey::ZQReportType, "Faultrey.ZQReportType");
JASPEL_CLASS(Faultrey::FaultreyStackTrace, "Faultrey.FaultreyStackTrace");
JASPEL_SCRIPT_INTERFACE(Faultrey::FaultreyCallback, "Faultrey.FaultreyCallback");
JASPEL_SCRIPT_INTERFACE(Faultrey::FaultreyLogCallback, "Faultrey.FaultreyLogCallback");
JASPEL_CLASS(Faultrey::FaultreyAgent, "Faultrey.FaultreyAgent");

JASPEL_ENUM(RVG::RvgLogPriority, "RVG.RvgLogPriority");
JASPEL_ENUM(RVG::UserGender, "RVG.UserGender");
// The third argument ties the script class to its base RvgBufferBase, as in C++.
JASPEL_CLASS(RVG::CustomInfo, "RVG.CustomInfo", RVG::RvgBufferBase);
JASPEL_CLASS(RVG::UserInfo, "RVG.UserInfo", RVG::RvgBufferBase);
JASPEL_SCRIPT_INTERFACE(RVG::IRavelogObserver, "RVG.IRavelogObserver");
JASPEL_CLASS(RVG::IRavelog, "RVG.IRavelog");
// Ravelog names IRavelog as its base, so the reflection body of Ravelog further down lists only
// the members it adds itself.
JASPEL_CLASS(RVG::Ravelog, "RVG.Ravelog", RVG::IRavelog);
JASPEL_CLASS(RVG::RvgLog, "RVG.RvgLog");

JASPEL_ENUM(Nubrex::Kinesa::GameDataKey, "Nubrex.Kinesa.GameDataKey");
JASPEL_ENUM(Nubrex::Kinesa::HapticPlayerType, "Nubrex.Kinesa.HapticPlayerType");
JASPEL_ENUM(Nubrex::Kinesa::HapticSupportStatus, "Nubrex.Kinesa.HapticSupportStatus");
JASPEL_ENUM(Nubrex::Kinesa::NetProtocolType, "Nubrex.Kinesa.NetProtocolType");
JASPEL_ENUM(Nubrex::Kinesa::LocalIPType, "Nubrex.Kinesa.LocalIPType");
JASPEL_SCRIPT_INTERFACE(Nubrex::Kinesa::IKinesaCallback, "Nubrex.Kinesa.IKinesaCallback");
JASPEL_CLASS(Nubrex::Kinesa::RouterAccIpTuple, "Nubrex.Kinesa.RouterAccIpTuple");
// The name follows the .NET form for a generic type: the backtick and 2 give the number of type
// arguments, and the brackets hold the key enum and the text.
JASPEL_TEXT_MAP(Nubrex::Kinesa::GameDataMap,
                "System.Collections.Generic.Dictionary`2[Nubrex.Kinesa.GameDataKey,System.String]");
namespace {
using TupleList = Jaspel::HostList<std::shared_ptr<Nubrex::Kinesa::RouterAccIpTuple>>;
}  // namespace
// The list's elements are shared pointers, so a slot may hold no tuple. Tuples() below is where
// such a slot is refused.
JASPEL_HOST_LIST(TupleList, "System.Collections.Generic.List`1[Nubrex.Kinesa.RouterAccIpTuple]");
JASPEL_CLASS(Nubrex::Kinesa::KinesaHelper, "Nubrex.Kinesa.KinesaHelper");
JASPEL_CLASS(Nubrex::Kinesa::KinesaNetworkHelper, "Nubrex.Kinesa.KinesaNetworkHelper");

JASPEL_CLASS(Nubrex::Framon::FramonAgent, "Nubrex.Framon.FramonAgent");
JASPEL_NESTED_ENUM(Nubrex::Framon::FramonAgent::ApmInfoType, Nubrex::Framon::FramonAgent, "ApmInfoType");
JASPEL_NESTED_ENUM(Nubrex::Framon::FramonAgent::QualityType, Nubrex::Framon::FramonAgent, "QualityType");
// The bridge declares an enum of the same short name further down; the outer class in each
// declaration keeps them apart.
JASPEL_NESTED_ENUM(Nubrex::Framon::FramonAgent::PostValueType, Nubrex::Framon::FramonAgent, "PostValueType");
JASPEL_NESTED_ENUM(Nubrex::Framon::FramonAgent::DeviceInfoType, Nubrex::Framon::FramonAgent, "DeviceInfoType");

JASPEL_ENUM(Glimvar::Tempova::StrategyId, "Glimvar.Tempova.StrategyId");
JASPEL_STRUCT(Glimvar::Tempova::Strategy, "Glimvar.Tempova.Strategy");
JASPEL_CLASS(Glimvar::Tempova::TempovaBridge, "Glimvar.Tempova.TempovaBridge");
JASPEL_NESTED_ENUM(Glimvar::Tempova::TempovaBridge::PostValueType, Glimvar::Tempova::TempovaBridge, "PostValueType");

using namespace Jaspel::bind;
using Jaspel::Delegate;

// Relies on a local alias E for the enum, which each enum body sets first. VALUE(Debug) becomes
// .constant("Debug", E::Debug), so the script name is the enumerator's exact spelling. The macro
// is undefined again at the end of the file.
#define VALUE(NAME) .constant(#NAME, E::NAME)

namespace {

using Str = std::string;
using ScriptObject = std::shared_ptr<Jaspel::JSObject>;
using VozIrarozari::MainThreadCall;
using VozIrarozari::ScriptMethod;

// Answers the native side must have at once, on its own thread: the last text the script gave for each question.
// Texts are only added (on the main thread) and never freed while the answerer lives, so a text handed out stays
// valid; the current one is read without a lock.
class AnswerBook {
 public:
  // The position in this array is the position in slots_, so both have the same length.
  // ScriptCrashCallback asks 1011 and 1012 ahead, ScriptCrashLogCallback asks 1013. An id outside
  // the array is ignored by Put and answered with empty text by Get, so a new question needs its
  // id here.
  static constexpr std::array<int32_t, 3> kIds{1011, 1012, 1013};
  // Can run on any thread, since it only loads an atomic pointer. An unknown id, a question
  // without an answer yet and a cleared slot all give an empty view. A view that is not empty
  // points into texts_, so it holds as long as the book does.
  std::string_view Get(int32_t methodId) const {
    const auto* t = slot(methodId) ? slot(methodId)->load() : nullptr;
    return t ? std::string_view(*t) : std::string_view();
  }
  // Text for an id outside kIds is dropped. Because only the main thread adds texts, the deque
  // itself needs no lock.
  void Put(int32_t methodId, const Str& text) {  // main thread
    auto* s = slot(methodId);
    if (!s) return;
    const auto* cur = s->load();
    // Texts are kept for the life of the book, so an unchanged answer must not be stored again.
    // For the answers a, a, b, a the book holds three texts: the second a equals the current one
    // and is skipped, while the last a follows b and is stored anew.
    if (cur && *cur == text) return;
    // The string is finished before its address is stored, so a reader on another thread finds
    // either the old text or the whole new one. Adding at the end of a deque leaves existing
    // elements where they are, which keeps earlier addresses good; a vector could move them.
    s->store(&texts_.emplace_back(text));
  }
  // Only the pointers are reset. The strings stay in texts_, because another thread may still be
  // reading a view it got before the reset.
  void Clear() {  // main thread
    for (auto& s : slots_) s.store(nullptr);
  }

 private:
  // Turns a question id into the address of its slot: 1012 is found at index 1 and gives
  // slots_[1]. Both callers have to check for null, which stands for an unknown id.
  std::atomic<const Str*>* slot(int32_t id) {
    for (std::size_t i = 0; i < kIds.size(); ++i)
      if (kIds[i] == id) return &slots_[i];
    return nullptr;
  }
  // Lets the const Get share the search above. The cast drops const from the book, but the result
  // is const again, so a reader cannot store through it.
  const std::atomic<const Str*>* slot(int32_t id) const { return const_cast<AnswerBook*>(this)->slot(id); }
  // The empty braces start each pointer as null, which Get reads as no answer yet.
  std::array<std::atomic<const Str*>, kIds.size()> slots_{};
  // Has to be a container that does not move its elements on growth, since slots_ and views
  // already handed out point at these strings.
  std::deque<Str> texts_;
};

using Question = MainThreadCall<Str(int32_t, int32_t)>;

// Asks the script now (main thread) and keeps its answer.
void AskAhead(const std::shared_ptr<Question>& ask, const std::shared_ptr<AnswerBook>& book, int32_t methodId) {
  // The question goes out with crash type 0, as no crash has happened. The lambda holds the book
  // by shared pointer, so the answer has a place to go whatever becomes of the wrapper that asked.
  ask->CallNow(methodId, 0, [book, methodId](const Str& text) { book->Put(methodId, text); });
}

// A script's crash callback: the answer is the script's last one for that question (asked ahead once at
// registration with crash type 0); the question itself then reaches the script on the main thread, and its answer
// is kept for the next time.
class ScriptCrashCallback final : public Faultrey::FaultreyCallback {
 public:
  // Sets up the script call, the clean-up for a lost environment and the first answers, in that
  // order. book_ is declared ahead of ask_ and has its own initializer, so it exists before the
  // body hands it to the lambdas.
  explicit ScriptCrashCallback(const ScriptObject& object)
      : ask_(Question::Make(ScriptMethod<Question::Fn>(object, "Faultrey.FaultreyCallback", "OnCrashBaseRetEvent"))) {
    // Gone with its environment: the bridge asks it nothing more (unless a newer one took its place).
    ask_->OnDropped([book = book_, self = this] {
      // Runs for an old wrapper as well as the current one: whatever happens to the native
      // handler, this book's answers came from an environment that is gone. Later calls to Get
      // give empty text.
      book->Clear();
      // self serves only as a value to compare and is not dereferenced here. The exchange succeeds
      // just when this wrapper is still the current one. If A was followed by B, Current holds B,
      // so the loss of A's environment stops here and B stays registered.
      const ScriptCrashCallback* expected = self;
      if (!Current().compare_exchange_strong(expected, nullptr)) return;
      // Removal goes by the wrapper's type, not by the object. Without the exchange before it, an
      // old wrapper would take away the handler that now belongs to a newer one.
      Faultrey::OstrelCrash::CrashBaseRetEvent().Remove(&typeid(ScriptCrashCallback));
    });
    // From here on an earlier wrapper fails its exchange, both in its clean-up and in its
    // destructor, and leaves this one's registration alone.
    Current().store(this);
    // Asking in the constructor means that a crash soon after registration already finds what the
    // script answered, instead of an empty text.
    AskAhead(ask_, book_, 1011);
    AskAhead(ask_, book_, 1012);
  }
  ~ScriptCrashCallback() override {
    // The last holder may be the crash thread, after the bridge let it go.
    const ScriptCrashCallback* expected = this;
    // A plain store of null would also wipe out a newer wrapper. The exchange changes Current only
    // if it still points here, and does nothing when the clean-up above has already reset it.
    Current().compare_exchange_strong(expected, nullptr);
  }
  // Gives the stored answer at once and asks the script again for the next time. If the script
  // said x at registration, the first call returns x; should it answer y to the posted question,
  // the second call returns y. crashType reaches the script but does not select the answer, which
  // is stored by methodId alone.
  std::string_view OnCrashBaseRetEvent(int32_t methodId, int32_t crashType) override {
    // Taken before the question is posted, so what is returned is the answer that stood when the
    // call came in.
    const auto answer = book_->Get(methodId);
    // The lambda holds the book and not this wrapper, so a late answer is stored without touching
    // an object that may be gone.
    ask_->Post(methodId, crashType, [book = book_, methodId](const Str& text) { book->Put(methodId, text); });
    // The view points into the book. It stays good after a newer answer arrives, because old texts
    // are kept.
    return answer;
  }

 private:
  // One pointer for the whole class, marking the wrapper that owns the native registration. It is
  // atomic because the destructor may run on the crash thread while the main thread makes or drops
  // another wrapper.
  static std::atomic<const ScriptCrashCallback*>& Current() {
    static std::atomic<const ScriptCrashCallback*> current{nullptr};
    return current;
  }
  // Shared with the clean-up and with questions in flight, which can outlast this object.
  std::shared_ptr<AnswerBook> book_ = std::make_shared<AnswerBook>();
  std::shared_ptr<Question> ask_;
};

// Works like ScriptCrashCallback for the log path question, 1013, and adds a one-way notice of
// upload results. It has its own Current, so replacing one kind of callback does not affect the
// other.
class ScriptCrashLogCallback final : public Faultrey::FaultreyLogCallback {
 public:
  using Told = MainThreadCall<void(int32_t, int32_t, int32_t)>;
  // Binds two script methods: ask_ brings back a text, told_ only delivers.
  explicit ScriptCrashLogCallback(const ScriptObject& object)
      : ask_(Question::Make(ScriptMethod<Question::Fn>(object, "Faultrey.FaultreyLogCallback", "OnSetLogPathEvent"))),
        told_(Told::Make(ScriptMethod<Told::Fn>(object, "Faultrey.FaultreyLogCallback", "OnLogUploadResultEvent"))) {
    // The clean-up hangs on ask_ alone. Both calls come from the same script object, so one hook
    // is enough to take away both native handlers.
    ask_->OnDropped([book = book_, self = this] {
      book->Clear();
      const ScriptCrashLogCallback* expected = self;
      // Only the wrapper still marked as current goes on to the removals; an older one has cleared
      // its own book and stops.
      if (!Current().compare_exchange_strong(expected, nullptr)) return;
      // Both events are taken down together, by type. Leaving one in place would keep it calling a
      // wrapper whose script is gone.
      Faultrey::OstrelCrash::CrashSetLogPathRetEvent().Remove(&typeid(ScriptCrashLogCallback));
      Faultrey::OstrelCrash::CrashLogUploadRetEvent().Remove(&typeid(ScriptCrashLogCallback));
    });
    // Done before the question goes out, so this wrapper already counts as the current one while
    // the script is answering.
    Current().store(this);
    // Only 1013 is asked ahead, so in this wrapper's book the other slots are empty at the start.
    AskAhead(ask_, book_, 1013);
  }
  // Same scheme as OnCrashBaseRetEvent: the stored log path goes back at once, and the script's
  // reply to the posted question serves the next call.
  std::string_view OnSetLogPathEvent(int32_t methodId, int32_t crashType) override {
    const auto answer = book_->Get(methodId);
    // Posted without checking the thread, so the caller does not wait for the script even when it
    // is on the main thread.
    ask_->Post(methodId, crashType, [book = book_, methodId](const Str& text) { book->Put(methodId, text); });
    return answer;
  }
  // Nothing is returned to the caller, so no answer has to be kept. The notice is posted whichever
  // thread it comes from.
  void OnLogUploadResultEvent(int32_t methodId, int32_t crashType, int32_t result) override {
    told_->Post(methodId, crashType, result);
  }
  ~ScriptCrashLogCallback() override {
    // The last holder may be the crash thread, after the bridge let it go.
    const ScriptCrashLogCallback* expected = this;
    // Leaves a newer wrapper's mark in place, for the same reason as in ScriptCrashCallback.
    Current().compare_exchange_strong(expected, nullptr);
  }

 private:
  // Separate from the pointer of the same name in ScriptCrashCallback, as each class tracks its
  // own newest wrapper.
  static std::atomic<const ScriptCrashLogCallback*>& Current() {
    static std::atomic<const ScriptCrashLogCallback*> current{nullptr};
    return current;
  }
  std::shared_ptr<AnswerBook> book_ = std::make_shared<AnswerBook>();
  std::shared_ptr<Question> ask_;
  // Has no clean-up hook of its own; the one set on ask_ covers the upload event too.
  std::shared_ptr<Told> told_;
};

// The script's log listeners with their agent ids, for removal by function (main thread).
using LogCall = MainThreadCall<void(Str, Str, int32_t)>;
// Pairs a script function with the id the agent gave for it. The agent removes by id while a
// script can only name its function, so both are needed.
struct ScriptLogListener {
  std::shared_ptr<LogCall> call;
  uint64_t id;
};
std::vector<ScriptLogListener>& ScriptLogListeners() {
  // Allocated once on first use and not deleted, so no destructor runs at program exit while a
  // clean-up could still reach the list.
  static auto* l = new std::vector<ScriptLogListener>;
  return *l;
}

// Registers one script function with the agent and remembers it for removal. The same function
// given twice is registered twice, under two ids, and has to be removed twice.
void RegisterScriptLogCallback(const LogCall::Fn& handler) {
  auto call = LogCall::Make(handler);
  // Without a callable handler nothing is registered, and no entry is left in the list.
  if (!call) return;
  // The agent's lambda holds the call too, so the call lives as long as either the agent or the
  // list keeps it. Messages are posted rather than run in place, whichever thread logs them.
  const uint64_t id = Faultrey::FaultreyAgent::RegisterLogCallback(
      [call](const Str& condition, const Str& stackTrace, int32_t type) { call->Post(condition, stackTrace, type); });
  // Set after the registration because it needs the id. When the script environment goes, the
  // agent and the list both forget this listener, so they stay in step.
  call->OnDropped([id] {
    Faultrey::FaultreyAgent::UnregisterLogCallback(id);
    std::erase_if(ScriptLogListeners(), [id](const ScriptLogListener& l) { return l.id == id; });
  });
  // Comes last because it moves from call, which the lines above still use.
  ScriptLogListeners().push_back({std::move(call), id});
}

// Removes one registration of the function. With the same function registered twice, the newer
// goes first and the older stays active until a second call.
void UnregisterScriptLogCallback(const LogCall::Fn& handler) {
  // An empty handler returns before the agent is called, unlike an unknown function, which goes
  // through to the last line.
  if (!handler) return;
  auto& all = ScriptLogListeners();
  // Counts down from the end. With three listeners it visits 2, 1 and 0; with none, 0 > 0 is false
  // and the body does not run, so the unsigned index is not used after wrapping.
  for (auto i = all.size(); i-- > 0;)
    if (all[i].call->Wraps(handler)) {
      // Copied out first, because the erase below destroys the entry that holds it.
      const uint64_t id = all[i].id;
      // Erasing moves later elements, but the function returns right after, so the loop does not
      // go on with a stale index.
      all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
      Faultrey::FaultreyAgent::UnregisterLogCallback(id);
      return;
    }
  // Not subscribed: the agent still says so, and removes nothing (no listener has this id).
  Faultrey::FaultreyAgent::UnregisterLogCallback(std::numeric_limits<uint64_t>::max());
}

// The extras of a report: the map the script gave last (asked at registration, then again on the main thread
// after each report, for the next one). The binder reads the returned map as it reads a map argument: a host map
// as it is, a script object or Map of texts only; anything else is refused with a line, and the previous map stays.
using ExtrasMap = std::shared_ptr<Faultrey::TextMap>;
// Keeps a copy of the script's map for reports to read without waiting for the script. Suppose it
// returns a=1 at registration: the first report carries a=1 and asks again, and if the script then
// returns a=2, the second report carries a=2.
void SetScriptExtrasHandler(const Jaspel::Delegate<ExtrasMap()>& handler) {
  using Extras = MainThreadCall<ExtrasMap()>;
  // The map is written on the main thread and read by whichever thread makes the report, so each
  // access takes the lock. It is shared because the agent's lambda and the clean-up both use it.
  struct Last {
    std::mutex mu;
    Faultrey::TextMap map;
  };
  // An empty handler changes nothing; a handler set earlier stays in place.
  if (!handler) return;
  // The script's own error its environment logs; a value the binder refused is logged here.
  Jaspel::Delegate<ExtrasMap()> checked([handler]() -> ExtrasMap {
    // The conversion of the script's value to a map happens inside this call, so the catch blocks
    // see a refused value as well as an error thrown by the script.
    try {
      return handler();
    } catch (const Jaspel::JsException&) {
      // Must come before the general catch, which would otherwise log the script's own error here
      // a second time.
      throw;
    } catch (const std::exception& e) {
      cp::engine::EngineLog::Error(std::string("[FaultreyAgent] the extras handler's value was refused: ") + e.what());
      // Rethrown so that the failure does not look like a returned map; an empty map in its place
      // would replace the last good one.
      throw;
    }
  });
  auto call = Extras::Make(checked);
  if (!call) return;
  auto last = std::make_shared<Last>();
  // Reports made after the environment is gone carry no extras from the old script. The native
  // handler itself stays set and returns the emptied map.
  call->OnDropped([last] {
    std::lock_guard lock(last->mu);
    last->map.clear();
  });
  // Used for the first answer and for each later one. It holds only last, so it stays valid in the
  // queue after this function has returned.
  auto keep = [last](const ExtrasMap& map) {
    std::lock_guard lock(last->mu);
    // A script that returns nothing clears the extras; it does not keep the previous ones.
    last->map = map ? *map : Faultrey::TextMap();
  };
  // Runs before the handler is given to the agent, so the first report already finds the script's
  // map.
  call->CallNow(keep);
  // Runs for each report, on the reporting thread. It holds the call, the stored map and the
  // keeper, so it needs nothing from this function's frame.
  Faultrey::FaultreyAgent::SetLogCallbackExtrasHandler([call, last, keep] {
    Faultrey::TextMap now;
    {
      // The lock covers only the copy. It is released before the script is asked again, since keep
      // takes the same mutex and would otherwise wait on it.
      std::lock_guard lock(last->mu);
      now = last->map;
    }
    // Posted after the copy was taken, so this report's extras are settled and the answer counts
    // for the next one.
    call->Post(keep);
    return now;
  });
}

// A script's handlers on one of the performance monitor's events, by function, with the agent's ids (main
// thread). Each is called on the main thread and dropped with its environment.
template <class... A>
class ScriptHandlers {
 public:
  using Call = MainThreadCall<void(A...)>;
  using Add = std::function<uint64_t(std::function<void(const A&...)>)>;
  using Remove = std::function<void(uint64_t)>;
  // Takes the event's native add and remove functions, which lets one class serve events with
  // different arguments and different agent calls.
  ScriptHandlers(Add add, Remove remove) : add_(std::move(add)), remove_(std::move(remove)) {}

  // Subscribes one script function. A function added twice gets two entries with two ids and is
  // called twice for each event.
  void AddHandler(const typename Call::Fn& fn) {
    auto call = Call::Make(fn);
    // Nothing callable means no native subscription and no entry.
    if (!call) return;
    // The lambda owns a share of the call, so the native side can use it without looking at list_.
    const uint64_t id = add_([call](const A&... args) {
      // An event raised on the main thread runs the handler before the next native step; one from
      // another thread is queued.
      if (VozIrarozari::detail::OnMainThread())
        call->CallNow(args...);
      else
        call->Post(args...);
    });
    // Capturing this is sound because the ScriptHandlers objects made below are not destroyed. An
    // instance with a shorter life would need another way to reach its list.
    call->OnDropped([this, id] { Forget(id); });
    // The entry takes over call last, after the lambda and the clean-up hook were given what they
    // need.
    list_.push_back({std::move(call), id});
  }
  // An empty function is ignored. One that is not in the list removes nothing, and the native side
  // is not called.
  void RemoveHandler(const typename Call::Fn& fn) {
    if (!fn) return;
    // Goes from the newest entry to the oldest and stops after the first match, so one removal
    // undoes one addition. Stopping also matters because Forget changes the list under the index.
    for (auto i = list_.size(); i-- > 0;)
      if (list_[i].call->Wraps(fn)) return Forget(list_[i].id);
  }

 private:
  // The one place where a subscription ends, whether the script removed it or its environment went
  // away. id is taken by value, because a caller may pass it straight from the entry erased here.
  void Forget(uint64_t id) {
    // The native side lets go first, then the entry is dropped, so the list does not lose an id
    // that is still subscribed.
    remove_(id);
    std::erase_if(list_, [id](const auto& e) { return e.id == id; });
  }
  // call is there to recognise the script's function, id is what the native remove function needs.
  struct Entry {
    std::shared_ptr<Call> call;
    uint64_t id;
  };
  Add add_;
  Remove remove_;
  // One list for each event object; it is changed only through AddHandler and Forget.
  std::vector<Entry> list_;
};

// The four events' script handlers (never destroyed: the agent's events live as long).
using Framon = Nubrex::Framon::FramonAgent;
ScriptHandlers<Str>& MarkLevelLoadHandlers() {
  // Created on first use and kept for good. The generic lambda passes the std::function on to the
  // event's own add function and returns its id, which the second lambda later uses to remove it.
  static auto* h = new ScriptHandlers<Str>([](auto f) { return Framon::AddMarkLevelLoadNotifyHandler(f); },
                                           [](uint64_t id) { Framon::RemoveMarkLevelLoadNotifyHandler(id); });
  return *h;
}
ScriptHandlers<Str>& QualityHandlers() {
  // Same shape as the level load handlers, tied to the quality event. Each event has its own list,
  // so a function added to both is removed from each separately.
  static auto* h = new ScriptHandlers<Str>([](auto f) { return Framon::AddQualityNotifyHandler(f); },
                                           [](uint64_t id) { Framon::RemoveQualityNotifyHandler(id); });
  return *h;
}
ScriptHandlers<int32_t, Str, Str>& LogHandlers() {
  // This event carries a number and two texts, so the type arguments differ while the add and
  // remove logic is shared.
  static auto* h = new ScriptHandlers<int32_t, Str, Str>([](auto f) { return Framon::AddLogNotifyHandler(f); },
                                                         [](uint64_t id) { Framon::RemoveLogNotifyHandler(id); });
  return *h;
}
ScriptHandlers<>& PostValueFullHandlers() {
  // The event has no arguments: with an empty pack the handler type is void().
  static auto* h = new ScriptHandlers<>([](auto f) { return Framon::AddPostValueFullHandler(f); },
                                        [](uint64_t id) { Framon::RemovePostValueFullHandler(id); });
  return *h;
}

// A script's device adaptation callback.
class ScriptKinesaCallback final : public Nubrex::Kinesa::IKinesaCallback {
 public:
  using Notify = MainThreadCall<void(Str)>;
  // Ties the call to the object's notifySystemInfo method once; later notices reuse it.
  explicit ScriptKinesaCallback(const ScriptObject& object)
      : notify_(Notify::Make(ScriptMethod<Notify::Fn>(object, "Nubrex.Kinesa.IKinesaCallback", "notifySystemInfo"))) {}
  void notifySystemInfo(const std::string& json) override {
    // A notice on the main thread is delivered in place; from another thread it is posted, because
    // the script may only run on the main thread.
    if (VozIrarozari::detail::OnMainThread())
      notify_->CallNow(json);
    else
      notify_->Post(json);
  }

 private:
  std::shared_ptr<Notify> notify_;
};

}  // namespace

// Script objects given for the callback interfaces.
template <>
struct Jaspel::ScriptImplementation<Faultrey::FaultreyCallback> {
  static std::shared_ptr<Faultrey::FaultreyCallback> Make(const ScriptObject& object) {
    // Making the wrapper already has effects: it becomes the current crash callback and puts its
    // first two questions to the script. Both happen before the wrapper reaches
    // RegisterCrashCallback as an argument.
    return std::make_shared<ScriptCrashCallback>(object);
  }
};
template <>
struct Jaspel::ScriptImplementation<Faultrey::FaultreyLogCallback> {
  static std::shared_ptr<Faultrey::FaultreyLogCallback> Make(const ScriptObject& object) {
    // Here too the constructor marks the wrapper as current and asks the script for its log path,
    // before the registration call receives it.
    return std::make_shared<ScriptCrashLogCallback>(object);
  }
};
template <>
struct Jaspel::ScriptImplementation<Nubrex::Kinesa::IKinesaCallback> {
  static std::shared_ptr<Nubrex::Kinesa::IKinesaCallback> Make(const ScriptObject& object) {
    // Unlike the two crash wrappers, this one replaces nothing when it is made; it only prepares
    // the call to the script.
    return std::make_shared<ScriptKinesaCallback>(object);
  }
};

// ---- crash agent ----

JASPEL_REFLECT(Faultrey::ZQLogSeverity) {
  using E = Faultrey::ZQLogSeverity;
  // The script names equal the native spellings, including the Log prefix, so LogError is the name
  // on both sides.
  return Class<E>() VALUE(Log) VALUE(LogDebug) VALUE(LogInfo) VALUE(LogWarning) VALUE(LogAssert) VALUE(LogError)
      VALUE(LogException);
}
JASPEL_REFLECT(Faultrey::ZQReportType) {
  using E = Faultrey::ZQReportType;
  return Class<E>() VALUE(InterfaceReport) VALUE(LogCallback) VALUE(LogCallbackThreaded);
}
JASPEL_REFLECT(Faultrey::FaultreyStackTrace) {
  using T = Faultrey::FaultreyStackTrace;
  // enable and stackTrace are given as getters that read the static members. No setter is declared
  // for them; a script changes the switch through setEnable.
  return Class<T>()
      .noConstructor()
      .property(
          "enable", +[] { return T::enable; })
      .property(
          "stackTrace", +[] { return T::stackTrace; })
      .method("setEnable", &T::setEnable, {arg("enable")})
      .method("ExtractStackTrace", &T::ExtractStackTrace);
}
// No constructor is offered because scripts do not create this interface; they pass an object of
// their own, which the ScriptImplementation above wraps.
JASPEL_REFLECT(Faultrey::FaultreyCallback) { return Class<Faultrey::FaultreyCallback>().noConstructor(); }
JASPEL_REFLECT(Faultrey::FaultreyLogCallback) { return Class<Faultrey::FaultreyLogCallback>().noConstructor(); }
JASPEL_REFLECT(Faultrey::FaultreyAgent) {
  using A = Faultrey::FaultreyAgent;
  // The members are static, so they are bound as plain functions. Lambdas appear where a name has
  // several overloads, as with SetScene, where the type of id selects the text or the number form,
  // and where an argument needs converting first.
  return Class<A>()
      .noConstructor()
      .method("InitWithAppId", &A::InitWithAppId, {arg("appId")})
      .method("InitContext", &A::InitContext, {arg("userId"), arg("version"), arg("key")})
      .method("Init", &A::Init, {arg("app_id"), arg("app_key"), arg("app_version")})
      .method("EnableExceptionHandler", &A::EnableExceptionHandler)
      .method("ConfigDebugMode", &A::ConfigDebugMode, {arg("enable")})
      .method("ConfigCrashServerUrl", &A::ConfigCrashServerUrl, {arg("url")})
      .method("ConfigCrashReporter", &A::ConfigCrashReporter, {arg("logLevel")})
      .method("ConfigCallbackType", &A::ConfigCallbackType, {arg("callbackType")})
      .method("ConfigDefault", &A::ConfigDefault, {arg("channel"), arg("version"), arg("user"), arg("delay")})
      .method("ConfigAutoQuitApplication", &A::ConfigAutoQuitApplication, {arg("autoQuit")})
      .property(
          "AutoQuitApplicationAfterReport", +[] { return A::AutoQuitApplicationAfterReport(); })
      .property(
          "IsInitialized", +[] { return A::IsInitialized(); })
      .method("SetAppVersion", &A::SetAppVersion, {arg("appVersion")})
      .method("SetUserId", &A::SetUserId, {arg("userId")})
      .method("SetDeviceId", &A::SetDeviceId, {arg("deviceId")})
      .method("SetDeviceModel", &A::SetDeviceModel, {arg("deviceModel")})
      .method("SetLogPath", &A::SetLogPath, {arg("logPath")})
      .method("SetCustomizedDeviceID", &A::SetCustomizedDeviceID, {arg("deviceId")})
      .method("SetCustomizedMatchID", &A::SetCustomizedMatchID, {arg("matchId")})
      .method("SetLogcatBufferSize", &A::SetLogcatBufferSize, {arg("size")})
      .method("SetDumpType", &A::SetDumpType, {arg("dumpType")})
      .method("AddValidExpCode", &A::AddValidExpCode, {arg("expCode")})
      .method("UploadCrashWithGuid", &A::UploadCrashWithGuid, {arg("guid")})
      .method("SetCrashUploadEnable", &A::SetCrashUploadEnable, {arg("enable")})
      .method("SetWorkSpace", &A::SetWorkSpace, {arg("workspace")})
      .method("SetEnvironmentName", &A::SetEnvironmentName, {arg("serverEnv")})
      .method("GetSDKDefinedDeviceID", &A::GetSDKDefinedDeviceID)
      .method("GetSDKSessionID", &A::GetSDKSessionID)
      .method("GetCrashUuid", &A::GetCrashUuid)
      .method("GetCrashThreadId", &A::GetCrashThreadId)
      .method("getExceptionType", &A::getExceptionType, {arg("name")})
      .method("StartDumpRoutine", &A::StartDumpRoutine,
              {arg("dumpMode"), arg("startTimeMode"), arg("startTime"), arg("dumpInterval"), arg("dumpTimes"),
               arg("saveLocal"), arg("savePath")})
      .method("StartMonitorFdCount", &A::StartMonitorFdCount, {arg("interval"), arg("limit"), arg("dumpType")})
      .method("ReRegistAllMonitors", &A::ReRegistAllMonitors)
      .method("CloseAllMonitors", &A::CloseAllMonitors)
      .method("SetVehEnable", &A::SetVehEnable, {arg("enable")})
      .method("ReportCrash", &A::ReportCrash)
      .method("ReportDump", &A::ReportDump, {arg("dumpPath"), arg("isAsync")})
      .method("SetExtraHandler", &A::SetExtraHandler, {arg("extraHandleEnable")})
      .method("UploadGivenPathDump", &A::UploadGivenPathDump, {arg("dumpDir"), arg("isExtraCheck")})
      .method("SetErrorUploadInterval", &A::SetErrorUploadInterval, {arg("interval")})
      .method("SetErrorUploadEnable", &A::SetErrorUploadEnable, {arg("enable")})
      .method("SetRecordFileDir", &A::SetRecordFileDir, {arg("recordDir")})
      .method("setEnableGetPackageInfo", &A::setEnableGetPackageInfo, {arg("enable")})
      .method("setCatchMultiSignal", &A::setCatchMultiSignal, {arg("enable")})
      .method("enableDetailedPageTracing", &A::enableDetailedPageTracing, {arg("enable")})
      .method("SetFaultreyStackTraceEnable", &A::SetFaultreyStackTraceEnable, {arg("enable")})
      .method("ReportLogInfo", &A::ReportLogInfo, {arg("msgType"), arg("msg")})
      .method("SetScene", +[](const std::string& id, bool upload) { A::SetScene(id, upload); },
              {arg("sceneId"), arg("upload")})
      .method("SetScene", +[](int32_t id, bool upload) { A::SetScene(id, upload); }, {arg("sceneId"), arg("upload")})
      .method("AddSceneData", &A::AddSceneData, {arg("key"), arg("value")})
      .method("SetUserValue", +[](const std::string& k, int32_t v) { A::SetUserValue(k, v); },
              {arg("key"), arg("value")})
      .method("SetUserValue", +[](const std::string& k, const std::string& v) { A::SetUserValue(k, v); },
              {arg("key"), arg("value")})
      .method("SetUserValue",
              +[](const std::string& k, std::shared_ptr<Jaspel::TextList> v) {
                // A missing list is passed on as an empty vector, so the native function gets a
                // list in either case and cannot tell the two apart.
                A::SetUserValue(k, v ? std::vector<std::string>(*v) : std::vector<std::string>{});
              },
              {arg("key"), arg("value")})
      .method("ReportException",
              +[](const std::string& name, const std::string& message, const std::string& stackTrace) {
                // The short form with three texts. The script name is shared with two other forms
                // that differ in number and type of arguments.
                A::ReportException(name, message, stackTrace);
              },
              {arg("name"), arg("message"), arg("stackTrace")})
      .method("ReportException",
              +[](int32_t type, const std::string& name, const std::string& message, const std::string& stack,
                  std::shared_ptr<Faultrey::TextMap> extInfo, int32_t dumpNativeType, const std::string& attachment) {
                // Unlike the list above, a missing map stays distinct here: null becomes nullopt,
                // while a map without entries becomes a present, empty map. The contents are
                // copied, so the script's map is not shared with the report.
                A::ReportException(type, name, message, stack,
                                   extInfo ? std::optional<Faultrey::TextMap>(*extInfo) : std::nullopt, dumpNativeType,
                                   attachment);
              },
              {arg("type"), arg("exceptionName"), arg("exceptionMsg"), arg("exceptionStack"), arg("extInfo"),
               arg("dumpNativeType"), arg("errorAttachmentPath")})
      // A script Error: its name, message and stack stand for the exception's type, text and frames.
      .method("ReportException",
              +[](const ScriptObject& exception, const std::string& message) {
                // Checked before the three reads below, which need an object to read from.
                if (!exception) throw Jaspel::ArgumentNullException("exception");
                // A script error has no host exception type, so its parts are read as texts by
                // property name and passed on separately; message is the caller's own addition.
                A::ReportScriptException(VozIrarozari::ScriptText(exception, "name"),
                                         VozIrarozari::ScriptText(exception, "message"),
                                         VozIrarozari::ScriptText(exception, "stack"), message);
              },
              {arg("e"), arg("message")})
      .method("RegisterCrashCallback", &A::RegisterCrashCallback, {arg("callback")})
      .method("RegisterCrashLogCallback", &A::RegisterCrashLogCallback, {arg("callback")})
      .method("UnregisterCrashCallback", &A::UnregisterCrashCallback)
      .method("RegisterLogCallback", +[](LogCall::Fn handler) { RegisterScriptLogCallback(handler); }, {arg("handler")})
      .method("UnregisterLogCallback", +[](LogCall::Fn handler) { UnregisterScriptLogCallback(handler); },
              {arg("handler")})
      .method("SetLogCallbackExtrasHandler",
              +[](Jaspel::Delegate<ExtrasMap()> handler) { SetScriptExtrasHandler(handler); }, {arg("handler")})
      .method("PrintLog",
              +[](Faultrey::ZQLogSeverity level, const std::string& format, std::vector<std::string> args) {
                // params gathers the remaining script arguments into args, so PrintLog(level,
                // format, a, b) arrives with a list of two and a call with no extras arrives with
                // an empty one.
                A::PrintLog(level, format, args);
              },
              {arg("level"), arg("format"), params("args")});
}

// ---- data reporting ----

JASPEL_REFLECT(RVG::RvgLogPriority) {
  using E = RVG::RvgLogPriority;
  // None is an ordinary constant here and is declared like the real levels.
  return Class<E>() VALUE(Debug) VALUE(Info) VALUE(Warning) VALUE(Error) VALUE(None);
}
JASPEL_REFLECT(RVG::UserGender) {
  using E = RVG::UserGender;
  // Unknow is the enumerator's spelling and therefore also the script's; changing it would break
  // scripts that use the name.
  return Class<E>() VALUE(Unknow) VALUE(Male) VALUE(Female) VALUE(Other);
}
JASPEL_REFLECT(RVG::CustomInfo) {
  // The map constructor lets a script fill the object in one step. After the empty constructor,
  // KVInfo is the field to use.
  return Class<RVG::CustomInfo>()
      .ctor<>()
      .ctor<std::map<std::string, std::string>>({arg("info")})
      .field("KVInfo", &RVG::CustomInfo::KVInfo);
}
JASPEL_REFLECT(RVG::UserInfo) {
  using U = RVG::UserInfo;
  // Only the empty constructor is declared, so a script creates the record first and then sets its
  // fields by name.
  return Class<U>()
      .ctor<>()
      .field("UserID", &U::UserID)
      .field("NickName", &U::NickName)
      .field("Region", &U::Region)
      .field("AccountType", &U::AccountType)
      .field("Gender", &U::Gender)
      .field("Age", &U::Age)
      .field("Level", &U::Level);
}
JASPEL_REFLECT(RVG::IRavelogObserver) { return Class<RVG::IRavelogObserver>().noConstructor(); }
JASPEL_REFLECT(RVG::RvgLog) {
  using L = RVG::RvgLog;
  // The four methods are bound directly. Level goes through a getter, so it is read from RvgLog
  // instead of being fixed at declaration.
  return Class<L>()
      .noConstructor()
      .property(
          "Level", +[] { return L::Level(); })
      .method("TDebug", &L::TDebug, {arg("message")})
      .method("TInfo", &L::TInfo, {arg("message")})
      .method("TWarning", &L::TWarning, {arg("message")})
      .method("TError", &L::TError, {arg("message")});
}

namespace {
// Byte blocks come from scripts as array buffers; none stays none.
using ByteArray = std::shared_ptr<Jaspel::ArrayBuffer>;
// Owns the bytes for one native call and keeps a missing buffer distinct from an empty one. A copy
// is taken because the native methods expect Nubrex::Bytes, not a script buffer.
struct Block {
  explicit Block(const ByteArray& b) {
    // Count limits the copy, and the stored size limits Count. For 8 bytes with Count 3 the first
    // three are taken; for 2 bytes with Count 3 only two, as reading a third would pass the end of
    // the array.
    if (b) bytes.emplace(b->Bytes.begin(), b->Bytes.begin() + std::min<std::size_t>(b->Bytes.size(), b->Count));
  }
  // Null only when no buffer was given. Otherwise it points at the copy inside this object, so it
  // must not be used after the Block is gone.
  const Nubrex::Bytes* get() const { return bytes ? &*bytes : nullptr; }
  std::optional<Nubrex::Bytes> bytes;
};
// A script's upload observer: the poll thread's result reaches it on the main thread.
class ScriptRavelogObserver final : public RVG::IRavelogObserver {
 public:
  using Notify = MainThreadCall<void(int32_t, Str, Str, int32_t)>;
  // Prepares the call to the script's OnFileNotify once; each later result goes through it.
  explicit ScriptRavelogObserver(const ScriptObject& object)
      : notify_(Notify::Make(ScriptMethod<Notify::Fn>(object, "RVG.IRavelogObserver", "OnFileNotify"))) {}
  void OnFileNotify(int32_t srcID, const std::string& eventName, const std::string& fileName, int32_t result) override {
    // Results found on the polling thread are queued for the main thread; one raised on the main
    // thread is delivered before returning.
    if (VozIrarozari::detail::OnMainThread())
      notify_->CallNow(srcID, eventName, fileName, result);
    else
      notify_->Post(srcID, eventName, fileName, result);
  }

 private:
  // Held for the life of the observer, so each result for this upload uses the same script call.
  std::shared_ptr<Notify> notify_;
};

}  // namespace

// Placed ahead of the IRavelog body because a specialization has to be declared before the first
// use that would instantiate it, and the upload methods there take an observer.
template <>
struct Jaspel::ScriptImplementation<RVG::IRavelogObserver> {
  static std::shared_ptr<RVG::IRavelogObserver> Make(const ScriptObject& object) {
    // Gives each conversion its own observer. Nothing here looks for an earlier wrapper of the
    // same script object.
    return std::make_shared<ScriptRavelogObserver>(object);
  }
};

JASPEL_REFLECT(RVG::IRavelog) {
  using I = RVG::IRavelog;
  // Instance returns the address of the one client, so each script reference leads to the same
  // native object. Methods marked Virtual are declared on this interface and serve Ravelog as
  // well, which names it as its base.
  return Class<I>()
      .noConstructor()
      .property(
          "Instance", +[] { return &I::Instance(); })
      .constant("RVG_REPORT_PRIVACY_KV_URL", I::RVG_REPORT_PRIVACY_KV_URL)
      .constant("RVG_REPORT_COMMON_KV_URL", I::RVG_REPORT_COMMON_KV_URL)
      .constant("RVG_REPORT_DEVICE_INFO_NONE", I::RVG_REPORT_DEVICE_INFO_NONE)
      .constant("RVG_REPORT_DEVICE_INFO_DORVA", I::RVG_REPORT_DEVICE_INFO_DORVA)
      .constant("RVG_REPORT_DEVICE_INFO_IDFA", I::RVG_REPORT_DEVICE_INFO_IDFA)
      .constant("RVG_REPORT_DEVICE_INFO_IDFV", I::RVG_REPORT_DEVICE_INFO_IDFV)
      .constant("RVG_REPORT_DEVICE_INFO_KWTOKEN", I::RVG_REPORT_DEVICE_INFO_KWTOKEN)
      .constant("RVG_REPORT_DEVICE_INFO_ANDROIDID", I::RVG_REPORT_DEVICE_INFO_ANDROIDID)
      .constant("RVG_REPORT_DEVICE_INFO_OAID", I::RVG_REPORT_DEVICE_INFO_OAID)
      .constant("RVG_REPORT_DEVICE_INFO_XID", I::RVG_REPORT_DEVICE_INFO_XID)
      .constant("RVG_REPORT_DEVICE_INFO_ALL", I::RVG_REPORT_DEVICE_INFO_ALL)
      .method("ReleaseInstance", &I::ReleaseInstance, {}, Virtual)
      .method("GetRVGUID", &I::GetRVGUID, {}, Virtual)
      .method("Initialize", &I::Initialize, {arg("appId"), arg("appChannel"), arg("isTest")}, Virtual)
      .method("InitializeV2", &I::InitializeV2, {arg("appId"), arg("appChannel"), arg("appKey"), arg("isTest")},
              Virtual)
      .method("EnableReport", &I::EnableReport, {arg("enable")}, Virtual)
      .method("EnableDeviceInfo", &I::EnableDeviceInfo, {arg("enable")}, Virtual)
      .method("EnableHTTPProxy", &I::EnableHTTPProxy, {arg("enable")}, Virtual)
      .method("SetLogLevel", &I::SetLogLevel, {arg("level")}, Virtual)
      .method("ReportEvent", &I::ReportEvent, {arg("srcId"), arg("eventName"), arg("eventInfo")}, Virtual)
      .method("ReportAppleASAEvent", &I::ReportAppleASAEvent, {}, Virtual)
      .method("RealTimeReportEvent", &I::RealTimeReportEvent,
              {arg("srcId"), arg("eventName"), arg("eventInfo"), arg("goOffline")}, Virtual)
      .method("ReportBinary",
              member(+[](I* self, int32_t srcId, const std::string& eventName, ByteArray data, int32_t len) {
                // Block(data) is a temporary that lives until the end of the statement, which
                // covers the whole native call. Storing only the pointer in a variable first would
                // leave it dangling.
                self->ReportBinary(srcId, eventName, Block(data).get(), len);
              }),
              {arg("srcId"), arg("eventName"), arg("data"), arg("len")}, Virtual)
      .method("RealTimeReportBinary",
              member(+[](I* self, int32_t srcId, const std::string& eventName, ByteArray data, int32_t len,
                         bool goOffline) {
                // The temporary lasts until the call has produced its result, so returning that
                // result is fine while the pointer is already dead for later use.
                return self->RealTimeReportBinary(srcId, eventName, Block(data).get(), len, goOffline);
              }),
              {arg("srcId"), arg("eventName"), arg("data"), arg("len"), arg("goOffline")}, Virtual)
      .method("UploadFile",
              member(+[](I* self, int32_t srcID, const std::string& eventName, ByteArray data, int32_t len,
                         const std::string& dstFileName, bool forceSaveBLB) {
                // len is not taken from the buffer: the copy's size comes from Count, and the
                // script's own len goes beside it.
                self->UploadFile(srcID, eventName, Block(data).get(), len, dstFileName, forceSaveBLB);
              }),
              {arg("srcID"), arg("eventName"), arg("data"), arg("len"), arg("dstFileName"), arg("forceSaveBLB")},
              Virtual)
      .method("UploadFileByBLB",
              member(+[](I* self, int32_t srcID, const std::string& eventName, const std::string& fileName,
                         const std::string& filePath, const std::shared_ptr<RVG::IRavelogObserver>& observer) {
                // Takes a path, not bytes, so no Block is needed. The observer is passed as a
                // shared pointer, which allows the native side to hold it beyond this call.
                return self->UploadFileByBLB(srcID, eventName, fileName, filePath, observer);
              }),
              {arg("srcID"), arg("eventName"), arg("fileName"), arg("filePath"), arg("observer")}, Virtual)
      .method("UploadBinaryByBLB",
              member(+[](I* self, int32_t srcID, const std::string& eventName, const std::string& fileName,
                         ByteArray data, int64_t length, const std::shared_ptr<RVG::IRavelogObserver>& observer) {
                // The copy of the bytes ends with this statement, while the observer can be kept
                // on for the result. length has 64 bits here, not 32.
                return self->UploadBinaryByBLB(srcID, eventName, fileName, Block(data).get(), length, observer);
              }),
              {arg("srcID"), arg("eventName"), arg("fileName"), arg("data"), arg("length"), arg("observer")}, Virtual)
      .method("GetSessionID", &I::GetSessionID, {}, Virtual)
      .method("GetSDKVersion", &I::GetSDKVersion, {}, Virtual)
      .method("SetRouterAddress", &I::SetRouterAddress, {arg("isTest"), arg("url")}, Virtual)
      .method("ReportLogin", &I::ReportLogin, {arg("platform"), arg("openid")}, Virtual)
      .method("ReportLoginV2", &I::ReportLoginV2, {arg("platform"), arg("openid"), arg("dataInfo")}, Virtual)
      .method("GetStringDeviceInfo", &I::GetStringDeviceInfo, {arg("key")}, Virtual)
      .method("GetLongDeviceInfo", &I::GetLongDeviceInfo, {arg("key")}, Virtual)
      .method("GetBoolDeviceInfo", &I::GetBoolDeviceInfo, {arg("key")}, Virtual)
      .method("SetStringDeviceInfo", member(+[](I* self, const std::string& key, const std::string& value) {
                // First of three declarations under one name. The type of value in the lambda
                // decides which native overload is called; a bare pointer to an overloaded name
                // would not say which.
                return self->SetStringDeviceInfo(key, value);
              }),
              {arg("key"), arg("value")}, Virtual)
      .method("SetStringDeviceInfo", member(+[](I* self, const std::string& key, int64_t value) {
                // Whole numbers are carried with 64 bits, wider than the int32_t used for ids
                // elsewhere in this class.
                return self->SetStringDeviceInfo(key, value);
              }),
              {arg("key"), arg("value")}, Virtual)
      .method("SetStringDeviceInfo", member(+[](I* self, const std::string& key, bool value) {
                // Keeps true and false as a bool on the native side instead of letting them pass
                // as 1 and 0 through the number form.
                return self->SetStringDeviceInfo(key, value);
              }),
              {arg("key"), arg("value")}, Virtual)
      .method("SetUserAgentInfo", &I::SetUserAgentInfo, {arg("value")}, Virtual)
      .method("EnableDeviceInfoCollect", &I::EnableDeviceInfoCollect, {arg("key"), arg("enable")}, Virtual)
      .method("ReportEventV2", &I::ReportEventV2,
              {arg("srcID"), arg("eventName"), arg("eventInfo"), arg("hostID"), arg("devOpt")}, Virtual)
      .method("FlushCacheData", &I::FlushCacheData, {}, Virtual)
      .method("AgileReport", &I::AgileReport, {arg("agile")}, Virtual)
      .method("IsEventEmpty", &I::IsEventEmpty, {}, Virtual);
}
JASPEL_REFLECT(RVG::Ravelog) {
  // LibName is copied into a std::string for the constant. GetUploadFileResult is declared here
  // and not on IRavelog, so it belongs to the concrete class alone.
  return Class<RVG::Ravelog>()
      .noConstructor()
      .constant("LibName", std::string(RVG::Ravelog::LibName))
      .method("GetUploadFileResult", &RVG::Ravelog::GetUploadFileResult);
}

// ---- device adaptation ----

JASPEL_REFLECT(Nubrex::Kinesa::GameDataKey) {
  using E = Nubrex::Kinesa::GameDataKey;
  // The names are part of what scripts use and are kept letter for letter, SimplyfyTownRoles among
  // them. The value comes from the native enum, so the order of this list carries no meaning.
  return Class<E>() VALUE(OpenID) VALUE(MainVersion) VALUE(SubVersion) VALUE(TimeStamp) VALUE(Scene) VALUE(FPS)
      VALUE(FrameMiss) VALUE(FPSTarget) VALUE(PictureQuality) VALUE(EffectQuality) VALUE(Resolution) VALUE(RoleCount)
          VALUE(NetDelay) VALUE(Recording) VALUE(UrgentSignal) VALUE(ServerIP) VALUE(RoleStatus) VALUE(RenderFps)
              VALUE(SubScene) VALUE(ScenePlayerCount) VALUE(MapID) VALUE(EffectTransparent) VALUE(TownRolesCount)
                  VALUE(SimplyfyTownRoles) VALUE(ShowUIDetails) VALUE(PerfFirstMode) VALUE(ShowOverlapRoles)
                      VALUE(ViewScale) VALUE(ThreadInfo) VALUE(MultiChannel) VALUE(Dead) VALUE(SceneType)
                          VALUE(LoadTrunk) VALUE(BloomArea) VALUE(MTR) VALUE(KillReport) VALUE(GameUIArea)
                              VALUE(DebugLogEnable) VALUE(PlayerKey) VALUE(LightThreadTid) VALUE(HeavyThreadTid)
                                  VALUE(RoleOutline) VALUE(PictureStyle) VALUE(AntiAliasing) VALUE(ServerPort)
                                      VALUE(SocketType) VALUE(Shadow) VALUE(Vulkan) VALUE(Gyro) VALUE(HapticMode)
                                          VALUE(ThreadMatchRules) VALUE(ResourceUpdateProgress) VALUE(VoiceStatus)
                                              VALUE(TeamInfo) VALUE(RoomInfo) VALUE(ResourceUpdateDorrik)
                                                  VALUE(ResourceUpdateTitle) VALUE(ResourceUpdateIcon) VALUE(MotionInfo)
                                                      VALUE(VivoSuperResolution) VALUE(VivoFrameInterpolation)
                                                          VALUE(SocketFD) VALUE(ResetThreadTid);
}
JASPEL_REFLECT(Nubrex::Kinesa::HapticPlayerType) {
  using E = Nubrex::Kinesa::HapticPlayerType;
  return Class<E>() VALUE(StandardHapticPlayer) VALUE(IOSPatternPlayer) VALUE(RichTapPlayer)
      VALUE(AndroidPatternPlayer);
}
JASPEL_REFLECT(Nubrex::Kinesa::HapticSupportStatus) {
  using E = Nubrex::Kinesa::HapticSupportStatus;
  // Three outcomes and not a yes or no: a device in the black list is kept apart from one without
  // support.
  return Class<E>() VALUE(InBlackList) VALUE(NotSupport) VALUE(Support);
}
JASPEL_REFLECT(Nubrex::Kinesa::NetProtocolType) {
  using E = Nubrex::Kinesa::NetProtocolType;
  return Class<E>() VALUE(TCP) VALUE(UDP);
}
JASPEL_REFLECT(Nubrex::Kinesa::LocalIPType) {
  using E = Nubrex::Kinesa::LocalIPType;
  // Network kind and address family are combined in one value, so a script asks for exactly one of
  // four addresses through GetClientIp.
  return Class<E>() VALUE(CELLULAR_IPV4) VALUE(CELLULAR_IPV6) VALUE(WIFI_IPV4) VALUE(WIFI_IPV6);
}
JASPEL_REFLECT(Nubrex::Kinesa::RouterAccIpTuple) {
  using T = Nubrex::Kinesa::RouterAccIpTuple;
  using P = Nubrex::Kinesa::NetProtocolType;
  // The long constructor takes both ends of the connection; the short one leaves out clientIp and
  // clientPort. The two differ in argument count, five against three, which tells them apart for
  // scripts.
  return Class<T>()
      .ctor<std::string, int32_t, std::string, int32_t, P>(
          {arg("serverIp"), arg("serverPort"), arg("clientIp"), arg("clientPort"), arg("protocol")})
      .ctor<std::string, int32_t, P>({arg("serverIp"), arg("serverPort"), arg("protocol")})
      .field("serverIp", &T::serverIp)
      .field("serverPort", &T::serverPort)
      .field("clientIp", &T::clientIp)
      .field("clientPort", &T::clientPort)
      .field("protocol", &T::protocol);
}
JASPEL_REFLECT(Nubrex::Kinesa::GameDataMap) { return TextMapClass<Nubrex::Kinesa::GameDataMap>(); }
// Gives scripts a list type for the tuples, the same one that Tuples() below turns into host
// values.
JASPEL_REFLECT(TupleList) { return ListClass<TupleList>(); }

namespace {
using GameMap = std::shared_ptr<Nubrex::Kinesa::GameDataMap>;
using NullableMap = std::shared_ptr<Jaspel::NullableTextMap>;
// The host's tuples from a script's list; a slot without a tuple is refused (none would be written).
std::vector<Nubrex::Kinesa::RouterAccIpTuple> Tuples(const std::shared_ptr<TupleList>& list) {
  // Filled completely or not at all as far as the caller can see: an exception part way through
  // discards it.
  std::vector<Nubrex::Kinesa::RouterAccIpTuple> out;
  // A missing list counts as an empty one, not as an error.
  if (!list) return out;
  for (size_t i = 0; i < list->size(); ++i) {
    // Checked before the slot is read, since reading an empty shared pointer is undefined. For a
    // list of tuple, none, tuple the error names index 1. It leaves the function before the native
    // call is made, so the first tuple does not go through alone.
    if (!(*list)[i]) throw Jaspel::HostError("accTupleList holds no tuple at index " + std::to_string(i));
    // Copies the tuple itself and not the pointer, so later changes a script makes to its object
    // do not reach the host's list.
    out.push_back(*(*list)[i]);
  }
  return out;
}
}  // namespace

// Scripts supply an object with notifySystemInfo instead of constructing this type.
JASPEL_REFLECT(Nubrex::Kinesa::IKinesaCallback) { return Class<Nubrex::Kinesa::IKinesaCallback>().noConstructor(); }
JASPEL_REFLECT(Nubrex::Kinesa::KinesaHelper) {
  using H = Nubrex::Kinesa::KinesaHelper;
  using K = Nubrex::Kinesa::GameDataKey;
  using S = const std::string&;
  // UpdateGameInfo has eight forms under one name, told apart by argument types: the key may be
  // the enum, a number or a text, and the value a text, a number or a map. Maps are passed as raw
  // pointers, so a missing map arrives as null. The short haptic forms pass only the first
  // argument and leave loop, interval and amplitude to the native side.
  return Class<H>()
      .noConstructor()
      .constant("DefaultLoop", H::DefaultLoop)
      .constant("DefaultInterval", H::DefaultInterval)
      .constant("DefaultAmplitude", H::DefaultAmplitude)
      .method("GetVersionCode", &H::GetVersionCode)
      .method("GetVersionName", &H::GetVersionName)
      .method("EnableLog", &H::EnableLog, {arg("enable")})
      .method("EnableDebugMode", &H::EnableDebugMode)
      .method("Init", &H::Init)
      .method("RegisterCallback", &H::RegisterCallback, {arg("callback")})
      .method("UpdateGameFps", &H::UpdateGameFps, {arg("value")})
      .method("UpdateGameLatency", &H::UpdateGameLatency, {arg("value")})
      .method("UpdateGameInfo", +[](K k, S v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](int32_t k, S v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](int32_t k, int32_t v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](int32_t k, float v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](K k, int32_t v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](GameMap d) { H::UpdateGameInfo(d.get()); }, {arg("dict")})
      .method("UpdateGameInfo", +[](S k, S v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](S k, NullableMap d) { H::UpdateGameInfo(k, d.get()); }, {arg("key"), arg("dict")})
      .method("GetDataFromKinesa", &H::GetDataFromKinesa, {arg("key"), arg("value")})
      .method("CheckDeviceIsReal", &H::CheckDeviceIsReal)
      .method("GetCurrentThreadTid", &H::GetCurrentThreadTid)
      .method("GetOptCfgStr", &H::GetOptCfgStr)
      .method("ReportUserInfo", +[](NullableMap d) { H::ReportUserInfo(d.get()); }, {arg("dict")})
      .method("ReportAllFPSInMatch",
              +[](std::shared_ptr<Jaspel::FloatList> fps) {
                // The monitor gets its own copy of the list. No list and an empty list look the
                // same to it.
                H::ReportAllFPSInMatch(fps ? std::vector<float>(*fps) : std::vector<float>{});
              },
              {arg("fpsData")})
      .method("CheckHapticPlayerSupport", &H::CheckHapticPlayerSupport, {arg("playerType")})
      .method("CheckHapticAmplitudeSupport", &H::CheckHapticAmplitudeSupport)
      .method("SetCurrentHapticPlayerType", &H::SetCurrentHapticPlayerType, {arg("playerType")})
      .method("HapticPlay", +[](S j, int32_t l, int32_t i, int32_t a) { H::HapticPlay(j, l, i, a); },
              {arg("heJson"), arg("loop"), arg("interval"), arg("amplitude")})
      .method("HapticPlay", +[](S j) { H::HapticPlay(j); }, {arg("heJson")})
      .method("HapticPlayWithFile", +[](S f, int32_t l, int32_t i, int32_t a) { H::HapticPlayWithFile(f, l, i, a); },
              {arg("heFilePath"), arg("loop"), arg("interval"), arg("amplitude")})
      .method("HapticPlayWithFile", +[](S f) { H::HapticPlayWithFile(f); }, {arg("heFilePath")})
      .method("HapticStop", &H::HapticStop);
}
JASPEL_REFLECT(Nubrex::Kinesa::KinesaNetworkHelper) {
  using N = Nubrex::Kinesa::KinesaNetworkHelper;
  using List = std::shared_ptr<TupleList>;
  // The two methods that take tuples convert them through Tuples() first, so an empty slot raises
  // an error in the script before the native function runs.
  return Class<N>()
      .noConstructor()
      .method("GetClientIp", &N::GetClientIp, {arg("iPType")})
      .method("CheckRouterIsSupported", &N::CheckRouterIsSupported)
      .method("FreshRouterIpTuples", +[](List t) { N::FreshRouterIpTuples(Tuples(t)); }, {arg("accTupleList")})
      .method("ConvertIpTuples2Json", +[](List t) { return N::ConvertIpTuples2Json(Tuples(t)); }, {arg("accTupleList")})
      .method("ReleaseRouterIpTuples", &N::ReleaseRouterIpTuples)
      .method("UpdateGameLatency", &N::UpdateGameLatency, {arg("latency")})
      .method("FreshLatencyInMatchForRouter", &N::FreshLatencyInMatchForRouter, {arg("data")})
      .method("ReportAllLatencyInMatch", &N::ReportAllLatencyInMatch, {arg("data")});
}

// ---- performance monitor ----

JASPEL_REFLECT(Nubrex::Framon::FramonAgent::ApmInfoType) {
  using E = Nubrex::Framon::FramonAgent::ApmInfoType;
  // The script constants carry the native values, so a script can pass them straight to GetApmInfo
  // as type.
  return Class<E>() VALUE(Unknown) VALUE(Pss) VALUE(CurrentNow) VALUE(Voltage) VALUE(Status) VALUE(BatteryTemperature)
      VALUE(CpuTemperature) VALUE(IOSThermalState) VALUE(WifiFreqEnable5G) VALUE(Swap) VALUE(ManagedReserved)
          VALUE(CpuUsage);
}
JASPEL_REFLECT(Nubrex::Framon::FramonAgent::QualityType) {
  using E = Nubrex::Framon::FramonAgent::QualityType;
  return Class<E>() VALUE(kUserQuality) VALUE(kDefaultQuality);
}
JASPEL_REFLECT(Nubrex::Framon::FramonAgent::PostValueType) {
  using E = Nubrex::Framon::FramonAgent::PostValueType;
  // Each name spells out the number and kind of values, matching the one, two and three value
  // forms of PostValueI and PostValueF.
  return Class<E>() VALUE(kNone) VALUE(kInt) VALUE(kIntInt) VALUE(kIntIntInt) VALUE(kFloat) VALUE(kFloatFloat)
      VALUE(kFloatFloatFloat);
}
JASPEL_REFLECT(Nubrex::Framon::FramonAgent::DeviceInfoType) {
  using E = Nubrex::Framon::FramonAgent::DeviceInfoType;
  // These are the constants for the type argument of GetDeviceInfo further down.
  return Class<E>() VALUE(DEVICE_NONE) VALUE(OS_VERSION) VALUE(DISK_TYPE) VALUE(APP_ARCH) VALUE(DEVICE_ARCH)
      VALUE(GPU_VENDOR) VALUE(GPU_RENDERER) VALUE(GPU_VERSION) VALUE(CPU_NAME) VALUE(MAC_ADDRESS);
}

JASPEL_REFLECT(Nubrex::Framon::FramonAgent) {
  using A = Nubrex::Framon::FramonAgent;
  using S = const std::string&;
  using Str = std::string;
  // There are two ways to hear a notice. The SetOn... methods take one observer for each notice,
  // while the add_ and remove_ pairs keep a list of script functions in the ScriptHandlers
  // objects. PostValueF and PostValueI pick their overload by argument count: PostValueI with
  // category, key, 3, 4 and 20 has five arguments, so a is 3, b is 4 and frameIdx is 20. With
  // three values the last is d in C++, because c is the category, but scripts call it c.
  return Class<A>()
      .noConstructor()
      .constant("apmInfoByNativeMark", A::apmInfoByNativeMark)
      .constant("apmInfoCpuFreqIdx", A::apmInfoCpuFreqIdx)
      .constant("apmInfoMaxCpuFreqIdx", A::apmInfoMaxCpuFreqIdx)
      .method("InitContext", &A::InitContext, {arg("appId"), arg("debug"), arg("disable")})
      .method("PostEngineMetaInfo", &A::PostEngineMetaInfo)
      .method("GetSDKVersion", &A::GetSDKVersion)
      .method("SyncServerTime", &A::SyncServerTime, {arg("time")})
      .method("DisableDomCDNDomain", &A::DisableDomCDNDomain)
      .method("SetOpenId", &A::SetOpenId, {arg("openId")})
      .method("SetServerInfo", &A::SetServerInfo, {arg("zoneId"), arg("roomIp")})
      .method("BeginExtTag", &A::BeginExtTag, {arg("tagName")})
      .method("EndExtTag", &A::EndExtTag, {arg("tagName")})
      .method("BeginTag", &A::BeginTag, {arg("tagName")})
      .method("EndTag", &A::EndTag)
      .method("DetectInTimeout", &A::DetectInTimeout)
      .method("ScanWifiDetail", &A::ScanWifiDetail)
      .method("EnableTempovaStepEvent", &A::EnableTempovaStepEvent)
      .method("LinkLastStepEventSession", &A::LinkLastStepEventSession, {arg("category")})
      .method("MarkLevelLoadCompleted", &A::MarkLevelLoadCompleted)
      .method("SetServerUrl", &A::SetServerUrl, {arg("url")})
      .method("MarkStartUpFinish", &A::MarkStartUpFinish)
      .method("MarkLevelLoad", &A::MarkLevelLoad, {arg("sceneName")})
      .method("MarkLevelFin", &A::MarkLevelFin)
      .method("SetSceneQuality", &A::SetSceneQuality, {arg("sceneQuality")})
      .method("SetDefaultQuality", &A::SetDefaultQuality, {arg("sceneQuality")})
      .method("SetResourceVersion", &A::SetResourceVersion, {arg("version")})
      .method("PostStepEvent", &A::PostStepEvent,
              {arg("category"), arg("stepId"), arg("status"), arg("code"), arg("msg"), arg("extraKey"),
               arg("authorize"), arg("finish")})
      .method("PostFrame", &A::PostFrame)
      // The frame report calls it on the main thread, every frame.
      .method("SetPostFrameCallback",
              +[](Delegate<uint32_t()> callback) {
                // Refused here, in the script's own call. The wrapper below calls the delegate
                // without a check, so an empty one would otherwise fail only when a frame is
                // reported.
                if (!callback) throw Jaspel::ArgumentNullException("callback");
                // The lambda holds its own copy of the delegate, and the number the script returns
                // goes back to the monitor unchanged.
                A::SetPostFrameCallback([callback] { return callback(); });
              },
              {arg("callback")})
      .method("DefaultCallback", &A::DefaultCallback)
      .method("PostCpuTime", &A::PostCpuTime, {arg("x"), arg("y")})
      .method("SetAppPauseState", &A::SetAppPauseState, {arg("flag")})
      .method("GetPostCpuFlag", &A::GetPostCpuFlag)
      .method("GetPostGpuFlag", &A::GetPostGpuFlag)
      .method("InvokeCpuAffinity", &A::InvokeCpuAffinity)
      .method("IsInLevelState", &A::IsInLevelState)
      .method("SetTargetFramerate", &A::SetTargetFramerate, {arg("target")})
      .method("SetDeviceLevel", &A::SetDeviceLevel, {arg("deviceLevel")})
      .method("PostEvent", &A::PostEvent, {arg("key"), arg("value")})
      .method("PostCoordinates", &A::PostCoordinates,
              {arg("x"), arg("y"), arg("z"), arg("pitch"), arg("yaw"), arg("roll")})
      .method("BeginTupleWrap", &A::BeginTupleWrap, {arg("tupleName")})
      .method("EndTupleWrap", &A::EndTupleWrap)
      .method("PostValueF", +[](S c, S k, float a, uint32_t f) { A::PostValueF(c, k, a, f); },
              {arg("category"), arg("key"), arg("a"), arg("frameIdx")})
      .method("PostValueF", +[](S c, S k, float a, float b, uint32_t f) { A::PostValueF(c, k, a, b, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("frameIdx")})
      .method("PostValueF", +[](S c, S k, float a, float b, float d, uint32_t f) { A::PostValueF(c, k, a, b, d, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("c"), arg("frameIdx")})
      .method("PostValueI", +[](S c, S k, int32_t a, uint32_t f) { A::PostValueI(c, k, a, f); },
              {arg("category"), arg("key"), arg("a"), arg("frameIdx")})
      .method("PostValueI", +[](S c, S k, int32_t a, int32_t b, uint32_t f) { A::PostValueI(c, k, a, b, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("frameIdx")})
      .method("PostValueI",
              +[](S c, S k, int32_t a, int32_t b, int32_t d, uint32_t f) { A::PostValueI(c, k, a, b, d, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("c"), arg("frameIdx")})
      .method("PostValueS", &A::PostValueS, {arg("category"), arg("key"), arg("value"), arg("frameIdx")})
      .method("PostValueCoordinate", &A::PostValueCoordinate,
              {arg("category"), arg("key"), arg("x"), arg("y"), arg("z"), arg("pitch"), arg("yaw"), arg("roll"),
               arg("frameIdx")})
      .method("CheckPostValue", &A::CheckPostValue)
      .method("SetPostValueFullCallBack",
              +[](Delegate<void()> callback) {
                // Unlike the frame callback, an empty delegate is accepted. It replaces the
                // earlier callback with one that does nothing, which gives scripts a way to switch
                // it off.
                A::SetPostValueFullCallBack([callback] {
                  // The check is made at each call, because the native side holds a wrapper even
                  // when the script gave nothing.
                  if (callback) callback();
                });
              },
              {arg("callback")})
      .method("SetPostValueStrMaxLen", &A::SetPostValueStrMaxLen, {arg("length")})
      .method("SetPostValueQueueLength", &A::SetPostValueQueueLength, {arg("length")})
      .method("FlushTempovaData", &A::FlushTempovaData)
      .method("CheckDeviceClass", &A::CheckDeviceClass, {arg("domainName")})
      .method("CheckDeviceClassByString", &A::CheckDeviceClassByString, {arg("domainName"), arg("json")})
      // The answer comes on a worker thread; the script's handler gets it on the main thread.
      .method("CheckDeviceClassAsync",
              +[](const std::string& domainName, Jaspel::Delegate<void(int32_t)> handler) {
                // No list keeps this call. The lambda given to the query holds it, so it lives as
                // long as the query needs it.
                auto call = MainThreadCall<void(int32_t)>::Make(handler, false);
                // Without a handler nobody could receive the answer, so the query is not started
                // at all.
                if (!call) return;
                // Returns to the script at once. The device class comes later as a posted call, so
                // the handler does not run inside CheckDeviceClassAsync.
                A::CheckDeviceClassAsync(domainName, [call](int32_t deviceClass) { call->Post(deviceClass); });
              },
              {arg("domainName"), arg("handler")})
      .method("RegisterCallback", &A::RegisterCallback, {arg("callback")})
      .method("GetDiskStorageAvailableSizeInKiB", &A::GetDiskStorageAvailableSizeInKiB)
      .method("GetApmInfo", &A::GetApmInfo, {arg("type"), arg("useAPMCache")})
      .method("GetCpuFreq", &A::GetCpuFreq, {arg("core"), arg("useAPMCache")})
      .method("GetCpuMaxFreq", &A::GetCpuMaxFreq, {arg("core")})
      .method("GetSDKDefinedDeviceID", &A::GetSDKDefinedDeviceID)
      .method("SetMatchId", &A::SetMatchId, {arg("matchId")})
      .method("SetCustomizedDeviceID", &A::SetCustomizedDeviceID, {arg("deviceId")})
      .method("AddTraceThread", &A::AddTraceThread, {arg("threadName")})
      .method("RemoveTraceThread", &A::RemoveTraceThread, {arg("threadName")})
      .method("BeginExclude", &A::BeginExclude)
      .method("EndExclude", &A::EndExclude)
      .method("TraceRoute", &A::TraceRoute, {arg("ipAddress")})
      .method("DoPing", &A::DoPing, {arg("ipAddress")})
      .method("SendTcp", &A::SendTcp, {arg("ipAddress"), arg("port")})
      .method("SendUdp", &A::SendUdp, {arg("ipAddress"), arg("port")})
      .method("PostNetworkLatency", &A::PostNetworkLatency, {arg("mills"), arg("customParams"), arg("serverInfo")})
      .method("ReportEvent", &A::ReportEvent, {arg("eventName"), arg("eventList")})
      .method("addCustomParamsInGame", &A::addCustomParamsInGame, {arg("paramsList")})
      .method("addCustomParamsInStepEvent", &A::addCustomParamsInStepEvent, {arg("category"), arg("paramsList")})
      // The notices arrive as messages to the callback object, on the main thread.
      .method("SetOnMarkLevelLoadObserver",
              +[](Delegate<void(Str)> observer) {
                // Sets a single observer and not a list entry. The wrapper is installed even for
                // an empty delegate, so passing none silences the earlier observer.
                A::SetOnMarkLevelLoadObserver([observer](const Str& s) {
                  // Called directly, with no posting, because this notice already arrives on the
                  // main thread.
                  if (observer) observer(s);
                });
              },
              {arg("observer")})
      .method("SetOnSetQualityObserver",
              +[](Delegate<void(Str)> observer) {
                // Same pattern as the level load observer: the delegate is copied into the wrapper
                // and outlives this call.
                A::SetOnSetQualityObserver([observer](const Str& s) {
                  if (observer) observer(s);
                });
              },
              {arg("observer")})
      .method("SetOnLogObserver",
              +[](Delegate<void(int32_t, Str, Str)> observer) {
                // The log notice has three parts, a number and two texts, which are handed over in
                // the order the native side gives them.
                A::SetOnLogObserver([observer](int32_t code, const Str& msg, const Str& ext) {
                  // An empty delegate swallows the notice here; handlers added through
                  // add_sLogNotifyEvent are kept in a list of their own.
                  if (observer) observer(code, msg, ext);
                });
              },
              {arg("observer")})
      .method("add_sMarkLevelLoadNotifyEvent", +[](Delegate<void(Str)> h) { MarkLevelLoadHandlers().AddHandler(h); },
              {arg("value")})
      .method("remove_sMarkLevelLoadNotifyEvent",
              +[](Delegate<void(Str)> h) { MarkLevelLoadHandlers().RemoveHandler(h); }, {arg("value")})
      .method("add_sQualityNotifyEvent", +[](Delegate<void(Str)> h) { QualityHandlers().AddHandler(h); },
              {arg("value")})
      .method("remove_sQualityNotifyEvent", +[](Delegate<void(Str)> h) { QualityHandlers().RemoveHandler(h); },
              {arg("value")})
      .method("add_sLogNotifyEvent", +[](Delegate<void(int32_t, Str, Str)> h) { LogHandlers().AddHandler(h); },
              {arg("value")})
      .method("remove_sLogNotifyEvent", +[](Delegate<void(int32_t, Str, Str)> h) { LogHandlers().RemoveHandler(h); },
              {arg("value")})
      .method("add_sPostValueFullEvent", +[](Delegate<void()> h) { PostValueFullHandlers().AddHandler(h); },
              {arg("value")})
      .method("remove_sPostValueFullEvent", +[](Delegate<void()> h) { PostValueFullHandlers().RemoveHandler(h); },
              {arg("value")})
      .method("OnMarkLevelLoadNotify", &A::OnMarkLevelLoadNotify, {arg("sceneId")})
      .method("OnQualityNotify", &A::OnQualityNotify, {arg("quality")})
      .method("OnLogNotify", &A::OnLogNotify, {arg("errCode"), arg("errMsg"), arg("extMsg")})
      .method("UpdateGameInfo", +[](Nubrex::Kinesa::GameDataKey k, S v) { A::UpdateGameInfo(k, v); },
              {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](S k, S v) { A::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](GameMap d) { A::UpdateGameInfo(d.get()); }, {arg("dict")})
      .method("UpdateGameInfo", +[](Nubrex::Kinesa::GameDataKey k, int32_t v) { A::UpdateGameInfo(k, v); },
              {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](S k, NullableMap d) { A::UpdateGameInfo(k, d.get()); }, {arg("key"), arg("dict")})
      .method("GetOptCfgStr", &A::GetOptCfgStr)
      .method("GetDataFromKinesa", &A::GetDataFromKinesa, {arg("key"), arg("value")})
      .method("CheckDeviceIsReal", &A::CheckDeviceIsReal)
      .method("ReportUserInfo", +[](NullableMap d) { A::ReportUserInfo(d.get()); }, {arg("dict")})
      .method("GetCurrentThreadTid", &A::GetCurrentThreadTid)
      .method("SetAppVersion", &A::SetAppVersion, {arg("appVersion")})
      .method("SetStrategyById", &A::SetStrategyById, {arg("id"), arg("value")})
      .method("MarkMainFunctionExecute", &A::MarkMainFunctionExecute, {arg("mainFunctionId")})
      .method("EnableRegularlyDumpThreadBacktrace", &A::EnableRegularlyDumpThreadBacktrace, {arg("enable")})
      .method("SetRegularlyDumpThreadBacktraceInterval", &A::SetRegularlyDumpThreadBacktraceInterval, {arg("interval")})
      .method("EnableCheckJankByPostFrameTime", &A::EnableCheckJankByPostFrameTime, {arg("enable")})
      .method("SetCheckJankByPostFrameTimeThresholdAndPrecision", &A::SetCheckJankByPostFrameTimeThresholdAndPrecision,
              {arg("threshold"), arg("precision")})
      .method("LinkLastSession", &A::LinkLastSession, {arg("link")})
      .method("InitStepEventContext", &A::InitStepEventContext)
      .method("ReleaseStepEventContext", &A::ReleaseStepEventContext)
      .method("EnablePcPostFrame", &A::EnablePcPostFrame)
      .method("DisablePcPostFrame", &A::DisablePcPostFrame)
      .method("GetDeviceInfo", &A::GetDeviceInfo, {arg("type")})
      .method("GetDeviceRamInMb", &A::GetDeviceRamInMb);
}

// ---- performance-sight bridge ----

JASPEL_REFLECT(Glimvar::Tempova::StrategyId) {
  using E = Glimvar::Tempova::StrategyId;
  // kCpuInfoEnbale is the native spelling and so the script's too. The Enable and Interval entries
  // name the same settings as the fields of Strategy below, for setting one value by id.
  return Class<E>() VALUE(kProcessInfoEnable) VALUE(kGpuInfoEnable) VALUE(kCpuInfoEnbale) VALUE(kMemInfoEnable)
      VALUE(kGraphicsInfoEnable) VALUE(kProcessInfoInterval) VALUE(kGpuInfoInterval) VALUE(kCpuInfoInterval)
          VALUE(kMemInfoInterval) VALUE(kPcMainSwitch) VALUE(kPcETWEnable);
}
JASPEL_REFLECT(Glimvar::Tempova::TempovaBridge::PostValueType) {
  using E = Glimvar::Tempova::TempovaBridge::PostValueType;
  // Has the same names as the monitor agent's enum but is a type of its own, so its values come
  // from the bridge's definition.
  return Class<E>() VALUE(kNone) VALUE(kInt) VALUE(kIntInt) VALUE(kIntIntInt) VALUE(kFloat) VALUE(kFloatFloat)
      VALUE(kFloatFloatFloat);
}
JASPEL_REFLECT(Glimvar::Tempova::Strategy) {
  using T = Glimvar::Tempova::Strategy;
  // Declared as a struct with an empty constructor: a script creates it, fills in the fields and
  // passes the whole to SetStrategy. cpu_info_enbale is spelled as the native field is.
  return Class<T>()
      .ctor<>()
      .field("process_info_enable", &T::process_info_enable)
      .field("gpu_info_enable", &T::gpu_info_enable)
      .field("cpu_info_enbale", &T::cpu_info_enbale)
      .field("mem_info_enable", &T::mem_info_enable)
      .field("graphics_info_enable", &T::graphics_info_enable)
      .field("process_info_interval", &T::process_info_interval)
      .field("gpu_info_interval", &T::gpu_info_interval)
      .field("cpu_info_interval", &T::cpu_info_interval)
      .field("mem_info_interval", &T::mem_info_interval);
}
JASPEL_REFLECT(Glimvar::Tempova::TempovaBridge) {
  using B = Glimvar::Tempova::TempovaBridge;
  using S = const std::string&;
  // Several methods share their names with the monitor agent, but the signatures are not the same:
  // PostFrame takes a delta time and a frame index here and nothing there. The frame-indexed
  // overloads do match, again with d in C++ standing for the script's c.
  return Class<B>()
      .noConstructor()
      .method("InitContext", &B::InitContext, {arg("appId"), arg("debug")})
      .method("CheckDCLSByString", &B::CheckDCLSByString, {arg("config"), arg("json")})
      .method("CheckDCLSByZob", &B::CheckDCLSByZob, {arg("config"), arg("path")})
      .method("ISKVMsgQueueFull", &B::ISKVMsgQueueFull)
      .method("GetDeviceInfo", &B::GetDeviceInfo, {arg("type")})
      .method("GetDeviceRamInMb", &B::GetDeviceRamInMb)
      .method("MarkLevelLoad", &B::MarkLevelLoad, {arg("sceneId")})
      .method("MarkLevelLoadCompleted", &B::MarkLevelLoadCompleted)
      .method("MarkLevelFin", &B::MarkLevelFin)
      .method("SetOpenId", &B::SetOpenId, {arg("openId")})
      .method("SetAppVersion", &B::SetAppVersion, {arg("appVersion")})
      .method("SetQuality", &B::SetQuality, {arg("quality")})
      .method("SetDefinedDeviceClass", &B::SetDefinedDeviceClass, {arg("deviceClass")})
      .method("SetVersionName", &B::SetVersionName, {arg("versionName")})
      .method("SetStrategy", &B::SetStrategy, {arg("strategy")})
      .method("SetStrategyById", &B::SetStrategyById, {arg("id"), arg("value")})
      .method("SetServerUrl", &B::SetServerUrl, {arg("url")})
      .method("BeginTupleWrap", &B::BeginTupleWrap, {arg("tupleName")})
      .method("EndTupleWrap", &B::EndTupleWrap)
      .method("PostValueF", +[](S c, S k, float a, uint32_t f) { B::PostValueF(c, k, a, f); },
              {arg("category"), arg("key"), arg("a"), arg("frameIdx")})
      .method("PostValueF", +[](S c, S k, float a, float b, uint32_t f) { B::PostValueF(c, k, a, b, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("frameIdx")})
      .method("PostValueF", +[](S c, S k, float a, float b, float d, uint32_t f) { B::PostValueF(c, k, a, b, d, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("c"), arg("frameIdx")})
      .method("PostValueI", +[](S c, S k, int32_t a, uint32_t f) { B::PostValueI(c, k, a, f); },
              {arg("category"), arg("key"), arg("a"), arg("frameIdx")})
      .method("PostValueI", +[](S c, S k, int32_t a, int32_t b, uint32_t f) { B::PostValueI(c, k, a, b, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("frameIdx")})
      .method("PostValueI",
              +[](S c, S k, int32_t a, int32_t b, int32_t d, uint32_t f) { B::PostValueI(c, k, a, b, d, f); },
              {arg("category"), arg("key"), arg("a"), arg("b"), arg("c"), arg("frameIdx")})
      .method("PostValueS", &B::PostValueS, {arg("category"), arg("key"), arg("value"), arg("frameIdx")})
      .method("PostEvent", &B::PostEvent, {arg("key"), arg("value")})
      .method("PostFrame", &B::PostFrame, {arg("delta_time"), arg("frameIdx")})
      .method("PostNetworkLatency", &B::PostNetworkLatency, {arg("latency"), arg("customValue"), arg("serverInfo")})
      .method("PostStepEvent", &B::PostStepEvent,
              {arg("category"), arg("step_id"), arg("status"), arg("code"), arg("msg"), arg("ext_defined_key"),
               arg("authorize"), arg("finish")})
      .method("LinkLastSession", &B::LinkLastSession, {arg("link")})
      .method("BeginTag", &B::BeginTag, {arg("tag_name")})
      .method("EndTag", &B::EndTag)
      .method("BeginExtTag", &B::BeginExtTag, {arg("tag_name")})
      .method("EndExtTag", &B::EndExtTag, {arg("tag_name")})
      .method("BeginExclude", &B::BeginExclude)
      .method("EndExclude", &B::EndExclude)
      .method("SetMatchId", &B::SetMatchId, {arg("matchId")})
      .method("SetTargetFrameRate", &B::SetTargetFrameRate, {arg("target")})
      .method("SetPostValueStrMaxLen", &B::SetPostValueStrMaxLen, {arg("length")})
      .method("SetResourceVersion", &B::SetResourceVersion, {arg("version")})
      .method("SetDeviceInfoInitSuccessCallBack",
              +[](Delegate<void()> callback) {
                // The wrapper keeps its own copy of the delegate, since device information can
                // become ready after this call has returned.
                B::SetDeviceInfoInitSuccessCallBack([callback] {
                  // A script that passed nothing is skipped here, so clearing the callback needs
                  // no separate method.
                  if (callback) callback();
                });
              },
              {arg("callback")})
      .method("SetDefaultQuality", &B::SetDefaultQuality, {arg("quality")});
}
#undef VALUE
