/*
 * ButtonCall resolves its button and checks its target and handler name once in Awake, then adds a
 * click listener that looks the handler up by name through ButtonHandlers::CallHandler on every
 * click. If a check fails, it logs an error and leaves the button unbound.
 */
#include "frontend/button_call.h"

#include "platform/log/log.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/ui/button.h"

namespace wf {

bool ButtonHandlers::CallHandler(std::string_view name, int argument) {
  for (const ButtonHandler& h : Handlers())
    if (h.name == name) {
      h.call(*this, argument);
      return true;
    }
  return false;
}

bool ButtonHandlers::HasHandler(std::string_view name) const {
  for (const ButtonHandler& h : Handlers())
    if (h.name == name) return true;
  return false;
}

void ButtonCall::VisitFields(FieldVisitor& f) {
  f("Btn", Btn);
  f("Target", Target);
  f("Handler", Handler);
  f("Argument", Argument);
}

void ButtonCall::Awake() {
  Button* button = Btn ? Btn.Get() : GetComponent<Button>();
  if (!button) {
    log::Error("[{0}] ButtonCall without Button", object().Name());
    return;
  }
  if (!Target) {
    log::Error("[{0}] ButtonCall without a Target for {1}", object().Name(), Handler);
    return;
  }
  // Checked at set-up so that a misspelt name is logged at once instead of clicks silently doing
  // nothing.
  if (!Target->HasHandler(Handler)) {
    log::Error("[{0}] {1} has no button handler {2}", object().Name(), Target->TypeName(), Handler);
    return;
  }
  bound_ = button;
  // The listener captures a raw this, so OnDestroy must remove it before the component goes away.
  listener_ = button->OnClick().AddListener([this] {
    if (ButtonHandlers* target = Target.Get()) target->CallHandler(Handler, Argument);
  });
}

void ButtonCall::OnDestroy() {
  if (Button* button = bound_.Get(); button && listener_ >= 0) button->OnClick().RemoveListener(listener_);
  listener_ = -1;
}

}  // namespace wf
