#pragma once
// The multi-layout virtualised list: one scrolling content made of consecutive sections, each with its own item
// type (template), item size, items across and item count. Only the items whose cells overlap the view have cell
// objects; cells move between the sections' shown maps and per-type free lists as items enter and leave the view.
// Scripts describe the sections in the data container (clear, start position, sections, counts, apply) and then
// ask the list to refresh; the item-initialise callback receives (record, section, index).
//
// Scrolling re-evaluates the cells only when an edge of the outermost visible cells crosses an edge of the view,
// and then only the items that overlap the view and the cells shown: the cost of a scroll follows the view, not
// the item count. A section whose items-across is below 1 or whose item type has no template is logged at layout
// and takes no space; it shows nothing.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/HostLists.h"
#include "core/binding/HostType.h"
#include "ui/List/GridAndLoopBase.h"
#include "ui/List/ListMath.h"
#include "ui/List/ListTypes.h"

namespace VozIrarozari::List {

// A dictionary keyed by an int, kept as a sorted flat array: lookups by binary search, and no allocation once
// its capacity has been reached (the list inserts and removes entries on every edge crossing).
template <class V>
class IntKeyMap {
public:
    using Entry = std::pair<int32_t, V>;

    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    bool ContainsKey(int32_t key) const { return Lower(key) != entries_.end() && Lower(key)->first == key; }
    // The value under `key`, or an empty one.
    V Find(int32_t key) const {
        auto it = Lower(key);
        return it != entries_.end() && it->first == key ? it->second : V{};
    }
    void Set(int32_t key, V value) {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
        if (it != entries_.end() && it->first == key) it->second = std::move(value);
        else entries_.insert(it, Entry{key, std::move(value)});
    }
    bool Remove(int32_t key) {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
        if (it == entries_.end() || it->first != key) return false;
        entries_.erase(it);
        return true;
    }
    void Clear() { entries_.clear(); }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    static bool KeyLess(const Entry& e, int32_t key) { return e.first < key; }
    typename std::vector<Entry>::const_iterator Lower(int32_t key) const {
        return std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
    }
    std::vector<Entry> entries_;
};

using ActiveItemMap = IntKeyMap<std::shared_ptr<GridLoopItem>>;
using FreeItemList = GridLoopItemList;
using FreeItemMap = IntKeyMap<std::shared_ptr<FreeItemList>>;

// The list's data: sections, item counts as added and as applied, and the bookkeeping the list fills while it
// runs. The collections are shared with scripts (a handle read from a field is the container's own object); a
// collection a script set to null makes the members that use it fail with a null reference.
class MultiplyListDataContainer {
public:
    using Vector2 = cp::engine::Vector2;
    using IntList = Jaspel::HostList<int32_t>;
    using LayoutList = Jaspel::HostList<std::shared_ptr<ScrollLayoutInfo>>;
    using PosList = Jaspel::HostList<Vector2>;
    using ActiveMapList = Jaspel::HostList<std::shared_ptr<ActiveItemMap>>;
    using PosListList = Jaspel::HostList<std::shared_ptr<PosList>>;

    void ClearLayoutInfo();
    void SetStartPos(Vector2 startPos) { m_itemStartPos = startPos; }
    int32_t AddLayoutInfo(int32_t itemTypeIndex, Vector2 itemSize, int32_t gridCount = 1, bool active = true);
    int32_t GetLayoutInfo() const { return curLayoutIndex; }
    int32_t AddSourceDataToLayout(int32_t layoutIndex, int32_t count);
    int32_t AddSourceDataToCurLayout(int32_t data) { return AddSourceDataToLayout(curLayoutIndex, data); }
    void AddSourceDatasToLayout(int32_t layoutIndex, int32_t count) { AddSourceDataToLayout(layoutIndex, count); }
    void AddSourceDatasToCurLayout(int32_t count) { AddSourceDataToLayout(curLayoutIndex, count); }
    void SetLayoutInfos(std::shared_ptr<LayoutList> list) { layoutInfoList = std::move(list); }
    void Apply();
    int32_t LayoutCnt() const;
    void UpdateSizeConfigByIndex(int32_t index, Vector2 size);
    // The view of the shown cell of item index2 of section index1, or null (also for indexes out of range).
    ListObjectBehaviour* GetItemByIndex(int32_t index1, int32_t index2) const;
    void Stop();
    void Dispose();

    std::shared_ptr<IntList> sourceDataCount = std::make_shared<IntList>();
    std::shared_ptr<LayoutList> layoutInfoList = std::make_shared<LayoutList>();
    std::shared_ptr<ActiveMapList> activeItemDicList = std::make_shared<ActiveMapList>();
    std::shared_ptr<PosListList> itemPosListList = std::make_shared<PosListList>();
    std::shared_ptr<IntList> dataCntList = std::make_shared<IntList>();
    std::shared_ptr<FreeItemMap> unActiveItemDic = std::make_shared<FreeItemMap>();
    Vector2 m_itemStartPos;
    int32_t curLayoutIndex = 0;
};

class MultiplyItemLoopList : public GridAndLoopBase {
public:
    enum class PivotPos : int32_t { TopCenter = 0, MiddleCenter = 1, BottomCenter = 2 };
    using Edge = std::pair<float, float>;
    using TemplateList = RectTransformList;

