/*
 * Converts points between world and screen by way of the node's local space and a view scaled to
 * run from -1 to 1 on both axes; the two methods mirror each other's steps.
 */
#include "platform/engine/Camera.h"

#include <cmath>

#include "platform/engine/Scenode.h"

namespace cp::engine {

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 p = Node() ? Node()->InverseTransformPoint(world) : world;
  float aspect = pixelHeight > 0 ? static_cast<float>(pixelWidth) / pixelHeight : 1;
  // Dividing by 360 halves the angle while turning degrees into radians: 60 degrees at z 10 gives
  // tan(30°) * 10, about 5.77.
  float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 3.14159265f / 360.0f) * p.z;
  // A point in the camera's own plane would otherwise divide by zero.
  if (halfH == 0) return {0, 0, p.z};
  float nx = p.x / (halfH * aspect), ny = p.y / halfH;
  return {(nx + 1) * 0.5f * pixelWidth, (ny + 1) * 0.5f * pixelHeight, p.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  float aspect = pixelHeight > 0 ? static_cast<float>(pixelWidth) / pixelHeight : 1;
  float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 3.14159265f / 360.0f) * screen.z;
  float nx = pixelWidth > 0 ? screen.x / pixelWidth * 2 - 1 : 0;
  float ny = pixelHeight > 0 ? screen.y / pixelHeight * 2 - 1 : 0;
  Vector3 local{nx * halfH * aspect, ny * halfH, screen.z};
  return Node() ? Node()->TransformPoint(local) : local;
}

}  // namespace cp::engine
