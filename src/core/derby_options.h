// What a run or the showroom asked of the next derby-ready level: kept per engine, set before
// the level loads (by the command line's --derby or the level list's derby choice) and read by
// the derby when the level starts.
#pragma once

namespace wf {

struct DerbyOptions {
  /// Opponents to put in (0 = no derby: the level is played as a plain level).
  int opponents = 0;
  /// The opponents' skill, 0..1; each driver varies round it.
  float skill = 0.5f;
  /// Let a driver drive the player's car too (headless runs without an input script).
  bool autopilotPlayer = false;
};

}  // namespace wf
