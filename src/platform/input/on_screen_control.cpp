/*
 * Forwards values to the virtual control at the authored path and remembers the last one accepted,
 * so that disabling can release it.
 */
#include "platform/input/on_screen_control.h"

#include "platform/input/input_system.h"
#include "platform/scene/fields.h"

namespace wf {

bool OnScreenControl::SendValueToControl(float value) {
  InputSystem* input = InputSystem::Current();
  if (!input || !input->WriteVirtualControl(m_ControlPath, value)) return false;
  // Reached only after a successful write, so a refused value leaves sent_ unchanged.
  sent_ = value;
  return true;
}

void OnScreenControl::VisitFields(FieldVisitor& f) {
  Component::VisitFields(f);
  f("m_ControlPath", m_ControlPath);
}

void OnScreenControl::OnDisable() {
  if (sent_ != 0.0f) SendValueToControl(0.0f);
}

}  // namespace wf
