/*
 * Shows a scrolling list of sections, each with its own cell template, item size and grid width,
 * binding cells to the items that touch the view rather than to the whole data. The container
 * collects sections and counts, Apply publishes the counts, a reset turns them into item corners,
 * and OnRefreshSourceData sizes the content and wraps. A pending reset runs before the refresh,
 * because wrapping reads the corners the reset writes. Scrolling then goes through OnContentMove,
 * which wraps again when an edge crosses. Cells travel between activeItemDicList, keyed by section
 * and item, and unActiveItemDic, keyed by template type.
 */
#include "ui/List/MultiplyItemLoopList.h"

#include <cmath>
#include <string>

#include "core/binding/Errors.h"
#include "core/host/JsEnvManager.h"
#include "core/host/UniApplication.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scenode.h"
#include "ui/List/RectTransformExtensions.h"

namespace VozIrarozari::List {

using cp::engine::Alive;
using cp::engine::EngineLog;
using RectT = cp::engine::RectTransform;
using cp::engine::Scenode;
using PosList = MultiplyListDataContainer::PosList;

namespace {

bool Playing() { return VozIrarozari::UniApplication::IsPlaying(); }

template <class T>
T& Deref(const std::shared_ptr<T>& p) {
    if (!p) throw Jaspel::NullReferenceException();
    return *p;
}

int32_t Size(const auto& v) { return static_cast<int32_t>(v.size()); }

// Zero counts as positive: an edge moving from 0 to 5 has not crossed, one moving from 0 to -1
// has.
int Sign(float v) { return v >= 0 ? 1 : -1; }

std::string Text(const char* a, int32_t x, const char* b, int32_t y) {
    return a + std::to_string(x) + b + std::to_string(y);
}

}  // namespace

// ---- the data container ----

void MultiplyListDataContainer::ClearLayoutInfo() {
    // The applied counts, corners and shown cells stay as they are until Apply and the next reset.
    Deref(sourceDataCount).clear();
    Deref(layoutInfoList).clear();
    curLayoutIndex = 0;
}

int32_t MultiplyListDataContainer::AddLayoutInfo(int32_t itemTypeIndex, Vector2 itemSize, int32_t gridCount,
                                                 bool active) {
    auto& layouts = Deref(layoutInfoList);
    curLayoutIndex = Size(layouts);
    layouts.push_back(ScrollLayoutInfo::Pop(itemTypeIndex, itemSize, gridCount, active));
    return curLayoutIndex;
}

// Returns the index of the section's last item: adding 2 to a section of 3 stores 5 and returns 4.
// An index past the end grows the list with zeros.
int32_t MultiplyListDataContainer::AddSourceDataToLayout(int32_t layoutIndex, int32_t count) {
    if (layoutIndex < 0) return -1;
    auto& counts = Deref(sourceDataCount);
    if (Size(counts) <= layoutIndex) counts.resize(static_cast<size_t>(layoutIndex) + 1, 0);
    int32_t& entry = counts[static_cast<size_t>(layoutIndex)];
    entry = SaturateToInt(static_cast<double>(entry) + count);
    return SaturateToInt(static_cast<double>(entry) - 1);
}

// Maps and corner lists grow but do not shrink here, so cells still shown in a dropped section can
// be reached by the next recycle.
void MultiplyListDataContainer::Apply() {
    int32_t sections = LayoutCnt();
    auto& maps = Deref(activeItemDicList);
    auto& positions = Deref(itemPosListList);
    while (Size(maps) < sections) maps.push_back(std::make_shared<ActiveItemMap>());
    while (Size(positions) < sections) positions.push_back(std::make_shared<PosList>());
    auto& counts = Deref(sourceDataCount);
    if (Size(counts) > sections) counts.resize(static_cast<size_t>(sections));
    // A section without a count counts 0.
    auto& applied = Deref(dataCntList);
    applied.assign(counts.begin(), counts.end());
    applied.resize(static_cast<size_t>(sections), 0);
}

int32_t MultiplyListDataContainer::LayoutCnt() const { return Size(Deref(layoutInfoList)); }

void MultiplyListDataContainer::UpdateSizeConfigByIndex(int32_t index, Vector2 size) {
    auto& layouts = Deref(layoutInfoList);
    if (index < 0 || index >= Size(layouts) || !layouts[static_cast<size_t>(index)]) return;
    layouts[static_cast<size_t>(index)]->itemSize = size;
}

ListObjectBehaviour* MultiplyListDataContainer::GetItemByIndex(int32_t index1, int32_t index2) const {
    auto& maps = Deref(activeItemDicList);
    if (index1 < 0 || index1 >= Size(maps) || !maps[static_cast<size_t>(index1)]) return nullptr;
    auto record = maps[static_cast<size_t>(index1)]->Find(index2);
    return record ? record->Node() : nullptr;
}

// sourceDataCount, the shown maps and the free cells survive, so cells need not be instantiated
// again afterwards.
void MultiplyListDataContainer::Stop() {
    Deref(layoutInfoList).clear();
    Deref(dataCntList).clear();
}

// Destroys no scene node: the list must do that first, as the references to its cells are lost
// here.
void MultiplyListDataContainer::Dispose() {
    Deref(sourceDataCount).clear();
    Deref(layoutInfoList).clear();
    Deref(activeItemDicList).clear();
    Deref(itemPosListList).clear();
    Deref(dataCntList).clear();
    Deref(unActiveItemDic).Clear();
}

// ---- the list ----

MultiplyListDataContainer& MultiplyItemLoopList::Data() const { return Deref(dataContainer); }

RectT* MultiplyItemLoopList::Template(int32_t typeIndex) const {
    if (!m_itemSamples || typeIndex < 0 || typeIndex >= Size(*m_itemSamples)) return nullptr;
    RectT* t = (*m_itemSamples)[static_cast<size_t>(typeIndex)];
    return Alive(t) ? t : nullptr;
}

// UpdateRectSize and WrapContent share this rule, and OnResetListItemPosition applies the same
// conditions in its own way; keep them equal, or the content size and the corners drift apart.
bool MultiplyItemLoopList::SectionShows(const ScrollLayoutInfo& info) const {
    return info.active && info.gridCount >= 1 && Template(info.typeIndex);
}

// Distance from an item's top-left corner to the pivot ApplyPivot gives its cell. For a 100 by 40
// item: (50, 0) at top centre, (50, -40) at bottom centre, else (50, -20). The two methods must
// change together.
MultiplyItemLoopList::Vector2 MultiplyItemLoopList::GetContentOffset(Vector2 itemSize) const {
    switch (m_pivot) {
        case PivotPos::TopCenter: return {itemSize.x / 2, 0};
        case PivotPos::BottomCenter: return {itemSize.x / 2, -itemSize.y};
        default: return {itemSize.x / 2, -itemSize.y / 2};
    }
}

void MultiplyItemLoopList::ApplyPivot(const ItemPtr& record) const {
    float y = m_pivot == PivotPos::TopCenter ? 1.f : m_pivot == PivotPos::BottomCenter ? 0.f : 0.5f;
    if (auto* rt = record->RectTrans()) rt->SetPivot({0.5f, y});
}

// Flattens a section and item index into one number: with counts 3, 5 and 2, item 1 of section 2
// is 3 + 5 + 1 = 9. A section past the end is cut to the number of counts, and inactive sections
// count too.
int32_t MultiplyItemLoopList::GetTotalDataIndex(int32_t listIndex, int32_t dataIndex) {
    const auto& counts = Deref(Data().dataCntList);
    listIndex = std::min(listIndex, Size(counts));
    if (listIndex <= 0) return dataIndex;
    double total = dataIndex;
    for (int32_t s = 0; s < listIndex; ++s) total += counts[static_cast<size_t>(s)];
    return SaturateToInt(total);
}

ListObjectBehaviour* MultiplyItemLoopList::GetItemByIndex(int32_t index1, int32_t index2) {
    return Data().GetItemByIndex(index1, index2);
}

void MultiplyItemLoopList::SetPivot(PivotPos value) {
    if (value == m_pivot) return;
    m_pivot = value;
    m_requestSourceDataRefresh = true;
    // The cells shown keep their pivot and place until recycled: recycle them (kept visible, reused first).
    if (m_requestResetPosition == ResetPosStyle::None) m_requestResetPosition = ResetPosStyle::NotHideItemScenode;
}

void MultiplyItemLoopList::Dirty() {
    m_requestSourceDataRefresh = true;
    m_requestResetPosition = ResetPosStyle::HideItemScenode;
}

void MultiplyItemLoopList::RunPendingReset() {
    if (m_requestResetPosition == ResetPosStyle::None) return;
    OnResetListItemPosition();  // reads the kind of reset: it decides how the shown cells are recycled
    // Cleared last, so a reset that throws stays pending.
    m_requestResetPosition = ResetPosStyle::None;
}

void MultiplyItemLoopList::RefreshImmediately(bool force) {
    if (force) Dirty();
    RunPendingReset();
    CheckSourceDataRefresh();
}

void MultiplyItemLoopList::Update() {
    if (!Playing()) return;
    RunPendingReset();
    CheckSourceDataRefresh();
}

void MultiplyItemLoopList::InitValue() {
    KeepSampleItem = true;
    auto* content = Node() ? Node()->GetComponent<RectT>() : nullptr;
    SetContentRect(content);
    // The scroll rect is looked for two levels up: content, its parent, then the node that carries
    // it.
    Scenode* grand = content && content->Node()->Parent() ? content->Node()->Parent()->Parent() : nullptr;
    auto* sr = Alive(grand) ? grand->GetComponent<cp::ui::ScrollRect>() : nullptr;
    SetScrollRect(sr);
    if (sr) {
        // Clears the whole event, including listeners added elsewhere, so that calling this again
        // does not leave two handlers.
        sr->onValueChanged.RemoveAllListeners();
        scrollListener_ = sr->onValueChanged.AddListener([this](Vector2) {
            if (auto* c = RectTransform()) OnContentMove(c->AnchoredPosition() - m_lastContentPos);
        });
        m_horizontal = m_arrangeType != ListArrangeType::Vertical;
        sr->horizontal = m_horizontal;
        sr->vertical = !m_horizontal;
    } else {
        EngineLog::Error("Scroll Rect Not Find!");
    }
    ResetPosition();
}

void MultiplyItemLoopList::Start() {
    if (!isStarted && Playing()) {
        if (!RectTransform() && Node()) SetContentRect(Node()->GetComponent<RectT>());
        // Baseline for the first scroll step, which would otherwise be measured from a stale
        // position.
        if (auto* c = RectTransform()) m_lastContentPos = c->AnchoredPosition();
    }
    GridAndLoopBase::Start();
}

void MultiplyItemLoopList::OnDestroy() {
    // The handler captures this, so it must not outlive the list; the scroll rect may already be
    // gone.
    if (auto* sr = ScrollRect(); Alive(sr) && scrollListener_) sr->onValueChanged.RemoveListener(scrollListener_);
    scrollListener_ = 0;
}

MultiplyItemLoopList::Vector3 MultiplyItemLoopList::GetContentStartPos() {
    auto* c = RectTransform();
    if (!c) return {};
    Vector2 p = c->AnchoredPosition();
    return {p.x, p.y, 0};
}

void MultiplyItemLoopList::ResetContentPosToStart() {
    if (auto* c = RectTransform()) c->SetAnchoredPosition({m_contentStartPos.x, m_contentStartPos.y});
}

void MultiplyItemLoopList::MoveDeltaPosition(Vector3 addPos) {
    if (auto* c = RectTransform()) c->Node()->SetLocalPosition(c->Node()->LocalPosition() + addPos);
}

void MultiplyItemLoopList::OnResetListItemPosition() {
    auto& data = Data();
    auto& layouts = Deref(data.layoutInfoList);
    const auto& counts = Deref(data.dataCntList);
    auto& positions = Deref(data.itemPosListList);
    if (auto* c = RectTransform()) m_lastContentPos = c->AnchoredPosition();
    Vector2 cursor = data.m_itemStartPos;
    for (int32_t s = 0; s < Size(layouts); ++s) {
        // Reached when a layout was added after the last Apply; the reset then ends before the
        // recycling step.
        if (s >= Size(counts)) {
            EngineLog::Error(Text("Item布局样式的数量是", s, ",大于了源数据数量列表的长度", Size(counts)));
            return;
        }
        const ScrollLayoutInfo* info = layouts[static_cast<size_t>(s)].get();
        if (!info || !info->active) continue;
        PosList* pos = s < Size(positions) ? positions[static_cast<size_t>(s)].get() : nullptr;
        if (info->gridCount < 1 || !Template(info->typeIndex)) {
            EngineLog::Error(info->gridCount < 1
                                 ? Text("MultiplyItemLoopList: section ", s, " skipped, its gridCount is ", info->gridCount)
                                 : Text("MultiplyItemLoopList: section ", s, " skipped, no template for item type ",
                                        info->typeIndex));
            // CheckItemInsideView and JumpToItem do not test SectionShows; with no corners they
            // find no item here.
            if (pos) pos->clear();
            continue;
        }
        int32_t c = counts[static_cast<size_t>(s)], g = info->gridCount;
        Vector2 size = info->itemSize;
        if (pos) {
            pos->clear();
            pos->reserve(static_cast<size_t>(std::max(c, 0)));
            for (int32_t i = 0; i < c; ++i) {
                float line = static_cast<float>(i / g), slot = static_cast<float>(i % g);
                pos->push_back(m_horizontal ? Vector2{cursor.x + size.x * line, cursor.y - size.y * slot}
                                            : Vector2{cursor.x + size.x * slot, cursor.y - size.y * line});
            }
        }
        // Divided as double: integer division would lose the last, partly filled line.
        float lines = static_cast<float>(CeilUp(static_cast<double>(c) / g));
        if (m_horizontal) cursor.x += size.x * lines;
        else cursor.y -= size.y * lines;
    }
    // WarpItem leaves a bound cell where it is, so the cells must be unbound here for the next
    // wrap to place and initialise them again.
    if (m_requestResetPosition == ResetPosStyle::HideItemScenode) RecoveryAllActiveItemGB(true);
    else if (m_requestResetPosition == ResetPosStyle::NotHideItemScenode) RecoveryAllActiveItemGB(false);
}

void MultiplyItemLoopList::UpdateRectSize() {
    auto& data = Data();
    const auto& layouts = Deref(data.layoutInfoList);
    const auto& counts = Deref(data.dataCntList);
    auto* content = RectTransform();
    // Sections add up along the scroll axis, while across it the widest one decides. Vertically, 7
    // items of 100 by 40 with 3 per line add 120 along and need 300 across.
    float along = 0, across = 0;
    for (int32_t s = 0; s < Size(layouts); ++s) {
        const ScrollLayoutInfo* info = layouts[static_cast<size_t>(s)].get();
        if (!info || !info->active) continue;
        if (s >= Size(counts)) {
            EngineLog::Error(Text("Item布局样式是", s, ",大于了源数据数量列表的长度 ", Size(counts)));
            return;
        }
        if (!SectionShows(*info)) continue;
        float itemAlong = m_horizontal ? info->itemSize.x : info->itemSize.y;
        float itemAcross = m_horizontal ? info->itemSize.y : info->itemSize.x;
        along += itemAlong * static_cast<float>(CeilUp(static_cast<double>(counts[static_cast<size_t>(s)]) / info->gridCount));
        across = std::max(across, itemAcross * static_cast<float>(info->gridCount));
    }
    // The offset may point either way, so its absolute value is added as room before the first
    // item.
    Vector2 start = data.m_itemStartPos;
    Vector2 current = content ? content->Size() : Vector2{};
    // Without the items' own sizes the content keeps its size across: the start offset is already in it.
    if (m_horizontal)
        RectTransformExtensions::SetRealSize(content, {along + std::fabs(start.x),
                                                       useChildSize ? across + std::fabs(start.y) : current.y});
    else
        RectTransformExtensions::SetRealSize(content, {useChildSize ? across + std::fabs(start.x) : current.x,
                                                       along + std::fabs(start.y)});
    GridAndLoopBase::UpdateRectSize();
}

void MultiplyItemLoopList::OnRefreshSourceData() {
    // Sizes first, then wraps, then hides: the wrap can take back visible free cells, and just the
    // leftovers disappear.
    UpdateRectSize();
    WrapContent();
    HideUnActiveItems();
    if (refreshCallBack) {
        // Moved out first, so it runs once and may register a callback for the next refresh.
        auto cb = std::move(refreshCallBack);
        refreshCallBack = nullptr;
        cb();
    }
}

void MultiplyItemLoopList::HideUnActiveItems() {
    if (!m_needHideUnactiveGB) return;
    m_needHideUnactiveGB = false;
    for (const auto& [type, list] : Deref(Data().unActiveItemDic).Entries())
        if (list)
            for (const auto& r : *list)
                if (r) r->SetActive(false);
}

// As the two ends of the item against the two ends of the view, the numbers the wrap takes its edges from: a
// test that rounded differently could leave an edge at exactly 0 with the touching item outside, and no later
// move would count as a crossing.
bool MultiplyItemLoopList::InternalCheckItemInsideView(float centreAlong, float halfAlong, bool allInside) {
    const float c = m_horizontal ? m_scrCenterToContent.x : m_scrCenterToContent.y;
    const float h = m_horizontal ? m_halfScrollRectSize.x : m_halfScrollRectSize.y;
    const float lo = centreAlong - halfAlong, hi = centreAlong + halfAlong, viewLo = c - h, viewHi = c + h;
    // Touching counts as overlap: in a view from 0 to 100, an item from 100 to 120 passes the
    // overlap test but not the allInside one.
    return allInside ? lo >= viewLo && hi <= viewHi : lo <= viewHi && hi >= viewLo;
}

void MultiplyItemLoopList::WrapContent() {
    if (!m_isInitData) return;
    InitWarpParams();
    // These values mean that no item is inside; CheckItemEdgeCrossChanged then treats a scroll
    // step as a crossing.
    m_activeItemEdge = {kListMax, -kListMax};
    auto& data = Data();
    const auto& layouts = Deref(data.layoutInfoList);
    auto& maps = Deref(data.activeItemDicList);
    auto& positions = Deref(data.itemPosListList);
    const float c = m_horizontal ? m_scrCenterToContent.x : m_scrCenterToContent.y;
    const float h = m_horizontal ? m_halfScrollRectSize.x : m_halfScrollRectSize.y;
    const float viewLo = c - h, viewHi = c + h;
    int32_t sections = std::min({Size(layouts), Size(maps), Size(positions)});
    for (int32_t s = 0; s < sections; ++s) {
        const ScrollLayoutInfo* info = layouts[static_cast<size_t>(s)].get();
        ActiveItemMap* shown = maps[static_cast<size_t>(s)].get();
        const PosList* pos = positions[static_cast<size_t>(s)].get();
        if (!info || !shown || !pos || !SectionShows(*info)) continue;
        const Vector2 size = info->itemSize;
        const Vector2 offset = GetContentOffset(size);
        const float half = (m_horizontal ? size.x : size.y) / 2;
        auto centre = [&](int32_t i) {
            const Vector2& p = (*pos)[static_cast<size_t>(i)];
            return m_horizontal ? p.x + size.x / 2 : p.y - size.y / 2;
        };
        // The items that overlap the view form one run: their centres move monotonically along the axis (down a
        // vertical list, right along a horizontal one), so two binary searches find it.
        int32_t n = Size(*pos), lo = 0, hi = n;
        // A negative size would break the order the searches need; the range then stays 0 to n and
        // the items are tested one by one.
        if ((m_horizontal ? size.x : size.y) >= 0) {
            // first i in [from, n) where pred(item's low end, item's high end) holds, pred monotone
            auto first = [&](int32_t from, auto pred) {
                int32_t a = from, b = n;
                while (a < b) {
                    int32_t m = a + (b - a) / 2;
                    const float ctr = centre(m);
                    if (pred(ctr - half, ctr + half)) b = m;
                    else a = m + 1;
                }
                return a;
            };
            if (m_horizontal) {
                // With items 50 wide from 0 and a view from 120 to 260, item 2 (100 to 150) is the
                // first to reach the view and item 6 (at 300) the first beyond it, so lo = 2 and
                // hi = 6.
                lo = first(0, [&](float, float top) { return top >= viewLo; });
                hi = first(lo, [&](float bottom, float) { return bottom > viewHi; });
            } else {
                // Coordinates fall with the index, so the tests are turned round. Items 40 high
                // from 0 down, in a view from -100 to 0, give lo = 0 and hi = 3, since item 3
                // starts at -120.
                lo = first(0, [&](float bottom, float) { return bottom <= viewHi; });
                hi = first(lo, [&](float, float top) { return top < viewLo; });
            }
        }
        // Visit the shown cells and the overlapping items together, in item order, as a pass over every item
        // would (the free lists then fill and empty in the same order).
        visit_.clear();
        // Two ascending sequences are merged, so Entries() must be in key order. Shown 2, 3, 4, 5
        // with lo = 4 and hi = 7 gives 2, 3, 4, 5, 6. The indexes are collected beforehand because
        // WarpItem adds to and removes from this map.
        const auto& entries = shown->Entries();
        size_t e = 0;
        for (int32_t i = lo; i < hi || e < entries.size();) {
            int32_t key = e < entries.size() ? entries[e].first : INT32_MAX;
            if (i < hi && i <= key) {
                visit_.push_back(i);
                if (i == key) ++e;
                ++i;
            } else {
                // An index outside the corner list is left out: centre() would read past its end.
                if (key >= 0 && key < n) visit_.push_back(key);
                ++e;
            }
        }
        for (int32_t i : visit_) {
            float ctr = centre(i);
            bool inside = i >= lo && i < hi && InternalCheckItemInsideView(ctr, half, false);
            const Vector2& p = (*pos)[static_cast<size_t>(i)];
            WarpItem(inside, {p.x + offset.x, p.y + offset.y}, s, i);
            if (inside) {
                // Gaps between the outermost items inside and the view's ends: items from -10 to
                // 110 in a view from 0 to 100 give (-10, 10). A negative first and a positive
                // second value mean that the items reach past both ends.
                m_activeItemEdge.first = std::min(m_activeItemEdge.first, (ctr - half) - viewLo);
                m_activeItemEdge.second = std::max(m_activeItemEdge.second, (ctr + half) - viewHi);
            }
        }
    }
}

void MultiplyItemLoopList::WarpItem(bool inside, Vector2 pos, int32_t section, int32_t index) {
    auto& data = Data();
    const auto& layouts = Deref(data.layoutInfoList);
    auto& maps = Deref(data.activeItemDicList);
    if (section < 0 || section >= Size(layouts) || section >= Size(maps) || !maps[static_cast<size_t>(section)]) return;
    ActiveItemMap& shown = *maps[static_cast<size_t>(section)];
    int32_t type = layouts[static_cast<size_t>(section)] ? layouts[static_cast<size_t>(section)]->typeIndex : 0;
    ItemPtr record = shown.Find(index);
    // A cell of another template (its section's type changed without a reset) goes back to its own free list.
    if (record && record->typeIndex != type) {
        PushUnActiveItem(record->typeIndex, record, true);
        shown.Remove(index);
        record = nullptr;
    }
    if (inside) {
        if (record) return;
        record = PopUnActiveItem(type, section);
        if (!record) return;
        // Stored before the callback, which can thus find the cell with GetItemByIndex.
        shown.Set(index, record);
        UpdateItem(record, section, index);
        // Placed after the callback, so this position wins. Without controlChildPos a new value is
        // given for the scroll axis alone, and the other axis keeps the record's last target.
        if (controlChildPos) record->SetLocPos({pos.x, pos.y, 0});
        else record->SetLocPosXOrY(m_horizontal, m_horizontal ? pos.x : pos.y);
        return;
    }
    if (!record) return;
    PushUnActiveItem(record->typeIndex, record, true);
    shown.Remove(index);
}

void MultiplyItemLoopList::UpdateItem(const ItemPtr& item, int32_t index, int32_t realIndex) {
    item->dataIndexTuple = {index, realIndex};
    if (onInitializeItem && JsEnvManager::Instance().IsEnvValid()) {
        auto cb = onInitializeItem;
        cb(item, index, realIndex);
    }
}

MultiplyItemLoopList::ItemPtr MultiplyItemLoopList::PopUnActiveItem(int32_t typeIndex, int32_t index) {
    auto& free = Deref(Data().unActiveItemDic);
    if (auto list = free.Find(typeIndex); list && !list->empty()) {
        // index is the section number that WarpItem passes: with keepChildOrder it picks the entry
        // at that place, and the front one when the list is shorter.
        size_t at = keepChildOrder && index >= 0 && index < Size(*list) ? static_cast<size_t>(index) : 0;
        ItemPtr record = (*list)[at];
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(at));
        if (record) {
            ApplyPivot(record);
            record->SetActive(true);
        }
        return record;
    }
    RectT* sample = Template(typeIndex);
    if (!sample) return nullptr;
    ItemPtr record = InstantiateItem(sample, typeIndex, -1);
    if (!record) return nullptr;
    // The record's SetActive goes to the view when there is one, which may leave the node itself
    // off.
    if (Scenode* go = record->Go()) go->SetActive(true);
    ApplyPivot(record);
    record->SetActive(true);
    return record;
}

