#pragma once
// An animator of the engine stand-in: it keeps its parameters, its speed and the state it was told to play at
// which normalised time; there are no clips to pose, so scenes and tests read what it holds.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"

namespace cp::engine {

class Animator : public Component {
 public:
  static constexpr const char* kTypeName = "Animator";

  // The engine's state and parameter hash of a name (32-bit FNV-1a here).
  static int StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return static_cast<int>(h);
  }

  float speed = 1;

  void SetBool(std::string_view name, bool value) { bools_[StringToHash(name)] = value; }
  bool GetBool(std::string_view name) const {
    auto it = bools_.find(StringToHash(name));
    return it != bools_.end() && it->second;
  }
  // Plays the state from the normalised time; layer -1 is whichever layer holds it.
  void Play(int stateHash, int layer = -1, float normalizedTime = 0) {
    state_ = stateHash;
    layer_ = layer;
    time_ = normalizedTime;
    ++plays_;
  }
  int StateHash() const { return state_; }
  int Layer() const { return layer_; }
  float NormalizedTime() const { return time_; }
  int PlayCount() const { return plays_; }

  std::shared_ptr<Component> CloneForInstantiate() const override {
    auto copy = std::make_shared<Animator>();
    copy->speed = speed;
    copy->bools_ = bools_;
    return copy;
  }

 private:
  std::map<int, bool> bools_;
  int state_ = 0, layer_ = -1, plays_ = 0;
  float time_ = 0;
};

}  // namespace cp::engine
