#include "damage/vehicle_damage_controller.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/driving_level.h"
#include "core/transform_extensions.h"
#include "damage/detachable_object.h"
#include "damage/moveable_do.h"
#include "platform/geometry/hull_points.h"
#include "platform/geometry/mesh.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

namespace {

/// A record's vertex tree, made (empty) when it has none.
DentIndex& TreeOf(DamageMeshData& r) {
  if (!r.Index) r.Index = std::make_unique<DentIndex>();
  return *r.Index;
}

/// Entries a record's list of moved vertices keeps allocated between rebuilds: this many, or
/// a quarter of the mesh's vertices (the most a dent lists before its normals are done for
/// the whole mesh) when that is more.
constexpr size_t kKeptMovedCapacity = 1024;

template <class T>
bool Listed(const std::vector<Ref<T>>& list, const T* item) {
  for (const Ref<T>& r : list)
    if (r.Get() == item) return true;
  return false;
}

}  // namespace

void VehicleDamageController::VisitFields(FieldVisitor& f) {
  f("DamageFactor", DamageFactor);
  f("MaxCollisionMagnitude", MaxCollisionMagnitude);
  f("MaxDeformRadiusInMaxMag", MaxDeformRadiusInMaxMag);
  f("DeformMultiplier", DeformMultiplier);
  f("MaxContactPoints", MaxContactPoints);
  f("MinTimeBetweenCollisions", MinTimeBetweenCollisions);
  f("DamageDistanceCurve", DamageDistanceCurve);
  f("UseNoise", UseNoise);
  f("NoiseSize", NoiseSize);
  f("CalculateNormals", CalculateNormals);
  f("IgnoreDeformMeshes", IgnoreDeformMeshes);
  f("IgnoreDeformColliders", IgnoreDeformColliders);
  f("IgnoreFindInChildsMeshesAndColliders", IgnoreFindInChildsMeshesAndColliders);
  f("EnableLogAndGizmo", EnableLogAndGizmo);
}

bool VehicleDamageController::IsIgnoredBelow(const Object& o) const {
  for (const Ref<Object>& r : IgnoreFindInChildsMeshesAndColliders)
    if (r && TransformExtensions::CheckParent(o.transform(), r->transform())) return true;
  return false;
}

Vec3 VehicleDamageController::CenterPoint() const { return transform().TransformPoint(localCenterPoint_); }

void VehicleDamageController::Start() {
  // Outside a driving level (the showroom) the vehicle takes no damage.
  if (!IsDrivingLevel(engine())) {
    SetEnabled(false);
    return;
  }
  rb_ = GetComponent<RigidBody>();
  meshes_.clear();
  staleRecords_.clear();

  // Mesh holders, with the collider on the same object following them. Each record shows the
  // holder's mesh as it is until a dent reaches it.
  for (MeshFilter* holder : object().GetComponentsInChildren<MeshFilter>()) {
    if (Listed(IgnoreDeformMeshes, holder) || IsIgnoredBelow(holder->object())) continue;
    const AssetRef<Mesh>& shared = holder->SharedMesh();
    if (!shared || !shared->IsReadable()) continue;
    PutInTreeOrder(shared);
    DamageMeshData record;
    record.MeshObject = &holder->object();
    record.MeshHolder = holder;
    record.Mesh = shared;
    record.OwnMesh = holder->HasOwnCopy();
    if (MeshCollider* mc = holder->object().GetComponent<MeshCollider>())
      if (!Listed(IgnoreDeformColliders, mc)) record.MeshCollider = mc;
    meshes_.push_back(std::move(record));
    DamageMeshData& added = meshes_.back();
    PrepareHull(added);
    if (added.MeshCollider) RefreshCollider(added);
  }
  // Mesh colliders without a holder record.
  for (MeshCollider* mc : object().GetComponentsInChildren<MeshCollider>()) {
    if (Listed(IgnoreDeformColliders, mc) || IsIgnoredBelow(mc->object())) continue;
    const std::shared_ptr<Mesh>& current = mc->SharedMesh();
    if (!current || !current->IsReadable()) continue;
    bool held = false;
    for (const DamageMeshData& r : meshes_) held |= r.MeshCollider.Get() == mc;
    if (held) continue;
    PutInTreeOrder(current);
    DamageMeshData record;
    record.MeshCollider = mc;
    record.MeshObject = &mc->object();
    record.Mesh = current;
    meshes_.push_back(std::move(record));
    // The collider keeps its mesh asset until the record is first rebuilt.
    PrepareHull(meshes_.back());
  }

  detachables_.clear();
  for (DetachableObject* d : object().GetComponentsInChildren<DetachableObject>())
    detachables_.emplace_back(d);
  movables_.clear();
  for (MoveableDO* m : object().GetComponentsInChildren<MoveableDO>()) movables_.emplace_back(m);
  damageables_.clear();
  for (DamageableObject* d : object().GetComponentsInChildren<DamageableObject>())
    damageables_.emplace_back(d);

  // The body's centre: the mean of every vertex placed by its object's local position
  // (rotation and scale of the mesh objects are not applied), summed record by record.
  Vec3 sum;
  size_t count = 0;
  for (const DamageMeshData& r : meshes_) {
    const Vec3 offset = r.MeshObject->transform().LocalPosition();
    for (const Vec3& v : r.Mesh->Vertices()) sum += v + offset;
    count += r.Mesh->Vertices().size();
  }
  if (count > 0) {
    localCenterPoint_ = sum / static_cast<float>(count);
    hasMeshCenter_ = true;
  } else {
    // Without deformable vertices the mean is undefined; the centre of mass is where the
    // body's hits should point, and the root's origin serves a vehicle without a body.
    localCenterPoint_ = rb_ ? rb_->CenterOfMass() : Vec3::Zero();
    hasMeshCenter_ = false;
    log::Warning("[{0}] VehicleDamageController found no deformable mesh: hits aim at the centre of mass",
                 object().Name());
  }
  setUp_ = true;
}

