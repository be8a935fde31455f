#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/fast_body_sweep.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/terrain_contact.h"
#include "platform/render/mesh.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"

namespace wf {

namespace {

/// Points farther apart than this are not touching (the library keeps points a little
/// beyond contact to warm-start the solver).
constexpr float kTouchDistance = 0.01f;
/// Collision margin of height fields, metres. A field's triangles have none of their own, and a
/// thin part (2 cm) that sank into one by more than its half thickness at a hard landing was
/// resolved the wrong way, out through the bottom; with the margin the contact starts before
/// the triangle is reached. The field is placed this much lower, so contacts are still made at
/// the surface.
constexpr float kTerrainMargin = 0.04f;

uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

btTransform PoseOf(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

bool Running(const Component* c) { return c && c->IsActiveAndEnabled() && !c->IsDestroying(); }

template <class F>
void ForEachHookTarget(Object& o, F&& f) {
  // Hooks may add or remove components, so the list is taken first (on the stack for the
  // usual few components: reports arrive many times per step).
  constexpr size_t kInline = 24;
  Component* inlineList[kInline];
  std::vector<Component*> heapList;
  const size_t n = o.Components().size();
  Component** list = inlineList;
  if (n > kInline) {
    heapList.resize(n);
    list = heapList.data();
  }
  for (size_t i = 0; i < n; ++i) list[i] = o.Components()[i].get();
  for (size_t i = 0; i < n; ++i)
    if (list[i]->IsActiveAndEnabled()) f(*list[i]);
}

/// Fibonacci sphere of directions for the reduced hull point set.
const std::vector<Vec3>& HullDirections() {
  static const std::vector<Vec3> dirs = [] {
    std::vector<Vec3> d;
    const int n = MeshCollider::kMaxHullPoints;
    const float golden = kPi * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
      const float y = 1.0f - (i + 0.5f) * 2.0f / n;
      const float r = std::sqrt(std::fmax(0.0f, 1.0f - y * y));
      const float t = golden * i;
      d.push_back({std::cos(t) * r, y, std::sin(t) * r});
    }
    return d;
  }();
  return dirs;
}

/// For each of the kMaxHullPoints directions, the index of the vertex farthest along it.
/// One pass over the vertices with all directions at once; written so that the compiler
/// vectorises the inner loop (a 20,000-vertex mesh takes a fraction of a millisecond).
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O3")))
#endif
void ExtremePoints(const std::vector<Vec3>& verts, const float* dx, const float* dy, const float* dz,
                   int* bestIndex) {
  constexpr int kDirs = MeshCollider::kMaxHullPoints;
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

/// Friction and bounciness of a contact: the average of the two colliders' materials, taken
/// per collider (also for the children of a compound).
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1);

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine) {
  for (auto& m : layerMask) m = 0xffffffffu;
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  terrainSecond_ = std::make_unique<TerrainContactCreateFunc>(false);
  terrainFirst_ = std::make_unique<TerrainContactCreateFunc>(true);
  for (int convex : {int(BOX_SHAPE_PROXYTYPE), int(CONVEX_HULL_SHAPE_PROXYTYPE)}) {
    dispatcher_->registerCollisionCreateFunc(convex, TERRAIN_SHAPE_PROXYTYPE, terrainSecond_.get());
    dispatcher_->registerCollisionCreateFunc(TERRAIN_SHAPE_PROXYTYPE, convex, terrainFirst_.get());
  }
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     config_.get());
  world_->setGravity(ToBt(gravity));
  world_->getSolverInfo().m_numIterations = 10;
  // Only moving objects get new bounds each step: everything placed or moved by code here
  // updates its bounds itself, and the resting static world then settles in the broadphase.
  world_->setForceUpdateAllAabbs(false);
  gContactAddedCallback = CombineMaterials;  // stateless, so shared by every world
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& j : joints_) {
    DestroyJointConstraint(*j);
    j->joint->SetSlot(nullptr);
  }
  for (auto& b : bodies_) {
    if (b->inWorld) world_->removeRigidBody(b->rb.get());
    b->body->SetSlot(nullptr);
  }
  for (auto& c : colliders_) {
    if (c->placed) world_->removeCollisionObject(c->object.get());
    c->collider->SetSlot(nullptr);
  }
  for (auto& w : wheels_) w->wheel->SetSlot(nullptr);
}

// ---- registration ---------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.Slot()) return;
  auto s = std::make_unique<ColliderSlot>();
  s->collider = &c;
  s->world = this;
  s->id = nextId_++;
  c.SetSlot(s.get());
  colliders_.push_back(std::move(s));
  hierarchyDirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  ColliderSlot* s = c.Slot();
  if (!s) return;
  if (s->owner) {
    auto& ch = s->owner->children;
    ch.erase(std::remove(ch.begin(), ch.end(), s), ch.end());
    s->owner->dirty = true;
  }
  RemoveStandalone(*s);
  c.SetSlot(nullptr);
  colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(),
                                  [s](const auto& p) { return p.get() == s; }),
                   colliders_.end());
  hierarchyDirty_ = true;
}

void PhysicsWorld::ColliderChanged(Collider& c) {
  if (ColliderSlot* s = c.Slot()) {
    s->dirty = true;
    if (s->owner) s->owner->dirty = true;
  }
}

void PhysicsWorld::AddBody(RigidBody& b) {
  if (b.Slot()) return;
  auto s = std::make_unique<BodySlot>();
  s->body = &b;
  s->world = this;
  s->id = nextId_++;
  b.SetSlot(s.get());
  bodyByObject_[&b.object()] = s.get();
  bodies_.push_back(std::move(s));
  hierarchyDirty_ = true;
}

void PhysicsWorld::RemoveBody(RigidBody& b) {
  BodySlot* s = b.Slot();
  if (!s) return;
  for (ColliderSlot* c : s->children) c->owner = nullptr;
  for (auto& c : colliders_)
    if (c->owner == s) c->owner = nullptr, c->dirty = true;
  for (auto& j : joints_)
    if (j->bodyA == s || j->bodyB == s) {
      DestroyJointConstraint(*j);
      j->dirty = true;
    }
  for (auto& w : wheels_)
    if (w->body == s) w->body = nullptr;
  if (s->inWorld) world_->removeRigidBody(s->rb.get());
  bodyByObject_.erase(&b.object());
  b.SetSlot(nullptr);
  bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(), [s](const auto& p) { return p.get() == s; }),
                bodies_.end());
  hierarchyDirty_ = true;
}

void PhysicsWorld::BodyChanged(RigidBody& b) {
  if (BodySlot* s = b.Slot()) s->dirty = true;
}

void PhysicsWorld::AddJoint(Joint& j) {
  if (j.Slot()) return;
  auto s = std::make_unique<JointSlot>();
  s->joint = &j;
  s->world = this;
  j.SetSlot(s.get());
  joints_.push_back(std::move(s));
}

void PhysicsWorld::RemoveJoint(Joint& j) {
  JointSlot* s = j.Slot();
  if (!s) return;
  DestroyJointConstraint(*s);
  j.SetSlot(nullptr);
  joints_.erase(std::remove_if(joints_.begin(), joints_.end(), [s](const auto& p) { return p.get() == s; }),
                joints_.end());
}

void PhysicsWorld::AddWheel(PhysicsWheel& w) {
  if (w.Slot()) return;
  auto s = std::make_unique<WheelSlot>();
  s->wheel = &w;
  s->world = this;
  w.SetSlot(s.get());
  wheels_.push_back(std::move(s));
  hierarchyDirty_ = true;
}

void PhysicsWorld::RemoveWheel(PhysicsWheel& w) {
  WheelSlot* s = w.Slot();
  if (!s) return;
  if (s->body) {
    auto& ws = s->body->wheels;
    ws.erase(std::remove(ws.begin(), ws.end(), s), ws.end());
  }
  w.SetSlot(nullptr);
  wheels_.erase(std::remove_if(wheels_.begin(), wheels_.end(), [s](const auto& p) { return p.get() == s; }),
                wheels_.end());
}

