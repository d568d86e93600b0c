#pragma once
// The UI event system of a scene: each frame it turns the engine's input (the mouse's primary button, or the
// touches when there are any) into pointer events on the UI element under each pointer.
//  - Raycast: the topmost active raycast-target graphic under a canvas whose rect contains the point and whose
//    raycast filters accept it (later in the hierarchy draws on top); the canvas's event camera converts the point.
//  - Enter and exit go to every node that the pointer's hit chain (the hit and its ancestors) gains or loses;
//    a touch hovers only while it is down.
//  - Down goes to the nearest handler at or above the hit; up to the one that got the down; a click follows when
//    the release is over the same click handler and no drag began.
//  - A drag begins once the pointer has moved `dragThreshold` pixels from where it was pressed, at the nearest drag
//    handler above the pressed hit; drag follows every move, end-drag the release.
// Enabling the component makes it the current event system; disabling it clears that.
#include <map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/PointerEvents.h"

namespace cp::ui {

class UIEventSystem : public cp::engine::Component, public cp::engine::EventSystem {
 public:
  static constexpr const char* kTypeName = "EventSystem";
  float dragThreshold = 10;

  std::vector<cp::engine::RaycastResult> RaycastAll(cp::engine::Vector2 screenPosition) override;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct Pointer {
    PointerEventPtr data;
    std::vector<cp::engine::Ref<cp::engine::Scenode>> hovered;  // the hit chain, hit first
    cp::engine::Ref<cp::engine::Scenode> press, click, drag;
    bool down = false;
  };
  void Process(Pointer& p, int id, cp::engine::Vector2 position, bool pressed, bool released, bool touch);
  void Hover(Pointer& p, cp::engine::Scenode* hit);
  std::map<int, Pointer> pointers_;
};

}  // namespace cp::ui
