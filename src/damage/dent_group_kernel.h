// The group kernel's body, included by the translation units that compile it (once per
// instruction set). Everything here has internal linkage, so the two compilations never meet.
//
// Every lane runs the very operations the per-vertex dent runs on its vertex, in the same
// order, in IEEE single precision without contraction: the lanes round exactly like it.
#pragma once

#include <cmath>
#include <cstring>

#include "damage/dent_groups.h"
#include "platform/math/noise.h"

#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
// The kernel's helpers pass eight-lane vectors by value; they are internal and inlined, so the
// note that such calls have another ABI without AVX does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace wf::dent {
namespace {

// The helpers below are small and called in the kernel's loop: always inlined, so each
// compilation of the kernel keeps them in its own instruction set and registers.
#define WF_DENT_INLINE inline __attribute__((always_inline))
#define WF_DENT_LAMBDA_INLINE __attribute__((always_inline))

typedef float VF __attribute__((vector_size(4 * kGroup)));
typedef int32_t VI __attribute__((vector_size(4 * kGroup)));

WF_DENT_INLINE VF Load(const float* p) {
  VF v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
WF_DENT_INLINE void Store(float* p, const VF& v) { std::memcpy(p, &v, sizeof v); }
WF_DENT_INLINE VF Splat(float f) {
  VF v;
  for (uint32_t i = 0; i < kGroup; ++i) v[i] = f;
  return v;
}
/// Lanes of a where m is set, of b elsewhere.
WF_DENT_INLINE VF Select(const VI& m, const VF& a, const VF& b) { return (VF)(((VI)a & m) | ((VI)b & ~m)); }
WF_DENT_INLINE unsigned LaneBits(const VI& m) {
#if defined(WF_DENT_GATHER)
  return static_cast<unsigned>(_mm256_movemask_ps((__m256)m));
#else
  unsigned bits = 0;
  for (uint32_t i = 0; i < kGroup; ++i) bits |= static_cast<unsigned>(m[i] & 1) << i;
  return bits;
#endif
}

/// a < b ? a : b and a > b ? a : b lane by lane (b where either is NaN), as the processor's
/// own minimum and maximum define them.
WF_DENT_INLINE VF Lower(const VF& a, const VF& b) {
#if defined(WF_DENT_GATHER)
  return (VF)_mm256_min_ps((__m256)a, (__m256)b);
#else
  return Select(a < b, a, b);
#endif
}
WF_DENT_INLINE VF Higher(const VF& a, const VF& b) {
#if defined(WF_DENT_GATHER)
  return (VF)_mm256_max_ps((__m256)a, (__m256)b);
#else
  return Select(a > b, a, b);
#endif
}

WF_DENT_INLINE VI SplatInt(int32_t i) {
  VI v;
  for (uint32_t l = 0; l < kGroup; ++l) v[l] = i;
  return v;
}

/// The lanes of a bit mask as a lane mask.
WF_DENT_INLINE VI LaneMask(unsigned bits) {
  VI bit;
  for (uint32_t l = 0; l < kGroup; ++l) bit[l] = static_cast<int32_t>(1u << l);
  return (SplatInt(static_cast<int32_t>(bits)) & bit) != SplatInt(0);
}

/// The gradient of hash h: ±x or ±y or their sum, built from sign bits as the scalar noise
/// does (a missing term is -0, which leaves the sum unchanged).
WF_DENT_INLINE VF Grad(const VI& hash, const VF& gx, const VF& gy) {
  const VI h = hash & SplatInt(7);
  const VI all = SplatInt(-1), sign = SplatInt(static_cast<int32_t>(0x80000000u));
  const VI lt6 = h < SplatInt(6), lt4 = h < SplatInt(4), odd = (h & SplatInt(1)) != SplatInt(0);
  const VI keepX = lt6 & all, zeroX = ~lt6 & sign, flipX = odd & lt6 & sign;
  const VI four5 = ~lt4 & lt6;
  const VI keepY = ~four5 & all, zeroY = four5 & sign;
  const VI flipY = ((h == SplatInt(2)) | (h == SplatInt(3)) | (h == SplatInt(7))) & sign;
  const VF ga = (VF)((((VI)gx & keepX) | zeroX) ^ flipX);
  const VF gb = (VF)((((VI)gy & keepY) | zeroY) ^ flipY);
  return ga + gb;
}
WF_DENT_INLINE VF Mix(const VF& a, const VF& b, const VF& t) { return a + (b - a) * t; }

#if defined(WF_DENT_GATHER)
WF_DENT_INLINE VI Look(const int32_t* table, const VI& i) {
  return (VI)_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), (__m256i)i, 4);
}
#endif

