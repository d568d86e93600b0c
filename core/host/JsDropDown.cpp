/*
 * Passes clicks and selections to one script callback, after the toolkit's own drop-down handling
 * has run.
 */
#include "core/host/JsDropDown.h"

#include "platform/engine/Log.h"

namespace VozIrarozari {

void JsDropDown::OnPointerClick(cp::ui::PointerEventPtr eventData) {
    // Copied, not moved as in OnSelect: the callback below still needs the event.
    Dropdown::OnPointerClick(eventData);
    if (!m_jsOnPointerClick) return;
    cp::engine::EngineLog::Info("OBX1B333 OnPointerClick Call Hostside");
    auto keep = m_jsOnPointerClick;  // the callback may destroy this component
    keep(std::move(eventData));
}

void JsDropDown::OnSelect(cp::ui::PointerEventPtr eventData) {
    Dropdown::OnSelect(std::move(eventData));
    if (!m_jsOnPointerClick) return;
    cp::engine::EngineLog::Info("OBX1B333 OnPointerClick Call Hostside");
    // The local copy also stays callable if the callback calls RemoveListener.
    auto keep = m_jsOnPointerClick;
    keep(nullptr);
}

void JsDropDown::OnDestroy() {
    Dropdown::OnDestroy();
    // Any later click or selection then stops at the empty-callback check.
    m_jsOnPointerClick = nullptr;
}

}  // namespace VozIrarozari
