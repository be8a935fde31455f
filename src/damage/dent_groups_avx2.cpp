// The group kernel compiled for AVX2: eight lanes in one register instead of two. Only the
// kernel's own functions get the wider instruction set (everything the headers define keeps
// the baseline), and it runs only where the processor reports AVX2.
#include <cstdint>
#include <cstring>

#include "damage/dent_groups.h"
#include "platform/math/noise.h"
#include "platform/math/vec.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WF_DENT_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")
#elif defined(__x86_64__) && defined(__clang__)
#define WF_DENT_AVX2 1
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

#if defined(WF_DENT_AVX2)
#include <immintrin.h>
#define WF_DENT_GATHER 1
#endif
#include "damage/dent_group_kernel.h"

namespace wf::dent {

uint32_t DentLeavesAvx2(const GroupArgs& a) {
#if defined(WF_DENT_AVX2)
  return DentLeavesAny(a);
#else
  return DentLeavesBaseline(a);
#endif
}

void SupportOfSlotsAvx2(const SupportArgs& a, uint32_t first, uint32_t count, float& best,
                        uint32_t& bestIndex) {
#if defined(WF_DENT_AVX2)
  SupportOfSlotsAny(a, first, count, best, bestIndex);
#else
  SupportOfSlotsBaseline(a, first, count, best, bestIndex);
#endif
}

}  // namespace wf::dent

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#elif defined(__x86_64__) && defined(__clang__)
#pragma clang attribute pop
#endif
