/*
 * Keeps the arrays of an indexed triangle mesh, edits them and derives normals and bounds from
 * them. The arrays sit in shared holders, so copying a mesh copies pointers, and a write first
 * gives the writer an array of its own. Edits to vertex data or indices then raise version_, which
 * together with id_ tells caches whether their copy is stale. Setting positions updates neither
 * normals nor bounds: call RecalculateNormals() and RecalculateBounds() afterwards.
 */
#include "platform/geometry/mesh.h"

#include <atomic>
#include <type_traits>

namespace wf {
namespace {
// The counter is atomic, so meshes made on different threads still get different ids. Counting
// starts at 1, so the first id is not 0.
uint64_t NextMeshId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}
// Indices() returns a reference, so its out-of-range answer needs an object that outlives the
// call.
const std::vector<uint32_t> kNoIndices;
}  // namespace

Mesh::Mesh() : id_(NextMeshId()) {}

// The version can restart at 1 because the id is new: no cache can hold an entry for this id yet.
Mesh::Mesh(const Mesh& o)
    : Asset(o),
      name_(o.name_),
      vertices_(o.vertices_),
      normals_(o.normals_),
      uv_(o.uv_),
      colors_(o.colors_),
      submeshes_(o.submeshes_),
      bounds_(o.bounds_),
      readable_(o.readable_),
      version_(1),
      id_(NextMeshId()) {}

// id_ stays this mesh's own, so the version has to move on from its old value; copying the other's
// version could make a stale cache look current.
Mesh& Mesh::operator=(const Mesh& o) {
  if (this != &o) {
    name_ = o.name_;
    vertices_ = o.vertices_;
    normals_ = o.normals_;
    uv_ = o.uv_;
    colors_ = o.colors_;
    submeshes_ = o.submeshes_;
    bounds_ = o.bounds_;
    readable_ = o.readable_;
    ++version_;
  }
  return *this;
}

void Mesh::SetVertices(std::vector<Vec3> v) {
  vertices_.Set(std::move(v));
  ++version_;
}
void Mesh::CopyVertices(const std::vector<Vec3>& v) {
  vertices_.Assign(v);
  ++version_;
}
void Mesh::SetNormals(std::vector<Vec3> n) {
  normals_.Set(std::move(n));
  ++version_;
}
void Mesh::SetUV(std::vector<Vec2> uv) {
  uv_.Set(std::move(uv));
  ++version_;
}
void Mesh::SetColors(std::vector<Color> c) {
  colors_.Set(std::move(c));
  ++version_;
}

// A negative count acts as 0. Shrinking drops the last lists, growing adds empty ones.
void Mesh::SetSubMeshCount(int count) {
  submeshes_.Edit().resize(count < 0 ? 0 : static_cast<size_t>(count));
  ++version_;
}

const std::vector<uint32_t>& Mesh::Indices(int submesh) const {
  if (submesh < 0 || submesh >= SubMeshCount()) return kNoIndices;
  return submeshes_.Get()[submesh];
}

// Setting submesh 3 on a mesh with one submesh leaves four lists, 1 and 2 of them empty. Indices
// are not compared with the vertex count here; Validate() does that.
void Mesh::SetIndices(std::vector<uint32_t> indices, int submesh) {
  if (submesh < 0) return;
  auto& all = submeshes_.Edit();
  if (submesh >= static_cast<int>(all.size())) all.resize(submesh + 1);
  all[submesh] = std::move(indices);
  ++version_;
}

int Mesh::TriangleCount() const {
  size_t n = 0;
  for (const auto& s : submeshes_.Get()) n += s.size() / 3;
  return static_cast<int>(n);
}

void Mesh::RecalculateNormals() {
  const std::vector<Vec3>& vertices = vertices_.Get();
  std::vector<Vec3>& n = normals_.Fresh(vertices.size(), Vec3());
  const uint32_t count = static_cast<uint32_t>(vertices.size());
  for (const auto& s : submeshes_.Get()) {
    // Written as i + 2 < size so that one or two leftover indices are ignored and an empty list
    // cannot wrap below zero.
    for (size_t i = 0; i + 2 < s.size(); i += 3) {
      const uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
      // The sums are written through these indices, so a bad one would write past the end of n.
      if (a >= count || b >= count || c >= count) continue;
      // Clockwise triangles seen from the front in our left-handed world: (b-a)x(c-a)
      // points towards the viewer. The cross product's length weights by area.
      const Vec3 face = Vec3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
      n[a] += face;
      n[b] += face;
      n[c] += face;
    }
  }
  // Divided by the length directly: the sums are twice the areas, far below the cut-off of
  // Normalized() on finely tessellated small parts (a centimetre-sized trim strip).
  for (auto& v : n) {
    const float len = v.Magnitude();
    // Vertices without a usable face, or whose faces cancel out, get a valid unit normal instead
    // of a division by zero.
    v = len > 1e-30f ? v / len : Vec3::Up();
  }
  ++version_;
}

