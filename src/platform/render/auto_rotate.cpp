/*
 * Each update multiplies the local rotation on the right by degreesPerSecond times the frame time,
 * so the speed doesn't depend on the frame rate.
 */
#include "platform/render/auto_rotate.h"

#include "platform/math/quat.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/transform.h"

namespace wf {

void AutoRotate::VisitFields(FieldVisitor& f) {
  f("Axis", axis);
  f("DegreesPerSecond", degreesPerSecond);
}

void AutoRotate::Update() {
  const float a = degreesPerSecond * engine().GetTime().DeltaTime();
  transform().SetLocalRotation(transform().LocalRotation() * Quat::AngleAxis(a, axis));
}

}  // namespace wf
