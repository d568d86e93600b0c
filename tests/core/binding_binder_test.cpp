/*
 * Binds a few small C++ types to script through the class builder and checks what script code
 * sees: number conversion, overload choice, optional and trailing arguments, by-reference holders,
 * error texts, object identity and value copies. The wraps below turn each type into a record, and
 * a lazy loader hands that record to an environment the first time the type's id is asked for.
 * Most tests then evaluate script against a shared widget w and compare the result as text. The
 * later tests work on the type table, the constructor table and the records directly, including
 * loaders that fail or call themselves.
 */
#include <stdexcept>

#include "alloc_counter.h"
#include "binding_fixture.h"
#include "core/binding/Binder.h"

namespace Jaspel::testing {
namespace {

// A value type: script objects hold their own copy of it. A() returns a reference into the object
// it is called on, so its result has to be read before that object goes away.
struct Cfg {
    int32_t a = 0;
    float b = 0;
    int32_t c = 0;
    const int32_t& A() const { return a; }
};

// The 8-bit base type matters: it decides how numbers assigned from script are narrowed.
enum class Op : uint8_t { Text = 1, Binary = 2 };

class Shape {
public:
    virtual ~Shape() = default;
    virtual std::string Name() const { return "shape"; }
};

class Widget : public Shape {
public:
    Widget() = default;
    explicit Widget(int32_t c) : count(c) {}
    Widget(const std::optional<std::string>& l, int32_t c) : count(c), label(l) {}

    // The override is not bound on its own; script reaches it through the Name bound on Shape.
    std::string Name() const override { return "widget"; }
    int32_t Add(int32_t n) { return count += n; }
    // Each Pick method returns the name of its parameter type, so the result tells which overload
    // was chosen.
    std::string PickNumber(int32_t) { return "int"; }
    std::string PickText(const std::optional<std::string>&) { return "string"; }
    std::string PickShape(std::shared_ptr<Shape>) { return "shape"; }
    std::string PickFloat(float) { return "float"; }
    // Keeps both arguments visible in one number: 1 with the default 7 gives 107, 1 and 2 give
    // 102.
    int32_t Opt(int32_t a, int32_t b) { return a * 100 + b; }
    int32_t Sum(const std::string& start, std::vector<int32_t> xs) {
        // Starting from the text's length shows that the fixed argument arrived too: 'ab' with 1,
        // 2.5 and 3 gives 2 + 1 + 2 + 3 = 8.
        int32_t s = static_cast<int32_t>(start.size());
        for (int32_t x : xs) s += x;
        return s;
    }
    static int32_t Length(const std::vector<int32_t>& xs) { return static_cast<int32_t>(xs.size()); }
    static std::string Kinds(std::vector<HostObject> xs) {
        std::string out;
        // Lists the type each element was boxed as; an empty object counts as null.
        for (const HostObject& x : xs) out += (out.empty() ? "" : ",") + (x ? x.Type()->name : std::string("null"));
        return out;
    }
    void Bump(int32_t& n, std::optional<std::string>& s) {
        n += 1;
        s = s.value_or("") + "!";
    }
    void BumpThenFail(int32_t& n) {
        // The change is made before the throw, so a test can tell whether a failed call still
        // writes back to the holder.
        n += 1;
        throw std::runtime_error("bump failed");
    }
    int32_t GetCount() const { return count; }
    void SetCount(int32_t c) { count = c; }
    std::shared_ptr<Widget> GetPeer() const { return peer; }
    void SetPeer(std::shared_ptr<Widget> p) { peer = std::move(p); }
    // Calling an empty Action raises a null reference error, which script sees as an exception.
    void Fire() { onDone(); }

    int32_t count = 0;
    float ratio = 0;
    Op op = Op::Text;
    std::optional<std::string> label;
    Action<> onDone;
    std::shared_ptr<Widget> peer;
    static inline int32_t instances = 0;
};

class IThing {
public:
    virtual ~IThing() = default;
    virtual int32_t Id() = 0;
};

}  // namespace
}  // namespace Jaspel::testing

