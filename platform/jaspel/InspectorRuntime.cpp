// The inspector's console side in the engine: bounded evaluations, the console lines kept for a debugger that
// comes later, syntax checks and heap figures.
//
// An evaluation is bounded through the engine's interrupt: while one runs, a thread of its own asks the engine to
// interrupt every few milliseconds, and the interrupt callback ends the evaluation (uncatchably) once its timeout
// has passed, the debugger asked to terminate it or the debugger left. The callback reads what the debugger sent
// (nothing else can while the evaluation holds the main thread) and keeps it for the agent. It never ends the
// agent's own code: only debuggee code stops.
#include "platform/jaspel/InspectorRuntime.h"

#include <js/Array.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/Interrupt.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <atomic>

#include "platform/jaspel/HeapAccount.h"
#include "platform/jaspel/InspectorServer.h"
#include "platform/jaspel/Internal.h"

namespace cp::jaspel {

namespace {

using namespace std::chrono_literals;

constexpr auto kInterruptEvery = 20ms;
constexpr size_t kConsoleLines = 1000;
constexpr size_t kConsoleBytes = 1 << 20;
constexpr size_t kConsoleLineBytes = 16 << 10;

InspectorRuntime* gArmed = nullptr;  // the runtime whose evaluation runs (main thread only)
bool gInterruptAdded = false;

// The value of a message's "method" member, read without a JSON parser: enough to spot one command.
std::string MethodOf(const std::string& message) {
  size_t at = message.find("\"method\"");
  if (at == std::string::npos) return "";
  at += 8;
  while (at < message.size() &&
         (message[at] == ' ' || message[at] == '\t' || message[at] == '\n' || message[at] == '\r'))
    ++at;
  if (at >= message.size() || message[at] != ':') return "";
  ++at;
  while (at < message.size() &&
         (message[at] == ' ' || message[at] == '\t' || message[at] == '\n' || message[at] == '\r'))
    ++at;
  if (at >= message.size() || message[at] != '"') return "";
  size_t end = message.find('"', at + 1);
  return end == std::string::npos ? "" : message.substr(at + 1, end - at - 1);
}

// Cut at a character boundary.
void Truncate(std::string& text, size_t max) {
  if (text.size() <= max) return;
  size_t at = max;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80) --at;
  text.resize(at);
  text += "…";
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

InspectorRuntime::InspectorRuntime(InspectorServer& server) : server_(server) {}

InspectorRuntime::~InspectorRuntime() {
  if (gArmed == this) gArmed = nullptr;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

InspectorRuntime* InspectorRuntime::Of(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return static_cast<InspectorRuntime*>(js::GetFunctionNativeReserved(&args.callee(), 0).toPrivate());
}

bool InspectorRuntime::DefineNatives(JSContext* cx, JS::HandleObject natives, JS::HandleObject agentGlobal) {
  struct Native {
    const char* name;
    JSNative fn;
  };
  static const Native kNatives[] = {{"armEval", NativeArm},
                                    {"disarmEval", NativeDisarm},
                                    {"compile", NativeCompile},
                                    {"consoleEntries", NativeConsoleEntries},
                                    {"discardConsole", NativeDiscardConsole},
                                    {"heapUsage", NativeHeapUsage},
                                    {"setWaiting", NativeSetWaiting},
                                    {"refuseHostCalls", NativeRefuseHostCalls}};
  for (const Native& n : kNatives) {
    JSFunction* fn = js::DefineFunctionWithReserved(cx, natives, n.name, n.fn, 1, 0);
    if (!fn) return false;
    js::SetFunctionNativeReserved(JS_GetFunctionObject(fn), 0, JS::PrivateValue(this));
  }
  if (!JS_InitReflectParse(cx, agentGlobal)) return false;  // Reflect.parse, for the console's declarations
  agentRealm_ = JS::GetObjectRealmOrNull(agentGlobal);
  cx_ = cx;
  if (!gInterruptAdded) {
    if (!JS_AddInterruptCallback(cx, OnInterrupt)) return false;
    gInterruptAdded = true;
  }
  return true;
}

// armEval(timeoutMs): an evaluation starts; 0 or none is no timeout.
bool InspectorRuntime::NativeArm(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  InspectorRuntime* self = Of(cx, argc, vp);
  double ms = 0;
  if (args.get(0).isNumber()) ms = args.get(0).toNumber();
  self->reason_.clear();
  self->hasDeadline_ = ms > 0 && ms < 1e9;
  if (self->hasDeadline_)
    self->deadline_ =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double, std::milli>(ms));
  gArmed = self;
  self->runningWhilePaused_ = self->pausedQuery_ && self->pausedQuery_(self->pausedSelf_);
  if (self->runningWhilePaused_) DebuggerEvaluationRuns(true);
  {
    std::lock_guard lock(self->mutex_);
    self->armed_ = true;
    if (!self->thread_.joinable()) self->thread_ = std::thread([self] { self->Watch(); });
  }
  self->wake_.notify_all();
  args.rval().setUndefined();
  return true;
}

// disarmEval() -> why the evaluation was stopped: "timeout", "terminate", "detached", "host" or "".
bool InspectorRuntime::NativeDisarm(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  InspectorRuntime* self = Of(cx, argc, vp);
  {
    std::lock_guard lock(self->mutex_);
    self->armed_ = false;
  }
  if (gArmed == self) gArmed = nullptr;
  std::string reason = std::move(self->reason_);
  self->reason_.clear();
  if (reason.empty() && HostStopPending()) {
    reason = "host";
    // Paused, the host's stop holds for the paused script too: its caller reports it as the host's.
    if (self->runningWhilePaused_)
      self->hostStop_ = true;
    else
      TakeStopped();
  }
  if (self->runningWhilePaused_) DebuggerEvaluationRuns(false);
  self->runningWhilePaused_ = false;
  JSString* text = JS_NewStringCopyN(cx, reason.data(), reason.size());
  if (!text) return false;
  args.rval().setString(text);
  return true;
}

bool InspectorRuntime::OnInterrupt(JSContext* cx) {
  InspectorRuntime* self = gArmed;
  return !self || self->Check(cx);
}

bool InspectorRuntime::Check(JSContext* cx) {
  if (JS::GetCurrentRealmOrNull(cx) == agentRealm_) return true;  // the agent's own code: the next interrupt decides
  if (reason_.empty()) {
    server_.Poll();
    for (std::string& message : server_.TakeMessages()) {
      if (MethodOf(message) == "Runtime.terminateExecution") reason_ = "terminate";
      held_.push_back(std::move(message));
    }
    if (reason_.empty() && !server_.Connected()) reason_ = "detached";
    if (reason_.empty() && hasDeadline_ && std::chrono::steady_clock::now() >= deadline_) reason_ = "timeout";
  }
  return reason_.empty();
}

void InspectorRuntime::Watch() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (!armed_) {
      wake_.wait(lock, [this] { return quit_ || armed_; });
      continue;
    }
    wake_.wait_for(lock, kInterruptEvery, [this] { return quit_ || !armed_; });
    if (armed_ && !quit_) JS_RequestInterruptCallback(cx_);
  }
}

