/*
 * Fits a screen-space canvas's rect to the screen and turns screen points into rect-local ones for
 * hit tests. The scaler derives a factor from the screen size and hands it to the canvas on its
 * own node, which stores it and lays the node out again. The canvas repeats that layout in Awake
 * and LateUpdate, so a resized screen is picked up without any notification.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/engine/Scenode.h"
#include "platform/engine/SystemInfo.h"

namespace cp::ui {

using cp::engine::Screen;
using cp::engine::Vector2;
using cp::engine::Vector3;

void Canvas::SetScaleFactor(float f) {
  // A zero, negative or NaN factor keeps the previous one, because Refresh divides by it.
  scaleFactor_ = f > 0 ? f : scaleFactor_;
  Refresh();
}

void Canvas::Refresh() {
  if (renderMode == RenderMode::WorldSpace || !Node()) return;
  auto* rt = Node()->GetComponent<cp::engine::RectTransform>();
  if (!rt) return;
  float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({0, 0});
  rt->SetPivot({0.5f, 0.5f});
  // A 1920x1080 screen at factor 2 gives a 960x540 rect, which the scale of 2 below stretches back
  // over the screen, centred at (960, 540).
  rt->SetSizeDelta({w / scaleFactor_, h / scaleFactor_});
  Node()->SetLocalScale({scaleFactor_, scaleFactor_, scaleFactor_});
  Node()->SetLocalPosition({w / 2, h / 2, 0});
}

Canvas* Canvas::Of(const cp::engine::Scenode* node) {
  for (; node; node = node->Parent())
    if (auto* c = node->GetComponent<Canvas>()) return c;
  return nullptr;
}

void CanvasScaler::Handle() {
  Canvas* canvas = Node() ? Node()->GetComponent<Canvas>() : nullptr;
  if (!canvas) return;
  float f = scaleFactor;
  if (uiScaleMode == ScaleMode::ScaleWithScreenSize && referenceResolution.x > 0 && referenceResolution.y > 0) {
    float logW = std::log2(static_cast<float>(Screen::Width()) / referenceResolution.x);
    float logH = std::log2(static_cast<float>(Screen::Height()) / referenceResolution.y);
    // Blending in log space averages ratios: 1600x600 against 800x600 has logs 1 and 0, so a match
    // of 0.5 gives 2^0.5, about 1.41.
    f = std::exp2(logW + (logH - logW) * matchWidthOrHeight);
  }
  canvas->referencePixelsPerUnit = referencePixelsPerUnit;
  if (f != canvas->ScaleFactor()) canvas->SetScaleFactor(f);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const cp::engine::Camera* cam, Vector3 world) {
  if (!cam) return {world.x, world.y};
  Vector3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const cp::engine::RectTransform* rect, Vector2 screen,
                                                              const cp::engine::Camera* cam, Vector2& local) {
  if (!cp::engine::Alive(rect) || !rect->Node()) return false;
  const cp::engine::Scenode* node = rect->Node();
  Vector3 world{screen.x, screen.y, 0};
  if (cam) {
    // The point on the rect's plane under the screen point (UI planes face the camera here).
    Vector3 onPlane = node->Position();
    Vector3 camPos = cam->Node() ? cam->Node()->Position() : Vector3{};
    // Distance along z only: a node at z 0 and a camera at z -10 give 10.
    float depth = onPlane.z - camPos.z;
    world = cam->ScreenToWorldPoint({screen.x, screen.y, depth});
  }
  Vector3 p = node->InverseTransformPoint(world);
  local = {p.x, p.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const cp::engine::RectTransform* rect, Vector2 screen,
                                                        const cp::engine::Camera* cam) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screen, cam, local)) return false;
  // The rect can be dereferenced here because the conversion above has already rejected a missing
  // one.
  cp::engine::Rect r = rect->GetRect();
  return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

}  // namespace cp::ui
