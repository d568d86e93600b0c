// Both recycling lists under random use: scrolls, nudges, elastic settling, jumps, slides with every alignment,
// refreshes and reloads that change sections' types, in both orientations with odd cell sizes. After every step
// each item that overlaps the view is shown once, by a cell of its own template, at its place, and every cell
// made is either shown or in a free list.
//
// A few seeds run by default; CP_LIST_SEEDS=N runs N seeds, CP_LIST_SEED=S only seed S (a failure names it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "helpers/ListFixture.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Tween.h"
#include "ui/List/GridAndLoop.h"
#include "ui/List/MultiplyItemLoopList.h"

namespace VozIrarozari::List {
namespace {

using namespace cp::engine;
using cp::testing::ListScene;

// The number of steps for one seed in one orientation; a run stops earlier at its first fault.
constexpr int kSteps = 300;
// View and AnyPlace work with these instead of asking the scene, so they must match the view that
// ListScene::Make builds.
constexpr float kViewW = 400, kViewH = 600;
// Overlaps smaller than this are rounding, not an item in view.
constexpr float kOverlap = 0.5f;

// CP_LIST_SEED wins over CP_LIST_SEEDS. With neither set the seeds are 1, 2 and 3. Text that is
// not a number reads as 0, which means seed 0 for the first variable and no runs for the second.
std::vector<uint32_t> Seeds() {
    if (const char* one = std::getenv("CP_LIST_SEED")) return {static_cast<uint32_t>(std::strtoul(one, nullptr, 10))};
    uint32_t n = 3;
    if (const char* many = std::getenv("CP_LIST_SEEDS")) n = static_cast<uint32_t>(std::strtoul(many, nullptr, 10));
    std::vector<uint32_t> out;
    for (uint32_t i = 1; i <= n; ++i) out.push_back(i);
    return out;
}

// All random choices of a run come from this one generator, so adding, removing or reordering a
// draw changes everything after it for the same seed. The distributions are not fixed by the C++
// standard, so another standard library may turn a seed into a different run.
struct Rng {
    explicit Rng(uint32_t seed) : g(seed) {}
    // Both ends are included, which is why Pick subtracts one from the list's length.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); }
    float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(g); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(g); }
    template <class T>
    T Pick(std::initializer_list<T> l) {
        return *(l.begin() + Int(0, static_cast<int>(l.size()) - 1));
    }
    std::mt19937 g;
};

// The length two spans share, negative when they are apart. In a view of 0 to 600, an item from
// 580 to 680 gives 20 and one from 700 to 800 gives -100.
float Overlap(float lo, float hi, float viewLo, float viewHi) { return std::min(hi, viewHi) - std::max(lo, viewLo); }

// The scene is rebuilt for every seed and orientation inside a single test, so clean-up is in
// Drop, which the tests call after each round and TearDown calls once more.
class ListRandomUse : public ::testing::Test {
protected:
    void SetUp() override { Engine::Get().SetClock(std::make_unique<VirtualClock>(30)); }
    void TearDown() override { Drop(); }
    void Drop() {
        // Slides may still be running, so their tweens are stopped before the content they move is
        // destroyed.
        Tweens::KillAll();
        if (s.root) Engine::Get().DestroyImmediate(s.root);
        // Clearing the scene makes the root null, so a second Drop has nothing to destroy.
        s = {};
    }
    // The view along the axis in content coordinates (the content hangs from the view's top-left corner).
    void View(float& lo, float& hi) const {
        Vector2 a = s.content->AnchoredPosition();
        // Scrolling right moves the content left: at x = -150 the view spans 150 to 550. Scrolling
        // down moves it up, and places below its top are negative: at y = 250 the view spans -850
        // to -250.
        if (horizontal) {
            lo = -a.x;
            hi = -a.x + kViewW;
        } else {
            lo = -a.y - kViewH;
            hi = -a.y;
        }
    }
    // The distance scrolled from the start, growing towards the end in both orientations. MoveTo
    // takes the same measure, so a nudge can add to it without knowing the axis.
    float Along() const { return horizontal ? -s.content->AnchoredPosition().x : s.content->AnchoredPosition().y; }
    void MoveTo(float along) {
        s.content->SetAnchoredPosition(horizontal ? Vector2{-along, 0} : Vector2{0, along});
        // The list gets one frame to react before the caller checks it.
        Engine::Get().RunFrame();
    }
    // Somewhere over the content, now and then past either end (the scroll rect pulls it back over frames).
    float AnyPlace(Rng& rng) {
        Vector2 size = s.content->Size();
        float len = horizontal ? size.x : size.y, view = horizontal ? kViewW : kViewH;
        // With content 2000 long in a view of 600 the range is -180 to 1580. Content shorter than
        // the view would make the difference negative, so it is held at 0 and the range becomes
        // -180 to 180.
        return rng.Real(-0.3f * view, std::max(0.f, len - view) + 0.3f * view);
    }
    // The moves every list shares; false when the step is not one of them.
    bool Move(Rng& rng, int op, std::string& name) {
        // Callers draw `op` from a wider range than the three cases, and what falls through
        // becomes one of the list's own operations. These cases run their own frames, so the
        // caller adds none.
        switch (op) {
            case 0: name = "scroll"; MoveTo(AnyPlace(rng)); return true;
            case 1: name = "nudge"; MoveTo(Along() + rng.Real(-40, 40)); return true;
            case 2: name = "settle"; for (int i = rng.Int(1, 8); i > 0; --i) Engine::Get().RunFrame(); return true;
            default: return false;
        }
    }

