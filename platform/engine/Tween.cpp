/*
 * Moves nodes over time, driven by Tweens::Tick, which advances whatever is in the live list and
 * then drops what has ended. Local moves join that list when created, and a sequence joins when
 * played. Path tweens never advance by themselves: a sequence places them at a time it computes.
 * Every tween ends once, either through Finish, which sets the final position and calls back, or
 * by being dropped without a completion callback.
 */
#include "platform/engine/Tween.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/Scenode.h"

namespace cp::engine {

namespace {
std::vector<std::shared_ptr<Tween>>& Live() {
  static std::vector<std::shared_ptr<Tween>> live;
  return live;
}
// Fast at first and slowing towards the end: half the time covers 0.75 of the way.
float OutQuad(float t) { return t * (2 - t); }
float Distance(Vector3 a, Vector3 b) {
  const Vector3 d = b - a;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
}  // namespace

// Does nothing on a tween that has ended, so callbacks may call it freely. With `complete` the
// tween jumps to its end and calls back.
void Tween::Kill(bool complete) {
  if (!active_) return;
  if (complete) {
    Finish();
    return;
  }
  active_ = false;
  Dropped();
}

// Tweener ------------------------------------------------------------------------------------------------------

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

// Restarts the move from where the node is now, with the full new duration and without any delay
// still pending.
void Tweener::ChangeEndValue(Vector3 end, float duration) {
  if (!active_) return;
  Scenode* n = node_.Get();
  start_ = n ? n->LocalPosition() : start_;
  end_ = end;
  duration_ = duration;
  elapsed_ = 0;
  delayDone_ = true;
}

void Tweener::Place(float t) {
  Scenode* n = node_.Get();
  if (!n) return;
  n->SetLocalPosition(start_ + (end_ - start_) * OutQuad(t));
}

void Tweener::Finish() {
  // Cleared before the callbacks run, so a Kill from inside one of them returns at once.
  active_ = false;
  complete_ = true;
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
    // A node that is gone ends the tween without any callback.
    active_ = false;
    return;
  }
  // With a delay of 0.5, 0.4 already waited and a frame of 0.2, the move begins with 0.1 elapsed.
  if (!delayDone_) {
    waited_ += dt;
    if (waited_ < delay_) return;
    dt = waited_ - delay_;  // the rest of the frame counts for the move
    delayDone_ = true;
    // Read again here, because the node may have moved since the tween was created.
    start_ = node_.Get()->LocalPosition();
  }
  elapsed_ += dt;
  if (duration_ <= 0 || elapsed_ >= duration_) {
    Finish();
    return;
  }
  Place(elapsed_ / duration_);
  if (onUpdate_) {
    // A copy is called because the callback may kill this tween or replace onUpdate_ while it is
    // running.
    auto keep = onUpdate_;
    keep();
  }
}

// PathTween ----------------------------------------------------------------------------------------------------

PathTween::PathTween(Scenode* node, std::vector<Vector3> points, float duration, int resolution)
    : node_(node), points_(std::move(points)), duration_(duration), resolution_(resolution) {
  // Lengths by chords: the tween moves at an even pace along the curve, not along its parameter.
  const int segments = static_cast<int>(points_.size() - 1) / 3;
  // One running length per sample plus the leading 0: two segments at resolution 10 give 21
  // entries. PointAt relies on this layout to turn an index back into a segment and parameter.
  lengths_.reserve(static_cast<std::size_t>(segments * resolution_) + 1);
  lengths_.push_back(0);
  Vector3 last = points_.front();
  for (int s = 0; s < segments; ++s)
    for (int k = 1; k <= resolution_; ++k) {
      const Vector3 p = OnSegment(s, static_cast<float>(k) / static_cast<float>(resolution_));
      lengths_.push_back(lengths_.back() + Distance(last, p));
      last = p;
    }
}

// Evaluates the cubic Bezier formula. Neighbouring segments share a point: segment 0 uses points 0
// to 3, segment 1 points 3 to 6.
Vector3 PathTween::OnSegment(int segment, float t) const {
  const auto i = static_cast<std::size_t>(segment) * 3;
  const Vector3 p0 = points_[i], p1 = points_[i + 1], p2 = points_[i + 2], p3 = points_[i + 3];
  const float u = 1 - t;
  return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// Finds the chord holding the wanted length and interpolates inside it. With lengths 0, 2, 6 and
// fraction 0.5 the target is 3, in chord 1, a quarter of the way along; at resolution 2 that is
// parameter (1 + 0.25) / 2 = 0.625 of segment 0.
Vector3 PathTween::PointAt(float fraction) const {
  const float total = lengths_.back();
  if (total <= 0) return points_.back();
  const float target = std::clamp(fraction, 0.0f, 1.0f) * total;
  const auto last = lengths_.size() - 2;
  // At fraction 1 the search runs past the last entry, so the index is capped at the last chord.
  const auto i = std::min<std::size_t>(
      last,
      static_cast<std::size_t>(std::upper_bound(lengths_.begin(), lengths_.end(), target) - lengths_.begin()) - 1);
  const float span = lengths_[i + 1] - lengths_[i];
  const float within = span > 0 ? (target - lengths_[i]) / span : 0;
  const auto res = static_cast<std::size_t>(resolution_);
  return OnSegment(static_cast<int>(i / res), (static_cast<float>(i % res) + within) / static_cast<float>(res));
}

// Places the node in world space, unlike Tweener, which sets local positions. Easing applies to
// each path separately, and a duration of 0 goes straight to the end.
void PathTween::Goto(float elapsed) {
  Scenode* n = node_.Get();
  if (!n) return;
  const float t = duration_ > 0 ? std::clamp(elapsed / duration_, 0.0f, 1.0f) : 1.0f;
  n->SetPosition(PointAt(OutQuad(t)));
}

bool PathTween::HasTarget() const { return node_.Get() != nullptr; }

// Sequence -----------------------------------------------------------------------------------------------------

Sequence& Sequence::Append(PathTweenPtr tween) {
  if (tween) steps_.push_back(std::move(tween));
  return *this;
}

Sequence& Sequence::SetLoops(int loops, LoopType) {
  // Only -1 means endless; 0 and other negative counts become one loop.
  loops_ = loops == -1 ? -1 : std::max(1, loops);
  return *this;
}

Sequence& Sequence::OnComplete(std::function<void()> fn) {
  onComplete_ = std::move(fn);
  return *this;
}

Sequence& Sequence::Play() {
  // The playing flag keeps a second Play from entering the sequence in the live list twice, which
  // would advance it twice per tick.
  if (!playing_ && active_) {
    playing_ = true;
    Tweens::Start(shared_from_this());
  }
  return *this;
}

float Sequence::Duration() const {
  float d = 0;
  for (const auto& s : steps_) d += s->Duration();
  return d;
}

int Sequence::CompletedLoops() const {
  const double d = Duration();
  if (complete_ && loops_ > 0) return loops_;
  return d > 0 ? static_cast<int>(std::floor(elapsed_ / d)) : 0;
}

// Takes a time within one loop and moves only the step it falls in. With steps of 1 and 2 seconds,
// time 1.5 puts the second step at 0.5. A time on a boundary belongs to the earlier step, and the
// last step takes anything beyond.
void Sequence::Place(double time) {
  double offset = 0;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const double d = steps_[i]->Duration();
    if (time <= offset + d || i + 1 == steps_.size()) {
      steps_[i]->Goto(static_cast<float>(time - offset));
      return;
    }
    offset += d;
  }
}

void Sequence::Finish() {
  // Loops count from 0, so two loops end on loop 1, back at the start, and three end on loop 2, at
  // the far end. An endless sequence completed by Kill uses the loop it is in.
  const int lastLoop = loops_ > 0 ? loops_ - 1 : CompletedLoops();
  Place(lastLoop % 2 == 1 ? 0.0 : Duration());  // a yoyo's odd loop ends where it began
  active_ = false;
  complete_ = true;
  auto complete = std::move(onComplete_);
  if (complete) complete();
}

// A callback holding the sequence must not keep it alive.
void Sequence::Dropped() { onComplete_ = nullptr; }

void Sequence::Advance(float dt) {
  if (!active_ || !playing_) return;
  // One lost target drops the whole sequence, with no completion callback.
  for (const auto& s : steps_)
    if (!s->HasTarget()) {
      Kill(false);
      return;
    }
  elapsed_ += dt;
  const double d = Duration();
  if (loops_ > 0 && (d <= 0 || elapsed_ >= loops_ * d)) {
    Finish();
    return;
  }
  if (d <= 0) {  // endless loops of nothing: stay at the end rather than spin
    Place(d);
    return;
  }
  // Odd loops run backwards. With a duration of 2 and 3.5 elapsed, loop 1 is 1.5 in, so the steps
  // are placed at 0.5.
  const double loop = std::floor(elapsed_ / d);
  const double within = elapsed_ - loop * d;
  Place(static_cast<long long>(loop) % 2 == 1 ? d - within : within);
}

// Tweens -------------------------------------------------------------------------------------------------------

TweenPtr Tweens::LocalMove(Scenode* node, Vector3 end, float duration) {
  auto t = std::make_shared<Tweener>(node, end, duration);
  Live().push_back(t);
  return t;
}

PathTweenPtr Tweens::Path(Scenode* node, std::vector<Vector3> points, float duration, PathType, PathMode,
                          int resolution) {
  // Valid counts are 4, 7, 10 and so on; PathTween's constructor and OnSegment index the points
  // without checking again.
  if (points.size() < 4 || (points.size() - 1) % 3 != 0)
    throw std::invalid_argument("a cubic Bezier path takes a start point and three points per segment");
  if (resolution < 1) throw std::invalid_argument("a path's resolution is at least 1");
  return std::make_shared<PathTween>(node, std::move(points), duration, resolution);
}

SequencePtr Tweens::NewSequence() { return std::make_shared<Sequence>(); }

void Tweens::Start(std::shared_ptr<Tween> tween) { Live().push_back(std::move(tween)); }

void Tweens::Tick(float dt) {
  // Iterates over a copy, because callbacks may start tweens and so grow the live list. Those
  // first advance on the next tick, and the copy keeps every tween alive through its own Advance.
  auto batch = Live();
  for (auto& t : batch) t->Advance(dt);
  std::erase_if(Live(), [](const std::shared_ptr<Tween>& t) { return !t->IsActive(); });
}

int Tweens::ActiveCount() {
  return static_cast<int>(
      std::count_if(Live().begin(), Live().end(), [](const std::shared_ptr<Tween>& t) { return t->IsActive(); }));
}

void Tweens::KillAll() {
  // The list is emptied before the tweens are killed, so the loop runs over a private list. No
  // completion callback is called.
  auto all = std::move(Live());
  Live().clear();
  for (auto& t : all) t->Kill(false);
}

}  // namespace cp::engine
