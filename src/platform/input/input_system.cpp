// SDL behind the input system: events become device state here and nowhere else.
#include "platform/input/input_system.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "platform/input/input_web.h"
#include "platform/log/assert.h"
#include "platform/log/log.h"
#include "platform/os/sdl_event_hook.h"

namespace wf {

namespace {

// A control every device of its layout has (the SDL tables name only those); a miss is a bug.
InputControl* LayoutControl(InputDevice& device, const char* name) {
  InputControl* c = device.TryGetControl(name);
  WF_ASSERT(c != nullptr, "the {0} has no control \"{1}\"", DeviceLayoutName(device.kind()), name);
  // The pointer goes back to the caller even when the check above failed, so callers test it
  // before writing.
  return c;
}

// The constructor and the destructor pass this same set: SDL counts the starts of each subsystem,
// and the quit has to match the start.
constexpr Uint32 kSdlFlags = SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_SENSOR;
/// Stick readings shorter than this are noise of a resting stick and read as 0.
constexpr float kStickDeadZone = 0.08f;

// Scancodes stand for key positions, not for the letters printed on them, so "w" is the same place
// on a French keyboard. Runs of consecutive scancodes index a table (SDL_SCANCODE_C is two past A,
// giving "c"); the rest go through the switch. Returns nullptr for a key without a name here, and
// the caller drops the event.
const char* KeyName(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    static const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    return letters[s - SDL_SCANCODE_A];
  }
  // SDL numbers 0 after 9, so the table covers 1 to 9 and the switch below handles 0. The keypad
  // digits follow the same order.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) {
    static const char* digits[] = {"digit1", "digit2", "digit3", "digit4", "digit5",
                                   "digit6", "digit7", "digit8", "digit9"};
    return digits[s - SDL_SCANCODE_1];
  }
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) {
    static const char* f[] = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"};
    return f[s - SDL_SCANCODE_F1];
  }
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) {
    static const char* n[] = {"numpad1", "numpad2", "numpad3", "numpad4", "numpad5",
                              "numpad6", "numpad7", "numpad8", "numpad9"};
    return n[s - SDL_SCANCODE_KP_1];
  }
  switch (s) {
    case SDL_SCANCODE_0:
      return "digit0";
    case SDL_SCANCODE_KP_0:
      return "numpad0";
    case SDL_SCANCODE_SPACE:
      return "space";
    case SDL_SCANCODE_RETURN:
      return "enter";
    case SDL_SCANCODE_ESCAPE:
      return "escape";
    case SDL_SCANCODE_AC_BACK:
      return "escape";  // a phone's back button
    case SDL_SCANCODE_TAB:
      return "tab";
    case SDL_SCANCODE_BACKSPACE:
      return "backspace";
    case SDL_SCANCODE_GRAVE:
      return "backquote";
    case SDL_SCANCODE_APOSTROPHE:
      return "quote";
    case SDL_SCANCODE_SEMICOLON:
      return "semicolon";
    case SDL_SCANCODE_COMMA:
      return "comma";
    case SDL_SCANCODE_PERIOD:
      return "period";
    case SDL_SCANCODE_SLASH:
      return "slash";
    case SDL_SCANCODE_BACKSLASH:
      return "backslash";
    case SDL_SCANCODE_LEFTBRACKET:
      return "leftBracket";
    case SDL_SCANCODE_RIGHTBRACKET:
      return "rightBracket";
    case SDL_SCANCODE_MINUS:
      return "minus";
    case SDL_SCANCODE_EQUALS:
      return "equals";
    case SDL_SCANCODE_UP:
      return "upArrow";
    case SDL_SCANCODE_DOWN:
      return "downArrow";
    case SDL_SCANCODE_LEFT:
      return "leftArrow";
    case SDL_SCANCODE_RIGHT:
      return "rightArrow";
    case SDL_SCANCODE_LSHIFT:
      return "leftShift";
    case SDL_SCANCODE_RSHIFT:
      return "rightShift";
    case SDL_SCANCODE_LCTRL:
      return "leftCtrl";
    case SDL_SCANCODE_RCTRL:
      return "rightCtrl";
    case SDL_SCANCODE_LALT:
      return "leftAlt";
    case SDL_SCANCODE_RALT:
      return "rightAlt";
    case SDL_SCANCODE_LGUI:
      return "leftMeta";
    case SDL_SCANCODE_RGUI:
      return "rightMeta";
    case SDL_SCANCODE_APPLICATION:
      return "contextMenu";
    case SDL_SCANCODE_CAPSLOCK:
      return "capsLock";
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return "numLock";
    case SDL_SCANCODE_SCROLLLOCK:
      return "scrollLock";
    case SDL_SCANCODE_PRINTSCREEN:
      return "printScreen";
    case SDL_SCANCODE_PAUSE:
      return "pause";
    case SDL_SCANCODE_INSERT:
      return "insert";
    case SDL_SCANCODE_DELETE:
      return "delete";
    case SDL_SCANCODE_HOME:
      return "home";
    case SDL_SCANCODE_END:
      return "end";
    case SDL_SCANCODE_PAGEUP:
      return "pageUp";
    case SDL_SCANCODE_PAGEDOWN:
      return "pageDown";
    case SDL_SCANCODE_KP_PLUS:
      return "numpadPlus";
    case SDL_SCANCODE_KP_MINUS:
      return "numpadMinus";
    case SDL_SCANCODE_KP_MULTIPLY:
      return "numpadMultiply";
    case SDL_SCANCODE_KP_DIVIDE:
      return "numpadDivide";
    case SDL_SCANCODE_KP_ENTER:
      return "numpadEnter";
    case SDL_SCANCODE_KP_PERIOD:
      return "numpadPeriod";
    case SDL_SCANCODE_KP_EQUALS:
      return "numpadEquals";
    default:
      return nullptr;
  }
}

