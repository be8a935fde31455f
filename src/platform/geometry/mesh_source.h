// A component that holds an object's mesh (the mesh filter), seen by those that only read the
// geometry (a mesh collider takes the mesh from one on its object) without knowing how it is
// drawn.
#pragma once

#include <memory>

namespace wf {

class Mesh;

class MeshSource {
 public:
  /// The object's current mesh: its own copy when it made one, else the shared asset.
  virtual std::shared_ptr<Mesh> CurrentMesh() const = 0;

 protected:
  ~MeshSource() = default;
};

}  // namespace wf
