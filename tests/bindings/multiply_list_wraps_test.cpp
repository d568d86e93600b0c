// The multi-layout list's script API, driven from real scripts on the canonical list scene.
#include <memory>
#include <string>

#include "bindings/list_scene_env.h"
#include "core/host/JsEnvManager.h"
#include "platform/engine/Engine.h"
#include "ui/List/GridAndLoop.h"
#include "ui/List/MultiplyItemLoopList.h"

namespace Jaspel::testing {
namespace {

using namespace VozIrarozari::List;
namespace E = cp::engine;

// Drives a MultiplyItemLoopList and its data container from scripts, and compares what the scripts
// read with what the host objects hold. SetUp adds the list to the scene's content node and
// publishes it and one shared template list as script functions, from which the globals m and d
// are made. The tests then describe sections, refresh, run engine frames and scroll, or probe
// overloads, conversions and fields. Rows of a table build on each other's state, so their order
// matters. Host lists are reached from both sides, which is how the tests tell a shared list from
// a copied one.
class MultiListApiTest : public ListSceneEnvTest {
public:
    void SetUp() override {
        ListSceneEnvTest::SetUp();
        // Without an isolate there is no script environment to publish into, so list stays null.
        if (!isolate) return;
        scene->cell->Node()->SetActive(false);
        list = scene->content->Node()->AddComponent<MultiplyItemLoopList>();
        list->m_arrangeType = GridAndLoopBase::ListArrangeType::Vertical;
        auto* m = list;
        // One shared list is captured by value, so the function keeps it alive and repeated
        // templates() calls hand out the same list object.
        auto templates = std::make_shared<MultiplyItemLoopList::TemplateList>(MultiplyItemLoopList::TemplateList{scene->cell});
        Global("list", [this, m](JaspelCallInfo* info, int32_t) { ResultHelper::Set<MultiplyItemLoopList*>(*env, info, m); });
        Global("templates", [this, templates](JaspelCallInfo* info, int32_t) { ResultHelper::Set(*env, info, templates); });
        // d is read once here; a script that later assigns another m.dataContainer still has the
        // first container in d.
        Run("globalThis.V2 = type('cp.engine.Vector2'); globalThis.m = list(); globalThis.d = m.dataContainer;");
    }
    MultiplyItemLoopList* list = nullptr;
};

TEST_F(MultiListApiTest, AScriptDescribesSectionsRefreshesAndScrolls) {
    VozIrarozari::JsEnvManager::Instance().m_init = true;
    // Section 0 is one column of three 400x100 items, section 1 two columns of forty 200x100
    // items. The callbacks are set before the refresh so that its first fills are recorded as
    // section:index.
    Run("globalThis.filled = []; m.onInitializeItem = (item, s, i) => filled.push(s + ':' + i);"
        "globalThis.edges = 0; m.onEdgeChange = () => edges++; m.SetItemGoList(templates()); m.InitList();"
        "d.ClearLayoutInfo(); d.SetStartPos(new V2(0, 0));"
        "globalThis.a = d.AddLayoutInfo(0, new V2(400, 100)); d.AddSourceDataToCurLayout(3);"
        "globalThis.b = d.AddLayoutInfo(0, new V2(200, 100), 2); d.AddSourceDatasToCurLayout(40);"
        "globalThis.counts = d.dataCntList; d.Apply();"
        "globalThis.done = 0; m.refreshCallBack = () => done++; m.RefreshImmediately(true);");
    // With rows 100 high, section 0 covers 0 to 300 and section 1's items 6 and 7 form the row
    // from 600 to 700, the last one filled. Item 6 therefore counts as inside the view but not as
    // wholly inside. GetTotalDataIndex(1, 2) is 3 items of section 0 plus 2, so 5. The refresh
    // callback runs once and then reads null, and a section that does not exist, such as 5, is
    // reported as not in view.
    Table({
        {"[a, b, d.GetLayoutInfo(), d.curLayoutIndex, d.LayoutCnt(), counts.Count, counts.get_Item(1)].join()", "0,1,1,1,2,2,40"},
        {"filled.join()", "0:0,0:1,0:2,1:0,1:1,1:2,1:3,1:4,1:5,1:6,1:7"},
        {"[done, String(m.refreshCallBack)].join()", "1,null"},
        {"[m.GetTotalDataIndex(1, 2), m.CheckItemInsideView(1, 6), m.CheckItemInsideView(1, 6, true), m.CheckItemInsideView(5, 0)].join()",
         "5,true,false,false"},
        {"const shown = d.activeItemDicList.get_Item(1); [shown.Count, shown.ContainsKey(6), shown.get_Item(6).dataIndexTuple.Item2].join()",
         "8,true,6"},
        // A section's map that a script puts into another container is that container's own.
        {"const c = new (L('MultiplyListDataContainer'))(); c.AddLayoutInfo(0, new V2(1, 1));"
         "c.activeItemDicList.Add(d.activeItemDicList.get_Item(1)); c.Apply();"
         "[c.activeItemDicList.Count, c.activeItemDicList.get_Item(0) === d.activeItemDicList.get_Item(1),"
         " d.itemPosListList.Count, d.itemPosListList.get_Item(1).Count].join()",
         "1,true,2,40"},
        {"String(m.GetItemByIndex(1, 30))", "null"},
    });
    // A frame runs before filled is emptied, so that fills still due from the first layout are not
    // counted as results of the scroll.
    E::Engine::Get().RunFrame();
    Run("filled.length = 0; m.RectTransform.anchoredPosition = new V2(0, 150);");
    E::Engine::Get().RunFrame();  // the scroll rect reports the move from its late update
    // Moving by 150 brings in just the row from 700 to 800, items 8 and 9; items already shown are
    // not filled again. Item 39 is in the last row, 300 + 19 * 100 = 2200 to 2300, which is wholly
    // in view at offset 1700.
    Table({
        {"[filled.join(), edges].join('|')", "1:8,1:9|1"},
        {"m.JumpToItem(1, 39); [m.RectTransform.anchoredPosition.y, m.CheckItemInsideView(1, 39, true), edges].join()",
         "1700,true,2"},
        {"m.Stop(); [d.LayoutCnt(), d.activeItemDicList.get_Item(1).Count].join()", "0,0"},
    });
    // After Stop the section maps are empty, and the released items are looked up under key 0, the
    // type index both sections were given.
    auto free = list->dataContainer->unActiveItemDic->Find(0);
    ASSERT_TRUE(free);
    // The size is taken before the script appends its null, so the expected count does not depend
    // on how many items were released.
    const size_t n = free->size();
    EXPECT_EQ(Block("const f = d.unActiveItemDic.get_Item(0); f.Add(null);"
                    "d.activeItemDicList.Add(d.activeItemDicList.get_Item(0)); String(f.Count)"),
              std::to_string(n + 1));
    EXPECT_EQ(free->back(), nullptr);  // the script's entries are in the host's lists
    const auto& shown = *list->dataContainer->activeItemDicList;
    // Stop emptied the two section maps but left them in the list, so the map added by the script
    // is the third. It must equal the first, because the script passed on that map and not a copy.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], shown[0]);
}

// The per-section positions and the templates are the host's lists: a script's change is what the host holds.
TEST_F(MultiListApiTest, PositionsAndTemplatesAreTheHostsOwn) {
    // The second template is added after SetItemGoList(t), so a copy made by that call would still
    // hold one. The nested script arrays become host lists on assignment, and the positions are
    // then added through get_Item.
    Run("globalThis.t = templates(); m.SetItemGoList(t); t.Add(t.get_Item(0));"
        "d.itemPosListList = [[], []]; d.itemPosListList.get_Item(0).Add(new V2(1, 2));"
        "d.itemPosListList.get_Item(1).Add(new V2(3, 4));");
    const auto& positions = *list->dataContainer->itemPosListList;
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0]->at(0), (E::Vector2{1, 2}));
    EXPECT_EQ(positions[1]->at(0), (E::Vector2{3, 4}));
    ASSERT_EQ(list->ItemSamples()->size(), 2u);  // held, not copied
    EXPECT_EQ(list->ItemSamples()->at(1), scene->cell);
    // Clearing t must not touch the list built from the script array just before. The two refused
    // values fail at different depths: m is no Vector2 inside an inner list, and 1 is no list at
    // all. Messages are cut at the first comma to leave out the text after it.
    Table({
        {"m.SetItemGoList([t.get_Item(0)]); t.Clear(); String(t.Count)", "0"},
        {"String(d.itemPosListList.get_Item(0).get_Item(0).y)", "2"},
        {"d.itemPosListList = [[new V2(5, 6)]]; String(d.itemPosListList.get_Item(0).get_Item(0).x)", "5"},
        {"err(() => { d.itemPosListList = [[m]]; }).split(',')[0].startsWith('hostside exception:invalid cast')", "true"},
        {"err(() => { d.itemPosListList = [[], 1]; }).split(',')[0].startsWith('hostside exception:invalid cast')", "true"},
    });
    EXPECT_EQ(list->ItemSamples()->size(), 1u);  // a script array is a list of the list's own
}

