/*
 * These tests exercise the C interface of the script engine on the fixture's engine: host classes
 * and wrappers, argument passing, exceptions, modules, engine life cycle, interrupts and heap
 * limits. Much of it rests on one rule of timing: a script call leaves promise jobs and dead
 * wrappers queued, and LogicTick is what runs the jobs and delivers the destructors. Host
 * callbacks are plain functions, so what they record goes into globals that the tests read
 * afterwards. Results and the text inside them must be read before ResetResult, while function and
 * object handles live on until they are released.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"

using namespace jaspeltest;

namespace {

// Filled by the destructor callback, one entry a call, in matching order. SetUp clears both
// because they outlive each test.
std::vector<intptr_t> gDestroyed;
std::vector<int64_t> gDestroyedData;

void CountDestructor(intptr_t self, int64_t data) {
  gDestroyed.push_back(self);
  gDestroyedData.push_back(data);
}

// wrap(h): the wrapper of host handle h of class `data`.
void Wrap(JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t data) {
  // The handle travels as a script number, so it must be small enough for a double to hold
  // exactly.
  auto h = static_cast<intptr_t>(GetNumberFromValue(e, GetArgumentValue(info, 0), false));
  ReturnObject(e, info, static_cast<int32_t>(data), h);
}

class EngineFeatures : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gDestroyed.clear();
    gDestroyedData.clear();
    SetGeneralDestructor(engine, CountDestructor);
    // The packed data word given here comes back with each destructor call, which is how the first
    // test checks that the right class was reported.
    cls = _RegisterClass(engine, -1, "Handle", nullptr, nullptr, JaspelMakeData(7, 0));
    // The first class of a new engine gets id 0; a different id would mean state left from an
    // earlier one.
    ASSERT_EQ(cls, 0);
    SetGlobalFunction(engine, "wrap", Wrap, cls);
  }
  // Two steps are needed: the collection finds dead wrappers and queues their handles, and the
  // tick calls the destructors.
  void Collect() {
    RequestFullGarbageCollectionForTesting(engine);
    LogicTick(engine);
  }
  int32_t cls = -1;
};

TEST_F(EngineFeatures, OneWrapperPerHandleAndOneDestructorPerDeadHandle) {
  EXPECT_EQ(Run("String(wrap(2) === wrap(2) && wrap(2) !== wrap(4))"), "true");
  // 100k handles; every tenth stays reachable.
  ASSERT_EQ(Run("globalThis.kept = [];"
                "for (let i = 1; i <= 100000; i++) { const w = wrap(i * 2); if (i % 10 === 0) kept.push(w); }"
                "String(kept.length)"),
            "10000");
  // Every tenth i is kept and handles are i * 2, so the kept ones are the multiples of 20: 10,000
  // live and 90,000 dead.
  Collect();
  // A set drops repeats, so equal sizes mean that no handle was destroyed twice.
  std::set<intptr_t> dead(gDestroyed.begin(), gDestroyed.end());
  EXPECT_EQ(dead.size(), gDestroyed.size()) << "a destructor ran twice";
  EXPECT_EQ(gDestroyed.size(), 90000u);
  for (intptr_t h : gDestroyed) ASSERT_NE(h % 20, 0) << "destructor for live handle " << h;
  for (int64_t d : gDestroyedData) ASSERT_EQ(d, JaspelMakeData(7, 0));
  // The kept wrappers are still the ones the host gets back, also after a compacting collection moved them.
  LowMemoryNotification(engine);
  LogicTick(engine);
  EXPECT_EQ(gDestroyed.size(), 90000u);
  // Element i holds handle (i + 1) * 20, so kept[0] belongs to 20. Wrapping that handle again must
  // give the same object and not a new one.
  EXPECT_EQ(Run("String(kept.every((w, i) => wrap((i + 1) * 20) === w))"), "true");
  Run("kept = null");
  Collect();
  EXPECT_EQ(gDestroyed.size(), 100000u);
  std::set<intptr_t> all(gDestroyed.begin(), gDestroyed.end());
  EXPECT_EQ(all.size(), 100000u);
}

// The GC-stress run (CP_GC_STRESS=1) is only worth its time if the switch works: there a wrapper dropped by a
// script dies at the next host callback or argument push, with no collection asked for.
TEST_F(EngineFeatures, StressSwitchCollectsAtHostCallbacksAndPushes) {
  const char* stress = std::getenv("CP_GC_STRESS");
  if (!stress || std::string(stress) != "1") GTEST_SKIP() << "runs in the GC-stress run only";
  Run("wrap(2); 0");
  // This call enters the host and so collects the wrapper for 2, which the previous script
  // dropped. The one for 4 is made during this call and lives until the push below.
  Run("wrap(4); 0");
  LogicTick(engine);
  EXPECT_EQ(gDestroyed, std::vector<intptr_t>{2});
  JaspelFunction* fn = Function("(function () {})");
  ASSERT_NE(fn, nullptr);
  PushNumberForJSFunction(fn, 1);
  LogicTick(engine);
  EXPECT_EQ(gDestroyed, (std::vector<intptr_t>{2, 4}));
  // The pushed number was there just to trigger a collection, so it is cleared before the function
  // is released.
  ClearJSFunctionArguments(fn);
  ReleaseJSFunction(engine, fn);
}

TEST_F(EngineFeatures, DestructorsWaitForTheTickAndSkipRewrappedHandles) {
  Run("wrap(10); 0");
  RequestFullGarbageCollectionForTesting(engine);
  EXPECT_TRUE(gDestroyed.empty()) << "finalisers only queue";
  Run("globalThis.again = wrap(10)");  // the handle is wrapped again before the tick
  // The queue still names handle 10, but the tick finds it wrapped again and skips it. Calling the
  // destructor here would free a host object that a script still holds.
  LogicTick(engine);
  EXPECT_TRUE(gDestroyed.empty());
  Run("again = null");
  Collect();
  EXPECT_EQ(gDestroyed, std::vector<intptr_t>{10});
  // Wrapped again and dead again before the tick: still one destructor for the handle.
  gDestroyed.clear();
  Run("wrap(12); 0");
  RequestFullGarbageCollectionForTesting(engine);
  Run("wrap(12); 0");
  // Handle 12 has now died twice, with two different wrappers, before any tick; the host must
  // still hear of it once.
  Collect();
  EXPECT_EQ(gDestroyed, std::vector<intptr_t>{12});
}

TEST_F(EngineFeatures, ClassesHaveConstructorsMethodsPropertiesAndBases) {
  // Static because the constructor callback cannot capture. Each construction adds 2 first, so the
  // first new B() has handle 102.
  static intptr_t nextHandle = 100;
  int32_t base = _RegisterClass(
      engine, -1, "Base", [](JaspelIsolate*, JaspelCallInfo*, int32_t, int64_t) { return nextHandle += 2; }, nullptr, 0);
  int32_t derived = _RegisterClass(
      engine, base, "Derived",
      [](JaspelIsolate* e, JaspelCallInfo* info, int32_t, int64_t) {
        return static_cast<intptr_t>(GetNumberFromValue(e, GetArgumentValue(info, 0), false));
      },
      nullptr, 0);
  ASSERT_GE(derived, 0);
  // An unknown base id gives -1, and registering on an unknown class below gives false; neither
  // breaks the engine.
  EXPECT_EQ(_RegisterClass(engine, 999, "Bad", nullptr, nullptr, 0), -1);
  auto self = [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t s, int32_t, int64_t) {
    ReturnNumber(e, info, static_cast<double>(s));
  };
  auto count = [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t len, int64_t data) {
    // Packs two facts in one number: two arguments and data 5 give 2005, none gives 5.
    ReturnNumber(e, info, static_cast<double>(len * 1000 + data));
  };
  EXPECT_TRUE(RegisterFunction(engine, base, "self", false, self, 0));
  EXPECT_TRUE(RegisterFunction(engine, base, "count", true, count, 5));
  // The closing true makes the property permanent, so deleting it from the prototype throws in
  // strict mode and the script reports 'kept'.
  EXPECT_TRUE(RegisterProperty(engine, base, "handle", false, self, 0, nullptr, 0, true));
  EXPECT_FALSE(RegisterFunction(engine, 999, "x", false, self, 0));
  SetGlobalFunction(
      engine, "classOf", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        ReturnClass(e, info, static_cast<int32_t>(GetNumberFromValue(e, GetArgumentValue(info, 0), false)));
      },
      0);
  // D takes its handle from its argument, so d has 64. It gets self and handle from B's prototype
  // and the static count through D itself. Calling B without new must throw a TypeError and use up
  // no handle, which is why new B() still gives 102.
  std::string js = "const B = classOf(" + std::to_string(base) + "), D = classOf(" + std::to_string(derived) +
                   ");"
                   "const d = new D(64);"
                   "[d instanceof B, d.self(), d.handle, B.count(1, 2), D.count(), new B().self(),"
                   " (() => { try { B(); return 'called'; } catch (e) { return e instanceof TypeError; } })(),"
                   " (() => { 'use strict'; try { delete d.handle; delete B.prototype.handle; return 'deleted'; }"
                   "          catch (e) { return 'kept'; } })(), new D(64) === d].join()";
  // The last: a constructor that hands back a wrapped handle gives the one wrapper of it.
  EXPECT_EQ(Run(js), "true,64,64,2005,5,102,true,kept,true");
}

TEST_F(EngineFeatures, ContextCallbacksGetTheirContextAndTheReceiver) {
  int32_t cls = _RegisterClass(
      engine, -1, "Ctx", [](JaspelIsolate*, JaspelCallInfo*, int32_t, int64_t) -> intptr_t { return 8; }, nullptr, 0);
  ASSERT_GE(cls, 0);
  // The engine keeps just the addresses, so the numbers must last as long as a script can call
  // these members.
  static const double kTen = 10, kTwenty = 20;
  // Each result: the context's number, plus the receiver's handle, plus the data word.
  auto run = [](const void* ctx, JaspelIsolate* e, JaspelCallInfo* info, intptr_t self, int32_t, int64_t data) {
    ReturnNumber(e, info, *static_cast<const double*>(ctx) + static_cast<double>(self + data));
  };
  EXPECT_TRUE(RegisterContextFunction(engine, cls, "m", false, run, &kTen, 1));
  EXPECT_TRUE(RegisterContextProperty(engine, cls, "p", false, run, &kTwenty, 2, nullptr, nullptr, 0, true));
  EXPECT_TRUE(RegisterContextFunction(engine, cls, "s", true, run, &kTen, 0));
  EXPECT_FALSE(RegisterContextFunction(engine, 999, "x", false, run, &kTen, 0));
  // A property with neither getter nor setter is refused.
  EXPECT_FALSE(RegisterContextProperty(engine, cls, "q", false, nullptr, nullptr, 0, nullptr, nullptr, 0, true));
  SetGlobalFunction(
      engine, "classOf", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        ReturnClass(e, info, static_cast<int32_t>(GetNumberFromValue(e, GetArgumentValue(info, 0), false)));
      },
      0);
  // The instance has handle 8, so m gives 10 + 8 + 1 and p gives 20 + 8 + 2. A static call has
  // receiver 0, giving 10, and so does a plain object passed through call, giving 10 + 0 + 1.
  EXPECT_EQ(Run("const C = classOf(" + std::to_string(cls) + "); const c = new C(); [c.m(), c.p, C.s(), C.prototype.m.call({})].join()"),
            "19,30,10,11");
}

TEST_F(EngineFeatures, PromiseJobsRunInTheTick) {
  Run("globalThis.log = []; Promise.resolve().then(() => log.push('job')); log.push('sync');");
  EXPECT_EQ(Run("log.join()"), "sync");
  LogicTick(engine);
  EXPECT_EQ(Run("log.join()"), "sync,job");
}

TEST_F(EngineFeatures, ArgumentsPushedAcrossAForcedCollectionArriveIntact) {
  JaspelFunction* f = Function(
      "(s, n, b, big, obj, fn, buf, d, nul) => [s, n, b, big === -5n, obj.k, fn(), new Uint8Array(buf)[1],"
      " d.getTime(), nul].join('|')");
  ASSERT_NE(f, nullptr);
  // The inner function returns the length of a string held only by its closure, so 1000 shows that
  // the closure survived the collections too.
  JaspelFunction* inner = Function("(() => { const big = 'x'.repeat(1000); return () => big.length; })()");
  JaspelResult* objResult = Eval(engine, "({k: 'v'})", 10, "o.js");
  JaspelObject* obj = GetJSObjectFromResult(objResult);
  ResetResult(objResult);
  const char kText[] = "中文\0end";
  // The size leaves out the closing zero but keeps the one in the middle, so a push that stopped
  // at a zero would lose "end".
  std::string text(kText, sizeof kText - 1);
  PushStringForJSFunction(f, text.data(), static_cast<int32_t>(text.size()));
  PushNumberForJSFunction(f, 1.25);
  PushBooleanForJSFunction(f, false);
  PushBigIntForJSFunction(f, -5);
  PushJSObjectForJSFunction(f, obj);
  PushJSFunctionForJSFunction(f, inner);
  PushArrayBufferForJSFunction(f, "\x01\x02", 2);
  PushDateForJSFunction(f, 99);
  PushNullForJSFunction(f);
  // Fills the heap with short-lived objects after the pushes, so the two collections have work to
  // do while the arguments are held by nothing but the pending call.
  Run("for (let i = 0; i < 20000; i++) ({garbage: [i]}); 0");
  RequestFullGarbageCollectionForTesting(engine);
  LowMemoryNotification(engine);
  JaspelResult* r = InvokeJSFunction(f, true);
  ASSERT_NE(r, nullptr);
  int32_t n = 0;
  const char* s = GetStringFromResult(r, &n);
  // join turns null into an empty string, so the text ends with a bar and nothing after it.
  const char kWant[] = "中文\0end|1.25|false|true|v|1000|2|99|";
  EXPECT_EQ(Str(s, n), std::string(kWant, sizeof kWant - 1));
  // Pushed arguments are consumed by the call.
  r = InvokeJSFunction(f, true);
  // The second call gets no arguments, so reading obj.k on undefined throws and the result is
  // null.
  EXPECT_EQ(r, nullptr);
  ReleaseJSFunction(engine, f);
  ReleaseJSFunction(engine, inner);
  ReleaseJSObject(engine, obj);
}

TEST_F(EngineFeatures, TheSameJsFunctionGivesTheSameHandleUntilReleased) {
  JaspelFunction* a = Function("globalThis.f = () => 1; f");
  JaspelFunction* b = Function("f");
  EXPECT_EQ(a, b);
  // a and b are one handle, so this single release ends both. The function itself lives on in the
  // global f and gets a usable handle again.
  ReleaseJSFunction(engine, a);
  JaspelFunction* c = Function("f");
  ASSERT_NE(c, nullptr);
  JaspelResult* r = InvokeJSFunction(c, true);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(GetNumberFromResult(r), 1);
  EXPECT_EQ(GetResultType(r), JASPEL_NUMBER);
  ResetResult(r);
  ReleaseJSFunction(engine, c);
}

// ---- exceptions ----
JaspelFunction* gInner = nullptr;
// What the nested call reported to the outer callback: its result, or its exception text.
std::string gSeenByOuter;

TEST_F(EngineFeatures, ThrownHostExceptionsReachJsAfterTheCallbackReturns) {
  SetGlobalFunction(
      engine, "fail", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        // The length counts bytes: 4 for "bad " and 3 for the one Chinese character in UTF-8.
        ThrowException(e, "bad \xE4\xB8\xAD", 7);
        ReturnNumber(e, info, 1);  // dropped
      },
      0);
  SetGlobalFunction(
      engine, "cppThrow", [](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t, int64_t) {
        // A C++ exception must not pass through the script engine's frames. It is turned into a
        // script Error with "host exception: " before its text.
        throw std::runtime_error("boom");
      },
      0);
  EXPECT_EQ(Run("try { fail(); 'no' } catch (e) { e instanceof Error && e.message === 'bad 中' ? 'yes' : e }"), "yes");
  EXPECT_EQ(Run("try { cppThrow(); 'no' } catch (e) { e.message }"), "host exception: boom");
  std::string uncaught = Run("fail()");
  EXPECT_NE(uncaught.find("<exception> Error: bad 中"), std::string::npos) << uncaught;
  EXPECT_NE(uncaught.find("test.js"), std::string::npos) << "stack is readable: " << uncaught;
}

TEST_F(EngineFeatures, NestedFramesNeverSeeEachOthersPendingException) {
  // outer(): calls JS `inner` that calls `fail` and catches; outer itself then returns normally.
  SetGlobalFunction(
      engine, "fail", [](JaspelIsolate* e, JaspelCallInfo*, intptr_t, int32_t, int64_t) {
        ThrowException(e, "inner", 5);
      },
      0);
  SetGlobalFunction(
      engine, "outer", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t mode) {
        if (mode == 1) ThrowException(e, "outer", 5);  // pending before a nested call
        JaspelResult* r = InvokeJSFunction(gInner, true);
        int32_t n = 0;
        // A null result means the nested call threw, and the text is then asked of that function.
        // Reading it this way leaves the outer call's own state alone.
        const char* s = r ? GetStringFromResult(r, &n) : GetFunctionLastExceptionInfo(gInner, &n);
        gSeenByOuter = Str(s, n);
        ReturnString(e, info, "outer-done", 10);
      },
      0);
  gInner = Function("() => { try { fail(); return 'not thrown'; } catch (e) { return 'caught ' + e.message; } }");
  EXPECT_EQ(Run("outer()"), "outer-done");
  EXPECT_EQ(gSeenByOuter, "caught inner");

  // An uncaught exception inside the nested call stays with that call.
  JaspelFunction* throwing = Function("() => { fail(); }");
  // This function does not catch, so the nested call fails. The outer callback sees the error as
  // text and still returns normally to its script.
  gInner = throwing;
  EXPECT_EQ(Run("outer()"), "outer-done");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(gSeenByOuter.rfind("Error: inner", 0), 0u) << gSeenByOuter;

  // The outer frame's own exception survives a clean nested call.
  gInner = Function("() => 'clean'");
  SetGlobalFunction(
      engine, "outer1",
      [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t s, int32_t n, int64_t) {
        // The exception is pending while the nested call runs. That call must neither fail because
        // of it nor clear it, and the script gets it when the callback returns.
        ThrowException(e, "outer", 5);
        JaspelResult* r = InvokeJSFunction(gInner, true);
        gSeenByOuter = r ? "ok" : "failed";
        (void)info;
        (void)s;
        (void)n;
      },
      0);
  EXPECT_EQ(Run("try { outer1(); 'no' } catch (e) { e.message }"), "outer");
  EXPECT_EQ(gSeenByOuter, "ok");
}

// ---- modules ----
TEST_F(EngineFeatures, ModuleGraphWithACycleAsksOncePerSpecifier) {
  // The two modules import each other. b reads a only when called, after both have been evaluated,
  // so the result is 'A' + ('B' + 'A'). The relative './b.mjs' reaches the resolver as
  // "app/b.mjs".
  modules.texts["app/a.mjs"] = "import { b } from './b.mjs'; export const a = 'A'; export function both() { return a + b(); }";
  modules.texts["app/b.mjs"] = "import { a } from './a.mjs'; export function b() { return 'B' + a; }";
  modules.texts["main.mjs"] = "import { both } from 'app/a.mjs'; export default both();";
  JaspelResult* r = ExecuteModule(engine, "main.mjs", "default");
  ASSERT_NE(r, nullptr) << LastError();
  int32_t n = 0;
  const char* s = GetStringFromResult(r, &n);
  EXPECT_EQ(Str(s, n), "ABA");
  ResetResult(r);
  r = ExecuteModule(engine, "app/a.mjs", "");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(GetResultType(r), JASPEL_JS_OBJECT);  // the namespace
  ResetResult(r);
  // Asking for an export that does not exist is no failure: the result is there and holds
  // undefined.
  r = ExecuteModule(engine, "app/b.mjs", "missing");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(GetResultType(r), JASPEL_NULL_OR_UNDEFINED);
  ResetResult(r);
  // Comparing the whole map also shows that no other name was asked for.
  EXPECT_EQ(modules.asked, (std::map<std::string, int>{{"app/a.mjs", 1}, {"app/b.mjs", 1}, {"main.mjs", 1}}));
  Run("__jaspelNative.clearModuleCache()");
  r = ExecuteModule(engine, "main.mjs", nullptr);
  ASSERT_NE(r, nullptr);
  ResetResult(r);
  EXPECT_EQ(modules.asked["main.mjs"], 2);
}

TEST_F(EngineFeatures, AThrowingOrMissingModuleFailsWithItsMessageAndStack) {
  modules.texts["bad.mjs"] = "export const x = 1;\nthrow new Error('module broke');";
  modules.texts["uses-bad.mjs"] = "import { x } from 'bad.mjs'; export default x;";
  modules.texts["uses-missing.mjs"] = "import 'nowhere.mjs';";
  modules.texts["syntax.mjs"] = "export const ok = 1;\nexport default (;";
  EXPECT_EQ(ExecuteModule(engine, "uses-bad.mjs", "default"), nullptr);
  int32_t n = 0;
  const char* t = GetLastExceptionInfo(engine, &n);
  std::string info = Str(t, n);
  EXPECT_NE(info.find("Error: module broke"), std::string::npos) << info;
  EXPECT_NE(info.find("bad.mjs:2"), std::string::npos) << info;
  // Evaluated once: a second run reports the same failure without asking again.
  EXPECT_EQ(ExecuteModule(engine, "bad.mjs", nullptr), nullptr);
  EXPECT_EQ(modules.asked["bad.mjs"], 1);
  EXPECT_EQ(ExecuteModule(engine, "uses-missing.mjs", nullptr), nullptr);
  t = GetLastExceptionInfo(engine, &n);
  // A missing import fails the importing module, and the message names the module that could not
  // be found.
  EXPECT_NE(Str(t, n).find("module not found: nowhere.mjs"), std::string::npos) << Str(t, n);
  EXPECT_EQ(ExecuteModule(engine, "syntax.mjs", nullptr), nullptr);
  t = GetLastExceptionInfo(engine, &n);
  EXPECT_NE(Str(t, n).find("SyntaxError"), std::string::npos) << Str(t, n);
  EXPECT_NE(Str(t, n).find("\n@syntax.mjs:2:"), std::string::npos) << "file and line: " << Str(t, n);
  // The engine stays usable.
  EXPECT_EQ(Run("'fine'"), "fine");
}

TEST_F(EngineFeatures, DynamicImportAndTopLevelAwaitSettle) {
  modules.texts["lib.mjs"] = "export const v = 7;";
  modules.texts["tla.mjs"] = "const m = await import('lib.mjs'); export default m.v * 6;";
  JaspelResult* r = ExecuteModule(engine, "tla.mjs", "default");
  ASSERT_NE(r, nullptr) << LastError();
  // The module stops at its await until the inner import is done. The host calls no tick here, so
  // ExecuteModule itself must run the jobs that settle it, and 7 * 6 comes back at once.
  EXPECT_EQ(GetNumberFromResult(r), 42);
  ResetResult(r);
  // An await that only the host can settle: no result yet, and a text that says so.
  modules.texts["waits.mjs"] = "await new Promise(() => {}); export default 1;";
  EXPECT_EQ(ExecuteModule(engine, "waits.mjs", "default"), nullptr);
  EXPECT_NE(LastError().find("waits.mjs has not finished evaluating"), std::string::npos) << LastError();
}

// ---- life cycle ----
TEST_F(EngineFeatures, DisposeWithLiveWrappersThenCreateAgain) {
  Run("globalThis.keep = [wrap(2), wrap(4)]; wrap(6); 0");
  RequestFullGarbageCollectionForTesting(engine);  // handle 6 is queued, never delivered
  JaspelFunction* f = Function("() => keep.length");
  ASSERT_NE(f, nullptr);
  PushNumberForJSFunction(f, 1);  // pending arguments die with the engine
  DestroyJSEngine(engine);
  engine = nullptr;
  // Destroying the engine delivers no destructors, neither for the live handles 2 and 4 nor for
  // the queued 6. Releasing the host objects at that point is left to the host.
  EXPECT_TRUE(gDestroyed.empty());

  // A new engine starts empty, so the resolver, destructor, class and global function must be set
  // again, and class ids begin at 0 once more.
  engine = CreateJSEngine();
  ASSERT_NE(engine, nullptr);
  SetModuleResolver(engine, Resolve, 0);
  SetGeneralDestructor(engine, CountDestructor);
  EXPECT_EQ(_RegisterClass(engine, -1, "Handle", nullptr, nullptr, 0), 0);
  SetGlobalFunction(engine, "wrap", Wrap, 0);
  EXPECT_EQ(Run("typeof keep + ':' + String(wrap(2) === wrap(2))"), "undefined:true");
  Collect();
  EXPECT_EQ(gDestroyed, std::vector<intptr_t>{2});
}

TEST_F(EngineFeatures, JobsLeftByADestroyedEngineNeverReachItsHost) {
  static int calls = 0;
  // A static keeps its value when the test is repeated in one process, so it is reset here.
  calls = 0;
  SetGlobalFunction(
      engine, "hostCall", [](JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t, int64_t) { ++calls; }, 0);
  SetGlobalFunction(
      engine, "handleClass", [](JaspelIsolate* e, JaspelCallInfo* info, intptr_t, int32_t, int64_t data) {
        ReturnClass(e, info, static_cast<int32_t>(data));
      },
      cls);
  // The three jobs try three ways back into the host: calling a host function, constructing a host
  // class, and wrapping a handle.
  Run("globalThis.H = handleClass(); Promise.resolve().then(() => hostCall()); Promise.resolve().then(() => new H());"
      "Promise.resolve().then(() => wrap(2).x)");
  DestroyJSEngine(engine);  // its jobs are still queued in the shared context
  engine = CreateJSEngine();
  ASSERT_NE(engine, nullptr);
  // This tick runs the queue the two engines share, so the old jobs get their turn here and must
  // come to nothing.
  LogicTick(engine);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(gDestroyed.empty());
  EXPECT_EQ(Run("'alive'"), "alive");
}

TEST_F(EngineFeatures, EnginesAreSeparateGlobals) {
  JaspelIsolate* other = CreateJSEngine();
  ASSERT_NE(other, nullptr);
  Run("globalThis.mine = 1");
  JaspelResult* r = Eval(other, "typeof mine", 11, "other.js");
  ASSERT_NE(r, nullptr);
  int32_t n = 0;
  const char* s = GetStringFromResult(r, &n);
  EXPECT_EQ(Str(s, n), "undefined");
  ResetResult(r);
  DestroyJSEngine(other);
  EXPECT_EQ(Run("String(mine)"), "1");
}

TEST_F(EngineFeatures, WeakRefsAndFinalizationRegistriesWork) {
  // The object is made inside a function so that no script variable holds it once the function
  // returns.
  Run("globalThis.cleaned = []; globalThis.reg = new FinalizationRegistry((v) => cleaned.push(v));"
      "(function () { const o = {}; reg.register(o, 'gone'); globalThis.ref = new WeakRef(o); })(); 0");
  EXPECT_EQ(Run("typeof ref.deref()"), "object");  // kept until the end of the tick
  // deref keeps its target alive until the current job ends, so a tick must come before the
  // collection. The tick after it runs the registry's callback.
  LogicTick(engine);
  Collect();
  LogicTick(engine);
  EXPECT_EQ(Run("[String(ref.deref()), cleaned.join()].join()"), "undefined,gone");
}

TEST_F(EngineFeatures, ClearedArgumentsNeverReachTheNextCall) {
  JaspelFunction* f = Function("(function (...a) { return a.join(); })");
  ASSERT_NE(f, nullptr);
  PushNumberForJSFunction(f, 1);
  PushStringForJSFunction(f, "left over", 9);
  // Drops both pushed values at once. Had they stayed, the call would have returned "1,left
  // over,2".
  ClearJSFunctionArguments(f);
  PushNumberForJSFunction(f, 2);
  JaspelResult* r = InvokeJSFunction(f, true);
  ASSERT_NE(r, nullptr);
  int32_t n = 0;
  const char* s = GetStringFromResult(r, &n);
  EXPECT_EQ(Str(s, n), "2");
  // The engine counts the functions held by the host, so a missing release can be seen as a number
  // that does not go back to 0.
  EXPECT_EQ(GetHeldFunctionCount(engine), 1);
  ReleaseJSFunction(engine, f);
  EXPECT_EQ(GetHeldFunctionCount(engine), 0);
}

// What the interrupt callback answers: true lets the script go on, false stops it. It is atomic so
// that the answer can be changed while other threads are asking for interrupts.
std::atomic<bool> gLetRun{true};

TEST_F(EngineFeatures, AnInterruptStopsABusyScriptAndTheNextOneRuns) {
  SetInterruptCallback([] { return gLetRun.load(); });
  // Asked, but told to go on: the script finishes.
  std::thread asker([] {
    for (int i = 0; i < 20; ++i) {
      RequestInterrupt();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(Run("let i = 0; while (i < 3e7) ++i; String(i)"), "30000000");
  asker.join();
  gLetRun = false;
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    // A single request could arrive before the script has started and be used up, so the thread
    // keeps asking until the script is over.
    while (!done) {
      RequestInterrupt();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  // The stop must not be catchable: if the script's own catch could take it, the result would be
  // 'caught' and an endless loop could keep itself alive.
  std::string busy = Run("try { for (;;) {} } catch (e) { 'caught' }");
  done = true;
  stopper.join();
  EXPECT_EQ(busy, "<exception> script stopped by the host");
  // The answer goes back to true before the next script, or a late request would stop that one as
  // well.
  gLetRun = true;
  EXPECT_EQ(Run("'next'"), "next");
  SetInterruptCallback(nullptr);
}

TEST_F(EngineFeatures, OutOfMemoryFailsOneCallAndTheNextRuns) {
  EXPECT_GE(GetDefaultHeapLimit(), uint64_t{256} << 20);
  EXPECT_EQ(GetHeapLimit(), GetDefaultHeapLimit());
  SetHeapLimit(uint64_t{8} << 20);
  EXPECT_EQ(GetHeapLimit(), uint64_t{8} << 20);
  JaspelFunction* grow = Function("(function () { const a = []; for (;;) a.push({ n: a.length }); })");
  ASSERT_NE(grow, nullptr);
  // This job is queued before memory runs out, so the count of 1 after the tick shows that the
  // failure did not lose waiting jobs.
  Run("globalThis.ticks = 0; Promise.resolve().then(() => ++ticks); 0");
  EXPECT_EQ(InvokeJSFunction(grow, false), nullptr);
  int32_t n = 0;
  const char* t = GetFunctionLastExceptionInfo(grow, &n);
  EXPECT_NE(Str(t, n).find("out of memory"), std::string::npos) << Str(t, n);
  LogicTick(engine);
  // The script reads ticks before its own new job runs, so it still sees 1; the next tick makes it
  // 2.
  EXPECT_EQ(Run("Promise.resolve().then(() => ++ticks); String(ticks)"), "1");
  LogicTick(engine);
  EXPECT_EQ(Run("String(ticks)"), "2");
  // A large keep fits a large limit.
  SetHeapLimit(0);
  EXPECT_EQ(Run("globalThis.keep = []; for (let i = 0; i < 3e6; ++i) keep.push({ i }); String(keep.length)"), "3000000");
}

// The limit covers what the engine keeps beside its GC heap: array elements and ArrayBuffer contents. Each kind
// stops well before what the loop would keep without the limit (64 MiB), with an out-of-memory error the script
// sees, and the engine goes on.
TEST_F(EngineFeatures, TheHeapLimitCountsElementsAndBufferContents) {
  SetHeapLimit(uint64_t{24} << 20);
  // Each body tries to keep about 64 MiB against a limit of 24 MiB, by a different kind of
  // storage. In the string case, adding i makes each text distinct, and charCodeAt makes the
  // engine read its characters.
  const std::pair<const char*, const char*> cases[] = {
      {"array elements", "const a = []; for (let i = 0; i < 8e6; ++i) a.push(i); return a.length;"},
      {"ArrayBuffer contents",
       "const a = []; for (let i = 0; i < 64; ++i) a.push(new ArrayBuffer(1 << 20)); return a.length;"},
      {"one large buffer", "return new Uint8Array(64 << 20).length;"},
      {"string characters",
       "const a = []; for (let i = 0; i < 64; ++i) { const s = 'x'.repeat(1 << 20) + i; s.charCodeAt(0); a.push(s); }"
       "return a.length;"},
  };
  for (auto [what, body] : cases) {
    // The inner function gives up its array when it throws, so the catch has memory to work with
    // and the next script can run.
    const std::string got = Run(std::string("(() => { try { const kept = (() => { ") + body +
                                " })(); return 'kept ' + kept; } catch (e) { return String(e); } })()");
    EXPECT_EQ(got, "out of memory") << what;
    EXPECT_EQ(Run("'next'"), "next") << what;
    Collect();
  }
  // Garbage is collected rather than counted against the limit.
  EXPECT_EQ(Run("let n = 0; for (let i = 0; i < 256; ++i) n += new ArrayBuffer(1 << 20).byteLength >> 20; String(n)"),
            "256");
  // The limit is set without naming an engine, so it is put back for the tests that follow.
  SetHeapLimit(0);
}

TEST(JaspelLibrary, ReportsItsLevelAndBackend) {
  EXPECT_EQ(GetApiLevel(), 19);
  EXPECT_EQ(GetLibVersion(), 19);
  EXPECT_EQ(GetLibBackend(), 3);
}

}  // namespace

// The one context belongs to the thread that made it: an entry from any other thread stops the process
// with a diagnostic instead of running the engine concurrently.
TEST(EngineThreadDeathTest, AnEntryOffTheEngineThreadStopsTheProcess) {
  // In this style the test program is started afresh for the child process, so no threads or
  // engine state from earlier tests come along.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The whole block runs in the child process. The engine is made on that process's main thread,
  // and the Eval from the second thread must end it with this message before join returns.
  EXPECT_DEATH(
      {
        JaspelIsolate* e = CreateJSEngine();
        std::thread other([e] { Eval(e, "1", 1, "off-thread.js"); });
        other.join();
      },
      "entered off the thread that made it");
}
