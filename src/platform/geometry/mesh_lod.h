// Cheaper versions of generated meshes for things seen from far away: the same shape and
// material slots with fewer segments around rounded edges, wheels and cylinders.
#pragma once

#include "platform/geometry/mesh_generators.h"

namespace wf::meshgen {

/// The description with its curves cut to a few segments (parts included); false when
/// nothing in it gets cheaper (boxes, planes, already coarse shapes).
bool CoarseDesc(const MeshDesc& desc, MeshDesc& out);

}  // namespace wf::meshgen
