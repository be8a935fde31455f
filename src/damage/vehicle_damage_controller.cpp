#include "damage/vehicle_damage_controller.h"

#include <algorithm>
#include <cmath>

#include "core/game_controller.h"
#include "core/transform_extensions.h"
#include "damage/detachable_object.h"
#include "damage/moveable_do.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

namespace {

const std::vector<Vec3>& HullDirections() {
  static const std::vector<Vec3> dirs = SphereDirections(MeshCollider::kMaxHullPoints);
  return dirs;
}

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
  if (!GameController::Instance()) {
    SetEnabled(false);
    return;
  }
  rb_ = GetComponent<RigidBody>();
  meshes_.clear();

  // Mesh holders, with the collider on the same object following them.
  for (MeshFilter* holder : object().GetComponentsInChildren<MeshFilter>()) {
    if (Listed(IgnoreDeformMeshes, holder) || IsIgnoredBelow(holder->object())) continue;
    const Mesh* shared = holder->SharedMesh().get();
    if (!shared || !shared->IsReadable()) continue;
    DamageMeshData record;
    record.MeshObject = &holder->object();
    record.Mesh = holder->GetMesh();
    record.Verts = record.Mesh->Vertices();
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
    const Mesh* current = mc->SharedMesh().get();
    if (!current || !current->IsReadable()) continue;
    bool held = false;
    for (const DamageMeshData& r : meshes_) held |= r.MeshCollider.Get() == mc;
    if (held) continue;
    DamageMeshData record;
    record.MeshCollider = mc;
    record.MeshObject = &mc->object();
    record.Mesh = current->Clone();
    record.Verts = current->Vertices();
    meshes_.push_back(std::move(record));
    // The collider keeps its mesh asset until the record is first rebuilt.
    PrepareHull(meshes_.back());
  }
  for (DamageMeshData& r : meshes_) {
    if (!r.Index.IsFor(r.Verts)) r.Index.Build(r.Verts, IndexNoiseSize());
    if (CalculateNormals) PrepareNormals(r);
  }

