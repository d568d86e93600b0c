/*
 * Runs short scripts against the wrapped host types and compares the text they return, then checks
 * the host objects those scripts touched. In the environment tests, host lambdas are installed as
 * script globals, a script calls them through the wrappers, and its result comes back through
 * Block or Eval. The plain tests need no script: they count what the registration records hold and
 * compare the declared wrappers with the installed ones. Host objects captured by the lambdas are
 * shared by both sides, so several tests first run a script, then change or read the object in
 * C++, then run another.
 */
#include <cstring>
#include <map>
#include <set>

#include "bindings/Wrappers.h"
#include "core/binding/AutoStaticCodeRegister.h"
#include "bindings/wrapped_env.h"
#include "core/binding/TypeLookup.h"
#include "core/host/JsEnvManager.h"
#include "core/host/ResourceManager.h"
#include "core/host/UniApplication.h"
#include "platform/engine/Engine.h"
#include "ui/List/ListTypes.h"

namespace Jaspel::testing {
namespace {

// Compares bit for bit, so it is stricter than ==: 0.0 and -0.0 differ. Use it only for plain
// structs without padding, whose unused bytes could differ between equal values.
template <class T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST_F(WrappedEnvTest, EngineValueTypesRoundTripAsCopies) {
    namespace E = cp::engine;
    E::Vector2 v2;
    E::Vector3 v3;
    E::Vector4 v4;
    E::Quaternion q;
    E::Color c;
    E::Rect r;
    E::Bounds b;
    E::Matrix4x4 m;
    // Installs a script function named echo plus the given name, here echoVector2. It stores the
    // value it receives in the variable and returns it, so one call covers both directions.
    Echo("Vector2", &v2);
    Echo("Vector3", &v3);
    Echo("Vector4", &v4);
    Echo("Quaternion", &q);
    Echo("Color", &c);
    Echo("Rect", &r);
    Echo("Bounds", &b);
    Echo("Matrix4x4", &m);
    // Pairs of script and expected text. For Bounds the second constructor argument reads back
    // unchanged as the extents: 2 stays 2. A Matrix4x4 made without arguments is all zeros and not
    // the identity, so element (0, 0) is 0.
    const std::pair<const char*, const char*> cases[] = {
        {"const V = type('cp.engine.Vector2'); const x = echoVector2(new V(1.5, -2)); [x.x, x.y].join()", "1.5,-2"},
        {"const V = type('cp.engine.Vector3'); const x = echoVector3(new V(1, 2, 3)); [x.x, x.y, x.z, x.toString()].join()",
         "1,2,3,(1.00, 2.00, 3.00)"},
        {"const V = type('cp.engine.Vector4'); const x = echoVector4(new V(1, 2, 3, 4)); [x.x, x.w].join()", "1,4"},
        {"const Q = type('cp.engine.Quaternion'); const x = echoQuaternion(new Q(0, 0, 0, 1)); [x.z, x.w].join()", "0,1"},
        {"const C = type('cp.engine.Color'); const x = echoColor(new C(0.5, 0.25, 0, 1)); [x.r, x.g, x.a].join()",
         "0.5,0.25,1"},
        {"const R = type('cp.engine.Rect'); const x = echoRect(new R(1, 2, 30, 40)); [x.width, x.height].join()", "30,40"},
        {"const V = type('cp.engine.Vector3'), B = type('cp.engine.Bounds');"
         "const x = echoBounds(new B(new V(1, 1, 1), new V(2, 2, 2))); [x.center.x, x.extents.z].join()",
         "1,2"},
        {"const M = type('cp.engine.Matrix4x4'); String(echoMatrix4x4(new M()).GetElement(0, 0))", "0"},
    };
    // The scripts declare the same const names again and again, so each has to run in a scope of
    // its own; in a shared one the second V would be a redeclaration error.
    for (auto [code, want] : cases) EXPECT_EQ(Block(code), want) << code;
    // The scripts saw only the returned copies. These checks look at the values the host received
    // on the way in.
    EXPECT_TRUE(SameBytes(v3, E::Vector3{1, 2, 3}));
    EXPECT_TRUE(SameBytes(r, E::Rect{1, 2, 30, 40}));
    E::Matrix4x4 zero;
    // Clears the memory directly, so the comparison does not depend on what the C++ default
    // constructor writes. The cast to void* tells the compiler that overwriting a class type this
    // way is intended.
    std::memset(static_cast<void*>(&zero), 0, sizeof zero);
    EXPECT_TRUE(SameBytes(m, zero));
}

TEST_F(WrappedEnvTest, CopiedValuesAreIndependentAndCheckTheirClass) {
    cp::engine::Vector3 seen;
    Echo("Vector3", &seen);
    // Writing 9 to the returned value leaves the script's original at 1, so the two share no
    // storage.
    EXPECT_EQ(Block("const V = type('cp.engine.Vector3'); const a = new V(1, 2, 3), b = echoVector3(a);"
                                "b.x = 9; [a.x, b.x].join()"),
              "1,9");
    // No value (a zero pointer) arrives as the zero vector; an object of another class is a bad cast.
    EXPECT_EQ(Eval<std::string>("String(echoVector3(undefined).x)"), "0");
    // Only the first line of the message is compared; the stack lines after it vary with the
    // build.
    EXPECT_EQ(Block("const C = type('cp.engine.Color'); try { echoVector3(new C(1, 1, 1, 1)); } "
                                "catch (e) { e.message.split('\\n')[0] }"),
              "hostside exception:invalid cast from cp.engine.Color to cp.engine.Vector3,stack:");
    // Its bytes are no pool handle: given where a class is expected it is a bad cast too.
    EXPECT_EQ(Block("const O = type('VozIrarozari.Obj2JS'), V = type('cp.engine.Vector3');"
                    "try { new O().obj = new V(1, 2, 3); 'no error' } catch (e) { e.message.split('\\n')[0] }"),
              "hostside exception:invalid cast from cp.engine.Vector3 to cp.engine.Scenode,stack:");
}

TEST_F(WrappedEnvTest, CopiedTypesAnswerToStringAlsoInLowerCase) {
    EXPECT_EQ(Block("const V = type('cp.engine.Vector2'); typeof new V(1, 2).toString"), "function");
    EXPECT_EQ(Block("const V = type('cp.engine.Vector2'); new V(1, 2).ToString()"), "(1.00, 2.00)");
}

// The list records are value structs behind handles: each write keeps the other fields.
TEST_F(WrappedEnvTest, ListRecordsWriteBackOneField) {
    // new A() gives zeros while A.Default() gives 0.3, so the untouched duration reads 0 after the
    // delay is set. The long decimals are the float nearest to 0.3 widened to the double that
    // scripts use.
    EXPECT_EQ(Block("const A = type('VozIrarozari.List.ListAnimCfg');"
                                "const c = new A(); c.itemLinkageAnimDelayed = 0.5;"
                                "[c.itemLinkageAnimDuration, c.itemLinkageAnimDelayed, A.LinkageAnimDurationDefault,"
                                " A.Default().itemLinkageAnimDuration].join()"),
              "0,0.5,0.30000001192092896,0.30000001192092896");
    // The index fields are integers, so 7.9 is stored as 7. The last value comes from a second new
    // D() and shows that writes to d do not leak into later records.
    EXPECT_EQ(Block("const D = type('VozIrarozari.List.DirtyData');"
                                "const d = new D(); d.oldIndex = 4; d.newIndex = 7.9; d.dirtyType = 2;"
                                "[d.oldIndex, d.newIndex, d.dirtyType, new D().oldIndex].join()"),
              "4,7,2,0");
}

// A script fills the hooks of a host component through its wrapper; the host calls them.
TEST_F(WrappedEnvTest, ScriptFillsComponentHooks) {
    auto app = std::make_shared<VozIrarozari::UniApplication>();
    Global("app", [this, app](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, app); });
    // The hooks take script functions, and nothing calls them yet. The log starts with the module
    // and export names, which therefore come before both hook entries in the result.
    Run("globalThis.log = []; const a = app();"
        "a.m_jsOnEnterBackground = () => log.push('bg'); a.m_jsOnUIEvent = (s) => log.push('ui:' + s);"
        "log.push(a.ModuleName + '.' + a.ExportName);");
    // Called from C++ like ordinary functions; each call runs the script function that was
    // assigned above.
    app->m_jsOnEnterBackground();
    app->m_jsOnUIEvent("ok");
    EXPECT_EQ(Eval<std::string>("log.join()"), "VozIrarozari.JSApplication,bg,ui:ok");
}

TEST_F(WrappedEnvTest, HostArraysShareOneClass) {
    // Returned by value, so each call of ints() hands the script a new array and a write in one
    // case cannot affect the next.
    Global("ints", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, std::vector<int32_t>{4, 5}); });
    Global("none", [this](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, std::vector<std::string>{}); });
    Global("texts", [this](JaspelCallInfo* info, int32_t) {
        ResultHelper::Set(*env, info, std::vector<std::optional<std::string>>{"a", std::nullopt});
    });
    // set_Item stores 7.9 in an integer array as 7. A missing text joins as an empty string,
    // giving "a|". Index 2 in an array of two throws, with the array's own prefix before the usual
    // one. Integer and text arrays have the same prototype.
    const std::pair<const char*, const char*> cases[] = {
        {"const a = ints(); a.set_Item(1, 7.9); [a.Length, a.get_Item(0), a.get_Item(1)].join()", "2,4,7"},
        {"String(none().Length)", "0"},
        {"const t = texts(); [t.get_Item(0), t.get_Item(1)].join('|')", "a|"},
        {"try { ints().get_Item(2) } catch (e) { e.message.startsWith('array.get throw hostside exception:') }", "true"},
        {"Object.getPrototypeOf(ints()) === Object.getPrototypeOf(texts())", "true"},
    };
    for (auto [code, want] : cases) EXPECT_EQ(Block(code), want) << code;
}

