/*
 * Writes the authored centre of mass into the rigid body once, at start; on an object without a
 * body the component logs an error and destroys itself.
 */
#include "vehicle/set_com_rb.h"

#include "platform/log/log.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void SetCOMRB::VisitFields(FieldVisitor& f) { f("ComPos", ComPos); }

void SetCOMRB::Start() {
  if (RigidBody* rb = GetComponent<RigidBody>()) {
    rb->SetCenterOfMass(ComPos);
    return;
  }
  log::Error("[{0}.SetCOMRB] Without Rigidbody", object().Name());
  Destroy(this);
}

}  // namespace wf
