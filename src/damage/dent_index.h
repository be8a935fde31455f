// The dent kernel and the vertex tree that makes it fast.
//
// A dent moves every vertex closer than the dent's radius along one force, by an amount that
// falls off with the squared distance and is roughened by noise. DentAllVertices is the plain
// loop over every vertex; DentIndex does the same through a bounding-volume tree over the
// mesh's vertices, visiting only leaves whose box can hold a vertex in range. Both run the
// same per-vertex code (DentVertex) on each vertex they visit, and the tree's cull is
// conservative in float arithmetic, so the two give bit-identical vertex positions.
//
// The tree's boxes follow the vertices: every dent refits the leaves it moved and their
// ancestors, so the index stays exact however many dents accumulate.
//
// A leaf is dented eight vertices at a time with the per-vertex code's operations in its order,
// and its box refitted from the lanes as they go. Leaves hold whole groups of eight (all but
// the last) and follow each other in the tree's depth-first order, so an array renumbered in
// that order (TreeOrder) is dented in place; for any other array the index keeps its own copy
// in tree order and writes each moved vertex back to the caller's array.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/curve.h"
#include "platform/math/vec.h"

namespace wf {

/// One dent in the mesh's local space.
struct DentParams {
  /// Impact point, mesh-local, metres.
  Vec3 point;
  /// Squared-distance bound: vertices with |v - point|² < radiusSq move.
  float radiusSq = 0.0f;
  /// Force in the mesh's local axes (its length is kept).
  Vec3 force;
  /// Dent scale applied to the force.
  float scale = 0.0f;
  /// Depth factor applied to the falloff.
  float deformMultiplier = 0.0f;
  /// Falloff by relative squared distance, 0 (centre) .. 1 (edge).
  const Curve* falloff = nullptr;
  /// Roughen with 2D noise sampled at (noiseSize·x, noiseSize·y) of the vertex before moving.
  bool useNoise = false;
  float noiseSize = 10.0f;
};

/// Moves one vertex when it is in range; true when it was (even if the move is zero).
bool DentVertex(Vec3& v, const DentParams& p);

/// The plain loop: every vertex in order. True when any vertex was in range.
bool DentAllVertices(std::vector<Vec3>& verts, const DentParams& p);

class DentIndex {
 public:
  /// Most vertices in one leaf.
  static constexpr int kLeafSize = 256;

  /// The order of the vertices in the tree Build makes over `verts`: entry i is the vertex
  /// that comes i-th. An array renumbered so (new vertex i = old vertex order[i]) gets the
  /// same tree with every vertex in its own place, and is dented in place: a mesh that will
  /// be dented is best renumbered so once.
  static std::vector<uint32_t> TreeOrder(const std::vector<Vec3>& verts);
  /// Builds the tree over `verts` (as Build) and makes the index describe the array
  /// renumbered in the tree's order, which it returns: once the caller has renumbered its
  /// array so, the index is for that array, dented in place, without a second build.
  std::vector<uint32_t> BuildForTreeOrder(const std::vector<Vec3>& verts, float noiseSize = 0.0f);

  /// Builds the tree over the current positions (median splits along the longest axis).
  /// With noiseSize > 0 it also keeps each vertex's noise for that size until the vertex
  /// moves, which spares most of a first hit's work (the values are the very ones the plain
  /// loop computes).
  void Build(const std::vector<Vec3>& verts, float noiseSize = 0.0f);
  /// Whether the tree describes `verts` (built over an array of that size and not
  /// invalidated since).
  bool IsFor(const std::vector<Vec3>& verts) const { return built_ && verts.size() == vertexCount_; }
  /// Marks the tree stale after the vertices were changed behind its back.
  void Invalidate() { built_ = false; }

  /// The dent through the tree; `verts` must be the array the tree was built over (and only
  /// changed through this index since). True when any vertex was in range; the indices of
  /// the vertices in range are appended to `inRange` when given.
  bool Dent(std::vector<Vec3>& verts, const DentParams& p, std::vector<uint32_t>* inRange = nullptr);

