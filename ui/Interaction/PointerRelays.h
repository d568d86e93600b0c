/*
 * Declares three relay components that differ in which pointer interfaces they implement, and so
 * in which events reach them. Scripts supply the public hooks, the event system calls the handler
 * methods, and these pass the event on. Once OnDestroy has run, later events are dropped. The
 * macros at the end bind each class under the name it also carries in kTypeName.
 */
#pragma once
// Components that hand the event system's pointer events to script callbacks. They carry nothing but their
// hooks; an empty hook drops the event. Destroying one clears its hooks.
#include "core/binding/Delegate.h"
#include "core/binding/EngineTypes.h"
#include "platform/engine/Component.h"
#include "platform/ui/PointerEvents.h"

namespace VozIrarozari {

using PointerHook = Jaspel::Action<cp::ui::PointerEventPtr>;

class UIClickBehaviour : public cp::engine::Component, public cp::ui::IPointerClickHandler {
 public:
  // The same text stands in the JASPEL_CLASS line below, so a rename has to change both.
  static constexpr const char* kTypeName = "VozIrarozari.UIClickBehaviour";
  void OnPointerClick(cp::ui::PointerEventPtr eventData) override;
  PointerHook jsOnPointerClick;

 protected:
  void OnDestroy() override;
};

// Receives enter, down, up and exit but implements no drag or move interface, so a script hears
// nothing from it between those events.
class UIDragBehaviour : public cp::engine::Component,
                        public cp::ui::IPointerEnterHandler,
                        public cp::ui::IPointerDownHandler,
                        public cp::ui::IPointerUpHandler,
                        public cp::ui::IPointerExitHandler {
 public:
  static constexpr const char* kTypeName = "VozIrarozari.UIDragBehaviour";
  void OnPointerEnter(cp::ui::PointerEventPtr eventData) override;
  void OnPointerDown(cp::ui::PointerEventPtr eventData) override;
  void OnPointerUp(cp::ui::PointerEventPtr eventData) override;
  void OnPointerExit(cp::ui::PointerEventPtr eventData) override;
  PointerHook m_jsOnPointerEnter;
  PointerHook m_jsOnPointerDown;
  PointerHook m_jsOnPointerUp;
  PointerHook m_jsOnPointerExit;

 protected:
  void OnDestroy() override;
};

// Handles enter and exit only; presses are not relayed by this type.
class UIHoverBehaviour : public cp::engine::Component,
                         public cp::ui::IPointerEnterHandler,
                         public cp::ui::IPointerExitHandler {
 public:
  static constexpr const char* kTypeName = "VozIrarozari.UIHoverBehaviour";
  void OnPointerEnter(cp::ui::PointerEventPtr eventData) override;
  void OnPointerExit(cp::ui::PointerEventPtr eventData) override;
  PointerHook jsOnPointerEnter;
  PointerHook jsOnPointerExit;

 protected:
  void OnDestroy() override;
};

// Makes the relays (and the other interaction components) addable by type name.
void RegisterInteractionComponentTypes();

}  // namespace VozIrarozari

// These lines stand outside the namespace, so the class names are written in full.
JASPEL_CLASS(VozIrarozari::UIClickBehaviour, "VozIrarozari.UIClickBehaviour", cp::engine::Component);
JASPEL_CLASS(VozIrarozari::UIDragBehaviour, "VozIrarozari.UIDragBehaviour", cp::engine::Component);
JASPEL_CLASS(VozIrarozari::UIHoverBehaviour, "VozIrarozari.UIHoverBehaviour", cp::engine::Component);
