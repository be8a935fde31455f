// CPU-side triangle mesh: the data game code reads and writes (deformation, colliders) and the
// renderer uploads. Every change goes through a setter that bumps Version(), so the GPU copy
// and physics mesh colliders can tell cheaply whether they are stale.
//
// Copies share their arrays until one of them changes an array, which then gets its own: a
// vehicle's dented copy of a body keeps sharing the UVs, colours and triangles it never
// changes.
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

namespace detail {
/// An array shared by copies until one of them changes it (single-threaded use).
template <class T>
class SharedArray {
 public:
  const std::vector<T>& Get() const { return p_ ? *p_ : Empty(); }
  /// The array to change, made this holder's own first.
  std::vector<T>& Edit() {
    if (!p_)
      p_ = std::make_shared<std::vector<T>>();
    else if (p_.use_count() > 1)
      p_ = std::make_shared<std::vector<T>>(*p_);
    return *p_;
  }
  void Set(std::vector<T>&& v) {
    if (p_ && p_.use_count() == 1)
      *p_ = std::move(v);
    else
      p_ = std::make_shared<std::vector<T>>(std::move(v));
  }
  /// Copies `v` in, into this holder's own storage when it has one (no allocation when it is
  /// large enough).
  void Assign(const std::vector<T>& v) {
    if (p_ && p_.use_count() == 1)
      *p_ = v;
    else
      p_ = std::make_shared<std::vector<T>>(v);
  }
  /// This holder's own array of `n` copies of `value`, the old contents dropped (its storage
  /// reused when it is not shared).
  std::vector<T>& Fresh(size_t n, const T& value) {
    if (p_ && p_.use_count() == 1)
      p_->assign(n, value);
    else
      p_ = std::make_shared<std::vector<T>>(n, value);
    return *p_;
  }
  void Reset() { p_.reset(); }
  /// Whether two holders share one array (tests).
  bool SameAs(const SharedArray& o) const { return p_ == o.p_; }

 private:
  static const std::vector<T>& Empty() {
    static const std::vector<T> none;
    return none;
  }
  std::shared_ptr<std::vector<T>> p_;
};
}  // namespace detail

class Mesh : public Asset {
 public:
  Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  ~Mesh() override = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  /// Vertex positions, mesh-local space, metres.
  const std::vector<Vec3>& Vertices() const { return vertices_.Get(); }
  const std::vector<Vec3>& Normals() const { return normals_.Get(); }
  const std::vector<Vec2>& UV() const { return uv_.Get(); }
  /// Per-vertex colours (linear, multiplied into the material colour); empty means white.
  const std::vector<Color>& Colors() const { return colors_.Get(); }
  int VertexCount() const { return static_cast<int>(Vertices().size()); }

  void SetVertices(std::vector<Vec3> v);
  /// SetVertices from an array the caller keeps: copied into this mesh's own storage, which
  /// is reused from one call to the next.
  void CopyVertices(const std::vector<Vec3>& v);
  /// The positions to change in place, for callers that rewrite a few of many; counts as a
  /// change (bumps Version()). The reference stays valid until the positions are set again.
  std::vector<Vec3>& EditVertices() {
    ++version_;
    return vertices_.Edit();
  }
  void SetNormals(std::vector<Vec3> n);
  /// The normals to change in place, for callers that rewrite a few of many; counts as a
  /// change (bumps Version()). The reference stays valid until the normals are set again.
  std::vector<Vec3>& EditNormals() {
    ++version_;
    return normals_.Edit();
  }
  void SetUV(std::vector<Vec2> uv);
  void SetColors(std::vector<Color> c);

  /// Triangle lists, one per submesh (a renderer's material slot i draws submesh i).
  int SubMeshCount() const { return static_cast<int>(submeshes_.Get().size()); }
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

  /// Renumbers the vertices: new vertex i is old vertex order[i]. Every per-vertex array
  /// follows and each triangle keeps its corners, so the shape, its normals and bounds stay
  /// as they were. False (and nothing changed) unless order is a permutation of the vertices.
  bool RenumberVertices(const std::vector<uint32_t>& order);

  void Clear();
  /// Appends another mesh's geometry (its submeshes are appended to ours by index).
  void Append(const Mesh& other, bool mergeSubmeshes = true);
  /// A per-object copy with its own id and version, named "<name> (Instance)".
  std::shared_ptr<Mesh> Clone() const;

  /// Checks that every attribute array matches the vertex count and every index is in range.
  bool Validate(std::string* error = nullptr) const;

  /// Whether this mesh and `other` share their arrays of positions, normals, UVs, colours and
  /// triangles, in that order (tests).
  std::vector<bool> SharesWith(const Mesh& other) const;

 private:
  std::string name_;
  detail::SharedArray<Vec3> vertices_, normals_;
  detail::SharedArray<Vec2> uv_;
  detail::SharedArray<Color> colors_;
  detail::SharedArray<std::vector<uint32_t>> submeshes_;
  Bounds bounds_;
  bool readable_ = true;
  uint64_t version_ = 1;
  uint64_t id_;
};

}  // namespace wf