/// The noise's four corner hashes of each lane's cell (xi, yi in 0..255): perm[perm[xi] + yi],
/// perm[perm[xi] + yi + 1], perm[perm[xi + 1] + yi] and perm[perm[xi + 1] + yi + 1], three
/// lookups of neighbour pairs instead of six single ones.
WF_DENT_INLINE void Hashes(const int32_t* pairs, const VI& xi, const VI& yi, VI& aa, VI& ab, VI& ba, VI& bb) {
  const VI low = SplatInt(0xffff);
#if defined(WF_DENT_GATHER)
  const VI x = Look(pairs, xi);
  const VI a0 = (x & low) + yi, b0 = (x >> 16) + yi;
  const VI a = Look(pairs, a0), b = Look(pairs, b0);
#else
  VI a0, b0, a, b;
  for (uint32_t l = 0; l < kGroup; ++l) {
    const int32_t x = pairs[xi[l]];
    a0[l] = (x & 0xffff) + yi[l];
    b0[l] = (x >> 16) + yi[l];
    a[l] = pairs[a0[l]];
    b[l] = pairs[b0[l]];
  }
#endif
  aa = a & low;
  ab = a >> 16;
  ba = b & low;
  bb = b >> 16;
}

/// PerlinNoise of every lane whose coordinates lie well inside int range (the noise's own fast
/// path), with the noise's operations in its order; the gradient hashes are looked up lane by
/// lane. Lanes outside that range are computed by PerlinNoise itself. Only the lanes in
/// `want` are computed; the others keep `keep`.
WF_DENT_INLINE VF PerlinLanes(const int32_t* pairs, const VF& x, const VF& y, unsigned want, const VF& keep) {
  const VF kFast = Splat(1073741824.0f);  // 2^30, as the scalar noise
  const VI absMask = SplatInt(0x7fffffff);
  const VI fast = ((VF)((VI)x & absMask) < kFast) & ((VF)((VI)y & absMask) < kFast);
  const unsigned fastBits = LaneBits(fast) & want;
  VF out = keep;
  if (fastBits != 0) {
    // Lanes the fast path does not take are computed from zero and then dropped, so that no
    // lane converts a value outside int range.
    const VF sx = Select(fast, x, Splat(0)), sy = Select(fast, y, Splat(0));
    VI ix = __builtin_convertvector(sx, VI), iy = __builtin_convertvector(sy, VI);  // towards zero
    ix += (VI)(sx < __builtin_convertvector(ix, VF));                               // adds -1 below
    iy += (VI)(sy < __builtin_convertvector(iy, VF));
    const VF fx = __builtin_convertvector(ix, VF), fy = __builtin_convertvector(iy, VF);
    const VI xi = ix & SplatInt(255), yi = iy & SplatInt(255);
    const VF xf = sx - fx, yf = sy - fy;
    const VF u = xf * xf * xf * (xf * (xf * Splat(6) - Splat(15)) + Splat(10));
    const VF v = yf * yf * yf * (yf * (yf * Splat(6) - Splat(15)) + Splat(10));
    VI aa, ab, ba, bb;
    Hashes(pairs, xi, yi, aa, ab, ba, bb);
    const VF one = Splat(1);
    const VF n = Mix(Mix(Grad(aa, xf, yf), Grad(ba, xf - one, yf), u),
                     Mix(Grad(ab, xf, yf - one), Grad(bb, xf - one, yf - one), u), v);
    const VF r = (n + Splat(1.0f)) * Splat(0.5f);
    const VF clamped = Select(r < Splat(0.0f), Splat(0.0f), Select(r > Splat(1.0f), Splat(1.0f), r));
    out = Select(LaneMask(fastBits), clamped, out);
  }
  for (unsigned b = want & ~fastBits; b != 0; b &= b - 1) {
    const int l = __builtin_ctz(b);
    out[l] = PerlinNoise(x[l], y[l]);
  }
  return out;
}

