// The recycling scroll lists: the shared base and the wrap-around grid.
#include "core/binding/Binder.h"
#include "core/binding/HostArrays.h"
#include "ui/List/GridAndLoop.h"
#include "ui/List/GridAndLoopBase.h"

using namespace Jaspel;
using namespace Jaspel::bind;
using namespace VozIrarozari::List;
namespace E = cp::engine;

// Describes two scrolling-list classes to scripts. Each JASPEL_WRAP body returns one Class
// description, a chained list that ties script names to member pointers and gives the argument
// names and default values. The base's description carries the life cycle, refresh, positioning
// and callbacks, while the grid's adds its cell, padding and index settings. Some methods are
// listed in both, each time through the class being wrapped, so a change of signature or default
// has to be made in both chains.
JASPEL_WRAP(VozIrarozari_List_GridAndLoopBase_Wrap, GridAndLoopBase) {
    using B = GridAndLoopBase;
    using A = B::AlignType;
    // ArrangeType passes nullptr as its getter, so it is a write-only property that runs
    // SetArrangeType; the current value is read through the field m_arrangeType instead.
    // ScrollRect and RectTransform are the reverse, with a getter and no setter. A script call
    // SlideContent(5) is filled up to (5, Middle, false, 0.0f), so it moves without animation
    // unless the script asks for one.
    return Class<B>()
        .ctor<>()
        .method("InitList", &B::InitList)
        .method("Dispose", &B::Dispose)
        .method("StopList", &B::StopList)
        .method("RequestRefresh", &B::RequestRefresh, {arg("dataCount"), arg("callBack")})
        .method("RequestRestPosition", &B::RequestRestPosition, {arg("callBack")})
        .method("GetProspectivedCount", &B::GetProspectivedCount, {opt("ignoreDataCnt", false)})
        .method("GetViewRangeIndex", &B::GetViewRangeIndex)
        .method("CheckSourceDataRefresh", &B::CheckSourceDataRefresh)
        .method("ResetPosition", &B::ResetPosition)
        .method("Position", &B::Position, {arg("wordPos")})
        .method("SlideContent", &B::SlideContent,
                {arg("sourceIndex"), opt("alignType", A::Middle), opt("animation", false), opt("animDuration", 0.0f)})
        .method("MoveContent", &B::MoveContent, {arg("sourceIndex"), opt("alignType", A::Middle)})
        .method("StopScrollMovement", &B::StopScrollMovement)
        .method("ResetLocal", &B::ResetLocal,
                {arg("trans"), opt("locPos", true), opt("locScale", true), opt("locEuler", true)})
        .property("ArrangeType", nullptr, &B::SetArrangeType)
        .property("ContentStartPos", &B::ContentStartPos, &B::SetContentStartPos)
        .property("ScrollRect", &B::ScrollRect)
        .property("RectTransform", &B::RectTransform)
        .constant("LOOP_RFLESH_COMPLETE", std::string(B::LOOP_RFLESH_COMPLETE))
        .field("onInitializeItem", &B::onInitializeItem)
        .field("onActiveItem", &B::onActiveItem)
        .field("m_arrangeType", &B::m_arrangeType)
        .field("itemResName", &B::itemResName)
        .field("itemSourceType", &B::itemSourceType)
        .field("onAddNewItemAction", &B::onAddNewItemAction)
        .field("childList", &B::childList)
        .field("onContentMove", &B::onContentMove)
        .field("onStart", &B::onStart)
        .field("isStarted", &B::isStarted)
        .field("KeepSampleItem", &B::KeepSampleItem);
}

// Six methods here repeat names from the base's wrap: RequestRefresh, RequestRestPosition,
// ResetPosition, SlideContent, GetProspectivedCount and GetViewRangeIndex. Their defaults are
// written out again rather than taken over from there, so keep the two lists equal.
JASPEL_WRAP(VozIrarozari_List_GridAndLoop_Wrap, GridAndLoop) {
    using G = GridAndLoop;
    using A = GridAndLoopBase::AlignType;
    // The alignment default comes from the base's AlignType, which keeps the enum the same for
    // both classes. Entries made with field are bound by plain data-member pointer: a script that
    // writes paddingLeft or ConstraintCount changes the member itself and runs no setter.
    // SetCellSize, by contrast, is a call into the grid with x and y.
    return Class<G>()
        .ctor<>()
        .method("showItemAction_AddListener", &G::showItemAction_AddListener, {arg("action")})
        .method("showItemAction_RemoveListener", &G::showItemAction_RemoveListener, {arg("action")})
        .method("EditorRePosition", &G::EditorRePosition)
        .method("UpdateGrid", &G::UpdateGrid)
        .method("ResetPosition", &G::ResetPosition)
        .method("SetCellSize", &G::SetCellSize, {arg("x"), arg("y")})
        .method("SlideContent", &G::SlideContent,
                {arg("sourceIndex"), opt("alignType", A::Middle), opt("animation", false), opt("animDuration", 0.0f)})
        .method("GetProspectivedCount", &G::GetProspectivedCount, {opt("ignoreDataCnt", false)})
        .method("GetViewRangeIndex", &G::GetViewRangeIndex)
        .method("RequestRestPosition", &G::RequestRestPosition, {arg("callBack")})
        .method("GetItemPosByDataIndex", &G::GetItemPosByDataIndex, {arg("dataIndex")})
        .method("RequestRefresh", &G::RequestRefresh, {arg("dataCount"), arg("callBack")})
        .method("GetListItems", &G::GetListItems)
        .method("GetRowsOrLines", &G::GetRowsOrLines)
        .field("minIndex", &G::minIndex)
        .field("maxIndex", &G::maxIndex)
        .field("offSize", &G::offSize)
        .field("cullContent", &G::cullContent)
        .field("startX", &G::startX)
        .field("startY", &G::startY)
        .field("cell_x", &G::cell_x)
        .field("cell_y", &G::cell_y)
        .field("forceControlChildPos", &G::forceControlChildPos)
        .field("ConstraintCount", &G::ConstraintCount)
        .field("arrangeDir", &G::arrangeDir)
        .field("pauseListRefresh", &G::pauseListRefresh)
        .field("showItemAction", &G::showItemAction)
        .field("childForceExpand", &G::childForceExpand)
        .field("paddingLeft", &G::paddingLeft)
        .field("paddingRight", &G::paddingRight)
        .field("paddingTop", &G::paddingTop)
        .field("paddingBottom", &G::paddingBottom)
        .field("childSpacing", &G::childSpacing);
}
