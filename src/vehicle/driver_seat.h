// The driver's seat of a vehicle: a marker object under its root, placed where the driver's
// eyes are. The seat camera rides there; built-in templates author it and user cars take it
// from their model.
#pragma once

namespace wf {

inline constexpr const char* kDriverSeatName = "DriverSeat";

}  // namespace wf
