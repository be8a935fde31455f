// What a view can skip: boxes outside its frustum, parts too small to cover a pixel at their
// distance (a distant car's lamps, mirrors and badges), and shadow casters whose shadow cannot
// fall into the view. Internal to the render module; plain maths, tested without a context.
#pragma once

#include "platform/math/bounds.h"
#include "platform/math/mat4.h"
#include "platform/render/render_world.h"

namespace wf {

/// Frustum planes of a view-projection matrix (GL clip space), normals pointing inwards,
/// in the order left, right, bottom, top, near, far.
void FrustumPlanes(const Mat4& viewProj, VisibilityPlane out[6]);

bool BoxInPlanes(const Bounds& box, const VisibilityPlane* planes, int count);

/// The radius in pixels of the box's bounding sphere seen from `eye` by a perspective view
/// `fovDeg` high and `heightPx` pixels tall; a huge value when the eye is inside the sphere.
float ProjectedRadiusPx(const Bounds& box, const Vec3& eye, float fovDeg, int heightPx);

/// Smallest radius in pixels an item keeps being drawn at: a part lit by its own emission
/// (a lamp at night) stays down to a smaller size than one lit only by the scene.
/// `lodBias` above 1 keeps more detail, below 1 less.
float MinDrawRadiusPx(bool emissive, float lodBias);

/// Below this radius in pixels an item draws its cheaper far mesh: its rounded edges and
/// dents are then under a pixel or two.
float FarMeshRadiusPx(float lodBias);

/// True when the box swept `reach` metres along the light's travel direction `lightDir`
/// (unit length) crosses every plane: only then can it shade something inside them.
bool ShadowReachesPlanes(const Bounds& box, const Vec3& lightDir, float reach, const VisibilityPlane* planes,
                         int count);

}  // namespace wf
