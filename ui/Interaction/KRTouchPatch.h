#pragma once
// The synthetic-touch patch. Inert: nothing feeds it touches, so its list stays empty, and its wrapper only
// reports that the input component is in place.
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Input.h"

namespace VozIrarozari {

struct TouchData {
  cp::engine::Touch touch;
  int64_t timeStamp = 0;
};

class KRTouchPatch : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "VozIrarozari.KRTouchPatch";
  bool IsKrTouchComponentAdded() const { return true; }
  void AddKrTouchComponent() {}
  void DestroyKRInput() {}
  const std::vector<TouchData>& Touches() const { return _touches; }

  void Awake() override;
  void LateUpdate() override;

 private:
  TouchData& FindOrCreate(int fingerId);
  static void UpdateTouch(TouchData& data, cp::engine::TouchPhase phase, cp::engine::Vector2 position,
                          int64_t timeStamp);
  std::vector<TouchData> _touches;
};

class KRTouchWrapper {
 public:
  static bool IsKrInputComponentAdded();
  static void AddKrTouchInputComponent();
  static void DestroyKRTouchInputComponent() {}
};

}  // namespace VozIrarozari
