// Surface records: how grippy a surface is, which tyre sound it makes and which particles a
// wheel throws on it. Records are authored inside the component that holds them and are
// compared by identity (address), never by value: two records with equal fields are
// different surfaces.
#pragma once

#include <string>

#include "platform/scene/fields.h"

namespace wf {

class ParticleSystem;

struct GroundConfig {
  /// Label for the author; no behaviour.
  std::string Caption;
  /// Audio event path of the tyre sound on this surface.
  std::string Event;
  /// Particles a wheel throws while rolling without slip.
  Ref<ParticleSystem> IdleParticles;
  /// Particles a wheel throws while slipping.
  Ref<ParticleSystem> SlipParticles;
  /// Particle amounts scale with the wheel's temperature.
  bool TemperatureDependent = false;
  /// Amounts of the rolling particles scale with the vehicle's speed.
  bool SpeedDependent = false;
  /// Stiffness written into both friction curves of a wheel on this surface.
  float WheelStiffness = 1.0f;

  void VisitFields(FieldVisitor& f);
};

}  // namespace wf
