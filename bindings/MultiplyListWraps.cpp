// The multi-layout list and its data container.
#include "core/binding/Binder.h"
#include "core/binding/HostArrays.h"
#include "ui/List/MultiplyItemLoopList.h"

using namespace Jaspel;
using namespace Jaspel::bind;
using namespace VozIrarozari::List;

// Items are addressed by a pair of indexes here: GetItemByIndex, CheckItemInsideView and
// JumpToItem all take index1 and index2, and GetTotalDataIndex takes a listIndex with a dataIndex.
// The quoted strings are the names being registered, so changing one changes what scripts have to
// write even if the C++ member keeps its name.
JASPEL_WRAP(VozIrarozari_List_MultiplyItemLoopList_Wrap, MultiplyItemLoopList) {
    using M = MultiplyItemLoopList;
    // Default arguments are not part of a C++ member pointer, so they are spelled out again with
    // opt: RefreshImmediately() runs as RefreshImmediately(false). Pivot goes through its getter
    // and SetPivot, while m_pivot is bound straight to the member, so a write to m_pivot does not
    // run SetPivot.
    return Class<M>()
        .ctor<>()
        .method("GetTotalDataIndex", &M::GetTotalDataIndex, {arg("listIndex"), arg("dataIndex")})
        .method("SetItemGoList", &M::SetItemGoList, {arg("list")})
        .method("GetItemByIndex", &M::GetItemByIndex, {arg("index1"), arg("index2")})
        .method("Empty", &M::Empty)
        .method("Stop", &M::Stop)
        .method("Dispose", &M::Dispose)
        .method("Update", &M::Update)
        .method("RefreshImmediately", &M::RefreshImmediately, {opt("force", false)})
        .method("CheckItemInsideView", &M::CheckItemInsideView, {arg("index1"), arg("index2"), opt("allInside", false)})
        .method("Dirty", &M::Dirty)
        .method("RecoveryAllActiveItemGB", &M::RecoveryAllActiveItemGB, {arg("bHide")})
        .method("MoveDeltaPosition", &M::MoveDeltaPosition, {arg("addPos")})
        .method("JumpToItem", &M::JumpToItem, {arg("index1"), arg("index2")})
        .property("Pivot", &M::Pivot, &M::SetPivot)
        .field("m_pivot", &M::m_pivot)
        .field("dataContainer", &M::dataContainer)
        .field("refreshCallBack", &M::refreshCallBack)
        .field("onEdgeChange", &M::onEdgeChange)
        .field("keepChildOrder", &M::keepChildOrder)
        .field("useChildSize", &M::useChildSize)
        .field("controlChildPos", &M::controlChildPos);
}

// Methods with a layoutIndex argument name their target layout, while those ending in CurLayout
// take none. The fields give direct access to the container's own lists, counts and
// curLayoutIndex, so a script that assigns them goes past the methods.
JASPEL_WRAP(VozIrarozari_List_MultiplyListDataContainer_Wrap, MultiplyListDataContainer) {
    using D = MultiplyListDataContainer;
    // With the two defaults, AddLayoutInfo(0, size) is the same call as AddLayoutInfo(0, size, 1,
    // true). LayoutCnt is bound as a method, so scripts need the parentheses to get the number.
    return Class<D>()
        .ctor<>()
        .method("SetStartPos", &D::SetStartPos, {arg("startPos")})
        .method("AddLayoutInfo", &D::AddLayoutInfo,
                {arg("itemTypeIndex"), arg("itemSize"), opt("gridCount", 1), opt("active", true)})
        .method("GetLayoutInfo", &D::GetLayoutInfo)
        .method("AddSourceDataToLayout", &D::AddSourceDataToLayout, {arg("layoutIndex"), arg("count")})
        .method("AddSourceDataToCurLayout", &D::AddSourceDataToCurLayout, {arg("data")})
        .method("AddSourceDatasToLayout", &D::AddSourceDatasToLayout, {arg("layoutIndex"), arg("count")})
        .method("AddSourceDatasToCurLayout", &D::AddSourceDatasToCurLayout, {arg("count")})
        .method("SetLayoutInfos", &D::SetLayoutInfos, {arg("layoutInfoList")})
        .method("ClearLayoutInfo", &D::ClearLayoutInfo)
        .method("Apply", &D::Apply)
        .method("LayoutCnt", &D::LayoutCnt)
        .method("Stop", &D::Stop)
        .method("Dispose", &D::Dispose)
        .method("UpdateSizeConfigByIndex", &D::UpdateSizeConfigByIndex, {arg("index"), arg("size")})
        .method("GetItemByIndex", &D::GetItemByIndex, {arg("index1"), arg("index2")})
        .field("sourceDataCount", &D::sourceDataCount)
        .field("layoutInfoList", &D::layoutInfoList)
        .field("activeItemDicList", &D::activeItemDicList)
        .field("itemPosListList", &D::itemPosListList)
        .field("dataCntList", &D::dataCntList)
        .field("unActiveItemDic", &D::unActiveItemDic)
        .field("m_itemStartPos", &D::m_itemStartPos)
        .field("curLayoutIndex", &D::curLayoutIndex);
}
