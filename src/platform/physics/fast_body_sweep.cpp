// Continuous collision for fast bodies. The library sweeps only bodies of a single convex
// shape, and every body here is a compound, so a car at crash speed moved more than a metre
// into a wall in one step; the contact then saw a wall thicker than the car's body was tall,
// pushed the car out through the floor and let it go on beyond the wall. A thin part thrown
// at the ground went through it the same way.
//
// After each step, every body set to continuous collision that moved farther than its motion
// threshold has its own convex parts swept along the step's motion against what it could
// have passed: static and kinematic objects, and other bodies (in their own frame, so that
// what counts is how the two moved against each other). Where a part would have ended
// deeper in something than a contact takes out cleanly, the body (and the other body, when
// it was one) goes back to the moment of touching plus a little, keeping its velocity: the
// next step's contact then stops it with the whole impulse, which is what the damage reads.
#include "platform/physics/fast_body_sweep.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>

#include <LinearMath/btTransformUtil.h>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/terrain_contact.h"

namespace wf {

namespace {

/// Depth along the surface's normal that a step's contact takes out cleanly: a part that
/// would end no deeper than this is left to the contact.
constexpr float kCleanDepth = 0.05f;
/// A part that started within kTouching of a surface (the sweep cannot tell a smaller gap
/// from an overlap) is left to the contact unless the step took it deeper than
/// kTouchingDepth: a contact that holds lets the surfaces close by a few centimetres at most.
/// (The library makes a compound's contacts only where its parts overlap, so a part a hair's
/// breadth away at the start of a step has none and can pass through a wall in it.)
constexpr float kTouching = 0.001f;
constexpr float kTouchingDepth = 0.25f;
/// How far into the surface a body put back at the moment of touching goes, so that the next
/// step's contact surely sees it (contacts start within 2 cm).
constexpr float kTouchDepth = 0.01f;
/// Against another body a part is swept only when the two closed by more than this in the step
/// (10 m/s at 50 Hz): slower, their contact holds them apart even for a thin part, and a part
/// that has just come loose from a crumpling car (moving into it by a few centimetres a step)
/// must not send the car back with it.
constexpr float kBodySweepMotion = 0.2f;

/// Everything in a body's swept bounds that it collides with.
struct Candidates : btBroadphaseAabbCallback {
  const btCollisionObject* self = nullptr;
  int group = 0, mask = 0;
  std::vector<btCollisionObject*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o == self || !o->hasContactResponse()) return true;
    if (!(proxy->m_collisionFilterGroup & mask) || !(group & proxy->m_collisionFilterMask)) return true;
    if (!self->checkCollideWith(o)) return true;  // jointed to it with collisions off
    found.push_back(o);
    return true;
  }
};

/// The earliest hit of one part whose motion carries it deep into the surface.
struct IntoSurface : btCollisionWorld::ConvexResultCallback {
  btVector3 motion{0, 0, 0};  ///< the part's motion over the step, in the frame of the sweep
  float into = 0;             ///< the motion along the hit's normal, into the surface
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    const float along = -motion.dot(r.m_hitNormalLocal);
    // Grazing, leaving, or resting on it: the contact takes care of that.
    const bool touching = along * r.m_hitFraction < kTouching;
    if (along * (1.0f - r.m_hitFraction) <= (touching ? kTouchingDepth : kCleanDepth)) return 1;
    m_closestHitFraction = r.m_hitFraction;
    into = along;
    return r.m_hitFraction;
  }
};

btTransform PoseAt(const btTransform& from, const btTransform& to, float f) {
  btVector3 lin, ang;
  btTransformUtil::calculateVelocity(from, to, 1.0f, lin, ang);
  btTransform out;
  btTransformUtil::integrateTransform(from, lin, ang, f, out);
  return out;
}

void Place(btDiscreteDynamicsWorld& world, btRigidBody& rb, const btTransform& pose) {
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  world.updateSingleAabb(&rb);
}