// The caller must take the record out of the active map itself, or one cell would be both bound
// and free.
void MultiplyItemLoopList::PushUnActiveItem(int32_t itemTypeSort, const ItemPtr& record, bool bHide) {
    auto& free = Deref(Data().unActiveItemDic);
    auto list = free.Find(itemTypeSort);
    if (!list) {
        list = std::make_shared<FreeItemList>();
        free.Set(itemTypeSort, list);
    }
    if (bHide) {
        record->SetActive(false);
        list->push_back(record);
        return;
    }
    if (!record->GetGoActive()) {
        list->push_back(record);
        return;
    }
    // Free cells still visible go first, so they are reused first.
    auto it = std::find_if(list->begin(), list->end(), [](const ItemPtr& r) { return !r || !r->GetGoActive(); });
    // With visible A and B before hidden C, the new cell lands between B and C. PopUnActiveItem
    // takes from the front by default, so visible cells come back in the order they were recycled.
    list->insert(it, record);
}

void MultiplyItemLoopList::RecoveryAllActiveItemGB(bool bHide) {
    auto& maps = Deref(Data().activeItemDicList);
    for (int32_t s = 0; s < Size(maps); ++s) {
        ActiveItemMap* shown = maps[static_cast<size_t>(s)].get();
        if (!shown) continue;
        for (const auto& [i, record] : shown->Entries())
            // Under the record's own type: a reload may have given its section another one.
            if (record) PushUnActiveItem(record->typeIndex, record, bHide);
        // Cleared after the loop, which is still walking this map's entries.
        shown->Clear();
    }
}