void Mesh::RecalculateBounds() {
  const std::vector<Vec3>& vertices = vertices_.Get();
  if (vertices.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starting from the first vertex rather than from zero keeps the origin out of the box of a mesh
  // that lies away from it.
  Vec3 mn = vertices[0], mx = vertices[0];
  for (const auto& v : vertices) {
    mn = Vec3::Min(mn, v);
    mx = Vec3::Max(mx, v);
  }
  bounds_ = Bounds::FromMinMax(mn, mx);
}

bool Mesh::RenumberVertices(const std::vector<uint32_t>& order) {
  const size_t n = Vertices().size();
  if (order.size() != n) return false;
  // The inverse of order, with ~0u meaning not yet taken. As n entries in range without a repeat
  // form a permutation, the loop proves that before anything changes. Order {2, 0, 1} gives {1, 2,
  // 0}: old vertex 0 is now vertex 1.
  std::vector<uint32_t> newIndexOf(n, ~0u);
  for (uint32_t i = 0; i < n; ++i) {
    if (order[i] >= n || newIndexOf[order[i]] != ~0u) return false;
    newIndexOf[order[i]] = i;
  }
  auto permute = [&](auto& array) {
    const auto& old = array.Get();
    if (old.size() != n) return;  // an attribute the mesh does not have
    // Built in a separate array, since old entries are still being read while new ones are
    // written.
    std::remove_const_t<std::remove_reference_t<decltype(old)>> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = old[order[i]];
    array.Set(std::move(out));
  };
  permute(vertices_);
  permute(normals_);
  permute(uv_);
  permute(colors_);
  if (SubMeshCount() > 0) {
    auto& all = submeshes_.Edit();
    for (auto& sub : all)
      for (uint32_t& i : sub)
        if (i < n) i = newIndexOf[i];
  }
  ++version_;
  return true;
}

void Mesh::Clear() {
  vertices_.Reset();
  normals_.Reset();
  uv_.Reset();
  colors_.Reset();
  submeshes_.Reset();
  bounds_ = Bounds();
  ++version_;
}

void Mesh::Append(const Mesh& o, bool mergeSubmeshes) {
  // The other mesh's arrays are read before ours change: it may be this mesh, or share them.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): `o` may be this very mesh
  const Mesh other = o;
  // Taken before our positions grow; it is what the other mesh's indices must be shifted by.
  const uint32_t base = static_cast<uint32_t>(Vertices().size());
  const size_t oldCount = Vertices().size();
  const size_t added = other.Vertices().size();
  // An attribute neither mesh has stays absent. If only one has it, the other's vertices get the
  // default: 4 vertices without colours plus 3 with them give 4 whites, then the 3 colours.
  auto fill = [&](auto& dstArray, const auto& src, auto def) {
    if (src.empty() && dstArray.Get().empty()) return;
    auto& dst = dstArray.Edit();
    dst.resize(oldCount, def);
    if (src.empty())
      dst.resize(oldCount + added, def);
    else
      dst.insert(dst.end(), src.begin(), src.end());
  };
  if (added > 0) {
    auto& v = vertices_.Edit();
    v.insert(v.end(), other.Vertices().begin(), other.Vertices().end());
  }
  fill(normals_, other.Normals(), Vec3::Up());
  fill(uv_, other.UV(), Vec2{});
  fill(colors_, other.Colors(), Color::White());
  // Unmerged lists go behind ours: with one submesh here and two there, theirs become 1 and 2.
  const int first = mergeSubmeshes ? 0 : SubMeshCount();
  if (other.SubMeshCount() > 0) {
    auto& all = submeshes_.Edit();
    for (int s = 0; s < other.SubMeshCount(); ++s) {
      if (first + s >= static_cast<int>(all.size())) all.resize(first + s + 1);
      auto& dst = all[first + s];
      for (uint32_t i : other.Indices(s)) dst.push_back(i + base);
    }
  }
  RecalculateBounds();
  ++version_;
}

std::shared_ptr<Mesh> Mesh::Clone() const {
  auto m = std::make_shared<Mesh>(*this);
  m->name_ = name_ + " (Instance)";
  m->SetPath("");
  return m;
}

// Stops at the first problem and leaves error untouched on success. An empty attribute array is
// valid and means the mesh lacks it.
bool Mesh::Validate(std::string* error) const {
  const size_t n = Vertices().size();
  auto fail = [&](const char* what) {
    if (error) *error = what;
    return false;
  };
  if (!Normals().empty() && Normals().size() != n) return fail("normal count differs from vertex count");
  if (!UV().empty() && UV().size() != n) return fail("uv count differs from vertex count");
  if (!Colors().empty() && Colors().size() != n) return fail("colour count differs from vertex count");
  for (const auto& s : submeshes_.Get()) {
    if (s.size() % 3 != 0) return fail("index count is not a multiple of 3");
    for (uint32_t i : s)
      if (i >= n) return fail("index out of range");
  }
  return true;
}

// Two holders without any array also compare as shared.
std::vector<bool> Mesh::SharesWith(const Mesh& o) const {
  return {vertices_.SameAs(o.vertices_), normals_.SameAs(o.normals_), uv_.SameAs(o.uv_),
          colors_.SameAs(o.colors_), submeshes_.SameAs(o.submeshes_)};
}

}  // namespace wf
