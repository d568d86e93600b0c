/*
 * Checks how values cross between scripts and host code, and how long the objects behind them
 * live. Most tests register host lambdas as script globals with Global. Such a lambda reads its
 * argument through Arg and answers with ResultHelper::Set, and Eval then runs a script expression
 * that calls it and compares the outcome. The lifetime tests near the end instead follow handles
 * in env->Pool() through a fixed order: drop the references, ask for release, then collect.
 */
#include <cmath>
#include <limits>

#include "binding_fixture.h"
#include "core/binding/ArgHelper.h"

namespace Jaspel::testing {
namespace {

struct Pair {
    int32_t a = 0;
    int32_t b = 0;
};
struct Thing {
    int32_t n = 0;
};

}  // namespace
}  // namespace Jaspel::testing

// Pair crosses by value and Thing by reference. The quoted names are what scripts see in messages,
// such as the cast error that names Test.Thing and Test.Pair.
JASPEL_STRUCT(Jaspel::testing::Pair, "Test.Pair");
JASPEL_CLASS(Jaspel::testing::Thing, "Test.Thing");

namespace Jaspel::testing {
namespace {

using TranslateTest = BindingEnvTest;

// Reads argument i of the call in progress, so it belongs inside a registered callback. A failed
// conversion reaches the calling script as an error whose message starts with "hostside
// exception:".
template <class T>
T Arg(EnvBinding& env, JaspelCallInfo* info, int i = 0) {
    return Translate<T>::template Get<ArgumentReader>(env, GetArgumentValue(info, i), false);
}

// Each reading of a script number as a host integer type, through the translators.
TEST_F(TranslateTest, NumbersReachIntegerParametersByTheBoundaryRules) {
    Global("asInt", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, Arg<int32_t>(*env, info)); });
    Global("asUInt", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, Arg<uint32_t>(*env, info)); });
    Global("asByte", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, Arg<uint8_t>(*env, info)); });
    Global("asFloat", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, Arg<float>(*env, info)); });
    // Finite values lose their fraction, and as int32 those out of range clamp: 1e10 gives
    // 2147483647. Both infinities give -2147483648 there. Narrower results wrap: 300 as a byte is
    // 300 - 256 = 44, and -1 is 255. The float row shows 0.1 rounded to single precision and
    // widened again.
    const std::pair<const char*, const char*> cases[] = {
        {"[3.9, -3.9, NaN, Infinity, -Infinity, 1e10, -1e10].map(asInt).join()",
         "3,-3,0,-2147483648,-2147483648,2147483647,-2147483648"},
        {"[-1, 3.9, Infinity, NaN].map(asUInt).join()", "4294967295,3,4294967295,0"},
        {"[300, -1, Infinity].map(asByte).join()", "44,255,0"},
        {"String(asFloat(0.1))", "0.10000000149011612"},
    };
    for (auto [code, want] : cases) EXPECT_EQ(Eval<std::string>(code), want) << code;
}

TEST_F(TranslateTest, NullAndEmptyStringsStayDistinct) {
    // Null and undefined both arrive as an empty optional, which goes back as null. An empty
    // string keeps its value and is not taken for null.
    Global("echo", [this](JaspelCallInfo* info, int32_t) {
        ResultHelper::Set(*env, info, Arg<std::optional<std::string>>(*env, info));
    });
    // A plain std::string has no null state, so null reads as "".
    Global("plain", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, Arg<std::string>(*env, info)); });
    EXPECT_EQ(Eval<std::string>("JSON.stringify([echo(null), echo(undefined), echo(''), echo('a\\u00e9')])"),
              "[null,null,\"\",\"a\u00e9\"]");
    EXPECT_EQ(Eval<std::string>("JSON.stringify([plain(null), plain('x')])"), "[\"\",\"x\"]");
    EXPECT_FALSE(Eval<std::optional<std::string>>("null").has_value());
}

TEST_F(TranslateTest, SixtyFourBitIntegersCrossAsBigInt) {
    Global("big", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, UINT64_MAX); });
    // Subtracting 1 from -9223372036854775807 lands exactly on the smallest int64, so the edge is
    // reached without overflow. A plain number such as 5 is refused, not converted.
    Global("neg", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, Arg<int64_t>(*env, info) - 1); });
    EXPECT_EQ(Eval<std::string>("String(big() === 18446744073709551615n)"), "true");
    EXPECT_EQ(Eval<std::string>("String(neg(-9223372036854775807n))"), "-9223372036854775808");
    EXPECT_EQ(Eval<std::string>("try { neg(5) } catch (e) { e.message }"), "hostside exception:expect a bigint,stack:");
}

