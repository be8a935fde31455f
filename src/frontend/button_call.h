// Interface buttons bound to named handlers of front-end components, as an author wires a
// button to "Viewer.Next" or "Viewer.carColor(3)":
//
//   { "type": "Button" },
//   { "type": "ButtonCall", "Target": "Showroom", "Handler": "carColor", "Argument": 3 }
//
// A component offers handlers by deriving from ButtonHandlers and listing them by name.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace wf {

class Button;
class ButtonHandlers;

/// One named handler; `argument` is the authored argument (ignored by handlers without one).
struct ButtonHandler {
  std::string_view name;
  void (*call)(ButtonHandlers& target, int argument);
};

class ButtonHandlers : public Component {
 public:
  /// The handlers this component offers to buttons.
  virtual std::span<const ButtonHandler> Handlers() const = 0;
  /// Calls the handler of that name; false when there is none.
  bool CallHandler(std::string_view name, int argument);
  bool HasHandler(std::string_view name) const;
};

class ButtonCall : public Component {
 public:
  // Authored.
  /// The button whose clicks call the handler; empty means the button on this object.
  Ref<Button> Btn;
  /// The component whose handler is called (found on the referenced object).
  Ref<ButtonHandlers> Target;
  std::string Handler;
  int Argument = 0;

  void VisitFields(FieldVisitor& f) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  Ref<Button> bound_;
  int listener_ = -1;
};

}  // namespace wf
