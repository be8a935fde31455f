// One deformable mesh of a vehicle: the working copy of its vertices, where all dents
// accumulate, the vehicle's own copy of the mesh rebuilt from it, and the collider that
// follows it.
#pragma once

#include <memory>
#include <vector>

#include "damage/dent_index.h"
#include "platform/math/vec.h"
#include "platform/scene/ref.h"

namespace wf {

class Object;
class Mesh;
class MeshFilter;
class MeshCollider;

struct DamageMeshData {
  /// The scene object the mesh belongs to.
  Ref<Object> MeshObject;
  /// Declared for authoring tools; the controller neither fills nor reads it.
  Ref<wf::MeshFilter> MeshHolder;
  /// The collider that must follow the mesh, or none.
  Ref<wf::MeshCollider> MeshCollider;
  /// Verts changed since the last rebuild.
  bool Damaged = false;
  /// Working copy of the vertex positions, mesh-local.
  std::vector<Vec3> Verts;
  /// The vehicle's own copy of the mesh; the shared asset is never changed.
  std::shared_ptr<wf::Mesh> Mesh;

  /// Tree over Verts that keeps each dent to the vertices that can be in range.
  DentIndex Index;
  /// For a collider that is a convex hull (on a moving body) of a large mesh: the small mesh
  /// of hull points the collider is given instead, so that rebuilding the physics shape costs
  /// the same whatever the size of the render mesh. None otherwise.
  std::shared_ptr<wf::Mesh> HullMesh;
  /// The extreme vertex per hull direction at the last rebuild (where the next search starts).
  std::vector<uint32_t> HullPicks;

  // Normals of the dented area only: a vertex's normal changes only when a triangle around it
  // moved, and it is summed over its triangles in the mesh's order, as a full recalculation
  // would, so the result is the same as recalculating the whole mesh.
  /// Triangles (3 indices each, all submeshes in order) and, per vertex, the triangles
  /// around it: TriList[TriStart[v] .. TriStart[v + 1]).
  std::vector<uint32_t> Tris, TriStart, TriList;
  /// Working normals, as the mesh has them.
  std::vector<Vec3> Normals;
  /// Vertices moved since the last rebuild, when known (the plain loop does not list them).
  std::vector<uint32_t> Moved;
  bool MovedUnknown = true;
  std::vector<uint32_t> Stamp;
  uint32_t StampValue = 0;
};

}  // namespace wf