// The quoted names are the ones script and error texts use, as in "invalid cast from Test.Cfg to
// Test.Widget".
JASPEL_STRUCT(Jaspel::testing::Cfg, "Test.Cfg");
JASPEL_CLASS(Jaspel::testing::Shape, "Test.Shape");
// The third argument declares the base type, which is registered before Widget and gives it the
// inherited Name.
JASPEL_CLASS(Jaspel::testing::Widget, "Test.Widget", Jaspel::testing::Shape);
JASPEL_INTERFACE(Jaspel::testing::IThing, "Test.IThing");

using Jaspel::testing::Cfg;
using Jaspel::testing::IThing;
using Jaspel::testing::Shape;
using Jaspel::testing::Widget;
using namespace Jaspel::bind;

JASPEL_WRAP(Test_Shape_Wrap, Shape) { return Class<Shape>().method("Name", &Shape::Name); }

JASPEL_WRAP(Test_Widget_Wrap, Widget) {
    // Order matters here. Forms of one name are tried as listed: text before shape for Pick, so
    // null goes to text, and float before int for PickNum, so a plain number goes to float. The
    // constructors keep their order in the record as well, where index 1 is the int32_t form.
    return Class<Widget>()
        .ctor<>()
        .ctor<int32_t>()
        .ctor<const std::optional<std::string>&, int32_t>()
        .method("Add", &Widget::Add)
        .method("Pick", &Widget::PickText)
        .method("Pick", &Widget::PickShape)
        .method("PickNum", &Widget::PickFloat)
        .method("PickNum", &Widget::PickNumber)
        .method("Opt", &Widget::Opt, {arg("a"), opt("b", 7)})
        .method("Sum", &Widget::Sum, {arg("start"), params("xs")})
        .method("Kinds", &Widget::Kinds, {params("xs")})
        .method("Length", &Widget::Length)
        .method("Bump", &Widget::Bump)
        .method("BumpThenFail", &Widget::BumpThenFail)
        .method("Fire", &Widget::Fire)
        .property("Count", &Widget::GetCount, &Widget::SetCount)
        .property("Peer", &Widget::GetPeer, &Widget::SetPeer)
        .field("count", &Widget::count)
        .field("ratio", &Widget::ratio)
        .field("op", &Widget::op)
        .field("label", &Widget::label)
        .field("onDone", &Widget::onDone)
        .field("instances", &Widget::instances)
        .constant("Third", 0.3f);
}

JASPEL_WRAP(Test_Cfg_Wrap, Cfg) { return Class<Cfg>().method("A", &Cfg::A).field("a", &Cfg::a).field("b", &Cfg::b).field("c", &Cfg::c); }

// Without a constructor form, every new on this class is refused, with or without arguments.
JASPEL_WRAP(Test_IThing_Wrap, IThing) { return Class<IThing>().noConstructor().method("Id", &IThing::Id); }