  detachables_.clear();
  for (DetachableObject* d : object().GetComponentsInChildren<DetachableObject>()) detachables_.emplace_back(d);
  movables_.clear();
  for (MoveableDO* m : object().GetComponentsInChildren<MoveableDO>()) movables_.emplace_back(m);
  damageables_.clear();
  for (DamageableObject* d : object().GetComponentsInChildren<DamageableObject>()) damageables_.emplace_back(d);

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

void VehicleDamageController::PrepareHull(DamageMeshData& record) {
  MeshCollider* mc = record.MeshCollider.Get();
  if (!mc || record.Verts.size() <= static_cast<size_t>(MeshCollider::kMaxHullPoints)) return;
  // The physics world makes a convex hull of a mesh collider that is convex or belongs to a
  // moving body (a detachable part gets one when it comes loose); only static colliders keep
  // the triangles.
  const Object& o = mc->object();
  const bool hull = mc->Convex() || o.GetComponentInParent<RigidBody>(true) != nullptr ||
                    o.GetComponentInParent<DetachableObject>(true) != nullptr;
  if (!hull) return;
  record.HullMesh = std::make_shared<Mesh>();
  record.HullMesh->SetName(record.Mesh->Name() + " (Hull)");
}

void VehicleDamageController::PrepareNormals(DamageMeshData& r) {
  const Mesh& m = *r.Mesh;
  const uint32_t n = static_cast<uint32_t>(r.Verts.size());
  r.Tris.clear();
  for (int sm = 0; sm < m.SubMeshCount(); ++sm) {
    const auto& idx = m.Indices(sm);
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
      if (idx[i] < n && idx[i + 1] < n && idx[i + 2] < n) r.Tris.insert(r.Tris.end(), {idx[i], idx[i + 1], idx[i + 2]});
  }
  r.TriStart.assign(n + 1, 0);
  for (uint32_t v : r.Tris) ++r.TriStart[v + 1];
  for (uint32_t v = 0; v < n; ++v) r.TriStart[v + 1] += r.TriStart[v];
  r.TriList.resize(r.Tris.size());
  std::vector<uint32_t> fill(r.TriStart.begin(), r.TriStart.end() - 1);
  for (uint32_t t = 0; t < r.Tris.size() / 3; ++t)
    for (int k = 0; k < 3; ++k) r.TriList[fill[r.Tris[t * 3 + k]]++] = t;
  r.Stamp.assign(n, 0);
  r.StampValue = 0;
  // The first rebuild recalculates the whole mesh (the authored normals may be of another
  // kind); from then on only the dented area.
  r.MovedUnknown = true;
  r.Moved.clear();
}

void VehicleDamageController::UpdateNormals(DamageMeshData& r) {
  if (++r.StampValue == 0) {  // wrapped: clear the stamps once every 4 billion rebuilds
    std::fill(r.Stamp.begin(), r.Stamp.end(), 0u);
    r.StampValue = 1;
  }
  const uint32_t stamp = r.StampValue;
  const auto& v = r.Verts;
  auto face = [&](uint32_t t) {
    const Vec3& a = v[r.Tris[t * 3]];
    return Vec3::Cross(v[r.Tris[t * 3 + 1]] - a, v[r.Tris[t * 3 + 2]] - a);
  };
  for (uint32_t m : r.Moved)
    for (uint32_t i = r.TriStart[m]; i < r.TriStart[m + 1]; ++i) {
      const uint32_t t = r.TriList[i];
      for (int k = 0; k < 3; ++k) {
        const uint32_t w = r.Tris[t * 3 + k];
        if (r.Stamp[w] == stamp) continue;
        r.Stamp[w] = stamp;
        Vec3 sum;
        for (uint32_t j = r.TriStart[w]; j < r.TriStart[w + 1]; ++j) sum += face(r.TriList[j]);
        // As Mesh::RecalculateNormals: divided by the length, since small faces fall below
        // Normalized()'s cut-off.
        const float len = sum.Magnitude();
        r.Normals[w] = len > 1e-30f ? sum / len : Vec3::Up();
      }
    }
  r.Mesh->SetNormals(r.Normals);
}

void VehicleDamageController::RefreshCollider(DamageMeshData& record) {
  MeshCollider* mc = record.MeshCollider.Get();
  if (!mc) return;
  if (record.HullMesh) {
    if (!record.Index.IsFor(record.Verts)) record.Index.Build(record.Verts, IndexNoiseSize());
    record.Index.SupportVertices(record.Verts, HullDirections(), record.HullPicks);
    hullPicks_ = record.HullPicks;
    std::sort(hullPicks_.begin(), hullPicks_.end());
    hullPicks_.erase(std::unique(hullPicks_.begin(), hullPicks_.end()), hullPicks_.end());
    std::vector<Vec3> pts;
    pts.reserve(hullPicks_.size());
    for (uint32_t i : hullPicks_) pts.push_back(record.Verts[i]);
    record.HullMesh->SetVertices(std::move(pts));
    record.HullMesh->RecalculateBounds();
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
    if (velocityMode) log::Debug("relativeVelocity {0}", velocity);
    else log::Debug("impuls {0}", scaledImpulse);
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
    for (int i = 0; i < 3; ++i)
      apart |= dent.point[i] + reach < mn[i] || dent.point[i] - reach > mx[i];
    if (apart) continue;
    dent.force = t.InverseTransformDirection(F);
    bool moved;
    if (UseVertexIndex) {
      if (!r.Index.IsFor(r.Verts)) r.Index.Build(r.Verts, IndexNoiseSize());
      moved = r.Index.Dent(r.Verts, dent, &r.Moved);
    } else {
      moved = DentAllVertices(r.Verts, dent);
      if (moved) {
        r.Index.Invalidate();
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
    if (r.Mesh) {
      r.Mesh->SetVertices(r.Verts);
      if (CalculateNormals) {
        if (!r.MovedUnknown && r.Normals.size() == r.Verts.size() && r.TriStart.size() == r.Verts.size() + 1) {
          UpdateNormals(r);
        } else {
          r.Mesh->RecalculateNormals();
          r.Normals = r.Mesh->Normals();
          if (r.TriStart.size() != r.Verts.size() + 1) PrepareNormals(r);
          r.MovedUnknown = false;
        }
      }
      r.Moved.clear();
      // The vertex tree's root box is the mesh's bounds, so they need no pass over the mesh.
      Vec3 mn, mx;
      if (r.Index.BoundsOf(r.Verts, mn, mx)) r.Mesh->SetBounds(Bounds::FromMinMax(mn, mx));
      else r.Mesh->RecalculateBounds();
    }
    if (r.MeshCollider) RefreshCollider(r);
    r.Damaged = false;
  }
  for (DamageableObjectData& d : damageables_) d.ApplyDamage();
}

}  // namespace wf
