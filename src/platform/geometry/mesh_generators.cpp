/*
 * Builds meshes for basic shapes, wheels and lofted bodies, either by direct call or from a
 * MeshDesc. Shape functions gather vertices and indices in a Builder, whose Build() moves them
 * into a Mesh. For descriptions, Build() first checks the limits of the whole tree of parts, then
 * BuildChecked() picks the generator, applies the settings and recurses into the parts.
 * BuildChecked() does not repeat the limit check, so whoever calls it directly must have run
 * CheckDescLimits() before. DescKey() turns a description into bytes that can identify it.
 */
#include "platform/geometry/mesh_generators.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/math/quat.h"
#include "platform/scene/fields.h"

namespace wf::meshgen {
namespace {

// Accumulates geometry; every triangle is added clockwise as seen from its front.
struct Builder {
  // The three vertex arrays run in parallel and grow only through Add(), so one index fits them
  // all.
  std::vector<Vec3> pos, nrm;
  std::vector<Vec2> uv;
  std::vector<uint32_t> idx;

  uint32_t Add(const Vec3& p, const Vec3& n, const Vec2& t) {
    pos.push_back(p);
    nrm.push_back(n);
    uv.push_back(t);
    return static_cast<uint32_t>(pos.size() - 1);
  }
  // Quad given bottom-left, top-left, top-right, bottom-right as seen from the front.
  void Quad(uint32_t bl, uint32_t tl, uint32_t tr, uint32_t br) {
    // Split along the diagonal from bottom-left to top-right; both halves keep the clockwise
    // order.
    idx.insert(idx.end(), {bl, tl, tr, bl, tr, br});
  }
  // Triangle turned so that its front faces `towards`.
  void TriFacing(uint32_t a, uint32_t b, uint32_t c, const Vec3& towards) {
    // The cross product points to the side from which a, b, c look clockwise. If that is away from
    // `towards`, swapping two corners flips it; a triangle without area keeps its order.
    const Vec3 n = Vec3::Cross(pos[b] - pos[a], pos[c] - pos[a]);
    if (Vec3::Dot(n, towards) < 0) std::swap(b, c);
    idx.insert(idx.end(), {a, b, c});
  }

  // Parametric patch: p(s, t) for s, t in 0..1, s to the right and t up as seen from the
  // front. Normals come from the surface derivatives, so seams and poles stay smooth.
  void Patch(int ns, int nt, const std::function<Vec3(float, float)>& p,
             const std::function<Vec2(float, float)>& tex = nullptr) {
    // A builder may already hold other geometry, so the patch's indices start here. ns and nt must
    // be at least 1, as they are divisors below.
    const uint32_t base = static_cast<uint32_t>(pos.size());
    const float e = 1e-3f;
    // Makes (ns + 1) * (nt + 1) vertices. On a closed surface the first and last columns share
    // positions but not texture coordinates, which is why the seam is not welded.
    for (int j = 0; j <= nt; ++j)
      for (int i = 0; i <= ns; ++i) {
        const float s = float(i) / ns, t = float(j) / nt;
        auto normalAt = [&](float tt) {
          // Differences are central inside the patch and one-sided at its borders, so p is never
          // asked for values outside 0..1.
          const float s0 = std::max(0.0f, s - e), s1 = std::min(1.0f, s + e);
          const float t0 = std::max(0.0f, tt - e), t1 = std::min(1.0f, tt + e);
          const Vec3 ds = p(s1, tt) - p(s0, tt), dt = p(s, t1) - p(s, t0);
          // The differences are tiny (about e times the patch size), so they are made unit
          // before crossing; a direction that vanishes next to the other one is a pole.
          const float ls = ds.Magnitude(), lt = dt.Magnitude();
          // The zero vector tells the caller below that this point has no normal of its own.
          if (ls <= 1e-4f * lt || lt <= 1e-4f * ls) return Vec3{};
          // Up crossed with right points at the viewer in the left-handed world; the other order
          // would turn the shading inside out.
          return Vec3::Cross(dt / lt, ds / ls);
        };
        Vec3 n = normalAt(t);
        // Degenerate at poles: look just inside the patch.
        if (n.SqrMagnitude() < 1e-8f) n = normalAt(t < 0.5f ? t + 0.01f : t - 0.01f);
        Add(p(s, t), n.Normalized(), tex ? tex(s, t) : Vec2{s, t});
      }
    // A row holds one vertex more than it has cells, so the vertex above bl is bl + row. With ns =
    // 4, cell i = 1 of row j = 2 starts at base + 11.
    const uint32_t row = ns + 1;
    for (int j = 0; j < nt; ++j)
      for (int i = 0; i < ns; ++i) {
        const uint32_t bl = base + j * row + i;
        Quad(bl, bl + row, bl + row + 1, bl + 1);
      }
  }

