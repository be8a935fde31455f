// Passes the dents of a full mesh on to a coarser version of the same shape: each coarse
// vertex follows the full vertex nearest to it at rest. A dented car seen from afar (or in
// the shadow map) then keeps its crumples without drawing every vertex of its full shape.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry/mesh.h"

namespace wf {

class DentTransfer {
 public:
  DentTransfer() = default;
  /// Pairs every vertex of `coarse` with the nearest vertex of `fullRest` (of those at the
  /// same spot, the one facing most alike, so that a box's faces keep their own normals).
  DentTransfer(const Mesh& coarse, const Mesh& fullRest);

  /// True when made for these vertex counts.
  bool Fits(const Mesh& coarse, const Mesh& full) const;

  /// Sets `out` (a copy of `coarse`) to the coarse shape moved as `dented` has moved from
  /// `fullRest`, with the dented mesh's normals; false (and `out` untouched) when the meshes
  /// are not the ones paired.
  bool Apply(const Mesh& coarse, const Mesh& fullRest, const Mesh& dented, Mesh& out) const;

 private:
  std::vector<uint32_t> nearest_;
  size_t fullCount_ = 0;
};

}  // namespace wf
