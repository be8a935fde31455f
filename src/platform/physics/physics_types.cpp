/*
 * Ties each physics component class to the name authored scenes use for it, so changing a string
 * here breaks scenes that hold the old one. PhysicsSettings derives from Asset and is registered
 * through Asset instead of Component.
 */
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/registry.h"

namespace wf {

void RegisterPhysicsTypes(TypeRegistry& r) {
  r.Component<RigidBody>("RigidBody");
  r.Component<BoxCollider>("BoxCollider");
  r.Component<SphereCollider>("SphereCollider");
  r.Component<CapsuleCollider>("CapsuleCollider");
  r.Component<MeshCollider>("MeshCollider");
  r.Component<TerrainCollider>("TerrainCollider");
  r.Component<HingeJoint>("HingeJoint");
  r.Component<ConfigurableJoint>("ConfigurableJoint");
  r.Component<PhysicsWheel>("PhysicsWheel");
  r.Asset<PhysicsSettings>("PhysicsSettings");
}

}  // namespace wf