namespace Jaspel::testing {
namespace {

class BinderTest : public BindingEnvTest {
public:
    void SetUp() override {
        BindingEnvTest::SetUp();
        // Without an isolate there is nothing to register the types in.
        if (!isolate) return;
        TypeRegister& types = env->Types();
        // Storing a loader does not run it; the record is read when the type's id is first
        // requested.
        types.AddLazyStaticWrapLoader(TypeOf<Shape>(), &JaspelStaticWrap::Test_Shape_Wrap::GetRegisterInfo);
        types.AddLazyStaticWrapLoader(TypeOf<Widget>(), &JaspelStaticWrap::Test_Widget_Wrap::GetRegisterInfo);
        types.AddLazyStaticWrapLoader(TypeOf<Cfg>(), &JaspelStaticWrap::Test_Cfg_Wrap::GetRegisterInfo);
        types.AddLazyStaticWrapLoader(TypeOf<IThing>(), &JaspelStaticWrap::Test_IThing_Wrap::GetRegisterInfo);
        // type('Test.Widget'): the script class of a declared type.
        Global("type", [this](JaspelCallInfo* info, int32_t) {
            std::string name = Translate<std::string>::Get<ArgumentReader>(*env, GetArgumentValue(info, 0), false);
            // GetTypeId registers the class on its first request, so type() also triggers the lazy
            // loading. A name outside this list gives null.
            for (const TypeInfo* t : {TypeOf<Shape>(), TypeOf<Widget>(), TypeOf<Cfg>(), TypeOf<IThing>()})
                if (t->name == name) return ReturnClass(isolate, info, env->Types().GetTypeId(t));
            ReturnNull(isolate, info);
        });
        // err returns the first line of the message, since what follows is a stack that varies.
        // 'no error' makes a missing exception visible in the comparison.
        Run("globalThis.Widget = type('Test.Widget'); globalThis.Cfg = type('Test.Cfg');"
            "globalThis.w = new Widget(); globalThis.err = (f) => { try { f(); return 'no error'; } catch (e) { return e.message.split('\\n')[0]; } };");
    }
    // Gives the C++ object behind the script's w, not a copy, so fields set from script can be
    // read here.
    std::shared_ptr<Widget> HostWidget() { return Eval<std::shared_ptr<Widget>>("w"); }
};

TEST_F(BinderTest, IntParametersAndSettersTruncateAndSaturate) {
    // Fractions are cut towards zero and finite values are clamped to the int32 range, so 1e10
    // gives 2147483647. Both infinities give the minimum, and NaN gives 0.
    EXPECT_EQ(Eval<std::string>("[3.9, -3.9, NaN, Infinity, -Infinity, 1e10, -1e10].map(v => { w.count = v; return w.count; }).join()"),
              "3,-3,0,-2147483648,-2147483648,2147483647,-2147483648");
    // The argument is truncated before the addition: 2.7 adds 2, and -0.5 adds 0.
    EXPECT_EQ(Eval<std::string>("w.Count = 0; [w.Add(2.7), w.Add(-0.5)].join()"), "2,2");
    // 0.1 is rounded to a float on the way in and widened to a double on the way out, which
    // exposes the rounding.
    EXPECT_EQ(Eval<std::string>("w.ratio = 0.1; String(w.ratio)"), "0.10000000149011612");
    // A finite value keeps its low 8 bits, so 300 becomes 300 - 256 = 44, while Infinity gives 255
    // and NaN gives 0.
    EXPECT_EQ(Eval<std::string>("[2.9, 300, Infinity, -Infinity, NaN].map(v => { w.op = v; return w.op; }).join()"),
              "2,44,255,0,0");
    EXPECT_EQ(Eval<double>("Widget.Third"), 0.30000001192092896);
}

TEST_F(BinderTest, OverloadsAreTriedInDeclarationOrderWithSharedCaches) {
    // A script number counts as a double. This wrapper marks a value as an int32, which makes
    // PickNum pass over the float form.
    Global("int32", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, std::make_shared<Int32Value>(1)); });
    // null and undefined would suit both forms of Pick and go to the first. A missing argument is
    // not the same as undefined: Pick() matches no form, and an argument too many is refused just
    // as well.
    const std::pair<const char*, const char*> cases[] = {
        {"w.Pick(null)", "string"},
        {"w.Pick(undefined)", "string"},
        {"w.Pick('x')", "string"},
        {"w.Pick(w)", "shape"},
        {"err(() => w.Pick(1))", "invalid arguments to Pick"},
        {"err(() => w.Pick({}))", "invalid arguments to Pick"},
        {"err(() => w.Pick(true))", "invalid arguments to Pick"},
        {"err(() => w.Pick(() => 0))", "invalid arguments to Pick"},
        {"err(() => w.Pick())", "invalid arguments to Pick"},
        {"w.PickNum(2)", "float"},
        {"w.PickNum(int32())", "int"},
        {"w.Opt(1)", "107"},
        {"w.Opt(1, 2)", "102"},
        {"err(() => w.Opt(1, 2, 3))", "invalid arguments to Opt"},
    };
    for (auto [code, want] : cases) EXPECT_EQ(Eval<std::string>(std::string("String(") + code + ")"), want) << code;
}

