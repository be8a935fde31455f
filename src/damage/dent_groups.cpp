/*
 * Routes dent and support-search calls to the AVX2 or the baseline build of the same kernel
 * templates, and builds the pair table that callers hand over in GroupArgs::permPairs.
 */
#include "damage/dent_groups.h"

#include "damage/dent_group_kernel.h"

namespace wf::dent {

const int32_t* PerlinPairTable() {
  static const struct Table {
    Table() {
      const unsigned char* perm = PerlinPermutation();
      // Entry 255 pairs perm[255] with perm[0], and entries 256 to 511 repeat the first half, so
      // an index of 255 + 255 = 510 stays inside.
      for (int i = 0; i < 512; ++i) v[i] = perm[i & 255] | perm[(i + 1) & 255] << 16;
    }
    int32_t v[512];
  } table;
  return table.v;
}

uint32_t DentLeavesBaseline(const GroupArgs& a) { return DentLeavesAny(a); }
void SupportOfSlotsBaseline(const SupportArgs& a, uint32_t first, uint32_t count, float& best,
                            uint32_t& bestIndex) {
  SupportOfSlotsAny(a, first, count, best, bestIndex);
}

namespace {

using Kernel = uint32_t (*)(const GroupArgs&);
using Support = void (*)(const SupportArgs&, uint32_t, uint32_t, float&, uint32_t&);

bool HasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

uint32_t DentLeaves(const GroupArgs& a) {
  // The static is initialised on the first call only, so later calls skip the processor check.
  static const Kernel kernel = HasAvx2() ? &DentLeavesAvx2 : &DentLeavesBaseline;
  return kernel(a);
}

void SupportOfSlots(const SupportArgs& a, uint32_t first, uint32_t count, float& best, uint32_t& bestIndex) {
  static const Support search = HasAvx2() ? &SupportOfSlotsAvx2 : &SupportOfSlotsBaseline;
  search(a, first, count, best, bestIndex);
}

}  // namespace wf::dent
