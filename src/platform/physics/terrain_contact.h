// Internal to the physics module: contacts of boxes and hulls with height fields.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace wf {

/// Creates the collision of a box or hull with a height field (registered on the dispatcher for
/// both orders of the pair). A slow shape (coming to rest or resting) collides, where every cell
/// it can reach lies in one plane (flat ground, an even slope), with that plane, as it would
/// with a floor; a fast one, and any on uneven ground, with the field's triangles one by one.
///
/// Why: against the triangles each one yields a single closest point per step, somewhere in the
/// patch where it meets the shape (often a grid point under a flat panel). The four points the
/// pair keeps were then a changing mix from different triangles, and a thin part lying flat
/// rocked on them with kicks of several cm/s that kept it awake for ever. The plane gives the
/// shape's own corners, which stay put.
struct TerrainContactCreateFunc : btCollisionAlgorithmCreateFunc {
  explicit TerrainContactCreateFunc(bool terrainFirst) { m_swapped = terrainFirst; }
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* body0Wrap,
                                                 const btCollisionObjectWrapper* body1Wrap) override;
};

/// Whether every grid point of the height field under the world box [mn, mx], with the field's
/// margin over it, lies below `floor` along the world direction `up`: then the plane across
/// `up` at `floor` parts the field's ground from anything above it (a car's body tilted over
/// a slope). False also when it cannot tell cheaply (the box reaches past the field or spans
/// many cells).
bool HeightFieldBelow(const btCollisionObject& field, const btVector3& mn, const btVector3& mx,
                      const btVector3& up, btScalar floor);

}  // namespace wf
