// The inspector: a debugging protocol server per engine, over the engine's Debugger API.
//
// A debugger global of its own compartment runs the protocol agent (InspectorAgent.cpp); it sees the engine's
// global only as a debuggee. The agent reaches the network through four natives on `__inspector`: send(text),
// pauseLoop() (the nested message loop while a script is paused; false when the host stops the script),
// leavePause(), ready() (the debugger asked to run), log(text) and urlOf(debugPath) (the URL the resolver gave).
// Incoming messages reach the agent's dispatch(text).
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/Debug.h>
#include <js/Interrupt.h>
#include <js/SourceText.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <unordered_map>

#include "platform/jaspel/Inspector.h"
#include "platform/jaspel/InspectorRuntime.h"
#include "platform/jaspel/InspectorServer.h"
#include "platform/jaspel/Internal.h"

namespace cp::jaspel {

class Inspector {
 public:
  Inspector(JaspelIsolate* engine, std::string targetId) : engine_(engine), server_(std::move(targetId), "cardplexa") {
    runtime_.SetPausedQuery([](void* self) { return static_cast<Inspector*>(self)->Paused(); }, this);
  }
  ~Inspector();

  bool Start(int32_t port);
  bool Tick();
  bool Paused() const { return pauseDepth_ > 0; }
  InspectorRuntime& Runtime() { return runtime_; }

