// What the physics world's own files share, and nothing outside the physics folder includes.
#pragma once

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "platform/physics/physics_world.h"
#include "platform/scene/component.h"

namespace wf {

class ConfigurableJoint;

namespace physics_detail {

/// Whether a component takes part in the simulation now.
inline bool Running(const Component* c) { return c && c->IsActiveAndEnabled() && !c->IsDestroying(); }

/// Friction and bounciness of a contact: the average of the two colliders' materials, taken
/// per collider (also for the children of a compound). The contact-added callback.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1);

/// Sets a six-axis constraint's linear limits (and their soft spring) from a joint's.
void ApplyLinearLimit(btGeneric6DofSpring2Constraint& c, const ConfigurableJoint& j, float dt);

}  // namespace physics_detail
}  // namespace wf
