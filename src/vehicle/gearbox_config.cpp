/*
 * Builds the overall ratio table that the transmission indexes by gear + 1, and names the gearbox
 * settings for a field visitor.
 */
#include "vehicle/gearbox_config.h"

#include "platform/scene/fields.h"

namespace wf {

// The table is a copy, so later ratio changes need a rebuild. GearsRatio {3, 2}, MainRatio 4 and
// ReversGearRatio 3 give {-12, 0, 12, 8}.
std::vector<float> GearboxConfig::BuildAllGearsRatio() const {
  std::vector<float> all;
  all.reserve(GearsRatio.size() + 2);
  all.push_back(-(ReversGearRatio * MainRatio));
  all.push_back(0.0f);
  for (float r : GearsRatio) all.push_back(r * MainRatio);
  return all;
}

void GearboxConfig::VisitFields(FieldVisitor& f) {
  f("ChangeUpGearTime", ChangeUpGearTime);
  f("ChangeDownGearTime", ChangeDownGearTime);
  f("AutomaticGearBox", AutomaticGearBox);
  f("MaxForwardSlipToBlockChangeGear", MaxForwardSlipToBlockChangeGear);
  f("GearsRatio", GearsRatio);
  f("MainRatio", MainRatio);
  f("ReversGearRatio", ReversGearRatio);
}

}  // namespace wf
