// The dent of a run of vertex groups, eight vertices at a time, for the vertex tree.
//
// The kernel is compiled once for every machine and, on x86-64, once more for AVX2, chosen at
// run time. Its inputs are plain data so that nothing compiled for one instruction set is
// shared with the other.
#pragma once

#include <cstdint>

#include "platform/math/vec.h"

namespace wf::dent {

/// Vertices dented together; the tree's leaves start on a group and are padded to whole groups.
constexpr uint32_t kGroup = 8;

/// One dent as the group kernel reads it, and the index's arrays it reads and writes.
struct GroupArgs {
  Vec3 point;
  float radiusSq = 0.0f;
  Vec3 push;  ///< force · scale
  float deformMultiplier = 0.0f;
  bool useNoise = false;
  float noiseSize = 0.0f;
  /// A straight falloff (two keys, a segment of positive length), computed in the kernel.
  bool straight = false;
  float aTime = 0, bTime = 0, aValue = 0, bValue = 0, aOut = 0, bIn = 0, span = 0;
  /// Any other falloff, called per vertex in range.
  float (*falloff)(const void* context, float t) = nullptr;
  const void* falloffContext = nullptr;
  /// The positions by slot.
  float* xs = nullptr;
  float* ys = nullptr;
  float* zs = nullptr;
  /// Each slot's kept noise and, per group, the bits of the lanes whose noise is still valid;
  /// null noise means every vertex in range computes its noise.
  const float* noise = nullptr;
  uint8_t* noiseValid = nullptr;
  /// Per group: receives the bits of the lanes this dent moved (the caller clears them).
  uint8_t* movedBits = nullptr;
  /// The noise's permutation repeated to 512 entries as ints (PerlinTable512).
  const int32_t* perm512 = nullptr;
  /// The groups to dent (indices of groups of slots).
  const uint32_t* groups = nullptr;
  uint32_t groupCount = 0;
};

/// The noise's permutation as 512 ints (entry i is entry i mod 256), so that hashing needs no
/// wrapping and lanes can look it up together.
const int32_t* PerlinTable512();

/// Dents the listed groups; true when any vertex was in range.
bool DentGroups(const GroupArgs& a);

/// The same compiled for the baseline of the target, and for AVX2 (x86-64 only).
bool DentGroupsBaseline(const GroupArgs& a);
bool DentGroupsAvx2(const GroupArgs& a);

}  // namespace wf::dent