TEST_F(BinderTest, ParamsTails) {
    // A tail may be empty, in which case the method gets an empty array. With HostObject elements
    // each value keeps its own kind, so one call can mix numbers, texts, null and objects.
    const std::pair<const char*, const char*> cases[] = {
        {"w.Sum('ab')", "2"},
        {"w.Sum('ab', 1, 2.5, 3)", "8"},
        {"Widget.Kinds()", ""},
        {"Widget.Kinds('x')", "string"},
        {"Widget.Kinds(w)", "Test.Widget"},
        {"Widget.Kinds(1, 'x', null, w, true)", "double,string,null,Test.Widget,bool"},
    };
    for (auto [code, want] : cases) EXPECT_EQ(Eval<std::string>(std::string("String(") + code + ")"), want) << code;
}

TEST_F(BinderTest, SingleSignatureMembersTestNothing) {
    // With a single form there is nothing to choose, so arguments are converted as they come: the
    // extra one is ignored, '4' becomes 4 and {} becomes 0, giving 1, 5 and 5.
    EXPECT_EQ(Eval<std::string>("w.Count = 0; [w.Add(1, 'extra'), w.Add('4'), w.Add({})].join()"), "1,5,5");
    EXPECT_EQ(Eval<std::string>("w.label = null; String(w.label)"), "null");
    // Objects are the exception to the lenient conversion: one of the wrong type raises a cast
    // error.
    EXPECT_EQ(Eval<std::string>("err(() => w.Peer = new Cfg())"),
              "hostside exception:invalid cast from Test.Cfg to Test.Widget,stack:");
    EXPECT_EQ(Eval<std::string>("err(() => w.onDone = new Cfg())"),
              "hostside exception:invalid cast from Test.Cfg to Action,stack:");
    EXPECT_EQ(Eval<std::string>("err(() => Widget.Length(w))"),
              "hostside exception:invalid cast from Test.Widget to int[],stack:");
}

// Bad receiver x matching or not matching arguments; a setter converts its value before it fails.
TEST_F(BinderTest, ErrorOrder) {
    Run("globalThis.dead = new Widget();");
    // The widget is already in the pool, so this finds its existing handle.
    int64_t h = env->Pool().FindOrAddObject(HostObject::Ref(Eval<std::shared_ptr<Widget>>("dead")));
    // Frees the pool slot while the script variable lives on, which leaves dead as a script object
    // with no C++ object behind it.
    env->JsReleaseObject(h);
    const std::string nullRef = "hostside exception:null reference: the object does not exist,stack:";
    // Overloads are matched before the receiver is looked at, so Pick(1) complains about its
    // argument although dead has no object. A receiver of the wrong class, as in the last case, is
    // reported like a missing one.
    const std::pair<const char*, std::string> cases[] = {
        {"err(() => dead.Pick(1))", "invalid arguments to Pick"},
        {"err(() => dead.Pick('x'))", nullRef},
        {"err(() => dead.Add(1))", nullRef},
        {"err(() => dead.count)", nullRef},
        {"err(() => { dead.Peer = new Cfg(); })", "hostside exception:invalid cast from Test.Cfg to Test.Widget,stack:"},
        {"err(() => { dead.Peer = null; })", nullRef},
        {"err(() => Widget.prototype.Add.call(new Cfg(), 1))", nullRef},
    };
    for (const auto& [code, want] : cases) EXPECT_EQ(Eval<std::string>(code), want) << code;
}

TEST_F(BinderTest, ByRefHoldersAreWrittenOnlyOnSuccess) {
    Run("globalThis.ref = (v) => __jaspelNative.newRef(v);");
    // The holders are passed as arguments and read back through value: 1 becomes 2 and 'a' becomes
    // 'a!'.
    EXPECT_EQ(Eval<std::string>("const n = ref(1), s = ref('a'); w.Bump(n, s); n.value + s.value"), "2a!");
    // The C++ side had already raised its n to 2, yet the holder keeps 1 because the call threw.
    EXPECT_EQ(Eval<std::string>("const m = ref(1); err(() => w.BumpThenFail(m)) + '|' + m.value"),
              "hostside exception:bump failed,stack:|1");
}

