// The reflection path and the type lookup, driven from real scripts.
#include <stdexcept>

#include "binding_fixture.h"
#include "core/binding/Binder.h"
#include "core/binding/ReflectionPath.h"
#include "core/binding/TypeExtensions.h"
#include "core/binding/TypeLookup.h"

namespace rt {

// Neither constant is 0, so the zero value that a script gets from new has no name.
enum class Color : int32_t { Red = 1, Green = 2 };

// Reflection declares only the constructor with two arguments, yet scripts may also call new with
// none and get the zero value.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
    Point() = default;
    Point(int32_t px, int32_t py) : x(px), y(py) {}
    // Changes the value in place, which shows whether a script call works on the boxed value or on
    // a copy.
    void Move(int32_t dx) { x += dx; }
};

struct Spot {  // a value type without a parameterless constructor
    explicit Spot(int32_t px) : x(px) {}
    Spot() = default;  // (C++ needs one for the zero value)
    int32_t x = 0;
};

// Top of a chain of three classes. Its members return text that names the class and form that ran,
// so a test can tell which overload was chosen.
class Base {
public:
    virtual ~Base() = default;
    std::string Pick(int32_t) { return "base int"; }
    virtual std::string Name() { return "base"; }
    std::string Old(int32_t) { return "base old"; }
};

class Middle : public Base {
public:
    std::string Old(int32_t) { return "middle old"; }  // obsolete-as-error: blocks Base's Old(int)
    std::string Old(bool) { return "middle bool"; }
};

// In C++ these declarations hide the base forms of Pick and Old. Scripts are still expected to
// reach them through a derived object, unless they are virtual or blocked.
class Derived : public Middle {
public:
    std::string Pick(bool) { return "derived bool"; }
    std::string Name() override { return "derived"; }
    std::string Old(const std::string&) { return "derived text"; }
};

// The target of most calls below. Several methods are bound under another name than their own:
// PickInt serves as both Pick and First, and PickBool as Plain. The returned text tells which one
// ran.
class Calc {
public:
    std::string PickInt(int32_t) { return "int"; }
    std::string PickText(const std::optional<std::string>&) { return "string"; }
    std::string PickDouble(double) { return "double"; }
    std::string PickBool(bool) { return "bool"; }
    // Keeps both arguments readable in the result: 1 with the default 7 gives 107.
    int32_t Opt(int32_t a, int32_t b) { return a * 100 + b; }
    static int32_t Sum(const std::string& start, std::vector<int32_t> xs) {
        // Starting from the length of the text makes the fixed argument visible in the sum, even
        // with an empty tail.
        int32_t s = static_cast<int32_t>(start.size());
        for (int32_t x : xs) s += x;
        return s;
    }
    static std::string Kinds(std::vector<Jaspel::HostObject> xs) {
        std::string out;
        // Names the host type each script value was boxed as, with \"null\" for an empty one.
        for (const auto& x : xs) out += (out.empty() ? "" : ",") + (x ? x.Type()->name : std::string("null"));
        return out;
    }
    void Nothing() {}
    void Bump(int32_t& n, std::optional<std::string>& s) {
        n += 1;
        s = "out";
    }
    // Changes n before it throws, so a test can see whether a half-finished result gets back to
    // the script.
    void BumpThenFail(int32_t& n) {
        n += 1;
        throw std::runtime_error("bump failed");
    }
    // Re-entrant: the callback may call this member again before the write-back.
    void BumpAround(int32_t& n, Jaspel::Action<> cb) {
        // The change comes before the callback, so a nested call that shared argument storage with
        // this one would overwrite it.
        n += 1;
        if (cb) cb();
    }
    // Bound as Hold together with HoldAny, and declared first, so a holder is tested against this
    // form by its content before the other form sees it.
    std::string HoldBase(std::shared_ptr<Base>&) { return "base ref"; }
    std::string HoldAny(Jaspel::HostObject o) { return o ? o.Type()->name : "null"; }
    std::string Call(Jaspel::Action<int32_t> f, int32_t v) {
        f(v);
        return "called";
    }
    template <class T>
    std::string Echo(T v) {
        if constexpr (std::is_same_v<T, int32_t>) return "int " + std::to_string(v);
        else return "string " + v;
    }
    // The Count property and the count field are two ways to the same storage.
    int32_t GetCount() const { return count; }
    void SetCount(int32_t c) { count = c; }

