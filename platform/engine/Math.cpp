/*
 * Builds rotations from Euler angles in degrees, reads them back, and composes and applies 4x4
 * transforms. Matrices are stored by column, so element (row, c) is m[c * 4 + row] and the
 * translation sits in m[12] to m[14].
 */
#include "platform/engine/Math.h"

namespace cp::engine {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;
}

Quaternion Quaternion::Euler(Vector3 deg) {
  auto axis = [](float angle, float ax, float ay, float az) {
    // Quaternions use the half angle: 90 degrees about y gives (0, 0.707, 0, 0.707).
    float h = angle * kDeg * 0.5f, s = std::sin(h);
    return Quaternion{ax * s, ay * s, az * s, std::cos(h)};
  };
  // The rightmost factor acts first: z, then x, then y. EulerAngles depends on this order.
  return axis(deg.y, 0, 1, 0) * axis(deg.x, 1, 0, 0) * axis(deg.z, 0, 0, 1);
}

Vector3 Quaternion::EulerAngles() const {
  // Inverse of Euler() for the Y * X * Z order.
  float sx = 2 * (w * x - y * z);
  // Rounding can push the value just past 1, where asin returns NaN.
  sx = sx > 1 ? 1 : (sx < -1 ? -1 : sx);
  float ex = std::asin(sx);
  float ey = std::atan2(2 * (w * y + x * z), 1 - 2 * (x * x + y * y));
  float ez = std::atan2(2 * (w * z + x * y), 1 - 2 * (x * x + z * z));
  auto wrap = [](float r) {
    float d = r / kDeg;
    if (d < 0) d += 360;
    // A tiny negative angle plus 360 can round to exactly 360, which becomes 0.
    if (d >= 360) d -= 360;
    return d;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

// Scales, then rotates, then moves. `q` must have unit length.
Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
  Matrix4x4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z,
        wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.m[0] = (1 - 2 * (yy + zz)) * s.x;
  r.m[1] = 2 * (xy + wz) * s.x;
  r.m[2] = 2 * (xz - wy) * s.x;
  r.m[3] = 0;
  r.m[4] = 2 * (xy - wz) * s.y;
  r.m[5] = (1 - 2 * (xx + zz)) * s.y;
  r.m[6] = 2 * (yz + wx) * s.y;
  r.m[7] = 0;
  r.m[8] = 2 * (xz + wy) * s.z;
  r.m[9] = 2 * (yz - wx) * s.z;
  r.m[10] = (1 - 2 * (xx + yy)) * s.z;
  r.m[11] = 0;
  r.m[12] = p.x;
  r.m[13] = p.y;
  r.m[14] = p.z;
  r.m[15] = 1;
  return r;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float v = 0;
      for (int k = 0; k < 4; ++k) v += a.At(row, k) * b.At(k, c);
      r.m[c * 4 + row] = v;
    }
  return r;
}

// Takes w as 1 and ignores the bottom row, so it suits affine matrices, not projections.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
          At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
          At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

}  // namespace cp::engine