// Names go by place on the pad, not by the printed letter: SDL's A is the bottom button, hence
// "buttonSouth". Other buttons give nullptr and their events are dropped.
const char* ButtonName(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return "buttonSouth";
    case SDL_CONTROLLER_BUTTON_B:
      return "buttonEast";
    case SDL_CONTROLLER_BUTTON_X:
      return "buttonWest";
    case SDL_CONTROLLER_BUTTON_Y:
      return "buttonNorth";
    case SDL_CONTROLLER_BUTTON_BACK:
      return "select";
    case SDL_CONTROLLER_BUTTON_START:
      return "start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return "leftStickPress";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return "rightStickPress";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return "leftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return "rightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return "dpad/up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return "dpad/down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return "dpad/left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return "dpad/right";
    default:
      return nullptr;
  }
}

// The range is lopsided: 32767 gives exactly 1, but -32768 gives about -1.00003, which the max
// brings back to -1.
float AxisValue(Sint16 v) { return std::max(-1.0f, float(v) / 32767.0f); }

bool IsMobilePlatform() {
  const std::string p = SDL_GetPlatform();
  return p == "Android" || p == "iOS";
}

}  // namespace

// Ties SDL handles to the devices they feed. The handles are opened and closed by this system; the
// device pointers are borrowed from context_, which owns the devices.
struct InputSystem::Sdl {
  struct Pad {
    SDL_GameController* controller = nullptr;
    Gamepad* device = nullptr;
    // Last reading of each axis, before the dead zone. SDL reports one axis per event, while the
    // dead zone of a stick needs both.
    float raw[SDL_CONTROLLER_AXIS_MAX] = {};
  };
  // Keyed by instance id, which the removal, axis and button events carry. The "added" events
  // carry a device index instead, which can shift as devices come and go.
  std::unordered_map<SDL_JoystickID, Pad> pads;
  /// Steering wheels SDL has no controller mapping for, read as plain joysticks.
  struct Wheel {
    SDL_Joystick* joystick = nullptr;
    Gamepad* device = nullptr;
    /// Pedal readings when first seen: pedals rest at one end of their axis, which end
    /// depends on the wheel.
    float pedalRest[2] = {0, 0};
    // Index 0 is joystick axis 1 and index 1 is axis 2. False until that pedal's first motion
    // event, which settles pedalRest.
    bool pedalSeen[2] = {false, false};
  };
  std::unordered_map<SDL_JoystickID, Wheel> wheels;
  std::unordered_map<SDL_TouchID, Touchscreen*> screens;
  struct Sensor {
    // The instance id, not the index: SDL_SensorOpen wants an index, so PumpSdl looks it up again
    // at the time of opening.
    SDL_SensorID id;
    // Null while the sensor is closed.
    SDL_Sensor* open = nullptr;
    Accelerometer* device = nullptr;
  };
  std::vector<Sensor> sensors;
  /// The browser's device motion (web build), fed like an SDL sensor.
  Accelerometer* webMotion = nullptr;
};

