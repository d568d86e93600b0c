/*
 * Relays each pointer event to the matching script hook through Forward, and empties the hooks on
 * destruction.
 */
#include "ui/Interaction/PointerRelays.h"

namespace VozIrarozari {

namespace {
// By value: the hook may destroy this component, which clears the field while it runs.
void Forward(PointerHook hook, const cp::ui::PointerEventPtr& data) {
  // A hook that was not set, or was cleared by OnDestroy, is skipped here, so the handlers need no
  // checks of their own.
  if (hook) hook(data);
}
}  // namespace

void UIClickBehaviour::OnPointerClick(cp::ui::PointerEventPtr e) { Forward(jsOnPointerClick, e); }
void UIClickBehaviour::OnDestroy() { jsOnPointerClick = nullptr; }

void UIDragBehaviour::OnPointerEnter(cp::ui::PointerEventPtr e) { Forward(m_jsOnPointerEnter, e); }
void UIDragBehaviour::OnPointerDown(cp::ui::PointerEventPtr e) { Forward(m_jsOnPointerDown, e); }
void UIDragBehaviour::OnPointerUp(cp::ui::PointerEventPtr e) { Forward(m_jsOnPointerUp, e); }
void UIDragBehaviour::OnPointerExit(cp::ui::PointerEventPtr e) { Forward(m_jsOnPointerExit, e); }
void UIDragBehaviour::OnDestroy() {
  // The assignment runs right to left, so the last hook is emptied first and its empty value is
  // passed along to the others.
  m_jsOnPointerEnter = m_jsOnPointerDown = m_jsOnPointerUp = m_jsOnPointerExit = nullptr;
}

void UIHoverBehaviour::OnPointerEnter(cp::ui::PointerEventPtr e) { Forward(jsOnPointerEnter, e); }
void UIHoverBehaviour::OnPointerExit(cp::ui::PointerEventPtr e) { Forward(jsOnPointerExit, e); }
void UIHoverBehaviour::OnDestroy() { jsOnPointerEnter = jsOnPointerExit = nullptr; }

}  // namespace VozIrarozari