  // Moves the arrays out, so a builder serves for one mesh. An empty builder still gives a mesh,
  // with no vertices and one empty submesh, not null.
  std::shared_ptr<Mesh> Build(const char* name) {
    auto m = std::make_shared<Mesh>();
    m->SetName(name);
    m->SetVertices(std::move(pos));
    m->SetNormals(std::move(nrm));
    m->SetUV(std::move(uv));
    m->SetIndices(std::move(idx), 0);
    m->RecalculateBounds();
    return m;
  }
};

// Rotates y-up geometry so that its long axis is `axis` (0 x, 1 y, 2 z), keeping handedness.
Vec3 AxisFromY(const Vec3& v, int axis) {
  // +y goes to +x and +x to -y. Without the minus sign this would be a mirroring, and clockwise
  // triangles would turn counter-clockwise. Being a pure rotation, it suits normals as well as
  // positions.
  if (axis == 0) return {v.y, -v.x, v.z};
  if (axis == 2) return {v.x, -v.z, v.y};
  return v;
}

// Gives each face its own grid of vertices, so neighbouring faces can have different normals at a
// shared edge. `shape`, if given, moves each point of the flat box and may replace its normal.
// `cells` must be at least 1.
void BoxFaces(Builder& b, const Vec3& half, int cells, const std::function<Vec3(const Vec3&, Vec3*)>& shape) {
  // Face normal n, up u; right = n x u (see Builder::Quad for the winding).
  const Vec3 normals[6] = {Vec3::Right(), Vec3::Left(),    Vec3::Up(),
                           Vec3::Down(),  Vec3::Forward(), Vec3::Back()};
  // Each up vector is perpendicular to the normal in the same place above; pairing them otherwise
  // would collapse the face.
  const Vec3 ups[6] = {Vec3::Up(), Vec3::Up(), Vec3::Forward(), Vec3::Back(), Vec3::Up(), Vec3::Up()};
  for (int f = 0; f < 6; ++f) {
    const Vec3 n = normals[f], u = ups[f], r = Vec3::Cross(n, u);
    const uint32_t base = static_cast<uint32_t>(b.pos.size());
    for (int j = 0; j <= cells; ++j)
      for (int i = 0; i <= cells; ++i) {
        const float s = float(i) / cells * 2 - 1, t = float(j) / cells * 2 - 1;
        const Vec3 local = Vec3::Scale(n, half) + Vec3::Scale(r, half) * s + Vec3::Scale(u, half) * t;
        Vec3 normal = n;
        const Vec3 p = shape ? shape(local, &normal) : local;
        const float su = std::fabs(Vec3::Dot(r, half)), sv = std::fabs(Vec3::Dot(u, half));
        // Texture coordinates are in metres of the flat box, whatever `shape` does: a face 2 m
        // wide has su = 1 and runs from 0 to 2.
        b.Add(p, normal, {(s * 0.5f + 0.5f) * su * 2, (t * 0.5f + 0.5f) * sv * 2});
      }
    const uint32_t row = cells + 1;
    for (int j = 0; j < cells; ++j)
      for (int i = 0; i < cells; ++i) {
        const uint32_t bl = base + j * row + i;
        b.Quad(bl, bl + row, bl + row + 1, bl + 1);
      }
  }
}

}  // namespace

std::shared_ptr<Mesh> Box(const Vec3& size) {
  Builder b;
  // One cell per face makes 4 vertices for each of 6 faces, 24 in all.
  BoxFaces(b, size * 0.5f, 1, nullptr);
  return b.Build("Box");
}

std::shared_ptr<Mesh> RoundedBox(const Vec3& size, float radius, int segments) {
  const Vec3 half = size * 0.5f;
  // A radius above the smallest half extent would give the inner box a negative size.
  const float r = mathf::Clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
  segments = std::max(1, segments);
  Builder b;
  // An evenly subdivided box is pushed onto the rounded shape: each point moves to the
  // inner box plus `r` along the direction from it, which rounds edges and corners alike.
  const int cells = segments * 2 + 1;
  // Half extents of the box left when the rounding is taken off every side; each output point lies
  // r away from it.
  const Vec3 inner = half - Vec3::One() * r;
  BoxFaces(b, half, cells, [&](const Vec3& p, Vec3* n) {
    // Remap the even grid so that `segments` cells span each rounded band.
    Vec3 q;
    for (int a = 0; a < 3; ++a) {
      const float h = half[a];
      // A flat axis has nothing to spread the grid over, and the division below would be by zero.
      if (h <= 0) {
        q[a] = 0;
        continue;
      }
      const float u = (p[a] / h) * 0.5f + 0.5f;  // 0..1 across the face
      // Position counted in cells. The first and last `segments` cells cover the rounded bands and
      // the single middle cell the flat part. With segments = 2, h = 1 and r = 0.2, k = 0 to 5
      // maps to -1, -0.9, -0.8, 0.8, 0.9 and 1.
      const float k = u * cells;
      float v;
      if (k <= segments)
        v = -h + (k / segments) * r;
      else if (k >= segments + 1)
        v = h - r + ((k - segments - 1) / segments) * r;
      else
        v = -inner[a] + (k - segments) * 2 * inner[a];
      // Points on a face's own plane, or on its border, keep the exact coordinate, so adjoining
      // faces meet without gaps.
      q[a] = std::fabs(p[a]) >= h - 1e-6f ? p[a] : v;
    }
    // The nearest point of the inner box. In the flat middle of a face it lies straight below q,
    // so the direction is the face normal; near edges and corners it fans out.
    const Vec3 c{mathf::Clamp(q.x, -inner.x, inner.x), mathf::Clamp(q.y, -inner.y, inner.y),
                 mathf::Clamp(q.z, -inner.z, inner.z)};
    const Vec3 d = (q - c).Normalized();
    // With radius 0 the inner box is the whole box and q equals c. The point and the face's flat
    // normal then stay, which gives a sharp box.
    if (d == Vec3{}) return q;
    *n = d;
    return c + d * r;
  });
  return b.Build("RoundedBox");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments, int axis) {
  segments = std::max(3, segments);
  Builder b;
  const float h = height * 0.5f;
  b.Patch(
      segments, 1,
      [&](float s, float t) {
        // Starts at -z and turns towards +x, which runs to the right for someone looking at the
        // side from outside, as Patch() expects.
        const float a = s * 2 * kPi;
        return Vec3{radius * std::sin(a), -h + t * height, -radius * std::cos(a)};
      },
      [&](float s, float t) {
        // Metres of arc and height, so a texture keeps its scale whatever the radius.
        return Vec2{s * 2 * kPi * radius, t * height};
      });
  // The caps get vertices of their own; sharing the side's would smooth the shading over the rim.
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap ? h : -h;
    const Vec3 n = cap ? Vec3::Up() : Vec3::Down();
    const uint32_t c = b.Add({0, y, 0}, n, {0.5f, 0.5f});
    const uint32_t first = static_cast<uint32_t>(b.pos.size());
    // The first rim point is repeated at the end, so the last triangle can use first + i + 1
    // without wrapping.
    for (int i = 0; i <= segments; ++i) {
      const float a = float(i) / segments * 2 * kPi;
      b.Add({radius * std::sin(a), y, -radius * std::cos(a)}, n,
            {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    // The same rim order is clockwise on one cap and counter-clockwise on the other, so each
    // triangle is turned by the cap's normal.
    for (int i = 0; i < segments; ++i) b.TriFacing(c, first + i, first + i + 1, n);
  }
  // Turned only now, so everything above can assume y is up. Positions and normals must turn
  // together.
  for (auto& p : b.pos) p = AxisFromY(p, axis);
  for (auto& n : b.nrm) n = AxisFromY(n, axis);
  return b.Build("Cylinder");
}

std::shared_ptr<Mesh> Sphere(float radius, int lon, int lat) {
  Builder b;
  b.Patch(std::max(3, lon), std::max(2, lat), [&](float s, float t) {
    // a is the longitude and l the latitude, from -90 degrees at t = 0 to +90 at t = 1. At both
    // ends a whole row of vertices falls on one point, the case Patch() handles as a pole.
    const float a = s * 2 * kPi, l = -kPi * 0.5f + t * kPi;
    return Vec3{std::cos(l) * std::sin(a), std::sin(l), -std::cos(l) * std::cos(a)} * radius;
  });
  return b.Build("Sphere");
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments) {
  segments = std::max(4, segments);
  // `height` includes both hemispheres. If it is less than twice the radius, no straight part is
  // left and the result is a sphere.
  const float cyl = std::max(0.0f, height - 2 * radius);
  const int capRings = std::max(2, segments / 2);
  Builder b;
  // t runs over bottom hemisphere, straight part and top hemisphere by arc length.
  const float arc = kPi * radius * 0.5f, total = arc * 2 + cyl;
  // Rows are evenly spaced by distance along the outline. For radius 0.5 and height 2, the
  // straight part is 1, each arc about 0.785 and the total about 2.571.
  b.Patch(segments, capRings * 2 + 1, [&](float s, float t) {
    const float a = s * 2 * kPi, d = t * total;
    // l is the latitude on the hemisphere and y the height of its centre. On the straight part l
    // stays 0 while y moves, so one formula serves all three parts.
    float l, y;
    if (d < arc) {
      l = -kPi * 0.5f + d / radius;
      y = -cyl * 0.5f;
    } else if (d > arc + cyl) {
      l = (d - arc - cyl) / radius;
      y = cyl * 0.5f;
    } else {
      l = 0;
      y = -cyl * 0.5f + (d - arc);
    }
    return Vec3{radius * std::cos(l) * std::sin(a), y + radius * std::sin(l),
                -radius * std::cos(l) * std::cos(a)};
  });
  return b.Build("Capsule");
}

std::shared_ptr<Mesh> Plane(const Vec2& size, int sx, int sz) {
  Builder b;
  b.Patch(
      std::max(1, sx), std::max(1, sz),
      [&](float s, float t) {
        return Vec3{(s - 0.5f) * size.x, 0, (t - 0.5f) * size.y};
      },
      [&](float s, float t) {
        return Vec2{s * size.x, t * size.y};
      });
  // The surface is flat by construction, and a plane of zero width or length would leave Patch()
  // no derivative to work with.
  for (auto& n : b.nrm) n = Vec3::Up();
  return b.Build("Plane");
}

std::shared_ptr<Mesh> Lathe(const std::vector<Vec2>& profile, int segments) {
  Builder b;
  // Too short a profile gives an empty mesh, so callers need no null check.
  if (profile.size() < 2) return b.Build("Lathe");
  segments = std::max(3, segments);
  const int n = static_cast<int>(profile.size());
  // Each profile edge is its own band, so sharp profile corners keep sharp shading.
  for (int k = 0; k + 1 < n; ++k) {
    const Vec2 p0 = profile[k], p1 = profile[k + 1];
    b.Patch(segments, 1, [&](float s, float t) {
      const float a = s * 2 * kPi;
      // A profile point holds the radius in x and the position along the x axis in y. The front
      // faces outwards where the profile runs towards +x, and towards +x where the radius shrinks.
      // Listing the points in reverse turns the surface inside out.
      const float r = mathf::LerpUnclamped(p0.x, p1.x, t), x = mathf::LerpUnclamped(p0.y, p1.y, t);
      return Vec3{x, r * std::cos(a), -r * std::sin(a)};
    });
  }
  return b.Build("Lathe");
}

std::shared_ptr<Mesh> Wheel(const WheelDef& d) {
  // The rim is held to 95% of the tyre radius so that some tyre wall always remains.
  const float w = d.width * 0.5f, R = d.radius, ri = std::min(d.rimRadius, R * 0.95f);
  // Tyre cross-section: inner edge, rounded shoulders, tread.
  std::vector<Vec2> tyre;
  // Limited by half the width and by the wall height, so the two shoulder arcs cannot overlap.
  // With w = 0.1, R = 0.3, ri = 0.2 and a rounding of 0.5 it is 0.05.
  const float shoulder = std::min(w, (R - ri)) * mathf::Clamp01(d.sidewallRound);
  tyre.push_back({ri, -w * 0.85f});
  tyre.push_back({R - shoulder, -w});
  // Starts at 1 because angle 0 would repeat the point just added. The arc ends at radius R, where
  // the tread begins.
  for (int i = 1; i <= 4; ++i) {
    const float a = float(i) / 4 * kPi * 0.5f;
    tyre.push_back({R - shoulder + std::sin(a) * shoulder, -w + shoulder - std::cos(a) * shoulder});
  }
  // Starts at 0, since that point is the far edge of the flat tread.
  for (int i = 0; i <= 4; ++i) {
    const float a = float(i) / 4 * kPi * 0.5f;
    tyre.push_back({R - shoulder + std::cos(a) * shoulder, w - shoulder + std::sin(a) * shoulder});
  }
  tyre.push_back({ri, w * 0.85f});
  auto tyreMesh = Lathe(tyre, d.segments);
  // Rim: a dished face with a hub, plus spokes.
  const float xo = w * 0.55f;
  // Runs along the barrel towards +x, then inwards to the axis, so the dished face looks towards
  // +x.
  std::vector<Vec2> rim = {{ri, -w * 0.8f},         {ri, xo},
                           {ri * 0.9f, xo + 0.01f}, {ri * 0.35f, xo - 0.02f},
                           {ri * 0.2f, xo + 0.01f}, {0.0f, xo + 0.012f}};
  auto rimMesh = Lathe(rim, d.segments);
  for (int s = 0; s < d.spokes; ++s) {
    auto spoke = Box({0.03f, ri * 0.75f, ri * 0.16f});
    const Quat q = Quat::AngleAxis(360.0f * s / d.spokes, Vec3::Right());
    std::vector<Vec3> v = spoke->Vertices(), n = spoke->Normals();
    // Moved out first, then turned about the axle; the other order would stack all spokes in one
    // place. The box covers 0.175 to 0.925 of the rim radius, so spokes overlap neither the axle
    // nor the tyre.
    for (auto& p : v) p = q * (p + Vec3{xo + 0.005f, ri * 0.55f, 0});
    for (auto& p : n) p = q * p;
    spoke->SetVertices(std::move(v));
    spoke->SetNormals(std::move(n));
    // Merged into submesh 0, so spokes and rim share a material.
    rimMesh->Append(*spoke);
  }
  auto m = std::make_shared<Mesh>();
  m->SetName("Wheel");
  // The tyre lands in submesh 0 of the empty mesh. The rim is appended unmerged and becomes
  // submesh 1, so the two can have different materials.
  m->Append(*tyreMesh);
  m->Append(*rimMesh, false);
  return m;
}

std::shared_ptr<Mesh> Loft(const std::vector<Vec2>& profileIn, const std::vector<LoftStation>& stationsIn,
                           int subdivisions, bool smooth) {
  Builder b;
  // An outline needs three points and a body two ends; otherwise the mesh comes back empty, not
  // null.
  if (profileIn.size() < 3 || stationsIn.size() < 2) return b.Build("Loft");
  std::vector<Vec2> profile = profileIn;
  float area = 0;
  for (size_t i = 0; i < profile.size(); ++i) {
    const Vec2 a = profile[i], c = profile[(i + 1) % profile.size()];
    // Sums to twice the signed area, positive for a counter-clockwise outline. The square (0,0),
    // (1,0), (1,1), (0,1) gives 2 and is reversed.
    area += a.x * c.y - c.x * a.y;
  }
  // Our clockwise-front rule wants the profile clockwise in x-right, y-up terms.
  if (area > 0) std::reverse(profile.begin(), profile.end());
  std::vector<LoftStation> st = stationsIn;
  // Stations may be given in any order, but the winding and the caps below rely on z rising.
  // Stations with equal z end up in no particular order.
  std::sort(st.begin(), st.end(), [](const LoftStation& a, const LoftStation& c) { return a.z < c.z; });

  // Rings along z: Catmull-Rom through the stations' scales and offsets.
  subdivisions = std::max(1, subdivisions);
  std::vector<LoftStation> rings;
  const int ns = static_cast<int>(st.size());
  for (int k = 0; k + 1 < ns; ++k) {
    // The first and last stations stand in for their missing outer neighbours.
    const LoftStation& p0 = st[std::max(0, k - 1)];
    const LoftStation& p1 = st[k];
    const LoftStation& p2 = st[k + 1];
    const LoftStation& p3 = st[std::min(ns - 1, k + 2)];
    // Gives b0 at t = 0 and c at t = 1, so the curve passes through every station; a and d only
    // shape the slopes.
    auto cr = [](float a, float b0, float c, float d, float t) {
      return 0.5f * (2 * b0 + (-a + c) * t + (2 * a - 5 * b0 + 4 * c - d) * t * t +
                     (-a + 3 * b0 - 3 * c + d) * t * t * t);
    };
    // Stops short of t = 1, which is the next span's t = 0. The last station is added after the
    // loops, so 3 stations with 4 subdivisions make 9 rings.
    for (int i = 0; i < subdivisions; ++i) {
      const float t = float(i) / subdivisions;
      LoftStation r;
      // z is interpolated linearly, as the curve could overshoot and make rings run backwards.
      r.z = mathf::LerpUnclamped(p1.z, p2.z, t);
      // The curve can dip below zero between stations, and a negative scale would turn the outline
      // over. The offset has no such limit, as it may well be negative.
      r.scaleX = std::max(0.0f, cr(p0.scaleX, p1.scaleX, p2.scaleX, p3.scaleX, t));
      r.scaleY = std::max(0.0f, cr(p0.scaleY, p1.scaleY, p2.scaleY, p3.scaleY, t));
      r.offsetY = cr(p0.offsetY, p1.offsetY, p2.offsetY, p3.offsetY, t);
      rings.push_back(r);
    }
  }
  rings.push_back(st.back());

  auto at = [&](const LoftStation& r, const Vec2& p) {
    return Vec3{p.x * r.scaleX, p.y * r.scaleY + r.offsetY, r.z};
  };
  const int np = static_cast<int>(profile.size());
  // Profile corners sharper than ~40 degrees get split vertices when not smooth overall.
  std::vector<bool> hard(np, !smooth);
  for (int i = 0; i < np && smooth; ++i) {
    const Vec2 a = profile[(i + np - 1) % np], c = profile[i], d = profile[(i + 1) % np];
    const Vec2 e0 = (c - a).Normalized(), e1 = (d - c).Normalized();
    // The cosine of the turn between two edges: a square's corner gives 0 and stays hard, while a
    // 16-sided outline turns 22.5 degrees, gives about 0.92 and is smoothed.
    hard[i] = Vec2::Dot(e0, e1) < 0.75f;
  }
  const int nr = static_cast<int>(rings.size());
  float vlen = 0;
  // Length along the outline up to each point. The extra entry lets the closing edge end at the
  // full perimeter instead of jumping back to 0.
  std::vector<float> pu(np + 1, 0);
  for (int i = 0; i < np; ++i) pu[i + 1] = pu[i] + (profile[(i + 1) % np] - profile[i]).Magnitude();
  vlen = pu[np];
  // One strip per profile edge, normals from the quad; smooth vertices are averaged after.
  std::vector<std::vector<uint32_t>> edgeStart(np);
  for (int e = 0; e < np; ++e) {
    const Vec2 pa = profile[e], pb = profile[(e + 1) % np];
    const uint32_t base = static_cast<uint32_t>(b.pos.size());
    for (int r = 0; r < nr; ++r) {
      const Vec3 a = at(rings[r], pa), c = at(rings[r], pb);
      // The slope along z is taken from the rings on both sides, or from one side at the two ends,
      // so shading follows the curve and not single quads.
      const LoftStation& rn = rings[std::min(nr - 1, r + 1)];
      const LoftStation& rp = rings[std::max(0, r - 1)];
      const Vec3 along = at(rn, pa) + at(rn, pb) - at(rp, pa) - at(rp, pb);
      // s along the profile (clockwise), t along +z: front normal = along x edge.
      const Vec3 cross = Vec3::Cross(along, c - a);
      const float len = cross.Magnitude();  // small lofts fall under Normalized()'s cut-off
      const Vec3 n = len > 1e-30f ? cross / len : Vec3{};
      b.Add(a, n, {pu[e], rings[r].z});
      b.Add(c, n, {pu[e + 1], rings[r].z});
    }
    for (int r = 0; r + 1 < nr; ++r) {
      // Each ring of a strip holds two vertices, the edge's start and then its end, so the next
      // ring lies 2 further on.
      const uint32_t a0 = base + r * 2, a1 = a0 + 1, b0 = a0 + 2, b1 = a0 + 3;
      b.Quad(a0, b0, b1, a1);
    }
  }
  (void)vlen;
  // Average normals across soft corners (vertex of edge e-1's end and edge e's start).
  for (int i = 0; i < np; ++i) {
    if (hard[i]) continue;
    const int ePrev = (i + np - 1) % np, eNext = i;
    for (int r = 0; r < nr; ++r) {
      // Finds vertices by position: edge e starts at e * nr * 2. With 9 rings, the start of edge 2
      // on ring 3 is vertex 42. This holds only because the strips were the first thing added to
      // the builder.
      const uint32_t vp = ePrev * nr * 2 + r * 2 + 1, vn = eNext * nr * 2 + r * 2;
      const Vec3 n = (b.nrm[vp] + b.nrm[vn]).Normalized();
      b.nrm[vp] = n;
      b.nrm[vn] = n;
    }
  }
  // Caps.
  Vec2 centroid;
  for (const auto& p : profile) centroid += p;
  centroid = centroid / float(np);
  for (int cap = 0; cap < 2; ++cap) {
    // The rings are sorted by z, so the front one is the lowest and its cap faces back.
    const LoftStation& r = cap ? rings.back() : rings.front();
    const Vec3 n = cap ? Vec3::Forward() : Vec3::Back();
    const uint32_t c = b.Add(at(r, centroid), n, centroid);
    const uint32_t first = static_cast<uint32_t>(b.pos.size());
    for (int i = 0; i < np; ++i) b.Add(at(r, profile[i]), n, profile[i]);
    for (int i = 0; i < np; ++i) b.TriFacing(c, first + i, first + (i + 1) % np, n);
  }
  return b.Build("Loft");
}

std::shared_ptr<Mesh> Extrude(const std::vector<Vec2>& profile, float length, int subdivisions) {
  // Two equal stations, centred on z = 0, keep the outline constant. Smoothing is off, so every
  // profile corner is hard.
  return Loft(profile, {{-length * 0.5f, 1, 1, 0}, {length * 0.5f, 1, 1, 0}}, subdivisions, false);
}

namespace {

// Limits of authored descriptions. A shipped car body is a few thousand vertices; the limits
// leave a hundred times that and keep a typo ("segments": 100000) from asking for gigabytes.
constexpr int kMaxSegments = 512;
constexpr int kMaxRings = 512;
constexpr int kMaxSpokes = 64;
constexpr int kMaxSubdivisions = 512;
// Setting a submesh creates all lists below it too, so this also bounds how many empty ones a
// description can cause.
constexpr int kMaxSubmesh = 63;
constexpr size_t kMaxProfilePoints = 1024;
constexpr size_t kMaxStations = 1024;
constexpr size_t kMaxParts = 4096;
// The check and the build both recurse once per level, so this bounds their stack use.
constexpr int kMaxPartDepth = 16;
constexpr float kMaxExtent = 1e4f;  ///< m: sizes, radii, lengths, profile coordinates
constexpr float kMaxOffset = 1e5f;  ///< m
// 4,194,304 vertices, summed over a description and all its parts.
constexpr uint64_t kMaxVertices = uint64_t(1) << 22;

// Written as a negated test because comparisons with NaN are false: NaN then counts as out of
// range.
bool OutOfRange(float v, float lo, float hi) { return !(v >= lo && v <= hi); }

// Vertices the generator will make (an upper bound), in 64 bits so nothing overflows.
uint64_t VertexEstimate(const MeshDesc& d) {
  // 32 is at least as large as the default of every generator that uses segments, so an unset
  // value is not underestimated.
  const uint64_t seg = static_cast<uint64_t>(d.segments > 0 ? d.segments : 32);
  const uint64_t sub = static_cast<uint64_t>(std::max(1, d.subdivisions));
  const std::string& g = d.generator;
  if (g == "box") return 24;
  // BoxFaces() gets 2 * seg + 1 cells, hence 2 * seg + 2 vertices along each side of the 6 faces.
  if (g == "roundedBox") return 6 * (2 * seg + 2) * (2 * seg + 2);
  if (g == "cylinder") return 4 * (seg + 2);
  if (g == "sphere") return (seg + 1) * (static_cast<uint64_t>(std::max(2, d.rings)) + 1);
  if (g == "capsule") return (seg + 1) * (seg + 3);
  if (g == "plane") return (sub + 1) * (sub + 1);
  // The tyre profile has 11 edges and the rim 5, each a band of 2 * (seg + 1) vertices; each spoke
  // is a box of 24.
  if (g == "wheel") return 32 * (seg + 1) + 24 * static_cast<uint64_t>(std::max(0, d.spokes));
  if (g == "loft" || g == "extrude") {
    // One span of rings per pair of stations plus the closing ring. An extrusion without stations
    // counts as one span.
    const uint64_t rings = (d.stations.size() > 1 ? d.stations.size() - 1 : 1) * sub + 1;
    return rings * 2 * d.profile.size() + 2 * (d.profile.size() + 1);
  }
  return 0;
}

// Checks one description and, by recursion, its parts. `parts` and `vertices` are running totals
// for the whole tree, so many small parts cannot add up past the limits unnoticed. Stops at the
// first problem and describes it in `why`.
bool CheckLimits(const MeshDesc& d, int depth, size_t& parts, uint64_t& vertices, std::string& why) {
  auto bad = [&](const std::string& msg) {
    why = msg;
    return false;
  };
  auto count = [&](const char* name, int v, int lo, int hi) {
    if (v >= lo && v <= hi) return true;
    return bad(fmt::format("\"{0}\" is {1}; it must be from {2} to {3}", name, v, lo, hi));
  };
  auto extent = [&](const char* name, float v, float lo, float hi) {
    if (!OutOfRange(v, lo, hi)) return true;
    return bad(fmt::format("\"{0}\" is {1}; it must be from {2} to {3}", name, v, lo, hi));
  };
  if (depth > kMaxPartDepth) return bad(fmt::format("\"parts\" nested deeper than {0}", kMaxPartDepth));
  // 0 is accepted for segments and stands for the generator's default.
  if (!count("segments", d.segments, 0, kMaxSegments) || !count("rings", d.rings, 0, kMaxRings) ||
      !count("spokes", d.spokes, 0, kMaxSpokes) ||
      !count("subdivisions", d.subdivisions, 0, kMaxSubdivisions) ||
      !count("submesh", d.submesh, 0, kMaxSubmesh))
    return false;
  for (int a = 0; a < 3; ++a)
    if (!extent("size", d.size[a], 0.0f, kMaxExtent) ||
        !extent("offset", d.offset[a], -kMaxOffset, kMaxOffset))
      return false;
  if (!extent("radius", d.radius, 0.0f, kMaxExtent) || !extent("height", d.height, 0.0f, kMaxExtent) ||
      !extent("width", d.width, 0.0f, kMaxExtent) || !extent("rimRadius", d.rimRadius, 0.0f, kMaxExtent) ||
      !extent("length", d.length, 0.0f, kMaxExtent) || !extent("sidewallRound", d.sidewallRound, 0.0f, 1.0f))
    return false;
  if (d.profile.size() > kMaxProfilePoints)
    return bad(fmt::format("\"profile\" has {0} points; at most {1}", d.profile.size(), kMaxProfilePoints));
  for (const Vec2& p : d.profile)
    if (!extent("profile", p.x, -kMaxExtent, kMaxExtent) || !extent("profile", p.y, -kMaxExtent, kMaxExtent))
      return false;
  if (d.stations.size() > kMaxStations)
    return bad(fmt::format("\"stations\" has {0} entries; at most {1}", d.stations.size(), kMaxStations));
  for (const MeshStation& st : d.stations)
    if (!extent("z", st.z, -kMaxExtent, kMaxExtent) || !extent("scaleX", st.scaleX, 0.0f, kMaxExtent) ||
        !extent("scaleY", st.scaleY, 0.0f, kMaxExtent) ||
        !extent("offsetY", st.offsetY, -kMaxExtent, kMaxExtent))
      return false;
  // Comes after the range checks, which keep the estimate's inputs non-negative and small enough
  // for 64 bits.
  vertices += VertexEstimate(d);
  if (vertices > kMaxVertices) return bad(fmt::format("would make more than {0} vertices", kMaxVertices));
  // Counted before descending, so an overlong list is refused without visiting its entries.
  parts += d.parts.size();
  if (parts > kMaxParts) return bad(fmt::format("more than {0} parts", kMaxParts));
  for (const MeshDesc& p : d.parts)
    if (!CheckLimits(p, depth + 1, parts, vertices, why)) return false;
  return true;
}

}  // namespace

bool CheckDescLimits(const MeshDesc& desc, std::string& why) {
  size_t parts = 0;
  uint64_t vertices = 0;
  return CheckLimits(desc, 0, parts, vertices, why);
}

std::shared_ptr<Mesh> Build(const MeshDesc& d, std::string* error) {
  std::string why;
  if (!CheckDescLimits(d, why)) {
    if (error) *error = why;
    return nullptr;
  }
  return BuildChecked(d, error);
}

// Order matters here: shape, transform, colour, submesh, then parts. As the parts are appended
// last, those settings apply only to this description's own shape, and each part brings its own.
std::shared_ptr<Mesh> BuildChecked(const MeshDesc& d, std::string* error) {
  auto fail = [&](const std::string& msg) -> std::shared_ptr<Mesh> {
    if (error) *error = msg;
    return nullptr;
  };
  const std::string& gen = d.generator;
  auto seg = [&](int def) { return d.segments > 0 ? d.segments : def; };
  const int axis = d.axis == "x" ? 0 : d.axis == "z" ? 2 : d.axis == "y" ? 1 : (gen == "wheel" ? 0 : 1);
  std::shared_ptr<Mesh> m;
  if (gen == "box") {
    m = Box(d.size);
  } else if (gen == "roundedBox") {
    m = RoundedBox(d.size, d.radius, seg(4));
  } else if (gen == "cylinder") {
    m = Cylinder(d.radius, d.height, seg(24), axis);
  } else if (gen == "sphere") {
    m = Sphere(d.radius, seg(24), d.rings);
  } else if (gen == "capsule") {
    m = Capsule(d.radius, d.height, seg(16));
  } else if (gen == "plane") {
    m = Plane({d.size.x, d.size.z}, std::max(1, d.subdivisions), std::max(1, d.subdivisions));
  } else if (gen == "wheel") {
    WheelDef w;
    w.radius = d.radius;
    w.width = d.width;
    w.rimRadius = d.rimRadius;
    w.sidewallRound = d.sidewallRound;
    w.segments = seg(32);
    w.spokes = d.spokes;
    m = Wheel(w);
  } else if (gen == "loft" || gen == "extrude") {
    // Loft() would return an empty mesh for this; failing here gives the author a message instead.
    if (d.profile.size() < 3) return fail("\"profile\" must list at least 3 [x, y] points");
    if (gen == "extrude") {
      m = Extrude(d.profile, d.length, std::max(1, d.subdivisions));
    } else {
      if (d.stations.size() < 2) return fail("\"stations\" must list at least 2 stations");
      std::vector<LoftStation> st;
      for (const auto& s : d.stations) st.push_back({s.z, s.scaleX, s.scaleY, s.offsetY});
      m = Loft(d.profile, st, std::max(1, d.subdivisions), d.smooth);
    }
  } else if (gen.empty() && !d.parts.empty()) {
    // No generator but some parts: an empty mesh that only collects them.
    m = std::make_shared<Mesh>();
  } else {
    return fail("unknown mesh generator \"" + gen + "\"");
  }
  if (d.offset != Vec3{} || d.rotation != Vec3{}) {
    const Quat q = Quat::Euler(d.rotation);
    std::vector<Vec3> v = m->Vertices(), n = m->Normals();
    // Rotated before it is moved, so the shape turns about its own origin. Normals are only
    // rotated, as an offset does not change directions.
    for (auto& p : v) p = q * p + d.offset;
    for (auto& p : n) p = q * p;
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
  }
  // A negative alpha means no colour was given. The mesh then stays without colours, and Append()
  // fills in white if another part has some.
  if (d.color.a >= 0) m->SetColors(std::vector<Color>(m->VertexCount(), d.color));
  // All triangles are gathered before the old lists are dropped, then put into the one requested
  // list. Submesh 2 gives three lists with 0 and 1 empty, and a wheel's separate tyre and rim
  // become one. With 0, a wheel keeps its two.
  if (d.submesh > 0) {
    std::vector<uint32_t> all;
    for (int s = 0; s < m->SubMeshCount(); ++s)
      all.insert(all.end(), m->Indices(s).begin(), m->Indices(s).end());
    m->SetSubMeshCount(0);
    m->SetIndices(std::move(all), d.submesh);
  }
  for (const MeshDesc& p : d.parts) {
    auto part = BuildChecked(p, error);
    // The nested call has already filled in the error; the half-built mesh is dropped.
    if (!part) return nullptr;
    // Merges by number, so a part's submesh 2 joins submesh 2 here.
    m->Append(*part);
  }
  if (m->SubMeshCount() == 0) m->SetSubMeshCount(1);
  // The generator computed its bounds before the rotation and offset above.
  m->RecalculateBounds();
  if (!d.name.empty()) m->SetName(d.name);
  return m;
}

namespace {

// Writes every field it is shown: the field's name, a type tag and the raw value, lists with
// their lengths and structs bracketed, so that no two different descriptions write the same
// bytes. Going through VisitFields keeps the key complete when fields are added.
class KeyWriter final : public FieldVisitor {
 public:
  std::string out;

  void Bool(const char* name, bool& v) override { Leaf(name, 'b', &v, 1); }
  void Int(const char* name, int& v) override { Leaf(name, 'i', &v, sizeof v); }
  // Raw bytes are compared, so 0.0 and -0.0 give different keys.
  void Float(const char* name, float& v) override { Leaf(name, 'f', &v, sizeof v); }
  void String(const char* name, std::string& v) override {
    Leaf(name, 's', nullptr, 0);
    // The length comes first, so text that happens to contain tags or brackets cannot be mistaken
    // for the next field.
    Size(v.size());
    out.append(v);
  }
  void Floats(const char* name, float* v, int count) override {
    Leaf(name, 'F', nullptr, 0);
    Size(static_cast<size_t>(count));
    Raw(v, sizeof(float) * static_cast<size_t>(count));
  }
  // Reads four floats starting at r, so the components must lie next to each other in that order.
  void ColorField(const char* name, Color& v) override { Leaf(name, 'c', &v.r, sizeof(float) * 4); }
  void Rotation(const char* name, Quat& v) override { Leaf(name, 'q', &v.x, sizeof(float) * 4); }
  void CurveField(const char* name, Curve& v) override {
    Leaf(name, 'C', nullptr, 0);
    Size(v.Keys().size());
    for (const CurveKey& k : v.Keys()) {
      // Written member by member, so padding between members cannot make equal curves differ.
      Raw(&k.time, sizeof k.time);
      Raw(&k.value, sizeof k.value);
      Raw(&k.inTangent, sizeof k.inTangent);
      Raw(&k.outTangent, sizeof k.outTangent);
    }
  }
  void Mask(const char* name, uint32_t& bits) override { Leaf(name, 'm', &bits, sizeof bits); }
  void Reference(const char* name, Object*& object, Component*& component, Component* (*)(Object&)) override {
    // The pointers themselves are the key.
    Leaf(name, 'r', &object, sizeof object);  // NOLINT(bugprone-sizeof-expression)
    Raw(&component, sizeof component);        // NOLINT(bugprone-sizeof-expression)
  }
  void AssetPath(const char* name, std::shared_ptr<Asset>& asset, bool (*)(const Asset&)) override {
    Leaf(name, 'a', nullptr, 0);
    const Asset* a = asset.get();
    // The address stands for the asset, so such a key means something only within one run and
    // while the asset lives.
    Raw(&a, sizeof a);  // NOLINT(bugprone-sizeof-expression): the pointer is the key
  }
  bool BeginStruct(const char* name) override {
    Leaf(name, '{', nullptr, 0);
    return true;
  }
  void EndStruct() override { out.push_back('}'); }
  size_t BeginList(const char* name, size_t size) override {
    Leaf(name, '[', nullptr, 0);
    Size(size);
    return size;
  }
  void BeginElement(size_t) override { out.push_back('<'); }
  void EndElement() override { out.push_back('>'); }
  void EndList() override { out.push_back(']'); }

 private:
  void Raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
  void Size(size_t n) {
    // Widened to 64 bits so a length takes 8 bytes whatever the size of size_t.
    const uint64_t v = n;
    Raw(&v, sizeof v);
  }
  // Writes the name's length, the name, the tag and the value. The bool "smooth" takes 8 + 6 + 1 +
  // 1 = 16 bytes.
  void Leaf(const char* name, char tag, const void* p, size_t n) {
    const size_t len = std::strlen(name);
    Size(len);
    out.append(name, len);
    out.push_back(tag);
    Raw(p, n);
  }
};

}  // namespace

// Equal keys mean equal fields, but different keys may still give the same shape: a cylinder with
// segments 0 and one with 24 build alike. The name is part of the key too.
std::string DescKey(const MeshDesc& desc) {
  KeyWriter w;
  MeshDesc copy = desc;  // VisitFields takes a mutable description; the writer only reads
  copy.VisitFields(w);
  // A member is not moved out by a plain return, so the move avoids copying the whole key.
  return std::move(w.out);
}

// The key is built from this list, so a field left out here would let two different descriptions
// share one key. Reordering or renaming entries changes every key.
void MeshDesc::VisitFields(FieldVisitor& f) {
  f("generator", generator);
  f("name", name);
  f("size", size);
  f("radius", radius);
  f("height", height);
  f("width", width);
  f("rimRadius", rimRadius);
  f("sidewallRound", sidewallRound);
  f("segments", segments);
  f("rings", rings);
  f("spokes", spokes);
  f("subdivisions", subdivisions);
  f("axis", axis);
  f("length", length);
  f("profile", profile);
  f("stations", stations);
  f("smooth", smooth);
  f("offset", offset);
  f("rotation", rotation);
  f("color", color);
  f("submesh", submesh);
  f("parts", parts);
}

// Visited for each station of a description, so the same rule applies: a new member must be listed
// to count in the key.
void MeshStation::VisitFields(FieldVisitor& f) {
  f("z", z);
  f("scaleX", scaleX);
  f("scaleY", scaleY);
  f("offsetY", offsetY);
}

}  // namespace wf::meshgen
