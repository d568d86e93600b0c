/*
 * Advances playback each frame and settles the new state before raising the event, so a handler's
 * changes to the player persist.
 */
#include "platform/ui/VideoPlayer.h"

#include "platform/engine/Engine.h"

namespace cp::ui {

void VideoPlayer::Update() {
  if (!playing_) return;
  time_ += cp::engine::Engine::Get().GetClock().UnscaledDeltaTime();
  if (time_ < length_) return;
  if (looping_) {
    time_ = 0;
  } else {
    playing_ = false;
    time_ = length_;
  }
  loopPointReached.Invoke(this);
}

}  // namespace cp::ui