void PhysicsWorld::ApplyLayerMatrix() {
  for (auto& b : bodies_)
    if (b->inWorld) {
      btBroadphaseProxy* p = b->rb->getBroadphaseHandle();
      const int layer = b->body->object().Layer();
      p->m_collisionFilterGroup = int(1u << layer);
      p->m_collisionFilterMask = int(layerMask[layer]);
    }
  for (auto& c : colliders_)
    if (c->placed) {
      btBroadphaseProxy* p = c->object->getBroadphaseHandle();
      const int layer = c->collider->object().Layer();
      p->m_collisionFilterGroup = int(1u << layer);
      p->m_collisionFilterMask = int(layerMask[layer]);
    }
  // Drop existing pairs so that the new matrix takes effect at once.
  for (auto& b : bodies_)
    if (b->inWorld)
      world_->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(b->rb->getBroadphaseHandle(),
                                                                              dispatcher_.get());
}

// ---- ownership and shapes -------------------------------------------------------------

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
    BodySlot* owner = bodiesSame && SameChain(s.chain, &from, s.owner != nullptr) ? s.owner : FindOwner(from, s.chain);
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
    BodySlot* owner = bodiesSame && SameChain(w.chain, &from, w.body != nullptr) ? w.body : FindOwner(from, w.chain);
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
      auto* shape = new btBoxShape(btVector3(std::fmax(he.x, 1e-3f), std::fmax(he.y, 1e-3f), std::fmax(he.z, 1e-3f)));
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
      if (cp.Direction() == 0) s.shape = std::make_unique<btCapsuleShapeX>(r, h);
      else if (cp.Direction() == 2) s.shape = std::make_unique<btCapsuleShapeZ>(r, h);
      else s.shape = std::make_unique<btCapsuleShape>(r, h);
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
        if (static_cast<int>(verts.size()) <= MeshCollider::kMaxHullPoints) {
          for (const Vec3& v : verts) shape->addPoint(ToBt(Vec3::Scale(v, scale)), false);
        } else {
          // Reduced point set: the extreme vertex along each of a fixed set of directions.
          // One pass over the vertices, all directions at once (the inner loop vectorises).
          const std::vector<Vec3>& dirs = HullDirections();
          constexpr int kDirs = MeshCollider::kMaxHullPoints;
          alignas(32) float dx[kDirs], dy[kDirs], dz[kDirs];
          int bestIndex[kDirs];
          for (int k = 0; k < kDirs; ++k) {
            // Directions in the mesh's own space, so the scale need not touch every vertex.
            const Vec3 d = Vec3::Scale(dirs[static_cast<size_t>(k)], scale);
            dx[k] = d.x, dy[k] = d.y, dz[k] = d.z;
          }
          ExtremePoints(verts, dx, dy, dz, bestIndex);
          std::vector<int> picked(bestIndex, bestIndex + kDirs);
          std::sort(picked.begin(), picked.end());
          picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
          for (int i : picked) shape->addPoint(ToBt(Vec3::Scale(verts[static_cast<size_t>(i)], scale)), false);
        }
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
      auto* shape = new btHeightfieldTerrainShape(nx, nz, s.heightData.data(), 1.0f, 0.0f, size.y, 1, PHY_FLOAT, false);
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
  b.smallestExtent = volume > 0 ? std::fmin(bbMax.x() - bbMin.x(), std::fmin(bbMax.y() - bbMin.y(), bbMax.z() - bbMin.z())) * 0.5f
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
  int flags = b.rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.rb->setCollisionFlags(flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b.rb->setActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  if (!kinematic && b.rb->getActivationState() == DISABLE_DEACTIVATION) b.rb->forceActivationState(ACTIVE_TAG);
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
    const btTransform rel = PoseOf(invRot * (ct.Position() - tr.Position()), invRot * ct.Rotation()) * c->shapeOffset;
    if ((rel.getOrigin() - c->local.getOrigin()).length2() < 1e-10f &&
        std::fabs(std::fabs(rel.getRotation().dot(c->local.getRotation())) - 1.0f) < 1e-7f)
      continue;
    c->local = rel;
    if (c->childIndex >= 0) {
      b.compound->updateChildTransform(c->childIndex, btTransform(btQuaternion::getIdentity(), -ToBt(b.com)) * rel, false);
      any = true;
    }
  }
  if (any) {
    b.compound->recalculateLocalAabb();
    if (b.inWorld) world_->updateSingleAabb(b.rb.get());
  }
}

// ---- joints ---------------------------------------------------------------------------

void PhysicsWorld::DestroyJointConstraint(JointSlot& j) {
  if (j.constraint) {
    if (j.inWorld) world_->removeConstraint(j.constraint.get());
    j.constraint.reset();
  }
  j.inWorld = false;
}