bool MultiplyItemLoopList::CheckItemEdgeCrossChanged(Edge newEdge) {
    // No item was inside. Adding an ordinary scroll step to the largest float rounds back to it,
    // so the equality still holds.
    if (newEdge.first == kListMax && newEdge.second == -kListMax) return true;
    // A low edge of -10 moved by 15 becomes 5: a gap has opened that may need a cell. An item
    // leaving the view does not flip a sign by itself; its cell waits for the next wrap.
    return Sign(newEdge.first) != Sign(m_activeItemEdge.first) || Sign(newEdge.second) != Sign(m_activeItemEdge.second);
}

void MultiplyItemLoopList::OnContentMove(Vector2 moveVec) {
    float d = m_horizontal ? moveVec.x : moveVec.y;
    Edge moved{m_activeItemEdge.first + d, m_activeItemEdge.second + d};
    bool crossed = CheckItemEdgeCrossChanged(moved);
    // Before the wrap and the callbacks, so a scroll event they cause measures just its own step.
    if (auto* c = RectTransform()) m_lastContentPos = c->AnchoredPosition();
    m_activeItemEdge = moved;
    if (crossed) {
        WrapContent();
        if (onEdgeChange) {
            auto cb = onEdgeChange;
            cb();
        }
    }
    if (onContentMove) {
        auto cb = onContentMove;
        cb();
    }
}

