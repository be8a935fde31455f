// The player's settings, kept as integer preferences and applied at once: quality level,
// frame-rate cap, vertical sync, full screen and window size (desktops), master, engine and
// effects volume, speed units, camera preset, the phone's touch layout and tilt sensitivity,
// and gamepad rumble.
#pragma once

#include <vector>

#include "core/measurement_system.h"

namespace wf {

class Engine;
class PrefsStore;

struct PlayerSettings {
  // Preference keys.
  static constexpr const char* kQuality = "Quality";
  static constexpr const char* kMaxFps = "MaxFps";
  static constexpr const char* kVsync = "VSync";
  static constexpr const char* kFullScreen = "FullScreen";
  static constexpr const char* kWidth = "ResolutionWidth";
  static constexpr const char* kHeight = "ResolutionHeight";
  static constexpr const char* kMasterVolume = "MasterVolume";
  static constexpr const char* kEngineVolume = "EngineVolume";
  static constexpr const char* kEffectsVolume = "EffectsVolume";
  static constexpr const char* kUnits = "Units";
  static constexpr const char* kTouchLayout = "TouchLayout";
  static constexpr const char* kTiltSensitivity = "TiltSensitivity";
  static constexpr const char* kRumble = "Rumble";

  /// Frame-rate caps offered; 0 is no cap.
  static const std::vector<int>& FpsCaps();

  int quality = 0;
  int maxFps = 60;
  bool vsync = true;
  bool fullScreen = false;
  int width = 1280, height = 720;
  int masterVolume = 100;   ///< percent
  int engineVolume = 100;   ///< percent
  int effectsVolume = 100;  ///< percent
  MeasurementSystem units = KM;
  int camera = 0;
  int touchLayout = 0;        ///< 0 wheel, 1 tilt, 2 buttons (the phone rig's layouts in order)
  int tiltSensitivity = 100;  ///< percent: 200 steers fully at half the tilt
  bool rumble = true;

  /// The stored settings; values out of range fall back to their defaults (a file from
  /// another version, edited by hand).
  static PlayerSettings Load(Engine& engine);
  void Save(PrefsStore& prefs) const;
  /// Applies what differs from `before` (everything when it is nullptr) to the engine and
  /// to the live camera, touch controls and tilt steering.
  void Apply(Engine& engine, const PlayerSettings* before = nullptr) const;
  bool operator==(const PlayerSettings&) const = default;
};

}  // namespace wf