/// How far a part may move in a step before it is swept. A contact pushes a part that went
/// less than half its thickness into static ground or a wall back the way it came (deeper, it
/// may push it on through, or out sideways), and one that went no deeper than the clean depth
/// anyway. Against another body the contact weighs both bodies' parts, the other's perhaps
/// thinner, so there the part is swept at half that.
float PartMotionThreshold(const btCollisionShape& part, bool againstBody) {
  btVector3 mn, mx;
  part.getAabb(btTransform::getIdentity(), mn, mx);
  const btVector3 half = (mx - mn) * 0.5f;
  return std::fmax(kCleanDepth, (againstBody ? 0.5f : 1.0f) * half[half.minAxis()]);
}

/// Whether the part stays clear of a height field's ground under it [mn, mx] all through the
/// step: every grid point lies below the plane under the part across its most upright axis,
/// at both ends of the step and allowing for its turn (`turnReach`) between them.
bool AboveField(const btCollisionObject& field, const btCollisionShape& part, const btTransform& from,
                const btTransform& to, btScalar turnReach, const btVector3& mn, const btVector3& mx) {
  const btVector3 fieldUp = field.getWorldTransform().getBasis().getColumn(1);
  const btMatrix3x3& basis = from.getBasis();
  btVector3 up = basis.getColumn(0);
  for (int i = 1; i < 3; ++i)
    if (std::fabs(basis.getColumn(i).dot(fieldUp)) > std::fabs(up.dot(fieldUp))) up = basis.getColumn(i);
  if (up.dot(fieldUp) < 0) up = -up;
  btVector3 lmn, lmx;
  part.getAabb(btTransform::getIdentity(), lmn, lmx);
  const btVector3 centre = (lmn + lmx) * 0.5f, half = (lmx - lmn) * 0.5f;
  btScalar lowest = BT_LARGE_FLOAT;
  for (const btTransform* pose : {&from, &to}) {
    const btMatrix3x3& b = pose->getBasis();
    btScalar reach = 0;
    for (int i = 0; i < 3; ++i) reach += std::fabs(up.dot(b.getColumn(i))) * half[i];
    lowest = std::fmin(lowest, up.dot(*pose * centre) - reach);
  }
  return HeightFieldBelow(field, mn, mx, up, lowest - turnReach);
}

/// Whether two objects had contact points where they overlapped at the start of the step.
bool WereTouching(btCollisionObject& a, btCollisionObject& b, btOverlappingPairCache& pairs,
                  btManifoldArray& scratch) {
  btBroadphasePair* pair = pairs.findPair(a.getBroadphaseHandle(), b.getBroadphaseHandle());
  if (!pair || !pair->m_algorithm) return false;
  scratch.resize(0);
  pair->m_algorithm->getAllContactManifolds(scratch);
  for (int m = 0; m < scratch.size(); ++m)
    for (int k = 0; k < scratch[m]->getNumContacts(); ++k)
      if (scratch[m]->getContactPoint(k).getDistance() <= 0) return true;
  return false;
}

/// The angle turned from one orientation to the other, radians.
btScalar TurnAngle(const btMatrix3x3& a, const btMatrix3x3& b) {
  // The trace of the relative rotation aᵀb is 1 + 2 cos(angle).
  const btScalar trace = a.getColumn(0).dot(b.getColumn(0)) + a.getColumn(1).dot(b.getColumn(1)) +
                         a.getColumn(2).dot(b.getColumn(2));
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, (trace - 1.0f) * 0.5f)));
}

/// The farthest any point of a shape reaching `rim` from its centre moved.
btScalar Motion(const btTransform& from, const btTransform& to, btScalar rim) {
  return (to.getOrigin() - from.getOrigin()).length() + TurnAngle(from.getBasis(), to.getBasis()) * rim;
}

/// What the sweep needs of one convex part of a body, worked out once per step.
struct Part {
  const btConvexShape* shape;
  const btTransform* local;  ///< in the body's centre-of-mass frame
  btScalar reach;            ///< farthest point from the body's centre of mass
  btScalar thresholdStatic, thresholdBody;
  btVector3 boxCentre, boxHalf;  ///< the part's bounds in its own frame
};

