#include <algorithm>
#include <thread>

#include "binding_fixture.h"

namespace Jaspel::testing {
namespace {

using DelegateTest = BindingEnvTest;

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

    std::vector<Action<std::string>> handlers{a};
    auto again = Eval<Action<std::string>>("f");
    handlers.erase(std::remove(handlers.begin(), handlers.end(), again), handlers.end());
    EXPECT_TRUE(handlers.empty());
    EXPECT_NE(Eval<Action<std::string>>("(s) => 0"), a);
}

TEST_F(DelegateTest, ValueTypeShapesNeedRegistering) {
    Run("globalThis.twice = (n) => n * 2;");
    EXPECT_FALSE(env->Delegates().Create<double(double)>(Eval<std::shared_ptr<GenericDelegate>>("twice")->getJsFuncPtr()));
    try {
        Eval<Action<int32_t>>("twice");
        ADD_FAILURE() << "no shape registered";
    } catch (const InvalidCastException& e) {
        EXPECT_STREQ(e.what(),
                     "can not find delegate bridge for Action<int>, Please use JsEnv.UsingAction() Or "
                     "JsEnv.UsingFunc() following the FAQ.");
    }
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
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("boom"), std::string::npos);
}

TEST_F(DelegateTest, CallsIntoADisposedEnvironmentFail) {
    auto f = Eval<Action<>>("() => 0");
    env->MarkDisposed();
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
    Delegate<double(double)> down;
    Global("host", [&](JaspelCallInfo* info, int32_t) {
        double n = GetNumberFromValue(isolate, GetArgumentValue(info, 0), false);
        ResultHelper::Set(*env, info, down(n));
    });
    down = Eval<Delegate<double(double)>>("(n) => n <= 0 ? 0 : n + host(n - 1)");
    EXPECT_EQ(down(4), 10);
}

// A function whose last host delegate was dropped is released on request (and only then), even when
// the last reference went away on another thread.
TEST_F(DelegateTest, DroppedFunctionsAreReleasedOnRequest) {
    auto d = Eval<Action<>>("globalThis.g = () => 0; g");
    JaspelFunction* p = Eval<std::shared_ptr<GenericDelegate>>("g")->getJsFuncPtr();
    EXPECT_TRUE(env->Delegates().IsJsFunctionAlive(p));
    std::thread([d = std::move(d)]() mutable { d = nullptr; }).join();
    EXPECT_FALSE(env->Delegates().IsJsFunctionAlive(p));
    env->ReleaseFunctionsAndObjects();
    // A later conversion starts afresh and still calls the function.
    Eval<Action<>>("g")();
}

}  // namespace
}  // namespace Jaspel::testing
