// Float vectors. World y is up; an object's forward is +z and its right +x.
#pragma once

#include <cmath>

#include "platform/math/mathf.h"

namespace wf {

// Two floats, zero by default, with component-wise arithmetic. Only Normalized guards against
// division by a tiny length; operator/ divides as given.
struct Vec2 {
  float x = 0, y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Vec2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  // Exact comparison without tolerance, so values reached by different arithmetic may differ in
  // the last bit and compare unequal.
  constexpr bool operator==(const Vec2&) const = default;
  // Index 0 is x and every other value is y, so callers must keep to 0 and 1.
  float& operator[](int i) { return i == 0 ? x : y; }
  float operator[](int i) const { return i == 0 ? x : y; }

  float Magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrMagnitude() const { return x * x + y * y; }
  Vec2 Normalized() const {
    const float m = Magnitude();
    // A vector too short to have a reliable direction becomes zero, which callers can test for.
    // (3, 4) has length 5 and gives (0.6, 0.8).
    return m > 1e-5f ? *this / m : Vec2{};
  }
  static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Magnitude(); }
  static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    // Clamping keeps the result between a and b: t = 1.5 gives the same as t = 1.
    t = mathf::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr Vec2 Zero() { return {0, 0}; }
  static constexpr Vec2 One() { return {1, 1}; }
};
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

// Three floats used for points, directions and scales alike. The axes are left-handed:
// Cross(Right, Up) is Forward, and the rotation code relies on it.
struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(const Vec3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  Vec3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  // Index 0 is x, 1 is y and every other value is z; callers must stay within 0..2.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  // Avoids the square root, so it suits comparisons, but limits must be squared too: the 1e-12
  // used in Project means a length of 1e-6.
  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  /// Unit vector, or zero for vectors shorter than 1e-5.
  Vec3 Normalized() const {
    const float m = Magnitude();
    return m > 1e-5f ? *this / m : Vec3{};
  }

  static constexpr float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Perpendicular to both inputs, with length |a||b|sin of the angle between them, so parallel
  // inputs give zero. Swapping the arguments flips the sign: Cross(Up, Forward) is Right,
  // Cross(Forward, Up) is Left.
  static constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(const Vec3& a, const Vec3& b) { return (a - b).Magnitude(); }
  static constexpr Vec3 Scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  /// Linear interpolation with t clamped to 0..1.
  static constexpr Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    t = mathf::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  // Values of t outside 0..1 extrapolate: from 0 to 10, t = 1.5 gives 15.
  static constexpr Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  /// Steps towards target by at most maxDelta, landing exactly on it when closer.
  static Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 d = target - current;
    const float dist = d.Magnitude();
    // The zero test matters when maxDelta is negative, since the first test then fails and the
    // step below would divide by zero. A negative maxDelta otherwise moves away from target.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
  }
  static Vec3 Project(const Vec3& v, const Vec3& onNormal) {
    const float sq = onNormal.SqrMagnitude();
    // Dividing by the squared length means onNormal need not be unit: (3, 4, 0) onto (2, 0, 0) is
    // 6 / 4 = 1.5 times it, or (3, 0, 0). A near-zero onNormal gives zero.
    return sq < 1e-12f ? Vec3{} : onNormal * (Dot(v, onNormal) / sq);
  }
  // Removes the part along the normal, so (3, 4, 0) with normal (2, 0, 0) leaves (0, 4, 0). A
  // near-zero normal leaves v unchanged.
  static Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - Project(v, planeNormal); }
  /// Unsigned angle between two vectors, degrees.
  static float Angle(const Vec3& a, const Vec3& b) {
    const float denom = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN.
    return std::acos(mathf::Clamp(Dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
  }
  /// Angle from a to b about axis, degrees, positive clockwise when looking along the axis.
  static float SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
    const float angle = Angle(a, b);
    // The axis supplies only the sign, so its length is irrelevant. About Up, Forward to Right is
    // +90 and Right to Forward is -90; a dot product of zero counts as positive.
    return Dot(axis, Cross(a, b)) < 0.0f ? -angle : angle;
  }
  static Vec3 Min(const Vec3& a, const Vec3& b) {
    // fmin ignores a NaN when the other operand is a number, so one bad component does not spread
    // into the bounds.
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
  }
  static Vec3 Max(const Vec3& a, const Vec3& b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
  }
  static Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
    const float sq = v.SqrMagnitude();
    // The root is taken only for vectors that are too long. (3, 4, 0) limited to 2 compares 25
    // with 4 and becomes (1.2, 1.6, 0).
    return sq > maxLength * maxLength ? v / std::sqrt(sq) * maxLength : v;
  }

  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Down() { return {0, -1, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Back() { return {0, 0, -1}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
  static constexpr Vec3 Left() { return {-1, 0, 0}; }
};
constexpr Vec3 operator*(float s, const Vec3& v) { return v * s; }

// Plain carrier for four floats without arithmetic. Its default w is 0, unlike Quat, whose default
// w is 1.
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vec4(const Vec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
  // Drops w without dividing by it.
  constexpr Vec3 xyz() const { return {x, y, z}; }
  constexpr bool operator==(const Vec4&) const = default;
};

}  // namespace wf
