#include "platform/geometry/mesh_lod.h"

#include <algorithm>
#include <cmath>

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

bool ShadowDesc(const MeshDesc& desc, MeshDesc& out) {
  bool cheaper = CoarseDesc(desc, out);
  out.parts = desc.parts;
  const std::string& g = desc.generator;
  if (g == "roundedBox") {
    // Inscribed: its corners touch the rounded ones, so no face of it stands out of the
    // surface to shadow that surface itself.
    const float r = mathf::Clamp(desc.radius, 0.0f, std::min({desc.size.x, desc.size.y, desc.size.z}) * 0.5f);
    out.generator = "box";
    out.size = desc.size - Vec3::One() * (2.0f * r * (1.0f - 1.0f / std::sqrt(3.0f)));
    cheaper = true;
  } else if (g == "wheel") {
    out.generator = "cylinder";
    out.height = desc.width;
    out.segments = 8;
    if (out.axis.empty()) out.axis = "x";  // a wheel's default axle
    cheaper = true;
  }
  for (size_t i = 0; i < desc.parts.size(); ++i) {
    MeshDesc part;
    if (ShadowDesc(desc.parts[i], part)) {
      out.parts[i] = std::move(part);
      cheaper = true;
    }
  }
  return cheaper;
}

}  // namespace wf::meshgen