/// The falloff's constants and the dent's, one per lane.
struct Constants {
  explicit Constants(const GroupArgs& a)
      : px(Splat(a.point.x)),
        py(Splat(a.point.y)),
        pz(Splat(a.point.z)),
        r(Splat(a.radiusSq)),
        pushX(Splat(a.push.x)),
        pushY(Splat(a.push.y)),
        pushZ(Splat(a.push.z)),
        dm(Splat(a.deformMultiplier)),
        aTime(Splat(a.aTime)),
        bTime(Splat(a.bTime)),
        aValue(Splat(a.aValue)),
        bValue(Splat(a.bValue)),
        aOut(Splat(a.aOut)),
        bIn(Splat(a.bIn)),
        span(Splat(a.span)) {}
  VF px, py, pz, r, pushX, pushY, pushZ, dm;
  VF aTime, bTime, aValue, bValue, aOut, bIn, span;
};

/// Lanes of a table of eight, picked by index (0..7) lane by lane.
WF_DENT_INLINE VF Pick(const VF& table, const VI& index) {
#if defined(WF_DENT_GATHER)
  return (VF)_mm256_permutevar8x32_ps((__m256)table, (__m256i)index);
#else
  VF r;
  for (uint32_t l = 0; l < kGroup; ++l) r[l] = table[index[l] & 7];
  return r;
#endif
}

/// The curve's Hermite piece between keys a and b at t, in Curve::Evaluate's operations.
WF_DENT_INLINE VF HermiteSegment(const VF& t, const VF& aTime, const VF& span, const VF& aValue,
                                 const VF& aOut, const VF& bValue, const VF& bIn) {
  const VF s = (t - aTime) / span;
  const VF s2 = s * s, s3 = s2 * s;
  const VF h00 = Splat(2) * s3 - Splat(3) * s2 + Splat(1), h10 = s3 - Splat(2) * s2 + s;
  const VF h01 = Splat(-2) * s3 + Splat(3) * s2, h11 = s3 - s2;
  return h00 * aValue + h10 * span * aOut + h01 * bValue + h11 * span * bIn;
}

/// A falloff curve's segments, one per lane (see GroupArgs).
struct FalloffTable {
  explicit FalloffTable(const GroupArgs& a)
      : keys(a.tableKeys),
        segTime(Load(a.segTime)),
        segSpan(Load(a.segSpan)),
        segAValue(Load(a.segAValue)),
        segAOut(Load(a.segAOut)),
        segBValue(Load(a.segBValue)),
        segBIn(Load(a.segBIn)) {
    for (uint32_t i = 0; i < kMaxFalloffKeys; ++i) keyTime[i] = a.keyTime[i];
    if (keys >= 2) {
      frontTime = Splat(a.keyTime[0]);
      backTime = Splat(a.keyTime[keys - 1]);
      frontValue = Splat(a.segAValue[0]);
      backValue = Splat(a.segBValue[keys - 2]);
    }
  }
  uint32_t keys;
  float keyTime[kMaxFalloffKeys];
  VF segTime, segSpan, segAValue, segAOut, segBValue, segBIn;
  VF frontTime{}, backTime{}, frontValue{}, backValue{};
};

/// The falloff of a curve of several keys, as the curve computes it for one value: the
/// segment of each lane is the number of keys at or before its value (the curve's own
/// search), less one; its constants are picked from the segment tables.
WF_DENT_INLINE VF TableFalloff(const FalloffTable& k, const VF& t) {
  VI count = SplatInt(0);
  for (uint32_t i = 0; i < k.keys; ++i) count -= (VI)(Splat(k.keyTime[i]) <= t);  // true is -1
  // A lane outside the inner segments takes an end value below; its index only has to be valid.
  VI seg = count - SplatInt(1);
  seg = seg & ~(seg >> 31);  // not below 0
  seg = seg & SplatInt(static_cast<int32_t>(kGroup - 1));
  const VF aTime = Pick(k.segTime, seg), span = Pick(k.segSpan, seg);
  const VF aValue = Pick(k.segAValue, seg), aOut = Pick(k.segAOut, seg);
  const VF bValue = Pick(k.segBValue, seg), bIn = Pick(k.segBIn, seg);
  const VF inner = HermiteSegment(t, aTime, span, aValue, aOut, bValue, bIn);
  const VF segment = Select(span <= Splat(0.0f), bValue, inner);
  return Select(t <= k.frontTime, k.frontValue, Select(t >= k.backTime, k.backValue, segment));
}

