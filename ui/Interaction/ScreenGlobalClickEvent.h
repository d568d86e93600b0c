#pragma once
// Click-outside dismissal of panels. A global entry runs its action on every click outside its rectangle and
// stays; stacked entries close one at a time, the topmost first, each on a click outside it. The registry is
// static: it is shared by every instance and outlives scene changes.
#include <cstdint>
#include <map>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/EngineTypes.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/RectTransform.h"

namespace VozIrarozari {

class ScreenGlobalClickEvent : public cp::engine::Component {
 public:
  using Rect = cp::engine::RectTransform;
  using Action = Jaspel::Action<>;

  static void RegisterGlobal(Rect* rect, const Action& action);
  static void UnRegisterGlobal(Rect* rect);
  static void RegisterStack(Rect* rect, const Action& action);
  static void UnRegisterStack(Rect* rect);
  static void UnRegisterAll(Rect* rect);
  // Whether the rectangle contains the screen point, seen through the UI camera.
  static bool IsClickTargetUI(Rect* rect, cp::engine::Vector2 screenPoint);

  // A click at the screen point: the global actions outside it run, then the topmost stacked panel closes
  // unless the point is inside it.
  static void CheckClick(cp::engine::Vector2 screenPoint);

  // A panel by its object's identity (its instance id, never reused), not its address: a panel freed and a new
  // one made at the same address are two entries, and a freed one is never read.
  struct Panel {
    std::uint64_t id = 0;
    cp::engine::Ref<Rect> rect;
    friend bool operator==(const Panel& a, const Panel& b) { return a.id == b.id; }
  };
  static std::map<std::uint64_t, Action> s_globalNoClickActionDic;
  static std::vector<Panel> s_globalKeys;
  static std::map<std::uint64_t, Action> s_stackNoClickActionDic;
  static std::vector<Panel> s_stackKeys;
  static cp::engine::Ref<cp::engine::Camera> s_uiCamera;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::ScreenGlobalClickEvent, "VozIrarozari.ScreenGlobalClickEvent", cp::engine::Component);
