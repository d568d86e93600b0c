// The list types' script API, driven from real scripts through their static wrappers.
#include <memory>
#include <string>
#include <vector>

#include "bindings/wrapped_env.h"
#include "core/host/JsEnvManager.h"
#include "helpers/ListFixture.h"
#include "ui/List/GridLoopItem.h"
#include "ui/List/ObjectPool.h"
#include "ui/List/RectTransformExtensions.h"

namespace Jaspel::testing {
namespace {

using namespace VozIrarozari::List;
namespace E = cp::engine;

// Drives the list classes from script snippets. The rows of one Table call run in order in the
// same environment, so several depend on pools, hooks or positions left by earlier rows.
class ListApiTest : public WrappedEnvTest {
public:
    void SetUp() override {
        WrappedEnvTest::SetUp();
        // The lines below need a working env, and a return from the base set-up would not stop
        // this function by itself.
        if (!isolate) return;
        // Signatures of the script functions that these tests hand to the host. Among them, bool
        // serves the active hook, the vector serves the cell refresh hook with its packed
        // arguments, and the function returning an element serves as a pool's creator.
        env->Delegates().RegisterAction<std::shared_ptr<GridLoopItem>>();
        env->Delegates().RegisterAction<bool>();
        env->Delegates().RegisterAction<HostObject>();
        env->Delegates().RegisterAction<std::vector<HostObject>>();
        env->Delegates().RegisterFunc<std::shared_ptr<IElement>>();
        // err returns the first line only, so the text of a host error ends in ",stack:", and rows
        // that compare the whole line include that ending. ref makes a holder whose value field
        // the host can write, for methods that return results through their parameters.
        Run("globalThis.err = (f) => { try { f(); return 'no error'; } catch (e) { return e.message.split('\\n')[0]; } };"
            "globalThis.ref = (v) => __jaspelNative.newRef(v);"
            "globalThis.L = (n) => type('VozIrarozari.List.' + n);"
            "globalThis.V2 = type('cp.engine.Vector2'); globalThis.V3 = type('cp.engine.Vector3');");
    }
    void Table(std::initializer_list<std::pair<const char*, const char*>> cases) {
        for (auto [code, want] : cases) EXPECT_EQ(Block(code), want) << code;
    }
};

// Covers the constructor forms, pooled creation and copying of a layout record.
TEST_F(ListApiTest, ScrollLayoutInfoFormsAndErrors) {
    // The empty form starts inactive, the form with a size starts active, and both have a grid
    // count of 1. Numbers lose their fraction towards zero: 2.9 gives 2 and -1.5 gives -1. The
    // size is a value type, so null is refused like a missing argument. Reading itemSize gives a
    // copy, so v.x = 5 leaves the record at 0; a clone is separate too, its gridCount of 9 leaving
    // the original at 2.
    Table({
        {"const S = L('ScrollLayoutInfo'); const s = new S(); [s.typeIndex, s.gridCount, s.active, s.itemSize.x].join()",
         "0,1,false,0"},
        {"const S = L('ScrollLayoutInfo'); const s = new S(1, new V2(3, 4)); [s.gridCount, s.active, s.itemSize.y].join()",
         "1,true,4"},
        {"const S = L('ScrollLayoutInfo'); const s = new S(2.9, new V2(0, 0), -1.5); [s.typeIndex, s.gridCount].join()",
         "2,-1"},
        {"const S = L('ScrollLayoutInfo'); [err(() => new S(1)), err(() => new S(1, null))].join('|')",
         "invalid arguments to VozIrarozari.List.ScrollLayoutInfo constructor|"
         "invalid arguments to VozIrarozari.List.ScrollLayoutInfo constructor"},
        {"const S = L('ScrollLayoutInfo'); err(() => S.Pop())", "invalid arguments to Pop"},
        {"const S = L('ScrollLayoutInfo'); const a = S.Pop(3, new V2(1, 1), 2, false), b = a.Clone(); b.gridCount = 9;"
         "[a !== b, a.gridCount, b.gridCount, b.typeIndex, b.active].join()",
         "true,2,9,3,false"},
        {"const S = L('ScrollLayoutInfo'); const s = new S(); const v = s.itemSize; v.x = 5; String(s.itemSize.x)", "0"},
    });
}

// The interfaces and the helper class have script classes whose constructors refuse to run. An
// element made with new belongs to no pool, and disposing of it must simply return.
TEST_F(ListApiTest, InterfacesRefuseConstructionAndElementsDisposeWithoutAPool) {
    Table({
        {"err(() => new (L('IElement'))())", "invalid arguments to VozIrarozari.List.IElement constructor"},
        {"err(() => new (L('IDataCompare'))())", "invalid arguments to VozIrarozari.List.IDataCompare constructor"},
        {"err(() => new (L('IListItemAnim'))())", "invalid arguments to VozIrarozari.List.IListItemAnim constructor"},
        {"err(() => new (L('RectTransformExtensions'))())",
         "invalid arguments to VozIrarozari.List.RectTransformExtensions constructor"},
        {"const e = new (L('Element'))(1, 2); e.Init(); String(e.Dispose())", "undefined"},
    });
}

// The rows build on each other: a later one fetches with GetObjectPool the pool that an earlier
// one registered for the same type, so moving rows changes the counts.
TEST_F(ListApiTest, FactoryAndPoolsFromScripts) {
    // T is the host type behind the script class El, the form that the factory and pool calls
    // take; a later row shows that GetType finds the same object by name.
    Run("globalThis.F = L('ObjectFactory'); globalThis.P = L('BaseObjectPool'); globalThis.El = L('Element');"
        "globalThis.T = El.__p_innerType;");
    // The creator runs while the pool is being filled, so a start count of 2 gives made = 2 and
    // CacheCount = 2. Pop then takes one, leaving 1, and Dispose sends it back, giving 2. A pool
    // made without a count starts with one object, one made with 0 starts empty. Giving the same
    // object back twice is an error. UnInitObjectPool needs a number or undefined: no argument and
    // true are refused. Setting MainAssembly to null brings back the default one.
    Table({
        {"err(() => F.Pop(null)).startsWith('hostside exception:不存在的泛型===,stack:')", "true"},
        {"[err(() => F.Pop(5)), err(() => F.Pop()), err(() => F.UnInitObjectPool()), err(() => F.UnInitObjectPool(true))].join('|')",
         "invalid arguments to Pop|invalid arguments to Pop|invalid arguments to UnInitObjectPool|"
         "invalid arguments to UnInitObjectPool"},
        {"[err(() => F.UnInitObjectPool(undefined)), err(() => F.UnInitObjectPool(2))].join('|')", "no error|no error"},
        {"err(() => F.InitInstanceObjectPool(T, null, 2))", "invalid arguments to InitInstanceObjectPool"},
        {"let made = 0; const p = F.InitInstanceObjectPool(T, () => { made++; return new El(); }, 2, 10);"
         "[made, p.CacheCount, p.MaxCacheNum, p.ReleaseStyle, p.IsDeclareObjCreateFunc, F.GetObjectPool(T) === p].join()",
         "2,2,10,1,true,true"},
        {"const e = F.Pop(T); const p = F.GetObjectPool(T); const n = p.CacheCount; e.Dispose(); [n, p.CacheCount].join()",
         "1,2"},
        {"String(F.Pop('VozIrarozari.List.GridLoopItem').animStatus)", "1"},
        {"err(() => new P(T))", "invalid arguments to VozIrarozari.List.BaseObjectPool constructor"},
        {"const p = new P(T, null); [p.CacheCount, p.MaxCacheNum, p.ReleaseStyle, p.ObjectType === T].join()", "1,100,0,true"},
        {"const p = new P(T, null, 0, 5, 1); p.UpdatePool(); [p.CacheCount, p.MaxCacheNum, p.ReleaseStyle].join()", "1,100,0"},
        {"const p = new P(T, null, 0); const e = p.Pop(); p.Recovery(e);"
         "[p.CacheCount, err(() => p.Recovery(e)).startsWith('hostside exception:========poolObject 销毁异常')].join()",
         "1,true"},
        {"const U = L('ObjectTypeUtil'); const m = U.MainAssembly; U.MainAssembly = null;"
         "[U.GetType('VozIrarozari.List.Element') === T, U.LoadType('Nope'), m.FullName, U.MainAssembly.FullName].join()",
         "true,,BrimloMain,BrimloMain"},
        {"const U = L('ObjectTypeUtil'); err(() => U.CreateInstance(L('ObjectFactory').__p_innerType))"
         ".startsWith('hostside exception:VozIrarozari.List.ObjectFactory===创建实例失败')",
         "true"},
        {"const o = new F(1); typeof o", "object"},
        {"const U = L('ObjectTypeUtil'); const f = U.GetFields(L('GridLoopItem').__p_innerType);"
         "[f.Length, f.get_Item(0).Name, f.get_Item(5).Name, f.get_Item(5).FieldType.FullName].join()",
         "6,typeIndex,dirtyData,VozIrarozari.List.DirtyData"},
    });
    // Statistics switched on from a script before the pool exists count what it makes.
    Table({{"P.OpenStatistics = true; const p = new P(T, null, 3); [P.OpenStatistics, p.TotalCreateCount].join()", "true,3"}});
    // The flag is static and would outlive this test, so it is switched off for the tests that
    // follow.
    BaseObjectPool::OpenStatistics = false;
}

// Covers an item that is attached to no scene object: which members work from stored data alone,
// and which need a transform.
TEST_F(ListApiTest, GridLoopItemMembers) {
    Run("globalThis.G = L('GridLoopItem');");
    // The constructor leaves animStatus at 0, while Pop gives 1. Flags are combined as bits:
    // adding 3 to 3 stays 3, and adding 8 to a popped item's 1 gives 9. With flag 4 set, the
    // position is stored in the item, so it works without a transform; without the flag, GetLocPos
    // fails on the missing object. dirtyData and positions are read as copies: newIndex = 4 has no
    // effect until the structure is assigned back, which is why the index reads 0 and then 4.
    Table({
        {"const g = new G('a', 1); [g.typeIndex, g.transIndex, g.dataIndex, g.dataIndexTuple.Item1, g.animStatus,"
         " g.RectTrans, g.Node, g.SourceData].join()",
         "0,-1,-1,-1,0,,,"},
        {"String(G.Pop().animStatus)", "1"},
        {"const g = G.Pop(); g.AddAnimStatusFlag(8); const d = g.dirtyData; d.newIndex = 4;"
         "const before = g.GetDirtyIndex(); g.dirtyData = d; [before, g.GetDirtyIndex()].join()",
         "0,4"},
        {"const g = G.Pop(); g.animStatus = 3; g.AddAnimStatusFlag(3); String(g.animStatus)", "3"},
        {"const g = G.Pop(); err(() => g.GetLocPos())", "hostside exception:null reference: the object does not exist,stack:"},
        {"const g = G.Pop(); g.AddAnimStatusFlag(4); g.SetLocPos(new V3(1, 2, 3)); const a = g.GetLocPos(), b = g.GetLocPos();"
         "a.x = 9; [b.x, g.GetLocPos().x, g.IsInAnimLinkage()].join()",
         "1,1,true"},
        {"const g = G.Pop(); let n = 0; g.OnAnimComplete(() => n++); g.OnAnimComplete(null);"
         "g.AddAnimStatusFlag(4); g.Execute(); g.CancelAnimLinkage(); String(n)",
         "0"},
        {"const g = G.Pop(); g.AddAnimStatusFlag(8); g.AnimIn(); [g.animStatus, g.ItemAnim].join()", "9,"},
        {"const g = G.Pop(); g.SourceData = 'cell'; g.dataIndexTuple = new (L('IndexTuple'))(2, 3);"
         "[g.SourceData, g.dataIndexTuple.Item2].join()",
         "cell,3"},
        {"const g = G.Pop(); const A = L('ListAnimCfg'); const c = A.Default(); c.itemLinkageAnimDuration = 2; g.SetAnimCfg(c);"
         "err(() => { g.RectTrans = new G(); })",
         "hostside exception:invalid cast from VozIrarozari.List.GridLoopItem to cp.engine.RectTransform,stack:"},
    });
}

// Checks the hooks of a list view object, and that they depend on the script manager being marked
// as initialised.
TEST_F(ListApiTest, ListObjectBehaviourHooksAndTemplate) {
    // Hooks run only while this flag is set. It belongs to the shared manager, so the test must
    // also clear it again.
    VozIrarozari::JsEnvManager::Instance().m_init = true;
    Run("globalThis.V = new (L('ListObjectBehaviour'))(); globalThis.seen = [];");
    // CellRefresh packs its arguments into one array: no arguments give Length 0, three give 3,
    // and an object in it keeps its identity. The Template hook runs before the new value is
    // stored, so during the change to 'second' the property still reads 'first' and the log holds
    // "second<first". The earlier assignment of 'first' is not logged, because the hook was not
    // yet set.
    Table({
        {"V.Select(); 'ok'", "ok"},
        {"V.m_jsOnCellRefresh = (a) => seen.push(a.Length); V.CellRefresh(); V.CellRefresh(1, 'a', V); seen.join()", "0,3"},
        {"let got; V.m_jsOnCellRefresh = (a) => { got = [a.get_Item(0), a.get_Item(1), a.get_Item(2) === V]; };"
         "V.CellRefresh(1, 'a', V); got.join()",
         "1,a,true"},
        {"const log = []; V.Template = 'first'; V.m_jsOnTemplate = (t) => log.push(t + '<' + V.Template);"
         "V.Template = 'second'; [log.join(), V.Template].join('|')",
         "second<first|second"},
        {"let on; V.m_jsOnActive = (b) => { on = b; }; V.SetActive(false); String(on)", "false"},
        {"V.m_jsOnSelect = null; V.Select(); String(V.m_jsOnSelect)", "null"},
    });
    // Cleared for two reasons: the next row needs hooks switched off, and the shared manager must
    // not carry the setting into another test.
    VozIrarozari::JsEnvManager::Instance().m_init = false;
    // The hook is assigned but does not run, so n stays 0, and UnSelect raises no error.
    Table({{"let n = 0; V.m_jsOnUnSelect = () => n++; V.UnSelect(); String(n)", "0"}});
}

// Runs the helpers on a real scene, with optional arguments left out in different places. The rows
// move and resize one target, so the expected numbers depend on the rows before them.
TEST_F(ListApiTest, RectHelpersDispatchWithTheirDefaults) {
    auto scene = std::make_shared<cp::testing::ListScene>(cp::testing::ListScene::Make());
    // The target starts 100 by 50 and, after the next line, off centre in both directions, so that
    // each centring call has something to change.
    auto* target = cp::testing::ListScene::Rect(scene->root, "Target", {100, 50});
    target->SetAnchoredPosition({300, 200});
    // Despite its name, the global scene() returns the target's transform; the root comes from
    // root(). The type is spelled out so that the result is handed over as a RectTransform.
    Global("scene", [this, target](JaspelCallInfo* info, int32_t) { ResultHelper::Set<E::RectTransform*>(*env, info, target); });
    Global("root", [this, scene](JaspelCallInfo* info, int32_t) { ResultHelper::Set<E::RectTransform*>(*env, info, scene->rootRect); });
    Global("cell", [this, scene](JaspelCallInfo* info, int32_t) { ResultHelper::Set<E::Scenode*>(*env, info, scene->cell->Node()); });
    Global("content", [this, scene](JaspelCallInfo* info, int32_t) { ResultHelper::Set<E::Scenode*>(*env, info, scene->content->Node()); });
    // One list for the whole test: kept() returns this same object at each call, so C++ can
    // inspect it at the end. nodes() makes a new empty list at each call.
    auto kept = std::make_shared<VozIrarozari::List::ScenodeList>();
    Global("nodes", [this](JaspelCallInfo* info, int32_t) {
        ResultHelper::Set(*env, info, std::make_shared<VozIrarozari::List::ScenodeList>());
    });
    Global("kept", [this, kept](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, kept); });
    // t and r are fetched once and used throughout, so the rows act on the same two objects.
    Run("globalThis.X = L('RectTransformExtensions'); globalThis.t = scene(); globalThis.r = root();");
    // The first row moves only x, to 0, leaving y at 200. Stretching then makes the target 1000
    // wide, so its right edge is at 500, as GetRect reports. A margin of 100 on both sides leaves
    // -400 to 400, so the centre moves to -100 and the right edge to 400. Seven arguments are the
    // most HorizontalLocalCenter takes, and null is no substitute for a number. A path includes
    // the given ancestor unless false is passed: "Content/Cell" against "Cell". Without an
    // ancestor there is one index per name, five here.
    Table({
        {"X.HorizontalLocalCenter(t, r); const c = X.GetWordCenter(t); [c.x, c.y].join()", "0,200"},
        {"X.VerticalLocalCenter(t, r); String(X.GetWordCenter(t).y)", "-500"},  // pivots 0 and 0
        {"X.HorizontalLocalCenter(t, r, null, 0, null, 1, true); String(t.sizeDelta.x)", "1000"},
        {"[err(() => X.HorizontalLocalCenter(t)), err(() => X.HorizontalLocalCenter(t, r, null, 0, null, 1, true, 8)),"
         " err(() => X.HorizontalLocalCenter(t, r, null, 'a')), err(() => X.HorizontalLocalCenter(t, r, null, null))].join('|')",
         "invalid arguments to HorizontalLocalCenter|invalid arguments to HorizontalLocalCenter|"
         "invalid arguments to HorizontalLocalCenter|invalid arguments to HorizontalLocalCenter"},
        {"[X.GetNodePath(cell()), X.GetNodePath(cell(), content()), X.GetNodePath(cell(), content(), false)].join('|')",
         "Root/View/Viewport/Content/Cell|Content/Cell|Cell"},
        {"const i = X.GetNodeTransIndexes(cell(), content()); i.Add(7);"
         "[X.GetNodeTransIndexes(null), i.Count, i.get_Item(0), X.GetNodeTransIndexes(content(), content()).Count].join()",
         ",2,0,0"},
        // Appended to the list the script passes, after what it already holds.
        {"const list = kept(); list.Add(content()); X.GetDeepChildList(content(), list);"
         "[list.Count, list.get_Item(1) === cell(), X.GetDeepChildCount(content())].join()", "2,true,1"},
        // A script array given for the list holds what was appended, on both forms.
        {"const a = [content()], b = []; X.GetDeepChildList(content(), a); content().GetDeepChildList(b, true);"
         "X.GetDeepChildList(content(), null); [a.length, a[0] === content(), a[1] === cell(), b.length].join()",
         "2,true,true,1"},
        {"err(() => X.GetDeepChildList(content(), new V2(1, 1)))", "invalid arguments to GetDeepChildList"},
        // The same helpers on the objects themselves, one argument less.
        {"const list = nodes(); content().GetDeepChildList(list, true);"
         "[cell().GetNodePath(content(), false), content().GetDeepChildCount(), list.Count, cell().GetNodeTransIndexes().Count].join()",
         "Cell,1,1,5"},
        {"const mn = ref(new V2(0, 0)), mx = ref(new V2(-1000, -1000)); X.GetRect(t, mn, mx);"
         "[mn.value.x <= 0, mx.value.x].join()",
         "true,500"},
        // 1000 wide now, in a band of 800: it ends at the band's right limit.
        {"X.LimitPosInSafeArea(t, r, 100); const c = t.GetWordCenter(); String(c.x + 500)", "400"},
        {"t.SetRealSize(new V2(80, 20)); const b = t.WorldBounds(); [b.extents.x, b.extents.y].join()", "40,10"},
    });
    // ASSERT stops the test when the size is wrong, because the next line reads element 1. The
    // script added the content node first and the helper appended the cell after it.
    ASSERT_EQ(kept->size(), 2u);  // the host's list, as the script grew it
    EXPECT_EQ((*kept)[1], scene->cell->Node());
}

// Interface methods are borrowed from the prototype and applied with call, so the object they act
// on is chosen freely and has to be checked when the call is made.
TEST_F(ListApiTest, InterfaceMembersReachImplementingObjects) {
    Run("globalThis.IE = L('IElement').prototype; globalThis.El = L('Element'); globalThis.T = El.__p_innerType;");
    // One text serves all the failing rows: a receiver that does not implement the interface is
    // treated like a missing object, whether it is a plain script object or a host object of
    // another class.
    const char* kNull = "hostside exception:null reference: the object does not exist,stack:";
    // The pool starts empty. Attach ties the element to it and the second Attach fails; Dispose
    // through the interface then returns the element, giving a count of 1. By that time it is
    // detached, so UnAttach fails as well.
    Table({
        // Attach and UnAttach are reached only through the interface: a second of each fails in the element.
        {"const p = new (L('BaseObjectPool'))(T, null, 0); const e = new El(); IE.Attach.call(e, p);"
         "const again = err(() => IE.Attach.call(e, p)); IE.Dispose.call(e); const n = p.CacheCount;"
         "[again.startsWith('hostside exception:========poolObject 创建异常'), n,"
         " err(() => IE.UnAttach.call(e)).startsWith('hostside exception:========poolObject 销毁异常')].join()",
         "true,1,true"},
        {"const g = L('GridLoopItem').Pop(); IE.Init.call(g); IE.Dispose.call(g); 'ran'", "ran"},
        {"err(() => IE.Init.call({}))", kNull},
        {"err(() => IE.Init.call(new (L('ScrollLayoutInfo'))()))", kNull},
        {"err(() => L('IDataCompare').prototype.Compare.call(new El(), null))", kNull},
        {"err(() => L('IListItemAnim').prototype.ResetItemAnim.call(L('GridLoopItem').Pop()))", kNull},
    });
}

}  // namespace
}  // namespace Jaspel::testing