void VehicleDamageController::PutInTreeOrder(const std::shared_ptr<Mesh>& mesh) {
  auto& all = engine().Statics<SharedData>().meshes;
  auto it = all.find({mesh->Id(), mesh->Version()});
  if (it != all.end() && it->second.treeOrder) return;
  // Every vehicle showing the mesh (now or later) sees it renumbered before anything of it
  // is kept by vertex index: this runs at set-up, ahead of the hull point sets and trees.
  // The tree that finds the order is kept as the mesh's pristine tree, with its noise: the
  // first dent of the mesh then only copies it (no build in the middle of a crash).
  auto index = std::make_shared<DentIndex>();
  const float noise = UseVertexIndex ? IndexNoiseSize() : 0.0f;
  const std::vector<uint32_t> order = index->BuildForTreeOrder(mesh->Vertices(), noise);
  bool same = true;
  for (uint32_t i = 0; i < order.size() && same; ++i) same = order[i] == i;
  if (!same) mesh->RenumberVertices(order);
  SharedMesh& shared = SharedOf({mesh->Id(), mesh->Version()}, mesh);
  shared.treeOrder = true;
  if (UseVertexIndex) {
    shared.index = std::move(index);
    shared.noiseSize = noise;
  }
}

void VehicleDamageController::PrepareHull(DamageMeshData& record) {
  MeshCollider* mc = record.MeshCollider.Get();
  if (!mc || record.Mesh->Vertices().size() <= static_cast<size_t>(kMaxHullPoints)) return;
  // The physics world makes a convex hull of a mesh collider that is convex or belongs to a
  // moving body (a detachable part gets one when it comes loose); only static colliders keep
  // the triangles.
  const Object& o = mc->object();
  const bool hull = mc->Convex() || o.GetComponentInParent<RigidBody>(true) != nullptr ||
                    o.GetComponentInParent<DetachableObject>(true) != nullptr;
  if (!hull) return;
  // Until the mesh is dented its hull point set is that of the shown mesh, the same for every
  // vehicle showing it, searched once through the mesh's tree as built.
  const std::vector<Vec3>& verts = record.Mesh->Vertices();
  if (record.OwnMesh) {
    DentIndex index;
    index.Build(verts);
    index.SupportVertices(verts, HullDirections(), record.HullPicks);
    record.HullMesh = std::make_shared<Mesh>();
    record.HullMesh->SetName(record.Mesh->Name() + " (Hull)");
    SetHullPoints(*record.HullMesh, verts, record.HullPicks);
    record.OwnHull = true;
    return;
  }
  SharedMesh& shared = SharedOf({record.Mesh->Id(), record.Mesh->Version()}, record.Mesh);
  record.HullMesh = shared.hull.lock();
  if (!record.HullMesh) {
    PristineIndex(shared, verts).SupportVertices(verts, HullDirections(), shared.picks);
    record.HullMesh = std::make_shared<Mesh>();
    record.HullMesh->SetName(record.Mesh->Name() + " (Hull)");
    SetHullPoints(*record.HullMesh, verts, shared.picks);
    shared.hull = record.HullMesh;
  }
  record.OwnHull = false;
  record.HullPicks = shared.picks;
}

