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
    ix += (VI)(sx < __builtin_convertvector(ix, VF));                                 // adds -1 below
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
      : px(Splat(a.point.x)), py(Splat(a.point.y)), pz(Splat(a.point.z)), r(Splat(a.radiusSq)),
        pushX(Splat(a.push.x)), pushY(Splat(a.push.y)), pushZ(Splat(a.push.z)), dm(Splat(a.deformMultiplier)),
        aTime(Splat(a.aTime)), bTime(Splat(a.bTime)), aValue(Splat(a.aValue)), bValue(Splat(a.bValue)),
        aOut(Splat(a.aOut)), bIn(Splat(a.bIn)), span(Splat(a.span)) {}
  VF px, py, pz, r, pushX, pushY, pushZ, dm;
  VF aTime, bTime, aValue, bValue, aOut, bIn, span;
};

/// The straight falloff (a Hermite segment with its end values outside), as the curve
/// computes it for one value.
WF_DENT_INLINE VF StraightFalloff(const Constants& c, const VF& t) {
  const VF s = (t - c.aTime) / c.span;
  const VF s2 = s * s, s3 = s2 * s;
  const VF h00 = Splat(2) * s3 - Splat(3) * s2 + Splat(1), h10 = s3 - Splat(2) * s2 + s;
  const VF h01 = Splat(-2) * s3 + Splat(3) * s2, h11 = s3 - s2;
  const VF inner = h00 * c.aValue + h10 * c.span * c.aOut + h01 * c.bValue + h11 * c.span * c.bIn;
  return Select(t <= c.aTime, c.aValue, Select(t >= c.bTime, c.bValue, inner));
}

/// The smallest and the largest lane of a vector, halving it three times; the lanes hold no
/// NaN (the accumulators start at infinity and never take one in), so any order of comparison
/// gives these values.
WF_DENT_INLINE float LowestLane(VF v) {
  v = Select(v < __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3), v, __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
  v = Select(v < __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5), v, __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5));
  return v[0] < v[1] ? v[0] : v[1];
}
WF_DENT_INLINE float HighestLane(VF v) {
  v = Select(v > __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3), v, __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
  v = Select(v > __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5), v, __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5));
  return v[0] > v[1] ? v[0] : v[1];
}

