#include "platform/engine/Camera.h"

#include <cmath>

#include "platform/engine/Scenode.h"

namespace cp::engine {

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 p = Node() ? Node()->InverseTransformPoint(world) : world;
  float aspect = pixelHeight > 0 ? static_cast<float>(pixelWidth) / pixelHeight : 1;
  float halfH = orthographic ? orthographicSize : std::tan(fieldOfView * 3.14159265f / 360.0f) * p.z;
  if (halfH == 0) return {0, 0, p.z};
  float nx = p.x / (halfH * aspect), ny = p.y / halfH;
  return {(nx + 1) * 0.5f * pixelWidth, (ny + 1) * 0.5f * pixelHeight, p.z};
}

}  // namespace cp::engine
