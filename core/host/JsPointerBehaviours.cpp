/*
 * Passes pointer events from the UI to script callbacks held in the components' fields. Each call
 * goes through a copy of the callback, since the script may destroy the component and thereby
 * clear the field in mid-call. OnDestroy drops the callbacks once the base class has finished its
 * own teardown.
 */
#include "core/host/JsPointerBehaviours.h"

#include "core/host/ScopeExit.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

using cp::engine::EngineLog;

namespace {
// By value: the callback may destroy this component, which clears the field while it runs.
void Forward(PointerCallback cb, const cp::ui::PointerEventPtr& data) {
    if (cb) cb(data);
}
}  // namespace

void JsBehaviourClick::OnPointerClick(cp::ui::PointerEventPtr eventData) {
    // An unset callback ends here, before the log line is written.
    if (!m_jsOnPointerClick) return;
    EngineLog::Info("OnPointerClick Call Hostside");
    auto keep = m_jsOnPointerClick;  // the callback may destroy this component
    keep(std::move(eventData));
}

void JsBehaviourClick::OnDestroy() {
    // The clearing is tied to leaving the scope, so it comes after JsBehaviour::OnDestroy and also
    // happens if that throws.
    ScopeExit clear([this] { m_jsOnPointerClick = nullptr; });
    JsBehaviour::OnDestroy();
}

void JsBehaviourDrag::Awake() {
    JsBehaviour::Awake();
    EngineLog::Info("Awake......................." + Node()->Name());
}

void JsBehaviourDrag::OnPointerEnter(cp::ui::PointerEventPtr e) { Forward(m_jsOnPointerEnter, e); }
void JsBehaviourDrag::OnPointerDown(cp::ui::PointerEventPtr e) { Forward(m_jsOnPointerDown, e); }
void JsBehaviourDrag::OnPointerUp(cp::ui::PointerEventPtr e) { Forward(m_jsOnPointerUp, e); }
void JsBehaviourDrag::OnPointerMove(cp::ui::PointerEventPtr e) { Forward(m_jsOnPointerMove, e); }
void JsBehaviourDrag::OnPointerClick(cp::ui::PointerEventPtr e) { Forward(m_jsOnPointerClick, e); }
void JsBehaviourDrag::OnPointerExit(cp::ui::PointerEventPtr e) { Forward(m_jsOnPointerExit, e); }

void JsBehaviourDrag::OnDestroy() {
    ScopeExit clear([this] {
        // A callback field added to this class must be cleared here too, or it would keep its
        // script function after OnDestroy.
        m_jsOnPointerEnter = m_jsOnPointerDown = m_jsOnPointerUp = nullptr;
        m_jsOnPointerMove = m_jsOnPointerClick = m_jsOnPointerExit = nullptr;
    });
    JsBehaviour::OnDestroy();
}

}  // namespace VozIrarozari
