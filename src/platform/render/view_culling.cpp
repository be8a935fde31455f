/*
 * Decides from bounds, planes and distances what a view may leave out. FrustumPlanes supplies
 * planes that the two box tests can take, both measuring the box with Reach; the other functions
 * work in pixels, giving an item's projected radius and the thresholds to hold it against.
 */
#include "platform/render/view_culling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/math/mathf.h"

namespace wf {
namespace {

// Half the box's thickness along the plane normal: a centre further than this behind the plane
// puts the whole box outside.
float Reach(const VisibilityPlane& p, const Bounds& b) {
  return std::fabs(p.n.x) * b.extents.x + std::fabs(p.n.y) * b.extents.y + std::fabs(p.n.z) * b.extents.z;
}

}  // namespace

void FrustumPlanes(const Mat4& m, VisibilityPlane out[6]) {
  auto row = [&](int r) { return Vec4(m.At(r, 0), m.At(r, 1), m.At(r, 2), m.At(r, 3)); };
  const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  const Vec4 p[6] = {{r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w},
                     {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
                     {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w},
                     {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
                     {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w},
                     {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w}};
  // Dividing by the normal's length turns d into a true distance, comparable with Reach.
  for (int i = 0; i < 6; ++i) {
    const Vec3 n{p[i].x, p[i].y, p[i].z};
    const float len = n.Magnitude();
    out[i] = {n / len, p[i].w / len};
  }
}

// Conservative: a box outside the frustum near a corner can still pass, since no single plane
// rejects it. A count of zero accepts every box.
bool BoxInPlanes(const Bounds& b, const VisibilityPlane* planes, int count) {
  for (int i = 0; i < count; ++i)
    if (Vec3::Dot(planes[i].n, b.center) + planes[i].d < -Reach(planes[i], b)) return false;
  return true;
}

float ProjectedRadiusPx(const Bounds& box, const Vec3& eye, float fovDeg, int heightPx) {
  const float r = box.extents.Magnitude();
  const float dist = (box.center - eye).Magnitude();
  if (dist <= r) return std::numeric_limits<float>::max();
  const float tanHalf = std::tan(std::clamp(fovDeg, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
  // A radius of 1 at distance 10, with a 90 degree view 1000 pixels high, gives 1 / (10 * 1) * 500
  // = 50 pixels.
  return r / (dist * tanHalf) * (static_cast<float>(heightPx) * 0.5f);
}

float MinDrawRadiusPx(bool emissive, float lodBias) {
  // The floor keeps a zero or negative bias from breaking the division.
  const float bias = std::max(lodBias, 0.05f);
  return (emissive ? 0.75f : 2.0f) / bias;
}

float FarMeshRadiusPx(float lodBias) { return 48.0f / std::max(lodBias, 0.05f); }

bool ShadowReachesPlanes(const Bounds& b, const Vec3& dir, float reach, const VisibilityPlane* planes,
                         int count) {
  for (int i = 0; i < count; ++i) {
    const VisibilityPlane& p = planes[i];
    // The box's signed distance along the sweep is linear in how far it has moved; its most
    // inside point is at one of the two ends.
    const float start = Vec3::Dot(p.n, b.center) + p.d;
    const float best = start + std::max(0.0f, reach * Vec3::Dot(p.n, dir));
    if (best < -Reach(p, b)) return false;
  }
  return true;
}

}  // namespace wf