TEST_F(WrappedEnvTest, AnArrayTheHostKeepsIsSharedWithScripts) {
    auto kept = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 2});
    std::shared_ptr<std::vector<int32_t>> back;
    // Returns the shared pointer itself, where the previous test returns vectors by value. Scripts
    // then work on the host's array and get the same script object each time, as a === kept()
    // checks.
    Global("kept", [&](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, kept); });
    Global("giveBack", [&](JaspelCallInfo* info, int32_t) {
        back = Translate<std::shared_ptr<std::vector<int32_t>>>::Get<ArgumentReader>(*env, GetArgumentValue(info, 0), false);
    });
    EXPECT_EQ(Block("const a = kept(); a.set_Item(0, 9); giveBack(a); [a === kept(), a.Length, kept().get_Item(0)].join()"),
              "true,2,9");
    EXPECT_EQ((*kept)[0], 9);
    // Compares the pointers, not the contents: the array given back must be the very one the host
    // holds.
    EXPECT_EQ(back, kept);
    kept->push_back(3);
    // The element added in C++ shows at once, so the script side must not keep its own copy of the
    // length.
    EXPECT_EQ(Block("String(kept().Length)"), "3");
}

TEST_F(WrappedEnvTest, ObjectsListedThroughTheComponentsOwnListAreFound) {
    auto behaviour = std::make_shared<VozIrarozari::JsBehaviour>();
    auto* node = cp::engine::Scenode::Create("button");
    Global("behaviour", [&](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, behaviour); });
    Global("node", [&](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, node); });
    // The script adds its record through the list the component returns. If m_lstObj2JS came back
    // as a copy, Count could be right on that copy while FindUIItem still found nothing.
    EXPECT_EQ(Block("const O = type('VozIrarozari.Obj2JS'); const b = behaviour(), o = new O(); o.name = 'ok'; o.obj = node();"
                    "b.m_lstObj2JS.Add(o); [b.m_lstObj2JS.Count, b.FindUIItem('ok') === node()].join()"),
              "1,true");
    EXPECT_EQ(behaviour->FindUIItem("ok"), node);
    // The list's other members work on the same list.
    EXPECT_EQ(Block("const l = behaviour().m_lstObj2JS, o = l.get_Item(0);"
                    "const r = [l.Remove(o), l.Remove(o), l.Count]; l.Add(o); l.Add(o); l.Clear(); r.concat(l.Count).join()"),
              "true,false,0,0");
    EXPECT_TRUE(behaviour->m_lstObj2JS->empty());
    // The list is empty now, so index 0 is out of range. Only the start of the message is
    // compared, because the stack follows it.
    EXPECT_EQ(Block("(() => { try { behaviour().m_lstObj2JS.get_Item(0); return 'no error'; } catch (e) { return e.message; } })()")
                  .rfind("hostside exception:Index was out of range.", 0),
              0u);
}

