#pragma once
// The value-tweening stand-in: tweens of a node's local position. Every live tween advances by the frame's delta
// time once per frame (the engine calls Tick after Update's routines; tests call it themselves), so a run with a
// virtual clock is exact and repeatable. Easing is out-quad. A tween that reaches its end sets the end value,
// runs its update and then its completion callback, and is gone. A tween whose node is destroyed dies quietly.
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace cp::engine {

class Scenode;

class Tweener {
 public:
  bool IsActive() const { return active_; }
  Vector3 EndValue() const { return end_; }
  float Duration() const { return duration_; }
  float Delay() const { return delay_; }
  float Elapsed() const { return elapsed_; }

  Tweener& SetDelay(float seconds);
  Tweener& OnUpdate(std::function<void()> fn);
  Tweener& OnComplete(std::function<void()> fn);
  // New end value and duration; the tween restarts from the node's current position (its delay is not replayed).
  void ChangeEndValue(Vector3 end, float duration);
  // Stops the tween. With `complete` the node jumps to the end value and the completion callback runs first.
  void Kill(bool complete = false);

  // Internal (Tweens).
  Tweener(Scenode* node, Vector3 end, float duration);
  void Advance(float dt);

 private:
  void Place(float t);
  void Finish();
  Ref<Scenode> node_;
  Vector3 start_, end_;
  float duration_ = 0, delay_ = 0, elapsed_ = 0, waited_ = 0;
  bool active_ = true, delayDone_ = false;
  std::function<void()> onUpdate_, onComplete_;
};

using TweenPtr = std::shared_ptr<Tweener>;

class Tweens {
 public:
  // Moves the node's local position from where it is to `end` in `duration` seconds of game time.
  static TweenPtr LocalMove(Scenode* node, Vector3 end, float duration);
  // Advances every live tween; tweens made during the tick start with the next one.
  static void Tick(float dt);
  static int ActiveCount();
  // Kills every tween without completing it (test isolation).
  static void KillAll();
};

}  // namespace cp::engine
