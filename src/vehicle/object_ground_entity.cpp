/*
 * Visits the single surface record that this entity returns for every position.
 */
#include "vehicle/object_ground_entity.h"

namespace wf {

void ObjectGroundEntity::VisitFields(FieldVisitor& f) { f("GroundConfig", GroundConfig); }

}  // namespace wf