namespace {

/// World basis whose x is `x` and whose y is as close as possible to `y`.
btMatrix3x3 BasisXY(Vec3 x, Vec3 y) {
  x = x.Normalized();
  if (x.SqrMagnitude() == 0) x = Vec3::Right();
  y = Vec3::ProjectOnPlane(y, x).Normalized();
  if (y.SqrMagnitude() == 0) {
    y = Vec3::ProjectOnPlane(std::fabs(x.y) < 0.9f ? Vec3::Up() : Vec3::Forward(), x).Normalized();
  }
  const Vec3 z = Vec3::Cross(x, y);
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

void SetAxisMotion(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion m, float lo, float hi) {
  switch (m) {
    case ConfigurableJointMotion::Locked: c.setLimit(axis, 0, 0); break;
    case ConfigurableJointMotion::Limited: c.setLimit(axis, lo, hi); break;
    case ConfigurableJointMotion::Free: c.setLimit(axis, 1, -1); break;
  }
}

void ApplyLinearLimit(btGeneric6DofSpring2Constraint& c, const ConfigurableJoint& j, float dt) {
  const float L = std::fmax(j.LinearLimit().limit, 0.0f);
  const SoftJointLimitSpring& sp = j.LinearLimitSpring();
  for (int a = 0; a < 3; ++a) {
    SetAxisMotion(c, a, j.Motion(a), -L, L);
    if (j.Motion(a) == ConfigurableJointMotion::Limited) {
      c.setBounce(a, j.LinearLimit().bounciness);
      if (sp.spring > 0) {
        // A soft stop: the limit acts as a spring and damper (error reduction and constraint
        // force mixing derived from them).
        const float hk = dt * sp.spring;
        const float denom = hk + sp.damper;
        c.setParam(BT_CONSTRAINT_STOP_ERP, denom > 0 ? hk / denom : 0.2f, a);
        c.setParam(BT_CONSTRAINT_STOP_CFM, denom > 0 ? 1.0f / denom : 0.0f, a);
      }
    }
  }
}

}  // namespace

void PhysicsWorld::BuildJoint(JointSlot& j) {
  DestroyJointConstraint(j);
  j.dirty = false;
  Joint& joint = *j.joint;
  RigidBody* own = joint.object().GetComponent<RigidBody>();
  if (!Running(own) || !own->Slot()) {
    j.bodyA = nullptr;
    return;
  }
  j.bodyA = own->Slot();
  EnsureBody(*j.bodyA);
  RigidBody* other = joint.ConnectedBody();
  j.bodyB = Running(other) && other->Slot() ? other->Slot() : nullptr;
  if (j.bodyB) EnsureBody(*j.bodyB);
  if (j.bodyB == j.bodyA) j.bodyB = nullptr;

  btRigidBody& rbA = *j.bodyA->rb;
  btRigidBody& rbB = j.bodyB ? *j.bodyB->rb : btTypedConstraint::getFixedBody();
  auto objectPose = [](const BodySlot& b) {
    return b.rb->getCenterOfMassTransform() * btTransform(btQuaternion::getIdentity(), -ToBt(b.com));
  };
  if (!j.framesValid || (j.bodyB == nullptr) != (j.objFrameBWorld)) {
    const Transform& t = joint.transform();
    const Vec3 anchorWorld = t.TransformPoint(joint.Anchor());
    const Quat rot = t.Rotation();
    Vec3 axisX = rot * joint.Axis();
    Vec3 axisY = rot * Vec3::Up();
    if (auto* cj = dynamic_cast<ConfigurableJoint*>(&joint)) axisY = rot * cj->SecondaryAxis();
    const btMatrix3x3 basis = BasisXY(axisX, axisY);
    Vec3 connectedWorld = anchorWorld;
    if (!joint.AutoConfigureConnectedAnchor())
      connectedWorld = j.bodyB ? j.bodyB->body->transform().TransformPoint(joint.ConnectedAnchor())
                               : joint.ConnectedAnchor();
    const btTransform worldA(basis, ToBt(anchorWorld));
    const btTransform worldB(basis, ToBt(connectedWorld));
    j.objFrameA = objectPose(*j.bodyA).inverse() * worldA;
    j.objFrameB = j.bodyB ? objectPose(*j.bodyB).inverse() * worldB : worldB;
    j.objFrameBWorld = j.bodyB == nullptr;
    j.framesValid = true;
  }
  const btTransform frameA = btTransform(btQuaternion::getIdentity(), -ToBt(j.bodyA->com)) * j.objFrameA;
  const btTransform frameB =
      j.bodyB ? btTransform(btQuaternion::getIdentity(), -ToBt(j.bodyB->com)) * j.objFrameB : j.objFrameB;
  j.frameA = frameA;

  auto c = std::make_unique<btGeneric6DofSpring2Constraint>(rbA, rbB, frameA, frameB, RO_XYZ);
  const float dt = lastDt_;
  if (auto* h = dynamic_cast<HingeJoint*>(&joint)) {
    for (int a = 0; a < 3; ++a) c->setLimit(a, 0, 0);
    c->setLimit(4, 0, 0);
    c->setLimit(5, 0, 0);
    if (h->UseLimits()) {
      c->setLimit(3, h->Limits().min * kDeg2Rad, h->Limits().max * kDeg2Rad);
      c->setBounce(3, h->Limits().bounciness);
    } else {
      c->setLimit(3, 1, -1);
    }
    if (h->UseSpring()) {
      c->enableSpring(3, true);
      c->setStiffness(3, h->Spring().spring);
      c->setDamping(3, h->Spring().damper);
      c->setEquilibriumPoint(3, h->Spring().targetPosition * kDeg2Rad);
    }
  } else if (auto* cj = dynamic_cast<ConfigurableJoint*>(&joint)) {
    ApplyLinearLimit(*c, *cj, dt);
    cj->TakeLimitChanged();
    SetAxisMotion(*c, 3, cj->AngularXMotion(), cj->LowAngularXLimit().limit * kDeg2Rad,
                  cj->HighAngularXLimit().limit * kDeg2Rad);
    SetAxisMotion(*c, 4, cj->AngularYMotion(), -cj->AngularYLimit().limit * kDeg2Rad,
                  cj->AngularYLimit().limit * kDeg2Rad);
    SetAxisMotion(*c, 5, cj->AngularZMotion(), -cj->AngularZLimit().limit * kDeg2Rad,
                  cj->AngularZLimit().limit * kDeg2Rad);
  }
  c->setJointFeedback(&j.feedback);
  c->enableFeedback(true);
  world_->addConstraint(c.get(), !joint.EnableCollision());
  j.constraint = std::move(c);
  j.inWorld = true;
  rbA.activate(true);
  if (j.bodyB) rbB.activate(true);
}

void PhysicsWorld::CheckJoints(float dt) {
  for (auto& jp : joints_) {
    JointSlot& j = *jp;
    if (!j.constraint || j.joint->IsBroken()) continue;
    const btVector3 f = j.feedback.m_appliedForceBodyA;
    const btTransform anchor = j.bodyA->rb->getCenterOfMassTransform() * j.frameA;
    const btVector3 arm = anchor.getOrigin() - j.bodyA->rb->getCenterOfMassPosition();
    // Torque about the anchor: the library reports it about the centre of mass.
    const btVector3 torque = j.feedback.m_appliedTorqueBodyA - arm.cross(f);
    j.joint->SetMeasured(FromBt(f), FromBt(torque));
    const float force = f.length();
    if (force > j.joint->BreakForce() || torque.length() > j.joint->BreakTorque()) {
      j.joint->MarkBroken();
      DestroyJointConstraint(j);
      pendingBreaks_.push_back({Ref<Joint>(j.joint), j.joint->BreakForce()});
    }
  }
}

// ---- stepping -------------------------------------------------------------------------

void PhysicsWorld::PrepareForQuery() {
  // Wheels cast while the world steps; everything is in place then.
  if (!stepping_) Prepare();
}

void PhysicsWorld::Prepare() {
  // Bodies being destroyed or disabled leave the world before their colliders move on.
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (Running(b.body) || !b.inWorld) continue;
    for (auto& j : joints_)
      if (j->bodyA == &b || j->bodyB == &b) {
        DestroyJointConstraint(*j);
        j->dirty = true;
      }
    world_->removeRigidBody(b.rb.get());
    b.inWorld = false;
    b.dirty = true;
  }
  SyncHierarchy();
  hierarchyDirty_ = false;

  // Shapes and standalone objects.
  for (auto& sp : colliders_) {
    ColliderSlot& s = *sp;
    if (s.collider->GetKind() == Collider::Kind::Terrain) {
      auto& tc = static_cast<TerrainCollider&>(*s.collider);
      int nx, nz;
      const std::vector<float>* heights = nullptr;
      Vec3 size;
      const void* src = tc.Source(nx, nz, heights, size) ? heights->data() : nullptr;
      if (src != tc.BuiltSource()) s.dirty = true;
    }
    if (s.collider->GetKind() == Collider::Kind::Mesh) {
      auto& mc = static_cast<MeshCollider&>(*s.collider);
      if (!mc.SharedMesh()) mc.AdoptFilterMesh();
      const Mesh* m = mc.SharedMesh().get();
      if (m != mc.BuiltMesh() || (m && m->Version() != mc.BuiltVersion())) {
        s.dirty = true;
        if (s.owner && !s.collider->IsTrigger()) s.owner->dirty = true;
      }
    }
    const bool standalone = !s.owner || s.collider->IsTrigger();
    if (!standalone) {
      if (s.placed) RemoveStandalone(s);
      continue;
    }
    if (s.dirty) {
      BuildShape(s);
      PlaceStandalone(s);
    } else if (s.placed) {
      SyncStandalone(s, false);
    } else if (s.hasShape) {
      PlaceStandalone(s);
    }
  }

  // Bodies: rebuild, follow transforms moved by code.
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (!Running(b.body)) continue;
    if (b.dirty || !b.rb) RebuildBody(b);
    Transform& tr = b.body->transform();
    if (tr.Version() != b.seenVersion) {
      Teleport(b, tr.Position(), tr.Rotation());
    } else {
      SyncChildPoses(b);
      if (b.dirty) RebuildBody(b);
    }
  }
}

void PhysicsWorld::Step(float dt) {
  lastDt_ = dt;
  world_->setGravity(ToBt(gravity));
  Prepare();

  // Kinematic moves, drag, gravity.
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (!Running(b.body) || !b.rb) continue;
    Transform& tr = b.body->transform();
    btRigidBody& rb = *b.rb;
    if (b.hasMovePos || b.hasMoveRot) {
      Vec3 pos;
      Quat rot;
      ObjectPoseOf(b, pos, rot);
      const Vec3 targetPos = b.hasMovePos ? b.movePos : pos;
      const Quat targetRot = b.hasMoveRot ? b.moveRot : rot;
      if (b.body->IsKinematic()) {
        const btTransform from = rb.getWorldTransform();
        const btTransform to = BodyTransformFor(b, targetPos, targetRot);
        btVector3 lin, ang;
        btTransformUtil::calculateVelocity(from, to, dt, lin, ang);
        rb.setInterpolationWorldTransform(from);
        rb.setWorldTransform(to);
        rb.setLinearVelocity(lin);
        rb.setAngularVelocity(ang);
        world_->updateSingleAabb(&rb);
        tr.SetPositionAndRotation(targetPos, targetRot);
        b.seenVersion = tr.Version();
      } else {
        Teleport(b, targetPos, targetRot);
      }
      b.hasMovePos = b.hasMoveRot = false;
    } else if (b.body->IsKinematic()) {
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (!b.body->IsKinematic()) {
      // Drag as a per-step fraction: v -= v × drag × dt (never reversing).
      const float keepLin = std::fmax(0.0f, 1.0f - b.body->Drag() * dt);
      const float keepAng = std::fmax(0.0f, 1.0f - b.body->AngularDrag() * dt);
      if (keepLin < 1.0f) rb.setLinearVelocity(rb.getLinearVelocity() * keepLin);
      if (keepAng < 1.0f) rb.setAngularVelocity(rb.getAngularVelocity() * keepAng);
      rb.setGravity(b.body->UseGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
    }
    b.preVelocity = rb.getLinearVelocity();
    b.preAngular = rb.getAngularVelocity();
    b.prevPose = rb.getWorldTransform();
    b.stepped = true;
  }

  // Joints: build pending ones, cheap limit updates, reset feedback.
  for (auto& jp : joints_) {
    JointSlot& j = *jp;
    if (!Running(j.joint) || j.joint->IsBroken()) continue;
    if (j.dirty || !j.constraint) {
      if (j.dirty) BuildJoint(j);
    } else if (auto* cj = dynamic_cast<ConfigurableJoint*>(j.joint)) {
      if (cj->TakeLimitChanged()) {
        ApplyLinearLimit(*static_cast<btGeneric6DofSpring2Constraint*>(j.constraint.get()), *cj, dt);
        j.bodyA->rb->activate(true);
      }
    }
    j.feedback.m_appliedForceBodyA.setZero();
    j.feedback.m_appliedTorqueBodyA.setZero();
    j.feedback.m_appliedForceBodyB.setZero();
    j.feedback.m_appliedTorqueBodyB.setZero();
  }

  // Wheels act through forces applied for this step.
  stepping_ = true;
  for (auto& bp : bodies_)
    if (!bp->wheels.empty() && Running(bp->body) && bp->rb) SolveWheels(*bp, dt);
  stepping_ = false;

  world_->stepSimulation(dt, 0, dt);
  ++stepCount_;

  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (!b.rb || !b.inWorld) continue;
    const float maxW = b.body->MaxAngularVelocity();
    const btVector3 w = b.rb->getAngularVelocity();
    if (w.length2() > maxW * maxW) b.rb->setAngularVelocity(w * (maxW / w.length()));
  }
  SweepFastBodies();
  TakeOutFallenBodies();
  WriteBack();
  CheckJoints(dt);
  GatherContacts();
}

