#include "platform/engine/Tween.h"

#include <algorithm>

#include "platform/engine/Scenode.h"

namespace cp::engine {

namespace {
std::vector<TweenPtr>& Live() {
  static std::vector<TweenPtr> live;
  return live;
}
float OutQuad(float t) { return t * (2 - t); }
}  // namespace

Tweener::Tweener(Scenode* node, Vector3 end, float duration)
    : node_(node), start_(node ? node->LocalPosition() : Vector3{}), end_(end), duration_(duration) {}

Tweener& Tweener::SetDelay(float seconds) {
  delay_ = seconds > 0 ? seconds : 0;
  return *this;
}
Tweener& Tweener::OnUpdate(std::function<void()> fn) {
  onUpdate_ = std::move(fn);
  return *this;
}
Tweener& Tweener::OnComplete(std::function<void()> fn) {
  onComplete_ = std::move(fn);
  return *this;
}

void Tweener::ChangeEndValue(Vector3 end, float duration) {
  if (!active_) return;
  Scenode* n = node_.Get();
  start_ = n ? n->LocalPosition() : start_;
  end_ = end;
  duration_ = duration;
  elapsed_ = 0;
  delayDone_ = true;
}

void Tweener::Kill(bool complete) {
  if (!active_) return;
  if (complete) {
    Finish();
    return;
  }
  active_ = false;
}

void Tweener::Place(float t) {
  Scenode* n = node_.Get();
  if (!n) return;
  n->SetLocalPosition(start_ + (end_ - start_) * OutQuad(t));
}

void Tweener::Finish() {
  active_ = false;
  if (Scenode* n = node_.Get()) n->SetLocalPosition(end_);
  // Moved out first: the callback may start a new tween or kill this one again.
  auto update = std::move(onUpdate_);
  auto complete = std::move(onComplete_);
  if (update) update();
  if (complete) complete();
}

void Tweener::Advance(float dt) {
  if (!active_) return;
  if (!node_.Get()) {
    active_ = false;
    return;
  }
  if (!delayDone_) {
    waited_ += dt;
    if (waited_ < delay_) return;
    dt = waited_ - delay_;  // the rest of the frame counts for the move
    delayDone_ = true;
    start_ = node_.Get()->LocalPosition();
  }
  elapsed_ += dt;
  if (duration_ <= 0 || elapsed_ >= duration_) {
    Finish();
    return;
  }
  Place(elapsed_ / duration_);
  if (onUpdate_) {
    auto keep = onUpdate_;
    keep();
  }
}

TweenPtr Tweens::LocalMove(Scenode* node, Vector3 end, float duration) {
  auto t = std::make_shared<Tweener>(node, end, duration);
  Live().push_back(t);
  return t;
}

void Tweens::Tick(float dt) {
  auto batch = Live();
  for (auto& t : batch) t->Advance(dt);
  std::erase_if(Live(), [](const TweenPtr& t) { return !t->IsActive(); });
}

int Tweens::ActiveCount() {
  return static_cast<int>(std::count_if(Live().begin(), Live().end(), [](const TweenPtr& t) { return t->IsActive(); }));
}

void Tweens::KillAll() {
  for (auto& t : Live()) t->Kill(false);
  Live().clear();
}

}  // namespace cp::engine
