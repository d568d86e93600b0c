#include "ui/Interaction/ScreenGlobalClickEvent.h"

#include <algorithm>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/ui/Canvas.h"

namespace VozIrarozari {

namespace E = cp::engine;

std::map<E::RectTransform*, ScreenGlobalClickEvent::Action> ScreenGlobalClickEvent::s_globalNoClickActionDic;
std::vector<E::RectTransform*> ScreenGlobalClickEvent::s_globalKeys;
std::map<E::RectTransform*, ScreenGlobalClickEvent::Action> ScreenGlobalClickEvent::s_stackNoClickActionDic;
std::vector<E::RectTransform*> ScreenGlobalClickEvent::s_stackKeys;
E::Ref<E::Camera> ScreenGlobalClickEvent::s_uiCamera;

namespace {
void Add(std::map<E::RectTransform*, Jaspel::Action<>>& dic, std::vector<E::RectTransform*>& keys,
         E::RectTransform* rect, const Jaspel::Action<>& action) {
  if (!rect || std::find(keys.begin(), keys.end(), rect) != keys.end()) return;
  keys.push_back(rect);
  dic[rect] = action;
}
void Remove(std::map<E::RectTransform*, Jaspel::Action<>>& dic, std::vector<E::RectTransform*>& keys,
            E::RectTransform* rect) {
  if (!rect) return;
  dic.erase(rect);
  std::erase(keys, rect);
}
}  // namespace

void ScreenGlobalClickEvent::RegisterGlobal(Rect* rect, const Action& action) {
  Add(s_globalNoClickActionDic, s_globalKeys, rect, action);
}
void ScreenGlobalClickEvent::UnRegisterGlobal(Rect* rect) { Remove(s_globalNoClickActionDic, s_globalKeys, rect); }
void ScreenGlobalClickEvent::RegisterStack(Rect* rect, const Action& action) {
  Add(s_stackNoClickActionDic, s_stackKeys, rect, action);
}
void ScreenGlobalClickEvent::UnRegisterStack(Rect* rect) { Remove(s_stackNoClickActionDic, s_stackKeys, rect); }
void ScreenGlobalClickEvent::UnRegisterAll(Rect* rect) {
  UnRegisterGlobal(rect);
  UnRegisterStack(rect);
}

bool ScreenGlobalClickEvent::IsClickTargetUI(Rect* rect, E::Vector2 p) {
  return E::Alive(rect) && cp::ui::RectTransformUtility::RectangleContainsScreenPoint(rect, p, s_uiCamera.Get());
}

void ScreenGlobalClickEvent::CheckClick(E::Vector2 p) {
  // A destroyed rectangle has no place on screen: its entry is passed over (and dropped from the stack).
  auto globals = s_globalKeys;  // an action may change the registry
  for (auto it = globals.rbegin(); it != globals.rend(); ++it) {
    auto found = s_globalNoClickActionDic.find(*it);
    if (found == s_globalNoClickActionDic.end() || !found->second || !E::Alive(*it)) continue;
    if (IsClickTargetUI(*it, p)) continue;
    auto action = found->second;
    action();
  }
  while (!s_stackKeys.empty()) {
    auto stack = s_stackKeys;
    bool removed = false;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      auto found = s_stackNoClickActionDic.find(*it);
      if (found == s_stackNoClickActionDic.end()) continue;
      if (!found->second || !E::Alive(*it)) {
        UnRegisterStack(*it);
        removed = true;
        break;
      }
      if (IsClickTargetUI(*it, p)) return;
      // Removed before it runs, so an action that registers its panel again is kept.
      auto action = found->second;
      UnRegisterStack(*it);
      action();
      return;
    }
    if (!removed) return;
  }
}

void ScreenGlobalClickEvent::Start() {
  auto* node = E::Engine::Get().FindWithTag("MainCamera");
  s_uiCamera = node ? node->GetComponent<E::Camera>() : nullptr;
}

void ScreenGlobalClickEvent::Update() {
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