// SDL comes first because a mobile platform changes the keyboard and mouse options that the last
// two lines act on. If SDL does not start, sdl_ stays null, the frame update skips the event pump,
// and the default devices are still added.
InputSystem::InputSystem(Engine& engine, InputSystemOptions options)
    : engine_(engine), options_(options), screenSize_(options.screenSize) {
  if (options_.useSdl) {
    if (SDL_InitSubSystem(kSdlFlags) == 0) {
      sdlReady_ = true;
      sdl_ = std::make_unique<Sdl>();
      // A phone starts without these two devices. If a hardware key or mouse event does arrive,
      // PumpSdl adds the device at that moment.
      if (IsMobilePlatform()) options_.keyboard = options_.mouse = false;
      for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
        auto& d = static_cast<Accelerometer&>(
            context_.AddDevice(DeviceKind::Accelerometer,
                               SDL_SensorGetDeviceName(i) ? SDL_SensorGetDeviceName(i) : "Accelerometer"));
        // Recorded but not opened; PumpSdl opens it once its device is enabled.
        sdl_->sensors.push_back({SDL_SensorGetDeviceInstanceID(i), nullptr, &d});
      }
      for (int i = 0; i < SDL_GetNumTouchDevices(); ++i) {
        const SDL_TouchID id = SDL_GetTouchDevice(i);
        if (SDL_GetTouchDeviceType(id) != SDL_TOUCH_DEVICE_DIRECT) continue;  // touchpads are mice
        sdl_->screens[id] =
            static_cast<Touchscreen*>(&context_.AddDevice(DeviceKind::Touchscreen, "Touchscreen"));
      }
#ifdef __EMSCRIPTEN__
      if (sdl_->sensors.empty() && web::MotionAvailable()) {
        sdl_->webMotion =
            static_cast<Accelerometer*>(&context_.AddDevice(DeviceKind::Accelerometer, "Accelerometer"));
        // Listened to from the start: some browsers never start a sensor for a listener
        // added later. Readings reach the device only while it is enabled.
        web::ListenMotion(true);
      }
#endif
      // Controllers already plugged in arrive as "device added" events in the first update.
    } else {
      log::Warning("[Input] SDL input is unavailable ({0}); only scripts and on-screen controls drive input",
                   SDL_GetError());
    }
  }
  if (options_.keyboard) context_.AddDevice(DeviceKind::Keyboard, "Keyboard");
  if (options_.mouse) context_.AddDevice(DeviceKind::Mouse, "Mouse");
}

// Handles have to be closed while their subsystems still run, so SDL_QuitSubSystem comes last.
InputSystem::~InputSystem() {
  if (sdl_) {
#ifdef __EMSCRIPTEN__
    if (sdl_->webMotion) web::ListenMotion(false);
#endif
    for (auto& [id, pad] : sdl_->pads) SDL_GameControllerClose(pad.controller);
    for (auto& [id, wheel] : sdl_->wheels) SDL_JoystickClose(wheel.joystick);
    for (auto& s : sdl_->sensors) {
      if (s.open) SDL_SensorClose(s.open);
    }
    sdl_.reset();
  }
  if (sdlReady_) SDL_QuitSubSystem(kSdlFlags);
}