VehicleDamageController::SharedMesh& VehicleDamageController::SharedOf(const MeshKey& key,
                                                                       const std::shared_ptr<Mesh>& source) {
  auto& all = engine().Statics<SharedData>().meshes;
  auto it = all.find(key);
  if (it == all.end()) {
    // Entries go with the last vehicle showing their mesh (what dented copies still use is
    // held by their records).
    for (auto e = all.begin(); e != all.end();) e = e->second.source.expired() ? all.erase(e) : std::next(e);
    it = all.emplace(key, SharedMesh{}).first;
  }
  if (source && it->second.source.expired()) it->second.source = source;
  return it->second;
}

DentIndex& VehicleDamageController::PristineIndex(SharedMesh& shared, const std::vector<Vec3>& verts) {
  const float noise = IndexNoiseSize();
  if (!shared.index || !shared.index->IsFor(verts) || shared.noiseSize != noise) {
    shared.index = std::make_shared<DentIndex>();
    shared.index->Build(verts, noise);
    shared.noiseSize = noise;
  }
  return *shared.index;
}

void VehicleDamageController::SetHullPoints(Mesh& hull, const std::vector<Vec3>& verts,
                                            const std::vector<uint32_t>& picks) {
  hullPicks_ = picks;
  std::sort(hullPicks_.begin(), hullPicks_.end());
  hullPicks_.erase(std::unique(hullPicks_.begin(), hullPicks_.end()), hullPicks_.end());
  std::vector<Vec3> pts;
  pts.reserve(hullPicks_.size());
  for (uint32_t i : hullPicks_) pts.push_back(verts[i]);
  hull.SetVertices(std::move(pts));
  hull.RecalculateBounds();
}

void VehicleDamageController::MakeWorkingCopy(DamageMeshData& r) {
  if (r.WorkingCopy || !r.Mesh) return;
  r.Verts = r.Mesh->Vertices();
  r.WorkingCopy = true;
  r.SourceId = r.Mesh->Id();
  r.SourceVersion = r.Mesh->Version();
  if (!UseVertexIndex) return;
  // A shared mesh's tree is built once and copied at each vehicle's first dent of it: the
  // copy is the very tree a build over the same positions makes, for a fraction of the cost.
  // A tree of the vehicle's own mesh keeps no noise: each vertex's noise is computed when a
  // dent first reaches it, eight at a time, rather than every vertex's now one by one.
  if (r.OwnMesh)
    TreeOf(r).Build(r.Verts);
  else
    r.Index = std::make_unique<DentIndex>(
        PristineIndex(SharedOf({r.Mesh->Id(), r.Mesh->Version()}, r.Mesh), r.Verts));
}

void VehicleDamageController::TakeOwnMesh(DamageMeshData& r) {
  if (r.OwnMesh || !r.Mesh) return;
  MeshFilter* holder = r.MeshHolder.Get();
  r.Mesh = holder && holder->SharedMesh() == r.Mesh ? holder->GetMesh() : r.Mesh->Clone();
  r.OwnMesh = true;
}

