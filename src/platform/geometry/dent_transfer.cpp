/*
 * Pairs each coarse vertex with one full-mesh vertex, then uses the pairs to carry deformation
 * across. The constructor does the costly search once, through a hashed grid of the full mesh's
 * rest positions, and keeps only indices and the full vertex count. Apply then takes one lookup
 * per vertex. The indices hold only while both meshes keep their vertex order, so a reordered mesh
 * needs a new DentTransfer.
 */
#include "platform/geometry/dent_transfer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace wf {
namespace {

// A uniform grid over the full mesh's vertices, so each coarse vertex looks at a few cells
// rather than at every vertex (bodies have tens of thousands).
struct VertexGrid {
  float cell = 1;
  Vec3 origin;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells;

  static uint64_t Key(int x, int y, int z) {
    // Packs three cell coordinates into 21 bits each. Adding 2^20 makes moderately negative ones
    // non-negative, so -1 becomes 1048575; they do occur, as coarse vertices may lie outside the
    // full mesh's bounds.
    auto u = [](int v) { return static_cast<uint64_t>(static_cast<uint32_t>(v + (1 << 20)) & 0x1fffff); };
    return u(x) | (u(y) << 21) | (u(z) << 42);
  }
  int Coord(float v, float o) const { return static_cast<int>(std::floor((v - o) / cell)); }

  explicit VertexGrid(const std::vector<Vec3>& points) {
    Vec3 mn = points.empty() ? Vec3{} : points[0], mx = mn;
    for (const Vec3& p : points) {
      mn = Vec3::Min(mn, p);
      mx = Vec3::Max(mx, p);
    }
    origin = mn;
    const Vec3 size = mx - mn;
    // About 16 vertices a cell on an even spread.
    const float volumeCell = std::cbrt(std::max(size.x * size.y * size.z, 1e-9f) * 16.0f /
                                       static_cast<float>(std::max<size_t>(points.size(), 1)));
    // A flat mesh has almost no volume, which would make the cells tiny. The diagonal term limits
    // the grid to about 256 cells along an axis, and the last term keeps the size above zero when
    // all points coincide.
    cell = std::max({volumeCell, size.Magnitude() / 256.0f, 1e-4f});
    for (uint32_t i = 0; i < points.size(); ++i)
      cells[Key(Coord(points[i].x, origin.x), Coord(points[i].y, origin.y), Coord(points[i].z, origin.z))]
          .push_back(i);
  }
};

}  // namespace

DentTransfer::DentTransfer(const Mesh& coarse, const Mesh& fullRest) {
  const std::vector<Vec3>& full = fullRest.Vertices();
  const std::vector<Vec3>& fullN = fullRest.Normals();
  const std::vector<Vec3>& pts = coarse.Vertices();
  const std::vector<Vec3>& pN = coarse.Normals();
  fullCount_ = full.size();
  nearest_.assign(pts.size(), 0);
  // The indices stay zero here, but Fits rejects an empty full mesh, so Apply never uses them.
  if (full.empty()) return;
  const VertexGrid grid(full);
  // Closer wins; among points as close as makes no difference, the normal nearest in
  // direction wins.
  const float same = grid.cell * 1e-3f;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vec3& p = pts[i];
    const Vec3 n = i < pN.size() ? pN[i] : Vec3{};
    float bestSq = std::numeric_limits<float>::max(), bestDot = -2;
    uint32_t best = 0;
    bool found = false;
    auto consider = [&](uint32_t j) {
      const float sq = (full[j] - p).SqrMagnitude();
      const float dot = j < fullN.size() ? Vec3::Dot(fullN[j], n) : 0.0f;
      // Compares distances, not their squares, because the tolerance is a length.
      const bool tie = std::fabs(std::sqrt(sq) - std::sqrt(bestSq)) <= same;
      if ((tie && dot > bestDot) || (!tie && sq < bestSq)) {
        bestSq = sq;
        bestDot = dot;
        best = j;
        found = true;
      }
    };
    const int cx = grid.Coord(p.x, grid.origin.x), cy = grid.Coord(p.y, grid.origin.y),
              cz = grid.Coord(p.z, grid.origin.z);
    // Rings of cells outwards until a point is found and no nearer one can lie further out.
    for (int ring = 0; ring < 64; ++ring) {
      for (int x = cx - ring; x <= cx + ring; ++x)
        for (int y = cy - ring; y <= cy + ring; ++y)
          for (int z = cz - ring; z <= cz + ring; ++z) {
            // Visits only the shell of the cube, as earlier rings covered the inside: ring 1 looks
            // at 26 of its 27 cells.
            if (std::max({std::abs(x - cx), std::abs(y - cy), std::abs(z - cz)}) != ring) continue;
            auto it = grid.cells.find(VertexGrid::Key(x, y, z));
            if (it == grid.cells.end()) continue;
            for (uint32_t j : it->second) consider(j);
          }
      // Once this ring is done, an unvisited point is at least ring * cell away, wherever p lies
      // in its own cell. Adding the tolerance keeps the search going while a tie could still turn
      // up further out.
      if (found && std::sqrt(bestSq) + same < ring * grid.cell) break;
    }
    // A coarse vertex more than 63 cells from every point falls back to a full scan.
    if (!found)
      for (uint32_t j = 0; j < full.size(); ++j) consider(j);
    nearest_[i] = best;
  }
}

bool DentTransfer::Fits(const Mesh& coarse, const Mesh& full) const {
  return nearest_.size() == coarse.Vertices().size() && fullCount_ == full.Vertices().size() &&
         fullCount_ > 0;
}

bool DentTransfer::Apply(const Mesh& coarse, const Mesh& fullRest, const Mesh& dented, Mesh& out) const {
  if (!Fits(coarse, fullRest) || dented.Vertices().size() != fullCount_) return false;
  const std::vector<Vec3>& rest = fullRest.Vertices();
  const std::vector<Vec3>& now = dented.Vertices();
  const std::vector<Vec3>& base = coarse.Vertices();
  std::vector<Vec3> moved(base.size());
  // Adds the displacement instead of copying the position, so the coarse vertex keeps its own
  // offset: at 1.0, paired with a point that moves from 1.1 to 0.9, it ends at 0.8.
  for (size_t i = 0; i < base.size(); ++i) moved[i] = base[i] + (now[nearest_[i]] - rest[nearest_[i]]);
  out.SetVertices(std::move(moved));
  const std::vector<Vec3>& dentedN = dented.Normals();
  // Without a full set of dented normals, out keeps those it came with.
  if (dentedN.size() == fullCount_) {
    std::vector<Vec3> normals(base.size());
    for (size_t i = 0; i < base.size(); ++i) normals[i] = dentedN[nearest_[i]];
    out.SetNormals(std::move(normals));
  }
  out.RecalculateBounds();
  return true;
}

}  // namespace wf
