// The physics world: construction, and colliders, bodies, joints and wheels joining and
// leaving it. The rest is split by concern: physics_shapes.cpp, physics_joints.cpp,
// physics_step.cpp, physics_contacts.cpp and physics_queries.cpp.
#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/physics_world_internal.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/terrain_contact.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"

namespace wf {

using namespace physics_detail;

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine) {
  // All bits set: until a row is changed, a layer's mask admits all 32 layers, its own included.
  for (auto& m : layerMask) m = 0xffffffffu;
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  // Bullet looks up the algorithm by the ordered pair of shape types, so both orders are
  // registered, each with its own factory. The dispatcher keeps only raw pointers to them; the
  // header declares the factories before the dispatcher so that they are destroyed after it.
  terrainSecond_ = std::make_unique<TerrainContactCreateFunc>(false);
  terrainFirst_ = std::make_unique<TerrainContactCreateFunc>(true);
  for (int convex : {int(BOX_SHAPE_PROXYTYPE), int(CONVEX_HULL_SHAPE_PROXYTYPE)}) {
    dispatcher_->registerCollisionCreateFunc(convex, TERRAIN_SHAPE_PROXYTYPE, terrainSecond_.get());
    dispatcher_->registerCollisionCreateFunc(TERRAIN_SHAPE_PROXYTYPE, convex, terrainFirst_.get());
  }
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  // The world does not own the four objects passed in. It must be destroyed before them, which its
  // place after them in the header ensures.
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     config_.get());
  // Bullet copies the vector, so a later write to `gravity` has no effect on it until handed over
  // again.
  world_->setGravity(ToBt(gravity));
  world_->getSolverInfo().m_numIterations = 10;
  // Only moving objects get new bounds each step: everything placed or moved by code here
  // updates its bounds itself, and the resting static world then settles in the broadphase.
  world_->setForceUpdateAllAabbs(false);
  gContactAddedCallback = CombineMaterials;  // stateless, so shared by every world
}

// Joints go first because their constraints refer to the rigid bodies. The slots own the Bullet
// objects and are freed before `world_`, so what was added has to be taken out here. Clearing each
// component's slot keeps a component that outlives the world from calling back into it.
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

// Only registers the collider; its slot starts dirty and without a shape. The world owns the slot
// and the collider keeps a raw pointer, which stays valid when the vector grows because the slots
// are allocated separately. Ids come from one counter shared with bodies: a first collider gets 1,
// a body added next gets 2. Adding twice does nothing.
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
  // The owner lists its children by raw pointer, so this one must leave the list before the slot
  // is freed below.
  if (s->owner) {
    auto& ch = s->owner->children;
    ch.erase(std::remove(ch.begin(), ch.end(), s), ch.end());
    s->owner->dirty = true;
  }
  RemoveStandalone(*s);
  c.SetSlot(nullptr);
  colliders_.erase(
      std::remove_if(colliders_.begin(), colliders_.end(), [s](const auto& p) { return p.get() == s; }),
      colliders_.end());
  hierarchyDirty_ = true;
}

// Flags only, so several changes in a row cost one rebuild. The owner is flagged too because its
// compound holds this shape.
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

// Cuts the references to the slot held by colliders, joints and wheels before freeing it, as these
// are raw pointers. The slot owns the rigid body, so that has to leave the Bullet world first.
void PhysicsWorld::RemoveBody(RigidBody& b) {
  BodySlot* s = b.Slot();
  if (!s) return;
  for (ColliderSlot* c : s->children) c->owner = nullptr;
  for (auto& c : colliders_)
    if (c->owner == s) c->owner = nullptr, c->dirty = true;
  for (auto& j : joints_)
    if (j->bodyA == s || j->bodyB == s) {
      // A constraint refers to both rigid bodies, so it cannot outlive either. The joint itself
      // stays registered and is marked for building again.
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

// No constraint is made here: the slot starts dirty, with neither bodies nor frames.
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

// Bullet stores group and mask in the broadphase proxy when an object is added, so edits to
// `layerMask` reach objects already in the world only through this call.
void PhysicsWorld::ApplyLayerMatrix() {
  for (auto& b : bodies_)
    if (b->inWorld) {
      btBroadphaseProxy* p = b->rb->getBroadphaseHandle();
      const int layer = b->body->object().Layer();
      // Layer 3 gives group 1 << 3 = 8, and row 3 of the matrix is the mask. Bullet's default
      // filter needs each group in the other's mask, so clearing a bit in one of the two rows is
      // enough to part two layers. The layer must be 0 to 31; the unsigned 1 keeps the shift
      // defined for 31.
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

PhysicsWorld& WorldOf(const Component& c) { return PhysicsSystem::Of(c.engine()).World(); }

}  // namespace wf
