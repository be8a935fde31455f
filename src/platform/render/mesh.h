// CPU-side triangle mesh: the data game code reads and writes (deformation, colliders) and the
// renderer uploads. Every change goes through a setter that bumps Version(), so the GPU copy
// and physics mesh colliders can tell cheaply whether they are stale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/bounds.h"
#include "platform/math/color.h"
#include "platform/math/vec.h"
#include "platform/scene/asset.h"

namespace wf {

class Mesh : public Asset {
 public:
  Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  ~Mesh() override = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  /// Vertex positions, mesh-local space, metres.
  const std::vector<Vec3>& Vertices() const { return vertices_; }
  const std::vector<Vec3>& Normals() const { return normals_; }
  const std::vector<Vec2>& UV() const { return uv_; }
  /// Per-vertex colours (linear, multiplied into the material colour); empty means white.
  const std::vector<Color>& Colors() const { return colors_; }
  int VertexCount() const { return static_cast<int>(vertices_.size()); }

  void SetVertices(std::vector<Vec3> v);
  void SetNormals(std::vector<Vec3> n);
  /// The normals to change in place, for callers that rewrite a few of many; counts as a
  /// change (bumps Version()). The reference stays valid until the normals are set again.
  std::vector<Vec3>& EditNormals() {
    ++version_;
    return normals_;
  }
  void SetUV(std::vector<Vec2> uv);
  void SetColors(std::vector<Color> c);

  /// Triangle lists, one per submesh (a renderer's material slot i draws submesh i).
  int SubMeshCount() const { return static_cast<int>(submeshes_.size()); }
  void SetSubMeshCount(int count);
  const std::vector<uint32_t>& Indices(int submesh = 0) const;
  /// Replaces one submesh's triangles (grows the submesh list when needed).
  void SetIndices(std::vector<uint32_t> indices, int submesh = 0);
  int TriangleCount() const;

  /// Smooth normals: area-weighted average of the faces sharing each vertex.
  void RecalculateNormals();
  /// Bounds of the vertex positions (empty box at the origin for an empty mesh).
  void RecalculateBounds();
  const Bounds& GetBounds() const { return bounds_; }
  void SetBounds(const Bounds& b) { bounds_ = b; }

  /// Whether the CPU data may be read and changed at run time (deformation skips meshes
  /// that are not readable). The data is kept either way; the flag is an authoring choice.
  bool IsReadable() const { return readable_; }
  void SetReadable(bool r) { readable_ = r; }

  /// Incremented by every change of vertex data or indices.
  uint64_t Version() const { return version_; }
  /// For callers that changed data through a path the setters do not see.
  void MarkModified() { ++version_; }
  /// Stable id of this mesh instance (copies get their own); renderers key GPU buffers by it.
  uint64_t Id() const { return id_; }

  void Clear();
  /// Appends another mesh's geometry (its submeshes are appended to ours by index).
  void Append(const Mesh& other, bool mergeSubmeshes = true);
  /// A per-object copy with its own id and version, named "<name> (Instance)".
  std::shared_ptr<Mesh> Clone() const;

  /// Checks that every attribute array matches the vertex count and every index is in range.
  bool Validate(std::string* error = nullptr) const;

 private:
  std::string name_;
  std::vector<Vec3> vertices_, normals_;
  std::vector<Vec2> uv_;
  std::vector<Color> colors_;
  std::vector<std::vector<uint32_t>> submeshes_;
  Bounds bounds_;
  bool readable_ = true;
  uint64_t version_ = 1;
  uint64_t id_;
};

}  // namespace wf
