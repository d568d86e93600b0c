// The inspector's evaluations as a console needs them: a bound on how long one runs (its timeout, a debugger's
// terminateExecution, the debugger leaving), the console lines logged before a debugger came, and what the agent's
// runtime part (InspectorRuntime.cpp) asks of the engine.
#pragma once

#include <js/TypeDecls.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace cp::jaspel {

class InspectorServer;

// The agent's runtime part: a function of the agent's internals, run in the debugger global (InspectorRuntime.cpp).
std::string_view InspectorRuntimeSource();

// Inspector.cpp: the engine runs again for the debugger while a script stands paused (true), or stands still again.
void DebuggerEvaluationRuns(bool running);

class InspectorRuntime {
 public:
  explicit InspectorRuntime(InspectorServer& server);
  ~InspectorRuntime();
  InspectorRuntime(const InspectorRuntime&) = delete;
  InspectorRuntime& operator=(const InspectorRuntime&) = delete;

  // Defines the runtime natives on `natives` (the agent's `__inspector`); `agentGlobal` is the debugger global.
  bool DefineNatives(JSContext* cx, JS::HandleObject natives, JS::HandleObject agentGlobal);
  void SetPausedQuery(bool (*paused)(void*), void* self) {
    pausedQuery_ = paused;
    pausedSelf_ = self;
  }

  std::deque<std::string> TakeHeld();  // messages read while an evaluation ran, to dispatch first
  bool TakeHostStop();                 // the host stopped an evaluation made while paused: the paused script ends too
  bool Waiting() const { return waiting_; }  // replies wait for promises to settle: poll the agent
  void ConsoleMessage(int level, std::string text);

 private:
  static bool NativeArm(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeDisarm(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeCompile(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeConsoleEntries(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeDiscardConsole(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeHeapUsage(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeSetWaiting(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool NativeRefuseHostCalls(JSContext* cx, unsigned argc, JS::Value* vp);
  static bool OnInterrupt(JSContext* cx);
  static InspectorRuntime* Of(JSContext* cx, unsigned argc, JS::Value* vp);

  bool Check(JSContext* cx);  // the interrupt's verdict on the armed evaluation
  void Watch();               // the thread that interrupts the engine while an evaluation runs

  struct Line {
    int level;
    std::string text;
    double time;
  };

  InspectorServer& server_;
  JS::Realm* agentRealm_ = nullptr;
  bool (*pausedQuery_)(void*) = nullptr;
  void* pausedSelf_ = nullptr;
  std::deque<std::string> held_;
  std::deque<Line> console_;
  size_t consoleBytes_ = 0;
  bool waiting_ = false;
  bool hostStop_ = false;
  bool runningWhilePaused_ = false;
  std::string reason_;  // why the armed evaluation was stopped; empty while it may go on
  std::chrono::steady_clock::time_point deadline_{};
  bool hasDeadline_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool armed_ = false;  // under mutex_ for the watching thread
  bool quit_ = false;
  JSContext* cx_ = nullptr;
  std::thread thread_;
};

}  // namespace cp::jaspel
