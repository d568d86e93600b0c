#include "platform/ui/Dropdown.h"

#include <algorithm>

namespace cp::ui {

void Dropdown::SetValue(int value) {
    int clamped = options.empty() ? 0 : std::clamp(value, 0, static_cast<int>(options.size()) - 1);
    expanded_ = false;
    if (clamped == value_) return;
    value_ = clamped;
    onValueChanged.Invoke(value_);
}

void Dropdown::OnPointerClick(PointerEventPtr eventData) {
    if (eventData && eventData->button != PointerButton::Left) return;
    Show();
}

void Dropdown::OnSelect(PointerEventPtr) { selected_ = true; }

}  // namespace cp::ui
