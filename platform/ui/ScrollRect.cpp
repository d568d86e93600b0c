/*
 * Moves a content rect by drag, inertia and edge forces, working on two boxes measured in the
 * view's local space. UpdateBounds refreshes the boxes and CalculateOffset reads them to tell how
 * far a planned move leaves the content short of an edge, so the boxes must be fresh first. The
 * drag handlers place the content directly. LateUpdate springs, coasts or clamps it between drags,
 * measures velocity during them, and raises the change event last.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "platform/engine/Engine.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Canvas.h"

namespace cp::ui {

using cp::engine::Vector2;
using cp::engine::Vector3;

namespace {
float Axis(const Vector2& v, int a) { return a == 0 ? v.x : v.y; }
float& Axis(Vector2& v, int a) { return a == 0 ? v.x : v.y; }

// A critically damped spring from `current` toward `target` over about `smoothTime` seconds.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  // Close to exp(-x) without calling it: x = 1 gives 1 / 2.715, about 0.368.
  float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (speed + omega * change) * dt;
  speed = (speed - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  if ((target - current > 0) == (out > target)) {  // overshot: stop at the target
    out = target;
    speed = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

// How far a drag past the edge moves the content: less and less the further it goes.
float RubberDelta(float overStretching, float viewSize) {
  // The result stays below viewSize however far the drag goes: 100 past the edge of a 200 view
  // gives (1 - 1 / 1.275) * 200, about 43.
  if (viewSize == 0) return 0;
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}
}  // namespace

// Copies settings only. Velocity, drag state, last-frame values and onValueChanged listeners stay
// behind, and content and viewport still name the original's rects until RemapAfterInstantiate
// looks them up in the map.
std::shared_ptr<cp::engine::Component> ScrollRect::CloneForInstantiate() const {
  auto copy = std::make_shared<ScrollRect>();
  copy->content = content;
  copy->viewport = viewport;
  copy->horizontal = horizontal;
  copy->vertical = vertical;
  copy->movementType = movementType;
  copy->elasticity = elasticity;
  copy->inertia = inertia;
  copy->decelerationRate = decelerationRate;
  return copy;
}

void ScrollRect::RemapAfterInstantiate(const cp::engine::InstantiateMap& map) {
  content = map.Find(content);
  viewport = map.Find(viewport);
}

cp::engine::RectTransform* ScrollRect::ViewRect() const {
  if (cp::engine::Alive(viewport)) return viewport;
  return Node() ? Node()->GetComponent<cp::engine::RectTransform>() : nullptr;
}

void ScrollRect::UpdateBounds() {
  cp::engine::RectTransform* view = ViewRect();
  view_ = content_ = {};
  if (!view) return;
  cp::engine::Rect r = view->GetRect();
  view_ = {{r.x, r.y}, {r.x + r.width, r.y + r.height}};
  if (!cp::engine::Alive(content)) return;
  Vector3 corners[4];
  content->GetWorldCorners(corners);
  Vector2 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vector2 mx{-mn.x, -mn.y};
  for (const Vector3& c : corners) {
    Vector3 p = view->Node()->InverseTransformPoint(c);
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
  }
  content_ = {mn, mx};
  // A content smaller than the view counts as the view's size, grown around its pivot.
  Vector2 excess = view_.Size() - content_.Size();
  Vector2 pivot = content->Pivot();
  for (int a = 0; a < 2; ++a)
    if (Axis(excess, a) > 0) {
      // With a pivot of 1, a content of 40..100 in a view of 0..100 takes all 40 spare units off
      // min and becomes 0..100. A content thus never falls short at both edges of an axis at once.
      Axis(content_.min, a) -= Axis(excess, a) * Axis(pivot, a);
      Axis(content_.max, a) += Axis(excess, a) * (1 - Axis(pivot, a));
    }
}

// delta is a move not yet made, counted from where content_ was measured. The result is the
// correction to add: a content of -150..50 in a view of 0..100 yields 50 on x. A switched-off axis
// yields 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 mn = content_.min + delta, mx = content_.max + delta;
  if (horizontal) {
    if (mn.x > view_.min.x) offset.x = view_.min.x - mn.x;
    else if (mx.x < view_.max.x) offset.x = view_.max.x - mx.x;
  }
  if (vertical) {
    if (mx.y < view_.max.y) offset.y = view_.max.y - mx.y;
    else if (mn.y > view_.min.y) offset.y = view_.min.y - mn.y;
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  Vector2 cur = content->AnchoredPosition();
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (p == cur) return;
  content->SetAnchoredPosition(p);
  UpdateBounds();
}

bool ScrollRect::LocalCursor(const PointerEventData& e, const cp::engine::Camera* cam, Vector2& out) const {
  return RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), e.position, cam, out);
}

void ScrollRect::OnBeginDrag(const PointerEventData& e, const cp::engine::Camera* cam) {
  if (e.button != PointerButton::Left || !IsActiveAndEnabled() || !cp::engine::Alive(content)) return;
  UpdateBounds();
  if (!LocalCursor(e, cam, dragStartCursor_)) return;
  contentStart_ = content->AnchoredPosition();
  velocity_ = {};
  dragging_ = true;
}

void ScrollRect::OnDrag(const PointerEventData& e, const cp::engine::Camera* cam) {
  if (!dragging_ || e.button != PointerButton::Left || !IsActiveAndEnabled() || !cp::engine::Alive(content)) return;
  Vector2 cursor;
  if (!LocalCursor(e, cam, cursor)) return;
  UpdateBounds();
  // Measured from the drag's start, not from the last event, so the edge resistance below does not
  // build up from event to event.
  Vector2 position = contentStart_ + (cursor - dragStartCursor_);
  Vector2 offset = CalculateOffset(position - content->AnchoredPosition());
  position = position + offset;
  if (movementType == MovementType::Elastic) {
    // position now sits at the edge and offset points back inside, so subtracting lets the content
    // pass the edge by the damped amount.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view_.Size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view_.Size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(const PointerEventData& e) {
  if (e.button == PointerButton::Left) dragging_ = false;
}

void ScrollRect::LateUpdate() {
  if (!cp::engine::Alive(content)) return;
  UpdateBounds();
  float dt = static_cast<float>(cp::engine::Engine::Get().GetClock().UnscaledDeltaTime());
  Vector2 offset = CalculateOffset({});
  if (!dragging_ && (offset != Vector2{} || velocity_ != Vector2{})) {
    Vector2 position = content->AnchoredPosition();
    for (int a = 0; a < 2; ++a) {
      // Past its edge an axis is driven by the spring instead of inertia, starting from the
      // velocity it already has.
      if (movementType == MovementType::Elastic && Axis(offset, a) != 0) {
        float speed = Axis(velocity_, a);
        Axis(position, a) = SmoothDamp(Axis(position, a), Axis(position, a) + Axis(offset, a), speed, elasticity, dt);
        if (std::fabs(speed) < 1) speed = 0;
        Axis(velocity_, a) = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the decay independent of frame rate: at 0.135, a speed of
        // 1000 falls to 135 after one second. Cutting speeds under 1 to 0 lets coasting end.
        Axis(velocity_, a) *= std::pow(decelerationRate, dt);
        if (std::fabs(Axis(velocity_, a)) < 1) Axis(velocity_, a) = 0;
        Axis(position, a) += Axis(velocity_, a) * dt;
      } else {
        Axis(velocity_, a) = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      offset = CalculateOffset(position - content->AnchoredPosition());
      position = position + offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0) {
    Vector2 now = content->AnchoredPosition();
    // prevPosition_ must still hold last frame's value here, so this comes before the update
    // below. The blend smooths uneven input: a 0.02 s frame moves velocity_ 20% toward the
    // measured speed.
    Vector2 measured = (now - prevPosition_) * (1 / dt);
    float t = std::min(1.0f, dt * 10);
    velocity_ = velocity_ + (measured - velocity_) * t;
  }
  Vector2 position = content->AnchoredPosition();
  if (!hasPrev_ || view_ != prevView_ || content_ != prevContent_ || position != prevPosition_) {
    bool first = !hasPrev_;
    // Stored before the event is raised, so a listener that moves the content is noticed next
    // frame.
    prevView_ = view_;
    prevContent_ = content_;
    prevPosition_ = position;
    hasPrev_ = true;
    if (!first) onValueChanged.Invoke(NormalizedPosition());
  }
}

Vector2 ScrollRect::NormalizedPosition() {
  UpdateBounds();
  Vector2 out;
  for (int a = 0; a < 2; ++a) {
    float hidden = Axis(content_.Size(), a) - Axis(view_.Size(), a);
    // With nothing hidden there is no range to divide by, so the axis reports one of its ends.
    // Otherwise a content of -50..150 in a view of 0..100 gives 50 / 100 = 0.5.
    if (hidden <= 0) Axis(out, a) = Axis(view_.min, a) > Axis(content_.min, a) ? 1.0f : 0.0f;
    else Axis(out, a) = (Axis(view_.min, a) - Axis(content_.min, a)) / hidden;
  }
  return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
  SetNormalizedAxis(v.x, 0);
  SetNormalizedAxis(v.y, 1);
}

void ScrollRect::SetNormalizedAxis(float v, int axis) {
  if (!cp::engine::Alive(content)) return;
  UpdateBounds();
  float hidden = Axis(content_.Size(), axis) - Axis(view_.Size(), axis);
  // For a view of 0..100 and a content 300 wide, v = 0.25 wants the content's min at 0 - 0.25 *
  // 200 = -50. v is not clamped, and velocity_ is kept, so inertia can go on moving the content
  // afterwards.
  float wantMin = Axis(view_.min, axis) - v * hidden;
  Vector2 pos = content->AnchoredPosition();
  float next = Axis(pos, axis) + wantMin - Axis(content_.min, axis);
  if (std::fabs(Axis(pos, axis) - next) > 0.01f) {
    Axis(pos, axis) = next;
    content->SetAnchoredPosition(pos);
    UpdateBounds();
  }
}

namespace {
// Without a canvas the result is null, which the drag handlers take as overlay.
const cp::engine::Camera* EventCameraOf(const cp::engine::Component* c) {
  const Canvas* canvas = Canvas::Of(c->Node());
  return canvas ? canvas->EventCamera() : nullptr;
}
}  // namespace

void ScrollRect::OnBeginDrag(PointerEventPtr e) {
  if (e) OnBeginDrag(*e, EventCameraOf(this));
}
void ScrollRect::OnDrag(PointerEventPtr e) {
  if (e) OnDrag(*e, EventCameraOf(this));
}
void ScrollRect::OnEndDrag(PointerEventPtr e) {
  if (e) OnEndDrag(*e);
}

}  // namespace cp::ui
