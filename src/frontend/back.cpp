#include "frontend/back.h"

#include "platform/input/input_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/scene_manager.h"

namespace wf {

namespace {
/// Game speed while the showroom loads.
constexpr float kLeavingTimeScale = 0.1f;

const ButtonHandler kBackHandlers[] = {
    {"back", [](ButtonHandlers& h, int) { static_cast<Back&>(h).back(); }},
};
}  // namespace

bool ReturnToShowroom(Engine& engine) {
  engine.GetTime().SetTimeScale(kLeavingTimeScale);
  return engine.Scenes().LoadScene(0, LoadSceneMode::Single);
}

std::span<const ButtonHandler> Back::Handlers() const { return kBackHandlers; }

void Back::VisitFields(FieldVisitor& f) { f("panel", panel); }

void Back::back() { Leave(); }

void Back::CheckEscape() {
  InputSystem* input = InputSystem::Current();
  Keyboard* keyboard = input ? input->keyboard() : nullptr;
  if (!keyboard) return;
  if (keyboard->WasPressedThisFrame("escape") || keyboard->IsPressed("escape") ||
      keyboard->WasReleasedThisFrame("escape")) {
    if (panel) panel->SetActive(true);
    Leave();
  }
}

void Back::Leave() {
  // The key is seen up to three times a frame and for as long as it is held: the showroom is
  // asked for once, not once per sighting (each request would load it again).
  if (leaving_) return;
  leaving_ = ReturnToShowroom(engine());
}

}  // namespace wf
