// Constants shared by the game.
#pragma once

namespace wf {

struct C {
  /// Metres per second to miles per hour.
  static constexpr float MPHMult = 2.2369363f;
  /// Metres per second to kilometres per hour.
  static constexpr float KPHMult = 3.6f;
  /// Preference key of the chosen camera preset.
  static constexpr const char* CameraIndex = "CameraIndex";
};

}  // namespace wf
