// A rigid body that shuttles between two points at constant speed (a moving platform, a
// sliding gate), turning round on the step after it arrives.
#pragma once

#include "platform/math/vec.h"
#include "platform/scene/component.h"

namespace wf {

class RigidBody;

class MoveRB : public Component {
 public:
  /// End points, in the parent's space when the object has a parent, else in world space.
  Vec3 StartPosition;
  Vec3 EndPosition;
  /// m/s.
  float Speed = 10.0f;
  /// Move through the body's interpolated move instead of setting its position.
  bool UseRBMovePosition = false;

  // Run time.
  const Vec3& GlobalStartPosition() const { return globalStart_; }
  const Vec3& GlobalEndPosition() const { return globalEnd_; }
  /// The end point being approached, world space.
  const Vec3& TargetPosition() const { return target_; }
  RigidBody* RB() const { return rb_.Get(); }

  void VisitFields(FieldVisitor& f) override;
  void Start() override;
  void FixedUpdate() override;

 private:
  Vec3 globalStart_, globalEnd_, target_;
  Ref<RigidBody> rb_;
};

}  // namespace wf
