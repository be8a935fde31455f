// Per-engine lists of the render components that are active and enabled; components add
// themselves in OnEnable and leave in OnDisable (which also runs before destruction), so
// the raw pointers here are always alive. Internal to the render module.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/math/bounds.h"
#include "platform/scene/engine.h"

namespace wf {

class Renderer;
class Camera;
class Light;
class Environment;
class ParticleSystem;
class TrailRenderer;
class Terrain;

template <class T>
void ListAdd(std::vector<T*>& v, T* p) {
  if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}
template <class T>
void ListRemove(std::vector<T*>& v, T* p) {
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

/// A camera's frustum as seen by the visibility pass: planes with inward normals.
struct VisibilityPlane {
  Vec3 n;
  float d;
};
struct VisibilityCamera {
  VisibilityPlane planes[6];
  uint32_t cullingMask;
};

struct RenderWorld {
  std::vector<Renderer*> renderers;
  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<Environment*> environments;
  std::vector<ParticleSystem*> particles;
  std::vector<TrailRenderer*> trails;
  std::vector<Terrain*> terrains;
  /// The cameras of the latest visibility pass; a renderer tests itself against them the
  /// first time it is asked in that pass (most renderers are never asked in a headless run).
  std::vector<VisibilityCamera> visibilityCameras;
  uint64_t visibilityPass = 0;
};

/// True when the box is inside (or crosses) a camera frustum of the pass that may see layer.
bool VisibleToAnyCamera(const RenderWorld& w, const Bounds& box, int layer);

inline RenderWorld& WorldOf(Engine& e) { return e.Statics<RenderWorld>(); }

}  // namespace wf