TEST_F(WrappedEnvTest, ADestroyedSceneObjectIsNullForScripts) {
    auto* node = cp::engine::Scenode::Create("kept");
    node->SetLocalPosition({1, 2, 3});
    Global("node", [&](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, node); });
    // Keeps the node in a global before it is destroyed, so the later scripts use an old reference
    // and do not ask for a new one. fails() turns a thrown error into its message, and "no error"
    // marks a use that went through.
    Run("globalThis.n = node(); globalThis.fails = (f) => { try { f(); return 'no error'; } catch (e) { return e.message; } };");
    EXPECT_EQ(Block("[n.name, n.GetInstanceID() > 0, n.localPosition.y].join()"), "kept,true,2");
    cp::engine::Engine::Get().DestroyImmediate(node);
    // Covers property reads, method calls and writes, because each goes through its own wrapper
    // and each has to make the null check.
    const char* uses[] = {"n.name", "n.GetInstanceID()", "n.localPosition", "n.activeSelf", "n.name = 'x'",
                          "n.localPosition = n.localScale", "n.SetActive(true)"};
    for (const char* use : uses)
        EXPECT_EQ(Block(std::string("fails(() => ") + use + ")").rfind("hostside exception:null reference", 0), 0u)
            << use;
    // The refused write did not reach the object. This also relies on the C++ object still being
    // readable after DestroyImmediate, so the null that scripts see is a check and not freed
    // memory.
    EXPECT_EQ(node->Name(), "kept");
}