void VehicleDamageController::PrepareNormals(DamageMeshData& r) {
  const Mesh& m = *r.Mesh;
  const uint32_t n = static_cast<uint32_t>(r.Verts.size());
  // Keyed by the mesh the record started from: dents never change the triangles, so every
  // vehicle that showed that mesh shares one set of lists.
  std::weak_ptr<const MeshTriangles>& slot = SharedOf({r.SourceId, r.SourceVersion}, nullptr).triangles;
  std::shared_ptr<const MeshTriangles> lists = slot.lock();
  if (!lists || !lists->IsFor(n)) {
    auto built = std::make_shared<MeshTriangles>();
    MeshTriangles& t = *built;
    size_t total = 0;
    for (int sm = 0; sm < m.SubMeshCount(); ++sm) total += m.Indices(sm).size() / 3 * 3;
    t.Tris.reserve(total);
    for (int sm = 0; sm < m.SubMeshCount(); ++sm) {
      const auto& idx = m.Indices(sm);
      for (size_t i = 0; i + 2 < idx.size(); i += 3)
        if (idx[i] < n && idx[i + 1] < n && idx[i + 2] < n)
          t.Tris.insert(t.Tris.end(), {idx[i], idx[i + 1], idx[i + 2]});
    }
    t.Tris.shrink_to_fit();
    t.TriStart.assign(n + 1, 0);
    for (uint32_t v : t.Tris) ++t.TriStart[v + 1];
    for (uint32_t v = 0; v < n; ++v) t.TriStart[v + 1] += t.TriStart[v];
    t.TriList.resize(t.Tris.size());
    std::vector<uint32_t> fill(t.TriStart.begin(), t.TriStart.end() - 1);
    for (uint32_t tri = 0; tri < t.Tris.size() / 3; ++tri)
      for (int k = 0; k < 3; ++k) t.TriList[fill[t.Tris[tri * 3 + k]]++] = tri;
    lists = std::move(built);
    // Another vehicle's lists for a mesh of another size (a changed asset) stay theirs.
    if (slot.expired()) slot = lists;
  }
  r.Triangles = std::move(lists);
}

void VehicleDamageController::UpdateNormals(DamageMeshData& r) {
  const MeshTriangles& tl = *r.Triangles;
  const std::vector<uint32_t>& tris = tl.Tris;
  const std::vector<uint32_t>& start = tl.TriStart;
  const std::vector<uint32_t>& list = tl.TriList;
  // Marks of the vertices done and of the faces computed in this rebuild, shared by every
  // controller of the engine: a face around several redone vertices is computed once.
  NormalsScratch& sc = engine().Statics<NormalsScratch>();
  const size_t faceCount = tris.size() / 3;
  if (sc.vertexStamp.size() < r.Verts.size()) sc.vertexStamp.resize(r.Verts.size(), 0);
  if (sc.faceStamp.size() < faceCount) {
    sc.faceStamp.resize(faceCount, 0);
    sc.faces.resize(faceCount);
  }
  if (++sc.stamp == 0) {  // wrapped: clear the marks once every 4 billion rebuilds
    std::fill(sc.vertexStamp.begin(), sc.vertexStamp.end(), 0u);
    std::fill(sc.faceStamp.begin(), sc.faceStamp.end(), 0u);
    sc.stamp = 1;
  }
  const uint32_t stamp = sc.stamp;
  const auto& v = r.Verts;
  auto face = [&](uint32_t t) -> const Vec3& {
    if (sc.faceStamp[t] != stamp) {
      sc.faceStamp[t] = stamp;
      const Vec3& a = v[tris[t * 3]];
      sc.faces[t] = Vec3::Cross(v[tris[t * 3 + 1]] - a, v[tris[t * 3 + 2]] - a);
    }
    return sc.faces[t];
  };
  std::vector<Vec3>& normals = r.Mesh->EditNormals();
  for (uint32_t m : r.Moved)
    for (uint32_t i = start[m]; i < start[m + 1]; ++i) {
      const uint32_t t = list[i];
      for (int k = 0; k < 3; ++k) {
        const uint32_t w = tris[t * 3 + k];
        if (sc.vertexStamp[w] == stamp) continue;
        sc.vertexStamp[w] = stamp;
        Vec3 sum;
        for (uint32_t j = start[w]; j < start[w + 1]; ++j) sum += face(list[j]);
        // As Mesh::RecalculateNormals: divided by the length, since small faces fall below
        // Normalized()'s cut-off.
        const float len = sum.Magnitude();
        normals[w] = len > 1e-30f ? sum / len : Vec3::Up();
      }
    }
}

void VehicleDamageController::RefreshCollider(DamageMeshData& record) {
  MeshCollider* mc = record.MeshCollider.Get();
  if (!mc) return;
  // A collider that is off (the panels' until they come loose) has no shape in the physics
  // world: its hull point set is searched when it is switched on, not after every dent.
  const uint32_t index = static_cast<uint32_t>(&record - meshes_.data());
  if (record.HullMesh && record.HasWorkingCopy() && !mc->IsActiveAndEnabled()) {
    if (!record.ColliderStale) staleRecords_.push_back(index);
    record.ColliderStale = true;
    return;
  }
  if (record.ColliderStale) std::erase(staleRecords_, index);  // caught up below: no longer waiting
  ApplyCollider(record);
}

