// The script API of the environment manager and the loader, reached from scripts running in the shared
// environment, and disposal and reset of that environment from inside its own scripts.
#include <gtest/gtest.h>

#include "bindings/Wrappers.h"
#include "core/env_fixture.h"
#include "core/host/JsBehaviour.h"
#include "core/host/JsDropDown.h"
#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "platform/engine/Clock.h"

using VozIrarozari::JsEnvManager;
using cp::engine::Engine;

namespace {

// Turns a script expression into text that a test can compare. Script wraps the expression in a
// one-off module, runs it in the manager's current environment and returns the default export, so
// plain values and thrown errors both end up as one string.
class HostApiTest : public envtest::EnvTest {
protected:
    void SetUp() override {
        EnvTest::SetUp();
        // The log module and the wrappers are put in place before a test body runs, so a test's
        // first script already finds them.
        game.Module("DirIvuZIV", envtest::kLogModule);
        JaspelStaticWrap::InstallWrappers();
    }
    // The value of `expr` as text, or "E:" and the error's message without its stack.
    std::string Script(const std::string& expr) {
        std::string name = "case" + std::to_string(++cases_);
        // The text is pasted inside String(...), so it must be one expression; a case that needs
        // statements wraps them in an arrow function called on the spot. A null result reads
        // "null", while an array reads as its joined elements. The message is cut at the first
        // ",stack:", so "hostside exception:X,stack:..." compares as "E:hostside exception:X". M
        // and L are loaded outside the try block, so a failure to load them is not turned into
        // "E:" text.
        game.Module(name, "const M = jaspel.loadType('VozIrarozari.JsEnvManager');"
                          "const L = jaspel.loadType('VozIrarozari.JsLoader');"
                          "let out; try { out = String(" + expr + "); }"
                          "catch (e) { out = 'E:' + String(e.message).split(',stack:')[0]; }"
                          "export default out;");
        // The environment is asked for again on each call and not kept, because the dispose and
        // reset tests replace it between two calls.
        return JsEnvManager::Instance().GetJSEnv()->ExecuteModule<std::string>(name, "default");
    }
    // A script expression for the component `c` of the scene object `node`, found by its type name.
    static std::string Find(const std::string& node, const cp::engine::Component* c) {
        // This gives source text, not an object; the lookup happens when the module runs. The type
        // name is quoted by JsStringLiteral, but the node name goes between single quotes as it
        // is, so it must hold no quote or backslash.
        return "hostside.cp.engine.Scenode.FindNode('" + node + "').GetComponent(" + Jaspel::JsStringLiteral(c->TypeName()) + ")";
    }
    // Module names are never reused: the environment can outlive one test and keeps the modules it ran.
    static inline int cases_ = 0;
};

// The rows separate two kinds of refusal. An argument that fits no form gives "invalid arguments
// to ...", as Init('port') and new L(5) do. An argument that is accepted and fails later gives
// "hostside exception:...": a null path passes as a string and fails in the call, and a number
// given for a callback fails in the cast.
TEST_F(HostApiTest, ManagerAndLoaderMembersFromScripts) {
    // The rows run in order in one shared environment, so a row that changes static state puts it
    // back: the one that sets OnJsEnvCreate clears it again before it returns. A null among joined
    // values shows as nothing, which is why five null or empty members and a zero count read
    // "|||0||".
    const std::pair<const char*, const char*> cases[] = {
        {"M.Instance === M.Instance && M.Instance.IsEnvValid()", "true"},
        {"(() => { const m = new M(); return m !== M.Instance && !m.IsEnvValid() && m.GetJsLoader() === null })()", "true"},
        {"typeof M.TrimExt + ' ' + typeof L.TrimExt", "undefined undefined"},  // the host's helper, not script API
        {"M.Instance.GetJsLoader().IsESM('a.cjs') + ' ' + M.Instance.GetJsLoader().IsESM('a')", "false true"},
        {"M.Instance.GetJsLoader().IsESM(null)", "E:hostside exception:null reference: the path is null"},
        {"M.Instance.GetJsLoader().FileExists(null)", "E:hostside exception:null reference: the path is null"},
        {"M.Instance.GetJsLoader().ReadFile(null, jaspel.$ref('kept'))", "E:hostside exception:argument null: the file path is null"},
        {"new L(null).ReadFile('jaspel/init.mjs', jaspel.$ref(''))",
         "E:hostside exception:argument null: the loader's debug root is null"},
        {"(() => { const r = jaspel.$ref('before'); new L('dbg').ReadFile('jaspel/none', r); return r.value })()",
         "dbg/jaspel/none"},
        {"JSON.stringify([new L().GameSrcRoot, new L('x').GameSrcRoot])", "[\"\",\"\"]"},
        {"(() => { const l = new L(); l.GameSrcRoot = '/'; return l.GameSrcRoot })()",
         "E:hostside exception:GameSrcRoot '/' is not beneath the content folder or the development source folder"},
        {"M.Instance.Init('port')", "E:invalid arguments to Init"},
        {"M.Instance.ResetJSEnv(['chunk'])", "E:invalid arguments to ResetJSEnv"},
        {"M.OnJsEnvCreate", "null"},
        {"M.OnJsEnvCreate = 5", "E:hostside exception:invalid cast from script number to Action<Jaspel.JsEnv>"},
        {"(() => { M.OnJsEnvCreate = () => 0; const set = M.OnJsEnvCreate !== null; M.OnJsEnvCreate = null;"
         " return set + ' ' + M.OnJsEnvCreate })()",
         "true null"},
        {"new L(5)", "E:invalid arguments to VozIrarozari.JsLoader constructor"},
        {"(() => { const B = jaspel.loadType('VozIrarozari.JsBehaviour'), O = jaspel.loadType('VozIrarozari.Obj2JS');"
         " const b = new B(), o = new O();"
         " return [b.ModuleName, b.ExportName, b.FindUIItem('x'), b.m_lstObj2JS.Count, o.name, o.obj].join('|') })()",
         "|||0||"},
        {"(() => { const b = new (jaspel.loadType('VozIrarozari.JsBehaviour'))();"
         " return [b.ModuleName === null, new (jaspel.loadType('VozIrarozari.Obj2JS'))().name === null].join() })()",
         "true,true"},
        {"new (jaspel.loadType('VozIrarozari.JsBehaviour'))().m_jsAwake = 'later'",
         "E:hostside exception:invalid cast from script string to Action"},
        {"(() => { const D = jaspel.loadType('VozIrarozari.DebugPluginControl'); let called = false;"
         " D.AddCommand('c', 'd', () => { called = true; }); D.AddCommand2('c', 'd', null); D.ExecuteCommand('c');"
         " return [typeof new D(), D.AddCommand1('c', 'd', (s) => s), called].join() })()",
         "object,,false"},
        {"jaspel.loadType('VozIrarozari.DebugPluginControl').AddCommand('c', 'd', 1)",
         "E:hostside exception:invalid cast from script number to Action"},
    };
    // EXPECT lets the remaining rows run after a failure, and the streamed expression tells which
    // row it was.
    for (auto [expr, want] : cases) EXPECT_EQ(Script(expr), want) << expr;
}

// Covers a script that ends the environment it is running in. The manager loses the environment at
// once, yet the running script must still be able to finish and hand back its result.
TEST_F(HostApiTest, DisposeFromInsideAScriptEndsTheEnvironmentOnceItReturns) {
    auto first = JsEnvManager::Instance().GetJSEnv();
    // Dispose itself returns normally. It is the next M.Instance that throws, the module's own
    // catch turns that error into text, and ExecuteModule still delivers the export, so the script
    // engine has to outlive the Dispose call.
    EXPECT_EQ(Script("(() => { M.Instance.Dispose(); return M.Instance })()"), "E:hostside exception:null reference: no script environment 0");
    EXPECT_TRUE(first->IsDisposed());
    // This check has to come before the next Script call, whose GetJSEnv would make a new
    // environment and turn the answer to true.
    EXPECT_FALSE(JsEnvManager::Instance().IsEnvValid());
    // The next use makes a new environment, and it works.
    EXPECT_EQ(Script("M.Instance.IsEnvValid()"), "true");
    EXPECT_NE(JsEnvManager::Instance().GetJSEnv(), first);
}

// A reset is tried from two places: inside a module that the host is executing, and inside a timer
// callback that runs during Tick. In both, script code is still on the stack when its environment
// is replaced.
TEST_F(HostApiTest, ResetFromAScriptAndFromATimerGivesAFreshEnvironment) {
    auto first = JsEnvManager::Instance().GetJSEnv();
    // The mark goes on the old global object before the reset; looking for it later proves that
    // the new environment shares no globals with the old one. The text 'returned' proves that the
    // script ran on after the reset.
    EXPECT_EQ(Script("(() => { globalThis.mark = 1; M.Instance.ResetJSEnv(); return 'returned' })()"), "returned");
    EXPECT_TRUE(first->IsDisposed());
    auto second = JsEnvManager::Instance().GetJSEnv();
    ASSERT_NE(second, first);
    // For a missing global, typeof gives "undefined" where a plain read would throw.
    EXPECT_EQ(Script("typeof globalThis.mark"), "undefined");
    // This call only queues the callback; the Tick below runs it. The null argument is accepted
    // here, unlike the array that the member table shows being refused.
    Script("setTimeout(() => M.Instance.ResetJSEnv(null), 0)");
    JsEnvManager::Instance().Tick();
    EXPECT_TRUE(second->IsDisposed());
    JsEnvManager::Instance().Tick();  // the new environment ticks; the old engine is gone by now
    EXPECT_EQ(Script("M.Instance.IsEnvValid()"), "true");
}

// Two spellings are covered: a path through hostside for top-level enumerations, and loadType with
// '+' between the outer and the nested name for ImageType. The members read as plain numbers, so
// join gives their values and not their names.
TEST_F(HostApiTest, EnumerationsAreFoundByName) {
    EXPECT_EQ(Script("[hostside.VozIrarozari.Opcode.Text, hostside.VozIrarozari.Opcode.Close,"
                     " hostside.VozIrarozari.CloseStatusCode.Normal, hostside.VozIrarozari.CloseStatusCode.Unknown,"
                     " hostside.VozIrarozari.WebSocketState.Open, hostside.VozIrarozari.WebSocketState.Closed,"
                     " jaspel.loadType('VozIrarozari.ResourceManager+ImageType').Png,"
                     " jaspel.loadType('VozIrarozari.ResourceManager+ImageType').Bmp].join()"),
              "1,8,1000,65534,1,3,1,4");
}

// The value crosses in both directions: the host sets 1, the script reads it and writes 2, and the
// host reads 2 back. Three options are given first, so both indexes are in range. A null listener
// is accepted without an error.
TEST_F(HostApiTest, ADropDownHasTheControlsValueAndItsOwnMembers) {
    auto* dd = cp::engine::Scenode::Create("dd")->AddComponent<VozIrarozari::JsDropDown>();
    dd->options = {"a", "b", "c"};
    dd->SetValue(1);
    EXPECT_EQ(Script("(() => { const d = " + Find("dd", dd) + "; const was = d.value; d.value = 2; d.AddListener(null);"
                     " return [was, d.value, d.enabled, typeof d.RemoveListener].join() })()"),
              "1,2,true,function");
    // Reads the component itself, so a value held only by the script object would fail here.
    EXPECT_EQ(dd->Value(), 2);
}

// Shows that a handle stops a routine only through the component that started it.
TEST_F(HostApiTest, SchedulerGivesAHandleThatStopCoroutineStops) {
    // The virtual clock moves 30 frames to the second whatever the real time, so the ten frames
    // below come to about 333 ms and are sure to pass the 100 ms delays.
    Engine::Get().SetClock(std::make_unique<cp::engine::VirtualClock>(30));
    // The creator returns an object without hooks, so the entries in ran can come only from the
    // scheduled routines.
    game.Module("VozIrarozari", "export function BehaviourDelegateCreator() { return {}; }");
    auto* b = cp::engine::Scenode::Create("timer")->AddComponent<VozIrarozari::JsBehaviour>();
    auto* other = cp::engine::Scenode::Create("other")->AddComponent<VozIrarozari::JsBehaviour>();
    const std::string timer = Find("timer", b);
    // Three routines are started on the timer component. 'stopped' is cancelled by its owner and
    // never reports; 'foreign' is handed to the other component's StopCoroutine and survives. With
    // a delay of 0 it reports before 'kept' at 100 ms, hence "foreign,kept".
    EXPECT_EQ(Script("(() => { globalThis.ran = []; const t = " + timer + ";"
                     " const stopped = t.Scheduler(() => ran.push('stopped'), 100);"
                     " t.Scheduler(() => ran.push('kept'), 100); t.StopCoroutine(stopped);"
                     // A routine of another component is not stopped by this one.
                     " " + Find("other", other) + ".StopCoroutine(t.Scheduler(() => ran.push('foreign'), 0));"
                     " return typeof stopped })()"),
              "object");
    for (int i = 0; i < 10; ++i) Engine::Get().RunFrame();  // a third of a second
    EXPECT_EQ(Script("ran.join()"), "foreign,kept");
    // A null routine is an error and is not quietly ignored.
    EXPECT_EQ(Script(timer + ".StopCoroutine(null)"), "E:hostside exception:null reference: the routine is null");
}

}  // namespace