TEST_F(WrappedEnvTest, SetActiveWithoutItsFlagIsRefused) {
    auto* node = cp::engine::Scenode::Create("shown");
    Global("node", [&](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, node); });
    EXPECT_EQ(Block("try { node().SetActive(); 'no error' } catch (e) { e.message }")
                  .rfind("hostside exception:SetActive needs its argument", 0),
              0u);
    // The refusal must come before anything is changed. A missing argument taken as false would
    // have hidden the node.
    EXPECT_TRUE(node->ActiveSelf());
    Run("node().SetActive(false)");
    EXPECT_FALSE(node->ActiveSelf());
}

TEST_F(WrappedEnvTest, HostExceptionsCarryTheStackWhereTheyWereThrown) {
    auto behaviour = std::make_shared<VozIrarozari::JsBehaviour>();
    // A null list makes FindUIItem throw from inside host code, which gives the stack something to
    // show.
    behaviour->m_lstObj2JS = nullptr;
    Global("behaviour", [&](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, behaviour); });
    std::string message = Eval<std::string>("try { behaviour().FindUIItem('x'); '' } catch (e) { e.message }");
    EXPECT_EQ(message.rfind("hostside exception:null reference: m_lstObj2JS is null,stack:\n  at ", 0), 0u) << message;
    // The stack has to name the host function and its source file, so the build must keep what is
    // needed to resolve addresses. The number after the colon is not compared, so edits in
    // JsBehaviour.cpp do not break this.
    EXPECT_NE(message.find("VozIrarozari::JsBehaviour::FindUIItem"), std::string::npos) << message;
    EXPECT_NE(message.find("JsBehaviour.cpp:"), std::string::npos) << message;
}

