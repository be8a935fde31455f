// Anti-lock brakes for one wheel. The foot brake may ask for more torque than the tyre can
// turn into grip; past that point the wheel stops turning, the tyre slides with the little
// grip a locked tyre has, and a locked steered wheel no longer steers. The anti-lock keeps the
// brake torque just under what the tyre's peak grip can take at its present load, and when the
// wheel still slips past the peak (a bump, cornering at the same time, a load that fell since
// the last step) it backs off further and builds up again once the wheel turns freely.
#pragma once

namespace wf {

/// What the anti-lock reads of its wheel this step.
struct AntiLockWheel {
  /// Torque the pedal asks for, N·m.
  float requestedTorque = 0.0f;
  /// Speed of the ground under the wheel along its rolling direction, m/s (size).
  float roadSpeed = 0.0f;
  bool grounded = false;
  /// Load on the tyre, N.
  float load = 0.0f;
  /// Peak friction coefficient of the tyre on this surface (curve peak × surface stiffness).
  float peakFriction = 0.0f;
  /// Slip ratio at the peak (positive).
  float peakSlip = 0.0f;
  /// Signed longitudinal slip of the last contact (negative while braking).
  float slip = 0.0f;
  float radius = 0.0f;
};

class AntiLock {
 public:
  /// Below this road speed (m/s) the brake acts unmodulated, so the vehicle comes to a stop
  /// and stays there.
  static constexpr float kMinSpeed = 2.0f;
  /// Share of the tyre's peak braking torque the brake may reach while the wheel rolls.
  static constexpr float kPeakShare = 0.97f;
  /// Smallest share the backing off goes down to.
  static constexpr float kLeastShare = 0.3f;
  /// How fast the share builds up again, per second, and how much one slipping step cuts it.
  static constexpr float kRecoverRate = 3.0f;
  static constexpr float kBackOff = 0.7f;

  /// Brake torque (N·m) to hand to the wheel this step, at most the requested one.
  float Modulate(const AntiLockWheel& wheel, float dt);
  /// Share of the peak braking torque allowed now, kLeastShare..1.
  float Share() const { return share_; }
  void Reset() { share_ = 1.0f; }

 private:
  float share_ = 1.0f;
};

}  // namespace wf
