// What the player input controller asks of a car's light switchboard: the headlamp toggle and
// the turn-signal commands. The car lighting component implements it; the input controller
// finds it on the bound vehicle's object and does nothing when the car has none.
#pragma once

namespace wf {

/// Turn-signal state of a car's lighting; Alarm is the hazard lights (both sides).
enum class TurnsStates { Off = 0, Left = 1, Right = 2, Alarm = 3 };

class ICarLighting {
 public:
  virtual ~ICarLighting() = default;
  /// Toggles the headlamps.
  virtual void SwitchMainLights() = 0;
  /// Switches the turn signals to `state`; the active state again switches them off.
  virtual void TurnsEnable(TurnsStates state) = 0;
};

}  // namespace wf