    int32_t count = 0;
    // Constant, so the binding offers it without a setter.
    const int32_t id = 42;
    static inline int32_t instances = 0;
    static inline const int32_t kMax = 9;
};

// Bound for int and for string only. Asking for another argument is the error case of the type
// lookup.
template <class T>
class Box {
public:
    Box() = default;
    explicit Box(T v) : value(v) {}
    T Get() const { return value; }
    T value{};
};

class Outer {
public:
    class Inner {
    public:
        int32_t Three() { return 3; }
    };
};

}  // namespace rt

JASPEL_ENUM(rt::Color, "Rt.Color");
JASPEL_STRUCT(rt::Point, "Rt.Point");
JASPEL_STRUCT(rt::Spot, "Rt.Spot");
JASPEL_CLASS(rt::Base, "Rt.Base");
JASPEL_CLASS(rt::Middle, "Rt.Middle", rt::Base);
JASPEL_CLASS(rt::Derived, "Rt.Derived", rt::Middle);
JASPEL_CLASS(rt::Calc, "Rt.Calc");
// Declares the definition under a name without arguments. The instantiations scripts can use are
// declared one by one further down.
JASPEL_GENERIC(Class, "Rt.Box`1", rt::Box);
JASPEL_CLASS(rt::Outer, "Rt.Outer");
// Given only its short name, the type is found by scripts as Rt.Outer+Inner.
JASPEL_NESTED_CLASS(rt::Outer::Inner, rt::Outer, "Inner");

using namespace Jaspel::bind;
using Jaspel::Action;

JASPEL_REFLECT(rt::Color) { return Class<rt::Color>().constant("Red", rt::Color::Red).constant("Green", rt::Color::Green); }

JASPEL_REFLECT(rt::Point) {
    return Class<rt::Point>().ctor<int32_t, int32_t>({arg("x"), arg("y")}).method("Move", &rt::Point::Move).field("x", &rt::Point::x);
}

JASPEL_REFLECT(rt::Spot) { return Class<rt::Spot>().ctor<int32_t>({arg("x")}).field("x", &rt::Spot::x); }

JASPEL_REFLECT(rt::Base) {
    // Name is marked Virtual here, which keeps the base form out of the overloads merged into a
    // derived class.
    return Class<rt::Base>()
        .ctor<>()
        .method("Pick", &rt::Base::Pick)
        .method("Name", &rt::Base::Name, {}, Virtual)
        .method("Old", &rt::Base::Old);
}

JASPEL_REFLECT(rt::Middle) {
    // overload<> selects one of the two C++ functions, whose plain address would be ambiguous. The
    // int form carries the flag that takes it out of the choice and also blocks the form in Base.
    return Class<rt::Middle>()
        .ctor<>()
        .method("Old", overload<int32_t>(&rt::Middle::Old), {}, ObsoleteError)
        .method("Old", overload<bool>(&rt::Middle::Old));
}

JASPEL_REFLECT(rt::Derived) {
    return Class<rt::Derived>()
        .ctor<>()
        .method("Pick", &rt::Derived::Pick)
        .method("Name", &rt::Derived::Name)
        .method("Old", &rt::Derived::Old);
}

JASPEL_REFLECT(rt::Calc) {
    // Order matters where a name repeats, since the first form that fits is called: First tries
    // double before int, and Hold tries the by-ref form before the general one. The argument lists
    // mark b as optional with 7, xs as a variadic tail and s as an out parameter.
    return Class<rt::Calc>()
        .ctor<>()
        .method("Pick", &rt::Calc::PickInt)
        .method("Pick", &rt::Calc::PickText)
        .method("First", &rt::Calc::PickDouble)
        .method("First", &rt::Calc::PickInt)
        .method("Opt", &rt::Calc::Opt, {arg("a"), opt("b", 7)})
        .method("Sum", &rt::Calc::Sum, {arg("start"), params("xs")})
        .method("Kinds", &rt::Calc::Kinds, {params("xs")})
        .method("Nothing", &rt::Calc::Nothing)
        .method("Bump", &rt::Calc::Bump, {arg("n"), out("s")})
        .method("BumpThenFail", &rt::Calc::BumpThenFail)
        .method("BumpAround", &rt::Calc::BumpAround)
        .method("Call", &rt::Calc::Call)
        .method("Hold", &rt::Calc::HoldBase)
        .method("Hold", &rt::Calc::HoldAny)
        .method("Plain", &rt::Calc::PickBool)
        .genericMethod<int32_t>("Echo", &rt::Calc::Echo<int32_t>, {arg("v")})
        .genericMethod<std::string>("Echo", &rt::Calc::Echo<std::string>, {arg("v")})
        .property("Count", &rt::Calc::GetCount, &rt::Calc::SetCount)
        .field("count", &rt::Calc::count)
        .field("id", &rt::Calc::id)
        .field("instances", &rt::Calc::instances)
        .field("kMax", &rt::Calc::kMax);
}

