#include "damage/dent_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "damage/dent_groups.h"
#include "platform/math/noise.h"

// The plain loop and the tree must compute each vertex with the very same float operations.
// Contracting a*b+c into one fused instruction is a per-expression choice of the compiler, so
// it is turned off here to keep both paths (and every platform) rounding alike.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace wf {

namespace {

/// The dent's falloff curve with the key search done once per dent instead of once per vertex.
/// A two-key curve (the usual straight falloff) has one segment, and its value is computed
/// here with Curve::Evaluate's own operations in Evaluate's order, so it is the same float;
/// other curves are evaluated by the curve itself.
class Falloff {
 public:
  explicit Falloff(const Curve& c) : curve_(&c) {
    const std::vector<CurveKey>& k = c.Keys();
    if (k.size() == 2) {
      twoKeys_ = true;
      a_ = k[0];
      b_ = k[1];
      dt_ = b_.time - a_.time;
    }
  }

  /// One segment of positive length: the group kernel computes it eight at a time.
  bool Straight() const { return twoKeys_ && dt_ > 0.0f; }
  const Curve& Source() const { return *curve_; }
  const CurveKey& A() const { return a_; }
  const CurveKey& B() const { return b_; }
  float Span() const { return dt_; }

  float operator()(float t) const {
    if (!twoKeys_) return curve_->Evaluate(t);
    if (t <= a_.time) return a_.value;
    if (t >= b_.time) return b_.value;
    if (dt_ <= 0.0f) return b_.value;
    const float s = (t - a_.time) / dt_;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a_.value + h10 * dt_ * a_.outTangent + h01 * b_.value + h11 * dt_ * b_.inTangent;
  }

