/*
 * Moves a body back and forth: Start fixes both end points in world space and FixedUpdate takes
 * one step towards the current target, swapping targets on arrival.
 */
#include "frontend/move_rb.h"

#include "platform/log/log.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

namespace {
/// Points closer than this (squared metres) count as equal.
constexpr float kSamePointSqr = 1e-10f;
}  // namespace

void MoveRB::VisitFields(FieldVisitor& f) {
  f("StartPosition", StartPosition);
  f("EndPosition", EndPosition);
  f("Speed", Speed);
  f("UseRBMovePosition", UseRBMovePosition);
}

void MoveRB::Start() {
  // Converted once, so a parent that moves later does not carry the end points along.
  if (const Transform* parent = transform().Parent()) {
    globalStart_ = parent->TransformPoint(StartPosition);
    globalEnd_ = parent->TransformPoint(EndPosition);
  } else {
    globalStart_ = StartPosition;
    globalEnd_ = EndPosition;
  }
  rb_ = GetComponent<RigidBody>();
  if (!rb_) {
    log::Error("[{0}.MoveRB] Without Rigidbody", object().Name());
    SetEnabled(false);
    return;
  }
  rb_->MovePosition(globalStart_);
  target_ = globalEnd_;
}

void MoveRB::FixedUpdate() {
  RigidBody* rb = rb_.Get();
  if (!rb) return;
  const Vec3 pos = rb->Position();
  // Checked before moving: MoveTowards stops exactly on the target, and the next step turns round.
  // At 10 m/s and 0.02 s steps, points 1 m apart take 5 steps.
  if ((pos - target_).SqrMagnitude() < kSamePointSqr)
    target_ = (target_ - globalStart_).SqrMagnitude() < kSamePointSqr ? globalEnd_ : globalStart_;
  const Vec3 next = Vec3::MoveTowards(pos, target_, Speed * engine().GetTime().FixedDeltaTime());
  if (UseRBMovePosition)
    rb->MovePosition(next);
  else
    rb->SetPosition(next);
}

}  // namespace wf
