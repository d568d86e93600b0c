/*
 * Looks up animations by name and records which one each numbered track holds; no playback time is
 * kept.
 */
#include "platform/engine/Rigmotion.h"

#include <stdexcept>

#include "platform/engine/Scenode.h"

namespace cp::engine {

const RigAnimation* SkeletonData::FindAnimation(std::string_view name) const {
  for (const auto& a : animations_)
    if (a.name == name) return &a;
  return nullptr;
}

const RigTrack& RigmotionAnimation::SetAnimation(int track, std::string_view animation, bool loop) {
  // Checked before the track is touched, so a throw leaves what played there in place.
  if (!skeletonData || !skeletonData->FindAnimation(animation))
    throw std::invalid_argument("animation not found: " + std::string(animation));
  // The returned reference stays valid until the track is erased, as map entries do not move; a
  // later call for the same track overwrites what it refers to.
  return tracks_[track] = RigTrack{std::string(animation), loop};
}

const RigTrack* RigmotionAnimation::Current(int track) const {
  auto it = tracks_.find(track);
  return it == tracks_.end() ? nullptr : &it->second;
}

RigmotionAnimation* RigmotionAnimation::InChildren(const Scenode* node) {
  // A destroyed node ends the search of its whole subtree.
  if (!Alive(node)) return nullptr;
  if (auto* found = node->GetComponent<RigmotionAnimation>()) return found;
  for (const auto& child : node->Children())
    if (auto* found = InChildren(child.get())) return found;
  return nullptr;
}

std::shared_ptr<Component> RigmotionAnimation::CloneForInstantiate() const {
  auto copy = std::make_shared<RigmotionAnimation>();
  // The copy shares the skeleton data but starts with empty tracks.
  copy->skeletonData = skeletonData;
  return copy;
}

}  // namespace cp::engine