 private:
  const Curve* curve_;
  bool twoKeys_ = false;
  CurveKey a_, b_;
  float dt_ = 0.0f;
};

/// One dent's parameters as the per-vertex code uses them, copied out of DentParams into a
/// local so the compiler can keep them in registers while vertices are written (it could not
/// know that a vertex store leaves the caller's DentParams alone). The push is the product
/// force · scale that every vertex's move starts with, formed once: the same float.
struct Kernel {
  explicit Kernel(const DentParams& p)
      : point(p.point),
        radiusSq(p.radiusSq),
        push(p.force * p.scale),
        deformMultiplier(p.deformMultiplier),
        useNoise(p.useNoise),
        noiseSize(p.noiseSize),
        falloff(*p.falloff) {}
  Vec3 point;
  float radiusSq;
  Vec3 push;
  float deformMultiplier;
  bool useNoise;
  float noiseSize;
  Falloff falloff;
};

/// The per-vertex dent, shared by the plain loop and the tree so both round alike. `noise`
/// returns the raw noise of the vertex's current position (the tree may answer from a cache
/// of exactly that value).
template <class Noise>
inline bool DentOne(Vec3& v, const Kernel& k, Noise&& noise) {
  const float d2 = (v - k.point).SqrMagnitude();
  if (!(d2 < k.radiusSq)) return false;
  const float w = k.deformMultiplier * k.falloff(d2 / k.radiusSq);
  const float n = k.useNoise ? noise(v) + 0.5f : 1.0f;
  v = v + k.push * w * n;
  return true;
}

float NoiseAt(const Vec3& v, float noiseSize) { return PerlinNoise(noiseSize * v.x, noiseSize * v.y); }

inline Vec3 MinOf(const Vec3& a, const Vec3& b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline Vec3 MaxOf(const Vec3& a, const Vec3& b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

float CallFalloff(const void* falloff, float t) { return (*static_cast<const Falloff*>(falloff))(t); }

/// The dent as the group kernel reads it, over this index's arrays.
dent::GroupArgs GroupArgsOf(const Kernel& k) {
  dent::GroupArgs a;
  a.point = k.point;
  a.radiusSq = k.radiusSq;
  a.push = k.push;
  a.deformMultiplier = k.deformMultiplier;
  a.useNoise = k.useNoise;
  a.noiseSize = k.noiseSize;
  a.straight = k.falloff.Straight();
  if (a.straight) {
    a.aTime = k.falloff.A().time;
    a.bTime = k.falloff.B().time;
    a.aValue = k.falloff.A().value;
    a.bValue = k.falloff.B().value;
    a.aOut = k.falloff.A().outTangent;
    a.bIn = k.falloff.B().inTangent;
    a.span = k.falloff.Span();
  } else if (const std::vector<CurveKey>& keys = k.falloff.Source().Keys();
             keys.size() >= 3 && keys.size() <= dent::kMaxFalloffKeys) {
    // The curve's own segments, for the kernel to look up lane by lane.
    a.tableKeys = static_cast<uint32_t>(keys.size());
    for (uint32_t i = 0; i < a.tableKeys; ++i) a.keyTime[i] = keys[i].time;
    for (uint32_t i = 0; i + 1 < a.tableKeys; ++i) {
      a.segTime[i] = keys[i].time;
      a.segSpan[i] = keys[i + 1].time - keys[i].time;
      a.segAValue[i] = keys[i].value;
      a.segAOut[i] = keys[i].outTangent;
      a.segBValue[i] = keys[i + 1].value;
      a.segBIn[i] = keys[i + 1].inTangent;
    }
  }
  a.falloff = &CallFalloff;
  a.falloffContext = &k.falloff;
  return a;
}

}  // namespace

bool DentVertex(Vec3& v, const DentParams& p) {
  const Kernel k(p);
  return DentOne(v, k, [&](const Vec3& x) { return NoiseAt(x, k.noiseSize); });
}

bool DentAllVertices(std::vector<Vec3>& verts, const DentParams& p) {
  const Kernel k(p);
  auto noise = [&](const Vec3& x) { return NoiseAt(x, k.noiseSize); };
  bool any = false;
  for (Vec3& v : verts) any |= DentOne(v, k, noise);
  return any;
}

namespace {

/// Squared distance from p to the box, rounded so that it never exceeds the squared distance
/// DentVertex computes for any point inside the box: each axis gap is at most that point's
/// |coordinate difference| (rounding is monotonic) and the sum runs in the same order.
inline __attribute__((always_inline)) float BoxDistanceSq(const Vec3& p, const Vec3& mn, const Vec3& mx) {
  // Without branches (which side of a box the hit lies on is a coin toss in the walk): the
  // difference of two floats is positive exactly when the first is larger, so this is the gap
  // below the box, above it, or zero inside, as the comparisons would choose.
  float g[3];
  for (int i = 0; i < 3; ++i) {
    const float below = mn[i] - p[i], above = p[i] - mx[i];
    g[i] = below > 0.0f ? below : (above > 0.0f ? above : 0.0f);
  }
  return g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
}

/// Squared distance from p to the box's farthest corner (a rough bound: only used to skip the
/// boxes below a node, never a vertex).
inline __attribute__((always_inline)) float BoxFarthestSq(const Vec3& p, const Vec3& mn, const Vec3& mx) {
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float a = std::fabs(p[i] - mn[i]), b = std::fabs(mx[i] - p[i]);
    const float g = a > b ? a : b;
    sum += g * g;
  }
  return sum;
}

/// Largest projection on d of any point of the box, rounded so that it is never below the
/// projection of a point inside (same product and sum order as Vec3::Dot).
float BoxSupport(const Vec3& d, const Vec3& mn, const Vec3& mx) {
  const float x = d.x >= 0.0f ? mx.x : mn.x;
  const float y = d.y >= 0.0f ? mx.y : mn.y;
  const float z = d.z >= 0.0f ? mx.z : mn.z;
  return x * d.x + y * d.y + z * d.z;
}

}  // namespace

std::vector<uint32_t> DentIndex::TreeOrder(const std::vector<Vec3>& verts) {
  DentIndex tree;
  return tree.BuildForTreeOrder(verts);
}

std::vector<uint32_t> DentIndex::BuildForTreeOrder(const std::vector<Vec3>& verts, float noiseSize) {
  // The noise is kept by slot, so it is already the renumbered array's.
  Build(verts, noiseSize);
  std::vector<uint32_t> order(verts.size());
  if (inPlace_) {
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    return order;
  }
  // The tree is the one a build over the renumbered array makes, every vertex in its own
  // slot: only what is kept by vertex rather than by slot changes.
  order = std::move(order_);
  std::vector<uint32_t>().swap(order_);
  std::vector<Vec3>().swap(own_);
  inPlace_ = true;
  for (uint32_t id : leafIds_)
    for (uint32_t i = nodes_[id].first; i < nodes_[id].first + nodes_[id].count; ++i) leafOf_[i] = id;
  return order;
}

void DentIndex::KeepNoise(const std::vector<Vec3>& bySlot, float noiseSize) {
  noiseSize_ = noiseSize;
  noise_.clear();
  noiseValid_.clear();
  if (noiseSize <= 0.0f) return;
  const size_t groups = (bySlot.size() + dent::kGroup - 1) / dent::kGroup;
  noise_.assign(groups * dent::kGroup, 0.0f);
  noiseValid_.assign(groups, 0xff);
  for (uint32_t s = 0; s < bySlot.size(); ++s) noise_[s] = NoiseAt(bySlot[s], noiseSize);
}

void DentIndex::Build(const std::vector<Vec3>& verts, float noiseSize) {
  noiseSize_ = noiseSize;
  nodes_.clear();
  depth_.clear();
  leafIds_.clear();
  built_ = true;
  vertexCount_ = verts.size();
  order_.resize(verts.size());
  for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  if (!verts.empty()) {
    nodes_.reserve(2 * (verts.size() / (kLeafSize / 2) + 1));
    nodes_.resize(1);
    depth_.assign(1, 0);
    BuildNode(0, 0, static_cast<uint32_t>(verts.size()), ~0u, 0, verts);
  }
  std::vector<uint64_t>().swap(splitKeys_);  // only the build needs it
  // The leaves' ranges of order_ follow the tree depth first. Within a leaf the vertices go by
  // index, so that an array renumbered in this order builds the very same tree with every
  // vertex in its own slot (each split picks the same vertices: ties on the split coordinate
  // go by index, and the renumbering keeps the left ones below the right ones).
  for (const Node& n : nodes_)
    if (n.count > 0) std::sort(order_.begin() + n.first, order_.begin() + n.first + n.count);
  leafGroupsAll_.clear();
  for (uint32_t id : leafIds_) {
    leafGroupsAll_.push_back(nodes_[id].first / dent::kGroup);
    leafGroupsAll_.push_back((nodes_[id].count + dent::kGroup - 1) / dent::kGroup);
  }
  // The walk's lists, with room for every leaf.
  candidates_.assign(leafIds_.size(), 0);
  leafGroups_.assign(2 * leafIds_.size(), 0);
  leafMoved_.assign(leafIds_.size(), 0);
  leafBoxes_.assign(6 * leafIds_.size(), 0.0f);
  inPlace_ = true;
  for (uint32_t i = 0; i < order_.size() && inPlace_; ++i) inPlace_ = order_[i] == i;
  own_.clear();
  if (inPlace_) {
    std::vector<uint32_t>().swap(order_);
  } else {
    own_.resize(verts.size());
    for (size_t i = 0; i < own_.size(); ++i) own_[i] = verts[order_[i]];
  }
  KeepNoise(inPlace_ ? verts : own_, noiseSize);
  nodePending_.assign(nodes_.size(), 0);
  uint8_t deepest = 0;
  for (uint8_t d : depth_) deepest = std::max(deepest, d);
  levels_.assign(static_cast<size_t>(deepest) + 1, {});
  leafDirty_.assign(nodes_.size(), 0);
  dirtyLeaves_.clear();
  supportKnown_ = false;
  leafOf_.resize(verts.size());
  for (uint32_t id = 0; id < nodes_.size(); ++id)
    if (nodes_[id].count > 0)
      for (uint32_t i = nodes_[id].first; i < nodes_[id].first + nodes_[id].count; ++i)
        leafOf_[VertexOf(i)] = id;
}

void DentIndex::BuildNode(uint32_t self, uint32_t begin, uint32_t end, uint32_t parent, uint8_t depth,
                          const std::vector<Vec3>& verts) {
  // The vertex is the first operand, so a NaN coordinate (never in any dent's range) is left
  // out of the box rather than replacing what the box held so far.
  Vec3 mn(INFINITY, INFINITY, INFINITY), mx(-INFINITY, -INFINITY, -INFINITY);
  for (uint32_t i = begin; i < end; ++i) {
    mn = MinOf(verts[order_[i]], mn);
    mx = MaxOf(verts[order_[i]], mx);
  }
  nodes_[self].mn = mn;
  nodes_[self].mx = mx;
  nodes_[self].parent = parent;
  depth_[self] = depth;
  nodes_[self].leafBegin = static_cast<uint32_t>(leafIds_.size());
  if (end - begin <= static_cast<uint32_t>(kLeafSize)) {
    nodes_[self].first = begin;
    nodes_[self].count = end - begin;
    leafIds_.push_back(self);
    nodes_[self].leafEnd = nodes_[self].leafBegin + 1;
    return;
  }
  const Vec3 size = mx - mn;
  const int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
  // The left half is whole groups (a leaf has more than two), so every leaf starts on a group
  // and only the last one can end inside one.
  static_assert(kLeafSize >= 2 * static_cast<int>(dent::kGroup) &&
                kLeafSize <= static_cast<int>(dent::kMaxLeafSlots));
  uint32_t half = (end - begin) / 2;
  half = (half + dent::kGroup / 2) / dent::kGroup * dent::kGroup;
  const uint32_t mid = begin + half;
  // Split on (coordinate, vertex index) packed into one integer whose order is the float
  // order (a total order, even for NaN), so the selection compares plain integers.
  splitKeys_.resize(end - begin);
  for (uint32_t i = begin; i < end; ++i) {
    uint32_t bits;
    const float c = verts[order_[i]][axis];
    std::memcpy(&bits, &c, sizeof bits);
    bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    splitKeys_[i - begin] = (static_cast<uint64_t>(bits) << 32) | order_[i];
  }
  std::nth_element(splitKeys_.begin(), splitKeys_.begin() + half, splitKeys_.end());
  for (uint32_t i = begin; i < end; ++i) order_[i] = static_cast<uint32_t>(splitKeys_[i - begin]);
  // The two children sit next to each other.
  const uint32_t left = static_cast<uint32_t>(nodes_.size());
  nodes_.resize(nodes_.size() + 2);
  depth_.resize(nodes_.size());
  nodes_[self].first = left;
  nodes_[self].count = 0;
  BuildNode(left, begin, mid, self, static_cast<uint8_t>(depth + 1), verts);
  BuildNode(left + 1, mid, end, self, static_cast<uint8_t>(depth + 1), verts);
  nodes_[self].leafEnd = static_cast<uint32_t>(leafIds_.size());
}

bool DentIndex::Dent(std::vector<Vec3>& verts, const DentParams& p, std::vector<uint32_t>* inRange) {
  lastVisited_ = 0;
  if (!IsFor(verts) || nodes_.empty()) return false;
  const Kernel k(p);
  dent::GroupArgs a = GroupArgsOf(k);
  a.pos = inPlace_ ? &verts.data()->x : &own_.data()->x;
  a.slotCount = static_cast<uint32_t>(verts.size());
  a.order = inPlace_ ? nullptr : order_.data();
  a.out = verts.data();
  const bool cached = p.useNoise && p.noiseSize == noiseSize_ && !noise_.empty();
  a.noise = cached ? noise_.data() : nullptr;
  a.noiseValid = noiseValid_.empty() ? nullptr : noiseValid_.data();
  a.permPairs = dent::PerlinPairTable();
  // The walk lists the leaves in reach, and one pass of the kernel dents them (writing the
  // moved vertices back when the index has its own copy) and refits the leaves.
  // The lists have room for every leaf (sized at the build).
  uint32_t* const listed = candidates_.data();
  uint32_t* const groups = leafGroups_.data();
  uint32_t count = 0;
  auto take = [&](const Node& n) {
    // A leaf, or a node whose box lies in range: all its leaves without looking at their boxes
    // (the kernel tests every vertex anyway: this only saves the walk below the node).
    const uint32_t leaves = n.leafEnd - n.leafBegin;
    std::memcpy(listed + count, leafIds_.data() + n.leafBegin, leaves * sizeof(uint32_t));
    std::memcpy(groups + 2 * count, leafGroupsAll_.data() + 2 * n.leafBegin, 2 * leaves * sizeof(uint32_t));
    count += leaves;
    const Node& last = nodes_[leafIds_[n.leafEnd - 1]];
    lastVisited_ += last.first + last.count - nodes_[leafIds_[n.leafBegin]].first;
  };
  // Skipping needs a box to be provably out of range; equality keeps it (d² < R moves). Each
  // inner node on the stack is in range; its two children (side by side) are tested together.
  const Vec3 point = p.point;
  const float reach = p.radiusSq;
  uint32_t stack[2 * 64];
  uint32_t top = 0;
  if (BoxDistanceSq(point, nodes_[0].mn, nodes_[0].mx) < reach) {
    if (nodes_[0].count > 0 || BoxFarthestSq(point, nodes_[0].mn, nodes_[0].mx) < reach)
      take(nodes_[0]);
    else
      stack[top++] = 0;
  }
  while (top > 0) {
    const uint32_t left = nodes_[stack[--top]].first;
    for (uint32_t c = left; c < left + 2; ++c) {
      const Node& n = nodes_[c];
      if (!(BoxDistanceSq(point, n.mn, n.mx) < reach)) continue;
      if (n.count > 0 || BoxFarthestSq(point, n.mn, n.mx) < reach)
        take(n);
      else
        stack[top++] = c;
    }
  }
  if (count == 0) return false;
  a.leaves = leafGroups_.data();
  a.leafCount = count;
  a.leafMoved = leafMoved_.data();
  a.leafBoxes = leafBoxes_.data();
  const size_t before = inRange ? inRange->size() : 0;
  if (inRange) {
    inRange->resize(before + lastVisited_ + dent::kGroup);
    a.movedIds = inRange->data() + before;
  }
  const uint32_t moved = dent::DentLeaves(a);
  if (inRange) inRange->resize(before + moved);
  if (moved == 0) return false;
  touched_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    if (!leafMoved_[i]) continue;
    const uint32_t id = candidates_[i];
    const float* box = &leafBoxes_[6 * i];
    nodes_[id].mn = Vec3(box[0], box[1], box[2]);
    nodes_[id].mx = Vec3(box[3], box[4], box[5]);
    touched_.push_back(id);
    if (!leafDirty_[id]) {
      leafDirty_[id] = 1;
      dirtyLeaves_.push_back(id);
    }
  }
  RefitAncestors();
  return true;
}

