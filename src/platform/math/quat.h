// Rotation quaternion. Angles are degrees; rotation about +y is positive to the right
// (clockwise seen from above), about +x positive pitches the forward axis down.
#pragma once

#include "platform/math/vec.h"

namespace wf {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat Identity() { return {0, 0, 0, 1}; }
  /// Rotation of angleDeg degrees about axis (need not be unit length).
  static Quat AngleAxis(float angleDeg, const Vec3& axis);
  /// Rotation by Euler angles in degrees, applied about z, then x, then y.
  static Quat Euler(float xDeg, float yDeg, float zDeg);
  static Quat Euler(const Vec3& deg) { return Euler(deg.x, deg.y, deg.z); }
  /// Rotation whose +z looks along forward and whose +y is as close to up as possible.
  static Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3::Up());
  /// Smallest rotation taking direction from to direction to.
  static Quat FromToRotation(const Vec3& from, const Vec3& to);
  /// Normalised linear interpolation, t clamped to 0..1.
  static Quat Lerp(const Quat& a, const Quat& b, float t);
  /// Spherical interpolation, t clamped to 0..1.
  static Quat Slerp(const Quat& a, const Quat& b, float t);
  /// Rotates from towards to by at most maxDeg degrees.
  static Quat RotateTowards(const Quat& from, const Quat& to, float maxDeg);
  /// Angle between two rotations, degrees.
  static float Angle(const Quat& a, const Quat& b);
  static constexpr float Dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static Quat Inverse(const Quat& q) { return q.Conjugate(); }

  constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
  Quat Normalized() const;
  /// Euler angles in degrees, each in 0..360, the inverse of Euler().
  Vec3 EulerAngles() const;

  constexpr Quat operator*(const Quat& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  /// Rotates a vector.
  constexpr Vec3 operator*(const Vec3& v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = Vec3::Cross(u, v) * 2.0f;
    return v + t * w + Vec3::Cross(u, t);
  }
};

}  // namespace wf
