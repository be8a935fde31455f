// Two-dimensional Perlin gradient noise in roughly 0..1 (0.5 at integer lattice points).
#pragma once

namespace wf {

float PerlinNoise(float x, float y);

/// The noise's 256-entry permutation, for code that evaluates the same noise several lanes at
/// a time and must agree with PerlinNoise bit for bit.
const unsigned char* PerlinPermutation();

}  // namespace wf
