// The physics step: bringing the world up to date with the scene, one simulation step with
// wheels and joints, the tunnelling check, bodies leaving the level, writing poses back and
// interpolating them for display.
#include <algorithm>
#include <cmath>

#include "platform/geometry/mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_internal.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"

namespace wf {

using namespace physics_detail;

// While stepping_ is set, a wheel's cast that lands here must not run Prepare, which could rebuild
// or teleport bodies in the middle of the wheel loop.
void PhysicsWorld::PrepareForQuery() {
  // Wheels cast while the world steps; everything is in place then.
  if (!stepping_) Prepare();
}

// Runs in a fixed order: stopped bodies leave, the hierarchy is synced, shapes are refreshed, then
// bodies. The collider pass may mark an owning body dirty, and the body pass after it picks that
// up in the same call.
void PhysicsWorld::Prepare() {
  // Bodies being destroyed or disabled leave the world before their colliders move on.
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (Running(b.body) || !b.inWorld) continue;
    for (auto& j : joints_)
      if (j->bodyA == &b || j->bodyB == &b) {
        // The constraint refers to both Bullet bodies, so it goes before the body is removed. The
        // dirty mark makes Step build it again once the joint runs.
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
      // Change is detected by the address of the height array, not by its contents. A collider
      // without a source compares as null.
      const void* src = tc.Source(nx, nz, heights, size) ? heights->data() : nullptr;
      if (src != tc.BuiltSource()) s.dirty = true;
    }
    if (s.collider->GetKind() == Collider::Kind::Mesh) {
      auto& mc = static_cast<MeshCollider&>(*s.collider);
      if (!mc.SharedMesh()) mc.AdoptFilterMesh();
      const Mesh* m = mc.SharedMesh().get();
      // Either another mesh or a new version of the same mesh makes the shape stale. A solid
      // collider is part of its owner's body, so that body is rebuilt too; a trigger stands alone
      // and leaves the owner untouched.
      if (m != mc.BuiltMesh() || (m && m->Version() != mc.BuiltVersion())) {
        s.dirty = true;
        if (s.owner && !s.collider->IsTrigger()) s.owner->dirty = true;
      }
    }
    // Colliders without a body, and all triggers, get a collision object of their own. A solid
    // collider that has gained an owner must give up its earlier standalone object, or it would
    // exist twice.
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
    // A version other than the recorded one means something besides physics wrote the transform,
    // so the body jumps there. Otherwise only the child colliders are compared, and that can
    // itself mark the body dirty, hence the second rebuild check.
    if (tr.Version() != b.seenVersion) {
      Teleport(b, tr.Position(), tr.Rotation());
    } else {
      SyncChildPoses(b);
      if (b.dirty) RebuildBody(b);
    }
  }
}