float PhysicsWorld::KillHeight() {
  if (groundDirty_) {
    groundDirty_ = false;
    float lowest = INFINITY;
    for (const auto& c : colliders_)
      if (c->placed && !c->collider->IsTrigger() && c->object->isStaticObject())
        lowest = std::fmin(lowest, c->object->getBroadphaseHandle()->m_aabbMin.y());
    killHeight_ = std::isfinite(lowest) ? lowest - kKillDepth : -INFINITY;
  }
  return killHeight_;
}

void PhysicsWorld::TakeOutFallenBodies() {
  // A wheel flung off the edge or a car driven off it would otherwise fall for ever, costing a
  // body's step each step. Such bodies stop (the world no longer integrates or collides them)
  // and are reported so that game code can hide, remove or respawn them.
  const float killY = KillHeight();
  if (!std::isfinite(killY)) return;
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (!b.rb || !b.inWorld || b.outOfLevel || b.body->IsKinematic() || !b.rb->isActive()) continue;
    if (!(b.rb->getCenterOfMassPosition().y() < killY)) continue;
    b.outOfLevel = true;
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
    b.rb->clearForces();
    b.rb->forceActivationState(DISABLE_SIMULATION);
    pendingLeft_.push_back(Ref<RigidBody>(b.body));
  }
}

int PhysicsWorld::AddLeftLevelHandler(std::function<void(RigidBody&)> handler) {
  leftLevelHandlers_.emplace_back(nextHandlerId_, std::move(handler));
  return nextHandlerId_++;
}

void PhysicsWorld::RemoveLeftLevelHandler(int id) {
  leftLevelHandlers_.erase(std::remove_if(leftLevelHandlers_.begin(), leftLevelHandlers_.end(),
                                          [id](const auto& h) { return h.first == id; }),
                           leftLevelHandlers_.end());
}

void PhysicsWorld::WriteBack() {
  // Bodies under other bodies: writing a parent's pose moves its children's transforms. A
  // body that code did not move keeps the pose the world gives it, so resting (or kinematic)
  // children are put back after their parents were written.
  static thread_local std::vector<BodySlot*> clean;
  clean.clear();
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (b.rb && b.inWorld && b.body->transform().Parent() && b.body->transform().Version() == b.seenVersion)
      clean.push_back(&b);
  }
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (!b.rb || !b.inWorld) continue;
    Transform& tr = b.body->transform();
    if (b.body->IsKinematic()) continue;
    if (!b.rb->isActive() && b.body->Interpolation() == RigidbodyInterpolation::None) continue;
    Vec3 pos;
    Quat rot;
    ObjectPoseOf(b, pos, rot);
    tr.SetPositionAndRotation(pos, rot);
    b.seenVersion = tr.Version();
    for (ColliderSlot* c : b.children) c->seenVersion = c->collider->transform().Version();
  }
  for (int pass = 0; pass < 4 && !clean.empty(); ++pass) {
    bool moved = false;
    for (BodySlot* b : clean) {
      Transform& tr = b->body->transform();
      if (tr.Version() == b->seenVersion) continue;
      Vec3 pos;
      Quat rot;
      ObjectPoseOf(*b, pos, rot);
      tr.SetPositionAndRotation(pos, rot);
      b->seenVersion = tr.Version();
      for (ColliderSlot* c : b->children) c->seenVersion = c->collider->transform().Version();
      moved = true;
    }
    if (!moved) break;
  }
}

void PhysicsWorld::Interpolate(float leftover, float dt) {
  if (!(dt > 0)) return;
  const float alpha = std::clamp(leftover / dt, 0.0f, 1.0f);
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    const RigidbodyInterpolation mode = b.body->Interpolation();
    if (mode == RigidbodyInterpolation::None || !b.rb || !b.inWorld || !b.stepped || b.body->IsKinematic() ||
        !Running(b.body))
      continue;
    Transform& tr = b.body->transform();
    if (tr.Version() != b.seenVersion) continue;  // moved by code: the next step teleports
    const btTransform& cur = b.rb->getWorldTransform();
    btTransform shown;
    if (mode == RigidbodyInterpolation::Interpolate) {
      shown.setOrigin(b.prevPose.getOrigin().lerp(cur.getOrigin(), alpha));
      shown.setRotation(b.prevPose.getRotation().slerp(cur.getRotation(), alpha));
    } else {
      btTransformUtil::integrateTransform(cur, b.rb->getLinearVelocity(), b.rb->getAngularVelocity(), leftover, shown);
    }
    const Quat rot = FromBt(shown.getRotation());
    tr.SetPositionAndRotation(FromBt(shown.getOrigin()) - rot * b.com, rot);
    b.seenVersion = tr.Version();
    for (ColliderSlot* c : b.children) c->seenVersion = c->collider->transform().Version();
  }
}

void PhysicsWorld::RestorePhysicsPoses() {
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (b.body->Interpolation() == RigidbodyInterpolation::None || !b.rb || !b.inWorld || !b.stepped ||
        b.body->IsKinematic() || !Running(b.body))
      continue;
    Transform& tr = b.body->transform();
    if (tr.Version() != b.seenVersion) continue;  // moved by code: the next step teleports
    const btTransform& cur = b.rb->getWorldTransform();
    const Quat rot = FromBt(cur.getRotation());
    tr.SetPositionAndRotation(FromBt(cur.getOrigin()) - rot * b.com, rot);
    b.seenVersion = tr.Version();
    for (ColliderSlot* c : b.children) c->seenVersion = c->collider->transform().Version();
  }
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* o, int childIndex) const {
  if (!o) return nullptr;
  if (o->getUserIndex() == kUserCollider) return static_cast<ColliderSlot*>(o->getUserPointer())->collider;
  if (o->getUserIndex() == kUserBody) {
    const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()) &&
        b->children[static_cast<size_t>(childIndex)]->childIndex == childIndex)
      return b->children[static_cast<size_t>(childIndex)]->collider;
    for (ColliderSlot* c : b->children)
      if (c->childIndex >= 0) return c->collider;
  }
  return nullptr;
}

namespace {

btVector3 PreVelocityAt(const btCollisionObject* o, const btVector3& p) {
  if (!o || o->getUserIndex() != kUserBody) return btVector3(0, 0, 0);
  const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
  const btVector3 com = b->rb->getCenterOfMassPosition();
  return b->preVelocity + b->preAngular.cross(p - com);
}

const PhysicsMaterial* MaterialOf(const btCollisionObject* o, int childIndex) {
  if (!o) return nullptr;
  if (o->getUserIndex() == kUserCollider) return &static_cast<ColliderSlot*>(o->getUserPointer())->collider->Material();
  if (o->getUserIndex() == kUserBody) {
    const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
      return &b->children[static_cast<size_t>(childIndex)]->collider->Material();
    if (!b->children.empty()) return &b->children.front()->collider->Material();
  }
  return nullptr;
}

bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int partId1, int index1) {
  // Against a height field the field is the manifold's second object, the triangle touched
  // its wrapped shape.
  if (w1->getCollisionObject()->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
  const PhysicsMaterial* a = MaterialOf(w0->getCollisionObject(), index0);
  const PhysicsMaterial* b = MaterialOf(w1->getCollisionObject(), index1);
  if (a && b) {
    cp.m_combinedFriction = 0.5f * (a->friction + b->friction);
    cp.m_combinedRestitution = 0.5f * (a->bounciness + b->bounciness);
  }
  return true;
}

RigidBody* BodyOfObject(const btCollisionObject* o) {
  if (o && o->getUserIndex() == kUserBody) return static_cast<const BodySlot*>(o->getUserPointer())->body;
  return nullptr;
}

}  // namespace

