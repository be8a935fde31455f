// Geometry of particles, trails and terrains for the backend. Internal to the render module.
#pragma once

namespace wf {

class Engine;
struct FrameData;
struct ViewData;

/// Adds terrain meshes to the frame's draw items.
void AddEffectsGeometry(Engine& engine, FrameData& frame);
/// Builds camera-facing particle sprites and trail ribbons for one view.
void BuildEffectSprites(Engine& engine, const FrameData& frame, ViewData& view);

}  // namespace wf
