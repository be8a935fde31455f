// Makes an object blink: shown and hidden in turn, each phase lasting `duration` seconds
// (plus the frame that flips it).
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class TimelySlow : public Component {
 public:
  // Authored.
  /// Seconds per phase.
  float duration = 1.0f;
  /// The object that blinks (not the one carrying this component, which would stop with it).
  Ref<Object> obje;

  void VisitFields(FieldVisitor& f) override;
  void Update() override;

 private:
  float countdown_ = 1.0f;
};

}  // namespace wf
