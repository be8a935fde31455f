// Crash-test runs: a vehicle on a straight run-up is brought to a speed and hits a wall, a
// pole or the side of a parked vehicle square on; the run measures the impact and the damage
// and writes a JSON report. Headless runs go as fast as the machine allows with fixed steps;
// in a window the run plays in real time so a player can watch it.
#pragma once

#include <string>
#include <vector>

namespace wf {

class Engine;

struct CrashTestOptions {
  enum class Target { Wall, Pole, Car };
  Target target = Target::Wall;
  /// Speed at the end of the run-up, km/h.
  float speedKmh = 50.0f;
  /// Index into the game settings' AvailableVehicles.
  int car = 0;
  /// Which vehicle is parked as the target of Target::Car (index as for `car`).
  int targetCar = 0;
  /// Run with fixed 0.02 s frames as fast as possible (no window needed).
  bool headless = true;
  /// JSON report file; empty writes none.
  std::string reportPath;
  /// PNG written this many seconds after the impact (needs a window); empty for none.
  std::string screenshotPath;
  float screenshotAfter = 1.5f;
  /// Metres of run-up before the target.
  float runUp = 25.0f;
  /// Seconds simulated after the impact.
  float afterImpact = 3.0f;
};

/// Parses "wall", "pole" or "car".
bool ParseCrashTarget(const std::string& name, CrashTestOptions::Target& out);

struct CrashEvent {
  double time = 0;   ///< seconds of game time
  std::string kind;  ///< "impact", "loose", "fell off", "glass broken", "lamp broken", "wheel lost"
  std::string part;  ///< object name ("" for the impact)
  std::string vehicle;
};

struct CrashDamage {
  std::string vehicle;
  /// How much shorter the body became along the direction of travel, metres.
  float crushDepth = 0;
  /// Largest distance any body vertex moved, metres.
  float maxVertexDisplacement = 0;
  std::vector<std::string> partsLoose, partsFallenOff, glassBroken, lampsBroken, wheelsLost;
};

/// How far a crash-test car got, for the check that it stopped at its target. Metres.
struct CrashStopTrack {
  /// Farthest the car's centre got past the target's face along the direction of travel
  /// (for a parked car, past its middle wherever it was pushed); negative while it stayed
  /// short of it.
  float centreBeyondTarget = 0;
  /// Deepest the car's colliders overlapped the target's, and the floor's.
  float deepestIntoTarget = 0, deepestIntoFloor = 0;
  /// Lowest height of the car's centre above the floor's surface.
  float lowestCentreHeight = 0;
};

struct CrashReport {
  bool ok = false;
  std::string error;
  std::string target;
  float speedKmh = 0;
  /// Speed in the step before the first contact with the target, km/h (0: no impact).
  float impactSpeedKmh = 0;
  double impactTime = -1;
  /// Largest deceleration along the direction of travel over one physics step, in g.
  float peakDecelerationG = 0;
  /// The same averaged over 3 steps (0.06 s), closer to what a filtered crash sensor reads.
  float peakDecelerationG3 = 0;
  /// How long the stop took: the run of physics steps, from the first that slows the car by
  /// more than 1 g, in which it keeps slowing by more than that, in seconds and in steps.
  float pulseLength = 0;
  int pulseSteps = 0;
  /// How far the car got, for the check that it stopped at the target.
  CrashStopTrack stop;
  CrashDamage car;
  /// Damage of the parked vehicle (Target::Car only).
  CrashDamage targetCar;
  std::vector<CrashEvent> events;
};

/// Builds the test ground in the engine's active scene, runs the crash and measures it.
CrashReport RunCrashScenario(Engine& engine, const CrashTestOptions& options);
/// Why a car with this track did not stop at its target (it went through the target, deep
/// into it, or into the floor), or "" when it did.
std::string StopAtTargetError(const std::string& target, const CrashStopTrack& track);
/// The report as JSON text.
std::string CrashReportJson(const CrashReport& report);
/// Runs the crash, prints a summary, writes the report: 0 on success, 1 when the run failed.
int RunCrashTest(Engine& engine, const CrashTestOptions& options);

}  // namespace wf
