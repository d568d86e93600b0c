/*
 * Checks which overload a script call selects, given the parameter types of the candidates in
 * declaration order. Candidates installs a script function that runs the matcher over the forms
 * and returns the index of the first that fits, and ExpectChoices evaluates calls and compares
 * that index. Because the first fit wins, the order of the forms is part of each test. The last
 * two tests cover the variadic tail and the matcher for field assignments, which needs no engine.
 */
#include "binding_fixture.h"
#include "core/binding/ArgHelper.h"

namespace Jaspel::testing {
namespace {
// The value type of these tests, which null must not match.
struct Vec {
    float x = 0;
};
class Base {
public:
    virtual ~Base() = default;
};
class Derived : public Base {};
// Unrelated to Base, for the cases where an object must be refused.
class Other {};
}  // namespace
}  // namespace Jaspel::testing

JASPEL_STRUCT(Jaspel::testing::Vec, "Test.Vec");
JASPEL_CLASS(Jaspel::testing::Base, "Test.Base");
// The third argument declares the base, and a Derived is expected to fit a Base parameter.
JASPEL_CLASS(Jaspel::testing::Derived, "Test.Derived", Jaspel::testing::Base);
JASPEL_CLASS(Jaspel::testing::Other, "Test.Other");

namespace Jaspel::testing {
namespace {

using OverloadTest = BindingEnvTest;

// One candidate per overload: the parameter types in order. `pick(...)` returns the index of the
// first candidate all of whose arguments match, sharing one cache per position, as a dispatching
// wrapper does.
void Candidates(BindingEnvTest& t, EnvBinding& env, std::vector<std::vector<const TypeInfo*>> forms) {
    // The forms are copied into the lambda because it runs after this function has returned. The
    // environment is held by reference and has to outlive the script calls.
    t.Global("pick", [&env, forms](JaspelCallInfo* info, int32_t argc) {
        // The caches live for one call and are shared by its candidates, since the arguments stay
        // the same while the forms change.
        std::vector<ArgCache> caches(static_cast<size_t>(argc));
        for (size_t f = 0; f < forms.size(); ++f) {
            // The argument count is settled first, so pick(1, 2) finds no one-parameter form and
            // ends at -1.
            if (static_cast<int32_t>(forms[f].size()) != argc) continue;
            bool ok = true;
            // Testing ok in the loop condition stops at the first argument that does not match.
            for (int32_t i = 0; ok && i < argc; ++i)
                ok = ArgHelper::IsMatch(env, forms[f][i]->mask, forms[f][i], false, false, GetArgumentValue(info, i),
                                        caches[static_cast<size_t>(i)]);
            if (ok) return ResultHelper::Set(env, info, static_cast<int32_t>(f));
        }
        ResultHelper::Set(env, info, -1);
    });
}

struct Case {
    const char* call;
    int32_t want;  // index of the chosen form; -1: none fits
};

void ExpectChoices(BindingEnvTest& t, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(t.Eval<int32_t>(c.call), c.want) << c.call;
}

TEST_F(OverloadTest, IntOrString) {
    // Any script number fits the int form, even 1.5, as the fraction is not examined. Null and
    // undefined pass over int and land on the string.
    Candidates(*this, *env, {{TypeOf<int32_t>()}, {TypeOf<std::string>()}});
    ExpectChoices(*this, {{"pick(1.5)", 0}, {"pick('a')", 1}, {"pick(null)", 1}, {"pick(undefined)", 1},
                          {"pick(true)", -1}, {"pick({})", -1}, {"pick([])", -1}, {"pick(1, 2)", -1}});
}

TEST_F(OverloadTest, TypedNumberWrapperSelectsItsExactType) {
    Global("int32", [this](JaspelCallInfo* info, int32_t) {
        ResultHelper::Set(*env, info, std::make_shared<Int32Value>(static_cast<int32_t>(GetNumberFromValue(isolate, GetArgumentValue(info, 0), false))));
    });
    Global("float32", [this](JaspelCallInfo* info, int32_t) {
        ResultHelper::Set(*env, info, std::make_shared<FloatValue>(1.5f));
    });
    // Float stands first, so a plain 3 stops there. int32(3) carries its exact type, is refused by
    // float and reaches index 1.
    Candidates(*this, *env, {{TypeOf<float>()}, {TypeOf<int32_t>()}});
    ExpectChoices(*this, {{"pick(3)", 0}, {"pick(int32(3))", 1}, {"pick(float32())", 0}});
}

TEST_F(OverloadTest, StructRejectsNullClassAcceptsIt) {
    Global("vec", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, Vec{}); });
    Global("derived", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, std::make_shared<Derived>()); });
    Global("other", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, std::make_shared<Other>()); });
    // Null is refused by the struct and falls through to the class form. A Derived fits Base,
    // while an Other fits neither.
    Candidates(*this, *env, {{TypeOf<Vec>()}, {TypeOf<Base>()}});
    ExpectChoices(*this, {{"pick(vec())", 0}, {"pick(null)", 1}, {"pick(derived())", 1}, {"pick(other())", -1},
                          {"pick(1)", -1}});
}