void VehicleDamageController::RefreshStaleColliders(bool enabledOnly) {
  // The list, not every record: after a crash a few panels wait for as long as they stay on
  // the car, and this runs every step.
  size_t kept = 0;
  for (size_t i = 0; i < staleRecords_.size(); ++i) {
    DamageMeshData& r = meshes_[staleRecords_[i]];
    MeshCollider* mc = r.MeshCollider.Get();
    if (enabledOnly && mc && !mc->IsActiveAndEnabled())
      staleRecords_[kept++] = staleRecords_[i];
    else
      ApplyCollider(r);
  }
  staleRecords_.resize(kept);
}

void VehicleDamageController::FixedUpdate() {
  // Before the physics world builds the shape of a collider switched on since the last step.
  RefreshStaleColliders(true);
}

void VehicleDamageController::ApplyCollider(DamageMeshData& record) {
  record.ColliderStale = false;
  MeshCollider* mc = record.MeshCollider.Get();
  if (!mc) return;
  if (record.HullMesh) {
    if (record.HasWorkingCopy()) {
      DentIndex& tree = TreeOf(record);
      if (!tree.IsFor(record.Verts)) tree.Build(record.Verts, IndexNoiseSize());
      tree.SupportVertices(record.Verts, HullDirections(), record.HullPicks);
      if (!record.OwnHull) {
        auto own = std::make_shared<Mesh>();
        own->SetName(record.HullMesh->Name());
        record.HullMesh = std::move(own);
        record.OwnHull = true;
      }
      SetHullPoints(*record.HullMesh, record.Verts, record.HullPicks);
    }
    mc->SetMesh(nullptr);
    mc->SetMesh(record.HullMesh);
    return;
  }
  mc->SetMesh(nullptr);
  mc->SetMesh(record.Mesh);
}

void VehicleDamageController::HandleContact(const Collision& contact) {
  if (!setUp_ || !IsActiveAndEnabled()) return;
  // Game time is a sum of fixed steps, so "exactly MinTimeBetweenCollisions later" can come
  // out a rounding error short; a tenth of a millisecond of tolerance keeps that report.
  const float now = engine().GetTime().Now();
  if (now - lastHitTime_ < MinTimeBetweenCollisions - 1e-4f) return;

  const int count = std::min(contact.ContactCount(), MaxContactPoints);
  const float impulse = contact.impulse.Magnitude();
  const float velocity = contact.relativeVelocity.Magnitude();
  const float scaledImpulse = impulse * 0.001f;

  float massFactor = 1.0f;
  if (RigidBody* other = contact.rigidbody.Get(); other && !other->IsKinematic() && rb_) {
    const float r = mathf::Clamp(other->Mass() / rb_->Mass(), 0.0f, 1.0f);
    if (r <= 0.1f) massFactor = std::sqrt(r);
  }

  if (std::max(velocity, scaledImpulse) * DamageFactor <= 1.0f) return;

  const bool velocityMode = velocity > scaledImpulse;
  const bool impulseMode = velocity < scaledImpulse;
  Vec3 force, normal;
  if (impulseMode) {
    force = contact.impulse * 0.001f;
    normal = contact.impulse.Normalized();
  }
  const Vec3 centre = CenterPoint();
  for (int i = 0; i < count; ++i) {
    const ContactPoint& cp = contact.GetContact(i);
    if (velocityMode) {
      normal = cp.normal;
      force = contact.relativeVelocity;
    } else if (impulseMode) {
      // Each point's force points towards the body's centre (or sideways); a flip carries
      // over to the next point.
      if (Vec3::Dot(force, centre - cp.point) < 0.0f) {
        force = -force;
        normal = -normal;
      }
    }
    DamageData data;
    data.DamagePoint = cp.point;
    data.DamageForce = force;
    data.SurfaceNormal = normal;
    data.MassFactor = massFactor;
    SetDamage(data);
    if (EnableLogAndGizmo) {
      currentGizmoIndex_ = (currentGizmoIndex_ + 1) % static_cast<int>(gizmos_.size());
      gizmos_[static_cast<size_t>(currentGizmoIndex_)] = {cp.point, normal, force};
    }
  }
  if (EnableLogAndGizmo) {
    if (velocityMode)
      log::Debug("relativeVelocity {0}", velocity);
    else
      log::Debug("impuls {0}", scaledImpulse);
  }
  FinalizeDamage();
  lastHitTime_ = engine().GetTime().Now();
}

