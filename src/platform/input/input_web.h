// The browser's device motion as the accelerometer device's reading (SDL's sensor backend is
// a dummy in the browser). Only the input system uses this, and only in the web build.
#pragma once

#include "platform/math/vec.h"

namespace wf::web {

/// The browser has device motion events (every mobile browser; desktop ones too, silent).
bool MotionAvailable();
/// Starts or stops listening to "devicemotion" on the window. Idempotent.
void ListenMotion(bool on);
/// The newest reading since the last call: acceleration including gravity in units of
/// gravity, in screen axes (x right, y up the screen, z out of it), already turned by the
/// screen's orientation angle. False when no event arrived since the last call.
bool TakeMotion(Vec3& g);
/// Readings received since the start (for diagnostics on the page).
int MotionEventCount();

}  // namespace wf::web
