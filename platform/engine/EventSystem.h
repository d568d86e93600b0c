#pragma once
// The current UI event system, as far as scene code needs it: raycasts of UI elements at a screen point.
// Whatever provides UI input installs itself with SetCurrent; none is installed by default.
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace cp::engine {

class Scenode;

struct RaycastResult {
  Ref<Scenode> node;  // may be empty (a hit without a scene object)
  float distance = 0;
};

class EventSystem {
 public:
  virtual ~EventSystem() = default;
  // Hits at the screen point, the topmost first.
  virtual std::vector<RaycastResult> RaycastAll(Vector2 screenPosition) = 0;

  // Main thread. Null when the scene has none.
  static EventSystem* Current();
  static void SetCurrent(EventSystem* system);
};

}  // namespace cp::engine