void VehicleDamageController::SetDamage(const DamageData& data) {
  const Vec3& P = data.DamagePoint;
  const Vec3 F = Vec3::ClampMagnitude(data.DamageForce, MaxCollisionMagnitude);
  const Vec3 Fn = F.Normalized();
  const float a = mathf::Clamp(Vec3::Dot(data.SurfaceNormal, Fn), 0.0f, 1.0f);
  const Vec3 Dn = (CenterPoint() - P).Normalized();
  const float k = a * (Vec3::Dot(Fn, Dn) + 1.0f) * 0.3f;
  if (k <= 0.02f) return;

  const float E = F.Magnitude() * DamageFactor * data.MassFactor;
  const float R = MaxDeformRadiusInMaxMag * E / MaxCollisionMagnitude;
  const float S = DamageFactor * k * 0.01f;
  const float reach = std::sqrt(std::max(R, 0.0f));
  auto falloff = [&](float d2) { return DamageDistanceCurve.Evaluate(d2 / R); };

  // Meshes.
  DentParams dent;
  dent.radiusSq = R;
  dent.scale = S;
  dent.deformMultiplier = DeformMultiplier;
  dent.falloff = &DamageDistanceCurve;
  dent.useNoise = UseNoise;
  dent.noiseSize = static_cast<float>(NoiseSize);
  for (DamageMeshData& r : meshes_) {
    Object* o = r.MeshObject.Get();
    if (!o || !r.Mesh) continue;
    const Transform& t = o->transform();
    dent.point = t.InverseTransformPoint(P);
    // One box test against the mesh's bounds before any vertex: the box reaches as far as a
    // vertex can move (√R), with a hair of slack so rounding never skips a vertex in range.
    const Bounds& b = r.Mesh->GetBounds();
    const Vec3 slack(1e-4f, 1e-4f, 1e-4f);
    const Vec3 mn = b.Min() - slack, mx = b.Max() + slack;
    bool apart = false;
    for (int i = 0; i < 3; ++i) apart |= dent.point[i] + reach < mn[i] || dent.point[i] - reach > mx[i];
    if (apart) continue;
    dent.force = t.InverseTransformDirection(F);
    MakeWorkingCopy(r);
    bool moved;
    if (UseVertexIndex) {
      DentIndex& tree = TreeOf(r);
      if (!tree.IsFor(r.Verts)) tree.Build(r.Verts, IndexNoiseSize());
      moved = tree.Dent(r.Verts, dent, &r.Moved);
    } else {
      moved = DentAllVertices(r.Verts, dent);
      if (moved) {
        if (r.Index) r.Index->Invalidate();
        r.MovedUnknown = true;
      }
    }
    if (moved) r.Damaged = true;
  }

  // Damageable parts: the strongest hit of this report per part.
  for (DamageableObjectData& d : damageables_) {
    DamageableObject* part = d.DamageableObject.Get();
    if (!part || part->Health <= 0.0f) continue;
    const Vec3 C = part->transform().TransformPoint(part->LocalCenterPoint());
    const float d2 = (C - P).SqrMagnitude();
    if (d2 < R) d.TrySetMaxDamage(k * E * falloff(d2));
  }
  // Movable parts: shifted along the force, in their own axes.
  for (const Ref<MoveableDO>& ref : movables_) {
    MoveableDO* part = ref.Get();
    if (!part || part->Health <= 0.0f) continue;
    const Vec3 Lf = part->transform().InverseTransformDirection(F);
    const Vec3 C = part->transform().TransformPoint(part->LocalCenterPoint());
    const float d2 = (C - P).SqrMagnitude();
    if (d2 < R) part->MoveObject(Lf * S * falloff(d2) * DeformMultiplier);
  }
  // Detachable parts: worn at each check point in range.
  for (const Ref<DetachableObject>& ref : detachables_) {
    DetachableObject* part = ref.Get();
    if (!part) continue;
    const Vec3 Lp = part->transform().InverseTransformPoint(P);
    for (const Vec3& q : part->DamageCheckPoints) {
      const float d2 = (q - Lp).SqrMagnitude();
      if (d2 < R) part->SetDamageForce(E * k * falloff(d2));
    }
  }
  ActionExtentions::SafeInvoke(OnDamageAction, data);
}

