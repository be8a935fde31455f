// One surface record for a whole object (a road, a ramp, a prop).
#pragma once

#include "vehicle/ground_entity.h"

namespace wf {

class ObjectGroundEntity : public IGroundEntity {
 public:
  wf::GroundConfig GroundConfig;

  const wf::GroundConfig* GetGroundConfig(const Vec3& position) const override { return &GroundConfig; }
  void VisitFields(FieldVisitor& f) override;
};

}  // namespace wf