    ListScene s;
    bool horizontal = false;
};

// ---- the wrap-around grid ----

std::string CheckGrid(const GridAndLoop& g, const ListScene& s, float viewLo, float viewHi, bool horizontal) {
    // Returns the first fault as text, or an empty string if there is none. Comparing the counts
    // first catches cell objects that were left in the content or lost from it.
    if (s.content->Node()->ChildCount() != static_cast<int>(g.childList->size()))
        return "the content holds " + std::to_string(s.content->Node()->ChildCount()) + " objects for " +
               std::to_string(g.childList->size()) + " cells";
    auto& grid = const_cast<GridAndLoop&>(g);
    std::set<int> shown;
    for (const auto& r : *g.childList) {
        // A hidden cell may still hold the index it last showed, so it is not judged.
        if (!r->GetGoActive()) continue;
        int idx = r->dataIndex;
        if (idx < 0 || idx >= g.maxIndex) return "a shown cell holds index " + std::to_string(idx);
        // The set refuses a second insert of the same index, which exposes two cells showing one
        // item.
        if (!shown.insert(idx).second) return "index " + std::to_string(idx) + " shown twice";
        Vector2 want = grid.GetItemPosByDataIndex(idx);
        Vector3 at = r->GetLocPos();
        if (std::fabs(at.x - want.x) > 0.01f || std::fabs(at.y - want.y) > 0.01f)
            return "index " + std::to_string(idx) + " at (" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                   "), its place is (" + std::to_string(want.x) + ", " + std::to_string(want.y) + ")";
    }
    // The grid's positions are cell centres, so an item reaches half a cell to each side: with a
    // size of 100 and a centre at -50 it spans -100 to 0.
    const float half = (horizontal ? g.cell_x : g.cell_y) / 2;
    // The loop above checks that what is shown is right; this one checks that nothing in view is
    // missing. A cell shown outside the view is no fault.
    for (int idx = 0; idx < g.maxIndex; ++idx) {
        Vector2 p = grid.GetItemPosByDataIndex(idx);
        float c = horizontal ? p.x : p.y;
        if (Overlap(c - half, c + half, viewLo, viewHi) > kOverlap && !shown.count(idx))
            return "index " + std::to_string(idx) + " is in view but not shown";
    }
    return "";
}

TEST_F(ListRandomUse, TheGridShowsExactlyWhatIsInView) {
    for (uint32_t seed : Seeds()) {
        for (bool h : {false, true}) {
            // Each pair of seed and orientation gets its own stream: seed 1 uses 2 and 3, seed 2
            // uses 4 and 5.
            Rng rng(seed * 2 + (h ? 1 : 0));
            horizontal = h;
            s = ListScene::Make(h);
            auto* g = s.content->Node()->AddComponent<GridAndLoop>();
            // Sizes such as 33.3 and 37.5 do not fit a whole number of times into 400 or 600, so
            // cells are cut at the view's edges and rounding builds up along the list.
            g->cell_x = rng.Pick({100.f, 70.f, 37.5f, 123.f, 33.3f});
            g->cell_y = rng.Pick({100.f, 70.f, 37.5f, 123.f, 33.3f});
            g->ConstraintCount = rng.Int(1, 3);
            g->cullContent = rng.Chance(0.3);
            g->InitList();
            g->RequestRefresh(rng.Int(1, 400), nullptr);
            Engine::Get().RunFrame();
            std::string fault;
            // The loop ends at the first fault, because later steps would only report what follows
            // from it.
            for (int step = 0; step < kSteps && fault.empty(); ++step) {
                std::string op;
                if (!Move(rng, rng.Int(0, 5), op)) {
                    switch (rng.Int(0, 2)) {
                        case 0: {
                            // Up to two below the first index and past the last, so slides to
                            // items that do not exist are tried too.
                            int i = rng.Int(-2, g->maxIndex + 2);
                            auto align = static_cast<GridAndLoopBase::AlignType>(rng.Int(0, 2));
                            op = "slide " + std::to_string(i) + " align " + std::to_string(static_cast<int>(align));
                            g->SlideContent(i, align);
                            break;
                        }
                        case 1: {
                            // About one refresh in ten empties the list; the next one may fill it
                            // again from nothing.
                            int count = rng.Chance(0.1) ? 0 : rng.Int(1, 400);
                            op = "refresh " + std::to_string(count);
                            g->RequestRefresh(count, nullptr);
                            break;
                        }
                        default: op = "update grid"; g->UpdateGrid(); break;
                    }
                    // Only the grid's own operations need this frame, as Move has already run its
                    // own.
                    Engine::Get().RunFrame();
                }
                float lo, hi;
                View(lo, hi);
                if (std::string f = CheckGrid(*g, s, lo, hi, h); !f.empty())
                    fault = "step " + std::to_string(step) + " (" + op + ", view " + std::to_string(lo) + ".." +
                            std::to_string(hi) + "): " + f;
            }
            // The message carries the drawn layout besides the seed, so a failure can be read
            // without running it again.
            EXPECT_EQ(fault, "") << "seed " << seed << (h ? " horizontal" : " vertical") << " cells "
                                 << g->cell_x << " x " << g->cell_y << " across " << g->ConstraintCount
                                 << (g->cullContent ? " culled" : "");
            Drop();
        }
    }
}

// ---- the multi-layout list ----

struct Section {
    // The test's own record of a section. It is kept outside the list so that a reload can change
    // one property and leave the rest as they were.
    int type;
    Vector2 size;
    int across, count;
    bool active;
};

std::string CheckList(MultiplyItemLoopList& l, const ListScene& s, const std::vector<RectTransform*>& templates,
                      float viewLo, float viewHi, bool horizontal) {
    auto& d = *l.dataContainer;
    std::set<const GridLoopItem*> seen;
    size_t records = 0;
    // First the free lists: a cell may be there once, under its own type, and hidden. `seen` is
    // carried on into the shown cells, so a cell that is both free and shown is caught as well.
    for (const auto& [type, list] : d.unActiveItemDic->Entries()) {
        for (const auto& r : *list) {
            ++records;
            if (!seen.insert(r.get()).second) return "a free cell is listed twice";
            if (r->typeIndex != type) return "a cell of type " + std::to_string(r->typeIndex) + " is free under type " +
                                             std::to_string(type);
            if (r->GetGoActive()) return "a free cell is visible";
        }
    }
    // The three lists may differ in length, and taking the shortest keeps the indexing below
    // within all of them.
    const int sections = std::min({d.LayoutCnt(), static_cast<int>(d.activeItemDicList->size()),
                                   static_cast<int>(d.itemPosListList->size())});
    // This goes over all the shown maps, not just the first `sections`, because cells held in the
    // others are children of the content too and belong in the count.
    for (int sec = 0; sec < static_cast<int>(d.activeItemDicList->size()); ++sec) {
        for (const auto& [i, r] : (*d.activeItemDicList)[static_cast<size_t>(sec)]->Entries()) {
            ++records;
            if (!seen.insert(r.get()).second) return "a cell is shown twice or shown and free";
        }
    }
    // The templates are children of the content as well. With 12 shown and 3 free cells and 2
    // templates it must hold 17 objects; more means that a cell was forgotten, fewer that one was
    // destroyed.
    if (static_cast<size_t>(s.content->Node()->ChildCount()) != records + templates.size())
        return "the content holds " + std::to_string(s.content->Node()->ChildCount()) + " objects for " +
               std::to_string(records) + " cells";
    for (int sec = 0; sec < sections; ++sec) {
        const ScrollLayoutInfo& info = *(*d.layoutInfoList)[static_cast<size_t>(sec)];
        // An inactive section has no items to show; any cells it still holds were counted above.
        if (!info.active) continue;
        const auto& corners = *(*d.itemPosListList)[static_cast<size_t>(sec)];
        const ActiveItemMap& shown = *(*d.activeItemDicList)[static_cast<size_t>(sec)];
        const Vector2 size = info.itemSize, offset = l.GetContentOffset(size);
        for (int i = 0; i < static_cast<int>(corners.size()); ++i) {
            const Vector2 p = corners[static_cast<size_t>(i)];
            // Unlike the grid, this list stores top-left corners. A corner at y = -100 with a
            // height of 50 spans -150 to -100, while along x the item runs on from its corner.
            float lo = horizontal ? p.x : p.y - size.y, hi = horizontal ? p.x + size.x : p.y;
            if (Overlap(lo, hi, viewLo, viewHi) <= kOverlap) continue;
            const std::string item = "item " + std::to_string(sec) + ":" + std::to_string(i);
            auto r = shown.Find(i);
            if (!r) return item + " is in view but not shown";
            if (!r->GetGoActive()) return item + " is shown by a hidden cell";
            // The type index alone could be right on a cell made from the other template, so the
            // size is compared with the template's too.
            if (r->typeIndex != info.typeIndex || r->RectTrans()->Size() != templates[static_cast<size_t>(info.typeIndex)]->Size())
                return item + " of type " + std::to_string(info.typeIndex) + " is shown by a cell of type " +
                       std::to_string(r->typeIndex);
            // A reused cell can be in the right place and still hold the data of the item it
            // showed before.
            if (!(r->dataIndexTuple == IndexTuple{sec, i})) return item + " is shown by a cell filled for another";
            Vector3 at = r->GetLocPos();
            // The offset leads from the item's corner to the position a cell of that size must
            // have.
            if (std::fabs(at.x - (p.x + offset.x)) > 0.01f || std::fabs(at.y - (p.y + offset.y)) > 0.01f)
                return item + " is shown at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
        }
    }
    return "";
}

TEST_F(ListRandomUse, TheMultiLayoutListShowsWhatIsInView) {
    for (uint32_t seed : Seeds()) {
        for (bool h : {false, true}) {
            // The added constant gives this test other streams than the grid test has for the same
            // seed: 7921 instead of 2 for seed 1 when vertical.
            Rng rng(seed * 2 + (h ? 1 : 0) + 7919);
            horizontal = h;
            s = ListScene::Make(h);
            auto* small = ListScene::Rect(s.content->Node(), "Small", {50, 50}, {0, 1}, {0, 1});
            // Both templates are hidden, so only cells made from them can appear in the view.
            s.cell->Node()->SetActive(false);
            small->Node()->SetActive(false);
            // The order fixes the type numbers: 0 is the scene's cell and 1 is the small one.
            // Sections draw their type from these two.
            const std::vector<RectTransform*> templates{s.cell, small};
            auto* l = s.content->Node()->AddComponent<MultiplyItemLoopList>();
            l->m_arrangeType = h ? GridAndLoopBase::ListArrangeType::Horizontal : GridAndLoopBase::ListArrangeType::Vertical;
            l->SetItemGoList(std::make_shared<MultiplyItemLoopList::TemplateList>(templates));
            l->InitList();
            std::vector<Section> sections;
            // Loads the recorded sections into the list. The items go to the layout added last, so
            // each section's layout and count have to be added as a pair, and Apply comes after
            // the last of them.
            auto load = [&] {
                auto& d = *l->dataContainer;
                d.ClearLayoutInfo();
                for (const auto& sec : sections) {
                    d.AddLayoutInfo(sec.type, sec.size, sec.across, sec.active);
                    d.AddSourceDataToCurLayout(sec.count);
                }
                d.Apply();
                // Half the loads refresh at once and half only mark the list, leaving the work to
                // the next frame, so both ways are tried.
                if (rng.Chance(0.5)) l->RefreshImmediately(true);
                else l->Dirty();
            };
            // Draws one to six new sections. A section may have no items, and about one in ten is
            // inactive, so gaps between filled sections occur.
            auto fresh = [&] {
                sections.clear();
                for (int n = rng.Int(1, 6); n > 0; --n)
                    sections.push_back({rng.Int(0, 1),
                                        {rng.Pick({37.f, 50.f, 61.5f, 70.f, 100.f, 133.f}),
                                         rng.Pick({37.f, 50.f, 61.5f, 70.f, 100.f, 133.f})},
                                        rng.Int(1, 3), rng.Int(0, 30), !rng.Chance(0.1)});
            };
            fresh();
            load();
            Engine::Get().RunFrame();
            std::string fault;
            for (int step = 0; step < kSteps && fault.empty(); ++step) {
                std::string op;
                if (!Move(rng, rng.Int(0, 6), op)) {
                    switch (rng.Int(0, 3)) {
                        case 0: {
                            int sec = rng.Int(0, static_cast<int>(sections.size()) - 1);
                            // The upper bound is held at 0, so an empty section still gets a jump,
                            // to item 0.
                            int i = rng.Int(0, std::max(0, sections[static_cast<size_t>(sec)].count - 1));
                            op = "jump " + std::to_string(sec) + ":" + std::to_string(i);
                            l->JumpToItem(sec, i);
                            break;
                        }
                        case 1: op = "reload"; fresh(); load(); break;
                        case 2:
                            op = "reload with types changed";
                            // Only the types are flipped, 0 to 1 and 1 to 0; sizes and counts
                            // stay. The items keep their places, so a cell kept from before the
                            // reload would show up by its type alone.
                            for (auto& sec : sections)
                                if (rng.Chance(0.5)) sec.type = 1 - sec.type;
                            load();
                            break;
                        default: {
                            int sec = rng.Int(0, static_cast<int>(sections.size()) - 1);
                            Vector2 size{rng.Pick({37.f, 70.f, 100.f}), rng.Pick({37.f, 70.f, 100.f})};
                            op = "resize section " + std::to_string(sec);
                            // The record is changed along with the container. Otherwise a later
                            // reload of the types would bring the old size back.
                            sections[static_cast<size_t>(sec)].size = size;
                            l->dataContainer->UpdateSizeConfigByIndex(sec, size);
                            // A new size moves the items after it, so the list is marked here and
                            // rebuilt in the frame below.
                            l->Dirty();
                            break;
                        }
                    }
                    Engine::Get().RunFrame();
                }
                float lo, hi;
                View(lo, hi);
                // By now at least one frame has passed since the step, so the list is judged after
                // it had its chance to react.
                if (std::string f = CheckList(*l, s, templates, lo, hi, h); !f.empty())
                    fault = "step " + std::to_string(step) + " (" + op + ", view " + std::to_string(lo) + ".." +
                            std::to_string(hi) + "): " + f;
            }
            EXPECT_EQ(fault, "") << "seed " << seed << (h ? " horizontal" : " vertical");
            Drop();
        }
    }
}

}  // namespace
}  // namespace VozIrarozari::List
