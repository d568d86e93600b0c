// Calls across the jaspel boundary, each as a ratio to the raw engine call measured in the same run:
// JS -> host (plain call, method with an identity-cache hit, string in and out) against a bare native
// function, and host -> JS through push/invoke against a bare JS::Call.
#include <cstdio>
#include <cstring>

#include "bench/Ratios.h"
#include "platform/jaspel/Internal.h"
#include "platform/jaspel/jaspel.h"

namespace {

constexpr int kLoop = 1000;  // calls per JS loop run

JaspelIsolate* gEngine = nullptr;
int32_t gClass = -1;

bool RawNumber(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNumber(args.get(0).isNumber() ? args.get(0).toNumber() + 1 : 0);
  return true;
}

void HostNumber(JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
  ReturnNumber(e, info, GetNumberFromValue(e, GetArgumentValue(info, 0), false) + 1);
}

void HostSelf(JaspelIsolate* e, JaspelCallInfo* info, intptr_t self, int32_t, int64_t) {
  ReturnObject(e, info, gClass, self);
}

void HostEcho(JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
  int32_t n = 0;
  const char* s = GetStringFromValue(e, GetArgumentValue(info, 0), &n, false);
  ReturnString(e, info, s, n);
}

void HostObject(JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) { ReturnObject(e, info, gClass, 2); }

JaspelFunction* Compile(const char* code) {
  JaspelResult* r = Eval(gEngine, code, static_cast<int32_t>(std::strlen(code)), "bench.js");
  if (!r) {
    std::fprintf(stderr, "bench script failed: %s\n", GetLastExceptionInfo(gEngine, nullptr));
    std::abort();
  }
  JaspelFunction* f = GetFunctionFromResult(r);
  ResetResult(r);
  return f;
}

void Setup() {
  if (gEngine) return;
  gEngine = CreateJSEngine();
  gClass = _RegisterClass(gEngine, -1, "Thing", nullptr, nullptr, 0);
  RegisterFunction(gEngine, gClass, "self", false, HostSelf, 0);
  SetGlobalFunction(gEngine, "hostNumber", HostNumber, 0);
  SetGlobalFunction(gEngine, "hostEcho", HostEcho, 0);
  SetGlobalFunction(gEngine, "hostObject", HostObject, 0);
  JSContext* cx = cp::jaspel::Cx();
  JSAutoRealm ar(cx, gEngine->global);
  JS_DefineFunction(cx, gEngine->global, "rawNumber", RawNumber, 1, 0);
}

// Runs `loop` (a JS function looping kLoop times) once per benchmark iteration.
void RunLoop(benchmark::State& state, const char* code) {
  Setup();
  JaspelFunction* loop = Compile(code);
  for (auto _ : state) {
    JaspelResult* r = InvokeJSFunction(loop, true);
    benchmark::DoNotOptimize(GetNumberFromResult(r));
  }
  state.SetItemsProcessed(state.iterations() * kLoop);
  ReleaseJSFunction(gEngine, loop);
  LogicTick(gEngine);
}

void RawNativeCall(benchmark::State& state) {
  RunLoop(state, "(() => { let s = 0; for (let i = 0; i < 1000; i++) s += rawNumber(i); return s; })");
}

void JaspelCall(benchmark::State& state) {
  RunLoop(state, "(() => { let s = 0; for (let i = 0; i < 1000; i++) s += hostNumber(i); return s; })");
}

void JaspelMethod(benchmark::State& state) {
  RunLoop(state,
          "(() => { const o = hostObject(); let s = 0;"
          " for (let i = 0; i < 1000; i++) s += o.self() === o ? 1 : 0; return s; })");
}

void JaspelString(benchmark::State& state) {
  RunLoop(state,
          "(() => { const t = 'card-' + 'name'; let s = 0;"
          " for (let i = 0; i < 1000; i++) s += hostEcho(t).length; return s; })");
}

void RawJsCall(benchmark::State& state) {
  Setup();
  JaspelFunction* f = Compile("((x) => x + 1)");
  JSContext* cx = cp::jaspel::Cx();
  JSAutoRealm ar(cx, gEngine->global);
  JS::RootedValue callee(cx, JS::ObjectValue(*f->function));
  double i = 0;
  for (auto _ : state) {
    JS::RootedValue arg(cx, JS::NumberValue(++i)), rval(cx);
    JS::Call(cx, JS::UndefinedHandleValue, callee, JS::HandleValueArray(arg), &rval);
    benchmark::DoNotOptimize(rval.toNumber());
  }
  ReleaseJSFunction(gEngine, f);
}

void HostToJsCall(benchmark::State& state) {
  Setup();
  JaspelFunction* f = Compile("((x) => x + 1)");
  double i = 0;
  for (auto _ : state) {
    PushNumberForJSFunction(f, ++i);
    JaspelResult* r = InvokeJSFunction(f, true);
    benchmark::DoNotOptimize(GetNumberFromResult(r));
  }
  ReleaseJSFunction(gEngine, f);
}

}  // namespace

BENCHMARK(RawNativeCall);
BENCHMARK(JaspelCall);
BENCHMARK(JaspelMethod);
BENCHMARK(JaspelString);
BENCHMARK(RawJsCall);
BENCHMARK(HostToJsCall);

int main(int argc, char** argv) {
  bench::Collector collector;
  bench::RunAll(argc, argv, collector);

  auto& ns = collector.ns;
  const char* loops[] = {"RawNativeCall", "JaspelCall", "JaspelMethod", "JaspelString"};
  for (const char* name : loops)
    if (ns.count(name)) std::printf("%s %.1f ns per call\n", name, ns[name] / kLoop);
  for (const char* name : {"RawJsCall", "HostToJsCall"})
    if (ns.count(name)) std::printf("%s %.1f ns per call\n", name, ns[name]);
  collector.Ratio("jaspel_call", "JaspelCall", "RawNativeCall");
  collector.Ratio("jaspel_method", "JaspelMethod", "RawNativeCall");
  collector.Ratio("jaspel_string", "JaspelString", "RawNativeCall");
  collector.Ratio("host_to_js_call", "HostToJsCall", "RawJsCall");
  return 0;
}