TEST_F(WrappedEnvTest, ClassesNameTheirHostTypeAndEnumerationsSaySo) {
    // Returns the class made for the enumeration itself and not one of its values, so the script
    // can read the class's own marks.
    Global("buttons", [this](JaspelCallInfo* info, int32_t) {
        ReturnClass(isolate, info, env->Types().GetTypeId(TypeOf<cp::ui::PointerButton>()));
    });
    // A class that is no enumeration has no __p_isEnum at all, rather than false. String() is
    // needed because join() would turn undefined into empty text.
    EXPECT_EQ(Block("const V = type('cp.engine.Vector3'); [V.__p_innerType.FullName, String(V.__p_isEnum)].join()"),
              "cp.engine.Vector3,undefined");
    EXPECT_EQ(Block("const B = buttons(); [B.__p_innerType.FullName, B.__p_isEnum].join()"), "cp.ui.PointerButton,true");
    // Asking twice gives the same type object, so scripts can compare types with ===.
    EXPECT_EQ(Eval<std::string>("String(type('cp.engine.Vector3').__p_innerType === type('cp.engine.Vector3').__p_innerType)"),
              "true");
}

// Counts per type as the registration table gives them: static methods, instance methods,
// properties with how many are read-only and write-only, and static properties.
struct Counts {
    // The last three numbers are parts of properties and not additions to it: a read-only static
    // property counts in properties, readOnly and staticProperties.
    int staticMethods = 0, methods = 0, properties = 0, readOnly = 0, writeOnly = 0, staticProperties = 0;
    bool operator==(const Counts&) const = default;
};
// Lets gtest print a mismatch in readable form; the ResourceManager row shows as 15/3/3(1,0)/0.
std::ostream& operator<<(std::ostream& o, const Counts& c) {
    return o << c.staticMethods << "/" << c.methods << "/" << c.properties << "(" << c.readOnly << "," << c.writeOnly
             << ")/" << c.staticProperties;
}