void DentIndex::Moved(const std::vector<Vec3>& verts, const std::vector<uint32_t>& moved) {
  if (!IsFor(verts) || nodes_.empty()) return;
  touched_.clear();
  for (uint32_t v : moved) {
    if (v >= leafOf_.size()) continue;
    const uint32_t id = leafOf_[v];
    if (leafDirty_[id] & 2) continue;  // this leaf is already listed by this call
    if (!leafDirty_[id]) dirtyLeaves_.push_back(id);
    leafDirty_[id] |= 2;
    touched_.push_back(id);
  }
  for (uint32_t id : touched_) {
    Node& n = nodes_[id];
    // The whole leaf is taken again: its copy of the positions, its box, and its kept noise
    // (noise of a vertex that did not move is computed again to the same value).
    Vec3 mn(INFINITY, INFINITY, INFINITY), mx(-INFINITY, -INFINITY, -INFINITY);
    for (uint32_t i = n.first; i < n.first + n.count; ++i) {
      const Vec3& p = verts[VertexOf(i)];
      if (!inPlace_) own_[i] = p;
      mn = MinOf(p, mn);
      mx = MaxOf(p, mx);
    }
    n.mn = mn;
    n.mx = mx;
    if (!noiseValid_.empty())
      for (uint32_t g = n.first / dent::kGroup; g < (n.first + n.count + dent::kGroup - 1) / dent::kGroup;
           ++g)
        noiseValid_[g] = 0;
    leafDirty_[id] = 1;
  }
  RefitAncestors();
}

