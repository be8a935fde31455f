// Debug record of one handled contact point (kept in a ring of the last 20).
#pragma once

#include "platform/math/vec.h"

namespace wf {

struct GizmoData {
  Vec3 ContactPoint;  ///< world space
  Vec3 Normal;        ///< world space
  Vec3 Force;         ///< world space
};

}  // namespace wf