void PhysicsWorld::GatherContacts() {
  // Every touching point of the step with the pair of colliders it belongs to, then the points
  // ordered by pair (lower collider id first) and, within a pair, by the order they were found.
  // The lists keep their storage from step to step, and the pairs come out in the same order on
  // every platform.
  std::vector<PairPoint>& found = gathered_;
  found.clear();
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    if (count == 0) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    const bool trigger = !oa->hasContactResponse() || !ob->hasContactResponse();
    for (int k = 0; k < count; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > (trigger ? 0.0f : kTouchDistance)) continue;
      Collider* ca = ColliderOf(oa, p.m_index0);
      Collider* cb = ColliderOf(ob, p.m_index1);
      if (!ca || !cb || ca == cb) continue;
      // A trigger riding on a body does not sense that body's own colliders.
      if (trigger && ca->Slot()->owner && ca->Slot()->owner == cb->Slot()->owner) continue;
      const uint32_t ia = ca->Slot()->id, ib = cb->Slot()->id;
      PairPoint pp;
      pp.key = PairKey(ia, ib);
      pp.order = static_cast<uint32_t>(found.size());
      // Side A is the collider with the lower id, so reports keep their orientation.
      const bool swapped = ia > ib;
      pp.a = swapped ? cb : ca;
      pp.b = swapped ? ca : cb;
      pp.oa = swapped ? ob : oa;
      pp.ob = swapped ? oa : ob;
      pp.trigger = trigger;
      // normalWorldOnB points from body1 towards body0.
      const btVector3 nA = swapped ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
      const btVector3 onOtherOfA = swapped ? p.getPositionWorldOnA() : p.getPositionWorldOnB();
      pp.cp.point = FromBt(onOtherOfA);
      pp.cp.normal = FromBt(nA);
      pp.cp.separation = p.getDistance();
      pp.cp.impulse = p.getAppliedImpulse();
      btVector3 lat = p.m_lateralFrictionDir1 * p.m_appliedImpulseLateral1 +
                      p.m_lateralFrictionDir2 * p.m_appliedImpulseLateral2;
      pp.lateral = swapped ? -lat : lat;
      pp.life = p.getLifeTime();
      pp.posA = swapped ? p.getPositionWorldOnB() : p.getPositionWorldOnA();
      pp.posB = onOtherOfA;
      found.push_back(pp);
    }
  }
  std::sort(found.begin(), found.end(), [](const PairPoint& x, const PairPoint& y) {
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  });

  const uint64_t step = stepCount_;
  for (size_t first = 0, last = 0; first < found.size(); first = last) {
    const uint64_t key = found[first].key;
    while (last < found.size() && found[last].key == key) ++last;
    // A stable insertion sort: a pair has a handful of points, and std::stable_sort would take
    // a scratch buffer from the heap for each pair and step (same order either way).
    auto before = [](const PairPoint& x, const PairPoint& y) {
      if (x.life != y.life) return x.life > y.life;
      if (x.cp.point.x != y.cp.point.x) return x.cp.point.x < y.cp.point.x;
      if (x.cp.point.y != y.cp.point.y) return x.cp.point.y < y.cp.point.y;
      return x.cp.point.z < y.cp.point.z;
    };
    for (size_t i = first + 1; i < last; ++i) {
      PairPoint p = found[i];
      size_t j = i;
      for (; j > first && before(p, found[j - 1]); --j) found[j] = found[j - 1];
      found[j] = p;
    }
    const PairPoint* points = found.data() + first;
    const size_t pointCount = last - first;
    const PairPoint& g = points[0];
    auto pit = pairs_.find(key);
    const bool isNew = pit == pairs_.end();
    if (isNew) {
      PairState ps;
      ps.idA = g.a->Slot()->id;
      ps.idB = g.b->Slot()->id;
      ps.a = g.a;
      ps.b = g.b;
      ps.trigger = g.trigger;
      pit = pairs_.emplace(key, ps).first;
    }
    pit->second.stepSeen = step;
    RigidBody* ba = BodyOfObject(g.oa);
    RigidBody* bb = BodyOfObject(g.ob);
    if (g.trigger) {
      // A trigger riding on a body reports to that body too.
      ba = g.a->Slot()->owner ? g.a->Slot()->owner->body : nullptr;
      bb = g.b->Slot()->owner ? g.b->Slot()->owner->body : nullptr;
      if (isNew) {
        pendingTriggers_.push_back({true, g.a, ba, g.b});
        pendingTriggers_.push_back({true, g.b, bb, g.a});
      }
      continue;
    }
    const int kind = isNew ? 0 : 1;
    const btVector3 at = points[0].posA;
    Collision& ca = AddPendingCollision(kind, g.a, ba);
    btVector3 impulse(0, 0, 0);
    for (size_t i = 0; i < pointCount; ++i) {
      const PairPoint& gp = points[i];
      ca.contacts.push_back(gp.cp);
      impulse += ToBt(gp.cp.normal) * gp.cp.impulse + gp.lateral;
    }
    const Vec3 relativeVelocity = FromBt(PreVelocityAt(g.ob, at) - PreVelocityAt(g.oa, at));
    ca.relativeVelocity = relativeVelocity;
    ca.impulse = FromBt(impulse);
    ca.collider = g.b;
    ca.rigidbody = bb;
    ca.object = &g.b->object();
    ca.layer = g.b->object().Layer();
    ca.thisCollider = g.a;
    // Adding the second record may move the first: it is not touched after this.
    Collision& cb = AddPendingCollision(kind, g.b, bb);
    cb.relativeVelocity = -relativeVelocity;
    cb.impulse = -FromBt(impulse);
    for (size_t i = 0; i < pointCount; ++i) {
      const PairPoint& gp = points[i];
      ContactPoint c = gp.cp;
      c.point = FromBt(gp.posA);
      c.normal = -c.normal;
      cb.contacts.push_back(c);
    }
    cb.collider = g.a;
    cb.rigidbody = ba;
    cb.object = &g.a->object();
    cb.layer = g.a->object().Layer();
    cb.thisCollider = g.b;
  }

  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->second.stepSeen == step) {
      ++it;
      continue;
    }
    PairState& ps = it->second;
    Collider* a = ps.a.Get();
    Collider* b = ps.b.Get();
    if (a && b) {
      RigidBody* ba = a->AttachedRigidbody();
      RigidBody* bb = b->AttachedRigidbody();
      if (ps.trigger) {
        pendingTriggers_.push_back({false, a, ba, b});
        pendingTriggers_.push_back({false, b, bb, a});
      } else {
        Collision& ca = AddPendingCollision(2, a, ba);
        ca.collider = b;
        ca.rigidbody = bb;
        ca.object = &b->object();
        ca.layer = b->object().Layer();
        ca.thisCollider = a;
        Collision& cb = AddPendingCollision(2, b, bb);
        cb.collider = a;
        cb.rigidbody = ba;
        cb.object = &a->object();
        cb.layer = a->object().Layer();
        cb.thisCollider = b;
      }
    }
    it = pairs_.erase(it);
  }
}

Collision& PhysicsWorld::AddPendingCollision(int kind, Collider* self, RigidBody* selfBody) {
  // The record returned lives in a list that grows here: a reference to an earlier one is
  // invalid after the next call.
  if (pendingCount_ == pendingCollisions_.size()) pendingCollisions_.emplace_back();
  PendingCollision& pc = pendingCollisions_[pendingCount_++];
  pc.kind = kind;
  pc.self = self;
  pc.selfBody = selfBody;
  pc.data.relativeVelocity = Vec3();
  pc.data.impulse = Vec3();
  pc.data.contacts.clear();  // keeps its storage
  pc.data.layer = 0;
  return pc.data;
}

