// Shared pieces of the on-screen steering elements (wheel and tilt): which car's drift they
// follow, and when that drift counts.
#pragma once

#include <optional>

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

/// The finger whose press an on-screen control received. The event's own pointer when it is
/// a finger that went down this frame, so two fingers landing together on two controls are
/// each followed by the control they touched. Otherwise (a pointer that is not a finger),
/// of the touches that began this frame the first (`first`) or the last; `current` when no
/// touch began or there is no touchscreen.
std::optional<int> PressingTouch(const PointerEventData& e, bool first, std::optional<int> current);

}  // namespace wf