TEST_F(MultiListApiTest, LaddersPivotsAndFieldRules) {
    // Refused calls must leave no section behind, hence the count of 0 in the first row. Left-out
    // arguments give one column and an active section, and a third argument of 3 sets the column
    // count. Pivot and m_pivot share one value, so 7 written to the field is read back from both.
    // A Vector2 read from a field is a copy: setting p.x leaves the container's start position at
    // 0.
    Table({
        {"[err(() => d.AddLayoutInfo(0)), err(() => d.AddLayoutInfo(0, new V2(1, 1), 3, true, 0)),"
         " err(() => d.AddLayoutInfo('0', new V2(1, 1))), err(() => d.AddLayoutInfo(0, 5)), String(d.LayoutCnt())].join('|')",
         "invalid arguments to AddLayoutInfo|invalid arguments to AddLayoutInfo|invalid arguments to AddLayoutInfo|"
         "invalid arguments to AddLayoutInfo|0"},
        {"d.AddLayoutInfo(2, new V2(3, 4)); d.AddLayoutInfo(2, new V2(3, 4), 1, true); d.AddLayoutInfo(2, new V2(3, 4), 3);"
         "const l = d.layoutInfoList; [0, 1, 2].map(i => { const s = l.get_Item(i); return [s.typeIndex, s.itemSize.y, s.gridCount, s.active].join(); }).join('|')",
         "2,4,1,true|2,4,1,true|2,4,3,true"},
        {"[err(() => m.CheckItemInsideView(0)), err(() => m.CheckItemInsideView(0, 0, false, 1)),"
         " err(() => m.CheckItemInsideView('a', 0)), err(() => m.CheckItemInsideView(0, 0, 1)),"
         " err(() => m.RefreshImmediately('x')), err(() => m.RefreshImmediately(true, 1))].join('|')",
         "invalid arguments to CheckItemInsideView|invalid arguments to CheckItemInsideView|"
         "invalid arguments to CheckItemInsideView|invalid arguments to CheckItemInsideView|"
         "invalid arguments to RefreshImmediately|invalid arguments to RefreshImmediately"},
        {"m.Pivot = 1; m.m_pivot = 0; m.m_pivot = 7; [m.Pivot, m.m_pivot].join()", "7,7"},
        {"const p = d.m_itemStartPos; p.x = 5; d.m_itemStartPos.x", "0"},
        {"d.SetStartPos(new V2(3, 4)); [d.m_itemStartPos.x, d.m_itemStartPos.y].join()", "3,4"},
        {"[m.useChildSize, m.controlChildPos, m.keepChildOrder].join()", "true,true,false"},
        {"const c = new (L('MultiplyListDataContainer'))(); m.dataContainer = c; String(m.dataContainer === c)", "true"},
        {"const c = new (L('MultiplyListDataContainer'))(); c.layoutInfoList = null; err(() => c.LayoutCnt()).split(',')[0]",
         "hostside exception:null reference: the object does not exist"},
        // The counts and sections are host lists: grown in place, and given as script arrays.
        {"const c = new (L('MultiplyListDataContainer'))(); c.sourceDataCount.Add(4); c.dataCntList = [1, 2];"
         " c.SetLayoutInfos([]); [c.sourceDataCount.Count, c.dataCntList.get_Item(1), c.LayoutCnt()].join()",
         "1,2,0"},
        {"const c = new (L('MultiplyListDataContainer'))(); err(() => { c.dataCntList = [1, 'x']; }).split(',')[0]",
         "hostside exception:invalid cast from script string to int at index 1 of dataCntList"},
    });
    EXPECT_FALSE(list->SourceDataRefreshRequested());  // neither the unchanged Pivot nor the field requested one
    // The field replaces the 7 left by the script without requesting a refresh, so the request
    // seen next comes from the Pivot setter meeting a different value.
    list->m_pivot = MultiplyItemLoopList::PivotPos::MiddleCenter;
    Run("m.Pivot = 2;");
    EXPECT_TRUE(list->SourceDataRefreshRequested());
}

TEST_F(MultiListApiTest, AReceiverOfAnotherListTypeIsANullReference) {
    // GridAndLoop is a component of another type on the same node. Borrowing Empty from the other
    // prototype must fail on the receiver instead of running on an object of the wrong type.
    auto* grid = scene->content->Node()->AddComponent<GridAndLoop>();
    Global("grid", [this, grid](JaspelCallInfo* info, int32_t) { ResultHelper::Set<GridAndLoop*>(*env, info, grid); });
    EXPECT_EQ(Block("err(() => L('MultiplyItemLoopList').prototype.Empty.call(grid())).split(',')[0]"),
              "hostside exception:null reference: the object does not exist");
}

}  // namespace
}  // namespace Jaspel::testing
