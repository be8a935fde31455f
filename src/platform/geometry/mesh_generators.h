// Procedural meshes, so that vehicles and levels are authored as parameters (text) rather than
// binary model files. Every generator emits clockwise-front triangles (the winding the renderer
// culls by), normals, UVs and bounds. Units: metres; the mesh is centred on its local origin
// unless said otherwise.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/geometry/mesh.h"
#include "platform/math/color.h"
#include "platform/math/vec.h"

namespace wf {
class FieldVisitor;
}

namespace wf::meshgen {

std::shared_ptr<Mesh> Box(const Vec3& size);
/// Box whose edges and corners are rounded with `radius` (clamped to half the smallest edge),
/// `segments` subdivisions per rounded edge.
std::shared_ptr<Mesh> RoundedBox(const Vec3& size, float radius, int segments = 4);
/// Cylinder along the local `axis` (0 = x, 1 = y, 2 = z), capped at both ends.
std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments = 24, int axis = 1);
std::shared_ptr<Mesh> Sphere(float radius, int longitude = 24, int latitude = 16);
/// Capsule along y: `height` is the total height including both hemispheres.
std::shared_ptr<Mesh> Capsule(float radius, float height, int segments = 16);
/// Flat grid in the xz plane facing +y, `size` along x and z, subdivided into cells.
std::shared_ptr<Mesh> Plane(const Vec2& size, int subdivisionsX = 1, int subdivisionsZ = 1);

struct WheelDef {
  float radius = 0.35f;        ///< tyre outer radius
  float width = 0.22f;         ///< tyre width along the axle (local x)
  float rimRadius = 0.23f;     ///< radius of the rim inside the tyre
  float sidewallRound = 0.4f;  ///< 0..1, how round the tyre shoulders are
  int segments = 32;
  int spokes = 5;
};
/// Wheel rolling about local x: submesh 0 is the tyre, submesh 1 the rim (with spokes).
std::shared_ptr<Mesh> Wheel(const WheelDef& def);

/// One cross-section of a loft: the profile is scaled and offset at position z.
struct LoftStation {
  float z = 0;
  float scaleX = 1, scaleY = 1;
  float offsetY = 0;
};
/// Sweeps a closed 2D profile (x, y; clockwise seen from +z) along local z through the
/// stations, interpolating smoothly with `subdivisions` rings between stations; both ends are
/// capped (fan from the centroid, so the profile should be star-shaped about it).
std::shared_ptr<Mesh> Loft(const std::vector<Vec2>& profile, const std::vector<LoftStation>& stations,
                           int subdivisions = 4, bool smooth = true);
/// Straight extrusion of a profile over `length` along z, centred.
std::shared_ptr<Mesh> Extrude(const std::vector<Vec2>& profile, float length, int subdivisions = 1);

/// Revolves an open profile of (radius, x) points about local x, `segments` around.
std::shared_ptr<Mesh> Lathe(const std::vector<Vec2>& profile, int segments);

struct MeshStation {
  float z = 0, scaleX = 1, scaleY = 1, offsetY = 0;
  void VisitFields(FieldVisitor& f);
};

/// An authored mesh description, e.g. { "generator": "box", "size": [2, 1, 4] } or
/// { "generator": "loft", "profile": [[x, y], ...], "stations": [{ "z": -2, "scaleX": 0.8 }] }.
/// Generators: box, roundedBox, cylinder, sphere, capsule, plane (size x and z), wheel, loft,
/// extrude; or none with "parts" only. Every part may add "offset", "rotation" (Euler
/// degrees), "color" (vertex colour), "submesh" (material slot of its triangles) and "parts"
/// (further descriptions merged in).
struct MeshDesc {
  std::string generator;
  std::string name;
  Vec3 size = Vec3::One();
  float radius = 0.5f;
  float height = 1.0f;
  float width = 0.22f;
  float rimRadius = 0.23f;
  float sidewallRound = 0.4f;
  int segments = 0;  ///< 0: the generator's default
  int rings = 16;
  int spokes = 5;
  int subdivisions = 4;
  std::string axis;  ///< "x", "y" or "z"; cylinders default to y, wheels to x
  float length = 1.0f;
  std::vector<Vec2> profile;
  std::vector<MeshStation> stations;
  bool smooth = true;
  Vec3 offset;
  Vec3 rotation;
  Color color{-1, -1, -1, -1};  ///< alpha < 0: no vertex colours
  int submesh = 0;
  std::vector<MeshDesc> parts;
  void VisitFields(FieldVisitor& f);
};

/// Builds the described mesh; nullptr and `error` for an unknown generator, bad data or a
/// description beyond the limits (counts, sizes, radii, total vertices).
std::shared_ptr<Mesh> Build(const MeshDesc& desc, std::string* error);
/// The limit check Build makes first; false with the reason.
bool CheckDescLimits(const MeshDesc& desc, std::string& why);
/// Build without the limit check, for descriptions already checked.
std::shared_ptr<Mesh> BuildChecked(const MeshDesc& desc, std::string* error);

/// A byte string that is equal for two descriptions exactly when every field of the two (and
/// of their parts and stations, in order) is equal, floats by their bits: descriptions with
/// the same key build the same mesh, so one built mesh can serve them all.
std::string DescKey(const MeshDesc& desc);

}  // namespace wf::meshgen
