#include "session/derby_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/math/random.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "session/derby_match.h"
#include "session/derby_rules.h"
#include "vehicle/car_controller.h"

namespace wf {
namespace {

DerbyCarPose PoseOf(const CarController& car) {
  DerbyCarPose p;
  p.position = car.transform().Position();
  p.forward = car.transform().Forward();
  if (const RigidBody* rb = car.RB()) p.velocity = rb->Velocity();
  return p;
}

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

/// Seconds a badly hurt driver runs after a hit before it fights again.
constexpr float kFleeSeconds = 6.0f;

}  // namespace

void DerbyDriver::VisitFields(FieldVisitor& f) {
  f("skill", skill);
  f("fleeDamage", fleeDamage);
}

void DerbyDriver::Join(DerbyMatch& match) { match_ = &match; }

void DerbyDriver::OnEnable() {
  car_ = GetComponent<CarController>();
  if (CarController* car = car_.Get()) car->SetCarControl(this);
  wobblePhase_ = engine().Rand().Range(0.0f, 6.28f);
}

void DerbyDriver::OnDisable() { throttle_ = brakeReverse_ = steer_ = 0; }

void DerbyDriver::ChooseTarget(float now) {
  DerbyMatch* match = match_.Get();
  CarController* self = car_.Get();
  target_ = nullptr;
  if (!match || !self) return;
  const DerbyCarPose me = PoseOf(*self);
  Random& rng = engine().Rand();
  float best = std::numeric_limits<float>::max();
  for (const DerbyEntrant& e : match->Entrants()) {
    CarController* other = e.car.Get();
    if (!other || other == self || !e.Driving()) continue;
    const DerbyCarPose them = PoseOf(*other);
    // Near, ahead of the nose, already hurt: cheap to reach and close to finishing. A weaker
    // driver's judgement is noisier.
    const float distance = Vec3::Distance(me.position, them.position);
    const float turn = std::fabs(BearingTo(me, them.position)) / 180.0f;
    const float score = distance + 25.0f * turn - 15.0f * e.damage + rng.Range(0.0f, 30.0f * (1.0f - skill));
    if (score < best) {
      best = score;
      target_ = other;
    }
  }
  nextTargetTime_ = now + Lerp(4.0f, 1.5f, skill) + rng.Range(0.0f, 1.0f);
}

void DerbyDriver::Hunt(const DerbyCarPose& self, float now) {
  CarController* target = target_.Get();
  if (!target) {
    // Nothing to hunt: circle the middle.
    steer_ = SteerTowards(self, match_->ArenaCentre, 35.0f);
    throttle_ = 0.5f;
    return;
  }
  const DerbyCarPose them = PoseOf(*target);
  const float distance = Vec3::Distance(self.position, them.position);
  const float speed = std::max(5.0f, self.velocity.Magnitude());
  const float lead = std::min(1.5f, skill * distance / speed);
  // In a last duel two cars that both go for a door only chase each other round in a circle:
  // then it is straight at the other car.
  const Vec3 aim = duel_ ? them.position + them.velocity * lead : DerbyAimPoint(self, them, lead);
  const float bearing = BearingTo(self, aim);
  // A less skilled driver sways round its line.
  const float wobble = (1.0f - skill) * 0.35f * std::sin(now * 1.3f + wobblePhase_);
  steer_ = std::clamp(bearing / 35.0f + wobble, -1.0f, 1.0f);
  const float aggression = Lerp(0.75f, 1.0f, skill);
  throttle_ = std::fabs(bearing) < 60.0f ? aggression : 0.55f;
  brakeReverse_ = 0;
}

void DerbyDriver::Flee(const DerbyCarPose& self) {
  DerbyMatch* match = match_.Get();
  CarController* chaser = nullptr;
  float nearest = std::numeric_limits<float>::max();
  for (const DerbyEntrant& e : match->Entrants()) {
    CarController* other = e.car.Get();
    if (!other || other == car_.Get() || !e.Driving()) continue;
    const float d = Vec3::Distance(self.position, other->transform().Position());
    if (d < nearest) nearest = d, chaser = other;
  }
  target_ = chaser;
  if (!chaser) return;
  // Away from the chaser, bent towards the middle so the run never ends at the wall.
  Vec3 away = self.position - chaser->transform().Position();
  away.y = 0;
  const float m = away.Magnitude();
  away = m > 1e-3f ? away / m : self.forward;
  Vec3 toCentre = match->ArenaCentre - self.position;
  toCentre.y = 0;
  const float r = toCentre.Magnitude();
  const Vec3 goal =
      self.position + away * 20.0f + toCentre * std::clamp(r / match->SafeRadius, 0.0f, 1.0f) * 0.6f;
  steer_ = SteerTowards(self, goal, 35.0f);
  throttle_ = Lerp(0.7f, 1.0f, skill);
  brakeReverse_ = 0;
}

void DerbyDriver::FixedUpdate() {
  CarController* car = car_.Get();
  DerbyMatch* match = match_.Get();
  if (!car || !match || !match->Running()) {
    throttle_ = steer_ = 0;
    brakeReverse_ = match && match->Over() ? 1.0f : 0.0f;  // parked when it is over
    return;
  }
  const DerbyEntrant* me = match->EntrantOf(car);
  if (!me || !me->Driving()) {
    throttle_ = steer_ = 0;
    brakeReverse_ = 1.0f;
    return;
  }
  const float now = engine().GetTime().Now();
  const DerbyCarPose self = PoseOf(*car);
  const float speed = self.velocity.Magnitude();

  if (now < backOutUntil_) return;  // keep backing out with the steering chosen
  if (mode_ == Mode::BackOut) mode_ = Mode::Hunt;

  // Pushing against something and not moving: back out, wheels turned the other way.
  if (throttle_ > 0.3f && speed < 0.5f) {
    if (stillSince_ < 0) stillSince_ = now;
    if (now - stillSince_ > Lerp(2.0f, 1.0f, skill)) {
      mode_ = Mode::BackOut;
      backOutUntil_ = now + 1.5f;
      stillSince_ = -1;
      throttle_ = 0;
      brakeReverse_ = 1;
      steer_ = steer_ >= 0 ? -1.0f : 1.0f;
      return;
    }
  } else {
    stillSince_ = -1;
  }

  if (MustTurnBack(match->Arena(), self)) {
    mode_ = Mode::TurnBack;
    steer_ = SteerTowards(self, match->ArenaCentre, 30.0f);
    throttle_ = 0.6f;
    brakeReverse_ = 0;
    return;
  }
  // Badly hurt and just hit, it runs for a while, then turns to fight again (a car that only
  // ran would never let the match end); a last duel is fought to the end.
  int driving = 0;
  for (const DerbyEntrant& e : match->Entrants()) driving += e.Driving() ? 1 : 0;
  duel_ = driving <= 2;
  const bool justHit = me->lastHitTime >= 0 && match->Elapsed() - me->lastHitTime < kFleeSeconds;
  if (me->damage >= fleeDamage && justHit && driving > 2) {
    mode_ = Mode::Flee;
    Flee(self);
    return;
  }
  mode_ = Mode::Hunt;
  const DerbyEntrant* prey = target_ ? match->EntrantOf(target_.Get()) : nullptr;
  if (now >= nextTargetTime_ || !prey || !prey->Driving()) ChooseTarget(now);
  Hunt(self, now);
}

}  // namespace wf
