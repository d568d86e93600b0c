#pragma once
// The scroller of a cell scroll view: a position in item units (0 is the first item at the view's focus) over a
// total count, moved at once (JumpTo) or eased over a time (ScrollTo, advanced by the frame's unscaled time).
// Each new position is reported to `onValueChanged`; the item that becomes the focus to `onSelectionChanged`.
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace VozIrarozari::ScrollCells {

enum class Ease { Linear = 0, OutCubic = 1 };

inline float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (ease == Ease::OutCubic) {
    float u = 1 - t;
    return 1 - u * u * u;
  }
  return t;
}

class Scroller : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "VozIrarozari.ScrollCells.Scroller";

  std::function<void(float)> onValueChanged;
  std::function<void(int)> onSelectionChanged;

  int TotalCount() const { return totalCount_; }
  void SetTotalCount(int count) { totalCount_ = std::max(0, count); }
  float Position() const { return position_; }
  bool IsScrolling() const { return scrolling_; }

  void JumpTo(int index) {
    if (index < 0 || index >= totalCount_) return;
    scrolling_ = false;
    if (onSelectionChanged) onSelectionChanged(index);
    SetPosition(static_cast<float>(index));
  }
  void ScrollTo(int index, float duration, Ease ease) {
    if (index < 0 || index >= totalCount_) return;
    if (duration <= 0) return JumpTo(index);
    from_ = position_;
    to_ = static_cast<float>(index);
    elapsed_ = 0;
    duration_ = duration;
    ease_ = ease;
    scrolling_ = true;
    if (onSelectionChanged) onSelectionChanged(index);
  }

  void Update() override {
    if (!scrolling_) return;
    elapsed_ += static_cast<float>(cp::engine::Engine::Get().GetClock().UnscaledDeltaTime());
    float t = elapsed_ / duration_;
    if (t >= 1) scrolling_ = false;
    SetPosition(from_ + (to_ - from_) * Evaluate(ease_, t));
  }

 private:
  void SetPosition(float p) {
    position_ = p;
    if (onValueChanged) onValueChanged(p);
  }
  int totalCount_ = 0;
  float position_ = 0, from_ = 0, to_ = 0, elapsed_ = 0, duration_ = 0;
  Ease ease_ = Ease::Linear;
  bool scrolling_ = false;
};

}  // namespace VozIrarozari::ScrollCells
