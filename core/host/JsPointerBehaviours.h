/*
 * Declares two components whose callback fields are filled from outside and called by the matching
 * handler overrides. One handles clicks alone, the other six kinds of pointer event. Both override
 * OnDestroy to release their callbacks.
 */
#pragma once
// Script-bound components that forward pointer events to script callbacks. Unlike the lifecycle hooks of
// JsBehaviour, these call their callbacks without testing the environment-alive flag.
#include "core/host/JsBehaviour.h"
#include "platform/ui/PointerEvents.h"

namespace VozIrarozari {

using PointerCallback = Jaspel::Action<cp::ui::PointerEventPtr>;

class JsBehaviourClick : public JsBehaviour, public cp::ui::IPointerClickHandler {
public:
    void OnPointerClick(cp::ui::PointerEventPtr eventData) override;

    // Public so that it can be assigned from outside the class. While it is null, clicks are
    // ignored.
    PointerCallback m_jsOnPointerClick;

protected:
    void OnDestroy() override;
};

// Each handler interface brings one event method, and each method has its own callback field. A
// further event needs the interface, the override, the field and its clearing in OnDestroy.
class JsBehaviourDrag : public JsBehaviour,
                        public cp::ui::IPointerEnterHandler,
                        public cp::ui::IPointerDownHandler,
                        public cp::ui::IPointerUpHandler,
                        public cp::ui::IPointerMoveHandler,
                        public cp::ui::IPointerClickHandler,
                        public cp::ui::IPointerExitHandler {
public:
    void OnPointerEnter(cp::ui::PointerEventPtr eventData) override;
    void OnPointerDown(cp::ui::PointerEventPtr eventData) override;
    void OnPointerUp(cp::ui::PointerEventPtr eventData) override;
    void OnPointerMove(cp::ui::PointerEventPtr eventData) override;
    void OnPointerClick(cp::ui::PointerEventPtr eventData) override;
    void OnPointerExit(cp::ui::PointerEventPtr eventData) override;

    // The six callbacks are independent, and an event whose field is null is dropped.
    PointerCallback m_jsOnPointerEnter;
    PointerCallback m_jsOnPointerDown;
    PointerCallback m_jsOnPointerUp;
    PointerCallback m_jsOnPointerMove;
    PointerCallback m_jsOnPointerClick;
    PointerCallback m_jsOnPointerExit;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace VozIrarozari

// The registration names JsBehaviour as the base and leaves out the handler interfaces.
JASPEL_CLASS(VozIrarozari::JsBehaviourClick, "VozIrarozari.JsBehaviourClick", VozIrarozari::JsBehaviour);
JASPEL_CLASS(VozIrarozari::JsBehaviourDrag, "VozIrarozari.JsBehaviourDrag", VozIrarozari::JsBehaviour);