/// The straight falloff (a Hermite segment with its end values outside), as the curve
/// computes it for one value.
WF_DENT_INLINE VF StraightFalloff(const Constants& c, const VF& t) {
  const VF inner = HermiteSegment(t, c.aTime, c.span, c.aValue, c.aOut, c.bValue, c.bIn);
  return Select(t <= c.aTime, c.aValue, Select(t >= c.bTime, c.bValue, inner));
}

/// The smallest and the largest lane of a vector, halving it three times; the lanes hold no
/// NaN (the accumulators start at infinity and never take one in), so any order of comparison
/// gives these values.
WF_DENT_INLINE float LowestLane(VF v) {
  v = Select(v < __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3), v,
             __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
  v = Select(v < __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5), v,
             __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5));
  return v[0] < v[1] ? v[0] : v[1];
}
WF_DENT_INLINE float HighestLane(VF v) {
  v = Select(v > __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3), v,
             __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
  v = Select(v > __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5), v,
             __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5));
  return v[0] > v[1] ? v[0] : v[1];
}

// Eight vertices stored x, y, z one after the other are three vectors a, b, c:
//   a = x0 y0 z0 x1 y1 z1 x2 y2   b = z2 x3 y3 z3 x4 y4 z4 x5   c = y5 z5 x6 y6 z6 x7 y7 z7
// Each coordinate sits in every lane position exactly once across them, so two blends gather
// it into one vector and a permutation puts its lanes in vertex order (and back).

/// The coordinates of eight interleaved vertices, each in vertex order.
WF_DENT_INLINE void Deinterleave(const float* p, VF& x, VF& y, VF& z) {
  const VF a = Load(p), b = Load(p + kGroup), c = Load(p + 2 * kGroup);
  // Blended: x0 x3 x6 x1 x4 x7 x2 x5, y5 y0 y3 y6 y1 y4 y7 y2 and z2 z5 z0 z3 z6 z1 z4 z7.
  const VF bx = __builtin_shufflevector(__builtin_shufflevector(a, b, 0, 9, 2, 3, 12, 5, 6, 15), c, 0, 1, 10,
                                        3, 4, 13, 6, 7);
  const VF by = __builtin_shufflevector(__builtin_shufflevector(a, b, 0, 1, 10, 3, 4, 13, 6, 7), c, 8, 1, 2,
                                        11, 4, 5, 14, 7);
  const VF bz = __builtin_shufflevector(__builtin_shufflevector(a, b, 8, 1, 2, 11, 4, 5, 14, 7), c, 0, 9, 2,
                                        3, 12, 5, 6, 15);
  x = __builtin_shufflevector(bx, bx, 0, 3, 6, 1, 4, 7, 2, 5);
  y = __builtin_shufflevector(by, by, 1, 4, 7, 2, 5, 0, 3, 6);
  z = __builtin_shufflevector(bz, bz, 2, 5, 0, 3, 6, 1, 4, 7);
}

/// The inverse: eight vertices' coordinates stored interleaved.
WF_DENT_INLINE void Interleave(float* p, const VF& x, const VF& y, const VF& z) {
  const VF bx = __builtin_shufflevector(x, x, 0, 3, 6, 1, 4, 7, 2, 5);
  const VF by = __builtin_shufflevector(y, y, 5, 0, 3, 6, 1, 4, 7, 2);
  const VF bz = __builtin_shufflevector(z, z, 2, 5, 0, 3, 6, 1, 4, 7);
  // a takes x at lanes 0 3 6, y at 1 4 7, z at 2 5; b takes z at 0 3 6, x at 1 4 7, y at 2 5;
  // c takes y at 0 3 6, z at 1 4 7, x at 2 5.
  const VF a = __builtin_shufflevector(__builtin_shufflevector(bx, by, 0, 9, 2, 3, 12, 5, 6, 15), bz, 0, 1,
                                       10, 3, 4, 13, 6, 7);
  const VF b = __builtin_shufflevector(__builtin_shufflevector(bz, bx, 0, 9, 2, 3, 12, 5, 6, 15), by, 0, 1,
                                       10, 3, 4, 13, 6, 7);
  const VF c = __builtin_shufflevector(__builtin_shufflevector(by, bz, 0, 9, 2, 3, 12, 5, 6, 15), bx, 0, 1,
                                       10, 3, 4, 13, 6, 7);
  Store(p, a);
  Store(p + kGroup, b);
  Store(p + 2 * kGroup, c);
}

