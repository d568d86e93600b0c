/*
 * Turns touches or the mouse into pointer events for UI nodes. Each update hands every pointer to
 * Process, which finds the topmost node under it, refreshes the hover chain and then handles
 * press, drag and release in that order. State for a pointer lives in pointers_ under its id
 * between frames, so a release can be matched with the nodes chosen at the press. Enabling the
 * system makes it the current one, and disabling it drops the pointers without sending closing
 * events.
 */
#include "platform/ui/InputModule.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace cp::ui {

namespace E = cp::engine;

namespace {
constexpr int kMouseId = -1;

// A raycast target of the node that the point hits: inside its rect and accepted by its raycast filters.
bool Hits(const E::Scenode& n, E::RectTransform* rect, E::Vector2 p, const E::Camera* cam) {
  // One accepting graphic is enough for the node to count. The cheap flags are tested before the
  // rect, and the filters run only for points inside it.
  for (const auto& c : n.Components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (!g || g->IsDestroyed() || !g->Enabled() || !g->raycastTarget) continue;
    if (RectTransformUtility::RectangleContainsScreenPoint(rect, p, cam) && g->Raycast(p, cam)) return true;
  }
  return false;
}

// Depth first, in drawing order.
void CollectHits(E::Scenode* n, E::Vector2 p, std::vector<E::Scenode*>& out) {
  // An inactive node hides its whole subtree, but one without a rect transform or canvas is only
  // passed over and its children are still searched.
  if (!n->ActiveInHierarchy()) return;
  if (auto* rect = n->GetComponent<E::RectTransform>()) {
    if (const Canvas* canvas = Canvas::Of(n); canvas && Hits(*n, rect, p, canvas->EventCamera())) out.push_back(n);
  }
  auto children = n->Children();
  for (auto& c : children) CollectHits(c.get(), p, out);
}

std::vector<E::Scenode*> Chain(E::Scenode* hit) {
  std::vector<E::Scenode*> out;
  for (auto* n = hit; n; n = n->Parent()) out.push_back(n);
  return out;
}
}  // namespace

std::vector<E::RaycastResult> UIEventSystem::RaycastAll(E::Vector2 screen) {
  std::vector<E::Scenode*> hits;
  for (E::Scene* s : E::Engine::Get().Scenes()) {
    auto roots = s->Roots();
    for (auto& r : roots) CollectHits(r.get(), screen, hits);
  }
  std::vector<E::RaycastResult> out;
  // Hits were gathered in drawing order, so reversing them puts the node drawn last, on top of the
  // others, at the front.
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) out.push_back({E::Ref<E::Scenode>(*it), 0});
  return out;
}

void UIEventSystem::OnEnable() { E::EventSystem::SetCurrent(this); }

void UIEventSystem::OnDisable() {
  if (E::EventSystem::Current() == this) E::EventSystem::SetCurrent(nullptr);
  pointers_.clear();
}

void UIEventSystem::Update() {
  if (E::Input::TouchCount() > 0) {
    for (int i = 0; i < E::Input::TouchCount(); ++i) {
      const E::Touch t = *E::Input::GetTouch(i);
      bool ended = t.phase == E::TouchPhase::Ended || t.phase == E::TouchPhase::Canceled;
      Process(pointers_[t.fingerId], t.fingerId, t.position, t.phase == E::TouchPhase::Began, ended, true);
      // The entry goes only after Process has sent the closing events; a later touch with the same
      // finger id starts afresh.
      if (ended) pointers_.erase(t.fingerId);
    }
    return;
  }
  Process(pointers_[kMouseId], kMouseId, E::Input::MousePosition(), E::Input::GetMouseButtonDown(0),
          E::Input::GetMouseButtonUp(0), false);
}

void UIEventSystem::Hover(Pointer& p, E::Scenode* hit) {
  auto now = Chain(hit);
  std::vector<E::Ref<E::Scenode>> next(now.begin(), now.end());
  auto contains = [](const auto& list, E::Scenode* n) {
    return std::any_of(list.begin(), list.end(), [n](const auto& r) { return r.Get() == n; });
  };
  auto before = p.hovered;
  // The new chain is stored before events go out, and the old one is kept in a copy for
  // comparison. Exits run from the hit node outwards and enters from the root inwards; ancestors
  // common to both chains get neither.
  p.hovered = next;
  for (auto& r : before)
    if (auto* n = r.Get(); n && !contains(next, n)) SendPointerEvent(n, PointerEventKind::Exit, p.data);
  for (auto it = now.rbegin(); it != now.rend(); ++it)
    if (!contains(before, *it)) SendPointerEvent(*it, PointerEventKind::Enter, p.data);
}

void UIEventSystem::Process(Pointer& p, int id, E::Vector2 position, bool pressed, bool released, bool touch) {
  if (!p.data) {
    p.data = std::make_shared<PointerEventData>();
    // Starting at the current position makes the first delta zero instead of a jump from the
    // origin.
    p.data->position = position;
  }
  auto& d = *p.data;
  d.pointerId = id;
  d.button = PointerButton::Left;
  d.delta = position - d.position;
  d.position = position;
  auto hits = RaycastAll(position);
  E::Scenode* hit = hits.empty() ? nullptr : hits.front().node.Get();
  Hover(p, hit);

  if (pressed && !p.down) {
    p.down = true;
    d.pressPosition = position;
    d.dragging = false;
    d.clickCount = 1;
    // The targets are fixed at the press, so a drag keeps its node after the pointer leaves it.
    p.press = PointerEventHandlerOf(hit, PointerEventKind::Down);
    p.click = PointerEventHandlerOf(hit, PointerEventKind::Click);
    p.drag = PointerEventHandlerOf(hit, PointerEventKind::BeginDrag);
    if (!p.drag) p.drag = PointerEventHandlerOf(hit, PointerEventKind::Drag);
    if (p.press) SendPointerEvent(p.press.Get(), PointerEventKind::Down, p.data);
  }
  if (p.down && !pressed && p.drag) {
    E::Vector2 moved = position - d.pressPosition;
    // A move of (3, 4) since the press counts as 5. Once passed, the threshold is not tested again
    // until the next press, so moving back does not end the drag.
    if (!d.dragging && std::hypot(moved.x, moved.y) >= dragThreshold) {
      d.dragging = true;
      SendPointerEvent(p.drag.Get(), PointerEventKind::BeginDrag, p.data);
    }
    if (d.dragging && (d.delta.x != 0 || d.delta.y != 0))
      SendPointerEvent(p.drag.Get(), PointerEventKind::Drag, p.data);
  }
  if (released && p.down) {
    p.down = false;
    if (p.press) SendPointerEvent(p.press.Get(), PointerEventKind::Up, p.data);
    // A click needs the release to resolve to the same handler as the press, with no drag between.
    // Up goes out before it, and EndDrag comes last while `dragging` is still set.
    if (p.click && !d.dragging && PointerEventHandlerOf(hit, PointerEventKind::Click) == p.click.Get())
      SendPointerEvent(p.click.Get(), PointerEventKind::Click, p.data);
    if (p.drag && d.dragging) SendPointerEvent(p.drag.Get(), PointerEventKind::EndDrag, p.data);
    d.dragging = false;
    p.press = p.click = p.drag = nullptr;
    if (touch) Hover(p, nullptr);  // a lifted finger leaves what it touched
  }
}

}  // namespace cp::ui