void PhysicsWorld::Deliver() {
  // Reports may create or destroy things; take the lists first. The collision records of the
  // last delivery are filled again by the next step, so their point lists keep their storage.
  std::vector<PendingCollision> collisions = std::move(spareCollisions_);
  collisions.swap(pendingCollisions_);
  const size_t collisionCount = pendingCount_;
  pendingCount_ = 0;
  auto triggers = std::move(pendingTriggers_);
  auto breaks = std::move(pendingBreaks_);
  auto left = std::move(pendingLeft_);
  pendingTriggers_.clear();
  pendingBreaks_.clear();
  pendingLeft_.clear();

  for (size_t i = 0; i < collisionCount; ++i) {
    PendingCollision& pc = collisions[i];
    Collider* self = pc.self.Get();
    if (!self) continue;
    Object* first = &self->object();
    Object* second = pc.selfBody ? &pc.selfBody->object() : nullptr;
    if (second == first) second = nullptr;
    for (Object* o : {first, second}) {
      if (!o) continue;
      ForEachHookTarget(*o, [&](Component& c) {
        if (pc.kind == 0) c.OnCollisionEnter(pc.data);
        else if (pc.kind == 1) c.OnCollisionStay(pc.data);
        else c.OnCollisionExit(pc.data);
      });
    }
  }
  for (auto& pt : triggers) {
    Collider* self = pt.self.Get();
    Collider* other = pt.other.Get();
    if (!self || !other) continue;
    Object* first = &self->object();
    Object* second = pt.selfBody ? &pt.selfBody->object() : nullptr;
    if (second == first) second = nullptr;
    for (Object* o : {first, second}) {
      if (!o) continue;
      ForEachHookTarget(*o, [&](Component& c) {
        if (!pt.other) return;
        if (pt.enter) c.OnTriggerEnter(*other);
        else c.OnTriggerExit(*other);
      });
    }
  }
  for (auto& pb : breaks) {
    Joint* j = pb.joint.Get();
    if (!j) continue;
    ForEachHookTarget(j->object(), [&](Component& c) { c.OnJointBreak(pb.force); });
    Destroy(j);
  }
  if (!left.empty()) {
    // Handlers may add or remove handlers.
    const auto handlers = leftLevelHandlers_;
    for (const Ref<RigidBody>& r : left)
      for (const auto& h : handlers)
        if (RigidBody* body = r.Get(); body && body->Slot() && body->Slot()->outOfLevel) h.second(*body);
  }
  // Nothing outlives the delivery but the storage.
  for (size_t i = 0; i < collisionCount; ++i) {
    PendingCollision& pc = collisions[i];
    pc.self = nullptr;
    pc.selfBody = nullptr;
    pc.data.collider = nullptr;
    pc.data.rigidbody = nullptr;
    pc.data.object = nullptr;
    pc.data.thisCollider = nullptr;
  }
  spareCollisions_ = std::move(collisions);
}

// ---- queries --------------------------------------------------------------------------

namespace {

struct RayFilter {
  const PhysicsWorld* world;
  uint32_t layers;
  const btCollisionObject* ignore;

  bool Accept(const btCollisionObject* o) const {
    return o != ignore && o->hasContactResponse();
  }
  Collider* Resolve(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) const {
    Collider* c = world->ColliderOf(o, info && o->getUserIndex() == kUserBody ? info->m_triangleIndex : -1);
    if (!c || !LayerSet(layers).Contains(c->object().Layer())) return nullptr;
    return c;
  }
};

struct ClosestRay : btCollisionWorld::RayResultCallback {
  RayFilter filter;
  btVector3 from, to, normal, point;
  Collider* collider = nullptr;
  ClosestRay(const RayFilter& f, const btVector3& a, const btVector3& b) : filter(f), from(a), to(b) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    Collider* c = filter.Resolve(r.m_collisionObject, r.m_localShapeInfo);
    if (!c) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = normalInWorld ? r.m_hitNormalLocal : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    point.setInterpolate3(from, to, r.m_hitFraction);
    return r.m_hitFraction;
  }
};

