#pragma once
// The skeletal-animation stand-in: a component with skeleton data (named animations and their lengths) and
// numbered tracks that hold what plays on them. Nothing is posed or drawn, so scenes and tests read the tracks.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"

namespace cp::engine {

class Scenode;

struct RigAnimation {
  std::string name;
  float duration = 0;  // seconds
};

class SkeletonData {
 public:
  explicit SkeletonData(std::vector<RigAnimation> animations) : animations_(std::move(animations)) {}
  // Null when there is none of that name.
  const RigAnimation* FindAnimation(std::string_view name) const;

 private:
  std::vector<RigAnimation> animations_;
};

struct RigTrack {
  std::string animation;
  bool loop = false;
};

class RigmotionAnimation : public Component {
 public:
  static constexpr const char* kTypeName = "RigmotionAnimation";

  std::shared_ptr<const SkeletonData> skeletonData;

  // Plays the animation on `track` from its start, in place of what played there; std::invalid_argument when the
  // skeleton data has no animation of that name.
  const RigTrack& SetAnimation(int track, std::string_view animation, bool loop);
  // Nothing plays on `track` any more.
  void ClearTrack(int track) { tracks_.erase(track); }
  // Null while nothing plays on `track`.
  const RigTrack* Current(int track) const;

  // The first such component on `node` or below it, inactive objects included (depth first, in child order).
  static RigmotionAnimation* InChildren(const Scenode* node);

  std::shared_ptr<Component> CloneForInstantiate() const override;

 private:
  std::map<int, RigTrack> tracks_;
};

}  // namespace cp::engine
