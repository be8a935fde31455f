// The input subsystem: the engine's devices and actions, updated once per frame before
// anything else. Its BeginFrame pumps SDL's events (it owns the pump for the whole program;
// other platform modules see raw events through sdl_event_hook.h), turns them into device
// state, plays the input script if one is loaded, and lets the actions raise their
// notifications. SDL_QUIT asks the engine to quit. Works headless, without a window.
//
// Game code reaches it as InputSystem::Current() (nullptr when the engine has none) and
// reads devices through it:
//   if (auto* kb = input->keyboard(); kb && kb->WasPressedThisFrame("f2")) ...
//   if (Gamepad* pad = input->lastUsedGamepad()) ...
//   for (const Touch* t : screen->touches()) if (t->beganThisFrame) ...
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/input/input_context.h"
#include "platform/input/input_script.h"
#include "platform/input/pointer_space.h"
#include "platform/scene/engine.h"

namespace wf {

struct InputSystemOptions {
  /// Desktops have a keyboard and a mouse from the start (SDL cannot list them). Without,
  /// one appears with its first event (a keyboard plugged into a phone).
  bool keyboard = true;
  bool mouse = true;
  /// Read SDL's events and devices. Off, only scripts, virtual controls and direct writes
  /// drive the devices (SDL is not even initialised).
  bool useSdl = true;
  /// Screen size in pixels until a window reports its own.
  Vec2 screenSize{1280, 720};
};

class InputSystem : public Subsystem {
 public:
  explicit InputSystem(Engine& engine, InputSystemOptions options = {});
  ~InputSystem() override;

  /// The current engine's input system; nullptr when there is none.
  static InputSystem* Current();

  InputContext& context() { return context_; }

  // Devices; nullptr when absent (the presence tests).
  Keyboard* keyboard() const { return context_.keyboard(); }
  Mouse* mouse() const { return context_.mouse(); }
  Touchscreen* touchscreen() const { return context_.touchscreen(); }
  Accelerometer* accelerometer() const { return context_.accelerometer(); }
  Gamepad* lastUsedGamepad() const { return context_.lastUsedGamepad(); }
  std::vector<Gamepad*> gamepads() const { return context_.gamepads(); }
  /// Sensors deliver values only while enabled (the hardware sensor is opened then).
  void EnableDevice(InputDevice& device) { context_.EnableDevice(device); }
  void DisableDevice(InputDevice& device) { context_.DisableDevice(device); }

  /// Loads a script to play from the current game time on (event times count from the
  /// frame after loading). Returns an empty string on success, else what is wrong.
  std::string LoadScript(const std::string& path);
  std::string LoadScriptText(std::string_view text);
  bool scriptFinished() const { return !script_ || script_->finished(); }

  /// Plays input from elsewhere (a recorded session): while set, it is called in every input
  /// update instead of the script, and SDL's events only quit and resize (a player's keys,
  /// pads and touches do not reach the devices). An empty function ends it.
  void SetFeed(std::function<void(InputContext&)> feed) { feed_ = std::move(feed); }
  bool hasFeed() const { return static_cast<bool>(feed_); }

  /// On-screen controls: writes `value` into the control at `path` of the shared virtual
  /// device of its layout ("<Gamepad>/leftStick/x", "<Keyboard>/w"); the bindings see it at
  /// the next input update like the real device. Returns false (and logs once per path) when
  /// the path names no such control.
  bool WriteVirtualControl(std::string_view path, float value);

  /// Screen size in drawing-buffer pixels (touch and pointer positions are in it, origin
  /// bottom left), whatever the display's pixel ratio.
  Vec2 screenSize() const { return screenSize_; }
  void SetScreenSize(Vec2 size) { screenSize_ = size; }
  /// Adds a player's own game-controller mappings (the SDL text format, one controller a
  /// line) before any controller is opened. Returns how many were added; -1, with one
  /// warning naming the file, when it cannot be read. A file that does not exist adds none.
  int LoadControllerMappings(const std::string& path);

  /// Whether SDL's event, controller and sensor subsystems came up.
  bool sdlAvailable() const { return sdlReady_; }

  void BeginFrame() override;

 private:
  struct Sdl;
  void PumpSdl();

  Engine& engine_;
  InputSystemOptions options_;
  InputContext context_;
  std::unique_ptr<InputScript> script_;
  std::function<void(InputContext&)> feed_;
  double scriptStart_ = 0.0;
  Vec2 screenSize_;
  PointerSpace pointerSpace_;
  bool sdlReady_ = false;
  std::unique_ptr<Sdl> sdl_;
  std::vector<std::string> badPaths_;
};

}  // namespace wf
