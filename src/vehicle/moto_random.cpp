#include "vehicle/moto_random.h"

#include <algorithm>

#include "platform/math/mathf.h"
#include "platform/physics/physics_types.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "vehicle/bike_balance.h"
#include "vehicle/car_controller.h"

namespace wf {

void MotoRandom::VisitFields(FieldVisitor& f) {
  f("steerInterval", steerInterval);
  f("steerIntervalTolerance", steerIntervalTolerance);
  f("steerChangeRate", steerChangeRate);
  f("steerStraightRandom", steerStraightRandom);
  f("throttleInterval", throttleInterval);
  f("throttleIntervalTolerance", throttleIntervalTolerance);
  f("throttleChangeRate", throttleChangeRate);
  f("throttleForwardRandom", throttleForwardRandom);
}

void MotoRandom::OnEnable() {
  m_vehicle = GetComponent<CarController>();
  bike_ = GetComponent<BikeBalance>();
  if (CarController* car = m_vehicle.Get()) car->SetCarControl(this);
}

float MotoRandom::Acceleration() const { return std::max(m_targetThrottle, 0.0f); }

float MotoRandom::BrakeReverse() const {
  // A negative throttle holds the brake-and-reverse pedal: the automatic gearbox brakes the car
  // to a stop, then reverses.
  return m_targetBrake > 0.0f ? m_targetBrake : std::max(-m_targetThrottle, 0.0f);
}

void MotoRandom::ChooseThrottle(float now) {
  Random& rng = engine().Rand();
  CarController* car = m_vehicle.Get();
  const float speedInHour = car ? car->SpeedInHour() : 0.0f;
  float forwardChance = throttleForwardRandom;
  // Standing still after a forward decision: make backing out more likely (stuck at a wall).
  if (speedInHour < 0.1f && m_targetBrake < 0.001f && m_targetThrottle >= 0.0f) forwardChance *= 0.4f;
  if (forwardChance > rng.Value()) {
    m_targetThrottle = rng.Value();
    m_targetBrake = 0.0f;
  } else if (speedInHour < 0.5f) {
    m_targetBrake = 0.0f;
    m_targetThrottle = -rng.Value();
  } else {
    m_targetThrottle = 0.0f;
    m_targetBrake = rng.Value();
  }
  m_nextThrottleTime =
      now + throttleInterval + rng.Range(-throttleIntervalTolerance, throttleIntervalTolerance);
}

void MotoRandom::Update() {
  const Time& time = engine().GetTime();
  const float now = time.Now();
  Random& rng = engine().Rand();

  if (now > m_nextSteerTime) {
    m_targetSteer = rng.Value() < steerStraightRandom ? 0.0f : rng.Range(-1.0f, 1.0f);
    m_nextSteerTime = now + steerInterval + rng.Range(-steerIntervalTolerance, steerIntervalTolerance);
  }
  if (now > m_nextThrottleTime) ChooseThrottle(now);

  const float step = steerChangeRate * time.DeltaTime();
  currentSteer_ = mathf::MoveTowards(currentSteer_, m_targetSteer, step);

  // When another source drives the car (a player took over), nudge the car directly as a
  // bare test driver would; the car's physics step recomputes both values from its source.
  // A bike steers its front wheel itself from a steering input, overwriting any angle written
  // on the car, so it is handed the driver's steering instead.
  CarController* car = m_vehicle.Get();
  if (car && car->CarControl() != this) {
    if (BikeBalance* bike = bike_.Get(); bike && bike->IsActiveAndEnabled())
      bike->SetSteerInput(currentSteer_);
    else
      car->CurrentSteerAngle = mathf::MoveTowards(car->CurrentSteerAngle, m_targetSteer, step);
    car->CurrentAcceleration = 1.0f;
  }
}

void MotoRandom::OnCollisionEnter(const Collision& collision) {
  if (!Enabled() || collision.ContactCount() == 0) return;
  const float d = Vec3::Dot(transform().Forward(), collision.GetContact(0).normal);
  if (d > 0.8f || d < -0.8f) m_nextThrottleTime -= throttleInterval * 0.5f;
  if (d > -0.4f && d < 0.4f) m_nextSteerTime -= steerInterval * 0.5f;
}

}  // namespace wf
