#pragma once
// Records and interfaces of the recycling lists: item changes, linkage timing, animation flags, the item-view
// animation and data-compare interfaces, and the layout section of the multi-layout list.
#include <cstdint>
#include <memory>

#include "core/binding/Delegate.h"
#include "core/binding/EngineTypes.h"
#include "core/binding/HostLists.h"
#include "core/binding/HostType.h"
#include "platform/engine/Math.h"

namespace VozIrarozari::List {

// Lists of scene objects that scripts read and grow in place (the templates, a grid's cells, a subtree).
using RectTransformList = Jaspel::HostList<cp::engine::RectTransform*>;
using ScenodeList = Jaspel::HostList<cp::engine::Scenode*>;

enum class DirtyType : int32_t { None = 0, Add = 1, Remove = 2, OrderChange = 3 };

// One item's pending change. Scripts fill it; the lists read the two indexes.
struct DirtyData {
    int32_t oldIndex = 0;
    int32_t newIndex = 0;
    DirtyType dirtyType = DirtyType::None;
};

// Timing of an item's linkage animation, in seconds.
struct ListAnimCfg {
    static constexpr float LinkageAnimDurationDefault = 0.3f;
    static constexpr float LinkageAnimDelayedDefault = 0.0f;
    float itemLinkageAnimDuration = 0;
    float itemLinkageAnimDelayed = 0;
    static ListAnimCfg Default() { return {LinkageAnimDurationDefault, LinkageAnimDelayedDefault}; }
};

// A pair of indexes: (section, index within the section) of the multi-layout list, or a view's index range.
struct IndexTuple {
    int32_t Item1 = -1;
    int32_t Item2 = -1;
    friend bool operator==(IndexTuple, IndexTuple) = default;
};

// Animation flags of an item record. Default stays set while others are added: idle is exactly Default.
enum class AnimStatus : int32_t { Default = 1, ItemOut = 2, Linkage = 4, ItemIn = 8 };
constexpr AnimStatus operator|(AnimStatus a, AnimStatus b) {
    return static_cast<AnimStatus>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr bool HasFlag(AnimStatus s, AnimStatus f) { return (static_cast<int32_t>(s) & static_cast<int32_t>(f)) != 0; }
constexpr AnimStatus Without(AnimStatus s, AnimStatus f) {
    return static_cast<AnimStatus>(static_cast<int32_t>(s) & ~static_cast<int32_t>(f));
}

// A view that animates its cell in and out; the item record runs these when the view offers them.
class IListItemAnim {
public:
    virtual ~IListItemAnim() = default;
    virtual void OnItemIn(Jaspel::Action<> onComplete) = 0;
    virtual void OnItemOut(Jaspel::Action<> onComplete) = 0;
    virtual void CancelItemIn() = 0;
    virtual void CancelItemOut() = 0;
    virtual void ResetItemAnim() = 0;
};

// Offered to scripts; no host type implements it and nothing calls it.
class IDataCompare {
public:
    virtual ~IDataCompare() = default;
    virtual bool Compare(const std::shared_ptr<IDataCompare>& target) = 0;
};

// One layout section of the multi-layout list.
class ScrollLayoutInfo {
public:
    ScrollLayoutInfo() = default;
    ScrollLayoutInfo(int32_t itemTypeIndex, cp::engine::Vector2 itemSize, int32_t gridCount = 1, bool active = true)
        : typeIndex(itemTypeIndex), active(active), gridCount(gridCount), itemSize(itemSize) {}
    // A new record on every call (nothing is pooled).
    static std::shared_ptr<ScrollLayoutInfo> Pop(int32_t itemTypeIndex, cp::engine::Vector2 itemSize,
                                                 int32_t gridCount = 1, bool active = true) {
        return std::make_shared<ScrollLayoutInfo>(itemTypeIndex, itemSize, gridCount, active);
    }
    std::shared_ptr<ScrollLayoutInfo> Clone() const { return Pop(typeIndex, itemSize, gridCount, active); }

    int32_t typeIndex = 0;
    bool active = false;
    int32_t gridCount = 1;
    cp::engine::Vector2 itemSize;
};

}  // namespace VozIrarozari::List

JASPEL_ENUM(VozIrarozari::List::DirtyType, "VozIrarozari.List.DirtyType");
JASPEL_STRUCT(VozIrarozari::List::DirtyData, "VozIrarozari.List.DirtyData");
JASPEL_STRUCT(VozIrarozari::List::ListAnimCfg, "VozIrarozari.List.ListAnimCfg");
JASPEL_COPIED_STRUCT(VozIrarozari::List::IndexTuple, "VozIrarozari.List.IndexTuple");
JASPEL_ENUM(VozIrarozari::List::AnimStatus, "VozIrarozari.List.AnimStatus");
JASPEL_INTERFACE(VozIrarozari::List::IListItemAnim, "VozIrarozari.List.IListItemAnim");
JASPEL_INTERFACE(VozIrarozari::List::IDataCompare, "VozIrarozari.List.IDataCompare");
JASPEL_CLASS(VozIrarozari::List::ScrollLayoutInfo, "VozIrarozari.List.ScrollLayoutInfo");
JASPEL_HOST_LIST(VozIrarozari::List::RectTransformList, "System.Collections.Generic.List`1[cp.engine.RectTransform]");
JASPEL_HOST_LIST(VozIrarozari::List::ScenodeList, "System.Collections.Generic.List`1[cp.engine.Scenode]");
