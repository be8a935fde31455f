/*
 * Holds a mesh's vertex arrays and submesh index lists, and derives normals and bounds from them.
 * Changes to geometry raise the version, while the id tells instances apart, so a cached copy can
 * be matched by id and checked by version. Setters store what they are given without checking it;
 * Validate tests that the arrays agree. Bounds do not follow SetVertices, so RecalculateBounds
 * must be called after it.
 */
#include "platform/render/mesh.h"

#include <atomic>

namespace wf {
namespace {
uint64_t NextMeshId() {
  static std::atomic<uint64_t> next{1};
  return next++;
}
// Indices returns a reference, so the empty result has to outlive the call.
const std::vector<uint32_t> kNoIndices;
}  // namespace

Mesh::Mesh() : id_(NextMeshId()) {}

// A copy is a new instance: it takes a fresh id and restarts at version 1, whatever the source had
// reached.
Mesh::Mesh(const Mesh& o)
    : Asset(o), name_(o.name_), vertices_(o.vertices_), normals_(o.normals_), uv_(o.uv_),
      colors_(o.colors_), submeshes_(o.submeshes_), bounds_(o.bounds_), readable_(o.readable_),
      version_(1), id_(NextMeshId()) {}

// The target keeps its id and raises its own version rather than taking the source's, so data
// cached under that id shows as stale.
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

void Mesh::SetVertices(std::vector<Vec3> v) { vertices_ = std::move(v); ++version_; }
void Mesh::SetNormals(std::vector<Vec3> n) { normals_ = std::move(n); ++version_; }
void Mesh::SetUV(std::vector<Vec2> uv) { uv_ = std::move(uv); ++version_; }
void Mesh::SetColors(std::vector<Color> c) { colors_ = std::move(c); ++version_; }

void Mesh::SetSubMeshCount(int count) {
  submeshes_.resize(count < 0 ? 0 : static_cast<size_t>(count));
  ++version_;
}

const std::vector<uint32_t>& Mesh::Indices(int submesh) const {
  if (submesh < 0 || submesh >= SubMeshCount()) return kNoIndices;
  return submeshes_[submesh];
}

void Mesh::SetIndices(std::vector<uint32_t> indices, int submesh) {
  if (submesh < 0) return;
  // Setting submesh 3 on a mesh with one submesh grows the list to four, leaving 1 and 2 empty.
  if (submesh >= SubMeshCount()) submeshes_.resize(submesh + 1);
  submeshes_[submesh] = std::move(indices);
  ++version_;
}

int Mesh::TriangleCount() const {
  size_t n = 0;
  for (const auto& s : submeshes_) n += s.size() / 3;
  return static_cast<int>(n);
}

void Mesh::RecalculateNormals() {
  std::vector<Vec3> n(vertices_.size());
  const uint32_t count = static_cast<uint32_t>(vertices_.size());
  for (const auto& s : submeshes_) {
    // The bound skips one or two leftover indices at the end of a list.
    for (size_t i = 0; i + 2 < s.size(); i += 3) {
      const uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
      if (a >= count || b >= count || c >= count) continue;
      // Clockwise triangles seen from the front in our left-handed world: (b-a)x(c-a)
      // points towards the viewer. The cross product's length weights by area.
      const Vec3 face = Vec3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      n[a] += face;
      n[b] += face;
      n[c] += face;
    }
  }
  // Divided by the length directly: the sums are twice the areas, far below the cut-off of
  // Normalized() on finely tessellated small parts (a centimetre-sized trim strip).
  for (auto& v : n) {
    const float len = v.Magnitude();
    // A vertex that no triangle uses, or whose faces cancel out, has a sum near zero and gets the
    // up vector instead of a division by zero.
    v = len > 1e-30f ? v / len : Vec3::Up();
  }
  normals_ = std::move(n);
  ++version_;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starts from a real vertex, not the origin, which would otherwise be pulled into the box.
  Vec3 mn = vertices_[0], mx = vertices_[0];
  for (const auto& v : vertices_) {
    mn = Vec3::Min(mn, v);
    mx = Vec3::Max(mx, v);
  }
  bounds_ = Bounds::FromMinMax(mn, mx);
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  submeshes_.clear();
  bounds_ = Bounds();
  ++version_;
}

void Mesh::Append(const Mesh& o, bool mergeSubmeshes) {
  // Taken before the vertices are added: with 4 vertices here, the other mesh's index 2 becomes 6.
  const uint32_t base = static_cast<uint32_t>(vertices_.size());
  const size_t oldCount = vertices_.size();
  auto fill = [&](auto& dst, const auto& src, auto def) {
    if (src.empty() && dst.empty()) return;
    // Pads our part first so that the new values line up with the new vertices. If 4 vertices
    // without normals receive 3 with them, the first 4 get the up vector and the 3 are copied
    // after. An attribute missing on both sides stays empty.
    dst.resize(oldCount, def);
    if (src.empty()) dst.resize(oldCount + o.vertices_.size(), def);
    else dst.insert(dst.end(), src.begin(), src.end());
  };
  vertices_.insert(vertices_.end(), o.vertices_.begin(), o.vertices_.end());
  fill(normals_, o.normals_, Vec3::Up());
  fill(uv_, o.uv_, Vec2{});
  fill(colors_, o.colors_, Color::White());
  // Merging adds submesh s to our submesh s; otherwise the other's lists follow ours, so its
  // submesh 0 becomes 2 if we had two.
  const int first = mergeSubmeshes ? 0 : SubMeshCount();
  for (int s = 0; s < o.SubMeshCount(); ++s) {
    if (first + s >= SubMeshCount()) submeshes_.resize(first + s + 1);
    auto& dst = submeshes_[first + s];
    for (uint32_t i : o.submeshes_[s]) dst.push_back(i + base);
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

// Empty attribute arrays pass, as they are optional. Stops at the first mismatch and writes its
// reason to error, which may be null and is left untouched on success.
bool Mesh::Validate(std::string* error) const {
  const size_t n = vertices_.size();
  auto fail = [&](const char* what) {
    if (error) *error = what;
    return false;
  };
  if (!normals_.empty() && normals_.size() != n) return fail("normal count differs from vertex count");
  if (!uv_.empty() && uv_.size() != n) return fail("uv count differs from vertex count");
  if (!colors_.empty() && colors_.size() != n) return fail("colour count differs from vertex count");
  for (const auto& s : submeshes_) {
    if (s.size() % 3 != 0) return fail("index count is not a multiple of 3");
    for (uint32_t i : s)
      if (i >= n) return fail("index out of range");
  }
  return true;
}

}  // namespace wf