template <bool kStraight>
uint32_t DentLeavesOf(const GroupArgs& a) {
  const Constants c(a);
  // The arrays in locals: the kernel's stores could otherwise alias the arguments' fields,
  // which would be read again after every store.
  float* const xs = a.xs;
  float* const ys = a.ys;
  float* const zs = a.zs;
  const uint32_t* const order = a.order;
  Vec3* const out = a.out;
  const float* const noise = a.noise;
  uint8_t* const noiseValid = a.noiseValid;
  uint32_t* const movedIds = a.movedIds;
  const uint32_t* const leaves = a.leaves;
  const uint32_t leafCount = a.leafCount;
  const bool useNoise = a.useNoise;
  const VF noiseSize = Splat(a.noiseSize);
  const VF inf = Splat(INFINITY), negInf = Splat(-INFINITY);
  constexpr uint32_t kAhead = 4;
  uint32_t moved = 0;
  for (uint32_t leaf = 0; leaf < leafCount; ++leaf) {
    const uint32_t first = leaves[2 * leaf], end = first + leaves[2 * leaf + 1];
    // The leaves in reach lie apart in memory and are rarely in cache when a hit comes: ask
    // for the slots of a leaf a few ahead while this one is dented.
    if (leaf + kAhead < leafCount) {
      const uint32_t s = leaves[2 * (leaf + kAhead)] * kGroup;
      __builtin_prefetch(xs + s, 1);
      __builtin_prefetch(ys + s, 1);
      __builtin_prefetch(zs + s, 1);
      __builtin_prefetch(order + s);
      if (noise) __builtin_prefetch(noise + s);
    }
    // The leaf's box is refitted from its lanes as they are dented: a comparison with NaN is
    // false, so the padding (and any NaN vertex, which no dent reaches) stays out of it.
    VF mnX = inf, mnY = inf, mnZ = inf, mxX = negInf, mxY = negInf, mxZ = negInf;
    bool leafMoved = false;
    for (uint32_t g = first; g < end; ++g) {
      const uint32_t s = g * kGroup;
      VF x = Load(xs + s), y = Load(ys + s), z = Load(zs + s);
      const VF dx = x - c.px, dy = y - c.py, dz = z - c.pz;
      const VF d2 = dx * dx + dy * dy + dz * dz;
      const VI in = d2 < c.r;
      const unsigned bits = LaneBits(in);
      if (bits != 0) {
        const VF t = d2 / c.r;
        VF f;
        if constexpr (kStraight) {
          f = StraightFalloff(c, t);
        } else {
          f = Splat(0);
          for (unsigned b = bits; b != 0; b &= b - 1) {
            const int l = __builtin_ctz(b);
            f[l] = a.falloff(a.falloffContext, t[l]);
          }
        }
        const VF w = c.dm * f;
        VF n = Splat(1.0f);
        if (useNoise) {
          VF raw = noise ? Load(noise + s) : Splat(0);
          const unsigned fresh = noise ? bits & ~static_cast<unsigned>(noiseValid[g]) : bits;
          if (fresh != 0) raw = PerlinLanes(a.permPairs, noiseSize * x, noiseSize * y, fresh, raw);
          n = raw + Splat(0.5f);
        }
        // Whatever this dent's noise, the kept noise of a vertex that moves is stale.
        if (noiseValid) noiseValid[g] = static_cast<uint8_t>(noiseValid[g] & ~bits);
        x = Select(in, x + c.pushX * w * n, x);
        y = Select(in, y + c.pushY * w * n, y);
        z = Select(in, z + c.pushZ * w * n, z);
        Store(xs + s, x);
        Store(ys + s, y);
        Store(zs + s, z);
        // Every lane stores, those that did not move into a sink, and the moved indices are
        // packed by a count that grows by the lane's bit: no loop whose exit depends on how
        // many lanes moved (a misprediction per group).
        Vec3 sink;
        if (movedIds) {
#pragma GCC unroll 8
          for (uint32_t l = 0; l < kGroup; ++l) {
            const uint32_t vi = order[s + l], m = bits >> l & 1u;
            Vec3* const dst = m ? out + (m ? vi : 0u) : &sink;
            *dst = Vec3(xs[s + l], ys[s + l], zs[s + l]);
            movedIds[moved] = vi;
            moved += m;
          }
        } else {
#pragma GCC unroll 8
          for (uint32_t l = 0; l < kGroup; ++l) {
            const uint32_t vi = order[s + l], m = bits >> l & 1u;
            Vec3* const dst = m ? out + (m ? vi : 0u) : &sink;
            *dst = Vec3(xs[s + l], ys[s + l], zs[s + l]);
          }
          moved += static_cast<uint32_t>(__builtin_popcount(bits));
        }
        leafMoved = true;
      }
      mnX = Select(x < mnX, x, mnX);
      mnY = Select(y < mnY, y, mnY);
      mnZ = Select(z < mnZ, z, mnZ);
      mxX = Select(x > mxX, x, mxX);
      mxY = Select(y > mxY, y, mxY);
      mxZ = Select(z > mxZ, z, mxZ);
    }
    a.leafMoved[leaf] = leafMoved;
    if (leafMoved) {
      float* box = a.leafBoxes + 6 * leaf;
      box[0] = LowestLane(mnX);
      box[1] = LowestLane(mnY);
      box[2] = LowestLane(mnZ);
      box[3] = HighestLane(mxX);
      box[4] = HighestLane(mxY);
      box[5] = HighestLane(mxZ);
    }
  }
  return moved;
}

inline uint32_t DentLeavesAny(const GroupArgs& a) {
  return a.straight ? DentLeavesOf<true>(a) : DentLeavesOf<false>(a);
}

#undef WF_DENT_INLINE

}  // namespace
}  // namespace wf::dent
