/*
 * Drives the conversion of script functions into host delegates through a real engine, and checks
 * what comes out: identity, the checks on shapes and values, how errors travel, and when functions
 * are let go. The usual path is a script evaluated by the fixture, its completion value translated
 * into a delegate, and that delegate called from host code. Isolate, environment and exception log
 * belong to the fixture, which sets them up again for each test. Two tests also send calls back
 * from script to host through a global function.
 */
#include <algorithm>
#include <thread>

#include "binding_fixture.h"

namespace Jaspel::testing {
namespace {

using DelegateTest = BindingEnvTest;

// Converting one function twice to the same delegate type must give equal delegates. A different
// type gets a delegate of its own over the same function, so the script's list shows both calls,
// with nullopt arriving as null.
TEST_F(DelegateTest, OneFunctionOneDelegatePerTypeSoRemovalFindsIt) {
    Run("globalThis.calls = []; globalThis.f = (s) => { calls.push(s); };");
    auto a = Eval<Action<std::string>>("f");
    auto b = Eval<Action<std::string>>("f");
    auto other = Eval<Action<std::optional<std::string>>>("f");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    a("x");
    other(std::nullopt);
    EXPECT_EQ(Eval<std::string>("JSON.stringify(calls)"), "[\"x\",null]");

    // Removes a handler by converting the function afresh and erasing what compares equal, with no
    // need to keep the first delegate.
    std::vector<Action<std::string>> handlers{a};
    auto again = Eval<Action<std::string>>("f");
    handlers.erase(std::remove(handlers.begin(), handlers.end(), again), handlers.end());
    EXPECT_TRUE(handlers.empty());
    EXPECT_NE(Eval<Action<std::string>>("(s) => 0"), a);
}

TEST_F(DelegateTest, ValueTypeShapesNeedRegistering) {
    Run("globalThis.twice = (n) => n * 2;");
    // Create reports a missing shape with an empty result, while the typed conversion below
    // throws.
    EXPECT_FALSE(env->Delegates().Create<double(double)>(Eval<std::shared_ptr<GenericDelegate>>("twice")->getJsFuncPtr()));
    try {
        Eval<Action<int32_t>>("twice");
        ADD_FAILURE() << "no shape registered";
    } catch (const InvalidCastException& e) {
        EXPECT_STREQ(e.what(),
                     "can not find delegate bridge for Action<int>, Please use JsEnv.UsingAction() Or "
                     "JsEnv.UsingFunc() following the FAQ.");
    }
    // The function refused above converts once its shape is known: 4 * 2 gives 8.
    env->Delegates().RegisterFunc<double, double>();
    EXPECT_EQ(Eval<Delegate<double(double)>>("twice")(4), 8);
    // Reference-type shapes need nothing.
    EXPECT_EQ(Eval<Delegate<std::string(std::optional<std::string>)>>("(s) => s + '!'")("a"), "a!");
}

TEST_F(DelegateTest, ScriptExceptionBecomesHostExceptionAndOneLogLine) {
    auto f = Eval<Action<>>("() => { throw new Error('boom'); }");
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const JsException& e) {
        EXPECT_NE(std::string(e.what()).find("boom"), std::string::npos) << e.what();
    }
    // Has to be an ASSERT, since the next line reads logged[0].
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("boom"), std::string::npos);
}

TEST_F(DelegateTest, CallsIntoADisposedEnvironmentFail) {
    auto f = Eval<Action<>>("() => 0");
    env->MarkDisposed();
    // EXPECT_THROW sees only the type, so the inner catch compares the text and throws again.
    EXPECT_THROW(
        {
            try {
                f();
            } catch (const InvalidOperationException& e) {
                EXPECT_STREQ(e.what(), "JsEnv had disposed!");
                throw;
            }
        },
        InvalidOperationException);
}

