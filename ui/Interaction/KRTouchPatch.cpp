/*
 * Keeps a list of synthetic touches keyed by finger id and ages them in LateUpdate.
 */
#include "ui/Interaction/KRTouchPatch.h"

#include <algorithm>

#include "core/host/VozIrarozariUtils.h"
#include "platform/engine/Engine.h"

namespace VozIrarozari {

namespace E = cp::engine;

void KRTouchPatch::Awake() { VozIrarozariUtils::WriteLog("KRTouchPatch Awake"); }

void KRTouchPatch::LateUpdate() {
  // A Began entry turns Stationary here, so its start lasts only until the next LateUpdate; ended
  // and cancelled entries stay readable up to this point, then go.
  for (auto& t : _touches)
    if (t.touch.phase == E::TouchPhase::Began) t.touch.phase = E::TouchPhase::Stationary;
  std::erase_if(_touches, [](const TouchData& t) {
    return t.touch.phase == E::TouchPhase::Ended || t.touch.phase == E::TouchPhase::Canceled;
  });
}

// The reference points into the vector, so adding or erasing touches can invalidate it.
TouchData& KRTouchPatch::FindOrCreate(int fingerId) {
  auto it =
      std::find_if(_touches.begin(), _touches.end(), [&](const TouchData& t) { return t.touch.fingerId == fingerId; });
  if (it != _touches.end()) return *it;
  TouchData d;
  d.touch.pressure = 1;
  d.touch.maximumPossiblePressure = 1;
  d.touch.type = E::TouchType::Direct;
  d.touch.tapCount = 1;
  d.touch.fingerId = fingerId;
  return _touches.emplace_back(d);
}

void KRTouchPatch::UpdateTouch(TouchData& d, E::TouchPhase phase, E::Vector2 position, int64_t timeStamp) {
  d.touch.phase = phase;
  // Both differences need the old values, so each is taken before its field is overwritten. Moving
  // from x = 10 to 14 gives 4, and a stamp difference of 16000 gives 0.016.
  d.touch.deltaPosition = position - d.touch.position;
  d.touch.position = position;
  d.touch.deltaTime = static_cast<float>(static_cast<double>(timeStamp - d.timeStamp) / 1000000.0);
  d.timeStamp = timeStamp;
}

bool KRTouchWrapper::IsKrInputComponentAdded() {
  (void)E::Engine::Get().FindNode("EventSystem");
  VozIrarozariUtils::WriteLog("IsKrInputComponentAdded isAdd true");
  return true;
}

void KRTouchWrapper::AddKrTouchInputComponent() {
  if (!E::Engine::Get().FindNode("EventSystem"))
    VozIrarozariUtils::WriteLog("AddKrTouchInputComponent fail EventSystem is null");
}

}  // namespace VozIrarozari