TEST_F(BinderTest, ConstructorsChooseTheirFormOrRefuse) {
    EXPECT_EQ(Eval<std::string>("[new Widget().count, new Widget(4).count, new Widget('x', 9).label].join()"), "0,4,x");
    // An empty object is neither a number nor a text, so the one-argument form does not match;
    // three arguments are more than any form takes.
    EXPECT_EQ(Eval<std::string>("err(() => new Widget({}))"), "invalid arguments to Test.Widget constructor");
    EXPECT_EQ(Eval<std::string>("err(() => new Widget(1, 2, 3))"), "invalid arguments to Test.Widget constructor");
    Global("ithing", [this](JaspelCallInfo* info, int32_t) {
        ReturnClass(isolate, info, env->Types().GetTypeId(TypeOf<IThing>()));
    });
    EXPECT_EQ(Eval<std::string>("const I = ithing(); err(() => new I()) + '|' + err(() => new I(1))"),
              "invalid arguments to Test.IThing constructor|invalid arguments to Test.IThing constructor");
}

// A constructor call that matches builds no refusal text: it allocates no more than a host function making the same
// object.
TEST_F(BinderTest, AMatchingConstructorAllocatesNoRefusalText) {
    // The baseline: the same object made by a plain host function, so what both ways must allocate
    // cancels out in the comparison.
    Global("makeWidget", [this](JaspelCallInfo* info, int32_t) {
        auto made = std::make_shared<Widget>(static_cast<int32_t>(GetNumberFromValue(isolate, GetArgumentValue(info, 0), false)));
        Translate<std::shared_ptr<Widget>>::Set<ResultWriter>(*env, info, made);
    });
    auto perCall = [this](const char* make) {
        // Reading count in every round makes the loop use each new object and gives it a result to
        // return.
        auto delegate = Eval<std::shared_ptr<GenericDelegate>>(
            std::string("(n) => { let s = 0; for (let i = 0; i < n; i++) s += ") + make + ".count; return s; }");
        JaspelFunction* loop = delegate->getJsFuncPtr();
        PushNumberForJSFunction(loop, 100);  // warm: first calls compile and grow tables
        InvokeJSFunction(loop, false);
        // Counting starts after the warm-up, so compiling the loop does not show in the average
        // over the 1000 rounds.
        cptest::AllocationCounter counter;
        PushNumberForJSFunction(loop, 1000);
        EXPECT_NE(InvokeJSFunction(loop, false), nullptr);
        return double(counter.Count()) / 1000;
    };
    const double made = perCall("makeWidget(i)");
    const double constructed = perCall("new Widget(i)");
    // One extra allocation per call would put the difference at 1 and fail; the margin of 0.5
    // leaves room for occasional table growth.
    EXPECT_LT(constructed, made + 0.5) << "made " << made << ", constructed " << constructed;
}

// A value copy handed to a script again and again reuses the box of one whose script object died.
TEST_F(BinderTest, AValueCopyCrossingAgainReusesADeadCopysBox) {
    env->Delegates().RegisterAction<Cfg>();
    // seen keeps each copy alive until the end of its round, so 100 boxes are in use at the same
    // time.
    auto sink = Eval<Action<Cfg>>("globalThis.seen = []; (c) => { seen.push(c); }");
    long allocations = 0;
    for (int32_t round = 0; round < 20; ++round) {
        {
            cptest::AllocationCounter counter;
            for (int32_t i = 0; i < 100; ++i) sink(Cfg{round * 100 + i, 0, 0});
            // The first two rounds may allocate while the boxes are made and the tables grow; from
            // the third on, each crossing must find a free box.
            if (round >= 2) allocations += counter.Count();
        }
        // The three steps depend on their order: the array lets go of the copies, the collection
        // finds them dead, and the tick runs their destructors.
        Run("seen.length = 0");
        RequestFullGarbageCollectionForTesting(isolate);
        LogicTick(isolate);  // the dead copies' destructors free their slots
    }
    EXPECT_EQ(allocations, 0);
    // Each crossing is still its own copy.
    EXPECT_EQ(Eval<std::string>("seen.push(0); const kept = []; globalThis.keep = (c) => kept.push(c); 'ok'"), "ok");
    auto keep = Eval<Action<Cfg>>("keep");
    keep(Cfg{1, 0, 0});
    keep(Cfg{2, 0, 0});
    // The copies with 1 and 2 are still held by kept, so this collection must not free their
    // boxes. If the third crossing took one of them, the joined text would repeat the 3.
    RequestFullGarbageCollectionForTesting(isolate);
    LogicTick(isolate);
    keep(Cfg{3, 0, 0});
    EXPECT_EQ(Eval<std::string>("kept.map(c => c.a).join()"), "1,2,3");
}

