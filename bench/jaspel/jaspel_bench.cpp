// Calls across the jaspel boundary, each as a ratio to the raw engine call measured in the same run:
// JS -> host (plain call, method with an identity-cache hit, string in and out) against a bare native function
// (the `_fair` figures: against a bare native method returning `this`, and a bare native converting the same
// string), and host -> JS through push/invoke against a bare JS::Call.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/Ratios.h"
#include "platform/jaspel/Internal.h"
#include "platform/jaspel/jaspel.h"
#include "platform/jaspel/jaspel_inline.h"

namespace {

constexpr int kLoop = 1000;  // calls per JS loop run

JaspelIsolate* gEngine = nullptr;
int32_t gClass = -1;

bool RawNumber(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNumber(args.get(0).isNumber() ? args.get(0).toNumber() + 1 : 0);
  return true;
}

bool RawSelf(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().set(args.thisv());
  return true;
}

// The text to UTF-8 and back, with the library's own converters.
bool RawEcho(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  static std::string text;
  text.clear();
  if (!args.get(0).isString()) {
    args.rval().setNull();
    return true;
  }
  JS::RootedString in(cx, args[0].toString());
  if (!cp::jaspel::AppendUtf8(cx, in, text)) return false;
  JSString* out = cp::jaspel::NewStringUtf8(cx, text.data(), text.size());
  if (!out) return false;
  args.rval().setString(out);
  return true;
}

// The host side as a host writes it: the inline readers and writers where they serve.
void HostNumber(JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
  JaspelReturnNumber(info, JaspelNumberOf(e, JaspelArgument(info, 0)) + 1);
}

void HostSelf(JaspelIsolate* e, JaspelCallInfo* info, intptr_t self, int32_t, int64_t) {
  JaspelReturnObject(e, info, gClass, self);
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
  {
    JSAutoRealm ar(cx, gEngine->global);
    JS_DefineFunction(cx, gEngine->global, "rawNumber", RawNumber, 1, 0);
    JS_DefineFunction(cx, gEngine->global, "rawSelf", RawSelf, 0, 0);
    JS_DefineFunction(cx, gEngine->global, "rawEcho", RawEcho, 1, 0);
  }
  // The raw method sits on a prototype, as a host class's members do.
  ReleaseJSFunction(gEngine, Compile("globalThis.rawThing = Object.create({ self: rawSelf }); (() => 0)"));
}

// A body whose step runs `code` (a JS function looping kLoop times), compiled once.
void AddLoop(const char* name, const char* code) {
  bench::Add(name, [code] {
    Setup();
    return [loop = Compile(code)] {
      JaspelResult* r = InvokeJSFunction(loop, true);
      benchmark::DoNotOptimize(GetNumberFromResult(r));
    };
  });
}

void Register() {
  AddLoop("RawNativeCall", "(() => { let s = 0; for (let i = 0; i < 1000; i++) s += rawNumber(i); return s; })");
  AddLoop("JaspelCall", "(() => { let s = 0; for (let i = 0; i < 1000; i++) s += hostNumber(i); return s; })");
  AddLoop("RawMethod",
          "(() => { const o = rawThing; let s = 0;"
          " for (let i = 0; i < 1000; i++) s += o.self() === o ? 1 : 0; return s; })");
  AddLoop("JaspelMethod",
          "(() => { const o = hostObject(); let s = 0;"
          " for (let i = 0; i < 1000; i++) s += o.self() === o ? 1 : 0; return s; })");
  AddLoop("RawString",
          "(() => { const t = 'card-' + 'name'; let s = 0;"
          " for (let i = 0; i < 1000; i++) s += rawEcho(t).length; return s; })");
  AddLoop("JaspelString",
          "(() => { const t = 'card-' + 'name'; let s = 0;"
          " for (let i = 0; i < 1000; i++) s += hostEcho(t).length; return s; })");
  bench::Add("RawJsCall", [] {
    Setup();
    JaspelFunction* f = Compile("((x) => x + 1)");
    return [f, i = 0.0]() mutable {
      JSContext* cx = cp::jaspel::Cx();
      JSAutoRealm ar(cx, gEngine->global);
      JS::RootedValue callee(cx, JS::ObjectValue(*f->function));
      JS::RootedValue arg(cx, JS::NumberValue(++i)), rval(cx);
      JS::Call(cx, JS::UndefinedHandleValue, callee, JS::HandleValueArray(arg), &rval);
      benchmark::DoNotOptimize(rval.toNumber());
    };
  });
  bench::Add("HostToJsCall", [] {
    Setup();
    return [f = Compile("((x) => x + 1)"), i = 0.0]() mutable {
      PushNumberForJSFunction(f, ++i);
      JaspelResult* r = InvokeJSFunction(f, true);
      benchmark::DoNotOptimize(GetNumberFromResult(r));
    };
  });
  bench::Ratio("jaspel_call", "JaspelCall", "RawNativeCall");
  bench::Ratio("jaspel_method", "JaspelMethod", "RawNativeCall");
  bench::Ratio("jaspel_string", "JaspelString", "RawNativeCall");
  bench::Ratio("host_to_js_call", "HostToJsCall", "RawJsCall");
  bench::Ratio("jaspel_method_fair", "JaspelMethod", "RawMethod");
  bench::Ratio("jaspel_string_fair", "JaspelString", "RawString");
}

void PrintPerCall(bench::Collector& collector) {
  auto& ns = collector.ns;
  for (const char* name : {"RawNativeCall", "JaspelCall", "RawMethod", "JaspelMethod", "RawString", "JaspelString"})
    if (ns.count(name)) std::printf("%s %.1f ns per call\n", name, ns[name] / kLoop);
  for (const char* name : {"RawJsCall", "HostToJsCall"})
    if (ns.count(name)) std::printf("%s %.1f ns per call\n", name, ns[name]);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  bench::BeforeInstructionCount() = [] {
    Setup();
    JS_SetOffthreadIonCompilationEnabled(cp::jaspel::Cx(), false);
  };
  return bench::Main(argc, argv, &PrintPerCall);
}
