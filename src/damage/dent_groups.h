// The dent of a run of vertex groups, eight vertices at a time, for the vertex tree.
//
// The kernel is compiled once for every machine and, on x86-64, once more for AVX2, chosen at
// run time. Its inputs are plain data so that nothing compiled for one instruction set is
// shared with the other.
#pragma once

#include <cstdint>

#include "platform/math/vec.h"

namespace wf::dent {

/// Vertices dented together; the tree's leaves start on a group.
constexpr uint32_t kGroup = 8;
/// Most slots of one leaf the kernel takes.
constexpr uint32_t kMaxLeafSlots = 256;
/// Most keys of a falloff curve the kernel computes itself (one segment per lane of a vector).
constexpr uint32_t kMaxFalloffKeys = kGroup + 1;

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
  /// A falloff of 3 to kMaxFalloffKeys keys (tableKeys; 0 for none), computed in the kernel:
  /// the keys' times, and per segment between neighbouring keys its first key's time, its
  /// span, the values and the tangents its piece of curve is made of.
  uint32_t tableKeys = 0;
  float keyTime[kMaxFalloffKeys] = {};
  float segTime[kGroup] = {}, segSpan[kGroup] = {}, segAValue[kGroup] = {}, segAOut[kGroup] = {};
  float segBValue[kGroup] = {}, segBIn[kGroup] = {};
  /// Any other falloff, called per vertex in range.
  float (*falloff)(const void* context, float t) = nullptr;
  const void* falloffContext = nullptr;
  /// The positions by slot, x, y, z one after the other: the caller's own array when it is in
  /// the index's order, else the index's copy. Leaves start on a group; only the array's last
  /// group can be short (slotCount is not a multiple of kGroup).
  float* pos = nullptr;
  uint32_t slotCount = 0;
  /// When the positions are the index's copy: the vertex of each slot, and the caller's
  /// array, where each vertex that moves is written.
  const uint32_t* order = nullptr;
  Vec3* out = nullptr;
  /// Each slot's kept noise (whole groups, the last one padded) and, per group, the bits of
  /// the lanes whose noise is still valid (cleared for the lanes that move); null noise means
  /// every vertex in range computes its noise, null bits that nothing is kept.
  const float* noise = nullptr;
  uint8_t* noiseValid = nullptr;
  /// The noise's permutation in pairs of neighbours (PerlinPairTable).
  const int32_t* permPairs = nullptr;
  /// The leaves to dent, as pairs (first group of slots, number of groups).
  const uint32_t* leaves = nullptr;
  uint32_t leafCount = 0;
  /// Per leaf: receives whether any of its vertices moved and, when one did, the leaf's new
  /// box as min x, y, z, max x, y, z (six floats per leaf).
  uint8_t* leafMoved = nullptr;
  float* leafBoxes = nullptr;
  /// When not null, receives the indices of the vertices in range, leaf by leaf in slot order
  /// (room for every vertex of the listed leaves and kGroup more, which the kernel may write).
  uint32_t* movedIds = nullptr;
};

/// The noise's permutation as 512 ints, entry i holding entries i and i + 1 (mod 256) of it in
/// its low and high 16 bits: hashing needs no wrapping, and one lookup gives both neighbours
/// the noise reads at each step.
const int32_t* PerlinPairTable();

/// Dents the listed leaves, writes the moved vertices back and refits the leaves' boxes; the
/// number of vertices in range.
uint32_t DentLeaves(const GroupArgs& a);

/// The same compiled for the baseline of the target, and for AVX2 (x86-64 only).
uint32_t DentLeavesBaseline(const GroupArgs& a);
uint32_t DentLeavesAvx2(const GroupArgs& a);

/// A search for the vertex whose position has the largest projection on a direction.
struct SupportArgs {
  /// The positions by slot, interleaved (as GroupArgs), and the vertex of each slot (null
  /// when slot and vertex are the same).
  const float* pos = nullptr;
  uint32_t slotCount = 0;
  const uint32_t* order = nullptr;
  Vec3 dir;
};

/// Brings best and bestIndex up to the largest projection on a.dir (Vec3::Dot's operations)
/// among slots [first, first + count), which start on a group and hold ascending vertices,
/// taking the lowest vertex among equal projections; NaN projections never count.
void SupportOfSlots(const SupportArgs& a, uint32_t first, uint32_t count, float& best, uint32_t& bestIndex);
void SupportOfSlotsBaseline(const SupportArgs& a, uint32_t first, uint32_t count, float& best,
                            uint32_t& bestIndex);
void SupportOfSlotsAvx2(const SupportArgs& a, uint32_t first, uint32_t count, float& best,
                        uint32_t& bestIndex);

}  // namespace wf::dent
