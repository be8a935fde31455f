// The group kernel's body, included by the translation units that compile it (once per
// instruction set). Everything here has internal linkage, so the two compilations never meet.
//
// Every lane runs the very operations the per-vertex dent runs on its vertex, in the same
// order, in IEEE single precision without contraction: the lanes round exactly like it.
#pragma once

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

typedef float VF __attribute__((vector_size(4 * kGroup)));
typedef int32_t VI __attribute__((vector_size(4 * kGroup)));

inline VF Load(const float* p) {
  VF v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(float* p, const VF& v) { std::memcpy(p, &v, sizeof v); }
inline VF Splat(float f) {
  VF v;
  for (uint32_t i = 0; i < kGroup; ++i) v[i] = f;
  return v;
}
/// Lanes of a where m is set, of b elsewhere.
inline VF Select(const VI& m, const VF& a, const VF& b) { return (VF)(((VI)a & m) | ((VI)b & ~m)); }
inline unsigned LaneBits(const VI& m) {
  unsigned bits = 0;
  for (uint32_t i = 0; i < kGroup; ++i) bits |= static_cast<unsigned>(m[i] & 1) << i;
  return bits;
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
inline VF StraightFalloff(const Constants& c, const VF& t) {
  const VF s = (t - c.aTime) / c.span;
  const VF s2 = s * s, s3 = s2 * s;
  const VF h00 = Splat(2) * s3 - Splat(3) * s2 + Splat(1), h10 = s3 - Splat(2) * s2 + s;
  const VF h01 = Splat(-2) * s3 + Splat(3) * s2, h11 = s3 - s2;
  const VF inner = h00 * c.aValue + h10 * c.span * c.aOut + h01 * c.bValue + h11 * c.span * c.bIn;
  return Select(t <= c.aTime, c.aValue, Select(t >= c.bTime, c.bValue, inner));
}

template <bool kStraight>
bool DentGroupsOf(const GroupArgs& a) {
  const Constants c(a);
  bool any = false;
  for (uint32_t i = 0; i < a.groupCount; ++i) {
    const uint32_t s = a.groups[i] * kGroup;
    VF x = Load(a.xs + s), y = Load(a.ys + s), z = Load(a.zs + s);
    const VF dx = x - c.px, dy = y - c.py, dz = z - c.pz;
    const VF d2 = dx * dx + dy * dy + dz * dz;
    const VI in = d2 < c.r;
    const unsigned bits = LaneBits(in);
    if (bits == 0) continue;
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
    if (a.useNoise) {
      const uint32_t g = a.groups[i];
      VF raw = a.noise ? Load(a.noise + s) : Splat(0);
      const unsigned fresh = a.noise ? bits & ~static_cast<unsigned>(a.noiseValid[g]) : bits;
      for (unsigned b = fresh; b != 0; b &= b - 1) {
        const int l = __builtin_ctz(b);
        raw[l] = PerlinNoise(a.noiseSize * x[l], a.noiseSize * y[l]);
      }
      n = raw + Splat(0.5f);
    }
    x = Select(in, x + c.pushX * w * n, x);
    y = Select(in, y + c.pushY * w * n, y);
    z = Select(in, z + c.pushZ * w * n, z);
    Store(a.xs + s, x);
    Store(a.ys + s, y);
    Store(a.zs + s, z);
    a.movedBits[a.groups[i]] = static_cast<uint8_t>(bits);
    any = true;
  }
  return any;
}

inline bool DentGroupsAny(const GroupArgs& a) { return a.straight ? DentGroupsOf<true>(a) : DentGroupsOf<false>(a); }

}  // namespace
}  // namespace wf::dent
