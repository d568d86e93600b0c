#pragma once
// The least UI controls: text (Text.h), button, slider and raw image (RawImage.h). Each is a component on its own scene
// object; showing or hiding a control is activating or deactivating that object.
#include <algorithm>
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Event.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace cp::ui {

class Button : public cp::engine::Component {
 public:
  Event<> onClick;

  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  // A press: runs the click listeners when the button can be pressed (active, enabled, interactable).
  // Returns whether it could.
  bool Click() {
    if (!IsActiveAndEnabled() || !interactable_) return false;
    onClick.Invoke();
    return true;
  }

 private:
  bool interactable_ = true;
};

class Slider : public cp::engine::Component {
 public:
  Event<float> onValueChanged;

  float MinValue() const { return min_; }
  float MaxValue() const { return max_; }
  void SetRange(float min, float max) {
    min_ = min;
    max_ = std::max(min, max);
    SetValue(value_);
  }
  float Value() const { return value_; }
  // Clamped to the range; listeners hear only real changes.
  void SetValue(float v) {
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    onValueChanged.Invoke(v);
  }

 private:
  float min_ = 0, max_ = 1, value_ = 0;
};

}  // namespace cp::ui