TEST_F(OverloadTest, JSObjectTakesPlainObjectsAndFunctionsNotArrays) {
    // HostObject comes second as the catch-all. Of these calls {} and null stop at JSObject, and
    // the array, the function and the number fall through.
    Candidates(*this, *env, {{TypeOf<JSObject>()}, {TypeOf<HostObject>()}});
    ExpectChoices(*this, {{"pick({})", 0}, {"pick(null)", 0}, {"pick([])", 1}, {"pick(() => 1)", 1}, {"pick(7)", 1}});
}

TEST_F(OverloadTest, DelegateParametersTakeFunctionsAndNull) {
    // Null would fit both forms, as the string test above shows, so the delegate gets it by
    // standing first.
    Candidates(*this, *env, {{TypeOf<Action<std::string>>()}, {TypeOf<std::string>()}});
    ExpectChoices(*this, {{"pick(() => 0)", 0}, {"pick(null)", 0}, {"pick('s')", 1}, {"pick({})", -1}});
}

// The variadic tail: the first argument with the caller's cache, the rest fresh; all must match.
TEST_F(OverloadTest, ParamsTail) {
    Global("tail", [this](JaspelCallInfo* info, int32_t argc) {
        ArgCache cache;
        JaspelValue* first = GetArgumentValue(info, 0);
        bool ok = ArgHelper::IsMatchParams(*env, info, TypeOf<int32_t>()->mask, TypeOf<int32_t>(), 0, argc, first, cache);
        // Stays -1 when the tail does not match, which no sum in this test can produce.
        int32_t sum = -1;
        if (ok) {
            sum = 0;
            for (int32_t v : ArgHelper::GetParams<int32_t>(*env, info, 0, argc, first)) sum += v;
        }
        ResultHelper::Set(*env, info, sum);
    });
    // 2.5 is read as 2, so the sum is 1 + 2 + 3 = 6.
    EXPECT_EQ(Eval<int32_t>("tail(1, 2.5, 3)"), 6);
    // The first argument fits, so this fails only if the rest of the tail is tested too.
    EXPECT_EQ(Eval<int32_t>("tail(1, 'x')"), -1);
}

TEST(BindingFieldMatch, FieldSettersOfTheReflectionPath) {
    // The matcher takes the value as a function, so these three make it on demand.
    auto derived = [] { return HostObject::Ref(std::make_shared<Derived>()); };
    auto boxedInt = [] { return HostObject::Box<int32_t>(3); };
    auto none = [] { return HostObject(); };
    struct Case {
        JsValueType kind;
        const TypeInfo* field;
        std::function<HostObject()> value;
        bool want;
    };
    // For numbers, strings and null the kind is enough and the value stays empty. For native
    // objects the type of the value decides: a boxed int fits an int field but not a float one,
    // and a Derived fits a Base field.
    const Case cases[] = {
        {JsValueType::Number, TypeOf<int32_t>(), none, true},
        {JsValueType::String, TypeOf<int32_t>(), none, false},
        {JsValueType::NativeObject, TypeOf<int32_t>(), boxedInt, true},
        {JsValueType::NativeObject, TypeOf<float>(), boxedInt, false},
        {JsValueType::NativeObject, TypeOf<JSObject>(), none, true},
        {JsValueType::NativeObject, TypeOf<Base>(), derived, true},
        {JsValueType::NativeObject, TypeOf<Other>(), derived, false},
        {JsValueType::NullOrUndefined, TypeOf<Base>(), none, true},
        {JsValueType::NullOrUndefined, TypeOf<Vec>(), none, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::IsJsValueTypeMatchType(c.kind, c.field, c.field->mask, c.value), c.want)
            << static_cast<int>(c.kind) << " into " << c.field->name;
}

}  // namespace
}  // namespace Jaspel::testing