// Gives nullptr when no engine is current.
InputSystem* InputSystem::Current() {
  Engine* e = Engine::Current();
  return e ? e->Get<InputSystem>() : nullptr;
}

// Returns the number of mappings SDL added, 0 when SDL is off or there is no such file, and -1
// when the file cannot be read. A missing file is not logged, so the mappings are optional.
int InputSystem::LoadControllerMappings(const std::string& path) {
  if (!sdlReady_) return 0;
  std::error_code ec;
  // The error_code form makes a file system error count as "no such file" instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return 0;
  const int added = SDL_GameControllerAddMappingsFromFile(path.c_str());
  if (added < 0) {
    log::Warning("[Input] The controller mappings in {0} cannot be read: {1}", path, SDL_GetError());
    return -1;
  }
  log::Info("[Input] {0} controller mappings added from {1}", added, path);
  return added;
}

// Returns an empty string on success, otherwise the problem. The script is built to the side and
// swapped in only after it has loaded, so a failed load leaves the running script and its start
// time alone.
std::string InputSystem::LoadScript(const std::string& path) {
  auto script = std::make_unique<InputScript>();
  std::string error;
  if (!script->Load(path, &error)) return error;
  script_ = std::move(script);
  // Event times count from the moment of loading: loaded at timeline 12.0, an event with "t" 0.5
  // is due at 12.5.
  scriptStart_ = engine_.GetTime().TimelineD();
  return {};
}

std::string InputSystem::LoadScriptText(std::string_view text) {
  auto script = std::make_unique<InputScript>();
  std::string error;
  if (!script->Parse(text, &error)) return "input script: " + error;
  script_ = std::move(script);
  scriptStart_ = engine_.GetTime().TimelineD();
  return {};
}

// Returns true once the value has been queued for a button or axis of the virtual device, false
// when the path does not name one.
bool InputSystem::WriteVirtualControl(std::string_view path, float value) {
  ControlPath p;
  InputControl* control = nullptr;
  if (ControlPath::Parse(path, p, nullptr) && !p.control.empty()) {
    control = context_.VirtualDevice(p.kind).TryGetControl(p.control);
    // A vector control takes its value from its children, so "<Gamepad>/leftStick" is refused like
    // an unknown name.
    if (control && !control->children().empty()) control = nullptr;
  }
  if (!control) {
    // An on-screen control may send the same path frame after frame, so a bad path is remembered
    // and logged once.
    if (std::find(badPaths_.begin(), badPaths_.end(), path) == badPaths_.end()) {
      badPaths_.emplace_back(path);
      log::Warning("[Input] On-screen control path \"{0}\" names no button or axis", path);
    }
    return false;
  }
  context_.QueueWrite(*control, value);
  return true;
}

// Writes to devices happen between BeginUpdate and EndUpdate. SDL events go first, then either the
// feed or the script; with a feed set, the script does not play. Device times use TimeD, while the
// script runs on the timeline measured from scriptStart_.
void InputSystem::BeginFrame() {
  const double now = engine_.GetTime().TimeD();
  context_.BeginUpdate(now);
  // Pumped even when a feed is set, because quit requests and window size changes still have to be
  // handled.
  if (sdl_) PumpSdl();
  if (feed_)
    feed_(context_);
  else if (script_)
    script_->Play(context_, engine_.GetTime().TimelineD() - scriptStart_);
  context_.EndUpdate();
}

// First brings the sensors in line with their devices' enabled state, then drains the SDL queue,
// so a frame sees the events that have arrived by then. Hardware devices that are not there yet
// are added when their first event needs them.
void InputSystem::PumpSdl() {
  Sdl& s = *sdl_;
  // Sensors are open only while their device is enabled (they cost battery).
  for (auto& sensor : s.sensors) {
    const bool want = sensor.device->connected() && sensor.device->enabled();
    if (want && !sensor.open) {
      // Looks for the index that currently belongs to the stored id. If none matches, the handle
      // stays null and the next frame tries again.
      for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceInstanceID(i) == sensor.id) sensor.open = SDL_SensorOpen(i);
      }
    } else if (!want && sensor.open) {
      SDL_SensorClose(sensor.open);
      // Cleared so that enabling the device again reopens the sensor and the destructor does not
      // close it a second time.
      sensor.open = nullptr;
    }
  }
