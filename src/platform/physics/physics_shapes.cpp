// The world's shapes: which body owns each collider, the Bullet shape of a collider, the
// compound and mass of a body, standalone static objects and the poses of child colliders.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/geometry/hull_points.h"
#include "platform/geometry/mesh.h"
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/fast_body_sweep.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_internal.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"

namespace wf {

using namespace physics_detail;

namespace {

/// Collision margin of height fields, metres. A field's triangles have none of their own, and a
/// thin part (2 cm) that sank into one by more than its half thickness at a hard landing was
/// resolved the wrong way, out through the bottom; with the margin the contact starts before
/// the triangle is reached. The field is placed this much lower, so contacts are still made at
/// the surface.
constexpr float kTerrainMargin = 0.04f;

btTransform PoseOf(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

/// A hull of the points as scaled by `scale`: every point of a small set, else the reduced
/// point set (the extreme vertex along each of a fixed set of directions).
void AddHullPoints(btConvexHullShape& shape, std::span<const Vec3> points, const Vec3& scale) {
  if (static_cast<int>(points.size()) <= kMaxHullPoints) {
    for (const Vec3& v : points) shape.addPoint(ToBt(Vec3::Scale(v, scale)), false);
    return;
  }
  for (uint32_t i : ReducedHullPoints(points, scale))
    shape.addPoint(ToBt(Vec3::Scale(points[i], scale)), false);
}

}  // namespace

BodySlot* PhysicsWorld::FindOwner(const Transform& from, std::vector<const Transform*>& chain) const {
  chain.clear();
  for (const Transform* t = &from; t; t = t->Parent()) {
    chain.push_back(t);
    auto it = bodyByObject_.find(&t->object());
    if (it != bodyByObject_.end() && Running(it->second->body)) return it->second;
  }
  return nullptr;
}

namespace {

/// True when the parents above `from` are still the transforms walked last time, so that the
/// owner found then stands while no body came, went, started or stopped running.
bool SameChain(const std::vector<const Transform*>& chain, const Transform* from, bool owned) {
  if (chain.empty()) return false;
  const Transform* t = from;
  for (const Transform* c : chain) {
    if (t != c) return false;
    t = t->Parent();
  }
  return owned || t == nullptr;
}

}  // namespace

BodySlot* PhysicsWorld::SlotOf(RigidBody* rb) const { return rb ? rb->Slot() : nullptr; }

void PhysicsWorld::SyncHierarchy() {
  // Objects may be re-parented at any time without telling physics, so ownership is checked
  // every step. The owner found last time stands while the parents above are the ones walked
  // then and no body came, went, started or stopped running (disabled, being destroyed):
  // looking every ancestor up in the body map each step cost more than the rest of the step's
  // preparation.
  bool bodiesSame = ownersKnown_ && !hierarchyDirty_;
  for (auto& bp : bodies_) {
    const bool running = Running(bp->body);
    if (running != bp->running) {
      bp->running = running;
      bodiesSame = false;
    }
  }
  ownersKnown_ = true;
  for (auto& sp : colliders_) {
    ColliderSlot& s = *sp;
    const Transform& from = s.collider->transform();
    BodySlot* owner =
        bodiesSame && SameChain(s.chain, &from, s.owner != nullptr) ? s.owner : FindOwner(from, s.chain);
    if (owner != s.owner) {
      if (s.owner && !s.collider->IsTrigger()) {
        auto& ch = s.owner->children;
        ch.erase(std::remove(ch.begin(), ch.end(), &s), ch.end());
        s.owner->dirty = true;
      }
      s.owner = owner;
      s.dirty = true;
      if (owner && !s.collider->IsTrigger()) {
        RemoveStandalone(s);
        owner->children.push_back(&s);
        owner->dirty = true;
      }
    }
    if (s.owner && !s.collider->IsTrigger()) {
      // A trigger flag turned off / on moves the collider between compound and standalone.
      if (std::find(s.owner->children.begin(), s.owner->children.end(), &s) == s.owner->children.end()) {
        RemoveStandalone(s);
        s.owner->children.push_back(&s);
        s.owner->dirty = true;
      }
    } else if (s.owner) {
      auto& ch = s.owner->children;
      if (std::find(ch.begin(), ch.end(), &s) != ch.end()) {
        ch.erase(std::remove(ch.begin(), ch.end(), &s), ch.end());
        s.owner->dirty = true;
      }
    }
  }
  for (auto& wp : wheels_) {
    WheelSlot& w = *wp;
    const Transform& from = w.wheel->transform();
    BodySlot* owner =
        bodiesSame && SameChain(w.chain, &from, w.body != nullptr) ? w.body : FindOwner(from, w.chain);
    if (owner != w.body) {
      if (w.body) {
        auto& ws = w.body->wheels;
        ws.erase(std::remove(ws.begin(), ws.end(), &w), ws.end());
      }
      w.body = owner;
      if (owner) owner->wheels.push_back(&w);
    }
  }
}

void PhysicsWorld::BuildShape(ColliderSlot& s) {
  Collider& c = *s.collider;
  s.dirty = false;
  s.shape.reset();
  s.triangles.reset();
  s.edgeInfo.reset();
  s.hasShape = false;
  const Vec3 scale = c.transform().LossyScale();
  s.bakedScale = scale;
  const Vec3 as{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  const float maxScale = std::fmax(as.x, std::fmax(as.y, as.z));
  Vec3 centre;
  switch (c.GetKind()) {
    case Collider::Kind::Box: {
      auto& b = static_cast<BoxCollider&>(c);
      const Vec3 he = Vec3::Scale(b.Size(), as) * 0.5f;
      auto* shape =
          new btBoxShape(btVector3(std::fmax(he.x, 1e-3f), std::fmax(he.y, 1e-3f), std::fmax(he.z, 1e-3f)));
      shape->setMargin(std::fmin(0.04f, 0.2f * std::fmin(he.x, std::fmin(he.y, he.z))));
      s.shape.reset(shape);
      centre = Vec3::Scale(b.Center(), scale);
      break;
    }
    case Collider::Kind::Sphere: {
      auto& sp = static_cast<SphereCollider&>(c);
      s.shape = std::make_unique<btSphereShape>(std::fmax(sp.Radius() * maxScale, 1e-3f));
      centre = Vec3::Scale(sp.Center(), scale);
      break;
    }
    case Collider::Kind::Capsule: {
      auto& cp = static_cast<CapsuleCollider&>(c);
      const float r = std::fmax(cp.Radius() * maxScale, 1e-3f);
      const float axisScale = as[cp.Direction()];
      const float h = std::fmax(cp.Height() * axisScale - 2.0f * r, 0.0f);
      if (cp.Direction() == 0)
        s.shape = std::make_unique<btCapsuleShapeX>(r, h);
      else if (cp.Direction() == 2)
        s.shape = std::make_unique<btCapsuleShapeZ>(r, h);
      else
        s.shape = std::make_unique<btCapsuleShape>(r, h);
      centre = Vec3::Scale(cp.Center(), scale);
      break;
    }
    case Collider::Kind::Mesh: {
      auto& mc = static_cast<MeshCollider&>(c);
      const Mesh* mesh = mc.SharedMesh().get();
      mc.SetBuiltMesh(mesh);
      mc.SetBuiltVersion(mesh ? mesh->Version() : 0);
      if (!mesh || mesh->Vertices().empty()) return;
      const auto& verts = mesh->Vertices();
      const bool hull = mc.Convex() || (s.owner && !c.IsTrigger()) || c.IsTrigger();
      if (hull) {
        auto* shape = new btConvexHullShape();
        AddHullPoints(*shape, verts, scale);
        shape->recalcLocalAabb();
        shape->setMargin(0.01f);

        s.shape.reset(shape);
      } else {
        s.triangles = std::make_unique<btTriangleMesh>(true, false);
        int tris = 0;
        for (int sm = 0; sm < mesh->SubMeshCount(); ++sm) {
          const auto& idx = mesh->Indices(sm);
          for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            if (idx[i] >= verts.size() || idx[i + 1] >= verts.size() || idx[i + 2] >= verts.size()) continue;
            s.triangles->addTriangle(ToBt(Vec3::Scale(verts[idx[i]], scale)),
                                     ToBt(Vec3::Scale(verts[idx[i + 1]], scale)),
                                     ToBt(Vec3::Scale(verts[idx[i + 2]], scale)), false);
            ++tris;
          }
        }
        if (tris == 0) {
          s.triangles.reset();
          return;
        }
        s.shape = std::make_unique<btBvhTriangleMeshShape>(s.triangles.get(), true, true);
      }
      break;
    }
    case Collider::Kind::Terrain: {
      auto& tc = static_cast<TerrainCollider&>(c);
      int nx, nz;
      const std::vector<float>* heights;
      Vec3 tsize;
      if (!tc.Source(nx, nz, heights, tsize)) {
        tc.SetBuiltSource(nullptr);
        return;
      }
      tc.SetBuiltSource(heights->data());
      const Vec3 size = Vec3::Scale(tsize, as);
      s.heightData.resize(static_cast<size_t>(nx * nz));
      for (size_t i = 0; i < s.heightData.size(); ++i) s.heightData[i] = (*heights)[i] * size.y;
      auto* shape =
          new btHeightfieldTerrainShape(nx, nz, s.heightData.data(), 1.0f, 0.0f, size.y, 1, PHY_FLOAT, false);
      s.heightNx = nx;
      s.heightNz = nz;
      s.heightCentreY = 0.5f * (0.0f + size.y);
      shape->setLocalScaling(btVector3(size.x / (nx - 1), 1.0f, size.z / (nz - 1)));
      // Each cell's triangles are tested on their own: a box or hull resting across the edge
      // of two cells got normals tilted towards that edge, from one triangle and then the
      // other, and so small kicks that kept thin and light things awake for ever. The edge
      // information (built in the scaled space the contacts are in) lets the contact callback
      // give such contacts the triangle's own normal.
      shape->setMargin(kTerrainMargin);
      s.heightMargin = kTerrainMargin;
      s.edgeInfo = std::make_unique<btTriangleInfoMap>();
      btGenerateInternalEdgeInfo(shape, s.edgeInfo.get());
      s.shape.reset(shape);
      // The library centres the field on its bounding box; our grid starts at the corner. The
      // margin's depth lower, so that the margin's surface is the terrain's.
      centre = Vec3(size.x * 0.5f, size.y * 0.5f - kTerrainMargin, size.z * 0.5f);
      break;
    }
  }
  s.shapeOffset = btTransform(btQuaternion::getIdentity(), ToBt(centre));
  s.hasShape = s.shape != nullptr;
  if (s.shape) s.shape->setUserPointer(&s);
}

void PhysicsWorld::PlaceStandalone(ColliderSlot& s) {
  Collider& c = *s.collider;
  if (!s.hasShape) {
    RemoveStandalone(s);
    return;
  }
  if (!s.object) {
    s.object = std::make_unique<btCollisionObject>();
    s.object->setUserPointer(&s);
    s.object->setUserIndex(kUserCollider);
  }
  if (s.placed) world_->removeCollisionObject(s.object.get());
  s.object->setCollisionShape(s.shape.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (c.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  s.object->setCollisionFlags(flags);
  s.object->setFriction(c.Material().friction);
  s.object->setRestitution(c.Material().bounciness);
  const Transform& t = c.transform();
  s.object->setWorldTransform(PoseOf(t.Position(), t.Rotation()) * s.shapeOffset);
  const int layer = c.object().Layer();
  world_->addCollisionObject(s.object.get(), int(1u << layer), int(layerMask[layer]));
  // Static shapes rest, so pairs of two static shapes are never examined; a trigger riding
  // on a body stays awake to sense the static world.
  s.object->forceActivationState(c.IsTrigger() && s.owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  s.placed = true;
  s.seenVersion = t.Version();
  groundDirty_ = true;
}

void PhysicsWorld::RemoveStandalone(ColliderSlot& s) {
  if (s.placed) {
    world_->removeCollisionObject(s.object.get());
    s.placed = false;
    groundDirty_ = true;
  }
}

void PhysicsWorld::SyncStandalone(ColliderSlot& s, bool force) {
  const Transform& t = s.collider->transform();
  if (!force && t.Version() == s.seenVersion) return;
  s.seenVersion = t.Version();
  const Vec3 scale = t.LossyScale();
  if ((scale - s.bakedScale).SqrMagnitude() > 1e-10f) {
    BuildShape(s);
    PlaceStandalone(s);
    return;
  }
  s.object->setWorldTransform(PoseOf(t.Position(), t.Rotation()) * s.shapeOffset);
  world_->updateSingleAabb(s.object.get());
  if (!s.collider->IsTrigger()) groundDirty_ = true;  // triggers riding on bodies move every step
}

btTransform PhysicsWorld::BodyTransformFor(const BodySlot& b, const Vec3& objPos, const Quat& objRot) const {
  return btTransform(ToBt(objRot), ToBt(objPos + objRot * b.com));
}

void PhysicsWorld::ObjectPoseOf(const BodySlot& b, Vec3& pos, Quat& rot) const {
  const btTransform& t = b.rb->getWorldTransform();
  rot = FromBt(t.getRotation());
  pos = FromBt(t.getOrigin()) - rot * b.com;
}

void PhysicsWorld::RebuildBody(BodySlot& b) {
  RigidBody& body = *b.body;
  Transform& tr = body.transform();
  const Vec3 objPos = tr.Position();
  const Quat objRot = tr.Rotation();
  const Quat invRot = objRot.Conjugate();
  b.dirty = false;

  // Child poses in the body object's frame.
  btVector3 comSum(0, 0, 0);
  float volume = 0;
  btVector3 bbMin(1e30f, 1e30f, 1e30f), bbMax(-1e30f, -1e30f, -1e30f);
  for (ColliderSlot* c : b.children) {
    if (c->dirty) BuildShape(*c);
    const Transform& ct = c->collider->transform();
    const btTransform rel = PoseOf(invRot * (ct.Position() - objPos), invRot * ct.Rotation());
    c->local = rel * c->shapeOffset;
    c->seenVersion = ct.Version();
    if (!c->hasShape) continue;
    btVector3 mn, mx;
    c->shape->getAabb(c->local, mn, mx);
    const btVector3 ext = mx - mn;
    const float vol = std::fmax(ext.x() * ext.y() * ext.z(), 1e-9f);
    comSum += (mn + mx) * 0.5f * vol;
    volume += vol;
    bbMin.setMin(mn);
    bbMax.setMax(mx);
  }
  b.com = body.HasCustomCenterOfMass() ? body.CustomCenterOfMass()
                                       : (volume > 0 ? FromBt(comSum / volume) : Vec3());
  b.smallestExtent =
      volume > 0
          ? std::fmin(bbMax.x() - bbMin.x(), std::fmin(bbMax.y() - bbMin.y(), bbMax.z() - bbMin.z())) * 0.5f
          : 0.1f;

  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
  const btTransform toCom(btQuaternion::getIdentity(), -ToBt(b.com));
  int index = 0;
  for (ColliderSlot* c : b.children) {
    c->childIndex = -1;
    if (!c->hasShape) continue;
    compound->addChildShape(toCom * c->local, c->shape.get());
    c->childIndex = index++;
  }
  // Keep children in compound order so that child indices map straight to colliders.
  std::stable_sort(b.children.begin(), b.children.end(), [](const ColliderSlot* x, const ColliderSlot* y) {
    const int ix = x->childIndex < 0 ? 1 << 30 : x->childIndex;
    const int iy = y->childIndex < 0 ? 1 << 30 : y->childIndex;
    return ix < iy;
  });

  const bool kinematic = body.IsKinematic();
  const float mass = kinematic ? 0.0f : body.Mass();
  btCollisionShape* shape = compound.get();
  btVector3 inertia(0, 0, 0);
  if (index == 0) {
    if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
    shape = b.empty.get();
    const float i = 0.4f * body.Mass() * 0.25f;  // a 0.5 m sphere
    inertia = btVector3(i, i, i);
  } else {
    // Box inertia of the compound's bounds around the centre of mass.
    btVector3 mn, mx;
    compound->getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 half = (mx - mn) * 0.5f;
    const btVector3 off = (mx + mn) * 0.5f;  // offset of the box centre from the centre of mass
    const float m = body.Mass();
    const float lx = 2 * half.x(), ly = 2 * half.y(), lz = 2 * half.z();
    inertia = btVector3(m / 12.0f * (ly * ly + lz * lz) + m * (off.y() * off.y() + off.z() * off.z()),
                        m / 12.0f * (lx * lx + lz * lz) + m * (off.x() * off.x() + off.z() * off.z()),
                        m / 12.0f * (lx * lx + ly * ly) + m * (off.x() * off.x() + off.y() * off.y()));
  }
  if (kinematic) inertia.setZero();

  const btTransform pose = BodyTransformFor(b, objPos, objRot);
  btVector3 lin(0, 0, 0), ang(0, 0, 0);
  bool wasActive = true;
  if (b.rb) {
    lin = b.rb->getLinearVelocity();
    ang = b.rb->getAngularVelocity();
    wasActive = b.rb->isActive();
    if (b.inWorld) world_->removeRigidBody(b.rb.get());
    b.inWorld = false;
  }
  if (!b.rb) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = pose;
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(&b);
    b.rb->setUserIndex(kUserBody);
  } else {
    b.rb->setCollisionShape(shape);
    b.rb->setMassProps(mass, inertia);
  }
  b.compound = std::move(compound);
  b.rb->setWorldTransform(pose);
  b.rb->setInterpolationWorldTransform(pose);
  b.rb->setCenterOfMassTransform(pose);
  int flags = b.rb->getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.rb->setCollisionFlags(flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b.rb->setActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  if (!kinematic && b.rb->getActivationState() == DISABLE_DEACTIVATION)
    b.rb->forceActivationState(ACTIVE_TAG);
  b.rb->setSleepingThresholds(0.05f, 0.05f);
  const uint32_t cons = body.Constraints();
  b.rb->setLinearFactor(btVector3((cons & kFreezePositionX) ? 0 : 1, (cons & kFreezePositionY) ? 0 : 1,
                                  (cons & kFreezePositionZ) ? 0 : 1));
  b.rb->setAngularFactor(btVector3((cons & kFreezeRotationX) ? 0 : 1, (cons & kFreezeRotationY) ? 0 : 1,
                                   (cons & kFreezeRotationZ) ? 0 : 1));
  if (!b.children.empty() && b.children.front()->hasShape) {
    b.rb->setFriction(b.children.front()->collider->Material().friction);
    b.rb->setRestitution(b.children.front()->collider->Material().bounciness);
  }
  if (body.ContinuousCollision() && index > 0) {
    b.rb->setCcdMotionThreshold(FastBodyMotionThreshold(*b.compound));
    b.rb->setCcdSweptSphereRadius(std::fmax(b.smallestExtent * 0.8f, 0.01f));
  } else {
    b.rb->setCcdMotionThreshold(0);
  }
  const int layer = body.object().Layer();
  world_->addRigidBody(b.rb.get(), int(1u << layer), int(layerMask[layer]));
  b.inWorld = true;
  if (!kinematic) {
    b.rb->setLinearVelocity(lin);
    b.rb->setAngularVelocity(ang);
    if (!wasActive) b.rb->setActivationState(ISLAND_SLEEPING);
  }
  b.seenVersion = tr.Version();
  // Joints on this body hold pointers to the old frames: rebuild them.
  for (auto& j : joints_)
    if (j->bodyA == &b || j->bodyB == &b) j->dirty = true;
}

void PhysicsWorld::EnsureBody(BodySlot& b) {
  if (hierarchyDirty_) {
    SyncHierarchy();
    hierarchyDirty_ = false;
  }
  if (b.dirty || !b.rb) RebuildBody(b);
}

void PhysicsWorld::Teleport(BodySlot& b, const Vec3& pos, const Quat& rot) {
  if (b.dirty || !b.rb) {
    b.body->transform().SetPositionAndRotation(pos, rot);
    return;
  }
  const btTransform t = BodyTransformFor(b, pos, rot);
  b.rb->setWorldTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  if (b.outOfLevel) {
    // Put back by code (a respawn): simulated again.
    b.outOfLevel = false;
    b.rb->forceActivationState(b.body->IsKinematic() ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  }
  b.rb->activate(true);
  if (b.inWorld) world_->updateSingleAabb(b.rb.get());
  b.body->transform().SetPositionAndRotation(pos, rot);
  b.seenVersion = b.body->transform().Version();
}

void PhysicsWorld::SyncChildPoses(BodySlot& b) {
  const Transform& tr = b.body->transform();
  bool any = false;
  for (ColliderSlot* c : b.children) {
    const Transform& ct = c->collider->transform();
    if (ct.Version() == c->seenVersion) continue;
    c->seenVersion = ct.Version();
    if (&ct == &tr) continue;
    if ((ct.LossyScale() - c->bakedScale).SqrMagnitude() > 1e-10f) {
      c->dirty = true;
      b.dirty = true;
      return;
    }
    const Quat invRot = tr.Rotation().Conjugate();
    const btTransform rel =
        PoseOf(invRot * (ct.Position() - tr.Position()), invRot * ct.Rotation()) * c->shapeOffset;
    if ((rel.getOrigin() - c->local.getOrigin()).length2() < 1e-10f &&
        std::fabs(std::fabs(rel.getRotation().dot(c->local.getRotation())) - 1.0f) < 1e-7f)
      continue;
    c->local = rel;
    if (c->childIndex >= 0) {
      b.compound->updateChildTransform(c->childIndex,
                                       btTransform(btQuaternion::getIdentity(), -ToBt(b.com)) * rel, false);
      any = true;
    }
  }
  if (any) {
    b.compound->recalculateLocalAabb();
    if (b.inWorld) world_->updateSingleAabb(b.rb.get());
  }
}

}  // namespace wf
