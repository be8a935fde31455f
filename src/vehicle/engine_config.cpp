/*
 * Passes each engine setting to a field visitor under a label equal to its member name, covering
 * every field the struct declares.
 */
#include "vehicle/engine_config.h"

#include "platform/render/particle_system.h"
#include "platform/scene/fields.h"

namespace wf {

void EngineConfig::VisitFields(FieldVisitor& f) {
  // The label is a separate string, so renaming a member does not rename what visitors see.
  f("MaxMotorTorque", MaxMotorTorque);
  f("MotorTorqueFromRpmCurve", MotorTorqueFromRpmCurve);
  f("MaxRPM", MaxRPM);
  f("MinRPM", MinRPM);
  f("RPMEngineToRPMWheelsFast", RPMEngineToRPMWheelsFast);
  f("RPMEngineToRPMWheelsSlow", RPMEngineToRPMWheelsSlow);
  f("CutOffRPM", CutOffRPM);
  f("TargetCutOffRPM", TargetCutOffRPM);
  f("CutOffTime", CutOffTime);
  f("BackFireParticles", BackFireParticles);
  f("ProbabilityBackfire", ProbabilityBackfire);
  f("EngineBrakeTorque", EngineBrakeTorque);
  f("RPMToNextGear", RPMToNextGear);
  f("RPMToPrevGear", RPMToPrevGear);
}

}  // namespace wf