TEST_F(BinderTest, ValueStructObjectsAreIndependentCopies) {
    // The fields of d stay 0 after c is changed. 0.5 is exact as a float, so it comes back
    // unaltered.
    EXPECT_EQ(Eval<std::string>("const c = new Cfg(), d = new Cfg(); c.b = 0.5; c.a = 3; [c.a, c.b, c.c, d.a, d.b].join()"),
              "3,0.5,0,0,0");
    // A method that returns a reference into the receiver's copy: read before the copy goes.
    EXPECT_EQ(Eval<int32_t>("const e = new Cfg(); e.a = 41; e.A() + 1"), 42);
}

TEST_F(BinderTest, InheritedMembersRunTheOverride) {
    EXPECT_EQ(Eval<std::string>("w.Name()"), "widget");
    // Shape has the smaller id because a base is registered before the type derived from it.
    EXPECT_LT(env->Types().GetTypeId(TypeOf<Shape>()), env->Types().GetTypeId(TypeOf<Widget>()));
}

TEST_F(BinderTest, StaticsAndDelegateFields) {
    EXPECT_EQ(Eval<std::string>("Widget.instances = 12; String(Widget.instances)"), "12");
    // The script assignment writes the C++ static itself.
    EXPECT_EQ(Widget::instances, 12);
    EXPECT_EQ(Eval<std::string>("String(w.instances)"), "undefined");  // statics live on the class
    // The script function is converted to an Action when it is assigned, and each Fire calls it
    // once.
    Run("globalThis.fired = 0; w.onDone = () => { fired++; }; w.Fire(); w.Fire();");
    EXPECT_EQ(Eval<int32_t>("fired"), 2);
    EXPECT_TRUE(HostWidget()->onDone);
    // Assigning null empties the C++ delegate, after which Fire fails with a null reference error
    // instead of doing nothing.
    Run("w.onDone = null;");
    EXPECT_FALSE(HostWidget()->onDone);
    EXPECT_EQ(Eval<std::string>("err(() => w.Fire())"), "hostside exception:null reference: the delegate is empty,stack:");
}

// Lazy loading: each loader runs once per environment; the derived type's record is read first,
// then its base is registered, so the base gets its class id first.
TEST_F(BindingEnvTest, LoadersRunOnceBaseFirstAndAgainInAnotherEnvironment) {
    // Static, so the loaders below can use it without capturing anything; it is cleared because it
    // would keep entries from an earlier run in the same process.
    static std::vector<std::string> order;
    order.clear();
    auto add = [](EnvBinding& e) {
        e.Types().AddLazyStaticWrapLoader(TypeOf<Shape>(), [] {
            order.push_back("Shape");
            return JaspelStaticWrap::Test_Shape_Wrap::GetRegisterInfo();
        });
        e.Types().AddLazyStaticWrapLoader(TypeOf<Widget>(), [] {
            order.push_back("Widget");
            return JaspelStaticWrap::Test_Widget_Wrap::GetRegisterInfo();
        });
    };
    add(*env);
    // A second loader for a type that already has one is refused instead of replacing it.
    EXPECT_THROW(env->Types().AddLazyStaticWrapLoader(TypeOf<Shape>(), [] { return TypeRegisterInfo(); }),
                 std::invalid_argument);
    // This one request runs both loaders. The repeated request below returns the same id and adds
    // nothing to order.
    int32_t widget = env->Types().GetTypeId(TypeOf<Widget>());
    EXPECT_EQ(env->Types().GetTypeId(TypeOf<Widget>()), widget);
    EXPECT_LT(env->Types().GetTypeId(TypeOf<Shape>()), widget);
    EXPECT_EQ(order, (std::vector<std::string>{"Widget", "Shape"}));
    // Once its class is registered, the type no longer has a loader.
    EXPECT_FALSE(env->Types().HasLoader(TypeOf<Widget>()));

    JaspelIsolate* second = CreateJSEngine();
    auto env2 = EnvBinding::Create(1, second);
    add(*env2);
    // Asks for Shape alone, so order grows by a single "Shape" and Widget's second loader stays
    // unused.
    env2->Types().GetTypeId(TypeOf<Shape>());
    EXPECT_EQ(order, (std::vector<std::string>{"Widget", "Shape", "Shape"}));
    // env2 lives until the end of the test and so outlasts the isolate destroyed next; it is
    // marked as disposed first.
    env2->MarkDisposed();
    DestroyJSEngine(second);
}

