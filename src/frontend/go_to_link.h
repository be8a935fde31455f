// A button that opens an authored web address in the system's browser or store. Only http
// and https addresses are handed to the system; anything else is refused with a warning.
#pragma once

#include <span>
#include <string>

#include "frontend/button_call.h"
#include "platform/scene/ref.h"

namespace wf {

class GoToLink : public ButtonHandlers {
 public:
  // Authored.
  std::string linkToGo;
  /// The game the link promotes (shown by the author's interface; no operation uses it).
  Ref<Object> promotedGame;

  /// Opens linkToGo; false when it was refused or the system could not open it.
  bool goToLink();
  /// Bound to the interface; has no effect.
  void setInactive() {}

  std::span<const ButtonHandler> Handlers() const override;
  void VisitFields(FieldVisitor& f) override;
};

}  // namespace wf