JASPEL_REFLECT(rt::Box<int32_t>) {
    return Class<rt::Box<int32_t>>().ctor<int32_t>({arg("v")}).method("Get", &rt::Box<int32_t>::Get);
}
JASPEL_REFLECT(rt::Box<std::string>) { return Class<rt::Box<std::string>>().ctor<>(); }
JASPEL_REFLECT(rt::Outer) { return Class<rt::Outer>().ctor<>(); }
JASPEL_REFLECT(rt::Outer::Inner) { return Class<rt::Outer::Inner>().ctor<>().method("Three", &rt::Outer::Inner::Three); }
// Lets scripts load the delegate type by name and construct it from a function.
JASPEL_REFLECT(Action<int32_t>) { return Class<Action<int32_t>>(); }

namespace Jaspel::testing {
namespace {

class ReflectionTest : public BindingEnvTest {
public:
    // Installs the lookup functions as script globals and builds the small script helpers that the
    // tests share.
    void SetUp() override {
        BindingEnvTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so the missing engine
        // has to be noticed here again.
        if (!isolate) return;
        // Action<int> has a value-type parameter, so its shape must be registered before a script
        // function can become one.
        env->Delegates().RegisterAction<int32_t>();
        using Body = void (*)(EnvBinding&, JaspelIsolate*, JaspelCallInfo*, intptr_t, int32_t);
        auto install = [this](const char* name, Body body) {
            // A raw pointer, valid because the fixture holds the environment until TearDown has
            // destroyed the engine.
            EnvBinding* e = env.get();
            // The returned number travels as the data of the global function, and the shared
            // callback entry uses it to find this lambda.
            int64_t data = env->AddCallback([e, body](JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t n) {
                body(*e, iso, info, self, n);
            });
            SetGlobalFunction(isolate, name, &StaticCallbacks::JsEnvCallbackWrap, data);
        };
        install("__kwjsLoadType", &TypeLookup::LoadType);
        install("__kwjsGetNestedTypes", &TypeLookup::GetNestedTypes);
        install("__kwjsGetGenericMethod", &TypeLookup::GetGenericMethod);
        // T loads a type, ref makes a holder for by-ref arguments, and err turns an exception into
        // its message so that tests can compare plain text.
        Run(R"(
            globalThis.T = (n, ...a) => __kwjsLoadType(n, ...a);
            globalThis.ref = (v) => __jaspelNative.newRef(v);
            globalThis.err = (f) => { try { f(); return 'no error'; } catch (e) { return String(e.message); } };
            globalThis.Calc = T('Rt.Calc');
            globalThis.c = new Calc();
        )");
    }
    std::string Text(const std::string& code) { return Eval<std::string>(code); }
};

TEST_F(ReflectionTest, OverloadChoice) {
    // Opt(1) fills in b and gives 1 * 100 + 7 = 107, while too many or too few arguments are
    // refused. Sum('ab', 1, 'x') is 2 + 1 + 0 = 3. A script number boxed for Kinds arrives as a
    // double.
    struct Case {
        const char* script;
        const char* want;
    } cases[] = {
        {"c.Pick(1)", "int"},
        {"c.Pick('a')", "string"},
        {"c.Pick(null)", "string"},
        {"c.First(1)", "double"},  // both accept a number: the first declared wins
        {"String(c.Opt(1))", "107"},
        {"String(c.Opt(1, 2))", "102"},
        {"err(() => c.Opt(1, 2, 3))", "invalid arguments to Opt"},
        {"err(() => c.Opt())", "invalid arguments to Opt"},
        {"String(Calc.Sum('ab'))", "2"},
        {"String(Calc.Sum('ab', 1, 2))", "5"},
        {"String(Calc.Sum('ab', 1, 'x'))", "3"},  // the tail past its first is not tested: 'x' reads as 0
        {"Calc.Kinds()", ""},
        {"Calc.Kinds(1, 'a', true, null)", "double,string,bool,null"},
        {"String(c.Nothing())", "null"},
        {"err(() => c.Pick(true))", "invalid arguments to Pick"},
        {"err(() => c.Plain())", "invalid arguments to Plain"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Text(k.script), k.want) << k.script;
    }
}

TEST_F(ReflectionTest, ByRefHoldersAreWrittenOnlyOnSuccess) {
    // The content of r goes in as 1 and comes back as 2. The scripts below use new names because a
    // top-level const cannot be declared twice in one global scope.
    EXPECT_EQ(Text("const r = ref(1), o = ref('old'); c.Bump(r, o); r.value + ':' + o.value"), "2:out");
    // An out holder is not read: its content does not have to fit.
    EXPECT_EQ(Text("const r2 = ref(5), o2 = ref(12); c.Bump(r2, o2); r2.value + ':' + o2.value"), "6:out");
    // A ref holder is matched by its content; a plain number matches no by-ref parameter.
    EXPECT_EQ(Text("err(() => c.Bump(ref('x'), ref()))"), "invalid arguments to Bump");
    EXPECT_EQ(Text("err(() => c.Bump(1, ref()))"), "invalid arguments to Bump");
    // A holder tested by its content for one overload is still the holder for the next.
    EXPECT_EQ(Text("const h = ref(c); c.Hold(h) + ':' + c.Hold(c) + ':' + (h.value === c)"), "Jaspel.JSObject:Rt.Calc:true");
    // The host's n had reached 8 when the exception came, and the holder still shows 7. The split
    // cuts off the stack text that follows the message.
    EXPECT_EQ(Text("const r3 = ref(7); const e3 = err(() => c.BumpThenFail(r3)); e3.split(',')[0] + ':' + r3.value"),
              "hostside exception:bump failed:7");
}

TEST_F(ReflectionTest, ReentrantCallsKeepTheirOwnArguments) {
    // The nested call runs while the outer one waits for its write-back. Each holder must get its
    // own result: 10 + 1 for the outer and 100 + 1 for the inner.
    EXPECT_EQ(Text(R"(
        const outer = ref(10);
        let inner;
        c.BumpAround(outer, () => { const r = ref(100); c.BumpAround(r, null); inner = r.value; });
        outer.value + ':' + inner)"),
              "11:101");
}

TEST_F(ReflectionTest, BaseOverloadsReachedThroughTheDerivedName) {
    Run("globalThis.d = new (T('Rt.Derived'))();");
    EXPECT_EQ(Text("d.Pick(true)"), "derived bool");
    // The bool form of Derived refuses a number, so the choice goes on to the merged form of Base.
    EXPECT_EQ(Text("d.Pick(1)"), "base int");
    EXPECT_EQ(Text("d.Name()"), "derived");  // a virtual base form is not merged
    EXPECT_EQ(Text("d.Old('x')"), "derived text");
    // Found one level up, since the form in Derived takes only text.
    EXPECT_EQ(Text("d.Old(false)"), "middle bool");
    // Base's Old(int) is blocked by Middle's obsolete-as-error Old(int); that one is not merged either.
    EXPECT_EQ(Text("err(() => d.Old(1))"), "invalid arguments to Old");
}

TEST_F(ReflectionTest, PropertiesAndFields) {
    // Written through the property and read through both names, which must agree.
    EXPECT_EQ(Text("c.Count = 5; String(c.Count) + ',' + c.count"), "5,5");
    // A field setter reports the kind it expected and the kind it got. The property below goes
    // through its setter method, so it fails like a call with wrong arguments.
    EXPECT_EQ(Text("err(() => { c.count = 'x'; })"), "expect Number but got String");
    EXPECT_EQ(Text("err(() => { c.Count = 'x'; })"), "invalid arguments to set_Count");
    // Outside strict mode, assigning to a property that has no setter is ignored without an
    // exception, so the old value is read back.
    EXPECT_EQ(Text("c.id = 1; String(c.id)"), "42");  // read-only: no setter
    EXPECT_EQ(Text("Calc.instances = 3; String(Calc.instances)"), "3");
    // A static read-only field can be deleted; an instance one and a writable static one cannot.
    EXPECT_EQ(Text("String(Calc.kMax) + ',' + delete Calc.kMax + ',' + Calc.kMax"), "9,true,undefined");
    // Outside strict mode, delete answers false for a property that cannot be removed, where
    // strict code would throw.
    EXPECT_EQ(Text("String(delete Calc.prototype.id) + ',' + delete Calc.instances"), "false,false");
    EXPECT_EQ(Text("const C = T('Rt.Color'); C.Red + ',' + C.Green + ',' + (C.__p_isEnum === true)"), "1,2,true");
}

TEST_F(ReflectionTest, ConstructorsAndValueTypes) {
    // No constructor without arguments is declared for Point, so the first object is the zero
    // value and the second has x = 2.
    EXPECT_EQ(Text("const P = T('Rt.Point'); const p = new P(); const q = new P(2, 3); p.x + ',' + q.x"), "0,2");
    EXPECT_EQ(Text("const q2 = new (T('Rt.Point'))(2, 3); q2.Move(4); String(q2.x)"), "6");  // the boxed value itself
    EXPECT_EQ(Text("const S = T('Rt.Spot'); new S().x + ',' + new S(4).x"), "0,4");  // zero value tried last
    EXPECT_EQ(Text("err(() => new (T('Rt.Point'))('a'))"), "invalid arguments to .ctor");
    EXPECT_EQ(Text("typeof new (T('Rt.Color'))()"), "object");  // a boxed zero value
    // An enumeration that is not declared can still be made, as its zero.
    Global("undeclared", [this](JaspelCallInfo* info, int32_t) {
        // Hands the class to the script directly, by type id, without going through the lookup by
        // name.
        ReturnClass(isolate, info, env->Types().GetTypeId(TypeOf<Jaspel::JsValueType>()));
    });
    EXPECT_EQ(Text("typeof new (undeclared())()"), "object");
}

TEST_F(ReflectionTest, DelegateConstruction) {
    // The call runs the script function before it returns, and operands are evaluated left to
    // right, so seen is already 7 when it is joined to the text.
    EXPECT_EQ(Text(R"(
        const A = T('Action<int>');
        let seen = 0;
        const a = new A((v) => { seen = v; });
        c.Call(a, 7) + ':' + seen)"),
              "called:7");
    // The constructor takes exactly one function: an extra argument is refused, and so is a number
    // in its place.
    EXPECT_EQ(Text("err(() => new (T('Action<int>'))(() => {}, 1))"), "invalid arguments to constructor of Action<int>");
    EXPECT_EQ(Text("err(() => new (T('Action<int>'))(3))"), "invalid arguments to constructor of Action<int>");
}

TEST_F(ReflectionTest, LoadType) {
    // An unknown name gives undefined and no exception, so a script can test for a type.
    EXPECT_EQ(Text("String(T('Rt.NoSuchType'))"), "undefined");
    EXPECT_EQ(Text("String(T('Rt.Calc') === T('Rt.Calc'))"), "true");
    // The lookup also accepts the type object that a class carries, and leads back to the same
    // class.
    EXPECT_EQ(Text("String(T(T('Rt.Calc').__p_innerType) === Calc)"), "true");
    // The definition and its arguments are passed separately here. Loading the same combination
    // again must give the identical class, and so must the bracketed spelling below.
    EXPECT_EQ(Text("const B = T('Rt.Box`1', T('int')); String(new B(5).Get()) + ',' + (B === T('Rt.Box`1', T('int')))"),
              "5,true");
    EXPECT_EQ(Text("String(T('Rt.Box`1[int]') === T('Rt.Box`1', T('int')))"), "true");
    EXPECT_EQ(Text("String(T('Rt.Box`1', T('int'), T('int')))"), "undefined");   // wrong count
    EXPECT_EQ(Text("String(T('Rt.Box`1', 3))"), "undefined");                     // not a class
    EXPECT_EQ(Text("String(T('Rt.Box`1[int, int]'))"), "undefined");
    // The count is right but this instantiation is not declared, which throws, whereas a wrong
    // count gives undefined. rfind with position 0 compares only the beginning, because stack text
    // follows.
    EXPECT_EQ(Text("err(() => T('Rt.Box`1', T('double')))").rfind("loadClass throw hostside exception:Rt.Box`1 has no "
                                                                   "instantiation declared for <double>,stack:",
                                                                   0),
              0u);
    EXPECT_EQ(Text("typeof T('Rt.Box`1')"), "function");  // the definition itself
    // A name nested without end is no type: it must not exhaust the stack or the memory.
    EXPECT_EQ(Text("String(T('Rt.Box`1['.repeat(200000) + 'int' + ']'.repeat(200000)))"), "undefined");
}

TEST_F(ReflectionTest, NestedTypes) {
    // The result is a host array, read through Length and get_Item. Its items are type objects and
    // not classes, hence the comparison with __p_innerType.
    EXPECT_EQ(Text("const n = __kwjsGetNestedTypes('Rt.Outer'); n.Length + ':' + (n.get_Item(0) === T('Rt.Outer+Inner').__p_innerType)"), "1:true");
    // A known type without nested types gives an empty array, while the unknown name below gives
    // undefined.
    EXPECT_EQ(Text("new (T('Rt.Outer+Inner'))().Three() + ':' + __kwjsGetNestedTypes('Rt.Calc').Length"), "3:0");
    EXPECT_EQ(Text("String(__kwjsGetNestedTypes('Rt.Nothing'))"), "undefined");
}

TEST_F(ReflectionTest, GenericMethods) {
    // The first argument is the type object of the class. Passing Calc itself is one of the errors
    // listed below.
    Run("globalThis.echo = __kwjsGetGenericMethod(Calc.__p_innerType, 'Echo', T('int'));");
    // The function is not tied to an object, so c is supplied as this. Calling it twice checks
    // that it stays usable after its first call.
    EXPECT_EQ(Text("echo.call(c, 4) + ';' + echo.call(c, 5)"), "int 4;int 5");
    EXPECT_EQ(Text("__kwjsGetGenericMethod(Calc.__p_innerType, 'Echo', T('string')).call(c, 'a')"), "string a");
    const size_t before = env->CallbackCount();
    // Asking for the same method again must not add callback entries, or a script doing so in a
    // loop would grow the table without end.
    Run("for (let i = 0; i < 10000; ++i) __kwjsGetGenericMethod(Calc.__p_innerType, 'Echo', T('int'));");
    EXPECT_EQ(env->CallbackCount(), before);

    // The texts that begin with GetGenericMethod come from the lookup itself, for a malformed
    // request. The others appear only when the returned function is called, because the method is
    // searched for at that point.
    struct Case {
        const char* script;
        const char* want;
    } cases[] = {
        {"__kwjsGetGenericMethod(Calc.__p_innerType, 'Echo')", "GetGenericMethod throw hostside exception:invalid arguments length,stack:"},
        {"__kwjsGetGenericMethod(Calc, 'Echo', T('int'))", "GetGenericMethod throw hostside exception:the class must be a constructor,stack:"},
        {"__kwjsGetGenericMethod(Calc.__p_innerType, 'Echo', T('int'), 3)",
         "GetGenericMethod throw hostside exception:invalid Type for generic arguments 1,stack:"},
        {"__kwjsGetGenericMethod(Calc.__p_innerType, 'Pick', T('int')).call(c, 1)",
         "hostside exception:no suitable method found to make GenericMethodWrap,stack:"},
        {"__kwjsGetGenericMethod(Calc.__p_innerType, 'Echo', T('int')).call(c, 'x')", "invalid arguments to Echo"},
        {"__kwjsGetGenericMethod(Calc.__p_innerType, 'Echo', T('double')).call(c, 1)",
         "hostside exception:Echo of Rt.Calc has no instantiation declared for <double>,stack:"},
    };
    for (const Case& k : cases) {
        std::string got = Text(std::string("err(() => ") + k.script + ")");
        // Compares just the beginning, as some messages go on with stack text.
        EXPECT_EQ(got.substr(0, std::string(k.want).size()), k.want) << k.script;
    }
    // A failed lookup is tried again at the next call.
    EXPECT_EQ(Text("const g = __kwjsGetGenericMethod(Calc.__p_innerType, 'Pick', T('int')); err(() => g.call(c, 1)) === "
                   "err(() => g.call(c, 1))"),
              "true");
}

// Members a wrapper record leaves to the reflection path are looked up by name on their first use.
class LazyMembersTest : public ReflectionTest {
public:
    // Calls the fixture's SetUp and skips the one of ReflectionTest, which would load Calc through
    // reflection before the wrapper loader is in place. That is why err is defined again below.
    void SetUp() override {
        BindingEnvTest::SetUp();
        if (!isolate) return;
        // Must be registered before make() returns the first Calc to a script, as that is when the
        // class is needed.
        env->Types().AddLazyStaticWrapLoader(TypeOf<rt::Calc>(), [] {
            TypeRegisterInfo info;
            // Nope and nope match no declared member of Calc. Listing them is accepted here, and
            // the failure comes when a script uses them.
            info.LazyMembers = {
                {false, "Pick", LazyMemberType::Method, false, false},
                {false, "Nope", LazyMemberType::Method, false, false},
                {false, "count", LazyMemberType::Field, true, true},
                {false, "nope", LazyMemberType::Field, true, true},
                {false, "Count", LazyMemberType::Property, true, true},
            };
            return info;
        });
        Global("make", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, std::make_shared<rt::Calc>()); });
        Run("globalThis.err = (f) => { try { f(); return 'no error'; } catch (e) { return String(e.message); } };"
            "globalThis.o = make();");
    }
};

