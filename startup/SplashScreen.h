#pragma once
// The splash: plays the clip of the video player on its object for at most maxDuration seconds of real
// time. Completion (the clip's end or the time limit, whichever comes first) runs the callback once.
#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/Controls.h"
#include "platform/ui/VideoPlayer.h"

namespace VozIrarozari {

class SplashScreen : public cp::engine::Component {
 public:
  float maxDuration = 10;

  void Awake() override;
  // Replaces any earlier callback and restarts the clip and the timer.
  void PlaySplash(std::function<void()> callback);
  void StopSplash();
  bool IsComplete() const { return _isComplete; }

 private:
  cp::engine::Routine DurationTimer(double seconds);
  void Complete();

  cp::engine::Ref<cp::ui::VideoPlayer> _videoPlayer;
  cp::engine::Ref<cp::ui::RawImage> _cover;
  std::function<void()> _onComplete;
  bool _isComplete = true;
};

}  // namespace VozIrarozari