void PhysicsWorld::Step(float dt) {
  // Kept so that IgnoreCollisionsFor can turn seconds into a number of steps.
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
      // A kinematic body gets the velocity that carries it to its target within this step, so
      // contacts feel it moving: 0.1 m in a step of 0.02 s gives 5 m/s. Other bodies simply jump.
      if (b.body->IsKinematic()) {
        const btTransform from = rb.getWorldTransform();
        const btTransform to = BodyTransformFor(b, targetPos, targetRot);
        btVector3 lin, ang;
        btTransformUtil::calculateVelocity(from, to, dt, lin, ang);
        // Bullet derives a kinematic body's velocity again at the start of its step, from the
        // interpolation transform to the world transform. The old pose must therefore be stored
        // here before the new one is set.
        rb.setInterpolationWorldTransform(from);
        rb.setWorldTransform(to);
        rb.setLinearVelocity(lin);
        rb.setAngularVelocity(ang);
        world_->updateSingleAabb(&rb);
        tr.SetPositionAndRotation(targetPos, targetRot);
        // Recording the version marks this write as our own; otherwise the next Prepare would
        // treat it as a move by code and teleport the body.
        b.seenVersion = tr.Version();
      } else {
        Teleport(b, targetPos, targetRot);
      }
      b.hasMovePos = b.hasMoveRot = false;
    } else if (b.body->IsKinematic()) {
      // Without a new target the body stands still. Leaving the last move's velocity in place
      // would keep pushing whatever touches it.
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (!b.body->IsKinematic()) {
      // Drag as a per-step fraction: v -= v × drag × dt (never reversing).
      const float keepLin = std::fmax(0.0f, 1.0f - b.body->Drag() * dt);
      const float keepAng = std::fmax(0.0f, 1.0f - b.body->AngularDrag() * dt);
      // With drag 0.5 and dt 0.02 the body keeps 0.99 of its velocity. Drag 60 would give 1 - 1.2,
      // which the clamp turns into 0, a full stop.
      if (keepLin < 1.0f) rb.setLinearVelocity(rb.getLinearVelocity() * keepLin);
      if (keepAng < 1.0f) rb.setAngularVelocity(rb.getAngularVelocity() * keepAng);
      // The world's setGravity above writes the common value into active bodies, so the choice for
      // each body has to come after it.
      rb.setGravity(b.body->UseGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
    }
    // Taken after kinematic moves and drag but before wheels and solver. prevPose is the pose
    // Interpolate later blends from.
    b.preVelocity = rb.getLinearVelocity();
    b.preAngular = rb.getAngularVelocity();
    b.prevPose = rb.getWorldTransform();
    b.stepped = true;
  }

  // Joints: build pending ones, cheap limit updates, reset feedback.
  for (auto& jp : joints_) {
    JointSlot& j = *jp;
    if (!Running(j.joint) || j.joint->IsBroken()) continue;
    // Only a dirty joint is built. One that is clean but has no constraint is passed over, which
    // also keeps the cast below away from a null pointer.
    if (j.dirty || !j.constraint) {
      if (j.dirty) BuildJoint(j);
    } else if (auto* cj = dynamic_cast<ConfigurableJoint*>(j.joint)) {
      // A changed limit is written into the existing constraint instead of rebuilding it. Body A
      // is woken because a sleeping body would not respond to the new limit.
      if (cj->TakeLimitChanged()) {
        ApplyLinearLimit(*static_cast<btGeneric6DofSpring2Constraint*>(j.constraint.get()), *cj, dt);
        j.bodyA->rb->activate(true);
      }
    }
    // Bullet does not solve joints between sleeping bodies, so without the reset they would still
    // show the forces of an earlier step.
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

  // Zero substeps makes Bullet advance once by exactly dt, with no time accumulator of its own;
  // the caller decides when steps happen.
  world_->stepSimulation(dt, 0, dt);
  // Counted before expiry, so a pair registered at count 100 for 3 steps is kept at 101 and 102
  // and released at 103, after three full steps.
  ++stepCount_;
  if (!ignoredPairs_.empty()) ExpireIgnoredPairs();

  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (!b.rb || !b.inWorld) continue;
    const float maxW = b.body->MaxAngularVelocity();
    const btVector3 w = b.rb->getAngularVelocity();
    // Scales the vector and keeps its axis: a spin of 10 with a maximum of 7 is multiplied by 0.7.
    if (w.length2() > maxW * maxW) b.rb->setAngularVelocity(w * (maxW / w.length()));
  }
  SweepFastBodies();
  TakeOutFallenBodies();
  // Comes after the sweep and the fall check so that transforms receive the poses those two leave
  // behind.
  WriteBack();
  CheckJoints(dt);
  GatherContacts();
}

// The result is cached until groundDirty_ is set. It lies kKillDepth below the lowest bounding box
// among placed, static, solid colliders. With no such collider it is minus infinity, and
// TakeOutFallenBodies then does nothing.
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

void PhysicsWorld::IgnoreCollisionsFor(RigidBody& a, RigidBody& b, float seconds) {
  BodySlot* sa = SlotOf(&a);
  BodySlot* sb = SlotOf(&b);
  if (!sa || !sb) return;
  EnsureBody(*sa);
  EnsureBody(*sb);
  if (!sa->rb || !sb->rb) return;
  sa->rb->setIgnoreCollisionCheck(sb->rb.get(), true);
  sb->rb->setIgnoreCollisionCheck(sa->rb.get(), true);
  // Rounds up, so 0.05 s at a step of 0.02 s becomes 3 steps. Negative times count as zero, and
  // the lower bound on the step length avoids dividing by zero.
  const auto steps = static_cast<uint64_t>(std::ceil(std::fmax(seconds, 0.0f) / std::fmax(lastDt_, 1e-4f)));
  ignoredPairs_.push_back({&a, &b, stepCount_ + steps});
}

