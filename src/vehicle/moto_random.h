// A test driver on a car's root object: it picks random steering targets at random intervals
// (sooner after a side hit) and random throttle, brake or reverse decisions (sooner after a
// hit from the front or back), and drives the car with them as its control source, so a car
// with this component really drives around at random.
#pragma once

#include "platform/scene/component.h"
#include "vehicle/i_car_control.h"

namespace wf {

class BikeBalance;
class CarController;

class MotoRandom : public Component, public ICarControl {
 public:
  // Authored.
  /// Mean seconds between steering targets, and their random spread either way.
  float steerInterval = 2.0f;
  float steerIntervalTolerance = 1.0f;
  /// Steering change per second towards the target (control units, -1..1).
  float steerChangeRate = 1.0f;
  /// Chance of a straight-ahead target.
  float steerStraightRandom = 0.4f;
  /// Mean seconds between throttle decisions, and their random spread either way.
  float throttleInterval = 5.0f;
  float throttleIntervalTolerance = 2.0f;
  /// Kept for authored data; the pedals jump to their targets.
  float throttleChangeRate = 3.0f;
  /// Chance of a forward throttle decision.
  float throttleForwardRandom = 0.8f;

  // State.
  /// Steering target, -1..1.
  float m_targetSteer = 0.0f;
  /// Game time (s) of the next steering choice.
  float m_nextSteerTime = 0.0f;
  /// Throttle target: 0..1 forwards, negative for reversing.
  float m_targetThrottle = 0.0f;
  /// Brake target, 0..1.
  float m_targetBrake = 0.0f;
  /// Game time (s) of the next throttle decision.
  float m_nextThrottleTime = 0.0f;

  CarController* Vehicle() const { return m_vehicle.Get(); }
  /// The steering handed to the car, moving towards m_targetSteer at steerChangeRate.
  float CurrentSteer() const { return currentSteer_; }

  // ICarControl.
  float Acceleration() const override;
  float BrakeReverse() const override;
  float Horizontal() const override { return currentSteer_; }
  bool HandBrake() const override { return false; }

  void VisitFields(FieldVisitor& f) override;
  void OnEnable() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;

 private:
  void ChooseThrottle(float now);

  Ref<CarController> m_vehicle;
  Ref<BikeBalance> bike_;  ///< set on a two-wheeler, which steers through its balance
  float currentSteer_ = 0.0f;
};

}  // namespace wf