void VehicleDamageController::FinalizeDamage() {
  for (DamageMeshData& r : meshes_) {
    if (!r.Damaged) continue;
    ActionExtentions::SafeInvoke(OnMeshRebuilding, static_cast<const DamageMeshData&>(r));
    if (r.Mesh) {
      TakeOwnMesh(r);
      // Since the last rebuild only the listed vertices moved: when nothing else changed the
      // mesh, they are all that needs writing.
      if (!r.MovedUnknown && r.Mesh->Version() == r.RebuiltVersion &&
          r.Mesh->VertexCount() == static_cast<int>(r.Verts.size())) {
        std::vector<Vec3>& shown = r.Mesh->EditVertices();
        for (uint32_t m : r.Moved) shown[m] = r.Verts[m];
      } else {
        r.Mesh->CopyVertices(r.Verts);
      }
      if (CalculateNormals) RebuildNormals(r);
      r.MovedUnknown = false;
      // The list keeps its storage for the next dents (growing it again would cost each of
      // them), except after a crash that listed much of the mesh.
      if (r.Moved.capacity() > std::max(kKeptMovedCapacity, r.Verts.size() / 4))
        std::vector<uint32_t>().swap(r.Moved);
      else
        r.Moved.clear();
      // The vertex tree's root box is the mesh's bounds, so they need no pass over the mesh.
      Vec3 mn, mx;
      if (r.Index && r.Index->BoundsOf(r.Verts, mn, mx))
        r.Mesh->SetBounds(Bounds::FromMinMax(mn, mx));
      else
        r.Mesh->RecalculateBounds();
      r.RebuiltVersion = r.Mesh->Version();
    }
    if (r.MeshCollider) RefreshCollider(r);
    r.Damaged = false;
  }
  for (DamageableObjectData& d : damageables_) d.ApplyDamage();
}

void VehicleDamageController::RebuildNormals(DamageMeshData& r) {
  const size_t n = r.Verts.size();
  if (!r.Triangles || !r.Triangles->IsFor(n)) PrepareNormals(r);
  // Redoing the dented area walks each of its vertices' triangles; past a quarter of the mesh
  // one pass over all triangles is cheaper (and gives the same normals).
  const bool local = !r.MovedUnknown && r.Moved.size() * 4 <= n;
  if (local && r.NormalsRecalculated && r.Mesh->Normals().size() == n) {
    UpdateNormals(r);
  } else if (const std::vector<Vec3>* pristine =
                 !local || r.NormalsRecalculated ? nullptr : PristineNormals(r)) {
    // The first rebuild recalculates the whole mesh (the authored normals may be of another
    // kind): the recalculated normals of the undented mesh, shared by every vehicle showing
    // it, with the dented area done again, are exactly that.
    r.Mesh->SetNormals(*pristine);
    UpdateNormals(r);
  } else {
    r.Mesh->RecalculateNormals();
  }
  r.NormalsRecalculated = true;
}

const std::vector<Vec3>* VehicleDamageController::PristineNormals(DamageMeshData& r) {
  SharedMesh& shared = SharedOf({r.SourceId, r.SourceVersion}, nullptr);
  if (!shared.normals) {
    const std::shared_ptr<Mesh> source = shared.source.lock();
    if (!source || source->Version() != r.SourceVersion || source->Vertices().size() != r.Verts.size())
      return nullptr;
    Mesh recalculated(*source);
    recalculated.RecalculateNormals();
    shared.normals = std::make_shared<const std::vector<Vec3>>(recalculated.Normals());
  }
  return shared.normals->size() == r.Verts.size() ? shared.normals.get() : nullptr;
}

const std::vector<Vec3>& DamageMeshData::Vertices() const {
  static const std::vector<Vec3> kNone;
  if (WorkingCopy) return Verts;
  return Mesh ? Mesh->Vertices() : kNone;
}

}  // namespace wf
