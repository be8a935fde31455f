#include "input/on_screen_button.h"

#include "input/on_screen_steering.h"
#include "platform/input/input_device.h"
#include "platform/input/input_system.h"
#include "platform/ui/graphic.h"

namespace wf {

namespace {

// The pressed look: the element's graphic darkened while held.
void ShowPressed(Component& button, bool pressed) {
  if (Graphic* g = button.GetComponent<Graphic>())
    g->SetTint(pressed ? Color{0.7f, 0.7f, 0.7f, 1.0f} : Color::White());
}

}  // namespace

void OnScreenButtonCustom::OnPointerDown(PointerEventData& e) {
  SendValueToControl(1.0f);
  Pressed = true;
  ShowPressed(*this, true);
  Touch = PressingTouch(e, /*first=*/false, Touch);
}

void OnScreenButtonCustom::OnPointerUp(PointerEventData&) {
  SendValueToControl(0.0f);
  Touch.reset();
  Pressed = false;
  ShowPressed(*this, false);
}

void OnScreenButtonCustom::Update() {
  if (!Pressed) return;
  if (HeldPointerPosition(Touch)) return;
  // The finger or mouse button lifted (wherever it was) or there was none to follow.
  PointerEventData e;
  OnPointerUp(e);
}

void OnScreenButtonCustom::OnDisable() {
  OnScreenControl::OnDisable();
  // Forgets the finger, so Update does not resume the old press when the button is enabled again.
  Touch.reset();
  Pressed = false;
  ShowPressed(*this, false);
}

}  // namespace wf
