/*
 * Registers the interaction components by name, so that code holding only a string can add them.
 * Each call pairs a class with its name, and a new component type needs a line of its own here.
 */
#include "platform/engine/Component.h"
#include "ui/Interaction/KRTouchPatch.h"
#include "ui/Interaction/PointerRelays.h"
#include "ui/Interaction/ScreenGlobalClickEvent.h"
#include "ui/Interaction/ScreenShoot.h"
#include "ui/Interaction/ScrollSelector.h"
#include "ui/Interaction/UIPullToRefreshControl.h"

namespace VozIrarozari {

void RegisterInteractionComponentTypes() {
  using cp::engine::ComponentTypes;
  ComponentTypes::Register<UIClickBehaviour>(UIClickBehaviour::kTypeName);
  ComponentTypes::Register<UIDragBehaviour>(UIDragBehaviour::kTypeName);
  ComponentTypes::Register<UIHoverBehaviour>(UIHoverBehaviour::kTypeName);
  // The name is spelled out here, while the other calls take theirs from the class's kTypeName.
  ComponentTypes::Register<ScreenGlobalClickEvent>("VozIrarozari.ScreenGlobalClickEvent");
  ComponentTypes::Register<PullToRefresh::UIPullToRefreshControl>(PullToRefresh::UIPullToRefreshControl::kTypeName);
  ComponentTypes::Register<ScrollSelectorView::Cell>(ScrollSelectorView::Cell::kTypeName);
  ComponentTypes::Register<ScrollSelectorView::ScrollView>(ScrollSelectorView::ScrollView::kTypeName);
  ComponentTypes::Register<ScrollSelectorView::ScrollSelectorColumn>(
      ScrollSelectorView::ScrollSelectorColumn::kTypeName);
  // KRTouchWrapper has only static functions and is no component, so it gets no entry.
  ComponentTypes::Register<KRTouchPatch>(KRTouchPatch::kTypeName);
  ComponentTypes::Register<ScreenShoot>(ScreenShoot::kTypeName);
}

}  // namespace VozIrarozari