struct AllRay : btCollisionWorld::RayResultCallback {
  RayFilter filter;
  btVector3 from, to;
  std::vector<std::pair<float, RaycastHit>> hits;
  AllRay(const RayFilter& f, const btVector3& a, const btVector3& b) : filter(f), from(a), to(b) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    Collider* c = filter.Resolve(r.m_collisionObject, r.m_localShapeInfo);
    if (!c) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    RaycastHit h;
    btVector3 p;
    p.setInterpolate3(from, to, r.m_hitFraction);
    h.point = FromBt(p);
    h.normal = FromBt(normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
    h.collider = c;
    h.rigidbody = c->AttachedRigidbody();
    // One hit per collider: keep the nearest.
    for (auto& e : hits)
      if (e.second.collider == c) {
        if (r.m_hitFraction < e.first) e = {r.m_hitFraction, h};
        return m_closestHitFraction;
      }
    hits.push_back({r.m_hitFraction, h});
    return m_closestHitFraction;
  }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
  RayFilter filter;
  btVector3 point, normal;
  Collider* collider = nullptr;
  explicit ClosestSweep(const RayFilter& f) : filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    Collider* c = filter.Resolve(r.m_hitCollisionObject, r.m_localShapeInfo);
    if (!c) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    collider = c;
    point = r.m_hitPointLocal;
    normal = normalInWorld ? r.m_hitNormalLocal
                           : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

/// Ray against a box with rounded edges (the library's box: the core box grown by its margin),
/// in the box's frame: the first t in [0, 1] where o + t·d touches it, and the outward normal
/// there. Behaves as the library's convex cast of a point does: a ray starting inside the core
/// box finds nothing, one starting on the surface (within the cast's 1 mm) finds it at t = 0 if
/// it heads inwards. Closed form, so it costs a small fraction of the iterative cast.
bool RayRoundedBoxSurface(const btVector3& o, const btVector3& d, const btVector3& e, btScalar r, btScalar& tHit,
                          btVector3& nHit, bool& onFace) {
  const btVector3 q(btClamped(o.x(), -e.x(), e.x()), btClamped(o.y(), -e.y(), e.y()), btClamped(o.z(), -e.z(), e.z()));
  const btVector3 diff = o - q;
  const btScalar dist2 = diff.length2();
  if (dist2 == 0) return false;
  const btScalar dist = btSqrt(dist2);
  constexpr btScalar kCastTolerance = 0.001f;  // the library's cast stops this close
  if (dist - r <= kCastTolerance) {
    const btVector3 n = diff / dist;
    if (n.dot(d) >= 0) return false;
    tHit = 0;
    nHit = n;
    onFace = false;
    return true;
  }
  btScalar best = BT_LARGE_FLOAT;
  btVector3 bestN(0, 0, 0);
  bool face = false;
  int faceAxis = -1;
  // Faces: the core box grown by r along one axis.
  for (int a = 0; a < 3; ++a) {
    btScalar t0 = -BT_LARGE_FLOAT, t1 = BT_LARGE_FLOAT;
    int enterAxis = -1;
    btScalar enterSign = 0;
    bool miss = false;
    for (int i = 0; i < 3 && !miss; ++i) {
      const btScalar ext = e[i] + (i == a ? r : 0);
      if (d[i] == 0) {
        if (o[i] < -ext || o[i] > ext) miss = true;
        continue;
      }
      const btScalar inv = 1 / d[i];
      btScalar ta = (-ext - o[i]) * inv, tb = (ext - o[i]) * inv;
      btScalar sign = -1;
      if (ta > tb) std::swap(ta, tb), sign = 1;
      if (ta > t0) t0 = ta, enterAxis = i, enterSign = sign;
      if (tb < t1) t1 = tb;
      if (t0 > t1) miss = true;
    }
    if (miss || enterAxis != a || t0 < 0 || t0 >= best) continue;
    best = t0;
    bestN.setZero();
    bestN[a] = enterSign;
    face = true;
    faceAxis = a;
  }
  if (face) {
    // Until it reaches a face the ray is outside that face's slab, and every rounded edge and
    // corner lies inside it, so none is met first. When the hit is at least r inside the
    // face's flat part, the nearest rounding is r·(√2 - 1) away from it, far more than the
    // rounding of the numbers: the edges and corners need not be solved.
    bool clear = true;
    for (int i = 0; i < 3 && clear; ++i)
      if (i != faceAxis) clear = btFabs(o[i] + best * d[i]) <= e[i] - r;
    const btScalar numbers = btMax(btFabs(o.x()), btMax(btFabs(o.y()), btFabs(o.z()))) +
                             btMax(e.x(), btMax(e.y(), e.z())) + btSqrt(d.length2());
    if (clear && r * btScalar(0.41421356) > btScalar(1e-5) * numbers) {
      if (best > 1) return false;
      tHit = best;
      nHit = bestN.normalized();
      onFace = true;
      return true;
    }
  }
  // Edges: cylinders of radius r around the core box's twelve edges.
  for (int a = 0; a < 3; ++a) {
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    const btScalar db = d[b], dc = d[c];
    const btScalar A = db * db + dc * dc;
    if (A <= 0) continue;
    for (int sb = -1; sb <= 1; sb += 2)
      for (int sc = -1; sc <= 1; sc += 2) {
        const btScalar pb = o[b] - sb * e[b], pc = o[c] - sc * e[c];
        const btScalar B = pb * db + pc * dc, C = pb * pb + pc * pc - r * r;
        const btScalar disc = B * B - A * C;
        if (disc < 0 || B >= 0) continue;
        const btScalar t = (-B - btSqrt(disc)) / A;
        if (t < 0 || t >= best) continue;
        const btScalar pa = o[a] + t * d[a];
        if (pa < -e[a] || pa > e[a]) continue;
        best = t;
        face = false;
        bestN.setZero();
        bestN[b] = (pb + t * db) / r;
        bestN[c] = (pc + t * dc) / r;
      }
  }
  // Corners: spheres of radius r.
  const btScalar A = d.length2();
  for (int k = 0; k < 8; ++k) {
    const btVector3 corner((k & 1) ? e.x() : -e.x(), (k & 2) ? e.y() : -e.y(), (k & 4) ? e.z() : -e.z());
    const btVector3 p = o - corner;
    const btScalar B = p.dot(d), C = p.length2() - r * r;
    const btScalar disc = B * B - A * C;
    if (disc < 0 || B >= 0) continue;
    const btScalar t = (-B - btSqrt(disc)) / A;
    if (t < 0 || t >= best) continue;
    best = t;
    face = false;
    bestN = (p + d * t) / r;
  }
  if (best > 1) return false;
  tHit = best;
  nHit = bestN.normalized();
  onFace = face;
  return true;
}

bool RayRoundedBox(const btVector3& o, const btVector3& d, const btVector3& e, btScalar r, btScalar& tHit,
                   btVector3& nHit) {
  bool onFace;
  if (RayRoundedBoxSurface(o, d, e, r, tHit, nHit, onFace)) return true;
  // The cast counts a ray that passes within its tolerance of a rounded edge or corner as
  // touching it (on a flat face it lands on the face itself, so nothing changes there).
  return RayRoundedBoxSurface(o, d, e, r + 0.001f, tHit, nHit, onFace) && !onFace;
}

/// The library's ray against one triangle (its triangle ray callback, operation for operation,
/// so the same floats): whether the segment from `from` to `to` crosses it before `limit`, at
/// which fraction and with which normal (towards the ray's start).
bool RayTriangle(const btVector3& from, const btVector3& to, const btVector3* tri, btScalar limit, btScalar& fraction,
                 btVector3& normal) {
  const btVector3& vert0 = tri[0];
  const btVector3& vert1 = tri[1];
  const btVector3& vert2 = tri[2];
  const btVector3 v10 = vert1 - vert0;
  const btVector3 v20 = vert2 - vert0;
  btVector3 triangleNormal = v10.cross(v20);
  const btScalar dist = vert0.dot(triangleNormal);
  btScalar distA = triangleNormal.dot(from);
  distA -= dist;
  btScalar distB = triangleNormal.dot(to);
  distB -= dist;
  if (distA * distB >= btScalar(0.0)) return false;
  const btScalar projLength = distA - distB;
  const btScalar distance = distA / projLength;
  if (!(distance < limit)) return false;
  btScalar edgeTolerance = triangleNormal.length2();
  edgeTolerance *= btScalar(-0.0001);
  btVector3 point;
  point.setInterpolate3(from, to, distance);
  const btVector3 v0p = vert0 - point;
  const btVector3 v1p = vert1 - point;
  if (btScalar(v0p.cross(v1p).dot(triangleNormal)) < edgeTolerance) return false;
  const btVector3 v2p = vert2 - point;
  if (btScalar(v1p.cross(v2p).dot(triangleNormal)) < edgeTolerance) return false;
  if (btScalar(v2p.cross(v0p).dot(triangleNormal)) < edgeTolerance) return false;
  triangleNormal.normalize();
  normal = distA <= btScalar(0.0) ? -triangleNormal : triangleNormal;
  fraction = distance;
  return true;
}

/// A ray within one cell of a height field placed by this world, as the library's ray test
/// finds it (same cell, same two triangles in the same order, same floats) without its
/// set-up and per-vertex calls. False when the ray spans more than one cell: the library then
/// walks the cells itself.
template <class Callback>
bool RayHeightfieldCell(const btCollisionObject* o, const ColliderSlot& slot, const btHeightfieldTerrainShape& shape,
                        const btVector3& from, const btVector3& to, Callback& cb) {
  const btTransform& wt = o->getWorldTransform();
  const btTransform toLocal = wt.inverse();
  const btVector3 fromLocal = toLocal * from, toLocalEnd = toLocal * to;
  const btVector3& scale = shape.getLocalScaling();
  const int nx = slot.heightNx, nz = slot.heightNz;
  const btVector3 centre(btScalar(0.5) * btScalar(nx - 1), slot.heightCentreY, btScalar(0.5) * btScalar(nz - 1));
  const btVector3 begin = fromLocal / scale + centre, end = toLocalEnd / scale + centre;
  const int x = static_cast<int>(std::floor(begin.x())), z = static_cast<int>(std::floor(begin.z()));
  if (x != static_cast<int>(std::floor(end.x())) || z != static_cast<int>(std::floor(end.z()))) return false;
  if (x < 0 || z < 0 || x >= nx - 1 || z >= nz - 1) return true;  // off the field: nothing to hit
  const float* h = slot.heightData.data();
  const btScalar halfW = -btScalar(nx - 1) / btScalar(2.0), halfL = -btScalar(nz - 1) / btScalar(2.0);
  auto vertex = [&](int vx, int vz) {
    btVector3 v(halfW + vx, h[vz * nx + vx] - slot.heightCentreY, halfL + vz);
    v *= scale;
    v.setY(v.y() + slot.heightMargin);  // the surface is the margin above the triangles
    return v;
  };
  const btVector3 tris[2][3] = {{vertex(x, z), vertex(x, z + 1), vertex(x + 1, z)},
                                {vertex(x + 1, z), vertex(x, z + 1), vertex(x + 1, z + 1)}};
  btScalar limit = cb.m_closestHitFraction;
  for (const auto& tri : tris) {
    btScalar fraction;
    btVector3 normal;
    if (!RayTriangle(fromLocal, toLocalEnd, tri, limit, fraction, normal)) continue;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = x;
    info.m_triangleIndex = z;
    btCollisionWorld::LocalRayResult r(o, &info, wt.getBasis() * normal, fraction);
    limit = cb.addSingleResult(r, true);
  }
  return true;
}

/// One ray tested against single objects, as the library's world ray test does per object it
/// finds, with boxes in closed form and height fields cell by cell.
template <class Callback>
struct RayTester {
  btVector3 from, to;
  btTransform fromT, toT;
  Callback& cb;
  RayTester(const btVector3& a, const btVector3& b, Callback& c)
      : from(a), to(b), fromT(btQuaternion::getIdentity(), a), toT(btQuaternion::getIdentity(), b), cb(c) {}

