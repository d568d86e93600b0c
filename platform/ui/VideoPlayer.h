#pragma once
// Video playback stand-in: a clip is a name and a length; playback advances with unscaled frame time
// (real time), so a paused game clock does not stop it. Reaching the clip's end raises loopPointReached
// once per pass; a looping player starts the clip again, a non-looping one stops.
#include <string>

#include "platform/engine/Component.h"
#include "platform/ui/Event.h"

namespace cp::ui {

class VideoPlayer : public cp::engine::Component {
 public:
  Event<VideoPlayer*> loopPointReached;

  void SetClip(std::string name, double lengthSeconds) {
    clip_ = std::move(name);
    length_ = lengthSeconds > 0 ? lengthSeconds : 0;
  }
  const std::string& Clip() const { return clip_; }
  double Length() const { return length_; }
  bool IsLooping() const { return looping_; }
  void SetLooping(bool on) { looping_ = on; }

  double Time() const { return time_; }
  void SetTime(double t) { time_ = t < 0 ? 0 : t; }
  bool IsPlaying() const { return playing_; }
  // Without a clip nothing plays.
  void Play() { playing_ = !clip_.empty(); }
  void Pause() { playing_ = false; }
  void Stop() {
    playing_ = false;
    time_ = 0;
  }

  void Update() override;

 private:
  std::string clip_;
  double length_ = 0;
  double time_ = 0;
  bool playing_ = false;
  bool looping_ = false;
};

}  // namespace cp::ui
