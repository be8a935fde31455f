// Queries: raycasts (closest and all), sweeps and overlap tests, with boxes in closed form
// and height fields cell by cell.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_internal.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"

namespace wf {

using namespace physics_detail;

namespace {

struct RayFilter {
  const PhysicsWorld* world;
  uint32_t layers;
  const btCollisionObject* ignore;

  bool Accept(const btCollisionObject* o) const { return o != ignore && o->hasContactResponse(); }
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
    normal = normalInWorld ? r.m_hitNormalLocal
                           : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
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
    h.normal =
        FromBt(normalInWorld ? r.m_hitNormalLocal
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
bool RayRoundedBoxSurface(const btVector3& o, const btVector3& d, const btVector3& e, btScalar r,
                          btScalar& tHit, btVector3& nHit, bool& onFace) {
  const btVector3 q(btClamped(o.x(), -e.x(), e.x()), btClamped(o.y(), -e.y(), e.y()),
                    btClamped(o.z(), -e.z(), e.z()));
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
bool RayTriangle(const btVector3& from, const btVector3& to, const btVector3* tri, btScalar limit,
                 btScalar& fraction, btVector3& normal) {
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
bool RayHeightfieldCell(const btCollisionObject* o, const ColliderSlot& slot,
                        const btHeightfieldTerrainShape& shape, const btVector3& from, const btVector3& to,
                        Callback& cb) {
  const btTransform& wt = o->getWorldTransform();
  const btTransform toLocal = wt.inverse();
  const btVector3 fromLocal = toLocal * from, toLocalEnd = toLocal * to;
  const btVector3& scale = shape.getLocalScaling();
  const int nx = slot.heightNx, nz = slot.heightNz;
  const btVector3 centre(btScalar(0.5) * btScalar(nx - 1), slot.heightCentreY,
                         btScalar(0.5) * btScalar(nz - 1));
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
      const btTransform f(btQuaternion::getIdentity(), from + down),
          t(btQuaternion::getIdentity(), to + down);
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

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& dir, float maxDist, uint32_t layers,
                           RaycastHit& hit, const btCollisionObject* ignore) const {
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

void PhysicsWorld::GatherRayCandidates(const btVector3& lo, const btVector3& hi,
                                       const btCollisionObject* ignore,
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

bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& dir, float maxDist,
                              uint32_t layers, RaycastHit& hit) const {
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

}  // namespace wf
