// A clickable element: raises its click callbacks on a click, and tints its target graphic
// with the authored pressed colour while held (normal colour otherwise, disabled colour when
// not interactable).
#pragma once

#include "platform/math/color.h"
#include "platform/scene/component.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_callback.h"

namespace wf {

class Graphic;

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler,
               public ISubmitHandler {
 public:
  // Authored.
  bool Interactable = true;
  /// The graphic tinted; empty means the graphic on the button's own object.
  Ref<Graphic> TargetGraphic;
  Color NormalColor = Color::White();
  Color PressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;

  /// Click callbacks, raised in the order added.
  UiCallbackList<>& OnClick() { return onClick_; }
  bool IsPressed() const { return pressed_; }
  void SetInteractable(bool on);

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;
  /// Confirm while it has the focus: the same as a click.
  void OnSubmit() override;
  bool CanSubmit() const override { return Interactable; }

 private:
  void ApplyTint();
  Graphic* Target() const;
  UiCallbackList<> onClick_;
  bool pressed_ = false;
};

}  // namespace wf
