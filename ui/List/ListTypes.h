#pragma once
// Records of the recycling lists that the script host already names. The lists themselves come
// with the UI subsystem.
#include <cstdint>

#include "core/binding/HostType.h"

namespace VozIrarozari::List {

enum class DirtyType : int32_t { None = 0, Add = 1, Remove = 2, OrderChange = 3 };

// One item's pending change.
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

// The pooled record of one item view of the recycling lists.
class GridLoopItem {
public:
    virtual ~GridLoopItem() = default;
};

}  // namespace VozIrarozari::List

JASPEL_ENUM(VozIrarozari::List::DirtyType, "VozIrarozari.List.DirtyType");
JASPEL_STRUCT(VozIrarozari::List::DirtyData, "VozIrarozari.List.DirtyData");
JASPEL_STRUCT(VozIrarozari::List::ListAnimCfg, "VozIrarozari.List.ListAnimCfg");
JASPEL_CLASS(VozIrarozari::List::GridLoopItem, "VozIrarozari.List.GridLoopItem");