    // ---- added virtual operations ----
    virtual int32_t GetTotalDataIndex(int32_t listIndex, int32_t dataIndex);
    virtual void SetItemGoList(std::shared_ptr<TemplateList> list) { m_itemSamples = std::move(list); }
    virtual ListObjectBehaviour* GetItemByIndex(int32_t index1, int32_t index2);
    virtual void Stop();
    virtual bool CheckItemEdgeCrossChanged(Edge newEdge);
    // |centre - view centre| along the axis against half the item (negated for wholly inside) plus half the view.
    virtual bool InternalCheckItemInsideView(float centreAlong, float halfAlong, bool allInside);
    virtual void WarpItem(bool inside, Vector2 pos, int32_t section, int32_t index);
    virtual void Dirty();
    virtual void RecoveryAllActiveItemGB(bool bHide);
    virtual ItemPtr PopUnActiveItem(int32_t typeIndex, int32_t index = 0);

    // ---- overrides ----
    void Start() override;
    // The scroll rect may outlive this component: its move handler goes with it.
    void OnDestroy() override;
    void Dispose() override;
    void OnResetListItemPosition() override;
    void UpdateRectSize() override;
    void OnContentClamped() override { ResetPosition(); }
    void OnRefreshSourceData() override;
    void InitValue() override;
    void WrapContent() override;
    void UpdateItem(const ItemPtr& item, int32_t index, int32_t realIndex) override;
    void ResetContentPosToStart() override;
    Vector3 GetContentStartPos() override;
    // The per-frame step; scripts may run it at once.
    void Update() override;

    // ---- script-visible members ----
    void Empty();
    void RefreshImmediately(bool force = false);
    bool CheckItemInsideView(int32_t index1, int32_t index2, bool allInside = false);
    void JumpToItem(int32_t index1, int32_t index2);
    void MoveDeltaPosition(Vector3 addPos);
    PivotPos Pivot() const { return m_pivot; }
    void SetPivot(PivotPos value);

    PivotPos m_pivot = PivotPos::MiddleCenter;
    std::shared_ptr<MultiplyListDataContainer> dataContainer = std::make_shared<MultiplyListDataContainer>();
    Jaspel::Action<> refreshCallBack;
    Jaspel::Action<> onEdgeChange;
    bool keepChildOrder = false;
    bool useChildSize = true;
    bool controlChildPos = true;

    // Read by tests and the benchmark.
    Edge ActiveItemEdge() const { return m_activeItemEdge; }
    bool NeedHideUnactive() const { return m_needHideUnactiveGB; }
    const std::shared_ptr<TemplateList>& ItemSamples() const { return m_itemSamples; }
    // The offset of a cell's pivot point from its corner, by the pivot.
    Vector2 GetContentOffset(Vector2 itemSize) const;
    void OnContentMove(Vector2 moveVec);

protected:
    void PushUnActiveItem(int32_t itemTypeSort, const ItemPtr& record, bool bHide = true);
    void HideUnActiveItems();
    void RunPendingReset();
    void ApplyPivot(const ItemPtr& record) const;
    // Active, at least one item across and a template for its type: the section is laid out and shown.
    bool SectionShows(const ScrollLayoutInfo& info) const;
    cp::engine::RectTransform* Template(int32_t typeIndex) const;
    MultiplyListDataContainer& Data() const;

    std::shared_ptr<TemplateList> m_itemSamples = std::make_shared<TemplateList>();
    bool m_needHideUnactiveGB = false;
    Vector2 m_lastContentPos;
    Edge m_activeItemEdge{0.f, 0.f};

private:
    std::vector<int32_t> visit_;  // the item indexes one section's wrap visits, kept for its capacity
    uint64_t scrollListener_ = 0;
};

}  // namespace VozIrarozari::List

JASPEL_CLASS(VozIrarozari::List::ActiveItemMap,
             "System.Collections.Generic.Dictionary`2[System.Int32,VozIrarozari.List.GridLoopItem]");
JASPEL_CLASS(VozIrarozari::List::FreeItemMap,
             "System.Collections.Generic.Dictionary`2[System.Int32,System.Collections.Generic.List`1[VozIrarozari.List."
             "GridLoopItem]]");
JASPEL_CLASS(VozIrarozari::List::MultiplyListDataContainer, "VozIrarozari.List.MultiplyListDataContainer");
JASPEL_HOST_LIST(VozIrarozari::List::MultiplyListDataContainer::LayoutList,
                 "System.Collections.Generic.List`1[VozIrarozari.List.ScrollLayoutInfo]");
JASPEL_HOST_LIST(VozIrarozari::List::MultiplyListDataContainer::ActiveMapList,
                 "System.Collections.Generic.List`1[System.Collections.Generic.Dictionary`2[System.Int32,"
                 "VozIrarozari.List.GridLoopItem]]");
JASPEL_HOST_LIST(VozIrarozari::List::MultiplyListDataContainer::PosList,
                 "System.Collections.Generic.List`1[cp.engine.Vector2]");
JASPEL_HOST_LIST(VozIrarozari::List::MultiplyListDataContainer::PosListList,
                 "System.Collections.Generic.List`1[System.Collections.Generic.List`1[cp.engine.Vector2]]");
JASPEL_CLASS(VozIrarozari::List::MultiplyItemLoopList, "VozIrarozari.List.MultiplyItemLoopList",
             VozIrarozari::List::GridAndLoopBase);
JASPEL_ENUM(VozIrarozari::List::MultiplyItemLoopList::PivotPos, "VozIrarozari.List.MultiplyItemLoopList.PivotPos");