void DentIndex::RefitAncestors() {
  // Level by level from the deepest: every ancestor is refitted once, after its children are
  // final, and a box that does not change stops the climb there.
  size_t level = 0;
  for (uint32_t id : touched_) {
    const uint32_t parent = nodes_[id].parent;
    if (parent != ~0u && !nodePending_[parent]) {
      nodePending_[parent] = 1;
      levels_[depth_[parent]].push_back(parent);
      level = std::max<size_t>(level, depth_[parent]);
    }
  }
  for (size_t d = level + 1; d-- > 0;) {
    std::vector<uint32_t>& here = levels_[d];
    for (uint32_t p : here) {
      nodePending_[p] = 0;
      const Node& a = nodes_[nodes_[p].first];
      const Node& b = nodes_[nodes_[p].first + 1];
      const Vec3 mn = MinOf(a.mn, b.mn), mx = MaxOf(a.mx, b.mx);
      if (mn == nodes_[p].mn && mx == nodes_[p].mx) continue;  // nothing changes further up from here
      nodes_[p].mn = mn;
      nodes_[p].mx = mx;
      const uint32_t up = nodes_[p].parent;
      if (up != ~0u && !nodePending_[up]) {
        nodePending_[up] = 1;
        levels_[d - 1].push_back(up);
      }
    }
    here.clear();
  }
}

