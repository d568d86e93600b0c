#pragma once
// The value-tweening stand-in. Every live tween advances by the frame's delta time once per frame (the engine calls
// Tick after Update's routines; tests call it themselves), so a run with a virtual clock is exact and repeatable.
// Easing is out-quad. A tween that reaches its end sets the end value, runs its update and then its completion
// callback, and is gone. A tween whose node is destroyed dies quietly.
//  - Tweener: a node's local position from where it is to an end value.
//  - PathTween: a node's world position along a path; it plays inside a Sequence.
//  - Sequence: plays its path tweens one after another, looped; it is live from Play() on.
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace cp::engine {

class Scenode;

// What the live list advances.
class Tween {
 public:
  virtual ~Tween() = default;
  bool IsActive() const { return active_; }
  // True once it ran to its end or was killed with completion.
  bool IsComplete() const { return complete_; }
  // Stops the tween. With `complete` it jumps to its end and the completion callback runs first.
  void Kill(bool complete = false);
  // Internal (Tweens).
  virtual void Advance(float dt) = 0;

 protected:
  // Goes to the end, stops and runs the completion callback.
  virtual void Finish() = 0;
  // Stopped without completing.
  virtual void Dropped() {}
  bool active_ = true, complete_ = false;
};

class Tweener final : public Tween {
 public:
  Vector3 EndValue() const { return end_; }
  float Duration() const { return duration_; }
  float Delay() const { return delay_; }
  float Elapsed() const { return elapsed_; }

  Tweener& SetDelay(float seconds);
  Tweener& OnUpdate(std::function<void()> fn);
  Tweener& OnComplete(std::function<void()> fn);
  // New end value and duration; the tween restarts from the node's current position (its delay is not replayed).
  void ChangeEndValue(Vector3 end, float duration);

  // Internal (Tweens).
  Tweener(Scenode* node, Vector3 end, float duration);
  void Advance(float dt) override;

 private:
  void Place(float t);
  void Finish() override;
  Ref<Scenode> node_;
  Vector3 start_, end_;
  float duration_ = 0, delay_ = 0, elapsed_ = 0, waited_ = 0;
  bool delayDone_ = false;
  std::function<void()> onUpdate_, onComplete_;
};

using TweenPtr = std::shared_ptr<Tweener>;

// How the points of a path are joined: cubic Bézier takes the start, then a control, a control and an end point
// per segment.
enum class PathType { CubicBezier };
// Full 3-D: the node moves on every axis (nothing turns it).
enum class PathMode { Full3D };
// Yoyo: every second loop plays backwards.
enum class LoopType { Yoyo };

class PathTween {
 public:
  float Duration() const { return duration_; }
  // The path's point at `fraction` (0 to 1) of its length, measured over `resolution` chords per segment.
  Vector3 PointAt(float fraction) const;
  // Puts the node where the tween is after `elapsed` seconds (clamped to the duration), eased.
  void Goto(float elapsed);
  bool HasTarget() const;

  // Internal (Tweens).
  PathTween(Scenode* node, std::vector<Vector3> points, float duration, int resolution);

 private:
  Vector3 OnSegment(int segment, float t) const;
  Ref<Scenode> node_;
  std::vector<Vector3> points_;
  std::vector<float> lengths_;  // path length at each chord end, from the start
  float duration_;
  int resolution_;
};

using PathTweenPtr = std::shared_ptr<PathTween>;

class Sequence final : public Tween, public std::enable_shared_from_this<Sequence> {
 public:
  Sequence& Append(PathTweenPtr tween);
  // `loops` -1 loops without end; the completion callback then never runs.
  Sequence& SetLoops(int loops, LoopType type);
  Sequence& OnComplete(std::function<void()> fn);
  // Starts it: it advances from the next tick on.
  Sequence& Play();
  float Duration() const;
  int CompletedLoops() const;

  // Internal (Tweens).
  void Advance(float dt) override;

 private:
  void Place(double time);
  void Finish() override;
  void Dropped() override;
  std::vector<PathTweenPtr> steps_;
  std::function<void()> onComplete_;
  double elapsed_ = 0;
  int loops_ = 1;
  bool playing_ = false;
};

using SequencePtr = std::shared_ptr<Sequence>;

class Tweens {
 public:
  // Moves the node's local position from where it is to `end` in `duration` seconds of game time.
  static TweenPtr LocalMove(Scenode* node, Vector3 end, float duration);
  // A path of the node's world position through `points`; std::invalid_argument for a point count that does not
  // fit the path type, or a resolution below 1.
  static PathTweenPtr Path(Scenode* node, std::vector<Vector3> points, float duration, PathType type, PathMode mode,
                           int resolution);
  // An empty sequence, not yet playing.
  static SequencePtr NewSequence();
  // Advances every live tween; tweens made during the tick start with the next one.
  static void Tick(float dt);
  static int ActiveCount();
  // Kills every tween without completing it (test isolation).
  static void KillAll();

 private:
  friend class Sequence;
  static void Start(std::shared_ptr<Tween> tween);
};

}  // namespace cp::engine
