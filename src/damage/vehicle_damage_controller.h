// Body deformation: turns the vehicle's contacts into dents, broken parts and loose panels.
//
// It sits on the vehicle's root beside the VehicleController and its rigid body and covers
// every mesh, collider and part below the root. For each contact report that is strong enough
// (and not within MinTimeBetweenCollisions of the last one) it takes up to MaxContactPoints
// points and, for each, moves the vertices in range along the force with a falloff over a
// radius that grows with the force, charges the damageable parts near the point (keeping only
// the strongest hit per part), shifts movable parts and wears detachable parts; then it
// rebuilds the touched meshes with their colliders and applies the collected part damage.
//
// The damage radius value R bounds squared distances (a vertex moves when |v - P|² < R), so
// the reach is √R metres; every test uses squared distances.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/action_extentions.h"
#include "damage/damage_data.h"
#include "damage/damage_mesh_data.h"
#include "damage/damageable_object_data.h"
#include "damage/gizmo_data.h"
#include "platform/math/curve.h"
#include "platform/scene/component.h"

namespace wf {

class RigidBody;
class Mesh;
class MeshFilter;
class MeshCollider;
class MoveableDO;
class DetachableObject;
struct Collision;

class VehicleDamageController : public Component {
 public:
  // Authored.
  /// Overall strength (0..5): scales the contact threshold, the radius, the dent depth and
  /// the part damage.
  float DamageFactor = 1.0f;
  /// A contact's force vector is clamped to this length; this length gives the full radius.
  float MaxCollisionMagnitude = 50.0f;
  /// R at a force of MaxCollisionMagnitude (a squared-distance bound, m²).
  float MaxDeformRadiusInMaxMag = 3.0f;
  /// Dent depth factor of vertices and movable parts.
  float DeformMultiplier = 0.3f;
  /// Most contact points of one report that are used.
  int MaxContactPoints = 2;
  /// Seconds of game time after a handled report during which reports are ignored.
  float MinTimeBetweenCollisions = 0.1f;
  /// Falloff by relative squared distance, 0 (impact centre) .. 1 (edge of the radius).
  Curve DamageDistanceCurve = Curve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
  /// Roughen dents with 2D noise.
  bool UseNoise = true;
  /// Noise frequency: vertex coordinates are multiplied by it before sampling.
  int NoiseSize = 10;
  /// Recompute the normals of a dented mesh.
  bool CalculateNormals = true;
  /// Mesh holders never dented.
  std::vector<Ref<MeshFilter>> IgnoreDeformMeshes;
  /// Mesh colliders never dented.
  std::vector<Ref<MeshCollider>> IgnoreDeformColliders;
  /// Meshes and colliders below any of these objects are skipped (not the objects themselves).
  std::vector<Ref<Object>> IgnoreFindInChildsMeshesAndColliders;
  /// Debug: log each handled report and keep records of the last contact points.
  bool EnableLogAndGizmo = false;

  /// Raised for each contact point that passes the strength test of SetDamage, with the data
  /// as received (force not clamped).
  CallbackList<const DamageData&> OnDamageAction;
  /// Raised by FinalizeDamage for each dented mesh just before it is rebuilt: its shown mesh
  /// still holds the positions of the last rebuild, Verts the new ones, and Moved the
  /// vertices moved since (every vertex may have when MovedUnknown). Recording listens here.
  CallbackList<const DamageMeshData&> OnMeshRebuilding;

  /// The contact-begin handler (also called while a contact lasts, and by loose parts with
  /// their own contacts).
  void HandleContact(const Collision& contact);
  /// Dents and charges for one contact point.
  void SetDamage(const DamageData& data);
  /// Rebuilds the dented meshes and their colliders and applies the pending part damage.
  void FinalizeDamage();

  // Run-time state (read-only from outside).
  RigidBody* RB() const { return rb_.Get(); }
  const std::vector<DamageMeshData>& DamageableMeshes() const { return meshes_; }
  std::vector<DamageMeshData>& DamageableMeshes() { return meshes_; }
  const std::vector<Ref<DetachableObject>>& DetachableObjects() const { return detachables_; }
  const std::vector<DamageableObjectData>& DamageableObjects() const { return damageables_; }
  const std::vector<Ref<MoveableDO>>& MoveObjects() const { return movables_; }
  float LastHitTime() const { return lastHitTime_; }
  /// The body's centre, root-local; see Start.
  const Vec3& LocalCenterPoint() const { return localCenterPoint_; }
  /// LocalCenterPoint in world space.
  Vec3 CenterPoint() const;
  /// Whether the centre came from mesh vertices (false: the vehicle has no deformable
  /// vertices and the centre of mass, or the root's origin, stands in).
  bool HasMeshCenter() const { return hasMeshCenter_; }
  int CurrentGizmoIndex() const { return currentGizmoIndex_; }
  const std::array<GizmoData, 20>& GizmosData() const { return gizmos_; }