bool MultiplyItemLoopList::CheckItemInsideView(int32_t index1, int32_t index2, bool allInside) {
    auto& data = Data();
    const auto& layouts = Deref(data.layoutInfoList);
    const auto& positions = Deref(data.itemPosListList);
    if (index1 < 0 || index1 >= Size(layouts) || index1 >= Size(positions)) return false;
    const ScrollLayoutInfo* info = layouts[static_cast<size_t>(index1)].get();
    const PosList* pos = positions[static_cast<size_t>(index1)].get();
    if (!info || !pos || index2 < 0 || index2 >= Size(*pos)) return false;
    InitWarpParams();
    const Vector2& p = (*pos)[static_cast<size_t>(index2)];
    float centre = m_horizontal ? p.x + info->itemSize.x / 2 : p.y - info->itemSize.y / 2;
    return InternalCheckItemInsideView(centre, (m_horizontal ? info->itemSize.x : info->itemSize.y) / 2, allInside);
}

// Brings the item's pivot point to the centre of the view, as far as the content's ends allow.
void MultiplyItemLoopList::JumpToItem(int32_t index1, int32_t index2) {
    if (index1 < 0 || index2 < 0) return;
    auto& data = Data();
    const auto& layouts = Deref(data.layoutInfoList);
    const auto& positions = Deref(data.itemPosListList);
    if (index1 >= Size(layouts) || index1 >= Size(positions)) return;
    const ScrollLayoutInfo* info = layouts[static_cast<size_t>(index1)].get();
    const PosList* pos = positions[static_cast<size_t>(index1)].get();
    auto* content = RectTransform();
    auto* view = m_scrollRectTransform.Get();
    if (!info || !pos || index2 >= Size(*pos) || !content || !view) return;
    if (auto* sr = ScrollRect()) sr->StopMovement();
    InitWarpParams();
    Vector2 corner = (*pos)[static_cast<size_t>(index2)];
    Vector2 o = GetContentOffset(info->itemSize);
    Vector3 world = content->Node()->TransformPoint({corner.x + o.x, corner.y + o.y, 0});
    Vector3 q = view->Node()->InverseTransformPoint(world);
    Vector2 vc = RectTransformExtensions::GetLocalCenter(view);
    Vector2 cc = RectTransformExtensions::GetLocalCenter(content);
    Vector2 contentSize = content->Size();
    const float c = m_horizontal ? m_scrCenterToContent.x : m_scrCenterToContent.y;
    const float h = m_horizontal ? m_halfScrollRectSize.x : m_halfScrollRectSize.y;
    Vector2 move;
    if (m_horizontal) {
        // The mirror of the vertical clamp (x grows where a vertical list's y falls): the content never leaves
        // the view at either end.
        float k = contentSize.x / 2;
        // b is where the content's centre would end up. With a view from 0 to 200 and k = 500, b =
        // -350 puts the right end at 150, so b becomes 200 - 500 = -300.
        float b = vc.x - q.x + cc.x;
        if (b + k < c + h) b = c + h - k;
        else if (b - k > c - h) b = k + (c - h);
        move = {b - cc.x, 0};
    } else {
        float k = contentSize.y / 2;
        float a = vc.y - q.y + cc.y;
        if (a - k > c - h) a = k + (c - h);
        else if (a + k < c + h) a = c + h - k;
        move = {0, a - cc.y};
    }
    content->SetAnchoredPosition(content->AnchoredPosition() + move);
    // Called directly so that the crossing check happens at once; it also stores the new position,
    // so a later scroll event does not count this move again.
    OnContentMove(move);
}