  /// The listed vertices of `verts` (the array the tree was built over) were moved by other
  /// means than Dent: the tree takes their new positions, refits their leaves and forgets
  /// their kept noise, and stays exact, as after a Dent.
  void Moved(const std::vector<Vec3>& verts, const std::vector<uint32_t>& moved);
  /// For each direction, the index of a vertex whose projection on it is the largest (the
  /// lowest such index on ties), found by branch and bound over the tree's boxes. When `out`
  /// holds this index's previous answer for the same directions, only what the dents since
  /// then can have changed is searched: a direction whose extreme did not move compares it
  /// with the moved leaves alone. The answer is the same either way.
  void SupportVertices(const std::vector<Vec3>& verts, const std::vector<Vec3>& dirs,
                       std::vector<uint32_t>& out);

  /// The box of all vertices (the root's, kept exact by the refits); false for an empty or
  /// stale tree.
  bool BoundsOf(const std::vector<Vec3>& verts, Vec3& mn, Vec3& mx) const {
    if (!IsFor(verts) || nodes_.empty()) return false;
    mn = nodes_[0].mn;
    mx = nodes_[0].mx;
    return true;
  }

  /// Vertices visited by the last Dent (in-range tests made), for benchmarks and tests.
  size_t LastVisited() const { return lastVisited_; }
  /// Whether the array the tree was built over is in the tree's order (dented in place).
  bool InPlace() const { return inPlace_; }
  /// Checks that every box holds its vertices (tests).
  bool Valid(const std::vector<Vec3>& verts) const;

 private:
  struct Node {
    Vec3 mn, mx;
    uint32_t first = 0;  ///< leaf: first slot (on a group of the kernel); inner: index of the left child
    uint32_t count = 0;  ///< leaf: vertex count (> 0); inner: 0 (right child = first + 1)
    uint32_t parent = ~0u;
    /// The node's leaves, a range of the depth-first leaf list.
    uint32_t leafBegin = 0, leafEnd = 0;
  };
  void BuildNode(uint32_t self, uint32_t begin, uint32_t end, uint32_t parent, uint8_t depth,
                 const std::vector<Vec3>& verts);
  void RefitAncestors();
  /// Keeps each slot's noise for noiseSize (none for 0) from the positions by slot.
  void KeepNoise(const std::vector<Vec3>& bySlot, float noiseSize);
  /// The vertex in a slot.
  uint32_t VertexOf(uint32_t slot) const { return inPlace_ ? slot : order_[slot]; }

  std::vector<Node> nodes_;
  std::vector<uint8_t> depth_;  ///< each node's depth (the root's is 0)
  /// Unless the array is in the tree's order: the vertex of each slot, and the positions by slot.
  std::vector<uint32_t> order_;
  std::vector<Vec3> own_;
  bool inPlace_ = false;
  std::vector<uint32_t> stack_;
  std::vector<uint32_t> touched_;
  /// Every leaf depth first, and each one's first group of slots and group count.
  std::vector<uint32_t> leafIds_, leafGroupsAll_;
  std::vector<uint32_t> candidates_;  ///< leaves in reach of the current dent
  std::vector<uint32_t> leafGroups_;  ///< per candidate: its first group of slots, its group count
  std::vector<uint8_t> leafMoved_;    ///< per candidate: whether a vertex of it moved
  std::vector<float> leafBoxes_;      ///< per candidate that moved: its new box
  /// Inner nodes waiting for a refit, by depth, and whether each node is waiting.
  std::vector<std::vector<uint32_t>> levels_;
  std::vector<uint8_t> nodePending_;
  std::vector<uint64_t> splitKeys_;  ///< scratch of the build
  /// Leaves whose vertices moved since the last SupportVertices, and each vertex's leaf.
  std::vector<uint32_t> dirtyLeaves_;
  std::vector<uint8_t> leafDirty_;
  std::vector<uint32_t> leafOf_;
  bool supportKnown_ = false;
  size_t supportDirs_ = 0;
  /// Each slot's noise for noiseSize_, and per group of slots a bit mask of those still valid.
  std::vector<float> noise_;
  std::vector<uint8_t> noiseValid_;
  float noiseSize_ = 0.0f;
  size_t vertexCount_ = 0;
  bool built_ = false;
  size_t lastVisited_ = 0;
};

}  // namespace wf
