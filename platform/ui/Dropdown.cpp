/*
 * Keeps the chosen index inside the options and opens on left clicks.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

namespace cp::ui {

void Dropdown::SetValue(int value) {
    // Empty options would make clamp's upper bound -1, below its lower.
    value_ = options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
    expanded_ = false;
}

void Dropdown::OnPointerClick(PointerEventPtr eventData) {
    if (eventData && eventData->button != PointerButton::Left) return;
    Show();
}

void Dropdown::OnSelect(PointerEventPtr) { selected_ = true; }

}  // namespace cp::ui