// Host -> script -> host -> the same script function, several levels deep.
TEST_F(DelegateTest, ReentrantCallsOfOneFunction) {
    env->Delegates().RegisterFunc<double, double>();
    // Declared before the host function, which captures it by reference, and filled in below. The
    // script must not reach host() until then.
    Delegate<double(double)> down;
    Global("host", [&](JaspelCallInfo* info, int32_t) {
        double n = GetNumberFromValue(isolate, GetArgumentValue(info, 0), false);
        ResultHelper::Set(*env, info, down(n));
    });
    down = Eval<Delegate<double(double)>>("(n) => n <= 0 ? 0 : n + host(n - 1)");
    // Each level adds its own n after the nested call returns: 4 + 3 + 2 + 1 + 0 = 10.
    EXPECT_EQ(down(4), 10);
}

// A function whose last host delegate was dropped is released on request (and only then), even when
// the last reference went away on another thread.
TEST_F(DelegateTest, DroppedFunctionsAreReleasedOnRequest) {
    auto d = Eval<Action<>>("globalThis.g = () => 0; g");
    // The generic delegate is a temporary, so after this line p is a bare key and d is what keeps
    // the function alive.
    JaspelFunction* p = Eval<std::shared_ptr<GenericDelegate>>("g")->getJsFuncPtr();
    EXPECT_TRUE(env->Delegates().IsJsFunctionAlive(p));
    // The move leaves no reference on this thread, and join makes sure the drop has happened
    // before the next check.
    std::thread([d = std::move(d)]() mutable { d = nullptr; }).join();
    EXPECT_FALSE(env->Delegates().IsJsFunctionAlive(p));
    env->ReleaseFunctionsAndObjects();
    // A later conversion starts afresh and still calls the function.
    Eval<Action<>>("g")();
}

// Registering it fails, so pushing one as an argument fails.
struct Unloadable {};

TEST_F(DelegateTest, AFailedPushLeavesNothingForTheNextCall) {
    env->Types().AddLazyStaticWrapLoader(TypeOf<Unloadable>(), []() -> TypeRegisterInfo {
        throw std::runtime_error("no wrapper");
    });
    env->Delegates().RegisterAction<int32_t, std::shared_ptr<Unloadable>>();
    env->Delegates().RegisterFunc<int32_t, std::string>();
    Run("globalThis.f = (...a) => a.join();");
    // The number 1 is pushed before the second argument fails. Had it stayed behind, the next call
    // would join to \"1,2\" instead of \"2\".
    auto failing = Eval<Action<int32_t, std::shared_ptr<Unloadable>>>("f");
    EXPECT_THROW(failing(1, std::make_shared<Unloadable>()), std::runtime_error);
    EXPECT_EQ(Eval<Delegate<std::string(int32_t)>>("f")(2), "2");
}

TEST_F(DelegateTest, OnlyFunctionsNullAndDelegatesBecomeDelegates) {
    const std::pair<const char*, const char*> cases[] = {
        {"5", "invalid cast from script number to Action"},
        {"'f'", "invalid cast from script string to Action"},
        {"({})", "invalid cast from script object to Action"},
        {"[]", "invalid cast from script array to Action"},
    };
    for (auto [code, want] : cases) {
        try {
            Eval<Action<>>(code);
            ADD_FAILURE() << code << " became a delegate";
        } catch (const InvalidCastException& e) {
            EXPECT_STREQ(e.what(), want);
        }
    }
    // Null and undefined convert without an exception, to an empty delegate.
    EXPECT_FALSE(Eval<Action<>>("null"));
    EXPECT_FALSE(Eval<Action<>>("undefined"));
}

// A callback rebound again and again keeps only the functions the host still holds.
TEST_F(DelegateTest, ReplacedFunctionsAreReleasedWithoutARequest) {
    Action<> hook;
    Global("setHook", [&](JaspelCallInfo* info, int32_t) {
        hook = Translate<Action<>>::Get<ArgumentReader>(*env, GetArgumentValue(info, 0), false);
    });
    // Each assignment to hook drops the previous delegate. The check runs in every round, so
    // functions piling up would fail early and not just at the end.
    for (int i = 0; i < 400; ++i) {
        // The braces keep the name big local to one round, and the closure keeps that round's
        // array alive for as long as the function is held.
        Run("{ const big = new Array(1000).fill(" + std::to_string(i) + "); setHook(() => big.length); }");
        ASSERT_LE(GetHeldFunctionCount(isolate), 2) << "after " << i << " rebinds";
    }
    hook();
}

}  // namespace
}  // namespace Jaspel::testing
