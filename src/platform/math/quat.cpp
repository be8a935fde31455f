/*
 * Builds, blends and takes apart rotations held as unit quaternions. Constructors turn an axis,
 * Euler angles or directions into a quaternion, with fallbacks for input too short or parallel to
 * define one. Blending treats q and -q as the same rotation: RotateTowards measures with Angle,
 * then steps through Slerp, which hands nearly equal inputs to Lerp.
 */
#include "platform/math/quat.h"

#include <cmath>

namespace wf {

Quat Quat::AngleAxis(float angleDeg, const Vec3& axis) {
  const Vec3 n = axis.Normalized();
  // Normalized() gives zero for a too short axis; without this exit the result would be (0, 0, 0,
  // cos(half)), not a unit quaternion.
  if (n.SqrMagnitude() == 0.0f) return Identity();
  const float half = angleDeg * kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
  // The rightmost factor acts on a vector first. EulerAngles() is derived from this order, so the
  // two must change together.
  return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) * AngleAxis(zDeg, Vec3::Forward());
}

Quat Quat::Normalized() const {
  const float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < 1e-12f) return Identity();
  // Products of unit rotations mostly come out with a length that rounds to exactly 1, and
  // dividing by 1 changes nothing.
  if (m == 1.0f) return *this;
  return {x / m, y / m, z / m, w / m};
}

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 f = forward.Normalized();
  if (f.SqrMagnitude() == 0.0f) return Identity();
  Vec3 r = Vec3::Cross(up, f);
  // Also catches a zero up. The chosen substitute is never close to parallel with f, so the cross
  // product has usable length.
  if (r.SqrMagnitude() < 1e-12f) {
    // forward parallel to up: pick any perpendicular right axis.
    r = Vec3::Cross(std::fabs(f.y) < 0.9f ? Vec3::Up() : Vec3::Forward(), f);
  }
  r = r.Normalized();
  const Vec3 u = Vec3::Cross(f, r);
  // Rotation matrix with columns r, u, f.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times one component, picked to be large so that s stays away from
  // zero. Looking along -z with y up gives a diagonal of -1, 1, -1 and trace -1; the m11 branch
  // then has s = 4 and yields (0, 1, 0, 0), a half turn about y.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Quat Quat::FromToRotation(const Vec3& from, const Vec3& to) {
  const Vec3 a = from.Normalized(), b = to.Normalized();
  const float d = Vec3::Dot(a, b);
  if (d > 0.999999f) return Identity();
  // Opposite directions leave no cross product to serve as axis, so any perpendicular one will do;
  // Up steps in when a lies along x.
  if (d < -0.999999f) {
    Vec3 axis = Vec3::Cross(Vec3::Right(), a);
    if (axis.SqrMagnitude() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
    return AngleAxis(180.0f, axis);
  }
  const Vec3 c = Vec3::Cross(a, b);
  // The cross product has length sin and w is 1 + cos of the full angle, which normalising turns
  // into the half-angle form. At 90 degrees, lengths 1 and 1 become 0.7071 each.
  return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quat Quat::Lerp(const Quat& a, const Quat& b, float t) {
  t = mathf::Clamp01(t);
  // Take the short way round.
  const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  return Quat{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
              a.w + (b.w * sign - a.w) * t}
      .Normalized();
}

Quat Quat::Slerp(const Quat& a, const Quat& b0, float t) {
  t = mathf::Clamp01(t);
  Quat b = b0;
  float cosom = Dot(a, b);
  if (cosom < 0.0f) {
    cosom = -cosom;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  // Near-parallel inputs would divide by a sine close to zero below. The limit corresponds to
  // rotations about 3.6 degrees apart.
  if (cosom > 0.9995f) return Lerp(a, b, t);
  const float omega = std::acos(cosom);
  const float so = std::sin(omega);
  const float s0 = std::sin((1.0f - t) * omega) / so, s1 = std::sin(t * omega) / so;
  return Quat{a.x * s0 + b.x * s1, a.y * s0 + b.y * s1, a.z * s0 + b.z * s1, a.w * s0 + b.w * s1}
      .Normalized();
}

float Quat::Angle(const Quat& a, const Quat& b) {
  const float d = std::fmin(std::fabs(Dot(a, b)), 1.0f);
  // The dot product is the cosine of half the angle, hence the doubling. Differences under about
  // 0.16 degrees report as 0, which makes RotateTowards land on its target.
  return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat Quat::RotateTowards(const Quat& from, const Quat& to, float maxDeg) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // With 90 degrees to go and maxDeg 30, t is 1/3.
  return Slerp(from, to, std::fmin(1.0f, maxDeg / angle));
}

Vec3 Quat::EulerAngles() const {
  // Inverse of q = Ry * Rx * Rz.
  const Quat q = Normalized();
  const float sinX = 2.0f * (q.w * q.x - q.y * q.z);
  float ex, ey, ez;
  // At x = ±90 the y and z turns share an axis, so only their combination can be recovered:
  // Euler(90, 30, 10) comes back as (90, 20, 0). The test also keeps a sinX rounded past 1 away
  // from asin.
  if (std::fabs(sinX) >= 0.99999f) {
    // Gimbal lock: fold z into y.
    ex = std::copysign(90.0f, sinX);
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kRad2Deg;
    ez = 0.0f;
  } else {
    ex = std::asin(sinX) * kRad2Deg;
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kRad2Deg;
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRad2Deg;
  }
  // The inputs lie within ±180, so adding one turn is enough: -90 becomes 270.
  auto wrap = [](float a) { return a < 0.0f ? a + 360.0f : (a >= 360.0f ? a - 360.0f : a); };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

}  // namespace wf
