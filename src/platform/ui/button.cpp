/*
 * Turns pointer and confirm events into click callbacks and keeps a graphic's tint matched to the
 * state. State changes made through the handlers and SetInteractable end in ApplyTint, which works
 * out the colour afresh from Interactable and pressed_. Writing the Interactable field directly
 * changes behaviour at once but leaves the old tint until the next ApplyTint.
 */
#include "platform/ui/button.h"

#include "platform/scene/fields.h"
#include "platform/ui/graphic.h"

namespace wf {

void Button::VisitFields(FieldVisitor& f) {
  f("Interactable", Interactable);
  f("TargetGraphic", TargetGraphic);
  f("NormalColor", NormalColor);
  f("PressedColor", PressedColor);
  f("DisabledColor", DisabledColor);
}

void Button::OnEnable() { ApplyTint(); }

void Button::OnDisable() {
  pressed_ = false;
  ApplyTint();
}

Graphic* Button::Target() const {
  if (Graphic* g = TargetGraphic.Get()) return g;
  return object().GetComponent<Graphic>();
}

void Button::ApplyTint() {
  if (Graphic* g = Target())
    g->SetTint(!Interactable ? DisabledColor : (pressed_ ? PressedColor : NormalColor));
}

void Button::SetInteractable(bool on) {
  Interactable = on;
  // Without this, switching back on could show PressedColor for an abandoned press.
  if (!on) pressed_ = false;
  ApplyTint();
}

void Button::OnPointerDown(PointerEventData&) {
  if (!Interactable) return;
  pressed_ = true;
  ApplyTint();
}

void Button::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

void Button::OnSubmit() {
  if (!Interactable || !IsActiveAndEnabled()) return;
  onClick_.Invoke();
}

void Button::OnPointerClick(PointerEventData&) {
  if (!Interactable || !IsActiveAndEnabled()) return;
  onClick_.Invoke();
}

}  // namespace wf