/// The interleaved positions of the group at slot s: in the array, or for the array's short
/// last group a copy in `tail` padded with NaN vertices (which no dent or search takes).
WF_DENT_INLINE const float* GroupAt(const float* pos, uint32_t slotCount, uint32_t s, float* tail) {
  if (s + kGroup <= slotCount) return pos + 3 * s;
  for (uint32_t i = 0; i < 3 * kGroup; ++i) tail[i] = NAN;
  std::memcpy(tail, pos + 3 * s, 3 * (slotCount - s) * sizeof(float));
  return tail;
}

/// The lanes of a bit mask, packed: entry m lists the set lanes of m in order.
struct PackTable {
  PackTable() {
    for (uint32_t m = 0; m < 256; ++m) {
      uint32_t n = 0;
      for (uint32_t l = 0; l < kGroup; ++l)
        if (m >> l & 1u) lanes[m][n++] = static_cast<int32_t>(l);
      for (; n < kGroup; ++n) lanes[m][n] = 0;
    }
  }
  int32_t lanes[256][kGroup];
};

/// A leaf's refitted box, one lane per vertex slot of a group.
struct LeafBox {
  VF mnX, mnY, mnZ, mxX, mxY, mxZ;
};

/// What the group dent reads of the arguments, copied into the kernel's locals: the kernel's
/// byte stores (the noise bits) could otherwise alias the arguments, which would then be read
/// again after every store.
struct Arrays {
  explicit Arrays(const GroupArgs& a)
      : noise(a.noise),
        noiseValid(a.noiseValid),
        permPairs(a.permPairs),
        order(a.order),
        out(a.out),
        movedIds(a.movedIds),
        falloff(a.falloff),
        falloffContext(a.falloffContext),
        noiseSize(a.noiseSize),
        useNoise(a.useNoise) {}
  const float* noise;
  uint8_t* noiseValid;
  const int32_t* permPairs;
  const uint32_t* order;
  Vec3* out;
  uint32_t* movedIds;
  float (*falloff)(const void* context, float t);
  const void* falloffContext;
  float noiseSize;
  bool useNoise;
};

/// A leaf's work in three passes over its groups, each pass a short chain of operations per
/// group: one long chain per group (load, distance, two divisions, the falloff, the move,
/// the store) is longer than the processor can overlap from one group to the next, while
/// short passes keep many groups in flight. The leaf's lanes wait in these arrays between
/// passes (a few kilobytes, in the first-level cache).
struct LeafLanes {
  alignas(32) float x[kMaxLeafSlots], y[kMaxLeafSlots], z[kMaxLeafSlots];
  alignas(32) float t[kMaxLeafSlots], w[kMaxLeafSlots], n[kMaxLeafSlots];
  alignas(32) int32_t in[kMaxLeafSlots];
  unsigned bits[kMaxLeafSlots / kGroup];
};

/// How the kernel computes the falloff: the straight one, from segment tables, or by calling
/// the curve for each lane in range.
enum class FalloffKind { kStraight, kTable, kCall };

