#pragma once
// The frame's UI phases, run after LateUpdate (and by Perform for an immediate rebuild):
//   1. OnRectTransformDimensionsChange on the components of every node whose rect changed size since the last
//      run, in the order the changes happened;
//   2. layout rebuilds of the elements marked for one;
//   3. graphic rebuilds (vertices, material) of the elements marked for one.
// An element marked several times before a phase runs is rebuilt once. Work marked while a phase runs (a layout
// that resizes a rect) is taken up by the same run, up to a few passes, so one run leaves everything settled.
#include <functional>

#include "platform/engine/Component.h"

namespace cp::engine {

class Scenode;

class CanvasUpdate {
 public:
  static void DimensionsChanged(Scenode* node);
  static void MarkLayoutRebuild(Component* element, std::function<void()> rebuild);
  static void MarkGraphicRebuild(Component* element, std::function<void()> rebuild);
  static bool Pending();
  static void Perform();
};

}  // namespace cp::engine
