// Shared pieces of the on-screen steering elements (wheel and tilt): which car's drift they
// follow, and when that drift counts.
#pragma once

#include <optional>

#include "platform/math/vec.h"
#include "platform/scene/ref.h"

namespace wf {

class CarController;
struct PointerEventData;

/// `preferred` when set; otherwise the game controller's player car; otherwise nullptr.
CarController* ResolveSteeringCar(const Ref<CarController>& preferred);

/// The car moves faster than 1 m/s and its velocity points less than 90° from its heading.
bool IsRollingForwards(const CarController* car);

/// Signed angle in degrees from `from` to `to` in the screen plane, counter-clockwise
/// positive, in -180..180; 0 when either vector is zero.
float SignedScreenAngle(float fromX, float fromY, float toX, float toY);

/// The pointer whose press an on-screen control received, to follow until it lifts: a
/// finger's touch id, or kMousePointerId for the mouse (on-screen controls work with a mouse
/// too: a desktop in the phone rig, a desktop browser). The event's own pointer when it is a
/// finger that went down this frame, so two fingers landing together on two controls are
/// each followed by the control they touched; the mouse when the event is the mouse's and
/// its left button is down. Otherwise, of the touches that began this frame the first
/// (`first`) or the last; `current` when no touch began or there is no touchscreen.
std::optional<int> PressingTouch(const PointerEventData& e, bool first, std::optional<int> current);

/// Where the pointer PressingTouch gave is while it is still down (a finger in progress, the
/// mouse with its left button held); nullopt once it lifted or its device is gone.
std::optional<Vec2> HeldPointerPosition(const std::optional<int>& pointer);

}  // namespace wf
