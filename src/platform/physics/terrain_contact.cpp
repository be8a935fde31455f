#include "platform/physics/terrain_contact.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexPlaneCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "platform/physics/physics_world.h"

namespace wf {

namespace {

/// A plane that can be moved (the library's plane is fixed when made).
struct MovablePlane : btStaticPlaneShape {
  MovablePlane() : btStaticPlaneShape(btVector3(0, 1, 0), 0) {}
  void Set(const btVector3& n, btScalar c) {
    m_planeNormal = n;
    m_planeConstant = c;
  }
};

/// Cells of the field farther than this from the plane of the others make it uneven, metres.
constexpr btScalar kFlatTolerance = 1e-4f;
/// Fields spanning more cells than this under one shape are taken triangle by triangle: the
/// test would cost more than it saves.
constexpr int kMaxCellsAcross = 24;
/// Bodies slower than this (m/s, rad/s) may take the plane; once on it, up to twice as fast.
/// Driving cars never pay for the flatness test, and nothing flickers between the two at the
/// limit.
constexpr btScalar kSlowSpeed = 1.0f, kSlowSpin = 2.0f;

/// The grid points of a field under a box (world), in the field's own frame.
struct Patch {
  const ColliderSlot* slot = nullptr;
  btVector3 scale;
  int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  btScalar boxBottom = 0;  ///< lowest point of the box, along the field's up axis
  btScalar halfX = 0, halfZ = 0;
  btVector3 Vertex(int x, int z) const {
    const float h = slot->heightData[static_cast<size_t>(z * slot->heightNx + x)];
    return btVector3(btScalar(x) - halfX, h - slot->heightCentreY, btScalar(z) - halfZ) * scale;
  }
};

/// The patch of the field under the box [mn, mx]; false when the box reaches past the field's
/// border, spans too many cells, or the field is not one this world placed.
bool PatchUnder(const btCollisionObject& terrain, const btVector3& mn, const btVector3& mx, Patch& p) {
  if (terrain.getUserIndex() != kUserCollider) return false;
  const auto* slot = static_cast<const ColliderSlot*>(terrain.getUserPointer());
  if (!slot || slot->heightNx < 2 || slot->heightNz < 2) return false;
  const auto* shape = static_cast<const btHeightfieldTerrainShape*>(terrain.getCollisionShape());
  p.slot = slot;
  p.scale = shape->getLocalScaling();
  const btTransform& t = terrain.getWorldTransform();
  const int nx = slot->heightNx, nz = slot->heightNz;
  p.halfX = btScalar(0.5) * btScalar(nx - 1);
  p.halfZ = btScalar(0.5) * btScalar(nz - 1);
  // The box in grid units.
  btScalar gx0 = BT_LARGE_FLOAT, gx1 = -BT_LARGE_FLOAT, gz0 = BT_LARGE_FLOAT, gz1 = -BT_LARGE_FLOAT;
  p.boxBottom = BT_LARGE_FLOAT;
  for (int k = 0; k < 8; ++k) {
    const btVector3 corner((k & 1) ? mx.x() : mn.x(), (k & 2) ? mx.y() : mn.y(), (k & 4) ? mx.z() : mn.z());
    const btVector3 local = t.invXform(corner);
    const btScalar gx = local.x() / p.scale.x() + p.halfX, gz = local.z() / p.scale.z() + p.halfZ;
    gx0 = std::min(gx0, gx), gx1 = std::max(gx1, gx);
    gz0 = std::min(gz0, gz), gz1 = std::max(gz1, gz);
    p.boxBottom = std::min(p.boxBottom, local.y());
  }
  if (!(gx0 >= 0) || !(gz0 >= 0) || !(gx1 <= btScalar(nx - 1)) || !(gz1 <= btScalar(nz - 1))) return false;
  p.x0 = static_cast<int>(std::floor(gx0)), p.x1 = static_cast<int>(std::ceil(gx1));
  p.z0 = static_cast<int>(std::floor(gz0)), p.z1 = static_cast<int>(std::ceil(gz1));
  if (p.x1 == p.x0) p.x0 > 0 ? --p.x0 : ++p.x1;
  if (p.z1 == p.z0) p.z0 > 0 ? --p.z0 : ++p.z1;
  return p.x1 - p.x0 <= kMaxCellsAcross && p.z1 - p.z0 <= kMaxCellsAcross;
}

/// Whether the box is above every grid point of its patch and the margin over them: then no
/// triangle of the field is within its reach (a car on its wheels, a part in the air).
bool AbovePatch(const Patch& p) {
  const float* h = p.slot->heightData.data();
  const int nx = p.slot->heightNx;
  float top = -BT_LARGE_FLOAT;
  for (int z = p.z0; z <= p.z1; ++z)
    for (int x = p.x0; x <= p.x1; ++x) top = std::max(top, h[z * nx + x]);
  return p.boxBottom > (top - p.slot->heightCentreY) * p.scale.y() + p.slot->heightMargin;
}

/// The plane (world normal, constant) of the patch when every grid point lies on it.
bool FlatPatch(const Patch& p, const btTransform& t, btVector3& normal, btScalar& constant) {
  const btVector3 p00 = p.Vertex(p.x0, p.z0);
  btVector3 n = (p.Vertex(p.x0, p.z1) - p00).cross(p.Vertex(p.x1, p.z0) - p00);  // up for a y-up field
  if (n.length2() < btScalar(1e-12)) return false;
  n.normalize();
  for (int z = p.z0; z <= p.z1; ++z)
    for (int x = p.x0; x <= p.x1; ++x)
      if (btFabs(n.dot(p.Vertex(x, z) - p00)) > kFlatTolerance) return false;
  normal = t.getBasis() * n;
  constant = normal.dot(t * p00) + p.slot->heightMargin;  // contacts at the margin's surface
  return true;
}

class TerrainContactAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  TerrainContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                          const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          bool swapped)
      : btActivatingCollisionAlgorithm(ci, body0, body1),
        ci_(ci),
        swapped_(swapped),
        triangles_(ci, body0, body1, swapped) {}

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    const btCollisionObjectWrapper* convex = swapped_ ? body1 : body0;
    const btCollisionObjectWrapper* field = swapped_ ? body0 : body1;
    btVector3 mn, mx;
    convex->getCollisionShape()->getAabb(convex->getWorldTransform(), mn, mx);
    // Everything the shape can touch this step: its bounds and the distance at which points
    // are kept.
    const btScalar reach =
        convex->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold) + btScalar(0.05);
    const btVector3 pad(reach, reach, reach);
    const btRigidBody* body = btRigidBody::upcast(convex->getCollisionObject());
    const btScalar k = onPlane_ ? 4 : 1;
    const bool slow = body && body->getLinearVelocity().length2() < kSlowSpeed * kSlowSpeed * k &&
                      body->getAngularVelocity().length2() < kSlowSpin * kSlowSpin * k;
    btVector3 n;
    btScalar c;
    Patch patch;
    const bool inField = PatchUnder(*field->getCollisionObject(), mn - pad, mx + pad, patch);
    if (inField && AbovePatch(patch)) {
      // Nothing in reach: what the pair held is gone, and the triangles need not be visited.
      Clear(triangles_);
      if (plane_algo_) Clear(*plane_algo_);
      return;
    }
    if (slow && inField && FlatPatch(patch, field->getWorldTransform(), n, c)) {
      // Out of reach of the plane (a car standing on its wheels): nothing to find, and the
      // plane's multi-point search would run for nothing.
      const btVector3 centre = (mn + mx) * btScalar(0.5), half = (mx - mn) * btScalar(0.5);
      const btScalar lowest =
          n.dot(centre) - (btFabs(n.x()) * half.x() + btFabs(n.y()) * half.y() + btFabs(n.z()) * half.z());
      if (!onPlane_) {
        onPlane_ = true;
        Clear(triangles_);
      }
      if (lowest - c > reach) {
        if (plane_algo_) Clear(*plane_algo_);
        return;
      }
      plane_.Set(n, c);
      const btCollisionObjectWrapper planeWrap(field->m_parent, &plane_, field->getCollisionObject(),
                                               btTransform::getIdentity(), field->m_partId, field->m_index);
      if (!plane_algo_) {
        // Multi-point: a shape coming to rest finds its supporting corners at once, as on a
        // floor.
        plane_algo_.emplace(nullptr, ci_, swapped_ ? &planeWrap : convex, swapped_ ? convex : &planeWrap,
                            swapped_, 3, 3);
      }
      plane_algo_->processCollision(swapped_ ? &planeWrap : convex, swapped_ ? convex : &planeWrap, info,
                                    out);
      return;
    }
    if (onPlane_) {
      onPlane_ = false;
      if (plane_algo_) Clear(*plane_algo_);
    }
    triangles_.processCollision(body0, body1, info, out);
  }

  btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1,
                                 const btDispatcherInfo& info, btManifoldResult* out) override {
    return triangles_.calculateTimeOfImpact(body0, body1, info, out);
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    triangles_.getAllContactManifolds(manifolds);
    if (plane_algo_) plane_algo_->getAllContactManifolds(manifolds);
  }

 private:
  void Clear(btCollisionAlgorithm& a) {
    scratch_.resize(0);  // keeps its storage
    a.getAllContactManifolds(scratch_);
    for (int i = 0; i < scratch_.size(); ++i)
      if (scratch_[i]->getNumContacts()) scratch_[i]->clearManifold();
  }

  btCollisionAlgorithmConstructionInfo ci_;
  bool swapped_;
  bool onPlane_ = false;
  btConvexConcaveCollisionAlgorithm triangles_;
  MovablePlane plane_;
  std::optional<btConvexPlaneCollisionAlgorithm> plane_algo_;
  btManifoldArray scratch_;
};

}  // namespace

bool HeightFieldBelow(const btCollisionObject& field, const btVector3& mn, const btVector3& mx,
                      const btVector3& up, btScalar floor) {
  Patch p;
  if (!PatchUnder(field, mn, mx, p)) return false;
  const btTransform& t = field.getWorldTransform();
  // The field's surface is its margin over the triangles, in every direction.
  const btScalar below = floor - p.slot->heightMargin;
  for (int z = p.z0; z <= p.z1; ++z)
    for (int x = p.x0; x <= p.x1; ++x)
      if (up.dot(t * p.Vertex(x, z)) >= below) return false;
  return true;
}

btCollisionAlgorithm* TerrainContactCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap) {
  // Larger than the dispatcher's pooled algorithms: from the heap, which the dispatcher frees
  // it to (it frees what is not from its pool with the aligned free).
  void* mem = btAlignedAlloc(sizeof(TerrainContactAlgorithm), 16);
  return new (mem) TerrainContactAlgorithm(ci, body0Wrap, body1Wrap, m_swapped);
}

}  // namespace wf