template <FalloffKind kFalloff>
uint32_t DentLeavesOf(const GroupArgs& a) {
  static const PackTable pack;
  const Constants c(a);
  const FalloffTable table(a);
  const Arrays arrays(a);
  float* const pos = a.pos;
  const uint32_t slots = a.slotCount;
  const uint32_t* const leaves = a.leaves;
  const uint32_t leafCount = a.leafCount;
  uint8_t* const leafMoved = a.leafMoved;
  float* const leafBoxes = a.leafBoxes;
  const VF inf = Splat(INFINITY), negInf = Splat(-INFINITY);
  constexpr uint32_t kAhead = 4;
  LeafLanes lanes;
  float tail[3 * kGroup];
  uint32_t moved = 0;
  for (uint32_t leaf = 0; leaf < leafCount; ++leaf) {
    const uint32_t first = leaves[2 * leaf], groups = leaves[2 * leaf + 1];
    // The leaves in reach lie apart in memory and are rarely in cache when a hit comes: ask
    // for the slots of a leaf a few ahead while this one is dented.
    if (leaf + kAhead < leafCount) {
      const uint32_t s = leaves[2 * (leaf + kAhead)] * kGroup;
      __builtin_prefetch(pos + 3 * s, 1);
      __builtin_prefetch(pos + 3 * s + 16, 1);
      if (arrays.noise) __builtin_prefetch(arrays.noise + s);
    }
    // The leaf's groups are whole but for the array's short last group (at the end of the
    // last leaf): the loops below take the whole ones straight from the array and that one
    // apart, through a padded copy (a test and a copy in every group's path cost the loops a
    // fifth of their time).
    const uint32_t whole = (first + groups) * kGroup <= slots ? groups : groups - 1;
    // Pass 1: positions apart, the squared distance, which lanes are in range.
    unsigned any = 0;
    auto distance = [&](uint32_t i, const float* p) WF_DENT_LAMBDA_INLINE {
      VF x, y, z;
      Deinterleave(p, x, y, z);
      const VF dx = x - c.px, dy = y - c.py, dz = z - c.pz;
      const VF d2 = dx * dx + dy * dy + dz * dz;
      const VI in = d2 < c.r;
      const uint32_t l = i * kGroup;
      Store(lanes.x + l, x);
      Store(lanes.y + l, y);
      Store(lanes.z + l, z);
      Store(lanes.t + l, d2 / c.r);
      std::memcpy(lanes.in + l, &in, sizeof in);
      lanes.bits[i] = LaneBits(in);
      any |= lanes.bits[i];
    };
    for (uint32_t i = 0; i < whole; ++i) distance(i, pos + 3 * (first + i) * kGroup);
    if (whole < groups) distance(whole, GroupAt(pos, slots, (first + whole) * kGroup, tail));
    leafMoved[leaf] = any != 0;
    if (any == 0) continue;  // nothing of the leaf moves: its box stands
    // Pass 2: the falloff and the noise of the groups with a lane in range.
    for (uint32_t i = 0; i < groups; ++i) {
      const unsigned bits = lanes.bits[i];
      if (bits == 0) continue;
      const uint32_t l = i * kGroup, s = (first + i) * kGroup, g = first + i;
      const VF t = Load(lanes.t + l);
      VF f;
      if constexpr (kFalloff == FalloffKind::kStraight) {
        f = StraightFalloff(c, t);
      } else if constexpr (kFalloff == FalloffKind::kTable) {
        f = TableFalloff(table, t);
      } else {
        f = Splat(0);
        for (unsigned b = bits; b != 0; b &= b - 1) {
          const int k = __builtin_ctz(b);
          f[k] = arrays.falloff(arrays.falloffContext, t[k]);
        }
      }
      Store(lanes.w + l, c.dm * f);
      VF n = Splat(1.0f);
      if (arrays.useNoise) {
        VF raw = arrays.noise ? Load(arrays.noise + s) : Splat(0);
        const unsigned fresh = arrays.noise ? bits & ~static_cast<unsigned>(arrays.noiseValid[g]) : bits;
        if (fresh != 0) {
          const VF size = Splat(arrays.noiseSize);
          raw = PerlinLanes(arrays.permPairs, size * Load(lanes.x + l), size * Load(lanes.y + l), fresh, raw);
        }
        n = raw + Splat(0.5f);
      }
      Store(lanes.n + l, n);
      // Whatever this dent's noise, the kept noise of a vertex that moves is stale.
      if (arrays.noiseValid) arrays.noiseValid[g] = static_cast<uint8_t>(arrays.noiseValid[g] & ~bits);
    }
    // Pass 3: the moves, stored back, the list of moved vertices and the leaf's new box.
    // Every lane counts towards the box; a comparison with NaN is false, so a NaN vertex
    // (which no dent reaches) and the tail's padding stay out of it.
    LeafBox box{inf, inf, inf, negInf, negInf, negInf};
    auto move = [&](uint32_t i, float* dst) WF_DENT_LAMBDA_INLINE {
      const uint32_t l = i * kGroup, s = (first + i) * kGroup;
      VF x = Load(lanes.x + l), y = Load(lanes.y + l), z = Load(lanes.z + l);
      const unsigned bits = lanes.bits[i];
      if (bits != 0) {
        VI in;
        std::memcpy(&in, lanes.in + l, sizeof in);
        const VF w = Load(lanes.w + l), n = Load(lanes.n + l);
        x = Select(in, x + c.pushX * w * n, x);
        y = Select(in, y + c.pushY * w * n, y);
        z = Select(in, z + c.pushZ * w * n, z);
        Interleave(dst, x, y, z);
        if (arrays.order) {
          // Written back to the caller's array, which is not in the index's order.
          for (unsigned b = bits; b != 0; b &= b - 1) {
            const uint32_t k = static_cast<uint32_t>(__builtin_ctz(b));
            arrays.out[arrays.order[s + k]] = Vec3(x[k], y[k], z[k]);
          }
        }
        if (arrays.movedIds) {
          // The moved lanes' vertices packed by a table: one store, whatever the lanes.
          VI packed;
          std::memcpy(&packed, pack.lanes[bits], sizeof packed);
          VI ids = packed + SplatInt(static_cast<int32_t>(s));
          if (arrays.order)
            for (uint32_t k = 0; k < kGroup; ++k) ids[k] = static_cast<int32_t>(arrays.order[ids[k]]);
          std::memcpy(arrays.movedIds + moved, &ids, sizeof ids);
        }
        moved += static_cast<uint32_t>(__builtin_popcount(bits));
      }
      box.mnX = Lower(x, box.mnX);
      box.mnY = Lower(y, box.mnY);
      box.mnZ = Lower(z, box.mnZ);
      box.mxX = Higher(x, box.mxX);
      box.mxY = Higher(y, box.mxY);
      box.mxZ = Higher(z, box.mxZ);
    };
    for (uint32_t i = 0; i < whole; ++i) move(i, pos + 3 * (first + i) * kGroup);
    if (whole < groups) {
      // The array's short last group is stored through the padded copy.
      const uint32_t s = (first + whole) * kGroup;
      move(whole, tail);
      std::memcpy(pos + 3 * s, tail, 3 * (slots - s) * sizeof(float));
    }
    float* out = leafBoxes + 6 * leaf;
    out[0] = LowestLane(box.mnX);
    out[1] = LowestLane(box.mnY);
    out[2] = LowestLane(box.mnZ);
    out[3] = HighestLane(box.mxX);
    out[4] = HighestLane(box.mxY);
    out[5] = HighestLane(box.mxZ);
  }
  return moved;
}

