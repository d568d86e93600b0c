/*
 * Implements the parts of the account bridge shared by its modules: event subscription lists,
 * masked logging, native entry lookup and one-time start. A native result enters a handler such as
 * OnInitRet, which goes through Deliver to log the JSON, build a record and offer it to the
 * event's subscribers; main-only ones are posted when the caller is on another thread and come
 * back through RunPosted. Subscription lists are immutable and replaced by atomic swap, so
 * changing one takes no lock of this code; the mutex here guards only the registry of module
 * events. Script subscriptions also carry the environment they were made in and are dropped once
 * it is gone.
 */
#include "account/PravikBase.h"

#include <mutex>

#include "account/PravikCrash.h"
#include "account/PravikMessageCenter.h"
#include "account/PravikNative.h"
#include "account/PravikRedact.h"
#include "core/services/EnvGeneration.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/StackTrace.h"
#include "platform/secrets/Secrets.h"

namespace Nubrex::Pravik {

using cp::engine::EngineLog;

// ---- module events ------------------------------------------------------------------------------------------

namespace {
struct KeptEvents {
  std::mutex mu;
  std::vector<std::function<void()>> empties;
};
KeptEvents& Events() {
  // Allocated once on first use and left alive, so code running during process exit can still lock
  // the mutex.
  static auto* kept = new KeptEvents;  // never destroyed, as the events themselves
  return *kept;
}
}  // namespace

void KeepEvent(std::function<void()> empty) {
  std::lock_guard lock(Events().mu);
  Events().empties.push_back(std::move(empty));
}

void ForgetSubscribers() {
  // The callbacks are copied under the lock and run after it is released: the mutex is not
  // recursive, so a callback that led back to KeepEvent would otherwise deadlock.
  std::vector<std::function<void()>> empties;
  {
    std::lock_guard lock(Events().mu);
    empties = Events().empties;
  }
  for (auto& empty : empties) empty();
}

// ---- event subscriptions ------------------------------------------------------------------------------------

EventSubscriptions::EventSubscriptions() : list_(std::make_shared<const List>()) {}
EventSubscriptions::~EventSubscriptions() = default;

bool EventSubscriptions::HasSubscriber() const { return !list_.load()->empty(); }
std::shared_ptr<const EventSubscriptions::List> EventSubscriptions::Snapshot() const { return list_.load(); }

// Copy, edit, swap. When another thread has replaced the list meanwhile, the exchange fails, loads
// the newer list into `cur`, and the edit runs again on a fresh copy. So `edit` may run several
// times and must not consume its captures. Returning false from it leaves the published list
// untouched.
template <class F>
void EventSubscriptions::Change(F&& edit) {
  auto cur = list_.load();
  for (;;) {
    auto next = std::make_shared<List>(*cur);
    if (!edit(*next)) return;
    if (list_.compare_exchange_weak(cur, std::shared_ptr<const List>(std::move(next)))) return;
  }
}

void EventSubscriptions::Append(std::shared_ptr<const void> target, bool mainOnly, bool script) {
  if (!target) return;
  // The environment is captured once, before the retry loop, so a retry cannot bind the
  // subscription to a different one.
  Subscription s{std::move(target), mainOnly, script ? ScriptEnv::Current() : nullptr};
  Change([&](List& l) {
    // Copied, not moved, because a retry needs `s` intact.
    l.push_back(s);
    return true;
  });
}

void EventSubscriptions::Remove(const std::shared_ptr<const void>& target) {
  if (!target) return;
  Change([&](List& l) {
    // Searches from the back, comparing target pointers: removing A from [A, B, A] matches index 2
    // and leaves [A, B]. The test precedes the decrement, so the unsigned index ends cleanly at 0,
    // also for an empty list.
    for (auto i = l.size(); i-- > 0;)
      if (l[i].target == target) {
        l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    return false;
  });
}

void EventSubscriptions::Set(std::shared_ptr<const void> target) {
  auto next = std::make_shared<List>();
  if (target) next->push_back({std::move(target), false, nullptr});
  // A plain store is enough since the old content does not matter. A Change running at the same
  // time fails its exchange and redoes its edit on this list.
  list_.store(std::shared_ptr<const List>(std::move(next)));
}

void EventSubscriptions::DropDead() {
  Change([](List& l) {
    const auto before = l.size();
    // Subscriptions without an environment are kept. The size comparison below avoids publishing
    // an identical list when nothing was erased.
    std::erase_if(l, [](const Subscription& s) { return s.env && !s.env->Alive(); });
    return l.size() != before;
  });
}

// Turns a subscriber's exception into a return value, so the loop in Offer can go on to the next
// subscriber.
std::exception_ptr EventSubscriptions::Call(const Subscription& s, const char* failurePrefix, const void* args,
                                            Run run) {
  try {
    run(args, s.target.get());
    return nullptr;
  } catch (const std::exception& e) {
    LogSubscriberFailure(failurePrefix, e.what());
    return std::current_exception();
  } catch (...) {
    LogSubscriberFailure(failurePrefix, "unknown error");
    return std::current_exception();
  }
}

std::exception_ptr EventSubscriptions::Offer(const char* failurePrefix, const void* args, Run run, Post post) {
  std::exception_ptr first;
  bool dead = false;
  for (const auto& s : *Snapshot()) {
    // This test comes before the environment check because environments may be consulted on the
    // main thread only; for a posted subscription, RunPosted does that check later.
    if (s.mainOnly && !OnMainThread()) {
      post(*this, s, failurePrefix, args);
      continue;
    }
    if (s.env && !s.env->Alive()) {
      // Only noted here; the removal waits until the loop is over and is then done once, however
      // many were dead.
      dead = true;
      continue;
    }
    // A later failure is logged by Call but does not replace the first. Failures of posted
    // subscribers are not part of the result.
    if (auto e = Call(s, failurePrefix, args, run); e && !first) first = e;
  }
  if (dead) DropDead();
  return first;
}

void EventSubscriptions::RunPosted(const Subscription& s, const char* failurePrefix, const void* args, Run run) {
  // Checked at run time because the environment may have gone between posting and this frame.
  if (s.env && !s.env->Alive()) {
    DropDead();
    return;
  }
  (void)Call(s, failurePrefix, args, run);
}

// ---- secrets ------------------------------------------------------------------------------------------------

std::string Shown(std::string_view text) { return cp::secrets::MaskJson(text); }
std::string Shown(const std::optional<std::string>& text) { return text ? Shown(*text) : std::string(); }

bool OnMainThread() { return cp::engine::Engine::Get().IsMainThread(); }
void PostToMain(std::function<void()> fn) { cp::engine::Engine::Get().Post(std::move(fn)); }

// ---- log ----------------------------------------------------------------------------------------------------

void PravikLog::Log(std::string_view text) {
  // The level is tested first, so a suppressed line costs no masking or string building.
  if (level.load() <= Level::Log) EngineLog::Info(std::string(header) + cp::secrets::Mask(text));
}
void PravikLog::LogWarning(std::string_view text) {
  if (level.load() <= Level::Warning) EngineLog::Warning(std::string(header) + cp::secrets::Mask(text));
}
void PravikLog::LogError(std::string_view text) {
  if (level.load() <= Level::Error) EngineLog::Error(std::string(header) + cp::secrets::Mask(text));
}
void PravikLog::FullLog(std::string_view text) {
  try {
    // Masked as a whole before cutting, since a secret split across two pieces might not be
    // recognised in either.
    const std::string clear = cp::secrets::Mask(text);
    std::string_view rest(clear);
    while (!rest.empty()) {
      // 512 characters: code points, so a piece never splits one.
      std::size_t n = 0, chars = 0;
      // Each round takes one lead byte plus its UTF-8 continuation bytes (10xxxxxx). For 600
      // two-byte characters the first piece is 512 characters, 1024 bytes, and the second 88
      // characters, 176 bytes.
      while (n < rest.size() && chars < 512) {
        ++n;
        while (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) ++n;
        ++chars;
      }
      EngineLog::Info(std::string(header) + std::string(rest.substr(0, n)));
      rest.remove_prefix(n);
    }
  } catch (const std::exception& e) {
    EngineLog::Warning(e.what());
  }
}

std::string FailureText(std::string_view head, const char* message) {
  return std::string(head) + "\n" + (message ? message : "") + "\n" + cp::engine::CurrentStackTrace(1);
}

void LogResult(std::string_view logText, const Text& json) {
  if (PravikLog::GetLevel() > PravikLog::Level::Log) return;  // spare the parse when nothing is written
  PravikLog::Log(std::string(logText) + Shown(json));
}

void LogSubscriberFailure(const char* prefix, const char* message) {
  PravikLog::LogError(std::string(prefix) + (message ? message : "") + "\n" + cp::engine::CurrentStackTrace(1));
}

std::string NameOf(PravikMethodNameID id) {
  // The cases are generated from the id list, so a new id needs no change here, and two ids with
  // the same value would not compile. 112 gives "PRAVIK_LOGIN_LOGIN"; 122 is not in the list and
  // gives "122".
  switch (id) {
#define PRAVIK_ID_CASE(NAME, VALUE) \
  case PravikMethodNameID::NAME:    \
    return #NAME;
    PRAVIK_METHOD_IDS(PRAVIK_ID_CASE)
#undef PRAVIK_ID_CASE
  }
  return std::to_string(static_cast<int32_t>(id));
}

// ---- records ------------------------------------------------------------------------------------------------

const JsonFields& PravikBaseRet::MappedFields() {
  using R = PravikBaseRet;
  // The JSON keys "ret" and "msg" fill the third-party pair, not RetCode and RetMsg, which have
  // their own keys.
  static const JsonFields f = {
      Field(&R::MethodNameId, "MethodNameId", "methodNameID"),
      Field(&R::RetCode, "RetCode", "retCode"),
      Field(&R::RetMsg, "RetMsg", "retMsg"),
      Field(&R::ThirdCode, "ThirdCode", "ret"),
      Field(&R::ThirdMsg, "ThirdMsg", "msg"),
      Field(&R::ExtraJson, "ExtraJson", "extraJson"),
  };
  return f;
}

// ---- native module ------------------------------------------------------------------------------------------

void* native::Find(const char* entry) {
  int32_t moduleMissing = 0;
  void* p = PravikModule_Find(Pravik::LibName, entry, &moduleMissing);
  // Tested before the pointer, so a missing module is not reported as a missing entry point.
  if (moduleMissing) throw NativeEntryMissing(std::string("Unable to load native module '") + Pravik::LibName + "'");
  if (!p)
    throw NativeEntryMissing(std::string("Unable to find an entry point named '") + entry + "' in '" + Pravik::LibName +
                             "'");
  return p;
}

// ---- Pravik -------------------------------------------------------------------------------------------------

PravikRetEvent<PravikBaseRet>& Pravik::InitRetEvent() {
  // Kept also registers the event on first access, which is how ForgetSubscribers reaches it.
  static auto* e = Kept(new PravikRetEvent<PravikBaseRet>);  // never destroyed: native threads may read it at exit
  return *e;
}

void Pravik::Init() {
  // The exchange lets exactly one caller through, even when several threads call at once.
  if (initialized.exchange(true)) return;
  // Set ahead of the other start steps so that their log lines obey it. isDebug is read only here,
  // so changing it after the first Init does not alter the level.
  PravikLog::SetLevel(isDebug.load() ? PravikLog::Level::Log : PravikLog::Level::Error);
  PravikMessageCenter::Instance()->Init();
  PravikCrash::InitCrash();
  PravikLog::Log("Pravik initialed !");
}

void Pravik::OnInitRet(const Text& json) {
  // The `false` makes a missing subscriber an ordinary log line instead of an error. A
  // subscriber's failure is logged and not passed on to the caller.
  Deliver("OnInitRet json= ", json, InitRetEvent(), "No callback for InitRetEvent !", false, "OnInitRet failed\uFF1A");
}

// ---- script subscriptions -----------------------------------------------------------------------------------

namespace {
class GenerationEnv final : public ScriptEnv {
 public:
  bool Alive() const override { return generation_.Alive(); }

 private:
  // Captured when the object is constructed, so each subscription remembers the generation current
  // at that moment.
  VozIrarozari::EnvGeneration generation_ = VozIrarozari::EnvGeneration::Current();
};
}  // namespace

std::shared_ptr<const ScriptEnv> ScriptEnv::Current() { return std::make_shared<GenerationEnv>(); }

}  // namespace Nubrex::Pravik