void DentIndex::SupportVertices(const std::vector<Vec3>& verts, const std::vector<Vec3>& dirs,
                                std::vector<uint32_t>& out) {
  if (!IsFor(verts) || nodes_.empty()) {
    out.clear();
    return;
  }
  const bool incremental = supportKnown_ && supportDirs_ == dirs.size() && out.size() == dirs.size();
  out.resize(dirs.size());
  dent::SupportArgs search;
  search.pos = inPlace_ ? &verts.data()->x : &own_.data()->x;
  search.slotCount = static_cast<uint32_t>(verts.size());
  search.order = inPlace_ ? nullptr : order_.data();
  auto scanLeaf = [&](const Node& n, const Vec3& d, float& best, uint32_t& bestIndex) {
    search.dir = d;
    dent::SupportOfSlots(search, n.first, n.count, best, bestIndex);
  };
  for (size_t k = 0; k < dirs.size(); ++k) {
    const Vec3& d = dirs[k];
    if (incremental && out[k] < verts.size() && !leafDirty_[leafOf_[out[k]]]) {
      // The extreme did not move and nothing else but the dirty leaves did: the answer is
      // the old extreme or a vertex of a dirty leaf.
      uint32_t bestIndex = out[k];
      float best = Vec3::Dot(verts[bestIndex], d);
      for (uint32_t id : dirtyLeaves_) {
        const Node& n = nodes_[id];
        if (BoxSupport(d, n.mn, n.mx) >= best) scanLeaf(n, d, best, bestIndex);
      }
      out[k] = bestIndex;
      continue;
    }
    float best = -INFINITY;
    uint32_t bestIndex = 0;
    if (out[k] < verts.size()) {  // a good first guess prunes most of the tree
      bestIndex = out[k];
      best = Vec3::Dot(verts[bestIndex], d);
    }
    stack_.clear();
    stack_.push_back(0);
    while (!stack_.empty()) {
      const uint32_t id = stack_.back();
      stack_.pop_back();
      const Node& n = nodes_[id];
      if (BoxSupport(d, n.mn, n.mx) < best) continue;
      if (n.count == 0) {
        const uint32_t a = n.first, b = n.first + 1;
        // Visit the more promising child first (pushed last).
        const bool aFirst =
            BoxSupport(d, nodes_[a].mn, nodes_[a].mx) >= BoxSupport(d, nodes_[b].mn, nodes_[b].mx);
        stack_.push_back(aFirst ? b : a);
        stack_.push_back(aFirst ? a : b);
        continue;
      }
      scanLeaf(n, d, best, bestIndex);
    }
    out[k] = bestIndex;
  }
  for (uint32_t id : dirtyLeaves_) leafDirty_[id] = 0;
  dirtyLeaves_.clear();
  supportKnown_ = true;
  supportDirs_ = dirs.size();
}

