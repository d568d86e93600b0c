/*
 * Turns a press on the screen into close actions for the panels it missed. Registration fills two
 * pairs of containers, a vector that keeps the order and a map from instance id to action, and the
 * same two helpers change both halves of a pair together. Update finds at most one press a frame
 * and passes its position to CheckClick, which walks the global entries and then the stacked ones,
 * newest first. Hit tests look through the camera that Start caches.
 */
#include "ui/Interaction/ScreenGlobalClickEvent.h"

#include <algorithm>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/ui/Canvas.h"

namespace VozIrarozari {

namespace E = cp::engine;

using Panel = ScreenGlobalClickEvent::Panel;
using Dic = std::map<std::uint64_t, ScreenGlobalClickEvent::Action>;

Dic ScreenGlobalClickEvent::s_globalNoClickActionDic;
std::vector<Panel> ScreenGlobalClickEvent::s_globalKeys;
Dic ScreenGlobalClickEvent::s_stackNoClickActionDic;
std::vector<Panel> ScreenGlobalClickEvent::s_stackKeys;
E::Ref<E::Camera> ScreenGlobalClickEvent::s_uiCamera;

namespace {
// Registering a rectangle that is already listed changes nothing: the first action and its place
// in the order stay. To replace an action, unregister the rectangle first.
void Add(Dic& dic, std::vector<Panel>& keys, E::RectTransform* rect, const Jaspel::Action<>& action) {
  if (!rect) return;
  const Panel panel{rect->InstanceId(), rect};
  if (std::find(keys.begin(), keys.end(), panel) != keys.end()) return;
  keys.push_back(panel);
  dic[panel.id] = action;
}
void Remove(Dic& dic, std::vector<Panel>& keys, std::uint64_t id) {
  dic.erase(id);
  std::erase_if(keys, [id](const Panel& p) { return p.id == id; });
}
}  // namespace

void ScreenGlobalClickEvent::RegisterGlobal(Rect* rect, const Action& action) {
  Add(s_globalNoClickActionDic, s_globalKeys, rect, action);
}
void ScreenGlobalClickEvent::UnRegisterGlobal(Rect* rect) {
  if (rect) Remove(s_globalNoClickActionDic, s_globalKeys, rect->InstanceId());
}
void ScreenGlobalClickEvent::RegisterStack(Rect* rect, const Action& action) {
  Add(s_stackNoClickActionDic, s_stackKeys, rect, action);
}
void ScreenGlobalClickEvent::UnRegisterStack(Rect* rect) {
  if (rect) Remove(s_stackNoClickActionDic, s_stackKeys, rect->InstanceId());
}
void ScreenGlobalClickEvent::UnRegisterAll(Rect* rect) {
  UnRegisterGlobal(rect);
  UnRegisterStack(rect);
}

bool ScreenGlobalClickEvent::IsClickTargetUI(Rect* rect, E::Vector2 p) {
  return E::Alive(rect) && cp::ui::RectTransformUtility::RectangleContainsScreenPoint(rect, p, s_uiCamera.Get());
}

void ScreenGlobalClickEvent::CheckClick(E::Vector2 p) {
  // A destroyed rectangle has no place on screen: its entry is dropped (no script can name it any more).
  auto globals = s_globalKeys;  // an action may change the registry
  // The walk uses the copied keys but looks each action up in the live map, so an entry
  // unregistered by an earlier action is skipped and one added meanwhile waits for the next click.
  for (auto it = globals.rbegin(); it != globals.rend(); ++it) {
    Rect* rect = it->rect.Get();
    if (!rect) {
      Remove(s_globalNoClickActionDic, s_globalKeys, it->id);
      continue;
    }
    auto found = s_globalNoClickActionDic.find(it->id);
    if (found == s_globalNoClickActionDic.end() || !found->second) continue;
    if (IsClickTargetUI(rect, p)) continue;
    // Copied because the action may unregister itself, which would destroy the stored one while it
    // runs.
    auto action = found->second;
    action();
  }
  // A pass either returns or drops one dead entry and starts again. With A, B and C stacked and C
  // destroyed, the first pass drops C and the second tests B; a click outside B closes B and
  // leaves A.
  while (!s_stackKeys.empty()) {
    auto stack = s_stackKeys;
    bool removed = false;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      auto found = s_stackNoClickActionDic.find(it->id);
      if (found == s_stackNoClickActionDic.end()) continue;
      Rect* rect = it->rect.Get();
      if (!found->second || !rect) {
        Remove(s_stackNoClickActionDic, s_stackKeys, it->id);
        removed = true;
        break;
      }
      if (IsClickTargetUI(rect, p)) return;
      // Removed before it runs, so an action that registers its panel again is kept.
      auto action = found->second;
      Remove(s_stackNoClickActionDic, s_stackKeys, it->id);
      action();
      return;
    }
    // Without this exit a pass that skipped its keys and removed nothing would repeat forever.
    if (!removed) return;
  }
}

void ScreenGlobalClickEvent::Start() {
  auto* node = E::Engine::Get().FindWithTag("MainCamera");
  s_uiCamera = node ? node->GetComponent<E::Camera>() : nullptr;
}

void ScreenGlobalClickEvent::Update() {
  // On mobile the first touch that began this frame counts as the click; a second finger landing
  // in the same frame is ignored.
  if (E::Application::IsMobilePlatform()) {
    for (int i = 0; i < E::Input::TouchCount(); ++i) {
      const E::Touch* t = E::Input::GetTouch(i);
      if (t->phase == E::TouchPhase::Began) {
        CheckClick(t->position);
        return;
      }
    }
    return;
  }
  if (E::Input::GetMouseButtonDown(0)) CheckClick(E::Input::MousePosition());
}

}  // namespace VozIrarozari