#ifdef __EMSCRIPTEN__
  if (Accelerometer* m = s.webMotion; m && m->connected() && m->enabled()) {
    Vec3 g;
    if (web::TakeMotion(g)) context_.SetAcceleration(*m, g);
  }
#endif

  // Pointer positions are turned from window coordinates into drawing-buffer pixels with the
  // sizes of the window the event belongs to, read afresh for each event: a rotation or a
  // change of the pixel ratio can come between two events of one update.
  auto spaceOf = [&](Uint32 windowId) {
    // Besides returning the sizes, this stores them in pointerSpace_ and screenSize_.
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
      int width = 0, height = 0, pw = 0, ph = 0;
      SDL_GetWindowSize(w, &width, &height);
      // On a dense display the two sizes differ: a window of 800x600 units may have 1600x1200
      // pixels, so one unit spans two pixels.
      if (SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL)
        SDL_GL_GetDrawableSize(w, &pw, &ph);
      else
        SDL_GetWindowSizeInPixels(w, &pw, &ph);
      if (width > 0 && height > 0) {
        pointerSpace_.window = {float(width), float(height)};
        // Without a usable pixel size the window size serves for both, a ratio of 1.
        pointerSpace_.pixels = pw > 0 && ph > 0 ? Vec2{float(pw), float(ph)} : pointerSpace_.window;
        screenSize_ = pointerSpace_.pixels;
        return pointerSpace_;
      }
    }
    // No window to ask (an event without one, or no window at all): the last window's sizes
    // while the screen size is still its own, else the screen size as both.
    if (pointerSpace_.pixels == screenSize_ && pointerSpace_.window.x > 0) return pointerSpace_;
    return PointerSpace{screenSize_, screenSize_};
  };
  auto keyboard = [&]() -> Keyboard& {
    // Hardware keys are kept off a virtual keyboard, so a virtual one does not count as found
    // here. The mouse below follows the same rule.
    if (Keyboard* k = context_.keyboard(); k && !k->isVirtual()) return *k;
    return static_cast<Keyboard&>(context_.AddDevice(DeviceKind::Keyboard, "Keyboard"));
  };
  auto mouse = [&]() -> Mouse& {
    if (Mouse* m = context_.mouse(); m && !m->isVirtual()) return *m;
    return static_cast<Mouse&>(context_.AddDevice(DeviceKind::Mouse, "Mouse"));
  };

  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    // The hook sees each polled event first, also when a feed is set.
    DispatchSdlEvent(ev);
    switch (ev.type) {
      case SDL_QUIT:
        engine_.RequestQuit();
        break;
      case SDL_WINDOWEVENT:
        // Called for its side effect: the screen size follows a resize even if no pointer event
        // comes after it.
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) spaceOf(ev.window.windowID);
        break;
      default:
        break;
    }
    if (feed_) continue;  // the fed input stands alone
    switch (ev.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // While a key is held, SDL repeats the key-down event; the control already reads 1, so
        // repeats carry nothing new.
        if (ev.key.repeat) break;
        const char* name = KeyName(ev.key.keysym.scancode);
        if (!name) break;
        if (InputControl* key = LayoutControl(keyboard(), name))
          context_.Write(*key, ev.type == SDL_KEYDOWN ? 1.0f : 0.0f);
        break;
      }
      case SDL_MOUSEMOTION: {
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;  // touches are the touchscreen's
        const PointerSpace space = spaceOf(ev.motion.windowID);
        // The movement comes from SDL's own relative values, not from the difference of two
        // positions: in relative mouse mode the pointer can stay put while the mouse keeps moving.
        context_.MoveMouse(mouse(), space.MousePosition({float(ev.motion.x), float(ev.motion.y)}),
                           space.MouseMotion({float(ev.motion.xrel), float(ev.motion.yrel)}));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // SDL can also turn touches into mouse events; without this test a tap would click the
        // mouse as well as touch the screen.
        if (ev.button.which == SDL_TOUCH_MOUSEID) break;
        const char* name = ev.button.button == SDL_BUTTON_LEFT     ? "leftButton"
                           : ev.button.button == SDL_BUTTON_RIGHT  ? "rightButton"
                           : ev.button.button == SDL_BUTTON_MIDDLE ? "middleButton"
                                                                   : nullptr;
        // Extra buttons, such as the side buttons, have no control and are ignored.
        if (!name) break;
        Mouse& m = mouse();
        const Vec2 pos = spaceOf(ev.button.windowID).MousePosition({float(ev.button.x), float(ev.button.y)});
        // The pointer is brought to the place of the click before the button is written, so code
        // reacting to the button reads the right position. The zero movement keeps this correction
        // out of the mouse delta.
        if (!(pos == m.position())) context_.MoveMouse(m, pos, {});
        if (InputControl* button = LayoutControl(m, name))
          context_.Write(*button, ev.type == SDL_MOUSEBUTTONDOWN ? 1.0f : 0.0f);
        break;
      }
      case SDL_MOUSEWHEEL:
        if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
        // The precise values keep fractions of a step: a smooth wheel may report 0.25, where the
        // whole-number fields would still be 0.
        context_.ScrollMouse(mouse(), {ev.wheel.preciseX, ev.wheel.preciseY});
        break;
      case SDL_CONTROLLERDEVICEADDED: {
        // In this event "which" is a device index; in the removal event below it is an instance
        // id.
        SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which);
        if (!c) {
          log::Warning("[Input] A game controller could not be opened: {0}", SDL_GetError());
          break;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        if (s.pads.count(id)) {  // announced twice (plugged before init and seen again)
          // Opening an open controller again raises SDL's count on the same handle, so this close
          // undoes just the extra open.
          SDL_GameControllerClose(c);
          break;
        }
        const char* name = SDL_GameControllerName(c);
        auto& pad = static_cast<Gamepad&>(context_.AddDevice(DeviceKind::Gamepad, name ? name : "Gamepad"));
        // A wheel that has a controller mapping comes in here, not through the joystick events,
        // and is marked as a wheel too.
        pad.isWheel = SDL_JoystickGetType(SDL_GameControllerGetJoystick(c)) == SDL_JOYSTICK_TYPE_WHEEL;
        if (SDL_GameControllerHasRumble(c)) {
          pad.rumbleSink = [c](const Gamepad::RumbleRequest& r) {
            // Strengths scale to SDL's 16-bit range, 0.5 becoming 32767. SDL returns 0 on success,
            // so the sink returns true when the request was accepted.
            return SDL_GameControllerRumble(c, Uint16(r.low * 65535.0f), Uint16(r.high * 65535.0f),
                                            Uint32(r.milliseconds)) == 0;
          };
        }
        s.pads[id] = Sdl::Pad{c, &pad, {}};
        log::Info("[Input] Gamepad connected: {0}", pad.displayName());
        break;
      }
      case SDL_JOYDEVICEADDED: {
        // Game controllers arrive as controllers too; only an unmapped wheel is read here.
        const int index = ev.jdevice.which;
        if (SDL_IsGameController(index) || SDL_JoystickGetDeviceType(index) != SDL_JOYSTICK_TYPE_WHEEL) break;
        SDL_Joystick* j = SDL_JoystickOpen(index);
        if (!j) break;
        const SDL_JoystickID id = SDL_JoystickInstanceID(j);
        // As with controllers, a second announcement only raises the open count, which this close
        // takes back.
        if (s.wheels.count(id)) {
          SDL_JoystickClose(j);
          break;
        }
        const char* name = SDL_JoystickName(j);
        auto& pad = static_cast<Gamepad&>(context_.AddDevice(DeviceKind::Gamepad, name ? name : "Wheel"));
        pad.isWheel = true;
        if (SDL_JoystickHasRumble(j)) {
          pad.rumbleSink = [j](const Gamepad::RumbleRequest& r) {
            return SDL_JoystickRumble(j, Uint16(r.low * 65535.0f), Uint16(r.high * 65535.0f),
                                      Uint32(r.milliseconds)) == 0;
          };
        }
        Sdl::Wheel w;
        w.joystick = j;
        w.device = &pad;
        s.wheels[id] = w;
        log::Info("[Input] Steering wheel connected: {0}", pad.displayName());
        break;
      }
      case SDL_JOYDEVICEREMOVED: {
        auto it = s.wheels.find(ev.jdevice.which);
        // SDL sends this event for mapped controllers too. They are not in wheels, and their own
        // removal event handles them.
        if (it == s.wheels.end()) break;
        log::Info("[Input] Steering wheel disconnected: {0}", it->second.device->displayName());
        context_.RemoveDevice(*it->second.device);
        SDL_JoystickClose(it->second.joystick);
        // Erased last, because the lines above still read the device and the handle through the
        // iterator.
        s.wheels.erase(it);
        break;
      }
      case SDL_JOYAXISMOTION: {
        // An unmapped wheel: the wheel steers like the left stick, the first two pedals are
        // the accelerator and the brake, read from where they rested.
        auto it = s.wheels.find(ev.jaxis.which);
        // Mapped controllers send joystick events as well; passing over ids that are not in wheels
        // keeps their input from being handled twice.
        if (it == s.wheels.end()) break;
        Sdl::Wheel& w = it->second;
        const float v = AxisValue(ev.jaxis.value);
        if (ev.jaxis.axis == 0) {
          if (InputControl* x = LayoutControl(*w.device, "leftStick/x"))
            context_.Write(*x, std::fabs(v) < kStickDeadZone ? 0.0f : v);
        } else if (ev.jaxis.axis == 1 || ev.jaxis.axis == 2) {
          // Axis 1 becomes pedal 0, the accelerator on "rightTrigger"; axis 2 becomes pedal 1, the
          // brake on "leftTrigger".
          const int p = ev.jaxis.axis - 1;
          if (!w.pedalSeen[p]) {
            w.pedalSeen[p] = true;
            // The first reading is snapped to the nearer end of the axis: 0.9 gives a rest of 1,
            // -0.7 gives -1.
            w.pedalRest[p] = v < 0.0f ? -1.0f : 1.0f;
          }
          // Full travel from -1 to 1 is a distance of 2, hence the half. With rest at 1, a reading
          // of 0 gives 0.5 and -1 gives 1; with rest at -1, a reading of 0.5 gives 0.75.
          const float pressed = std::clamp(std::fabs(v - w.pedalRest[p]) * 0.5f, 0.0f, 1.0f);
          if (InputControl* pedal = LayoutControl(*w.device, p == 0 ? "rightTrigger" : "leftTrigger"))
            context_.Write(*pedal, pressed);
        }
        break;
      }
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP: {
        auto it = s.wheels.find(ev.jbutton.which);
        // Indexed by the joystick's raw button number, so button 4 is "leftShoulder". Numbers past
        // the end of the table are ignored by the test below.
        static const char* kWheelButtons[] = {"buttonSouth",    "buttonEast",     "buttonWest", "buttonNorth",
                                              "leftShoulder",   "rightShoulder",  "select",     "start",
                                              "leftStickPress", "rightStickPress"};
        if (it == s.wheels.end() || ev.jbutton.button >= std::size(kWheelButtons)) break;
        if (InputControl* b = LayoutControl(*it->second.device, kWheelButtons[ev.jbutton.button]))
          context_.Write(*b, ev.type == SDL_JOYBUTTONDOWN ? 1.0f : 0.0f);
        break;
      }
      case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = s.pads.find(ev.cdevice.which);
        if (it == s.pads.end()) break;
        log::Info("[Input] Gamepad disconnected: {0}", it->second.device->displayName());
        context_.RemoveDevice(*it->second.device);
        SDL_GameControllerClose(it->second.controller);
        s.pads.erase(it);
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        auto it = s.pads.find(ev.caxis.which);
        // The axis number indexes raw, so it is checked against the array's size first.
        if (it == s.pads.end() || ev.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) break;
        Sdl::Pad& pad = it->second;
        // Stored before stick runs, which reads both axes of the stick from raw.
        pad.raw[ev.caxis.axis] = AxisValue(ev.caxis.value);
        auto stick = [&](int ax, int ay, const char* name) {
          // Radial dead zone; stick y is up (SDL's is down).
          float x = pad.raw[ax], y = -pad.raw[ay];
          // Measured on the length, not per axis: (0.05, 0.05) has length 0.071 and reads as rest,
          // while (0.06, 0.06) has length 0.085 and passes unchanged, though either part alone is
          // below the limit.
          if (std::sqrt(x * x + y * y) < kStickDeadZone) x = y = 0.0f;
          InputControl* v = LayoutControl(*pad.device, name);
          InputControl* cx = v ? v->Child("x") : nullptr;
          InputControl* cy = v ? v->Child("y") : nullptr;
          WF_ASSERT(!v || (cx && cy), "the stick \"{0}\" has no x or y", name);
          if (cx && cy) {
            // Both parts are written although one axis moved, since that move can take the other
            // across the dead zone: with x at 0.05 reading 0, y rising to 0.2 makes x read 0.05.
            context_.Write(*cx, x);
            context_.Write(*cy, y);
          }
        };
        switch (ev.caxis.axis) {
          case SDL_CONTROLLER_AXIS_LEFTX:
          case SDL_CONTROLLER_AXIS_LEFTY:
            stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, "leftStick");
            break;
          case SDL_CONTROLLER_AXIS_RIGHTX:
          case SDL_CONTROLLER_AXIS_RIGHTY:
            stick(SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, "rightStick");
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            // A trigger rests at 0 and reaches 1; the max keeps a negative reading from going
            // below rest. The stick dead zone does not apply here.
            if (InputControl* t = LayoutControl(*pad.device, "leftTrigger"))
              context_.Write(*t, std::max(0.0f, pad.raw[ev.caxis.axis]));
            break;
          case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            if (InputControl* t = LayoutControl(*pad.device, "rightTrigger"))
              context_.Write(*t, std::max(0.0f, pad.raw[ev.caxis.axis]));
            break;
          default:
            break;
        }
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        auto it = s.pads.find(ev.cbutton.which);
        const char* name = ButtonName(ev.cbutton.button);
        if (it == s.pads.end() || !name) break;
        if (InputControl* b = LayoutControl(*it->second.device, name))
          context_.Write(*b, ev.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // A reference into the map: an unknown touch id inserts a null entry, and the device added
        // below is stored in it for later events. A disconnected screen is replaced in the same
        // way.
        Touchscreen*& screen = s.screens[ev.tfinger.touchId];
        if (!screen || !screen->connected()) {
          screen = static_cast<Touchscreen*>(&context_.AddDevice(DeviceKind::Touchscreen, "Touchscreen"));
        }
        // SDL gives finger positions as fractions of the window, not in window units like the
        // mouse: x 0.5 on a drawing buffer 1080 pixels wide is pixel 540.
        const Vec2 pos = spaceOf(ev.tfinger.windowID).FingerPosition({ev.tfinger.x, ev.tfinger.y});
        const TouchPhase phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                                 : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                           : TouchPhase::Moved;
        context_.TouchEvent(*screen, int64_t(ev.tfinger.fingerId), phase, pos);
        break;
      }
      case SDL_SENSORUPDATE: {
        for (auto& sensor : s.sensors) {
          if (sensor.id != ev.sensor.which) continue;
          const float* d = ev.sensor.data;
          // SDL reports metres per second squared; dividing by standard gravity, 9.80665, turns a
          // reading of 9.80665 into 1.
          context_.SetAcceleration(*sensor.device, Vec3{d[0], d[1], d[2]} / SDL_STANDARD_GRAVITY);
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace wf