/// Whether the box that holds the part all through the step (its own bounds at the middle of
/// the step, stretched by its motion and turn) misses the axis-aligned box [mn, mx]: the
/// separating-axis test of two boxes. Cheaper than the sweep, and tighter than bounds when
/// the part lies across the other's axes.
bool SweptBoxMisses(const Part& part, const btTransform& from, const btTransform& to, btScalar turnReach,
                    const btVector3& mn, const btVector3& mx) {
  const btVector3 c0 = from * part.boxCentre, c1 = to * part.boxCentre;
  const btMatrix3x3& r = from.getBasis();
  btVector3 h;
  for (int i = 0; i < 3; ++i)
    h[i] = part.boxHalf[i] + 0.5f * std::fabs((c1 - c0).dot(r.getColumn(i))) + turnReach;
  const btVector3 hb = (mx - mn) * 0.5f, t = (c0 + c1) * 0.5f - (mn + mx) * 0.5f;
  btScalar ar[3][3];  // |r| with a little slack for near-parallel axes
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ar[i][j] = std::fabs(r[i][j]) + 1e-5f;
  // The other box's axes (the frame's), the part's axes, and their cross products.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > hb[i] + h[0] * ar[i][0] + h[1] * ar[i][1] + h[2] * ar[i][2]) return true;
  for (int j = 0; j < 3; ++j)
    if (std::fabs(t.dot(r.getColumn(j))) > hb[0] * ar[0][j] + hb[1] * ar[1][j] + hb[2] * ar[2][j] + h[j])
      return true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const btScalar dist = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      const btScalar ra = hb[i1] * ar[i2][j] + hb[i2] * ar[i1][j];
      const btScalar rb = h[j1] * ar[i][j2] + h[j2] * ar[i][j1];
      if (dist > ra + rb) return true;
    }
  return false;
}

/// The one face of the box [-half, half] where the part can first meet it over the step, as
/// its outward normal (the poses in the box's frame); false when there may be more than one.
/// The part's swept box (as in SweptBoxMisses) must stay clear of the four faces across, and
/// reach either only that face or also the opposite one, from a start wholly outside that face
/// (as a part over a thin floor: it can reach the floor's underside only through its top).
/// Every point where the part can first meet the box then lies inside that face, and the
/// surface met there faces along it.
bool OnlyFaceInReach(const Part& part, const btTransform& from, const btTransform& to, btScalar turnReach,
                     const btVector3& half, btVector3& face) {
  // A little slack, so that rounding never hides a face the part reaches.
  constexpr btScalar kSlack = 1e-4f;
  const btVector3 c0 = from * part.boxCentre, c1 = to * part.boxCentre;
  const btMatrix3x3& r = from.getBasis();
  btVector3 h;
  for (int i = 0; i < 3; ++i)
    h[i] = part.boxHalf[i] + 0.5f * std::fabs((c1 - c0).dot(r.getColumn(i))) + turnReach;
  const btVector3 t = (c0 + c1) * 0.5f;
  bool reach[3][2];  // [axis][+, -]
  btScalar startReach[3];
  for (int j = 0; j < 3; ++j) {
    const btVector3 row(std::fabs(r[j][0]), std::fabs(r[j][1]), std::fabs(r[j][2]));
    const btScalar e = row.dot(h) + kSlack;
    reach[j][0] = t[j] + e >= half[j];
    reach[j][1] = -t[j] + e >= half[j];
    startReach[j] = row.dot(part.boxHalf) + kSlack;
  }
  int found = 0;
  for (int j = 0; j < 3; ++j) {
    const int k1 = (j + 1) % 3, k2 = (j + 2) % 3;
    if (reach[k1][0] || reach[k1][1] || reach[k2][0] || reach[k2][1]) continue;
    for (int s = 0; s < 2; ++s) {
      const btScalar side = s == 0 ? 1.0f : -1.0f;
      const bool outside = side * c0[j] - startReach[j] > half[j];
      if (!reach[j][s] || (reach[j][1 - s] && !outside)) continue;
      ++found;
      face.setZero();
      face[j] = side;
    }
  }
  return found == 1;
}

}  // namespace

