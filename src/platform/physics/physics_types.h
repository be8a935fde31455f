// Small value types of the physics module: contact reports, raycast hits, wheel contacts,
// friction curves, joint settings. No library types here; the world lives in the .cpp files.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/fields.h"

namespace wf {

class Collider;
class RigidBody;
class Object;

/// How AddForce and friends interpret their argument.
enum class ForceMode {
  Force = 0,           ///< N (or N·m), applied over the next step
  Impulse = 1,         ///< N·s (or N·m·s), applied at once
  VelocityChange = 2,  ///< m/s (or rad/s), applied at once, mass ignored
  Acceleration = 3,    ///< m/s² (or rad/s²), applied over the next step, mass ignored
};

/// Smoothing of the object's pose between physics steps: after each frame's updates an
/// interpolating body shows the pose between its last two steps (one step behind), an
/// extrapolating one its pose predicted from its velocity; every step starts from the exact
/// pose.
enum class RigidbodyInterpolation { None = 0, Interpolate = 1, Extrapolate = 2 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(RigidbodyInterpolation) {
  return static_cast<int>(RigidbodyInterpolation::Extrapolate);
}

/// Degrees of freedom a rigid body may not use; combine with |.
enum RigidbodyConstraints : uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

/// Surface response of a collider. A contact uses the average of the two colliders' values.
struct PhysicsMaterial {
  /// Coulomb friction coefficient, 0 = ice.
  float friction = 0.6f;
  /// Restitution 0..1 (1 = perfectly elastic).
  float bounciness = 0.0f;

  void VisitFields(FieldVisitor& f) {
    f("friction", friction);
    f("bounciness", bounciness);
  }
};

/// One point of a contact between two colliders, as seen from the collider receiving the
/// report.
struct ContactPoint {
  /// World space, on the surface of the other collider.
  Vec3 point;
  /// World space unit vector, pointing out of the other collider towards this one.
  Vec3 normal;
  /// Signed gap between the surfaces, metres; negative when they overlap.
  float separation = 0;
  /// Impulse of this point along the normal during the last step, N·s.
  float impulse = 0;
};

/// A contact report delivered to OnCollisionEnter/Stay/Exit. "Other" is the collider touched.
struct Collision {
  /// Velocity of the other collider relative to this one at the first contact point, taken
  /// before the step resolved the contact, world space, m/s.
  Vec3 relativeVelocity;
  /// Total impulse this side received from the contact during the step, world space, N·s.
  Vec3 impulse;
  /// Contact points, oldest first (points that persist keep their place).
  std::vector<ContactPoint> contacts;
  /// The other collider, its rigid body (none for static colliders) and its object.
  Ref<Collider> collider;
  Ref<RigidBody> rigidbody;
  Ref<Object> object;
  /// Layer of the other collider's object.
  int layer = 0;
  /// This side (the collider of the object receiving the report).
  Ref<Collider> thisCollider;

  int ContactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

/// A raycast or shape cast hit.
struct RaycastHit {
  Vec3 point;          ///< world space
  Vec3 normal;         ///< world space unit vector, out of the surface hit
  float distance = 0;  ///< metres along the ray from its origin
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;  ///< nullptr for static colliders
  Object* object() const;
};

/// Tyre friction curve: force share over slip, rising from (0,0) to the extremum, falling to
/// the asymptote and flat beyond; the force is share × stiffness × normal load.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;

  /// Force share at |slip| (stiffness not applied).
  float Evaluate(float slip) const {
    const float s = std::fabs(slip);
    if (s <= extremumSlip) return extremumSlip > 0 ? extremumValue * s / extremumSlip : extremumValue;
    if (s >= asymptoteSlip) return asymptoteValue;
    // Smooth fall from the extremum to the asymptote.
    const float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
    const float k = t * t * (3.0f - 2.0f * t);
    return extremumValue + (asymptoteValue - extremumValue) * k;
  }

  void VisitFields(FieldVisitor& f) {
    f("extremumSlip", extremumSlip);
    f("extremumValue", extremumValue);
    f("asymptoteSlip", asymptoteSlip);
    f("asymptoteValue", asymptoteValue);
    f("stiffness", stiffness);
  }
};

/// A physics wheel's contact with the ground.
struct WheelHit {
  Vec3 point;        ///< world space contact point
  Vec3 normal;       ///< world space ground normal
  Vec3 forwardDir;   ///< world space rolling direction on the ground plane
  Vec3 sidewaysDir;  ///< world space direction to the wheel's right on the ground plane
  /// Longitudinal slip: (wheel surface speed − ground speed) / max(|ground speed|, 1 m/s).
  /// Positive when the wheel spins faster than the ground moves (driving), negative when it
  /// turns slower (braking, locked).
  float forwardSlip = 0;
  /// Lateral slip angle, radians, atan(sideways speed / |forward speed|); positive when the
  /// contact slides to the right.
  float sidewaysSlip = 0;
  /// Suspension force along the suspension axis, N.
  float force = 0;
  Collider* collider = nullptr;
};

/// Spring of a hinge or the suspension of a wheel.
struct JointSpring {
  float spring = 0;          ///< N/m (or N·m/rad for hinges)
  float damper = 0;          ///< N·s/m (or N·m·s/rad)
  float targetPosition = 0;  ///< hinge: degrees; wheel: 0 (extended) .. 1 (compressed)

  void VisitFields(FieldVisitor& f) {
    f("spring", spring);
    f("damper", damper);
    f("targetPosition", targetPosition);
  }
};

/// Angle limits of a hinge, degrees.
struct JointLimits {
  float min = 0;
  float max = 0;
  float bounciness = 0;

  void VisitFields(FieldVisitor& f) {
    f("min", min);
    f("max", max);
    f("bounciness", bounciness);
  }
};

/// A limit of a six-axis joint: metres for the linear limit, degrees for angular ones.
struct SoftJointLimit {
  float limit = 0;
  float bounciness = 0;
  float contactDistance = 0;

  void VisitFields(FieldVisitor& f) {
    f("limit", limit);
    f("bounciness", bounciness);
    f("contactDistance", contactDistance);
  }
};

/// Makes a limit soft: a spring (N/m) and damper (N·s/m) instead of a hard stop; 0 = hard.
struct SoftJointLimitSpring {
  float spring = 0;
  float damper = 0;

  void VisitFields(FieldVisitor& f) {
    f("spring", spring);
    f("damper", damper);
  }
};

/// Freedom of one axis of a six-axis joint.
enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };
/// Last member, for authored values (fields.h).
constexpr int AuthoredEnumLast(ConfigurableJointMotion) {
  return static_cast<int>(ConfigurableJointMotion::Free);
}

}  // namespace wf
