#pragma once
// The toolkit's drop-down with one script callback for pointer clicks and keyboard/controller selection.
#include "core/host/JsPointerBehaviours.h"
#include "platform/ui/Dropdown.h"
#include "core/binding/EngineTypes.h"

namespace VozIrarozari {

class JsDropDown : public cp::ui::Dropdown {
public:
    void AddListener(PointerCallback callback) { m_jsOnPointerClick = std::move(callback); }
    void RemoveListener() { m_jsOnPointerClick = nullptr; }

    void OnPointerClick(cp::ui::PointerEventPtr eventData) override;
    // Selection has no pointer: the callback gets no event data.
    void OnSelect(cp::ui::PointerEventPtr eventData) override;

    PointerCallback m_jsOnPointerClick;

protected:
    void OnDestroy() override;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::JsDropDown, "VozIrarozari.JsDropDown", cp::ui::Dropdown);