inline void SupportOfSlotsAny(const SupportArgs& a, uint32_t first, uint32_t count, float& best,
                              uint32_t& bestIndex) {
  // Each lane keeps its largest projection and, as the slots ascend, the first slot that
  // reached it; the lanes are then compared as the one-by-one search would compare them.
  const VF dx = Splat(a.dir.x), dy = Splat(a.dir.y), dz = Splat(a.dir.z);
  VF laneBest = Splat(-INFINITY);
  VI laneSlot = SplatInt(-1);
  VI slot;
  for (uint32_t l = 0; l < kGroup; ++l) slot[l] = static_cast<int32_t>(first + l);
  float tail[3 * kGroup];
  for (uint32_t g = 0; g * kGroup < count; ++g) {
    VF x, y, z;
    Deinterleave(GroupAt(a.pos, a.slotCount, first + g * kGroup, tail), x, y, z);
    const VF dot = x * dx + y * dy + z * dz;
    const VI take = dot > laneBest;
    laneBest = Select(take, dot, laneBest);
    laneSlot = (take & slot) | (~take & laneSlot);
    slot += SplatInt(static_cast<int32_t>(kGroup));
  }
  for (uint32_t l = 0; l < kGroup; ++l) {
    if (laneSlot[l] < 0 || static_cast<uint32_t>(laneSlot[l]) >= first + count) continue;
    const uint32_t s = static_cast<uint32_t>(laneSlot[l]);
    const uint32_t vi = a.order ? a.order[s] : s;
    const float v = laneBest[l];
    if (v > best || (v == best && vi < bestIndex)) {
      best = v;
      bestIndex = vi;
    }
  }
}

inline uint32_t DentLeavesAny(const GroupArgs& a) {
  if (a.straight) return DentLeavesOf<FalloffKind::kStraight>(a);
  if (a.tableKeys >= 3 && a.tableKeys <= kMaxFalloffKeys) return DentLeavesOf<FalloffKind::kTable>(a);
  return DentLeavesOf<FalloffKind::kCall>(a);
}

#undef WF_DENT_INLINE
#undef WF_DENT_LAMBDA_INLINE

}  // namespace
}  // namespace wf::dent