TEST_F(BindingEnvTest, AFailingLoaderLeavesNoClassAndCanRunAgain) {
    int calls = 0;
    env->Types().AddLazyStaticWrapLoader(TypeOf<Shape>(), [&calls]() -> TypeRegisterInfo {
        // Fails on the first run alone, so the second request below shows that the loader was kept
        // after the exception.
        if (++calls == 1) throw std::runtime_error("not yet");
        return JaspelStaticWrap::Test_Shape_Wrap::GetRegisterInfo();
    });
    EXPECT_THROW(env->Types().GetTypeId(TypeOf<Shape>()), std::runtime_error);
    int32_t id = env->Types().GetTypeId(TypeOf<Shape>());
    EXPECT_EQ(env->Types().FindType(id), TypeOf<Shape>());
    EXPECT_EQ(calls, 2);
}

// The derived type's record is read before its base registers: a failing base must not lose it.
TEST_F(BindingEnvTest, AFailingBaseKeepsTheDerivedTypesLoader) {
    int calls = 0;
    env->Types().AddLazyStaticWrapLoader(TypeOf<Shape>(), [&calls]() -> TypeRegisterInfo {
        if (++calls == 1) throw std::runtime_error("not yet");
        return JaspelStaticWrap::Test_Shape_Wrap::GetRegisterInfo();
    });
    env->Types().AddLazyStaticWrapLoader(TypeOf<Widget>(), &JaspelStaticWrap::Test_Widget_Wrap::GetRegisterInfo);
    // Widget's own loader succeeds here; the exception comes from registering Shape, its base.
    EXPECT_THROW(env->Types().GetTypeId(TypeOf<Widget>()), std::runtime_error);
    EXPECT_TRUE(env->Types().HasLoader(TypeOf<Widget>()));
    // Shape's loader succeeds on this second run, and Widget's loader is used up together with it.
    int32_t id = env->Types().GetTypeId(TypeOf<Widget>());
    EXPECT_FALSE(env->Types().HasLoader(TypeOf<Widget>()));
    EXPECT_EQ(env->Types().FindType(id), TypeOf<Widget>());
}

}  // namespace
}  // namespace Jaspel::testing

