#include "core/host/JsDropDown.h"

#include "platform/engine/Log.h"

namespace VozIrarozari {

void JsDropDown::OnPointerClick(cp::ui::PointerEventPtr eventData) {
    Dropdown::OnPointerClick(eventData);
    if (!m_jsOnPointerClick) return;
    cp::engine::EngineLog::Info("OBX1B333 OnPointerClick Call Hostside");
    m_jsOnPointerClick(std::move(eventData));
}

void JsDropDown::OnSelect(cp::ui::PointerEventPtr eventData) {
    Dropdown::OnSelect(std::move(eventData));
    if (!m_jsOnPointerClick) return;
    cp::engine::EngineLog::Info("OBX1B333 OnPointerClick Call Hostside");
    m_jsOnPointerClick(nullptr);
}

void JsDropDown::OnDestroy() {
    Dropdown::OnDestroy();
    m_jsOnPointerClick = nullptr;
}

}  // namespace VozIrarozari
