#pragma once
// Drop-down control: a list of option texts with one chosen value. A pointer click (left button) or a submit
// opens the list; select marks the control as the selected one (keyboard or controller focus).
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/PointerEvents.h"

namespace cp::ui {

class Dropdown : public cp::engine::Component,
                 public IPointerClickHandler,
                 public ISelectHandler,
                 public ISubmitHandler {
public:
    std::vector<std::string> options;

    int Value() const { return value_; }
    // Chooses an option (clamped to the list) and closes the list.
    void SetValue(int value);
    bool IsExpanded() const { return expanded_; }
    bool IsSelected() const { return selected_; }
    void Show() { expanded_ = IsActiveAndEnabled(); }
    void Hide() { expanded_ = false; }

    void OnPointerClick(PointerEventPtr eventData) override;
    void OnSelect(PointerEventPtr eventData) override;
    void OnSubmit() override { Show(); }

protected:
    void OnDestroy() override { Hide(); }

private:
    int value_ = 0;
    bool expanded_ = false;
    bool selected_ = false;
};

}  // namespace cp::ui
