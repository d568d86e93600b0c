#include "core/host/JsPointerBehaviours.h"

#include "platform/engine/Log.h"

namespace VozIrarozari {

using cp::engine::EngineLog;

namespace {
void Forward(const PointerCallback& cb, const cp::ui::PointerEventPtr& data) {
    if (cb) cb(data);
}
}  // namespace

void JsBehaviourClick::OnPointerClick(cp::ui::PointerEventPtr eventData) {
    if (!m_jsOnPointerClick) return;
    EngineLog::Info("OnPointerClick Call Hostside");
    m_jsOnPointerClick(std::move(eventData));
}

void JsBehaviourClick::OnDestroy() {
    struct Clear {
        JsBehaviourClick* self;
        ~Clear() { self->m_jsOnPointerClick = nullptr; }
    } clear{this};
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
    struct Clear {
        JsBehaviourDrag* self;
        ~Clear() {
            self->m_jsOnPointerEnter = nullptr;
            self->m_jsOnPointerDown = nullptr;
            self->m_jsOnPointerUp = nullptr;
            self->m_jsOnPointerMove = nullptr;
            self->m_jsOnPointerClick = nullptr;
            self->m_jsOnPointerExit = nullptr;
        }
    } clear{this};
    JsBehaviour::OnDestroy();
}

}  // namespace VozIrarozari
