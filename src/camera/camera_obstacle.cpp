/*
 * Reduces a mesh's foliage to a few spheres and tests rays against them. Components enlist in a
 * per-engine registry while enabled, and Start fills their spheres in local space; until then a
 * ray finds nothing in them. RaycastAll walks the registry, and Raycast places the spheres with
 * the object's current transform, so moving the object needs no new gathering, whereas a changed
 * mesh would.
 */
#include "camera/camera_obstacle.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/geometry/mesh.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"

namespace wf {

namespace {
struct Registry {
  std::vector<CameraObstacle*> all;
};

// Finds the representative of a vertex's piece. Each visited entry is re-pointed at its
// grandparent, so long chains shorten as they are walked: with 3→2→1→0, Root of 3 links 3 to 1 and
// returns 0.
uint32_t Root(std::vector<uint32_t>& parent, uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}
}  // namespace

void CameraObstacle::VisitFields(FieldVisitor& f) {
  f("Submesh", Submesh);
  f("Padding", Padding);
}

const std::vector<CameraObstacle*>& CameraObstacle::All(Engine& engine) {
  return engine.Statics<Registry>().all;
}

void CameraObstacle::OnEnable() { engine().Statics<Registry>().all.push_back(this); }

void CameraObstacle::OnDisable() {
  // The registry holds raw pointers, so a disabled component must leave it before it can be
  // destroyed.
  auto& all = engine().Statics<Registry>().all;
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void CameraObstacle::Start() { Gather(); }

void CameraObstacle::Gather() {
  gathered_ = true;
  spheres_.clear();
  const MeshFilter* filter = GetComponent<MeshFilter>();
  const std::shared_ptr<Mesh> mesh = filter ? filter->CurrentMesh() : nullptr;
  if (!mesh) return;
  for (int s = 0; s < mesh->SubMeshCount(); ++s) {
    // A negative Submesh takes all of them; an index beyond the mesh's count matches none and
    // leaves no spheres.
    if (Submesh >= 0 && s != Submesh) continue;
    for (Sphere piece : PieceSpheres(mesh->Vertices(), mesh->Indices(s))) {
      piece.radius += std::max(Padding, 0.0f);
      spheres_.push_back(piece);
    }
  }
}

std::vector<CameraObstacle::Sphere> CameraObstacle::PieceSpheres(const std::vector<Vec3>& vertices,
                                                                 const std::vector<uint32_t>& indices) {
  const uint32_t n = static_cast<uint32_t>(vertices.size());
  std::vector<uint32_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0u);
  std::vector<bool> used(n, false);
  // An incomplete triangle at the end of the list is ignored.
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    // One bad index drops the whole triangle, before it can index outside the vertex-sized arrays.
    if (a >= n || b >= n || c >= n) continue;
    used[a] = used[b] = used[c] = true;
    // Pieces join through shared indices, not positions: two vertices at the same point with
    // different indices stay separate unless triangles link them.
    parent[Root(parent, b)] = Root(parent, a);
    parent[Root(parent, c)] = Root(parent, a);
  }
  // Per piece: the box around it, then the sphere around the box's centre.
  std::vector<int> pieceOf(n, -1);
  std::vector<Vec3> lo, hi;
  for (uint32_t i = 0; i < n; ++i) {
    if (!used[i]) continue;
    const uint32_t r = Root(parent, i);
    if (pieceOf[r] < 0) {
      pieceOf[r] = static_cast<int>(lo.size());
      lo.push_back(vertices[i]);
      hi.push_back(vertices[i]);
    }
    const size_t p = static_cast<size_t>(pieceOf[r]);
    lo[p] = Vec3::Min(lo[p], vertices[i]);
    hi[p] = Vec3::Max(hi[p], vertices[i]);
  }
  std::vector<Sphere> out(lo.size());
  for (size_t p = 0; p < lo.size(); ++p) out[p].centre = (lo[p] + hi[p]) * 0.5f;
  // The radius needs the final centre, hence a second pass. Vertices (0,0,0), (2,0,0) and (0,2,0)
  // give centre (1,1,0) and radius about 1.41.
  for (uint32_t i = 0; i < n; ++i)
    if (used[i]) {
      Sphere& s = out[static_cast<size_t>(pieceOf[Root(parent, i)])];
      s.radius = std::max(s.radius, Vec3::Distance(s.centre, vertices[i]));
    }
  return out;
}

bool CameraObstacle::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                             float& distance) const {
  const Transform& t = transform();
  const Vec3 scale = t.LossyScale();
  // The largest axis scale keeps a stretched piece inside its sphere; the absolute value handles
  // mirrored objects.
  const float grow = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
  bool any = false;
  float best = maxDistance;
  for (const Sphere& s : spheres_) {
    const Vec3 c = t.TransformPoint(s.centre);
    const float r = s.radius * grow;
    const Vec3 oc = origin - c;
    // With a unit direction the entry distance solves t² + 2bt + q = 0. From 10 m in front of a
    // sphere of radius 2: b = -10, q = 96, disc = 4, so the ray enters at 8.
    const float b = Vec3::Dot(oc, direction);
    const float q = Vec3::Dot(oc, oc) - r * r;
    // A ray from inside a volume cannot be helped by pulling in: the vehicle itself is under
    // the leaves (and the volume's own far side is no obstacle to it).
    if (q <= 0.0f) continue;
    const float disc = b * b - q;
    if (b > 0.0f || disc < 0.0f) continue;  // pointing away, or missing it
    const float enter = -b - std::sqrt(disc);
    if (enter < best) {
      best = enter;
      any = true;
    }
  }
  if (any) distance = best;
  return any;
}

bool CameraObstacle::RaycastAll(Engine& engine, const Vec3& origin, const Vec3& direction, float maxDistance,
                                float& distance) {
  bool any = false;
  float best = maxDistance;
  for (const CameraObstacle* o : All(engine)) {
    float d = 0.0f;
    // The limit shrinks to the nearest entry so far. It is held in a local copy, so a caller may
    // pass one variable as both limit and result, as CheckObstacles does; without a hit that
    // variable stays unchanged.
    if (o->Raycast(origin, direction, best, d) && d <= best) {
      best = d;
      any = true;
    }
  }
  if (any) distance = best;
  return any;
}

}  // namespace wf
