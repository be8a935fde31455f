// Per-engine lists of the render components that are active and enabled; components add
// themselves in OnEnable and leave in OnDisable (which also runs before destruction), so
// the raw pointers here are always alive. Internal to the render module.
#pragma once

#include <algorithm>
#include <vector>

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

struct RenderWorld {
  std::vector<Renderer*> renderers;
  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<Environment*> environments;
  std::vector<ParticleSystem*> particles;
  std::vector<TrailRenderer*> trails;
  std::vector<Terrain*> terrains;
};

inline RenderWorld& WorldOf(Engine& e) { return e.Statics<RenderWorld>(); }

}  // namespace wf
