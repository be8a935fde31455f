#include "damage/dent_groups.h"

#include "damage/dent_group_kernel.h"

namespace wf::dent {

const int32_t* PerlinPairTable() {
  static const struct Table {
    Table() {
      const unsigned char* perm = PerlinPermutation();
      for (int i = 0; i < 512; ++i) v[i] = perm[i & 255] | perm[(i + 1) & 255] << 16;
    }
    int32_t v[512];
  } table;
  return table.v;
}

uint32_t DentLeavesBaseline(const GroupArgs& a) { return DentLeavesAny(a); }

namespace {

using Kernel = uint32_t (*)(const GroupArgs&);

Kernel ChooseKernel() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) return &DentLeavesAvx2;
#endif
  return &DentLeavesBaseline;
}

}  // namespace

uint32_t DentLeaves(const GroupArgs& a) {
  static const Kernel kernel = ChooseKernel();
  return kernel(a);
}

}  // namespace wf::dent
