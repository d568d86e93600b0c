#pragma once
// A camera on a node: it looks along its node's +Z axis, with +Y up. Screen points are in pixels from the
// bottom-left corner; z is the distance in front of the camera.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace cp::engine {

class Camera : public Component {
 public:
  static constexpr const char* kTypeName = "Camera";

  float fieldOfView = 60;  // vertical, degrees
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in world units
  int pixelWidth = 1280, pixelHeight = 720;

  Vector3 WorldToScreenPoint(Vector3 world) const;
  // The world point `screen.z` in front of the camera under the screen point (x, y); for an orthographic camera
  // z only moves the point along the view direction.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
};

}  // namespace cp::engine