bool DentIndex::Valid(const std::vector<Vec3>& verts) const {
  if (verts.size() != vertexCount_) return false;
  if (nodes_.empty()) return verts.empty();
  std::vector<uint32_t> stack{0};
  std::vector<bool> seen(verts.size(), false);
  while (!stack.empty()) {
    const uint32_t id = stack.back();
    stack.pop_back();
    const Node& n = nodes_[id];
    if (n.count == 0) {
      for (uint32_t c : {n.first, n.first + 1}) {
        const Node& k = nodes_[c];
        if (k.parent != id) return false;
        for (int a = 0; a < 3; ++a)
          if (k.mn[a] < n.mn[a] || k.mx[a] > n.mx[a]) return false;
        stack.push_back(c);
      }
      continue;
    }
    for (uint32_t i = n.first; i < n.first + n.count; ++i) {
      const uint32_t vi = VertexOf(i);
      const Vec3& v = verts[vi];
      for (int a = 0; a < 3; ++a)
        if (v[a] < n.mn[a] || v[a] > n.mx[a]) return false;
      // The index's own copy of the position is the caller's, bit for bit.
      // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
      if (!inPlace_ && std::memcmp(&own_[i], &v, sizeof v) != 0) return false;
      if (seen[vi]) return false;
      seen[vi] = true;
    }
  }
  return std::find(seen.begin(), seen.end(), false) == seen.end();
}

}  // namespace wf
