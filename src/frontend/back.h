// A back button and the Escape key: both return to the showroom (build scene 0), showing
// `panel` while the showroom loads. The key is looked at every frame, every physics step and
// after every frame's updates, whether it went down, is held or came up.
#pragma once

#include <span>

#include "frontend/button_call.h"
#include "platform/scene/ref.h"

namespace wf {

class Engine;

/// Slows the game while the showroom loads (the showroom sets the speed back to 1) and asks
/// for build scene 0 at the end of the frame; false when the build list has no scene 0.
bool ReturnToShowroom(Engine& engine);

class Back : public ButtonHandlers {
 public:
  // Authored.
  Ref<Object> panel;

  /// Bound to the back button.
  void back();

  std::span<const ButtonHandler> Handlers() const override;
  void VisitFields(FieldVisitor& f) override;
  void Update() override { CheckEscape(); }
  void FixedUpdate() override { CheckEscape(); }
  void LateUpdate() override { CheckEscape(); }

  /// True once the return to the showroom has been asked for.
  bool Leaving() const { return leaving_; }

 private:
  void CheckEscape();
  void Leave();
  bool leaving_ = false;
};

}  // namespace wf