TEST(RegistrationRecords, MatchTheTableForTheTypesThatExist) {
    // The numbers follow the order of the fields in Counts. For JsEnvManager, {1, 10, 1, 0, 0, 1}
    // means one static method, ten instance methods, and one property that can be read and written
    // and is static.
    const std::map<std::string, Counts> table = {
        {"VozIrarozari.ResourceManager", {15, 3, 3, 1, 0, 0}},
        {"VozIrarozari.JsBehaviour", {0, 9, 11, 0, 0, 0}},
        {"VozIrarozari.JsBehaviourClick", {0, 1, 1, 0, 0, 0}},
        {"VozIrarozari.JsBehaviourDrag", {0, 6, 6, 0, 0, 0}},
        {"VozIrarozari.JsDropDown", {0, 4, 1, 0, 0, 0}},
        {"VozIrarozari.JsActorlet", {0, 3, 11, 0, 0, 0}},
        {"VozIrarozari.JsEnvManager", {1, 10, 1, 0, 0, 1}},
        {"VozIrarozari.Singleton`1[VozIrarozari.JsEnvManager]", {0, 0, 1, 1, 0, 1}},
        {"VozIrarozari.JsLoader", {0, 3, 1, 0, 0, 0}},
        {"VozIrarozari.Obj2JS", {0, 0, 2, 0, 0, 0}},
        {"VozIrarozari.UniApplicationHelper", {0, 0, 0, 0, 0, 0}},
        {"VozIrarozari.UniApplication", {3, 0, 2, 0, 0, 0}},
        {"VozIrarozari.DebugPluginControl", {4, 0, 0, 0, 0, 0}},
        {"VozIrarozari.List.ListAnimCfg", {1, 0, 4, 2, 0, 2}},
        {"VozIrarozari.List.DirtyData", {0, 0, 3, 0, 0, 0}},
        {"VozIrarozari.List.ScrollLayoutInfo", {1, 1, 4, 0, 0, 0}},
        {"VozIrarozari.List.IDataCompare", {0, 1, 0, 0, 0, 0}},
        {"VozIrarozari.List.IElement", {0, 4, 0, 0, 0, 0}},
        {"VozIrarozari.List.IListItemAnim", {0, 5, 0, 0, 0, 0}},
        {"VozIrarozari.List.Element", {0, 2, 0, 0, 0, 0}},
        {"VozIrarozari.List.ListObjectBehaviour", {0, 4, 6, 0, 0, 0}},
        {"VozIrarozari.List.GridLoopItem", {1, 24, 11, 2, 0, 0}},
        {"VozIrarozari.List.ObjectFactory", {12, 0, 0, 0, 0, 0}},
        {"VozIrarozari.List.BaseObjectPool", {0, 4, 8, 6, 0, 1}},
        {"VozIrarozari.List.ObjectTypeUtil", {6, 0, 1, 0, 0, 1}},
        {"VozIrarozari.List.RectTransformExtensions", {15, 0, 0, 0, 0, 0}},
        {"VozIrarozari.MessageEventArgs", {0, 1, 4, 4, 0, 0}},
        {"VozIrarozari.OpenEventArgs", {0, 0, 0, 0, 0, 0}},
    };
    // Notes which rows met a record. Without it, a type that lost its wrapper would simply never
    // be compared and the test would still pass.
    std::set<std::string> seen;
    for (const bind::ClassRecord* r : JaspelStaticWrap::WrappedRecords()) {
        auto row = table.find(r->type->name);
        // Wrapped types without a row are passed over, so adding a new wrapper does not need an
        // entry here.
        if (row == table.end()) continue;
        seen.insert(row->first);
        TypeRegisterInfo info = r->GetRegisterInfo();
        EXPECT_FALSE(info.BlittableCopy) << row->first;
        // Holds also for rows such as IElement whose counts show only methods: each record in the
        // table has a constructor callback, even if that callback may refuse.
        EXPECT_NE(info.Constructor, nullptr) << row->first;
        EXPECT_TRUE(info.LazyMembers.empty());
        Counts c;
        for (const auto& [key, cb] : info.Methods) {
            (key.IsStatic ? c.staticMethods : c.methods)++;
            EXPECT_FALSE(key.IsExtension);
            EXPECT_NE(cb, nullptr);
        }
        for (const auto& [name, p] : info.Properties) {
            ++c.properties;
            // The negated value is a bool, which adds 1 when the property has no setter and 0
            // otherwise.
            c.readOnly += !p.Setter;
            c.writeOnly += !p.Getter;
            c.staticProperties += p.IsStatic;
        }
        EXPECT_EQ(c, row->second) << row->first;
    }
    EXPECT_EQ(seen.size(), table.size());
}

}  // namespace
// This program links every object file of the bindings (see its CMakeLists), so every JASPEL_WRAP of
// them is noted; a declared wrapper missing from the list in bindings/Wrappers.cpp would compile and
// leave its type "not a constructor" in every script.
TEST(RegistrationRecords, EveryDeclaredWrapperIsInstalled) {
    const auto wrapped = JaspelStaticWrap::WrappedRecords();
    // Sets of record addresses, so the comparison goes by the record itself and not by its name,
    // and a record listed twice counts once.
    const std::set<const bind::ClassRecord*> installed(wrapped.begin(), wrapped.end());
    std::set<const bind::ClassRecord*> declared;
    for (const auto& d : bind::DeclaredWrappers()) {
        declared.insert(&d.record());
        EXPECT_TRUE(installed.count(&d.record()))
            << d.name << " is declared but missing from JASPEL_WRAPPERS in bindings/Wrappers.cpp";
    }
    // The opposite direction: a record in the installed list that no wrapper declaration noted.
    for (const auto* r : installed) EXPECT_TRUE(declared.count(r)) << r->type->name << " is installed but never noted";
    EXPECT_EQ(declared.size(), installed.size());
}

}  // namespace Jaspel::testing

