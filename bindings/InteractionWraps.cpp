// The interaction helpers that scripts reach: the pointer relays, pull-to-refresh and the scroll selector.
#include "core/binding/Binder.h"
#include "ui/Interaction/PointerRelays.h"
#include "ui/Interaction/ScrollSelector.h"
#include "ui/Interaction/UIPullToRefreshControl.h"

using namespace Jaspel;
using namespace Jaspel::bind;
using namespace VozIrarozari;

// Opens the interaction helpers to scripts. The pointer relays pair handler methods with script
// hook fields, the pull-to-refresh control offers its state and refresh callback, and the scroll
// selector comes as a set of types: item data, a shared context, cells, a scroll view and a
// column. For the selector, a script builds ItemData objects, hands them over with UpdateData and
// learns of a choice through SetSelectedCallback.
JASPEL_WRAP(VozIrarozari_UIClickBehaviour_Wrap, UIClickBehaviour) {
    return Class<UIClickBehaviour>()
        .ctor<>()
        .method("OnPointerClick", &UIClickBehaviour::OnPointerClick, {arg("eventData")})
        .field("jsOnPointerClick", &UIClickBehaviour::jsOnPointerClick);
}

JASPEL_WRAP(VozIrarozari_UIDragBehaviour_Wrap, UIDragBehaviour) {
    // Four events are relayed here, against six in JsBehaviourDrag: there is no click or move
    // entry. The hooks carry the m_js prefix, unlike those of the click and hover relays, so the
    // names cannot be copied from one to the other.
    return Class<UIDragBehaviour>()
        .ctor<>()
        .method("OnPointerEnter", &UIDragBehaviour::OnPointerEnter, {arg("eventData")})
        .method("OnPointerDown", &UIDragBehaviour::OnPointerDown, {arg("eventData")})
        .method("OnPointerUp", &UIDragBehaviour::OnPointerUp, {arg("eventData")})
        .method("OnPointerExit", &UIDragBehaviour::OnPointerExit, {arg("eventData")})
        .field("m_jsOnPointerEnter", &UIDragBehaviour::m_jsOnPointerEnter)
        .field("m_jsOnPointerDown", &UIDragBehaviour::m_jsOnPointerDown)
        .field("m_jsOnPointerUp", &UIDragBehaviour::m_jsOnPointerUp)
        .field("m_jsOnPointerExit", &UIDragBehaviour::m_jsOnPointerExit);
}

JASPEL_WRAP(VozIrarozari_UIHoverBehaviour_Wrap, UIHoverBehaviour) {
    // Enter and exit are bound as a pair, so a script can undo on exit what it did on enter.
    return Class<UIHoverBehaviour>()
        .ctor<>()
        .method("OnPointerEnter", &UIHoverBehaviour::OnPointerEnter, {arg("eventData")})
        .method("OnPointerExit", &UIHoverBehaviour::OnPointerExit, {arg("eventData")})
        .field("jsOnPointerEnter", &UIHoverBehaviour::jsOnPointerEnter)
        .field("jsOnPointerExit", &UIHoverBehaviour::jsOnPointerExit);
}

JASPEL_WRAP(VozIrarozari_PullToRefresh_UIPullToRefreshControl_Wrap, PullToRefresh::UIPullToRefreshControl) {
    using P = PullToRefresh::UIPullToRefreshControl;
    // Progress and IsRefreshing have getters alone, so a script ends a refresh by calling
    // EndRefreshing and not by clearing the flag. The callback can be reached in two ways:
    // OnRefresh goes through OnRefresh and SetOnRefresh, while m_OnRefresh is the bare member.
    return Class<P>()
        .ctor<>()
        .method("EndRefreshing", &P::EndRefreshing)
        .method("OnBeginDrag", &P::OnBeginDrag, {arg("eventData")})
        .method("OnEndDrag", &P::OnEndDrag, {arg("eventData")})
        .method("GetIsDragging", &P::GetIsDragging)
        .property("Progress", &P::Progress)
        .property("IsRefreshing", &P::IsRefreshing)
        .property("OnRefresh", &P::OnRefresh, &P::SetOnRefresh)
        .field("m_OnRefresh", &P::m_OnRefresh)
        .field("m_activityIndicatorStartLoadingName", &P::m_activityIndicatorStartLoadingName);
}

JASPEL_WRAP(VozIrarozari_ScrollSelectorView_Context_Wrap, ScrollSelectorView::Context) {
    using C = ScrollSelectorView::Context;
    // Both entries are plain fields, the chosen index and the click callback, with no accessor in
    // between.
    return Class<C>().ctor<>().field("SelectedIndex", &C::SelectedIndex).field("OnCellClicked", &C::OnCellClicked);
}

JASPEL_WRAP(VozIrarozari_ScrollSelectorView_ItemData_Wrap, ScrollSelectorView::ItemData) {
    using I = ScrollSelectorView::ItemData;
    // The message is given at construction and may be null, but the argument itself is required
    // since no empty constructor is listed. Message has no setter, so a script that wants other
    // text makes a new item.
    return Class<I>().ctor<std::optional<std::string>>({arg("message")}).property("Message", &I::Message);
}

JASPEL_WRAP(VozIrarozari_ScrollSelectorView_ScrollSelectorColumn_Wrap, ScrollSelectorView::ScrollSelectorColumn) {
    using S = ScrollSelectorView::ScrollSelectorColumn;
    // SelectCell and JumpTo both take an index but are separate operations; scripts choose between
    // them by name.
    return Class<S>()
        .ctor<>()
        .method("UpdateData", &S::UpdateData, {arg("itemDataList")})
        .method("SelectCell", &S::SelectCell, {arg("index")})
        .method("JumpTo", &S::JumpTo, {arg("index")})
        .method("SetSelectedCallback", &S::SetSelectedCallback, {arg("callback")});
}

JASPEL_WRAP(VozIrarozari_ScrollSelectorView_Cell_Wrap, ScrollSelectorView::Cell) {
    using C = ScrollSelectorView::Cell;
    // A cell is fed by two calls, UpdateContent for its item data and UpdatePosition for its
    // place, so either can be changed without the other.
    return Class<C>()
        .ctor<>()
        .method("UpdateContent", &C::UpdateContent, {arg("itemData")})
        .method("UpdatePosition", &C::UpdatePosition, {arg("position")});
}

JASPEL_WRAP(VozIrarozari_ScrollSelectorView_ScrollView_Wrap, ScrollSelectorView::ScrollView) {
    using V = ScrollSelectorView::ScrollView;
    // Offers the same four method names as ScrollSelectorColumn, though the list argument is
    // called items here and itemDataList there. A change to one set probably belongs in the other
    // as well.
    return Class<V>()
        .ctor<>()
        .method("SetSelectedCallback", &V::SetSelectedCallback, {arg("callback")})
        .method("UpdateData", &V::UpdateData, {arg("items")})
        .method("SelectCell", &V::SelectCell, {arg("index")})
        .method("JumpTo", &V::JumpTo, {arg("index")});
}
