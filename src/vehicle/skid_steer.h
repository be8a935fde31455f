// Skid steering, as on tracks: what the steering asks of the two sides. A tracked machine turns
// by running one side slower than the other; at full lock on the move the inner side stands and
// the machine pivots about it, and from rest the sides run against each other so it turns about
// its middle. How fast it may slew is limited by its steering drive, so a tight turn taken at
// speed slows the machine down to where that rate gives the turn.
#pragma once

namespace wf {

struct SkidTurn {
  /// Yaw rate to drive the body at, rad/s (positive: nose to the right).
  float yawRate = 0.0f;
  /// Fastest the middle of the machine may travel in this turn, m/s (huge when straight).
  float maxSpeed = 0.0f;
};

/// The turn for a steering share `steer` (-1..1, right positive) while travelling at
/// `alongSpeed` m/s along the nose (negative backing), for a machine that slews at
/// `turnRate` rad/s at most and whose tightest turn on the move has a radius of `minRadius`
/// metres (to its middle). The turn's radius is minRadius / |steer|: it turns at the speed
/// over that radius, at least at |steer| × turnRate (so it turns from rest), at most at
/// turnRate. `backing` reverses the sense of the turn, as one slowed side does when the machine
/// backs: steering right swings the tail to the right.
SkidTurn SkidTurnFor(float steer, float alongSpeed, float turnRate, float minRadius, bool backing);

/// Share (-1..1) of the steering torque that brings the difference of the sides' tread speeds
/// (`sideSpeedDifference`, left minus right, m/s) to what yaws the body at `wanted.yawRate`
/// for a gauge of `gauge` metres between the sides' middles, the body now yawing at
/// `yawRate`: the tracks slip, so a body turning slower than wanted asks the sides for more
/// difference, up to 1.6 times what the quickest turn needs and never against the turn asked
/// for; that cap keeps a side that breaks loose from spinning up.
float SkidDifferenceShare(const SkidTurn& wanted, float yawRate, float sideSpeedDifference, float gauge,
                          float turnRate);

/// Share (0..1) of the engine's drive a machine keeps at `speed` m/s (its size) in a turn
/// allowing `maxSpeed`: full up to a margin below it, none from it on.
float SkidDriveShare(float speed, float maxSpeed);

/// Share (0..1) of the steering torque put on every drive wheel's brake to hold the machine
/// back when it goes faster than the turn allows: full half a metre per second over.
float SkidSlowingShare(float speed, float maxSpeed);

/// Share (-1..1) of the steering torque, on every wheel alike, that holds a machine pivoting
/// with neither pedal where it is, for the body's speed along its nose `alongSpeed` (m/s):
/// the sides slip unequally and would walk it off; full half a metre per second off.
float SkidHoldShare(float alongSpeed);

}  // namespace wf