void PhysicsWorld::ExpireIgnoredPairs() {
  for (size_t i = 0; i < ignoredPairs_.size();) {
    IgnoredPair& p = ignoredPairs_[i];
    RigidBody* a = p.a.Get();
    RigidBody* b = p.b.Get();
    // A pair stays only while both bodies exist and its step has not come. The collision flags are
    // cleared only if both Bullet bodies are still there to clear them on.
    if (a && b && stepCount_ < p.untilStep) {
      ++i;
      continue;
    }
    BodySlot* sa = a ? SlotOf(a) : nullptr;
    BodySlot* sb = b ? SlotOf(b) : nullptr;
    if (sa && sb && sa->rb && sb->rb) {
      sa->rb->setIgnoreCollisionCheck(sb->rb.get(), false);
      sb->rb->setIgnoreCollisionCheck(sa->rb.get(), false);
    }
    // The last entry fills the gap and i stays put, so the moved entry is examined next.
    ignoredPairs_[i] = ignoredPairs_.back();
    ignoredPairs_.pop_back();
  }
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
    // Written as a negated comparison so that a NaN height is skipped as well.
    if (!(b.rb->getCenterOfMassPosition().y() < killY)) continue;
    b.outOfLevel = true;
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
    b.rb->clearForces();
    // The plain setter has no effect on a body whose deactivation is disabled, so the state is
    // forced. The body then counts as inactive, and outOfLevel keeps it from being reported twice.
    b.rb->forceActivationState(DISABLE_SIMULATION);
    // Handlers are not called here; the body is only queued, so they cannot change bodies_ during
    // this loop.
    pendingLeft_.push_back(Ref<RigidBody>(b.body));
  }
}

int PhysicsWorld::AddLeftLevelHandler(std::function<void(RigidBody&)> handler) {
  // The same id is stored and returned, then advanced, so a removed handler's id is not handed out
  // again.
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
  // Collected before anything is written: once a parent is written, a changed version no longer
  // tells whether code or the parent moved the child.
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
    // A sleeping body normally keeps its transform, but an interpolated one may still hold a
    // display pose and is written again.
    if (!b.rb->isActive() && b.body->Interpolation() == RigidbodyInterpolation::None) continue;
    Vec3 pos;
    Quat rot;
    ObjectPoseOf(b, pos, rot);
    tr.SetPositionAndRotation(pos, rot);
    b.seenVersion = tr.Version();
    for (ColliderSlot* c : b.children) c->seenVersion = c->collider->transform().Version();
  }
  // Putting one body back can move another below it. If a child is listed before its parent, the
  // first pass fixes both but the parent's write moves the child again, and the second pass
  // corrects it. Passes end when nothing moved, or after four.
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
  // With 0.005 s left over and a step of 0.02 s alpha is 0.25, so a body that went from x = 1.0 to
  // 1.4 is shown at 1.1.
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
      // Predicts ahead of the latest pose by the leftover time itself, not by alpha: at 2 m/s and
      // 0.005 s the body is shown 1 cm further on.
      btTransformUtil::integrateTransform(cur, b.rb->getLinearVelocity(), b.rb->getAngularVelocity(),
                                          leftover, shown);
    }
    const Quat rot = FromBt(shown.getRotation());
    // Bullet's origin is the centre of mass, so the rotated offset is taken off to get the
    // object's origin. An unrotated body with its centre 0.5 m up and at height 2 puts the object
    // at 1.5.
    tr.SetPositionAndRotation(FromBt(shown.getOrigin()) - rot * b.com, rot);
    b.seenVersion = tr.Version();
    for (ColliderSlot* c : b.children) c->seenVersion = c->collider->transform().Version();
  }
}

// Undoes Interpolate: the same conditions select the bodies, and the exact pose of the last step
// replaces the one shown. Bodies that code has moved since keep their new pose for Prepare to pick
// up.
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

}  // namespace wf
