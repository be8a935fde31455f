#include "platform/physics/body_state.h"

#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace wf {

namespace {

void PutBasis(const btMatrix3x3& m, float* out) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r * 3 + c] = m[r][c];
}

btMatrix3x3 GetBasis(const float* in) {
  return btMatrix3x3(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], in[8]);
}

btTransform Frame(const float* basis, const Vec3& origin) {
  return btTransform(GetBasis(basis), ToBt(origin));
}

}  // namespace

bool CaptureBodyState(const RigidBody& body, BodyState& out) {
  BodySlot* s = body.Slot();
  if (!s) return false;
  // A shape changed since the last step (a dent) is rebuilt first, as a query would.
  if (s->dirty) s->world->EnsureBody(*s);
  if (!s->rb) return false;
  const btRigidBody& rb = *s->rb;
  PutBasis(rb.getWorldTransform().getBasis(), out.basis);
  out.origin = FromBt(rb.getWorldTransform().getOrigin());
  out.linear = FromBt(rb.getLinearVelocity());
  out.angular = FromBt(rb.getAngularVelocity());
  out.stillTime = rb.getDeactivationTime();
  out.activation = static_cast<int16_t>(rb.getActivationState());
  out.outOfLevel = s->outOfLevel;
  out.localPosition = body.transform().LocalPosition();
  out.localRotation = body.transform().LocalRotation();
  return true;
}

bool RestoreBodyState(RigidBody& body, const BodyState& st) {
  BodySlot* s = body.Slot();
  if (!s) return false;
  // The shape first (dents put back change it, and with it the centre of mass), then the
  // motion over whatever the rebuild chose.
  if (s->dirty) s->world->EnsureBody(*s);
  if (!s->rb) return false;
  btRigidBody& rb = *s->rb;
  const btTransform pose = Frame(st.basis, st.origin);
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  rb.setCenterOfMassTransform(pose);
  rb.setLinearVelocity(ToBt(st.linear));
  rb.setAngularVelocity(ToBt(st.angular));
  rb.setInterpolationLinearVelocity(ToBt(st.linear));
  rb.setInterpolationAngularVelocity(ToBt(st.angular));
  rb.clearForces();
  rb.forceActivationState(st.activation);
  rb.setDeactivationTime(st.stillTime);
  s->prevPose = pose;
  s->outOfLevel = st.outOfLevel;
  s->hasMovePos = s->hasMoveRot = false;
  if (s->inWorld) s->world->Bullet().updateSingleAabb(&rb);
  body.transform().RestoreLocalPose(st.localPosition, st.localRotation);
  // The pose is the body's own: the next step must not take it for a teleport by game code.
  s->seenVersion = body.transform().Version();
  return true;
}

}  // namespace wf