  /// Dent through each mesh's vertex tree (true) or with the plain loop over every vertex
  /// (false); both give the same positions bit for bit. Not authored: tests and benchmarks.
  bool UseVertexIndex = true;

  void VisitFields(FieldVisitor& f) override;
  /// Set-up before the first frame (gathers meshes and parts, computes the centre).
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override { HandleContact(collision); }
  void OnCollisionStay(const Collision& collision) override { HandleContact(collision); }

  /// Gives a record's collider the record's current shape (its mesh, or the reduced hull
  /// point set for hulls of large meshes); for a hull collider that is switched off this is
  /// done when it is switched on (see RefreshStaleColliders). Public for benchmarks.
  void RefreshCollider(DamageMeshData& record);
  /// Brings the hull point sets put off while their colliders were off up to date: every one,
  /// or only those of colliders switched on since. Parts call it before switching their
  /// colliders on; FixedUpdate, before each physics step, for colliders switched on otherwise.
  void RefreshStaleColliders(bool enabledOnly = false);
  /// Makes a record's working copy of the vertices and its vertex tree, as the first dent
  /// that reaches the mesh does; nothing when it has one. Public for benchmarks and tests.
  void MakeWorkingCopy(DamageMeshData& record);

 private:
  using MeshKey = std::pair<uint64_t, uint64_t>;  ///< a mesh's id and version
  /// What the vehicles showing one mesh share (per engine, while the mesh lives): its vertex
  /// tree as built, copied at each vehicle's first dent; its hull point set, used until a
  /// dent; the triangle lists of the dented copies' normals.
  struct SharedMesh {
    std::weak_ptr<Mesh> source;
    std::shared_ptr<DentIndex> index;
    float noiseSize = 0.0f;
    std::weak_ptr<Mesh> hull;
    std::vector<uint32_t> picks;
    std::weak_ptr<const MeshTriangles> triangles;
    /// The undented mesh's normals as Mesh::RecalculateNormals makes them.
    std::shared_ptr<const std::vector<Vec3>> normals;
    /// The mesh's vertices are numbered in its vertex tree's order.
    bool treeOrder = false;
  };
  struct SharedData {
    std::map<MeshKey, SharedMesh> meshes;
  };
  /// Per engine: the marks of the normals rebuild (vertices done, faces computed) and the
  /// faces, sized to the largest mesh rebuilt.
  struct NormalsScratch {
    std::vector<uint32_t> vertexStamp, faceStamp;
    std::vector<Vec3> faces;
    uint32_t stamp = 0;
  };

  bool IsIgnoredBelow(const Object& o) const;
  float IndexNoiseSize() const { return UseNoise ? static_cast<float>(NoiseSize) : 0.0f; }
  /// Renumbers a mesh's vertices in the order of its vertex tree, once per mesh, so that its
  /// dents work on its positions in place (the shape is unchanged).
  void PutInTreeOrder(const std::shared_ptr<Mesh>& mesh);
  void PrepareHull(DamageMeshData& record);
  /// RefreshCollider without putting anything off.
  void ApplyCollider(DamageMeshData& record);
  /// The entry of a mesh (made when missing; `source`, when given, is the mesh itself).
  SharedMesh& SharedOf(const MeshKey& key, const std::shared_ptr<Mesh>& source);
  /// The entry's tree over `verts` (the mesh's positions), built when missing.
  DentIndex& PristineIndex(SharedMesh& shared, const std::vector<Vec3>& verts);
  void SetHullPoints(Mesh& hull, const std::vector<Vec3>& verts, const std::vector<uint32_t>& picks);
  /// The first rebuild's own copy of the shown mesh (the holder's own copy for a holder's).
  void TakeOwnMesh(DamageMeshData& record);
  void PrepareNormals(DamageMeshData& record);
  void RebuildNormals(DamageMeshData& record);
  void UpdateNormals(DamageMeshData& record);
  /// The recalculated normals of the mesh the record started from, when it is still shown
  /// by some vehicle (or nullptr).
  const std::vector<Vec3>* PristineNormals(DamageMeshData& record);

  Ref<RigidBody> rb_;
  std::vector<DamageMeshData> meshes_;
  std::vector<Ref<DetachableObject>> detachables_;
  std::vector<DamageableObjectData> damageables_;
  std::vector<Ref<MoveableDO>> movables_;
  float lastHitTime_ = 0.0f;
  Vec3 localCenterPoint_;
  bool hasMeshCenter_ = false;
  bool setUp_ = false;
  int currentGizmoIndex_ = 0;
  std::array<GizmoData, 20> gizmos_{};
  std::vector<uint32_t> hullPicks_;
  /// Indices of the records whose collider waits for its hull point set: exactly those with
  /// ColliderStale set.
  std::vector<uint32_t> staleRecords_;
};

}  // namespace wf
