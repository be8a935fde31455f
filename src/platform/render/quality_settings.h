// Rendering quality levels (switchable at run time) and the application's target frame rate.
// Both are per engine.
#pragma once

#include <string>
#include <vector>

namespace wf {

struct QualityLevel {
  std::string name;
  int shadowResolution = 2048;   ///< texels per side of the sun's shadow map; 0 = no shadows
  float shadowDistance = 80.0f;  ///< metres from the camera the shadow map covers
  int pcfRadius = 1;             ///< shadow filter: (2r+1)^2 taps
  int maxLightsPerObject = 16;   ///< point and spot lights per draw, at most 32
  float lodBias = 1.0f;
  bool softParticles = true;
  float particleScale = 1.0f;  ///< share of each effect's particles emitted (and kept at once)
};

class QualitySettings {
 public:
  static const std::vector<std::string>& Names();
  static int GetQualityLevel();
  /// Switches level (clamped into the list); takes effect from the next frame.
  static void SetQualityLevel(int index);
  static const QualityLevel& Current();
  static int LevelCount();
  /// Replaces the list (project settings); keeps the current index when still valid.
  static void SetLevels(std::vector<QualityLevel> levels, int current);
  /// The level a player starts with before choosing one: on a phone the one made for its
  /// fill rate and battery ("Medium"), elsewhere the current one.
  static int DefaultLevel(bool phone);
};

class Application {
 public:
  /// Frames per second the desktop loop aims at; -1 = as fast as vsync (or unlimited).
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
};

}  // namespace wf