namespace Jaspel::testing {
namespace {

// The declarations for the reflection path of the start-up, the game-cloud core and the scene-object helpers
// are linked in and found by name, though nothing in C++ refers to them.
TEST_F(WrappedEnvTest, ReflectionDeclarationsOfEveryFolderAreFoundByName) {
    // The loader is installed by hand. AddCallback returns a number for the lambda, and
    // SetGlobalFunction passes it as the function's data, by which JsEnvCallbackWrap can find the
    // lambda when a script calls it.
    int64_t data = env->AddCallback([this](JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t n) {
        TypeLookup::LoadType(*env, iso, info, self, n);
    });
    SetGlobalFunction(isolate, "__kwjsLoadType", &StaticCallbacks::JsEnvCallbackWrap, data);
    // Each entry touches another declaration, so a lost one fails by name. The enumeration members
    // come back as the numbers 7 and 2. GetResourceID gives 0 for both kinds asked for. String()
    // around GetConfig() makes a null visible, since join() would print it as empty text.
    EXPECT_EQ(Block(R"(
        const T = (n) => __kwjsLoadType(n);
        [T('VozIrarozari.MarlovoVersionHelper').InvalidHotResVersion,
         typeof T('VozIrarozari.UpdateAPPWrapper').UpdateChannelAndInstallApk,
         T('VozIrarozari.EStartupState').SwitchToLogin,
         T('Nubrex.NetworkState').ReachableViaWiFi,
         T('Nubrex.AndroidResourceTools').GetResourceID('x', 'id'),
         T('Nubrex.AndroidResourceTools').GetResourceID('x', 'nope'),
         typeof T('Quenfor.Framework.Base.ScenodeExt').FindChild,
         String(T('VozIrarozari.UpdateConfigManager').Instance.GetConfig())].join())"),
              "InvalidHotResVersion,function,7,2,0,0,function,null");
}

// The resource service: the singleton through the script-bound component, a separate instance from the
// constructor, and the static helpers.
TEST_F(WrappedEnvTest, ResourceManagerSingletonInstancesAndStaticHelpers) {
    auto behaviour = std::make_shared<VozIrarozari::JsBehaviour>();  // not woken: no environment of its own
    Global("behaviour", [&](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, behaviour); });
    Global("png", [this](JaspelCallInfo* info, int32_t) {
        ResultHelper::Set(*env, info, std::vector<uint8_t>{137, 80, 78, 71, 13, 10, 26, 10});
    });
    // Filled in C++ on the singleton, so the script finds the entry only if the component hands
    // out that same instance. The count of 1 expected below also requires that nothing earlier in
    // this process put another entry into the dictionary.
    VozIrarozari::ResourceManager::Instance().JSTextAssetsDic->emplace("main", "code");
    // The object made with new starts with empty dictionaries although the singleton holds an
    // entry, so the two share nothing. Null arguments divide the static helpers: GetImgType
    // answers 0, while ChangeImgColor and GetRawImageTextureID throw. GetResourceVersionNumber is
    // read as a property, without a call, and its setter is a method.
    const std::pair<const char*, const char*> cases[] = {
        {"const rm = behaviour().GetResourceManager(); [rm.JSTextAssetsDic.Count, rm.JSTextAssetsDic.get_Item('main')].join()",
         "1,code"},
        {"String(behaviour().GetResourceManager() === behaviour().GetResourceManager())", "true"},
        {"const own = new (type('VozIrarozari.ResourceManager'))(1, 2); [own.JSTextAssetsDic.Count, own.games.Count].join()", "0,0"},
        {"[type('VozIrarozari.ResourceManager').GetImgType(png()), type('VozIrarozari.ResourceManager').GetImgType(null)].join()", "1,0"},
        {"try { type('VozIrarozari.ResourceManager').ChangeImgColor(null, undefined); 'no' } catch (e) { e.message.includes('hostside exception:') }", "true"},
        {"try { type('VozIrarozari.ResourceManager').GetRawImageTextureID(null); 'no' } catch (e) { e.message.includes('null reference') }", "true"},
        {"const r = behaviour().GetResourceManager().JSHandle; String(r !== null)", "true"},
        {"const F = type('cp.assets.Fetchables'); F.SetResourceVersionNumber('1.5'); F.GetResourceVersionNumber", "1.5"},
    };
    // The braces give each script its own block, because several of them declare a const and the
    // names must not stay behind for the next.
    for (auto [code, want] : cases) EXPECT_EQ(Eval<std::string>("{" + std::string(code) + "}"), want) << code;
}

}  // namespace
}  // namespace Jaspel::testing
