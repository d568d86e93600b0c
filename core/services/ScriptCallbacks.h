#pragma once
// Script callbacks that native code calls from its own threads, where no script may run. A MainThreadCall keeps
// the script's function (rooted) with the environment it came from; each call, from any thread, is queued to the
// main thread and delivered at the next queue step, while that environment is still the live one. Once it is
// gone the function is let go and later calls are dropped: nothing is called into a gone environment. The
// function itself is only ever released on the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/binding/Delegate.h"
#include "core/binding/JSObject.h"
#include "core/binding/Translate.h"
#include "core/services/EnvGeneration.h"

namespace VozIrarozari {

namespace detail {
bool OnMainThread();
void PostToMain(std::function<void()> fn);
// Runs `fn` when the live environment is disposed (main thread).
void WhenEnvDisposed(std::function<void()> fn);
// Runs the evaluated getter text in the object's environment and reads the result as a delegate getter.
template <class D>
D ReadMethod(const std::shared_ptr<Jaspel::JSObject>& object, const std::string& name);
}  // namespace detail

template <class Sig>
class MainThreadCall;

template <class R, class... A>
class MainThreadCall<R(A...)> {
 public:
  using Fn = Jaspel::Delegate<R(A...)>;
  // The result of each delivered call, on the main thread (the value-returning forms keep it).
  using ResultSink = std::function<void(const std::conditional_t<std::is_void_v<R>, bool, R>&)>;

  // On the main thread, from a script: an empty function gives an empty call. A lasting subscription is let go
  // as its environment is disposed; a one-shot call (`lasting` false) only when it is next delivered.
  static std::shared_ptr<MainThreadCall> Make(Fn fn, bool lasting = true) {
    if (!fn) return nullptr;
    auto call = std::shared_ptr<MainThreadCall>(new MainThreadCall(std::move(fn)));
    if (lasting)
      detail::WhenEnvDisposed([weak = std::weak_ptr<State>(call->state_)] {
        if (auto s = weak.lock()) Drop(*s);
      });
    return call;
  }
  ~MainThreadCall() {
    // The last holder may be a native thread: the function goes back to the main thread to be released.
    if (detail::OnMainThread()) return;
    detail::PostToMain([state = std::move(state_)] { state->fn = nullptr; });
  }
  MainThreadCall(const MainThreadCall&) = delete;
  MainThreadCall& operator=(const MainThreadCall&) = delete;

  // Any thread: queued for the main thread; the script's failure is logged by its environment, not rethrown.
  void Post(A... args, ResultSink sink = nullptr) const {
    detail::PostToMain([state = state_, sink = std::move(sink), tuple = std::make_tuple(std::move(args)...)] {
      std::apply([&](const A&... a) { Deliver(*state, sink, a...); }, tuple);
    });
  }
  // Main thread: calls now, when the environment lives; false when it was dropped.
  bool CallNow(const A&... args, const ResultSink& sink = nullptr) const { return Deliver(*state_, sink, args...); }
  // Main thread: whether the function is still kept.
  bool Alive() const { return state_->fn && state_->env.Alive(); }
  // Whether this call wraps that function (main thread).
  bool Wraps(const Fn& fn) const { return state_->fn == fn; }
  // Main thread: run once when the function is let go because its environment is gone.
  void OnDropped(std::function<void()> fn) const { state_->onDropped = std::move(fn); }

 private:
  struct State {
    Fn fn;
    EnvGeneration env = EnvGeneration::Current();
    std::function<void()> onDropped;
  };
  static void Drop(State& s) {
    if (!s.fn) return;
    s.fn = nullptr;
    if (auto dropped = std::move(s.onDropped)) {
      s.onDropped = nullptr;
      try {
        dropped();
      } catch (...) {
        // letting go never fails the caller
      }
    }
  }
  explicit MainThreadCall(Fn fn) : state_(std::make_shared<State>()) { state_->fn = std::move(fn); }

  static bool Deliver(State& s, const ResultSink& sink, const A&... args) {
    if (!s.fn) return false;
    if (!s.env.Alive()) {
      Drop(s);
      return false;
    }
    try {
      if constexpr (std::is_void_v<R>) {
        s.fn(args...);
      } else {
        R r = s.fn(args...);
        if (sink) sink(r);
      }
    } catch (...) {
      // the environment has logged the script's error; the native caller never sees it
    }
    return true;
  }

  std::shared_ptr<State> state_;
};

// The method `name` of a script object, bound to the object, as a delegate of type D (main thread). An object
// without a function under that name is refused: "<interface> needs a method <name>".
template <class D>
D ScriptMethod(const std::shared_ptr<Jaspel::JSObject>& object, const std::string& interfaceName,
               const std::string& name) {
  if (!object) throw Jaspel::ArgumentNullException("callback");
  D d = detail::ReadMethod<D>(object, name);
  if (!d) throw std::invalid_argument(interfaceName + " needs a method " + name);
  return d;
}

namespace detail {
inline constexpr char kMethodGetter[] =
    "(o, n) => { const f = o[n]; return typeof f === 'function' ? f.bind(o) : null; }";
inline constexpr char kTextGetter[] = "(o, n) => { const v = o[n]; return v == null ? '' : String(v); }";

// Evaluates `getter`, a script function of (object, name), in the object's environment and calls it.
template <class T>
T ReadWith(const std::shared_ptr<Jaspel::JSObject>& object, std::string_view getter, const std::string& name) {
  auto env = object->Env();
  if (!env || env->IsDisposed()) throw Jaspel::InvalidOperationException("JsEnv had disposed!");
  using Getter = Jaspel::Delegate<T(std::shared_ptr<Jaspel::JSObject>, std::string)>;
  JaspelResult* result = ::Eval(env->Isolate(), getter.data(), static_cast<int32_t>(getter.size()), "script-member");
  if (!result) {
    int32_t len = 0;
    const char* text = GetLastExceptionInfo(env->Isolate(), &len);
    throw Jaspel::JsException(text ? std::string(text, static_cast<size_t>(len)) : std::string("script error"));
  }
  struct Reset {
    JaspelResult* r;
    ~Reset() { ResetResult(r); }
  } reset{result};
  Getter read = Jaspel::Translate<Getter>::template Get<Jaspel::ResultReader>(*env, result, false);
  return read ? read(object, name) : T();
}

template <class D>
D ReadMethod(const std::shared_ptr<Jaspel::JSObject>& object, const std::string& name) {
  return ReadWith<D>(object, kMethodGetter, name);
}
}  // namespace detail

// A property of a script object as text: "" for null or undefined, else the script's String() of it.
inline std::string ScriptText(const std::shared_ptr<Jaspel::JSObject>& object, const std::string& name) {
  if (!object) throw Jaspel::ArgumentNullException("object");
  return detail::ReadWith<std::string>(object, detail::kTextGetter, name);
}

}  // namespace VozIrarozari