TEST_F(TranslateTest, StructResultsAreCopiesReferenceResultsKeepIdentity) {
    auto thing = std::make_shared<Thing>();
    Global("pair", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, Pair{1, 2}); });
    // The lambda captures one shared_ptr, so every call returns the same Thing and the script sees
    // one object. The pair callback builds a new Pair each time, so two results differ.
    Global("thing", [this, thing](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, thing); });
    Global("sum", [this](JaspelCallInfo* info, int32_t) {
        Pair p = Arg<Pair>(*env, info);
        ResultHelper::Set(*env, info, p.a + p.b);
    });
    EXPECT_EQ(Eval<std::string>("String([pair() !== pair(), thing() === thing(), sum(pair())])"), "true,true,3");
    // A struct parameter given nothing reads as the zero value; given another object it is a bad cast.
    EXPECT_EQ(Eval<int32_t>("sum(undefined)"), 0);
    EXPECT_EQ(Eval<std::string>("try { sum(thing()) } catch (e) { e.message }"),
              "hostside exception:invalid cast from Test.Thing to Test.Pair,stack:");
}

TEST_F(TranslateTest, DatesBuffersAndObjects) {
    Global("date", [this](JaspelCallInfo* info, int32_t) {
        ResultHelper::Set(*env, info, Arg<DateTime>(*env, info) + std::chrono::milliseconds(1));
    });
    Global("buf", [this](JaspelCallInfo* info, int32_t) {
        auto b = Arg<std::shared_ptr<ArrayBuffer>>(*env, info);
        b->Bytes.push_back(9);
        // Count has to follow Bytes after the push: two bytes came in, so both now say 3.
        b->Count = static_cast<int32_t>(b->Bytes.size());
        ResultHelper::Set(*env, info, b);
    });
    Global("kind", [this](JaspelCallInfo* info, int32_t) {
        HostObject o = Arg<HostObject>(*env, info);
        // Null arrives as an empty HostObject, so it is tested before Type() is used.
        ResultHelper::Set(*env, info, o ? o.Type()->name : std::string("null"));
    });
    EXPECT_EQ(Eval<double>("date(new Date(86400000)).getTime()"), 86400001.0);
    EXPECT_EQ(Eval<std::string>("Array.from(new Uint8Array(buf(new Uint8Array([1, 2]).buffer))).join()"), "1,2,9");
    EXPECT_EQ(Eval<std::string>("[1, 'x', true, 10n, {}, () => 0, null, new Date(0)].map(kind).join()"),
              "double,string,bool,long,Jaspel.JSObject,Jaspel.GenericDelegate,null,DateTime");
}

// The same script object read twice is one JSObject; it is released only on request.
TEST_F(TranslateTest, OneJSObjectPerScriptObject) {
    auto a = Eval<std::shared_ptr<JSObject>>("globalThis.o = {}; o");
    auto b = Eval<std::shared_ptr<JSObject>>("o");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(Eval<std::shared_ptr<JSObject>>("5"));
    // Taken while a still owns the object; after the resets it serves only as a key for the
    // liveness question.
    JaspelObject* p = a->getJsObjPtr();
    a.reset();
    b.reset();
    EXPECT_FALSE(env->JSObjects().IsJsObjectAlive(p));
    env->ReleaseFunctionsAndObjects();
    auto c = Eval<std::shared_ptr<JSObject>>("o");
    ASSERT_TRUE(c);
}

}  // namespace
}  // namespace Jaspel::testing

namespace Jaspel::testing {
namespace {

// Collects garbage and delivers the destructors of dead script objects, as a frame's tick does.
void Collect(JaspelIsolate* iso) {
    RequestFullGarbageCollectionForTesting(iso);
    LogicTick(iso);
}

// A script object the host held stays alive (with the host objects it holds) until release.
TEST_F(TranslateTest, DroppedJSObjectLivesUntilReleaseIsAsked) {
    auto thing = std::make_shared<Thing>();
    Global("thing", [this, thing](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, thing); });
    Run("globalThis.o = { t: thing() };");
    // Asked while the script still holds thing, so this finds the existing handle and the checks
    // below watch the right entry.
    const int64_t h = env->Pool().FindOrAddObject(HostObject::Ref(thing));
    auto held = Eval<std::shared_ptr<JSObject>>("o");
    Run("o = null;");
    held.reset();
    Collect(isolate);
    EXPECT_TRUE(env->Pool().Get(h)) << "released before it was asked for";
    env->ReleaseFunctionsAndObjects();
    Collect(isolate);
    EXPECT_FALSE(env->Pool().Get(h));
}

// A handle released while its script object lives: that object's death later frees only its own
// slot, never the object that came after it.
TEST_F(TranslateTest, ReleasedHandleCannotFreeALaterObject) {
    Global("make", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, std::make_shared<Thing>()); });
    Run("globalThis.first = make();");
    // The newest object sits in the last slot, and a handle is the slot index shifted left by one:
    // with a count of 3 the index is 2 and the handle 4.
    const int64_t h = static_cast<int64_t>(env->Pool().Count() - 1) << 1;
    ASSERT_TRUE(env->Pool().Get(h));
    env->JsReleaseObject(h);
    Run("globalThis.second = make();");
    const int64_t h2 = static_cast<int64_t>(env->Pool().Count() - 1) << 1;
    EXPECT_NE(h2, h);
    Run("first = null;");
    // The first object's destructor is delivered only here, after its handle was released by hand
    // and second was added.
    Collect(isolate);
    EXPECT_TRUE(env->Pool().Get(h2));
    EXPECT_EQ(Eval<std::string>("String(second instanceof Object)"), "true");
}

}  // namespace
}  // namespace Jaspel::testing
