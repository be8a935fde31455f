// Settings of the six-axis joint that couples a trailer to its car. Axes are in the
// trailer's local space; angles in degrees.
#pragma once

#include "platform/math/vec.h"
#include "platform/physics/physics_types.h"

namespace wf {

class FieldVisitor;

struct CouplingJointConfig {
  /// Primary joint axis, trailer's local space.
  Vec3 Axis{0, 1, 0};
  ConfigurableJointMotion XMotion = ConfigurableJointMotion::Locked;
  ConfigurableJointMotion YMotion = ConfigurableJointMotion::Limited;
  ConfigurableJointMotion ZMotion = ConfigurableJointMotion::Locked;
  ConfigurableJointMotion AngularXMotion = ConfigurableJointMotion::Limited;
  ConfigurableJointMotion AngularYMotion = ConfigurableJointMotion::Limited;
  ConfigurableJointMotion AngularZMotion = ConfigurableJointMotion::Limited;
  /// Upper and lower angle about the joint's x, degrees.
  float HighAngularXLimit = 100.0f;
  float LowAngularXLimit = -100.0f;
  /// Angle about y and about z either way, degrees.
  float AngularYLimit = 20.0f;
  float AngularZLimit = 13.0f;
  /// Force (N) at which the joint breaks. The name is the authored one.
  float BrakeForce = 5000000.0f;
  /// Torque (N·m) at which the joint breaks.
  float BreakTorque = 5000000.0f;

  void VisitFields(FieldVisitor& f);
};

}  // namespace wf
