/*
 * Shows a cover and plays a clip that can end in two ways: the video player's loopPointReached
 * event or a real-time timer. Both lead to Complete, where _isComplete lets only the first one
 * count.
 */
#include "startup/SplashScreen.h"

#include <utility>

#include "platform/engine/Scenode.h"

namespace VozIrarozari {

void SplashScreen::Awake() {
  _cover = Node()->GetComponent<cp::ui::RawImage>();
  if (_cover) _cover->SetEnabled(true);
  _videoPlayer = Node()->GetComponent<cp::ui::VideoPlayer>();
  if (_videoPlayer) {
    cp::engine::Ref<SplashScreen> self(this);
    _videoPlayer->loopPointReached.AddListener([self](cp::ui::VideoPlayer*) {
      if (self) self->Complete();
    });
  }
}

void SplashScreen::PlaySplash(std::function<void()> callback) {
  Node()->SetActive(true);
  _onComplete = std::move(callback);
  if (_videoPlayer) {
    _videoPlayer->SetTime(0);
    _videoPlayer->Play();
  }
  _isComplete = false;
  // Stops the timer of an earlier play, which would otherwise cut this one short.
  StopAllRoutines();
  StartRoutine(DurationTimer(maxDuration));
}

// Ends the splash without running the callback; the flag makes a late Complete return at once.
void SplashScreen::StopSplash() {
  Node()->SetActive(false);
  StopAllRoutines();
  _isComplete = true;
}

cp::engine::Routine SplashScreen::DurationTimer(double seconds) {
  co_await cp::engine::WaitForRealtime{seconds};
  Complete();
}

// Marked complete before the callback runs, so the clip's end and the timer can never both fire it.
void SplashScreen::Complete() {
  if (_isComplete) return;
  _isComplete = true;
  auto callback = std::exchange(_onComplete, nullptr);
  if (callback) callback();
  StopSplash();
}

}  // namespace VozIrarozari