void MultiplyItemLoopList::Empty() {
    if (Data().LayoutCnt() == 0) return;
    // The cells stay visible until the next refresh hides those it did not reuse, so refilling the
    // list does not make them flicker.
    m_needHideUnactiveGB = true;
    RecoveryAllActiveItemGB(false);
}

void MultiplyItemLoopList::Stop() {
    RecoveryAllActiveItemGB(true);
    m_activeItemEdge = {kListMax, -kListMax};
    Data().Stop();
    m_needHideUnactiveGB = false;
}

void MultiplyItemLoopList::Dispose() {
    auto destroy = [](const ItemPtr& record) {
        if (!record) return;
        if (Scenode* go = record->Go()) cp::engine::Engine::Get().DestroyImmediate(go);
        record->Dispose();
    };
    // Bound and free cells are destroyed before the container is cleared, since its lists would no
    // longer lead to their nodes afterwards. The local copy keeps the container alive if a destroy
    // hook replaces the field.
    if (auto data = dataContainer) {
        if (data->activeItemDicList)
            for (const auto& shown : *data->activeItemDicList)
                if (shown)
                    for (const auto& [i, record] : shown->Entries()) destroy(record);
        if (data->unActiveItemDic)
            for (const auto& [type, list] : data->unActiveItemDic->Entries())
                if (list)
                    for (const auto& record : *list) destroy(record);
        data->Dispose();
    }
    if (m_itemSamples) m_itemSamples->clear();
    if (childList) childList->clear();
    onContentMove = nullptr;
    m_needHideUnactiveGB = false;
}

}  // namespace VozIrarozari::List
