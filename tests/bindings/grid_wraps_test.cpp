// The scroll lists' script API, driven from real scripts on the canonical list scene.
#include <memory>
#include <string>

#include "bindings/list_scene_env.h"
#include "core/host/JsEnvManager.h"
#include "platform/engine/Engine.h"
#include "ui/List/GridAndLoop.h"

namespace Jaspel::testing {
namespace {

using namespace VozIrarozari::List;
namespace E = cp::engine;

// Adds the grid to the scene's content node and exposes it to scripts as the global g.
class GridApiTest : public ListSceneEnvTest {
public:
    void SetUp() override {
        ListSceneEnvTest::SetUp();
        // Without an isolate there is no environment to bind to, so the grid stays null.
        if (!isolate) return;
        grid = scene->content->Node()->AddComponent<GridAndLoop>();
        auto* g = grid;
        // The callback returns the same native pointer on every call, so scripts and C++ work on
        // one grid.
        Global("grid", [this, g](JaspelCallInfo* info, int32_t) { ResultHelper::Set<GridAndLoop*>(*env, info, g); });
        Run("globalThis.g = grid();");
    }
    GridAndLoop* grid = nullptr;
};

TEST_F(GridApiTest, AScriptFillsTheCellsAndScrolls) {
    VozIrarozari::JsEnvManager::Instance().m_init = true;
    // The callback logs each data index it is given, which shows exactly which cells were filled
    // and when.
    Run("globalThis.filled = []; g.onInitializeItem = (item, k, i) => filled.push(i);"
        "g.InitList(); let done = 0; g.RequestRefresh(50, () => done++); globalThis.doneRef = () => done;");
    EXPECT_EQ(Block("filled.join()"), "0,1,2,3,4,5,6,7");
    // The refresh callback is checked after a frame has run, and must have fired exactly once.
    E::Engine::Get().RunFrame();
    EXPECT_EQ(Block("String(doneRef())"), "1");
    // Moving the content to 350 shifts the range from 0-7 to 2-9, so only 8 and 9 need filling.
    // The log is cleared first to show just those.
    Run("filled.length = 0; g.RectTransform.anchoredPosition = new (type('cp.engine.Vector2'))(0, 350);");
    E::Engine::Get().RunFrame();  // the scroll rect reports the move from its late update
    // The rows run in order and build on each other's scroll position. Index 5 lands at 500, a
    // step of 100 per row, so item 3 sits at -(3 * 100 + 50) = -350. GetListItems builds a new
    // list on each call but hands out the same records.
    Table({
        {"filled.join()", "8,9"},
        {"const r = g.GetViewRangeIndex(); [r.Item1, r.Item2].join()", "2,9"},
        {"g.SlideContent(5, 0); String(g.RectTransform.anchoredPosition.y)", "500"},
        {"g.SlideContent(7); const a = g.RectTransform.anchoredPosition.y; g.SlideContent(7, 1, false, 0);"
         "String(a === g.RectTransform.anchoredPosition.y)", "true"},
        {"g.SlideContent(0, 0, true); String(g.RectTransform.anchoredPosition.y)", "0"},  // duration 0: at once
        {"const p = g.GetItemPosByDataIndex(3); [p.x, p.y, g.GetRowsOrLines(), g.GetProspectivedCount(), g.GetProspectivedCount(true)].join()",
         "50,-350,50,8,8"},
        {"const a = g.GetListItems(), b = g.GetListItems(); [a !== b, a.Count, a.get_Item(0) === b.get_Item(0)].join()",
         "true,8,true"},
    });
}

// The record list is the grid's own: what a script does to it is what the grid walks, and the other way round.
TEST_F(GridApiTest, TheRecordListIsTheGridsOwn) {
    Run("g.InitList();");
    // Kept to prove later that the script changed this very list and not a copy.
    const auto own = grid->childList;
    // Removing and re-adding the record leaves one entry; the added record has no item, so
    // GetListItems shows null in its place.
    Table({
        {"const l = g.childList, r = l.get_Item(0); l.Remove(r); l.Add(r); globalThis.extra = new (L('GridLoopItem'))();"
         "extra.dataIndex = 4; l.Add(extra);"
         "[l.Count, l === g.childList, g.GetListItems().Count, String(g.GetListItems().get_Item(1))].join()",
         "2,true,2,null"},
    });
    ASSERT_EQ(grid->childList, own);
    ASSERT_EQ(own->size(), 2u);  // the scene's one cell and the script's record
    EXPECT_EQ(own->back()->dataIndex, 4);
    // Dispose empties the list and resets the script record's dataIndex from 4 to -1. The same
    // record may be listed twice. With a null list StopList throws, while GetListItems returns
    // null and Dispose passes quietly.
    Table({
        {"g.StopList(); g.Dispose(); [g.childList.Count, extra.dataIndex].join()", "0,-1"},  // the script's record too
        {"g.childList = [extra, extra]; String(g.childList.Count)", "2"},
        {"g.childList = null; [err(() => g.StopList()).split(',')[0], String(g.GetListItems())].join('|')",
         "hostside exception:null reference: childList is null|null"},
        {"g.Dispose(); String(g.childList)", "null"},  // nothing to let go of
    });
    EXPECT_EQ(grid->childList, nullptr);
}

TEST_F(GridApiTest, LaddersFieldsAndListeners) {
    // Wrong argument counts or types are refused by method name. 2.9 is cut to 2. Adding f twice
    // and removing it once leaves one listener, and removing the unknown h does nothing.
    Table({
        {"[err(() => g.SlideContent()), err(() => g.SlideContent(1, 1, false, 0, 0)), err(() => g.SlideContent('7')),"
         " err(() => g.SlideContent(7, 1, 1))].join('|')",
         "invalid arguments to SlideContent|invalid arguments to SlideContent|invalid arguments to SlideContent|"
         "invalid arguments to SlideContent"},
        {"[err(() => g.MoveContent(1, 1, 1)), err(() => g.GetProspectivedCount(1)), err(() => g.ResetLocal(null)),"
         " typeof L('GridAndLoopBase').ResetLocal].join('|')",
         "invalid arguments to MoveContent|invalid arguments to GetProspectivedCount|no error|undefined"},
        {"L('GridAndLoopBase').LOOP_RFLESH_COMPLETE", "LOOP_RFLESH_COMPLETE"},
        {"g.arrangeDir = -1; g.ConstraintCount = 2.9; [g.arrangeDir, g.ConstraintCount].join()", "-1,2"},
        {"let n = 0; const f = () => n++, h = () => {}; g.showItemAction_AddListener(f); g.showItemAction_AddListener(f);"
         "g.showItemAction_RemoveListener(f); g.showItemAction_RemoveListener(h); g.pauseListRefresh = true;"
         "globalThis.count = () => n; 'ok'", "ok"},
    });
    // One frame calls the single remaining listener once, even with the list refresh paused.
    E::Engine::Get().RunFrame();
    Table({
        {"String(count())", "1"},
        {"g.showItemAction = null; g.pauseListRefresh = false; String(g.showItemAction)", "null"},
        {"g.InitList(); g.ArrangeType = 0; g.m_arrangeType = 1; [g.ScrollRect !== null, g.m_arrangeType].join()", "true,1"},
    });
    // Setting the ArrangeType property to 0 made the scroll horizontal; writing 1 to m_arrangeType
    // afterwards changes the number only.
    EXPECT_TRUE(scene->scroll->horizontal);  // the field alone leaves the scroll axes
    // A base object made by a script, outside the scene, answers 0 instead of failing.
    Table({
        {"const b = new (L('GridAndLoopBase'))(); [b.GetProspectivedCount(), b.GetViewRangeIndex().Item1].join()", "0,0"},
    });
}

}  // namespace
}  // namespace Jaspel::testing
