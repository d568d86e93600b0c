#pragma once
// The least UI controls: text (Text.h), button, slider, toggle and raw image (RawImage.h). Each is a component on
// its own scene object; showing or hiding a control is activating or deactivating that object.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/Event.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace cp::ui {

// A click of the pointer on the button (or a child without a click handler of its own) presses it.
class Button : public cp::engine::Component, public IPointerClickHandler {
 public:
  Event<> onClick;
  void OnPointerClick(PointerEventPtr) override { Click(); }
  // The listeners are code's, not the scene's: a copy starts without them.
  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override {
    auto copy = std::make_shared<Button>();
    copy->interactable_ = interactable_;
    return copy;
  }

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

// An on/off switch; a click flips it. Listeners hear only real changes.
class Toggle : public cp::engine::Component, public IPointerClickHandler {
 public:
  Event<bool> onValueChanged;
  bool IsOn() const { return on_; }
  void SetIsOn(bool on) {
    if (on == on_) return;
    on_ = on;
    onValueChanged.Invoke(on);
  }
  void OnPointerClick(PointerEventPtr) override {
    if (IsActiveAndEnabled()) SetIsOn(!on_);
  }
  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override {
    auto copy = std::make_shared<Toggle>();
    copy->on_ = on_;
    return copy;
  }

 private:
  bool on_ = true;
};

}  // namespace cp::ui
