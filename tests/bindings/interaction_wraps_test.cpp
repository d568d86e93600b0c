// The script API of the pointer relays, pull-to-refresh and the scroll selector, from real scripts.
#include <memory>
#include <string>

#include "bindings/wrapped_env.h"
#include "platform/engine/Scenode.h"
#include "ui/Interaction/PointerRelays.h"
#include "ui/Interaction/ScrollSelector.h"
#include "ui/Interaction/UIPullToRefreshControl.h"

namespace Jaspel::testing {
namespace {

namespace E = cp::engine;
namespace SV = VozIrarozari::ScrollSelectorView;

// Runs snippets with Block, whose result is the value of the last statement, and compares it as
// text. Objects put on globalThis live on through a test's later rows, while const and let names
// can be used again in the next row.
class InteractionApiTest : public WrappedEnvTest {
public:
    void SetUp() override {
        WrappedEnvTest::SetUp();
        // A return inside the base set-up does not end this one, so without an isolate the code
        // below must be skipped: it uses env and runs script.
        if (!isolate) return;
        // These are the callback shapes the tests hand over as script functions: one pointer event
        // for the relay hooks, one integer for the selector callbacks.
        env->Delegates().RegisterAction<cp::ui::PointerEventPtr>();
        env->Delegates().RegisterAction<int32_t>();
        // err keeps only the first line of a message, and unlike a cut at ",stack:" this can leave
        // that marker at the end. Host errors are therefore compared with startsWith or includes
        // and not for equality.
        Run("globalThis.err = (f) => { try { f(); return 'no error'; } catch (e) { return e.message.split('\\n')[0]; } };"
            "globalThis.T = (n) => type('VozIrarozari.' + n);"
            "globalThis.Ev = type('cp.ui.PointerEventData');");
    }
    // A failing row prints its code and the later rows still run, though they may depend on state
    // which that row was meant to set.
    void Table(std::initializer_list<std::pair<const char*, const char*>> cases) {
        for (auto [code, want] : cases) EXPECT_EQ(Block(code), want) << code;
    }
};

// Row order matters, because C, D and H keep their hooks from row to row: the null defaults and
// the calls without a hook are checked before anything is assigned.
TEST_F(InteractionApiTest, RelayHooksCallOnlyTheirOwnHandlerWithTheEventRecord) {
    Run("globalThis.C = new (T('UIClickBehaviour'))(1, 2); globalThis.D = new (T('UIDragBehaviour'))();"
        "globalThis.H = new (T('UIHoverBehaviour'))(); globalThis.e = new Ev();");
    // Assigning a hook replaces the old one: with n++ and then n += 10, one click gives 10, not
    // 11. Only the event is passed on, so the extra 5 leaves y undefined and the joined text is
    // "true,". Null and undefined events both reach the hook as null, and an error thrown in a
    // hook comes back to the script that called the relay. A wrong event type or a wrong receiver
    // is a host error.
    Table({
        {"[C.jsOnPointerClick, D.m_jsOnPointerDown, H.jsOnPointerExit].map(String).join()", "null,null,null"},
        {"C.OnPointerClick(e); D.OnPointerUp(e); H.OnPointerEnter(e); 'ok'", "ok"},
        {"let got = []; C.jsOnPointerClick = (x, y) => got.push(x === e, y); C.OnPointerClick(e, 5); got.join()", "true,"},
        {"let got = []; C.jsOnPointerClick = (x) => got.push(x); C.OnPointerClick(null); C.OnPointerClick(undefined);"
         "got.map(String).join()",
         "null,null"},
        {"let n = 0; C.jsOnPointerClick = () => n++; C.jsOnPointerClick = () => n += 10; C.OnPointerClick(e); String(n)", "10"},
        {"C.jsOnPointerClick = undefined; C.OnPointerClick(e); String(C.jsOnPointerClick)", "null"},
        {"const log = []; D.m_jsOnPointerDown = () => log.push('down'); D.m_jsOnPointerUp = () => log.push('up');"
         "D.m_jsOnPointerEnter = () => log.push('enter'); D.m_jsOnPointerExit = () => log.push('exit');"
         "D.OnPointerUp(e); D.OnPointerExit(e); D.OnPointerDown(e); D.OnPointerEnter(e); log.join()",
         "up,exit,down,enter"},
        {"const log = []; H.jsOnPointerEnter = () => log.push('in'); H.jsOnPointerExit = () => log.push('out');"
         "H.OnPointerExit(e); H.OnPointerEnter(e); log.join()",
         "out,in"},
        {"C.jsOnPointerClick = () => { throw new Error('hook failed'); }; err(() => C.OnPointerClick(e)).includes('hook failed')",
         "true"},
        {"err(() => C.OnPointerClick(new (T('UIHoverBehaviour'))())).startsWith('hostside exception:')", "true"},
        {"err(() => C.OnPointerClick.call(H, e)).startsWith('hostside exception:')", "true"},
    });
}

// The control is built by its constructor and sits on no scene node, so these rows cover what
// works without a scene.
TEST_F(InteractionApiTest, PullToRefreshFromScripts) {
    Run("globalThis.P = new (T('PullToRefresh.UIPullToRefreshControl'))();");
    // The rows share P, so the defaults are read first. Writing Progress raises no error and
    // changes nothing: after P.Progress = 5 it still reads 0. In the two-name row, a was read
    // before the second assignment, so it differs from the hook stored afterwards, while reading
    // both names then gives the same object.
    Table({
        {"[P.Progress, P.IsRefreshing, P.GetIsDragging(), String(P.OnRefresh), P.m_activityIndicatorStartLoadingName].join()",
         "0,false,false,null,Loading"},
        // One stored hook under two names: what one name stores the other reads.
        {"P.m_OnRefresh = () => 1; const a = P.OnRefresh; P.OnRefresh = () => 2; "
         "[String(a) !== 'null', a === P.m_OnRefresh, P.m_OnRefresh === P.OnRefresh].join()",
         "true,false,true"},
        {"P.OnRefresh = null; String(P.m_OnRefresh)", "null"},
        {"P.EndRefreshing(); String(P.IsRefreshing)", "false"},
        {"P.Progress = 5; String(P.Progress)", "0"},
        {"P.m_activityIndicatorStartLoadingName = 'Spin'; P.m_activityIndicatorStartLoadingName", "Spin"},
        {"err(() => P.OnBeginDrag(null)).startsWith('hostside exception:')", "true"},
        {"P.OnEndDrag(new Ev()); String(P.GetIsDragging())", "false"},
    });
}

// Here the helper gets a scene node and must find the control on it; the effects are then checked
// on the C++ component.
TEST_F(InteractionApiTest, TheHelperLibraryHooksUpPullToRefresh) {
    auto* node = E::Scenode::Create("Pull");
    auto* pull = node->AddComponent<VozIrarozari::PullToRefresh::UIPullToRefreshControl>();
    // Scripts fetch the node by calling node(). The lambda holds a plain pointer, so such calls
    // belong before the DestroyImmediate at the end.
    Global("node", [this, node](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, node); });
    Run("globalThis.X = T('PanzoExtend');");
    Table({
        {"X.SetPullToRefreshCallback(node(), () => 1); 'ok'", "ok"},
        {"X.SetUIPullToRefreshControlComponentStatus(node(), false); 'ok'", "ok"},
        {"[err(() => X.SetPullToRefreshCallback()), err(() => X.SetPullToRefreshCallback(node(), null, 1))].join('|')",
         "invalid arguments to SetPullToRefreshCallback|invalid arguments to SetPullToRefreshCallback"},
    });
    // The refused calls in the table's last row must leave the hook set by the first row alone, so
    // these checks follow the whole table.
    EXPECT_TRUE(pull->m_OnRefresh);
    EXPECT_FALSE(pull->Enabled());
    Table({{"X.SetPullToRefreshCallback(node()); 'ok'", "ok"}});
    // Leaving the callback out clears the hook, although a call with no arguments at all is
    // refused.
    EXPECT_FALSE(pull->m_OnRefresh);
    E::DestroyImmediate(node);
}

// Covers the plain records and the components created without a scene. A function stored in
// OnCellClicked reads back with typeof 'object', because the script gets a host delegate and not
// its own function.
TEST_F(InteractionApiTest, SelectorRecordsAndBareComponents) {
    // The bare column accepts every call made here, and its callback throws to prove that it is
    // never run. The bare view tolerates selecting and jumping but fails on UpdateData, and a bare
    // cell fails on both of its updates.
    Table({
        {"const c = new (T('ScrollSelectorView.Context'))(); [c.SelectedIndex, String(c.OnCellClicked)].join()", "-1,null"},
        {"const c = new (T('ScrollSelectorView.Context'))(); c.SelectedIndex = 2.9; const f = (i) => i; c.OnCellClicked = f;"
         "[c.SelectedIndex, typeof c.OnCellClicked].join()",
         "2,object"},
        {"const I = T('ScrollSelectorView.ItemData'); [new I('a').Message, String(new I().Message), String(new I(null).Message),"
         " new I('b', 2, {}).Message].join()",
         "a,null,null,b"},
        {"const col = new (T('ScrollSelectorView.ScrollSelectorColumn'))(); col.UpdateData(null); col.SelectCell(0); col.JumpTo(1);"
         "col.SetSelectedCallback((i) => { throw new Error('called'); }); 'ok'",
         "ok"},
        {"const v = new (T('ScrollSelectorView.ScrollView'))(); v.SelectCell(0); v.JumpTo(0); v.SetSelectedCallback(null);"
         "err(() => v.UpdateData(null)).startsWith('hostside exception:')",
         "true"},
        {"const cell = new (T('ScrollSelectorView.Cell'))(); const I = T('ScrollSelectorView.ItemData');"
         "[err(() => cell.UpdateContent(new I('x'))), err(() => cell.UpdatePosition(0.5))].map((m) => m.startsWith('hostside exception:')).join()",
         "true,true"},
    });
}

TEST_F(InteractionApiTest, ASceneSelectorSelectsByTheNumberToIntRule) {
    auto* root = E::Scenode::Create("Selector");
    // The node stays inactive while it is put together, so the view already has its scroller when
    // SetActive(true) starts the components.
    root->SetActive(false);
    auto* scroller = root->AddComponent<VozIrarozari::ScrollCells::Scroller>();
    auto* view = root->AddComponent<SV::ScrollView>();
    view->scroller = scroller;
    root->SetActive(true);
    // A shared list, captured by the items() global below, so that script and test work on the
    // same object and the size checks see what the script added.
    auto items = std::make_shared<SV::ItemList>();
    for (const char* m : {"a", "b", "c"}) items->push_back(std::make_shared<SV::ItemData>(m));
    Global("view", [this, view](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, view); });
    Global("items", [this, items](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, items); });
    // With three items, 2.9 becomes index 2 and -0.5 becomes 0, as fractions are cut towards zero.
    // Index 3 is out of range and is ignored, and the final 0 is already selected and not reported
    // again, so seen is "2,0". JumpTo reports its index in the same way. After l.Add there are
    // four items and index 3 becomes valid.
    Table({
        {"globalThis.V = view(); globalThis.seen = []; V.SetSelectedCallback((i) => seen.push(i)); V.UpdateData(items());"
         "V.SelectCell(2.9); V.SelectCell(-0.5); V.SelectCell(3); V.SelectCell(0); seen.join()",
         "2,0"},
        {"V.JumpTo(1); seen.join()", "2,0,1"},
        // The items are a host list the script can grow, or a script array.
        {"const l = items(); l.Add(new (T('ScrollSelectorView.ItemData'))('d')); V.UpdateData(l); V.SelectCell(3); seen.join()",
         "2,0,1,3"},
    });
    // Both sizes are checked: the first shows that Add reached the C++ list, the second that the
    // view took the longer list.
    EXPECT_EQ(items->size(), 4u);
    EXPECT_EQ(view->ItemsSource().size(), 4u);
    // The view keeps the list itself as its source: an item added afterwards can be selected.
    Table({{"items().Add(new (T('ScrollSelectorView.ItemData'))('e')); V.SelectCell(4); seen.join()", "2,0,1,3,4"}});
    // The script array replaces the five-item source with a single item, so index 3, valid a
    // moment ago, now adds nothing to seen.
    Table({{"V.UpdateData([new (T('ScrollSelectorView.ItemData'))('z')]); V.SelectCell(3); seen.join()", "2,0,1,3,4"}});
    EXPECT_EQ(view->ItemsSource().size(), 1u);
    E::DestroyImmediate(root);
}

}  // namespace
}  // namespace Jaspel::testing
