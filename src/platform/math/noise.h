// Two-dimensional Perlin gradient noise in roughly 0..1 (0.5 at integer lattice points).
#pragma once

namespace wf {

float PerlinNoise(float x, float y);

}  // namespace wf