  void Test(const btCollisionObject* co) {
    auto* o = const_cast<btCollisionObject*>(co);  // the library's calls take it mutable
    if (!cb.needsCollision(o->getBroadphaseHandle())) return;
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      const auto* box = static_cast<const btBoxShape*>(shape);
      const btTransform& t = o->getWorldTransform();
      const btVector3 oL = t.invXform(from);
      const btVector3 dL = (to - from) * t.getBasis();  // into the box's axes
      btScalar frac;
      btVector3 nL;
      if (!RayRoundedBox(oL, dL, box->getHalfExtentsWithoutMargin(), box->getMargin(), frac, nL)) return;
      if (frac >= cb.m_closestHitFraction) return;
      btCollisionWorld::LocalRayResult r(o, nullptr, t.getBasis() * nL, frac);
      cb.addSingleResult(r, true);
      return;
    }
    constexpr unsigned kOwnTriangleRules =
        btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_KeepUnflippedNormal;
    if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE && o->getUserIndex() == kUserCollider &&
        (cb.m_flags & kOwnTriangleRules) == 0) {
      const auto* slot = static_cast<const ColliderSlot*>(o->getUserPointer());
      if (slot->heightNx > 1 && slot->heightNz > 1 &&
          RayHeightfieldCell(o, *slot, *static_cast<const btHeightfieldTerrainShape*>(shape), from, to, cb))
        return;
    }
    if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE && o->getUserIndex() == kUserCollider) {
      // The field's surface is its margin above its triangles: the ray is tested that much
      // lower (fractions and normals do not change).
      const auto* slot = static_cast<const ColliderSlot*>(o->getUserPointer());
      const btVector3 down = o->getWorldTransform().getBasis().getColumn(1) * -slot->heightMargin;
      const btTransform f(btQuaternion::getIdentity(), from + down), t(btQuaternion::getIdentity(), to + down);
      btCollisionWorld::rayTestSingle(f, t, o, shape, o->getWorldTransform(), cb);
      return;
    }
    btCollisionWorld::rayTestSingle(fromT, toT, o, shape, o->getWorldTransform(), cb);
  }
};

/// The world's ray query through the broadphase, each object found going to a RayTester.
template <class Callback>
struct BroadphaseRay : btBroadphaseRayCallback {
  RayTester<Callback>& tester;
  explicit BroadphaseRay(RayTester<Callback>& t) : tester(t) {
    const btVector3 dir = (t.to - t.from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0;
    }
    m_lambda_max = dir.dot(t.to - t.from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (tester.cb.m_closestHitFraction == btScalar(0.f)) return false;
    tester.Test(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

template <class Callback>
void WorldRayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to, Callback& cb) {
  RayTester<Callback> tester(from, to, cb);
  BroadphaseRay<Callback> ray(tester);
  world.getBroadphase()->rayTest(from, to, ray);
}

/// Whether the segment from `from` along `d` (t in [0, 1]) meets the box [lo, hi].
bool SegmentHitsAabb(const btVector3& from, const btVector3& d, const btVector3& lo, const btVector3& hi) {
  btScalar t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (from[i] < lo[i] || from[i] > hi[i]) return false;
      continue;
    }
    const btScalar inv = 1 / d[i];
    btScalar ta = (lo[i] - from[i]) * inv, tb = (hi[i] - from[i]) * inv;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& dir, float maxDist, uint32_t layers, RaycastHit& hit,
                           const btCollisionObject* ignore) const {
  const_cast<PhysicsWorld*>(this)->PrepareForQuery();
  const Vec3 d = dir.Normalized();
  if (d.SqrMagnitude() == 0 || !(maxDist > 0)) return false;
  const float len = std::isfinite(maxDist) ? maxDist : 1e5f;
  const btVector3 from = ToBt(origin), to = ToBt(origin + d * len);
  ClosestRay cb(RayFilter{this, layers, ignore}, from, to);
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  WorldRayTest(*world_, from, to, cb);
  if (!cb.collider) return false;
  hit.point = FromBt(cb.point);
  hit.normal = FromBt(cb.normal.normalized());
  hit.distance = cb.m_closestHitFraction * len;
  hit.collider = cb.collider;
  hit.rigidbody = cb.collider->AttachedRigidbody();
  return true;
}

void PhysicsWorld::GatherRayCandidates(const btVector3& lo, const btVector3& hi, const btCollisionObject* ignore,
                                       std::vector<const btCollisionObject*>& out) const {
  struct Gather : btBroadphaseAabbCallback {
    const btCollisionObject* ignore;
    std::vector<const btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o != ignore && o->hasContactResponse()) out->push_back(o);
      return true;
    }
  } cb;
  cb.ignore = ignore;
  cb.out = &out;
  out.clear();
  world_->getBroadphase()->aabbTest(lo, hi, cb);
}

bool PhysicsWorld::RaycastAmong(const std::vector<const btCollisionObject*>& candidates, const Vec3& origin,
                                const Vec3& dir, float maxDist, uint32_t layers, RaycastHit& hit,
                                const btCollisionObject* ignore) const {
  const Vec3 d = dir.Normalized();
  if (d.SqrMagnitude() == 0 || !(maxDist > 0)) return false;
  const float len = std::isfinite(maxDist) ? maxDist : 1e5f;
  const btVector3 from = ToBt(origin), to = ToBt(origin + d * len);
  ClosestRay cb(RayFilter{this, layers, ignore}, from, to);
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  RayTester<ClosestRay> tester(from, to, cb);
  const btVector3 seg = to - from;
  for (const btCollisionObject* o : candidates) {
    if (cb.m_closestHitFraction == btScalar(0.f)) break;
    const btBroadphaseProxy* p = o->getBroadphaseHandle();
    if (!SegmentHitsAabb(from, seg, p->m_aabbMin, p->m_aabbMax)) continue;
    tester.Test(o);
  }
  if (!cb.collider) return false;
  hit.point = FromBt(cb.point);
  hit.normal = FromBt(cb.normal.normalized());
  hit.distance = cb.m_closestHitFraction * len;
  hit.collider = cb.collider;
  hit.rigidbody = cb.collider->AttachedRigidbody();
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& dir, float maxDist,
                                                 uint32_t layers) const {
  const_cast<PhysicsWorld*>(this)->PrepareForQuery();
  std::vector<RaycastHit> out;
  const Vec3 d = dir.Normalized();
  if (d.SqrMagnitude() == 0 || !(maxDist > 0)) return out;
  const float len = std::isfinite(maxDist) ? maxDist : 1e5f;
  const btVector3 from = ToBt(origin), to = ToBt(origin + d * len);
  AllRay cb(RayFilter{this, layers, nullptr}, from, to);
  WorldRayTest(*world_, from, to, cb);
  std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [f, h] : cb.hits) {
    h.distance = f * len;
    h.normal = h.normal.Normalized();
    out.push_back(h);
  }
  return out;
}

bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& dir, float maxDist, uint32_t layers,
                              RaycastHit& hit) const {
  const_cast<PhysicsWorld*>(this)->PrepareForQuery();
  const Vec3 d = dir.Normalized();
  if (d.SqrMagnitude() == 0 || !(maxDist > 0) || !(radius > 0)) return false;
  const float len = std::isfinite(maxDist) ? maxDist : 1e5f;
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + d * len));
  ClosestSweep cb(RayFilter{this, layers, nullptr});
  world_->convexSweepTest(&sphere, from, to, cb, 0.0f);
  if (!cb.collider) return false;
  hit.point = FromBt(cb.point);
  hit.normal = FromBt(cb.normal.normalized());
  hit.distance = cb.m_closestHitFraction * len;
  hit.collider = cb.collider;
  hit.rigidbody = cb.collider->AttachedRigidbody();
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& centre, float radius, uint32_t layers) const {
  const_cast<PhysicsWorld*>(this)->PrepareForQuery();
  struct Cb : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld* w;
    const btCollisionObject* probe;
    uint32_t layers;
    std::vector<Collider*> out;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return static_cast<const btCollisionObject*>(proxy->m_clientObject)->hasContactResponse();
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int ia,
                             const btCollisionObjectWrapper* b, int, int ib) override {
      const bool probeIsA = a->getCollisionObject() == probe;
      const btCollisionObject* o = probeIsA ? b->getCollisionObject() : a->getCollisionObject();
      Collider* c = w->ColliderOf(o, probeIsA ? ib : ia);
      if (cp.getDistance() <= 0 && c && LayerSet(layers).Contains(c->object().Layer()) &&
          std::find(out.begin(), out.end(), c) == out.end())
        out.push_back(c);
      return 0;
    }
  } cb;
  cb.w = this;
  cb.layers = layers;
  btSphereShape sphere(radius);
  btCollisionObject probe;
  cb.probe = &probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
  world_->contactTest(&probe, cb);
  return cb.out;
}

// ---- access from components -----------------------------------------------------------

PhysicsWorld& WorldOf(const Component& c) { return PhysicsSystem::Of(c.engine()).World(); }


}  // namespace wf
