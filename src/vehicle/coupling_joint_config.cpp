/*
 * Hands each setting of the trailer coupling to a field visitor under a text key equal to the
 * member's name, passing the member itself so that the visitor can fill it in.
 */
#include "vehicle/coupling_joint_config.h"

#include "platform/scene/fields.h"

namespace wf {

void CouplingJointConfig::VisitFields(FieldVisitor& f) {
  f("Axis", Axis);
  f("XMotion", XMotion);
  f("YMotion", YMotion);
  f("ZMotion", ZMotion);
  f("AngularXMotion", AngularXMotion);
  f("AngularYMotion", AngularYMotion);
  f("AngularZMotion", AngularZMotion);
  f("HighAngularXLimit", HighAngularXLimit);
  f("LowAngularXLimit", LowAngularXLimit);
  f("AngularYLimit", AngularYLimit);
  f("AngularZLimit", AngularZLimit);
  f("BrakeForce", BrakeForce);
  f("BreakTorque", BreakTorque);
}

}  // namespace wf