namespace Jaspel::testing {
namespace {

TEST_F(BindingEnvTest, ReentrantRegistrationIsAnError) {
    env->Types().AddLazyStaticWrapLoader(TypeOf<Shape>(), [this]() -> TypeRegisterInfo {
        // Asks for the type whose loader is still running. This has to be reported as an error, as
        // it would otherwise recurse without end.
        env->Types().GetTypeId(TypeOf<Shape>());
        return {};
    });
    EXPECT_THROW(env->Types().GetTypeId(TypeOf<Shape>()), InvalidOperationException);
    EXPECT_EQ(env->Types().FindType(0), nullptr);  // no class was made
}

// The reflection path's constructors, through the environment's table.
TEST_F(BindingEnvTest, ConstructorWrapPoolsWhatTheEntryMakes) {
    // The value returned here is handed to RegisterClass as the class's data below, and that is
    // how the shared ConstructorWrap callback finds its entry.
    int64_t make = env->AddConstructor([](JaspelIsolate*, JaspelCallInfo*, int32_t) {
        return HostObject::Ref(std::make_shared<Widget>(5));
    });
    int64_t none = env->AddConstructor([](JaspelIsolate*, JaspelCallInfo*, int32_t) { return HostObject(); });
    int64_t fail = env->AddConstructor([](JaspelIsolate*, JaspelCallInfo*, int32_t) -> HostObject {
        throw std::runtime_error("no widget today");
    });
    // Measured before any object is made, so that just the one from classMade counts.
    const int32_t before = env->Pool().Count();
    for (auto [name, data] : {std::pair{"Made", make}, std::pair{"None", none}, std::pair{"Failing", fail}}) {
        int32_t id = RegisterClass(isolate, -1, name, &StaticCallbacks::ConstructorWrap, nullptr, data);
        Global(std::string("class") + name, [this, id](JaspelCallInfo* info, int32_t) { ReturnClass(isolate, info, id); });
    }
    Run("new (classMade())(); new (classNone())();");
    EXPECT_EQ(env->Pool().Count(), before + 1);  // the null result took no slot
    EXPECT_EQ(Eval<std::string>("try { new (classFailing())(); } catch (e) { e.message }"),
              "ConstructorWrap hostside exception:no widget today,stack:");
    // The failure reaches the script as an exception and is also logged, once.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "ConstructorWrap hostside exception:no widget today,stack:");
}

// The member records serve the reflection path too: boxed arguments in, a boxed result out.
TEST(BindingRecords, BoxedInvokersCallTheMembers) {
    // The record can be used without an environment or isolate, which is why this is a plain TEST.
    const bind::ClassRecord& r = JaspelStaticWrap::Test_Widget_Wrap::Record();
    const bind::MemberRecord* add = r.Find("Add", false);
    ASSERT_NE(add, nullptr);
    auto w = std::make_shared<Widget>(2);
    std::vector<HostObject> args{HostObject::Box<int32_t>(3)};
    // The receiver is passed by reference to the shared widget: its count of 2 plus the boxed 3
    // gives 5.
    EXPECT_EQ(add->forms[0].invoke(add->forms[0], HostObject::Ref(w), args).Unbox<int32_t>(), 5);
    std::vector<HostObject> byRef{HostObject::Box<int32_t>(1), HostObject::Box<std::string>("a")};
    const bind::MemberRecord* bump = r.Find("Bump", false);
    // By-reference results are written back into the argument list itself, so the caller reads
    // them from byRef.
    bump->forms[0].invoke(bump->forms[0], HostObject::Ref(w), byRef);
    EXPECT_EQ(byRef[0].Unbox<int32_t>(), 2);
    EXPECT_EQ(byRef[1].Unbox<std::string>(), "a!");
    std::vector<HostObject> none;
    // Index 1 is the int32_t constructor, the second one declared. A constructor takes an empty
    // receiver, and args still holds the 3.
    HostObject made = r.ctors[1].invoke(r.ctors[1], {}, args);
    EXPECT_EQ(made.As<Widget>()->count, 3);
    const bind::MemberRecord* cfgA = JaspelStaticWrap::Test_Cfg_Wrap::Record().Find("A", false);
    // The receiver is a boxed struct, and the reference that A() returns into it comes back as a
    // boxed int32_t.
    EXPECT_EQ(cfgA->forms[0].invoke(cfgA->forms[0], HostObject::Box(Cfg{7, 0, 0}), none).Unbox<int32_t>(), 7);
    // A constant is found among the statics and read through a getter with no receiver. It remains
    // a float here, so it equals 0.3f exactly, unlike the widened value script sees.
    EXPECT_EQ(r.Find("Third", true)->getter->invoke(*r.Find("Third", true)->getter, {}, none).Unbox<float>(), 0.3f);
}

}  // namespace
}  // namespace Jaspel::testing
