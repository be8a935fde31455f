// Contacts: the begin, stay and end reports of each collider pair gathered after a step, the
// trigger reports, and their delivery to the components of the objects involved.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_internal.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"

namespace wf {

using namespace physics_detail;

namespace {

/// Points farther apart than this are not touching (the library keeps points a little
/// beyond contact to warm-start the solver).
constexpr float kTouchDistance = 0.01f;

uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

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

}  // namespace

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
  if (o->getUserIndex() == kUserCollider)
    return &static_cast<ColliderSlot*>(o->getUserPointer())->collider->Material();
  if (o->getUserIndex() == kUserBody) {
    const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
      return &b->children[static_cast<size_t>(childIndex)]->collider->Material();
    if (!b->children.empty()) return &b->children.front()->collider->Material();
  }
  return nullptr;
}

}  // namespace

bool physics_detail::CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                      int index0, const btCollisionObjectWrapper* w1, int partId1,
                                      int index1) {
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

namespace {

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
  const uint64_t step = stepCount_;
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    if (count == 0) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    const bool trigger = !oa->hasContactResponse() || !ob->hasContactResponse();
    // Between two objects neither of which is active (asleep, or static) the library neither
    // tests nor solves the contact (the dispatcher skips such pairs): its points are those of
    // the step the last of them fell asleep, at rest, with that step's impulses. The pair
    // goes on touching without a report of its unchanged points each step; reports come
    // again once one of them wakes.
    const bool resting = !oa->isActive() && !ob->isActive();
    for (int k = 0; k < count; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > (trigger ? 0.0f : kTouchDistance)) continue;
      Collider* ca = ColliderOf(oa, p.m_index0);
      Collider* cb = ColliderOf(ob, p.m_index1);
      if (!ca || !cb || ca == cb) continue;
      // A trigger riding on a body does not sense that body's own colliders.
      if (trigger && ca->Slot()->owner && ca->Slot()->owner == cb->Slot()->owner) continue;
      const uint32_t ia = ca->Slot()->id, ib = cb->Slot()->id;
      if (resting) {
        // A pair that began touching (or was last reported) before its bodies came to rest.
        auto known = pairs_.find(PairKey(ia, ib));
        if (known != pairs_.end()) {
          known->second.stepSeen = step;
          continue;
        }
      }
      PairPoint pp;
      pp.key = PairKey(ia, ib);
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
  // The points go in order of their pair through runs of them: a manifold's points come one
  // after another and mostly belong to one pair, so sorting the runs (by pair, then place)
  // sorts a third as many records as sorting the points, and the points, over a hundred
  // bytes each, are never moved.
  std::vector<PointRun>& runs = gatheredRuns_;
  runs.clear();
  for (uint32_t i = 0; i < found.size(); ++i) {
    if (!runs.empty() && runs.back().key == found[i].key && runs.back().end == i)
      ++runs.back().end;
    else
      runs.push_back({found[i].key, i, i + 1});
  }
  std::sort(runs.begin(), runs.end(), [](const PointRun& x, const PointRun& y) {
    return x.key != y.key ? x.key < y.key : x.first < y.first;
  });
  std::vector<const PairPoint*>& points = gatheredGroup_;

  for (size_t firstRun = 0, lastRun = 0; firstRun < runs.size(); firstRun = lastRun) {
    const uint64_t key = runs[firstRun].key;
    points.clear();
    for (; lastRun < runs.size() && runs[lastRun].key == key; ++lastRun)
      for (uint32_t i = runs[lastRun].first; i < runs[lastRun].end; ++i) points.push_back(&found[i]);
    // A stable insertion sort: a pair has a handful of points, and std::stable_sort would take
    // a scratch buffer from the heap for each pair and step (same order either way).
    auto before = [](const PairPoint& x, const PairPoint& y) {
      if (x.life != y.life) return x.life > y.life;
      if (x.cp.point.x != y.cp.point.x) return x.cp.point.x < y.cp.point.x;
      if (x.cp.point.y != y.cp.point.y) return x.cp.point.y < y.cp.point.y;
      return x.cp.point.z < y.cp.point.z;
    };
    for (size_t i = 1; i < points.size(); ++i) {
      const PairPoint* p = points[i];
      size_t j = i;
      for (; j > 0 && before(*p, *points[j - 1]); --j) points[j] = points[j - 1];
      points[j] = p;
    }
    const size_t pointCount = points.size();
    const PairPoint& g = *points[0];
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
    const ContactReport kind = isNew ? ContactReport::Enter : ContactReport::Stay;
    const btVector3 at = points[0]->posA;
    Collision& ca = AddPendingCollision(kind, g.a, ba);
    btVector3 impulse(0, 0, 0);
    for (size_t i = 0; i < pointCount; ++i) {
      const PairPoint& gp = *points[i];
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
      const PairPoint& gp = *points[i];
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
        Collision& ca = AddPendingCollision(ContactReport::Exit, a, ba);
        ca.collider = b;
        ca.rigidbody = bb;
        ca.object = &b->object();
        ca.layer = b->object().Layer();
        ca.thisCollider = a;
        Collision& cb = AddPendingCollision(ContactReport::Exit, b, bb);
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

Collision& PhysicsWorld::AddPendingCollision(ContactReport kind, Collider* self, RigidBody* selfBody) {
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
        if (pc.kind == ContactReport::Enter)
          c.OnCollisionEnter(pc.data);
        else if (pc.kind == ContactReport::Stay)
          c.OnCollisionStay(pc.data);
        else
          c.OnCollisionExit(pc.data);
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
        if (pt.enter)
          c.OnTriggerEnter(*other);
        else
          c.OnTriggerExit(*other);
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

}  // namespace wf
