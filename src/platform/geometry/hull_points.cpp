#include "platform/geometry/hull_points.h"

#include <algorithm>
#include <cmath>

#include "platform/math/mathf.h"

namespace wf {

namespace {

/// For each of the kMaxHullPoints directions, the index of the vertex farthest along it.
/// One pass over the vertices with all directions at once; written so that the compiler
/// vectorises the inner loop (a 20,000-vertex mesh takes a fraction of a millisecond).
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O3")))
#endif
void ExtremePoints(std::span<const Vec3> verts, const float* dx, const float* dy, const float* dz,
                   int* bestIndex) {
  constexpr int kDirs = kMaxHullPoints;
  alignas(32) float best[kDirs];
  alignas(32) int index[kDirs];
  for (int k = 0; k < kDirs; ++k) best[k] = -1e30f, index[k] = 0;
  for (size_t i = 0; i < verts.size(); ++i) {
    const float x = verts[i].x, y = verts[i].y, z = verts[i].z;
    const int vi = static_cast<int>(i);
    for (int k = 0; k < kDirs; ++k) {
      const float dot = x * dx[k] + y * dy[k] + z * dz[k];
      // Branch-free select so the loop vectorises.
      const int mask = -static_cast<int>(dot > best[k]);
      best[k] = dot > best[k] ? dot : best[k];
      index[k] = (index[k] & ~mask) | (vi & mask);
    }
  }
  for (int k = 0; k < kDirs; ++k) bestIndex[k] = index[k];
}

}  // namespace

std::vector<Vec3> SphereDirections(int count) {
  std::vector<Vec3> d;
  d.reserve(static_cast<size_t>(count));
  const float golden = kPi * (3.0f - std::sqrt(5.0f));
  for (int i = 0; i < count; ++i) {
    const float y = 1.0f - (i + 0.5f) * 2.0f / count;
    const float r = std::sqrt(std::fmax(0.0f, 1.0f - y * y));
    const float t = golden * i;
    d.push_back({std::cos(t) * r, y, std::sin(t) * r});
  }
  return d;
}

const std::vector<Vec3>& HullDirections() {
  static const std::vector<Vec3> dirs = SphereDirections(kMaxHullPoints);
  return dirs;
}

std::vector<uint32_t> ReducedHullPoints(std::span<const Vec3> verts, const Vec3& scale) {
  const std::vector<Vec3>& dirs = HullDirections();
  constexpr int kDirs = kMaxHullPoints;
  alignas(32) float dx[kDirs], dy[kDirs], dz[kDirs];
  int bestIndex[kDirs];
  for (int k = 0; k < kDirs; ++k) {
    // Directions in the mesh's own space, so the scale need not touch every vertex.
    const Vec3 d = Vec3::Scale(dirs[static_cast<size_t>(k)], scale);
    dx[k] = d.x, dy[k] = d.y, dz[k] = d.z;
  }
  ExtremePoints(verts, dx, dy, dz, bestIndex);
  std::vector<uint32_t> picked(bestIndex, bestIndex + kDirs);
  std::sort(picked.begin(), picked.end());
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  return picked;
}

}  // namespace wf
