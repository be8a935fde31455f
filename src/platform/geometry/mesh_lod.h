// Cheaper versions of generated meshes for things seen from far away: the same shape and
// material slots with fewer segments around rounded edges, wheels and cylinders.
#pragma once

#include "platform/geometry/mesh_generators.h"

namespace wf::meshgen {

/// The description with its curves cut to a few segments (parts included); false when
/// nothing in it gets cheaper (boxes, planes, already coarse shapes).
bool CoarseDesc(const MeshDesc& desc, MeshDesc& out);

/// The description of what casts the shape's shadow: rounded boxes as inscribed boxes, wheels as
/// solid eight-sided cylinders of their size in the tyre's slot (covering the rim's shadow
/// too), other curves as in CoarseDesc. Edges and facets of that size are under a
/// shadow-map texel. False when nothing in it gets cheaper.
bool ShadowDesc(const MeshDesc& desc, MeshDesc& out);

}  // namespace wf::meshgen