 private:
  static bool NativeSend(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativePauseLoop(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeLeavePause(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeReady(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeLog(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeUrlOf(JSContext* cx, unsigned argc, JS::Value* vp);
  static Inspector* Of(const JS::CallArgs& args);

  bool MakeAgent();
  void Pump();  // hands what arrived to the agent, and tells it when its debugger left
  void CallAgent(const char* name, const std::string* text);

  JaspelIsolate* engine_;
  InspectorServer server_;
  InspectorRuntime runtime_{server_};
  JS::PersistentRootedObject global_{Cx()}, agent_{Cx()};
  bool ready_ = false;
  bool paused_ = false;
  int pauseDepth_ = 0;
};

namespace {

JaspelPauseCallback gPauseCallback = nullptr;
int gPausedScripts = 0;  // of every engine: the callback hears only the outermost pause

// Never destroyed: the engines still alive at exit are destroyed by the library's own exit handler, later.
std::unordered_map<JaspelIsolate*, std::unique_ptr<Inspector>>& Inspectors() {
  static auto* map = new std::unordered_map<JaspelIsolate*, std::unique_ptr<Inspector>>;
  return *map;
}

const JSClassOps kDebuggerGlobalOps = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, JS_GlobalObjectTraceHook};
const JSClass kDebuggerGlobalClass = {
    "JaspelInspectorGlobal", JSCLASS_GLOBAL_FLAGS, &kDebuggerGlobalOps, nullptr, nullptr, nullptr};

// An id a web page cannot guess: the WebSocket path is the target's only name.
std::string NewTargetId() {
  std::random_device rd;
  std::uniform_int_distribution<int> hex(0, 15);
  std::string id;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    id += "0123456789abcdef"[hex(rd)];
  }
  return id;
}

}  // namespace

void DebuggerEvaluationRuns(bool running) {
  if (gPausedScripts > 0 && gPauseCallback) gPauseCallback(!running);
}

void InspectorConsoleMessage(JaspelIsolate* e, int level, const std::string& text) {
  auto& all = Inspectors();
  if (auto it = all.find(e); it != all.end()) it->second->Runtime().ConsoleMessage(level, text);
}

Inspector* Inspector::Of(const JS::CallArgs& args) {
  return static_cast<Inspector*>(js::GetFunctionNativeReserved(&args.callee(), 0).toPrivate());
}

bool Inspector::NativeSend(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedString text(cx, JS::ToString(cx, args.get(0)));
  std::string out;
  if (!text || !AppendUtf8(cx, text, out)) return false;
  Of(args)->server_.Send(std::move(out));
  args.rval().setUndefined();
  return true;
}

bool Inspector::NativePauseLoop(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Inspector* self = Of(args);
  bool goOn = true;
  self->paused_ = true;
  ++self->pauseDepth_;
  if (gPausedScripts++ == 0 && gPauseCallback) gPauseCallback(true);
  while (self->paused_ && self->server_.Connected()) {
    self->server_.RunFor(std::chrono::milliseconds(50));
    self->Pump();
    // The host may want the script stopped (the run is ending): a paused script is a running one to it.
    if (self->paused_ && (!JS_CheckForInterrupt(cx) || self->runtime_.TakeHostStop())) {
      goOn = false;
      break;
    }
  }
  self->Pump();  // a debugger that left while paused is told to the agent before the script goes on
  --self->pauseDepth_;
  self->paused_ = false;
  if (--gPausedScripts == 0 && gPauseCallback) gPauseCallback(false);
  args.rval().setBoolean(goOn);
  return true;
}

bool Inspector::NativeLeavePause(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Of(args)->paused_ = false;
  args.rval().setUndefined();
  return true;
}

bool Inspector::NativeReady(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Of(args)->ready_ = true;
  args.rval().setUndefined();
  return true;
}

bool Inspector::NativeLog(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedString text(cx, JS::ToString(cx, args.get(0)));
  std::string out;
  if (!text || !AppendUtf8(cx, text, out)) return false;
  Log(LogLevel::Warning, "inspector: " + out);
  args.rval().setUndefined();
  return true;
}

// The agent's runtime part, as `__runtime` in the debugger global: the agent hands it its internals.
static bool DefineAgentRuntime(JSContext* cx, JS::HandleObject global) {
  std::string_view text = InspectorRuntimeSource();
  JS::CompileOptions opts(cx);
  opts.setFileAndLine("jaspel-inspector-runtime.js", 1);
  JS::SourceText<mozilla::Utf8Unit> src;
  JS::RootedValue runtime(cx);
  return src.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed) &&
         JS::Evaluate(cx, opts, src, &runtime) && JS_DefineProperty(cx, global, "__runtime", runtime, 0);
}

// The URL the resolver gave for the script of a debug path; "" when it gave none.
bool Inspector::NativeUrlOf(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedString text(cx, JS::ToString(cx, args.get(0)));
  std::string path;
  if (!text || !AppendUtf8(cx, text, path)) return false;
  const auto& urls = Of(args)->engine_->scriptUrls;
  auto it = urls.find(path);
  JSString* url = it == urls.end() ? JS_GetEmptyString(cx) : NewStringUtf8(cx, it->second.data(), it->second.size());
  if (!url) return false;
  args.rval().setString(url);
  return true;
}

bool Inspector::MakeAgent() {
  JSContext* cx = Cx();
  JS::RealmOptions options;  // a compartment of its own: the Debugger refuses a debuggee of its own compartment
  options.creationOptions().setNewCompartmentAndZone();
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kDebuggerGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!global) return false;
  JSAutoRealm ar(cx, global);
  if (!JS::InitRealmStandardClasses(cx) || !JS_DefineDebuggerObject(cx, global)) return false;
  JS::RootedObject natives(cx, JS_NewPlainObject(cx));
  if (!natives) return false;
  struct Native {
    const char* name;
    JSNative fn;
  };
  static const Native kNatives[] = {
      {"send", NativeSend}, {"pauseLoop", NativePauseLoop}, {"leavePause", NativeLeavePause}, {"ready", NativeReady},
      {"log", NativeLog},   {"urlOf", NativeUrlOf}};
  for (const Native& n : kNatives) {
    JSFunction* fn = js::DefineFunctionWithReserved(cx, natives, n.name, n.fn, 1, 0);
    if (!fn) return false;
    js::SetFunctionNativeReserved(JS_GetFunctionObject(fn), 0, JS::PrivateValue(this));
  }
  if (!runtime_.DefineNatives(cx, natives, global)) return false;
  if (!JS_DefineProperty(cx, global, "__inspector", natives, 0)) return false;
  // The engine's global, as the debugger compartment sees it.
  JS::RootedObject debuggee(cx, engine_->global);
  if (!JS_WrapObject(cx, &debuggee) || !JS_DefineProperty(cx, global, "__debuggee", debuggee, 0)) return false;
  if (!DefineAgentRuntime(cx, global)) return false;
  std::string_view text = InspectorAgentSource();
  JS::CompileOptions opts(cx);
  opts.setFileAndLine("jaspel-inspector-agent.js", 1);
  JS::SourceText<mozilla::Utf8Unit> src;
  JS::RootedValue agent(cx);
  if (!src.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed) || !JS::Evaluate(cx, opts, src, &agent) ||
      !agent.isObject())
    return false;
  global_ = global;
  agent_ = &agent.toObject();
  JS::RootedValue protocol(cx);
  std::string described;
  if (!JS_CallFunctionName(cx, agent_, "protocol", JS::HandleValueArray::empty(), &protocol) || !protocol.isString())
    return false;
  JS::RootedString protocolText(cx, protocol.toString());
  if (!AppendUtf8(cx, protocolText, described)) return false;
  server_.SetProtocol(std::move(described));
  return true;
}

bool Inspector::Start(int32_t port) {
  if (port < 0 || port > 65535) {
    Log(LogLevel::Error, "CreateInspector: port " + std::to_string(port) + " is out of range");
    return false;
  }
  if (!MakeAgent()) {
    Log(LogLevel::Error, "CreateInspector: the protocol agent could not start: " + TakeException(Cx()));
    return false;
  }
  std::string error;
  if (!server_.Listen(static_cast<uint16_t>(port), error)) {
    Log(LogLevel::Error, "CreateInspector: cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error);
    return false;
  }
  Log(LogLevel::Info, "inspector listening on ws://127.0.0.1:" + std::to_string(server_.Port()) +
                          " (targets at http://127.0.0.1:" + std::to_string(server_.Port()) + "/json/list)");
  return true;
}

void Inspector::CallAgent(const char* name, const std::string* text) {
  JSContext* cx = Cx();
  JSAutoRealm ar(cx, global_);
  JS::RootedValue arg(cx);
  if (text) {
    JSString* str = NewStringUtf8(cx, text->data(), text->size());
    if (!str) {
      JS_ClearPendingException(cx);
      return;
    }
    arg.setString(str);
  }
  JS::RootedValue rval(cx);
  JS::RootedValueArray<1> args(cx);
  args[0].set(arg);
  if (!JS_CallFunctionName(cx, agent_, name, args, &rval)) Log(LogLevel::Error, "inspector: " + TakeException(cx));
}

void Inspector::Pump() {
  for (const std::string& message : runtime_.TakeHeld()) CallAgent("dispatch", &message);
  for (const std::string& message : server_.TakeMessages()) CallAgent("dispatch", &message);
  if (runtime_.Waiting()) CallAgent("poll", nullptr);
  if (server_.TakeSessionEnded()) {
    ready_ = false;
    CallAgent("detach", nullptr);
  }
}

bool Inspector::Tick() {
  server_.Poll();
  Pump();
  server_.Poll();  // what the agent answered goes out now, not a frame later
  return ready_ && server_.Connected();
}

Inspector::~Inspector() {
  if (agent_ && pauseDepth_ == 0) CallAgent("detach", nullptr);
}

}  // namespace cp::jaspel

using namespace cp::jaspel;

extern "C" {

bool CreateInspector(JaspelIsolate* e, int32_t port) {
  if (!e || !Cx()) return false;
  auto& all = Inspectors();
  if (all.count(e)) {
    Log(LogLevel::Error, "CreateInspector: this engine already has an inspector");
    return false;
  }
  try {
    auto inspector = std::make_unique<Inspector>(e, NewTargetId());
    if (!inspector->Start(port)) return false;
    all.emplace(e, std::move(inspector));
    return true;
  } catch (const std::exception& ex) {
    Log(LogLevel::Error, std::string("CreateInspector: ") + ex.what());
  } catch (...) {
    Log(LogLevel::Error, "CreateInspector: unknown failure");
  }
  return false;
}

bool InspectorTick(JaspelIsolate* e) {
  auto& all = Inspectors();
  auto it = all.find(e);
  if (it == all.end()) return false;
  try {
    return it->second->Tick();
  } catch (const std::exception& ex) {
    Log(LogLevel::Error, std::string("InspectorTick: ") + ex.what());
  } catch (...) {
    Log(LogLevel::Error, "InspectorTick: unknown failure");
  }
  return false;
}

void SetPauseCallback(JaspelPauseCallback callback) { gPauseCallback = callback; }

void DestroyInspector(JaspelIsolate* e) {
  auto& all = Inspectors();
  auto it = all.find(e);
  if (it == all.end()) return;
  if (it->second->Paused()) {
    Log(LogLevel::Error, "DestroyInspector: refused while a script is paused in the debugger");
    return;
  }
  auto inspector = std::move(it->second);
  all.erase(it);
}

void SetScriptUrl(JaspelIsolate* e, const char* path, int32_t pathLen, const char* url, int32_t urlLen) {
  if (!e || !path || pathLen < 0 || !url || urlLen < 0) return;
  e->scriptUrls[std::string(path, static_cast<size_t>(pathLen))].assign(url, static_cast<size_t>(urlLen));
}

}  // extern "C"
