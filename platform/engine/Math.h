/*
 * Small float value types for positions, rotations, colours, boxes and matrices, with no shared
 * state. Arithmetic works per component and returns new values. A quaternion product combines two
 * rotations, and a quaternion times a vector rotates that vector. Equality is the defaulted
 * member-by-member comparison, so it is exact and has no tolerance for rounding.
 */
#pragma once
// Engine value types: plain copyable structs (scripts receive them by value).
#include <cmath>

namespace cp::engine {

struct Vector2 {
  float x = 0, y = 0;
  friend Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vector2, Vector2) = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend bool operator==(Vector3, Vector3) = default;
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(Vector4, Vector4) = default;
};

// Rotation as a unit quaternion; the default value is the identity.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(Quaternion, Quaternion) = default;
  friend Quaternion operator*(Quaternion a, Quaternion b) {
    // Order matters: (a * b) * v gives the same result as a * (b * v), so b turns the point first.
    // The product is not normalised, so rounding can build up over long chains.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  // Rotates a point.
  friend Vector3 operator*(Quaternion q, Vector3 v) {
    Vector3 u{q.x, q.y, q.z};
    auto cross = [](Vector3 a, Vector3 b) {
      return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    // Equals q * v * conjugate(q) without two full products, but only for a unit quaternion. A
    // quarter turn about z, q = (0, 0, 0.707, 0.707), on (1, 0, 0) gives t = (0, 1.414, 0), then
    // (1, 0, 0) + (0, 1, 0) + (-1, 0, 0) = (0, 1, 0).
    Vector3 t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
  }
  // Euler angles in degrees, applied Z, then X, then Y.
  static Quaternion Euler(Vector3 deg);
  Vector3 EulerAngles() const;
};

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(Color, Color) = default;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(Rect, Rect) = default;
  // Half-open on both axes: with x = 0 and width = 10, 0 is inside and 10 is not, so rectangles
  // that touch never both claim a point. A zero or negative size contains nothing.
  bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// Extents are half sizes: center 5 with extents 2 spans 3 to 7.
struct Bounds {
  Vector3 center, extents;
  friend bool operator==(Bounds, Bounds) = default;
  Vector3 Min() const { return center - extents; }
  Vector3 Max() const { return center + extents; }
};

// Column-major 4x4 matrix: m[column * 4 + row].
struct Matrix4x4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
  // Both indices must be 0 to 3; At(0, 3) reads m[12].
  float At(int row, int col) const { return m[col * 4 + row]; }
  static Matrix4x4 TRS(Vector3 pos, Quaternion rot, Vector3 scale);
  friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
  Vector3 MultiplyPoint(Vector3 p) const;
};

}  // namespace cp::engine
