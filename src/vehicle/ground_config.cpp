/*
 * Pairs each field of a surface record with its text key, so that a visitor can reach the record's
 * own members.
 */
#include "vehicle/ground_config.h"

#include "platform/render/particle_system.h"

namespace wf {

void GroundConfig::VisitFields(FieldVisitor& f) {
  f("Caption", Caption);
  f("Event", Event);
  f("IdleParticles", IdleParticles);
  f("SlipParticles", SlipParticles);
  f("TemperatureDependent", TemperatureDependent);
  f("SpeedDependent", SpeedDependent);
  f("WheelStiffness", WheelStiffness);
}

}  // namespace wf
