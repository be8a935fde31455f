/*
 * Both spinners scale their turn by frame time, so the speed does not depend on the frame rate.
 * One reads flags in Update, the other a rate vector in LateUpdate.
 */
#include "frontend/rotate.h"

#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/transform.h"

namespace wf {

void Rotate::VisitFields(FieldVisitor& f) {
  f("speed", speed);
  f("ForwardX", ForwardX);
  f("ForwardY", ForwardY);
  f("ForwardZ", ForwardZ);
  f("ReverseX", ReverseX);
  f("ReverseY", ReverseY);
  f("ReverseZ", ReverseZ);
}

void Rotate::Update() {
  const float a = speed * engine().GetTime().DeltaTime();
  Transform& t = transform();
  // One separate rotation per flag, in this order.
  if (ForwardX) t.Rotate({a, 0, 0});
  if (ForwardY) t.Rotate({0, a, 0});
  if (ForwardZ) t.Rotate({0, 0, a});
  // Forward and reverse on one axis cancel out only if no other axis turns in between.
  if (ReverseX) t.Rotate({-a, 0, 0});
  if (ReverseY) t.Rotate({0, -a, 0});
  if (ReverseZ) t.Rotate({0, 0, -a});
}

void rotate::VisitFields(FieldVisitor& f) { f("axis", axis); }

void rotate::LateUpdate() { transform().Rotate(axis * engine().GetTime().DeltaTime()); }

}  // namespace wf
