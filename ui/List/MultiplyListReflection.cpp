// The dictionaries of the multi-layout list's data container (the cells shown per item index, the free cells per
// item type), reached by scripts through the reflection path with a dictionary's usual members.
#include <string>

#include "core/binding/Binder.h"
#include "core/binding/Errors.h"
#include "core/binding/HostListMembers.h"
#include "ui/List/MultiplyItemLoopList.h"

using namespace Jaspel::bind;
using namespace VozIrarozari::List;

namespace {
template <class M>
auto DictionaryOf() {
    using V = decltype(std::declval<M&>().Find(0));
    return Class<M>()
        .template ctor<>()
        .property("Count", member(+[](M* m) { return m->Count(); }))
        .method("ContainsKey", member(+[](M* m, int32_t key) { return m->ContainsKey(key); }), {arg("key")})
        .method("get_Item", member(+[](M* m, int32_t key) -> V {
                    if (!m->ContainsKey(key))
                        throw Jaspel::HostError("The given key '" + std::to_string(key) + "' was not present in the dictionary.");
                    return m->Find(key);
                }), {arg("key")})
        .method("set_Item", member(+[](M* m, int32_t key, V value) { m->Set(key, std::move(value)); }),
                {arg("key"), arg("value")})
        .method("Remove", member(+[](M* m, int32_t key) { return m->Remove(key); }), {arg("key")})
        .method("Clear", member(+[](M* m) { m->Clear(); }));
}
}  // namespace

JASPEL_REFLECT(ActiveItemMap) { return DictionaryOf<ActiveItemMap>(); }
JASPEL_REFLECT(FreeItemMap) { return DictionaryOf<FreeItemMap>(); }

// The container's sections, which scripts read and grow in place.
JASPEL_REFLECT(MultiplyListDataContainer::LayoutList) { return ListClass<MultiplyListDataContainer::LayoutList>(); }
JASPEL_REFLECT(MultiplyListDataContainer::ActiveMapList) {
    return ListClass<MultiplyListDataContainer::ActiveMapList>();
}
JASPEL_REFLECT(MultiplyListDataContainer::PosList) { return ListClass<MultiplyListDataContainer::PosList>(); }
JASPEL_REFLECT(MultiplyListDataContainer::PosListList) { return ListClass<MultiplyListDataContainer::PosListList>(); }

// The lists' records, templates and cells, and a subtree's nodes.
JASPEL_REFLECT(GridLoopItemList) { return ListClass<GridLoopItemList>(); }
JASPEL_REFLECT(RectTransformList) { return ListClass<RectTransformList>(); }
JASPEL_REFLECT(ScenodeList) { return ListClass<ScenodeList>(); }
