// An opponent in a demolition derby, on a car's root object as its control source. It picks a
// car to hunt (near, in front of it, already hurt), drives at its doors or its tail, backs out
// when it is stuck against something, runs for a while from its nearest hunter after a hit once
// it is badly damaged (but fights a last duel to the end),
// and turns back before it leaves the arena floor. `skill` (0..1) sets how quickly it changes
// its mind, how far ahead it aims and how steadily it steers.
#pragma once

#include "platform/math/vec.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"
#include "session/derby_rules.h"
#include "vehicle/i_car_control.h"

namespace wf {

class CarController;
class DerbyMatch;

class DerbyDriver : public Component, public ICarControl {
 public:
  enum class Mode { Hunt, BackOut, Flee, TurnBack };

  // Authored.
  /// 0 = a beginner, 1 = an expert.
  float skill = 0.5f;
  /// Damage (0..1) beyond which the driver runs from its hunters.
  float fleeDamage = 0.75f;

  /// The match that feeds the driver the other cars; set by the match when it spawns the car.
  void Join(DerbyMatch& match);

  Mode CurrentMode() const { return mode_; }
  /// The car being hunted (or run from), or nullptr.
  CarController* Target() const { return target_.Get(); }
  CarController* Vehicle() const { return car_.Get(); }

  // ICarControl.
  float Acceleration() const override { return throttle_; }
  float BrakeReverse() const override { return brakeReverse_; }
  float Horizontal() const override { return steer_; }
  bool HandBrake() const override { return false; }

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  void ChooseTarget(float now);
  void Hunt(const DerbyCarPose& self, float now);
  void Flee(const DerbyCarPose& self);

  Ref<CarController> car_;
  Ref<DerbyMatch> match_;
  Ref<CarController> target_;
  Mode mode_ = Mode::Hunt;
  float throttle_ = 0, brakeReverse_ = 0, steer_ = 0;
  float nextTargetTime_ = 0;
  float stillSince_ = -1;  ///< game time the car stopped while pushing, or -1
  float backOutUntil_ = 0;
  float wobblePhase_ = 0;
  bool duel_ = false;  ///< only one other car is left
};

}  // namespace wf
