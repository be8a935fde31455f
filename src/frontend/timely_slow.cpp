/*
 * Flips obje once countdown_ drops below zero, then refills it from duration; the first wait
 * starts from 1 second whatever duration is.
 */
#include "frontend/timely_slow.h"

#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

void TimelySlow::VisitFields(FieldVisitor& f) {
  f("duration", duration);
  f("obje", obje);
}

void TimelySlow::Update() {
  if (countdown_ < 0.0f) {
    countdown_ = duration;
    if (obje) obje->SetActive(!obje->ActiveSelf());
  } else {
    countdown_ -= engine().GetTime().DeltaTime();
  }
}

}  // namespace wf
