#include "platform/geometry/mesh_lod.h"

#include <algorithm>

namespace wf::meshgen {
namespace {

// Lowers `value` (0 stands for `def`) to `coarse`; true when that is fewer.
bool Lower(int& value, int def, int coarse) {
  const int now = value > 0 ? value : def;
  if (now <= coarse) return false;
  value = coarse;
  return true;
}

}  // namespace

bool CoarseDesc(const MeshDesc& desc, MeshDesc& out) {
  out = desc;
  bool cheaper = false;
  const std::string& g = desc.generator;
  // Defaults as the generators take them when no count is given.
  if (g == "roundedBox")
    cheaper = Lower(out.segments, 4, 1);
  else if (g == "cylinder")
    cheaper = Lower(out.segments, 24, 8);
  else if (g == "sphere") {
    const bool fewerSegments = Lower(out.segments, 24, 8);  // both lowered, whatever the first did
    cheaper = Lower(out.rings, 16, 6) || fewerSegments;
  } else if (g == "capsule")
    cheaper = Lower(out.segments, 16, 8);
  else if (g == "wheel")
    cheaper = Lower(out.segments, 32, 10);
  else if (g == "loft" || g == "extrude")
    cheaper = Lower(out.subdivisions, 1, 1);
  for (size_t i = 0; i < desc.parts.size(); ++i) {
    MeshDesc part;
    if (CoarseDesc(desc.parts[i], part)) {
      out.parts[i] = std::move(part);
      cheaper = true;
    }
  }
  return cheaper;
}

}  // namespace wf::meshgen