TEST_F(LazyMembersTest, BuiltOnFirstUseAndFailuresReported) {
    EXPECT_EQ(Text("o.Pick(1) + ',' + o.Pick('a')"), "int,string");
    // The lazy field and the lazy property are built separately but work on the same object, so
    // the 3 written through one is read through the other.
    EXPECT_EQ(Text("o.count = 3; o.Count + ',' + o.count"), "3,3");
    // A missing method behaves like an empty set of overloads, where no arguments can fit. This is
    // an ordinary script error and writes nothing to the log, unlike the missing field below.
    EXPECT_EQ(Text("err(() => o.Nope())"), "invalid arguments to Nope");
    EXPECT_TRUE(logged.empty());
    // A lazy field that does not exist fails in the callback entry, which logs the text.
    EXPECT_EQ(Text("err(() => o.nope).split(',')[0]"), "JsEnvCallbackWrap hostside exception:no field nope on Rt.Calc");
    ASSERT_EQ(logged.size(), 1u);
}

TEST(FriendlyName, ComposedNames) {
    // Filled in by hand to get rank 2, which prints one comma between the brackets. A vector type
    // prints as the one-dimensional string[].
    TypeInfo twoDimensional;
    twoDimensional.kind = TypeKind::Array;
    twoDimensional.element = TypeOf<int32_t>();
    twoDimensional.rank = 2;
    struct Case {
        const TypeInfo* type;
        const char* want;
    } cases[] = {
        {TypeOf<int32_t>(), "int"},
        {TypeOf<std::string>(), "string"},
        {TypeOf<void>(), "void"},
        {TypeOf<std::vector<std::string>>(), "string[]"},
        {&twoDimensional, "int[,]"},
        {TypeOf<rt::Calc>(), "Rt.Calc"},
        {TypeOf<rt::Box<int32_t>>(), "Rt.Box<int>"},
        {FindGenericDefinition("Rt.Box`1"), "Rt.Box<T>"},
        {TypeOf<rt::Outer::Inner>(), "Rt.Outer.Inner"},
    };
    for (const Case& k : cases) EXPECT_EQ(TypeExtensions::GetFriendlyName(k.type), k.want) << k.want;
    // The names come out in a fixed order, not in the order in which the flags were combined.
    EXPECT_EQ(JsValueTypeText(JsValueType::String | JsValueType::NullOrUndefined), "NullOrUndefined, String");
}

}  // namespace
}  // namespace Jaspel::testing
