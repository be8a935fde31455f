#include "platform/input/input_web.h"

#ifdef __EMSCRIPTEN__
#include <cmath>
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/input/input_system.h"

namespace wf::web {
namespace {

constexpr double kStandardGravity = 9.80665;  // m/s² per g

struct MotionState {
  bool listening = false;
  bool fresh = false;
  Vec3 device;  // m/s², device axes
  int events = 0;
};
MotionState g_motion;

EM_BOOL OnMotion(int, const EmscriptenDeviceMotionEvent* e, void*) {
  // Emscripten 3.1.6 never fills supportedFields; a missing reading arrives as NaN.
  if (!std::isfinite(e->accelerationIncludingGravityX) || !std::isfinite(e->accelerationIncludingGravityY) ||
      !std::isfinite(e->accelerationIncludingGravityZ))
    return 0;
  g_motion.device = {float(e->accelerationIncludingGravityX), float(e->accelerationIncludingGravityY),
                     float(e->accelerationIncludingGravityZ)};
  g_motion.fresh = true;
  ++g_motion.events;
  return 0;
}

}  // namespace

// Degrees the content is turned from the device's natural orientation (0, 90, 180, 270).
// The JavaScript inside EM_JS is not C++: the formatter would break its operators.
// clang-format off
EM_JS(int, wf_screen_orientation_angle, (), {
  if (typeof screen !== 'undefined' && screen.orientation && typeof screen.orientation.angle === 'number')
    return screen.orientation.angle;
  if (typeof window.orientation === 'number') return window.orientation;
  return 0;
});

EM_JS(int, wf_has_device_motion, (), { return typeof DeviceMotionEvent !== 'undefined' ? 1 : 0; });
// clang-format on

bool MotionAvailable() { return wf_has_device_motion() != 0; }

void ListenMotion(bool on) {
  if (on == g_motion.listening) return;
  emscripten_set_devicemotion_callback(nullptr, 0, on ? OnMotion : nullptr);
  g_motion.listening = on;
  g_motion.fresh = false;
}

bool TakeMotion(Vec3& g) {
  if (!g_motion.fresh) return false;
  g_motion.fresh = false;
  // Device axes to screen axes: the content is turned by the orientation angle
  // counter-clockwise, so a device vector turns by the same angle.
  const double a = wf_screen_orientation_angle() * 3.14159265358979323846 / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const Vec3& d = g_motion.device;
  g = Vec3{float(d.x * c - d.y * s), float(d.x * s + d.y * c), d.z} / float(kStandardGravity);
  return true;
}

int MotionEventCount() { return g_motion.events; }

}  // namespace wf::web

// The page's switch for the tilt sensor: a page that had to ask the player for motion access
// (iOS) turns it on once granted; the game's tilt control does the same through the input
// system. 1 enables, 0 disables; returns 0 when there is no accelerometer.
extern "C" EMSCRIPTEN_KEEPALIVE int wf_web_enable_accelerometer(int on) {
  wf::InputSystem* input = wf::InputSystem::Current();
  wf::Accelerometer* a = input ? input->accelerometer() : nullptr;
  if (!a) return 0;
  if (on)
    input->EnableDevice(*a);
  else
    input->DisableDevice(*a);
  return 1;
}

#endif  // __EMSCRIPTEN__
