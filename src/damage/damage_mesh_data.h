// One deformable mesh of a vehicle: the mesh it shows, the working copy of its vertices, where
// all dents accumulate, and the collider that follows it.
//
// An undented mesh costs the vehicle nothing of its own: it shows the shared mesh (every
// instance of a template draws the same generated meshes), and its collider uses the shared
// mesh or hull point set. The working data (vertex copy, vertex tree) is made when the first
// dent reaches the mesh, the vehicle's own copy of the mesh and the normals' triangle lists
// at the first rebuild after it moved.
#pragma once

#include <cstdint>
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

/// Triangles of a mesh for recomputing the normals of a dented area: the triangles (3 indices
/// each, all submeshes in order, those with an index out of range left out) and, per vertex,
/// the triangles around it: TriList[TriStart[v] .. TriStart[v + 1]). Dents never change a
/// mesh's triangles, so every vehicle with the same mesh shares one.
struct MeshTriangles {
  std::vector<uint32_t> Tris, TriStart, TriList;
  /// For a mesh of `vertexCount` vertices: lists built for it.
  bool IsFor(size_t vertexCount) const { return TriStart.size() == vertexCount + 1; }
};

struct DamageMeshData {
  /// The scene object the mesh belongs to.
  Ref<Object> MeshObject;
  /// The mesh holder whose mesh this is (none for a collider's own mesh): its own copy of the
  /// mesh is taken at the first rebuild.
  Ref<wf::MeshFilter> MeshHolder;
  /// The collider that must follow the mesh, or none.
  Ref<wf::MeshCollider> MeshCollider;
  /// Verts changed since the last rebuild.
  bool Damaged = false;
  /// Working copy of the vertex positions, mesh-local; made at the first dent that reaches the
  /// mesh (see HasWorkingCopy), empty before.
  std::vector<Vec3> Verts;
  /// The mesh shown: the shared asset (renumbered in its vertex tree's order at set-up, never
  /// changed after) until the first rebuild, then the vehicle's own copy (OwnMesh).
  std::shared_ptr<wf::Mesh> Mesh;
  bool OwnMesh = false;
  bool WorkingCopy = false;

  /// Tree over Verts that keeps each dent to the vertices that can be in range; made with the
  /// working copy (a tree is large, and most of a vehicle's meshes are never dented).
  std::unique_ptr<DentIndex> Index;
  /// For a collider that is a convex hull (on a moving body) of a large mesh: the small mesh
  /// of hull points the collider is given instead, so that rebuilding the physics shape costs
  /// the same whatever the size of the render mesh; shared by the vehicles whose mesh is not
  /// dented yet (OwnHull false). None otherwise.
  std::shared_ptr<wf::Mesh> HullMesh;
  bool OwnHull = false;
  /// The extreme vertex per hull direction at the last rebuild (where the next search starts).
  std::vector<uint32_t> HullPicks;
  /// The collider is off and its hull point set is older than the last dent.
  bool ColliderStale = false;

  // Normals of the dented area only: a vertex's normal changes only when a triangle around it
  // moved, and it is summed over its triangles in the mesh's order, as a full recalculation
  // would, so the result is the same as recalculating the whole mesh.
  /// The mesh's triangle lists, from the first rebuild on.
  std::shared_ptr<const MeshTriangles> Triangles;
  /// Vertices moved since the last rebuild, when known (the plain loop does not list them).
  std::vector<uint32_t> Moved;
  bool MovedUnknown = false;
  /// Whether a rebuild has recalculated the normals (the first one does the whole mesh).
  bool NormalsRecalculated = false;
  /// The shown mesh's version after the last rebuild (0: none yet).
  uint64_t RebuiltVersion = 0;
  /// The id and version of the mesh the working copy was made from: the key of what the
  /// record shares with the other vehicles that showed it.
  uint64_t SourceId = 0, SourceVersion = 0;

  /// Whether the working copy of the vertices exists.
  bool HasWorkingCopy() const { return WorkingCopy; }
  /// The current vertex positions: the working copy, or the shown mesh's before the first dent.
  const std::vector<Vec3>& Vertices() const;
};

}  // namespace wf
