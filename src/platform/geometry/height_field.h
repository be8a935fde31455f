// A grid of heights over a rectangle whose corner is its object's position, extending along +x
// and +z: the terrain's, read by physics (the terrain collider) without knowing how the
// terrain is drawn.
#pragma once

#include <vector>

#include "platform/math/vec.h"

namespace wf {

struct HeightFieldView {
  int samplesX = 0;
  int samplesZ = 0;
  /// Heights 0..1 (times size.y), row-major: index = z * samplesX + x.
  const std::vector<float>* heights = nullptr;
  /// Width (x), maximum height (y) and length (z), metres.
  Vec3 size;
};

class HeightFieldSource {
 public:
  /// The current grid; false when there is none worth building from.
  virtual bool HeightField(HeightFieldView& out) const = 0;

 protected:
  ~HeightFieldSource() = default;
};

}  // namespace wf
