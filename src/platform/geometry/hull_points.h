// The reduced point set of a convex hull: for each of a fixed set of directions spread evenly
// over the sphere, the vertex farthest along it. Physics builds the hull of a moving mesh
// collider from this set; body deformation keeps the same set up to date through its vertex
// tree, so both agree on which vertices make a hull.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/math/vec.h"

namespace wf {

/// Most points a hull keeps; a mesh with more vertices is reduced to its extremes.
inline constexpr int kMaxHullPoints = 128;

/// `count` unit directions on a Fibonacci sphere: evenly spread, the same on every call.
std::vector<Vec3> SphereDirections(int count);

/// The kMaxHullPoints directions of the reduced point set.
const std::vector<Vec3>& HullDirections();

/// The reduced point set of `verts` as they would be scaled by `scale`: the indices of the
/// extreme vertex along each of HullDirections() (the lowest index on ties), sorted, each
/// once. The search runs in the vertices' own space, so no vertex is scaled.
std::vector<uint32_t> ReducedHullPoints(std::span<const Vec3> verts, const Vec3& scale);

}  // namespace wf