float FastBodyMotionThreshold(const btCompoundShape& shape) {
  float least = BT_LARGE_FLOAT;
  for (int i = 0; i < shape.getNumChildShapes(); ++i)
    if (shape.getChildShape(i)->isConvex())
      least = std::fmin(least, PartMotionThreshold(*shape.getChildShape(i), true));
  return least < BT_LARGE_FLOAT ? least : kCleanDepth;
}

void PhysicsWorld::SweepFastBodies() {
  Candidates candidates;
  IntoSurface hit;
  std::vector<Part> parts;
  btOverlappingPairCache& pairs = *world_->getBroadphase()->getOverlappingPairCache();
  btManifoldArray scratch;
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (!b.rb || !b.inWorld || !b.stepped || !b.rb->isActive() || b.rb->getCcdMotionThreshold() <= 0 ||
        b.body->IsKinematic() || !b.compound)
      continue;
    btRigidBody& rb = *b.rb;
    const btTransform from = b.prevPose;
    const btTransform to = rb.getWorldTransform();
    btVector3 bmn, bmx;
    b.compound->getAabb(btTransform::getIdentity(), bmn, bmx);
    const btScalar rim = std::fmax(bmn.length(), bmx.length());
    if (Motion(from, to, rim) <= rb.getCcdMotionThreshold()) continue;

    parts.clear();
    for (int i = 0; i < b.compound->getNumChildShapes(); ++i) {
      const btCollisionShape* shape = b.compound->getChildShape(i);
      if (!shape->isConvex()) continue;
      btVector3 centre;
      btScalar radius;
      shape->getBoundingSphere(centre, radius);
      const btTransform& local = b.compound->getChildTransform(i);
      btVector3 lmn, lmx;
      shape->getAabb(btTransform::getIdentity(), lmn, lmx);
      parts.push_back({static_cast<const btConvexShape*>(shape), &local, radius + (local * centre).length(),
                       PartMotionThreshold(*shape, false), PartMotionThreshold(*shape, true),
                       (lmn + lmx) * 0.5f, (lmx - lmn) * 0.5f});
    }

    // What the body's swept bounds touch.
    btVector3 mn0, mx0, mn1, mx1;
    b.compound->getAabb(from, mn0, mx0);
    b.compound->getAabb(to, mn1, mx1);
    mn0.setMin(mn1);
    mx0.setMax(mx1);
    const btBroadphaseProxy* proxy = rb.getBroadphaseHandle();
    candidates.self = &rb;
    candidates.group = proxy->m_collisionFilterGroup;
    candidates.mask = proxy->m_collisionFilterMask;
    candidates.found.clear();
    world_->getBroadphase()->aabbTest(mn0, mx0, candidates);

    float earliest = 1.0f, earliestInto = 0;
    btRigidBody* other = nullptr;
    for (btCollisionObject* o : candidates.found) {
      // Another body is swept in its own frame: its motion is taken off the part's.
      btRigidBody* orb = nullptr;
      btTransform frameFrom = btTransform::getIdentity(), frameTo = btTransform::getIdentity();
      if (!o->isStaticOrKinematicObject() && o->getUserIndex() == kUserBody) {
        const auto* os = static_cast<const BodySlot*>(o->getUserPointer());
        if (os->stepped) {
          orb = btRigidBody::upcast(o);
          frameFrom = os->prevPose.inverse();
          frameTo = o->getWorldTransform().inverse();
        }
      }
      const btTransform bodyFrom = frameFrom * from, bodyTo = frameTo * to;
      // Two bodies that moved together (a car pushing another) are left to their contacts.
      if (orb && Motion(bodyFrom, bodyTo, rim) <= rb.getCcdMotionThreshold()) continue;
      const btScalar turn = TurnAngle(bodyFrom.getBasis(), bodyTo.getBasis());
      // Bodies already touching (a pile-up) are held apart by their contacts, as long as the
      // step did not take one deep into the other.
      const bool touching = orb && WereTouching(rb, *o, pairs, scratch);
      const btTransform& target = orb ? btTransform::getIdentity() : o->getWorldTransform();
      const bool field = o->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE;
      btVector3 omn, omx;
      o->getCollisionShape()->getAabb(target, omn, omx);
      // A fixed box turned on the level (a wall panel round the arena, a banked ramp) is tested
      // as the box it is, in its own frame: its bounds along the world's axes hold much space
      // beside it, where every car near it would be swept for nothing.
      const bool box = !orb && o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
      btTransform intoBox;
      btVector3 boxHalf(0, 0, 0);
      if (box) {
        intoBox = target.inverse();
        boxHalf = static_cast<const btBoxShape*>(o->getCollisionShape())->getHalfExtentsWithMargin();
      }
      for (const Part& part : parts) {
        const btTransform partFrom = bodyFrom * *part.local;
        const btTransform partTo = bodyTo * *part.local;
        // A part that moved less than its threshold is resolved the right way by the contact,
        // whatever it ran into.
        const btScalar turnReach = turn * part.reach;
        const btVector3 motion = partTo.getOrigin() - partFrom.getOrigin();
        const btScalar moved = motion.length() + turnReach;
        if (moved <= (orb ? std::fmax(part.thresholdBody, kBodySweepMotion) : part.thresholdStatic) ||
            (touching && moved <= kTouchingDepth))
          continue;
        // IntoSurface weighs a hit by the part's own motion into the surface, never more than
        // its whole motion: a part that mostly turns (a panel spinning where it lies) would have
        // every hit turned down, and need not be swept.
        if (motion.length() <= 0.999f * kCleanDepth) continue;
        // Only parts whose own swept bounds reach the other's bounds (for a height field, its
        // ground under them).
        btVector3 pmn, pmx, qmn, qmx;
        part.shape->getAabb(partFrom, pmn, pmx);
        part.shape->getAabb(partTo, qmn, qmx);
        pmn.setMin(qmn);
        pmx.setMax(qmx);
        if (!TestAabbAgainstAabb2(pmn, pmx, omn, omx)) continue;
        if (field ? AboveField(*o, *part.shape, partFrom, partTo, turnReach, pmn, pmx)
            : box ? SweptBoxMisses(part, intoBox * partFrom, intoBox * partTo, turnReach, -boxHalf, boxHalf)
                  : SweptBoxMisses(part, partFrom, partTo, turnReach, omn, omx))
          continue;
        // Against one face of a box (a part sliding over the floor), the hit's normal is the
        // face's, and IntoSurface takes no hit whose motion into the surface is less than the
        // clean depth: a part that does not move into the face by that much need not be swept.
        // The margin covers the sweep's rounding of the normal.
        btVector3 face;
        if (box && OnlyFaceInReach(part, intoBox * partFrom, intoBox * partTo, turnReach, boxHalf, face) &&
            -(intoBox.getBasis() * motion).dot(face) + 0.02f * motion.length() + 0.005f <= kCleanDepth)
          continue;
        hit.m_closestHitFraction = earliest;
        hit.motion = motion;
        btCollisionWorld::objectQuerySingle(part.shape, partFrom, partTo, o, o->getCollisionShape(), target,
                                            hit, 0);
        if (hit.m_closestHitFraction < earliest) {
          earliest = hit.m_closestHitFraction;
          earliestInto = hit.into;
          other = orb;
        }
      }
    }
    if (earliest >= 1.0f) continue;
    // Back to the moment of touching, and a little into the surface.
    const float f = std::fmin(1.0f, earliest + kTouchDepth / std::fmax(earliestInto, 1e-4f));
    Place(*world_, rb, PoseAt(from, to, f));
    if (other) {
      const auto* os = static_cast<const BodySlot*>(other->getUserPointer());
      Place(*world_, *other, PoseAt(os->prevPose, other->getWorldTransform(), f));
    }
  }
}

}  // namespace wf
