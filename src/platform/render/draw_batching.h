// Groups a view's draw items into instanced batches: items that draw the same mesh part with
// the same shading state and whose lights fit one list become one draw call, each copy
// carrying its own transform, colour and emission. Internal to the render module; plain data,
// no GL, so the grouping is tested without a context.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/render_backend.h"

namespace wf {

/// The point and spot lights of `f` that reach `box`, strongest first, at most `limit`;
/// `reaching` receives how many reach it before the limit cuts the list.
std::vector<int> PickLights(const FrameData& f, const Bounds& box, int limit, int* reaching = nullptr);

struct DrawBatch {
  uint32_t first = 0, count = 0;  ///< a run of BatchPlan::order
  std::vector<int> lights;        ///< indexes into FrameData::lights, shared by the run
};

struct BatchPlan {
  std::vector<uint32_t> order;  ///< item indexes, batch by batch
  std::vector<DrawBatch> batches;
};

/// Batches of `items` (indexes into f.items). Opaque items are reordered so equal ones meet;
/// with `keepOrder` (blended items, drawn back to front) only neighbours merge. Every copy in
/// a batch sees the union of the copies' own lights, kept within `lightLimit`: a light that
/// does not reach a copy adds nothing to it, so the picture is the one separate draws give.
/// An item reached by more lights than the limit keeps its own strongest ones and draws alone.
BatchPlan PlanBatches(const FrameData& f, const std::vector<uint32_t>& items, int lightLimit, bool keepOrder);

/// Reorders `backToFront` (blended items, farthest first) so that far items of one look (same
/// material values, mesh aside) that follow each other are grouped by mesh, for PlanBatches to
/// merge. Overlapping panes of one colour and opacity give nearly the same picture in either
/// order; items that are not `far` and items between different looks keep their places.
void GroupFarBlended(const FrameData& f, std::vector<uint32_t>& backToFront, const std::vector<bool>& far);

/// The mesh an item casts its shadow with: its shadow shape where it has one (rounded edges
/// and wheel facets are far under a shadow-map texel), else the one its view draws.
inline const Mesh* ShadowMeshOf(const DrawItem& d) { return d.shadowMesh ? d.shadowMesh : d.mesh; }

/// Batches of shadow casters: the depth pass needs only the mesh part (of ShadowMeshOf) and
/// the face culling.
BatchPlan PlanShadowBatches(const FrameData& f, const std::vector<uint32_t>& items);

/// The colour, metallic and smoothness an item draws with: its material's, overridden by its
/// property block.
struct ItemSurface {
  Color base, emission;
  float metallic = 0, smoothness = 0;
};
ItemSurface SurfaceOf(const DrawItem& d);

/// True when the item's transform mirrors it (its faces wind the other way).
bool Mirrored(const Mat4& m);

}  // namespace wf
