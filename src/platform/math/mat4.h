// 4x4 float matrix, column-major (m[column * 4 + row]), for transforms and rendering.
// The world is left-handed (x right, y up, z forward); Perspective maps view-space +z into
// the screen.
#pragma once

#include "platform/math/bounds.h"
#include "platform/math/quat.h"
#include "platform/math/vec.h"

namespace wf {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 Identity() { return {}; }
  static Mat4 Translate(const Vec3& t);
  static Mat4 Scale(const Vec3& s);
  static Mat4 Rotate(const Quat& q);
  static Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);
  /// Left-handed perspective; fovYDeg vertical field of view; depth mapped to -1..1 (GL).
  static Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
  /// Left-handed orthographic box (view-space x, y, z ranges), depth mapped to -1..1.
  static Mat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
  /// World-to-view matrix of an eye at `eye` looking along the rotation's +z.
  static Mat4 View(const Vec3& eye, const Quat& rotation);

  float& At(int row, int col) { return m[col * 4 + row]; }
  float At(int row, int col) const { return m[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(const Vec4& v) const;
  Vec3 MultiplyPoint(const Vec3& p) const;  ///< with perspective divide
  Vec3 MultiplyPoint3x4(const Vec3& p) const;
  Vec3 MultiplyVector(const Vec3& v) const;
  Mat4 Inverse() const;
  Mat4 Transposed() const;
  /// World bounds of a local box transformed by this matrix.
  Bounds TransformBounds(const Bounds& b) const;
};

}  // namespace wf
