#include "damage/dent_groups.h"

#include "damage/dent_group_kernel.h"

namespace wf::dent {

bool DentGroupsBaseline(const GroupArgs& a) { return DentGroupsAny(a); }

namespace {

using Kernel = bool (*)(const GroupArgs&);

Kernel ChooseKernel() {
#if defined(__x86_64__) && defined(__GNUC__)
  if (__builtin_cpu_supports("avx2")) return &DentGroupsAvx2;
#endif
  return &DentGroupsBaseline;
}

}  // namespace

bool DentGroups(const GroupArgs& a) {
  static const Kernel kernel = ChooseKernel();
  return kernel(a);
}

}  // namespace wf::dent
