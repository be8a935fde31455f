/*
 * Answers the questions on-screen controls share: which car to follow, whether it rolls forwards,
 * the angle between two screen directions and which pointer holds a control. PressingTouch picks a
 * pointer once at the press, and HeldPointerPosition is then asked with that id until it gives
 * nullopt, which means released.
 */
#include "input/on_screen_steering.h"

#include <cmath>

#include "platform/input/input_device.h"
#include "platform/input/input_system.h"
#include "platform/math/mathf.h"
#include "platform/scene/engine.h"
#include "platform/ui/event_system.h"
#include "vehicle/car_controller.h"
#include "vehicle/player_car.h"

namespace wf {

CarController* ResolveSteeringCar(const Ref<CarController>& preferred) {
  if (preferred) return preferred.Get();
  Engine* engine = Engine::Current();
  return engine ? PlayerCarOf(*engine) : nullptr;
}

bool IsRollingForwards(const CarController* car) {
  return car && car->CurrentSpeed() > 1.0f && std::fabs(car->VelocityAngle()) < 90.0f;
}

float SignedScreenAngle(float fromX, float fromY, float toX, float toY) {
  // atan2 of cross and dot keeps the sign and needs no unit vectors: from (1, 0) to (0, 1) cross
  // is 1 and dot 0, giving 90; the other way round gives -90.
  const float cross = fromX * toY - fromY * toX;
  const float dot = fromX * toX + fromY * toY;
  if (cross == 0.0f && dot == 0.0f) return 0.0f;
  return std::atan2(cross, dot) * kRad2Deg;
}

std::optional<int> PressingTouch(const PointerEventData& e, bool first, std::optional<int> current) {
  InputSystem* input = InputSystem::Current();
  if (e.pointerId == kMousePointerId)
    if (const Mouse* mouse = input ? input->mouse() : nullptr; mouse && mouse->leftButton().IsPressed())
      return kMousePointerId;
  const Touchscreen* screen = input ? input->touchscreen() : nullptr;
  if (!screen) return current;
  if (e.pointerId != kMousePointerId)
    if (const Touch* own = screen->FindTouch(e.pointerId); own && own->beganThisFrame) return own->touchId;
  // Reached when the event does not settle the pointer itself. If touches 4 and 7, listed in that
  // order, both began this frame, `first` gives 4; otherwise 7 wins by overwriting it.
  std::optional<int> found;
  for (const Touch* t : screen->touches()) {
    if (!t->beganThisFrame) continue;
    found = t->touchId;
    if (first) break;
  }
  return found ? found : current;
}

std::optional<Vec2> HeldPointerPosition(const std::optional<int>& pointer) {
  InputSystem* input = InputSystem::Current();
  if (!pointer || !input) return std::nullopt;
  if (*pointer == kMousePointerId) {
    const Mouse* mouse = input->mouse();
    if (mouse && mouse->leftButton().IsPressed()) return mouse->position();
    return std::nullopt;
  }
  const Touchscreen* screen = input->touchscreen();
  const Touch* t = screen ? screen->FindTouch(*pointer) : nullptr;
  if (t && t->IsInProgress()) return t->position;
  return std::nullopt;
}

}  // namespace wf