std::deque<std::string> InspectorRuntime::TakeHeld() { return std::exchange(held_, {}); }

bool InspectorRuntime::TakeHostStop() { return std::exchange(hostStop_, false); }

void InspectorRuntime::ConsoleMessage(int level, std::string text) {
  Truncate(text, kConsoleLineBytes);
  consoleBytes_ += text.size();
  console_.push_back({level, std::move(text), WallMs()});
  while (!console_.empty() && (console_.size() > kConsoleLines || consoleBytes_ > kConsoleBytes)) {
    consoleBytes_ -= console_.front().text.size();
    console_.pop_front();
  }
}

// consoleEntries() -> [[level, text, time], ...], oldest first.
bool InspectorRuntime::NativeConsoleEntries(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  InspectorRuntime* self = Of(cx, argc, vp);
  JS::RootedObject list(cx, JS::NewArrayObject(cx, self->console_.size()));
  if (!list) return false;
  uint32_t i = 0;
  for (const Line& line : self->console_) {
    JS::RootedObject entry(cx, JS::NewArrayObject(cx, 3));
    JS::RootedString text(cx, NewStringUtf8(cx, line.text.data(), line.text.size()));
    if (!entry || !text || !JS_SetElement(cx, entry, 0, line.level) || !JS_SetElement(cx, entry, 1, text) ||
        !JS_SetElement(cx, entry, 2, line.time) || !JS_SetElement(cx, list, i++, entry))
      return false;
  }
  args.rval().setObject(*list);
  return true;
}

bool InspectorRuntime::NativeDiscardConsole(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  InspectorRuntime* self = Of(cx, argc, vp);
  self->console_.clear();
  self->consoleBytes_ = 0;
  args.rval().setUndefined();
  return true;
}

// compile(text, url) -> undefined when `text` is a script, else the SyntaxError. Nothing runs.
bool InspectorRuntime::NativeCompile(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JS::RootedString code(cx, JS::ToString(cx, args.get(0)));
  JS::RootedString url(cx, JS::ToString(cx, args.get(1)));
  std::string text, name;
  if (!code || !url || !AppendUtf8(cx, code, text) || !AppendUtf8(cx, url, name)) return false;
  JS::CompileOptions opts(cx);
  opts.setFileAndLine(name.c_str(), 1);
  JS::SourceText<mozilla::Utf8Unit> src;
  if (!src.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed)) return false;
  if (JS::Compile(cx, opts, src)) {
    args.rval().setUndefined();
    return true;
  }
  JS::RootedValue error(cx);
  if (!JS_GetPendingException(cx, &error)) return false;  // out of memory: not the text's fault
  JS_ClearPendingException(cx);
  args.rval().set(error);
  return true;
}

// heapUsage() -> [used, total] bytes of the script heap.
bool InspectorRuntime::NativeHeapUsage(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  const double beside = static_cast<double>(heap::MallocBytes());
  const double used = static_cast<double>(JS_GetGCParameter(cx, JSGC_BYTES)) + beside;
  const double total = static_cast<double>(JS_GetGCParameter(cx, JSGC_TOTAL_CHUNKS)) * (1 << 20) + beside;
  JS::RootedObject pair(cx, JS::NewArrayObject(cx, 2));
  if (!pair || !JS_SetElement(cx, pair, 0, used) || !JS_SetElement(cx, pair, 1, std::max(used, total))) return false;
  args.rval().setObject(*pair);
  return true;
}

bool InspectorRuntime::NativeSetWaiting(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  Of(cx, argc, vp)->waiting_ = JS::ToBoolean(args.get(0));
  args.rval().setUndefined();
  return true;
}

// refuseHostCalls(on) -> whether a host function was refused since it was switched on.
bool InspectorRuntime::NativeRefuseHostCalls(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  const bool on = JS::ToBoolean(args.get(0));
  RefuseHostCalls(on);
  args.rval().setBoolean(on ? (TakeHostCallRefused(), false) : TakeHostCallRefused());
  return true;
}

}  // namespace cp::jaspel
