// Internal to the physics module: continuous collision for bodies of several parts.
#pragma once

#include <BulletCollision/CollisionShapes/btCompoundShape.h>

namespace wf {

/// How far a body of this shape may move in a step before its parts are swept along the
/// motion (PhysicsWorld::SweepFastBodies): the least that any of its parts may.
float FastBodyMotionThreshold(const btCompoundShape& shape);

}  // namespace wf
