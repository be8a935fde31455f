/*
 * Turns the nodes of a glTF car model into the JSON root of a vehicle template, with a rig
 * supplying components, tuning and effects. BuildUserCar runs one Builder: Collect sorts the nodes
 * by name, the body's box gives the mass, Wheels and Tune adapt the components, and the remaining
 * methods build the body, lamps, glass and loose parts. Meshes and materials go into the asset
 * store under a prefix with the car's name, and the JSON refers to them by path. A failed step
 * returns false with the reason in `why`; assets added before it stay in the store.
 */
#include "session/user_car_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/math/bounds.h"
#include "platform/render/material.h"
#include "platform/scene/asset_store.h"
#include "vehicle/driver_seat.h"

namespace wf {
namespace {

using nlohmann::json;

// Beyond these a file is not a car: a body larger than a lorry, or meshes so dense that
// denting them every hit would stall the game.
constexpr float kMaxBodySize = 20.0f;
// Both size limits apply to each side of the box separately, so a single side under 0.3 m is
// enough to refuse the body.
constexpr float kMinBodySize = 0.3f;
// Both vertex limits are inclusive: a body with exactly 120000 vertices passes.
constexpr int kMaxBodyVertices = 120000;
constexpr int kMaxPartVertices = 40000;
constexpr float kMinWheelRadius = 0.1f, kMaxWheelRadius = 2.5f;
// The sedan the default tuning comes from: its mass and its box's volume (kg per m³ of box).
constexpr float kRigMass = 1400.0f;
constexpr float kDensity = 130.0f;

json Vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

// For example, "part.door/L" becomes "part.door_L". Asset paths keep the node's own name; this one
// is for objects and for the references to them.
std::string ObjectName(std::string s) {
  // '/' separates a reference's steps and '#' picks a child by index: neither may be in a name.
  for (char& c : s)
    if (c == '/' || c == '#') c = '_';
  return s;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Returns a pointer into `object`, so that callers can edit the component in place. It must not be
// kept across a change to the components array, which may move its elements.
json* ComponentOf(json& object, const char* type) {
  if (!object.contains("components")) return nullptr;
  for (json& c : object["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

// Looks at direct children only; FindInTree goes through all levels.
const json* ChildOf(const json& object, const std::string& name) {
  if (!object.contains("children")) return nullptr;
  for (const json& c : object["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}

// Tests the object itself and then goes depth first, so the first match in document order is
// returned.
const json* FindInTree(const json& object, const std::string& name) {
  if (object.value("name", "") == name) return &object;
  if (object.contains("children"))
    for (const json& c : object["children"])
      if (const json* r = FindInTree(c, name)) return r;
  return nullptr;
}

// Holds the state of a single build. Build is meant to run once per instance, because Collect
// appends to the node lists. Those lists point into the vector handed to Build, which must neither
// be resized nor go away meanwhile.
class Builder {
 public:
  Builder(AssetStore& store, const std::string& name, const UserCarConfig& config)
      : store_(store), name_(name), config_(config), prefix_("usercars/" + name + "/") {}

  bool Build(std::vector<GltfNode>& nodes, const json& rig, UserCarBuild& out, std::string& why) {
    // Success guarantees a body with a mesh and the four basic wheels; the code below uses them
    // without further checks.
    if (!Collect(nodes, why)) return false;
    bodyBounds_ = body_->mesh->GetBounds();
    const Vec3 size = bodyBounds_.Size();
    if (size.x > kMaxBodySize || size.y > kMaxBodySize || size.z > kMaxBodySize) {
      why = fmt::format("the body is larger than {:g} m ({:.1f} x {:.1f} x {:.1f} m)", kMaxBodySize, size.x,
                        size.y, size.z);
      return false;
    }
    if (size.x < kMinBodySize || size.y < kMinBodySize || size.z < kMinBodySize) {
      why = fmt::format("the body is smaller than {:g} m ({:.2f} x {:.2f} x {:.2f} m)", kMinBodySize, size.x,
                        size.y, size.z);
      return false;
    }
    // A body of 4.4 x 1.8 x 1.4 m fills 11.1 m³ and so weighs about 1441 kg, a ratio of 1.03 to
    // the rig. The clamp applies to the estimate; a mass from car.json is taken as it is.
    mass_ = config_.mass ? *config_.mass : std::clamp(kDensity * size.x * size.y * size.z, 300.0f, 30000.0f);
    massRatio_ = mass_ / kRigMass;

    json root = rig;
    root["name"] = name_;
    // The root keeps the rig's components, but of its children only those named SFX and VFX. The
    // others are built from the model.
    json kept = json::array();
    for (const json& child : root.value("children", json::array())) {
      const std::string n = child.value("name", "");
      if (n == "SFX" || n == "VFX") kept.push_back(child);
    }
    root["children"] = kept;
    // Wheels has to run before Tune: it fills wheelNames_ and makes sure that the CarController,
    // which Tune dereferences unchecked, is there.
    if (!Wheels(root, why) || !Tune(root, why)) return false;
    root["children"].push_back(Body());
    root["children"].push_back(Com());
    root["children"].push_back(Exhaust(rig));
    root["children"].push_back(Seat());
    // The names of these two groups are part of the paths that Lamp and Glass write, such as
    // "Glass/.../Shards", so renaming a group means changing those paths too.
    json lamps = {{"name", "Lamps"}, {"children", json::array()}};
    json glass = {{"name", "Glass"}, {"children", json::array()}};
    for (const GltfNode* n : lamps_) lamps["children"].push_back(Lamp(*n, rig));
    for (const GltfNode* n : glass_) glass["children"].push_back(Glass(*n));
    root["children"].push_back(lamps);
    root["children"].push_back(glass);
    for (const GltfNode* n : parts_) {
      json part;
      if (!Part(*n, part, why)) return false;
      root["children"].push_back(part);
    }
    // Comes after all nodes have been built, because it looks its names up in the materials that
    // those steps registered.
    if (!Paint(out, why)) return false;
    // Set at the very end, so a failed build leaves out.root as the caller passed it.
    out.root = std::move(root);
    return true;
  }

 private:
  // The node name "wheel.FL" splits into axle "F" and side 'L'.
  struct WheelNode {
    const GltfNode* node;
    std::string axle;
    char side;
  };

  // The order of the tests matters. The first "body" with a mesh is kept, and the last
  // "seat.driver" wins. The seat is tested before nodes without a mesh are dropped, since its
  // origin is all that is used.
  bool Collect(std::vector<GltfNode>& nodes, std::string& why) {
    for (GltfNode& n : nodes) {
      const int vertices = n.mesh ? n.mesh->VertexCount() : 0;
      if (n.name == "body") {
        if (!n.mesh) {
          why = "node \"body\" has no mesh";
          return false;
        }
        if (!body_) body_ = &n;
        continue;
      }
      if (n.name == "seat.driver") {
        seat_ = &n;
        continue;
      }
      if (!n.mesh) continue;
      // The body has left the loop by now, so this smaller limit does not apply to it; it is
      // measured after the loop against its own.
      if (vertices > kMaxPartVertices) {
        why = "node \"" + n.name + "\" has " + std::to_string(vertices) + " vertices (at most " +
              std::to_string(kMaxPartVertices) + ")";
        return false;
      }
      // Eight characters is the length of the shortest full name: "wheel.FL" gives substr(6, 1),
      // the axle "F". "wheel.R2L" gives axle "R2". A name that ends in neither L nor R falls
      // through and ends up among the details.
      if (StartsWith(n.name, "wheel.") && n.name.size() >= 8) {
        const char side = n.name.back();
        if (side == 'L' || side == 'R') {
          wheels_.push_back({&n, n.name.substr(6, n.name.size() - 7), side});
          continue;
        }
      }
      if (StartsWith(n.name, "headlamp.") || StartsWith(n.name, "taillamp.") ||
          StartsWith(n.name, "brakelamp.") || StartsWith(n.name, "reverselamp.") ||
          StartsWith(n.name, "indicator."))
        lamps_.push_back(&n);
      else if (StartsWith(n.name, "glass."))
        glass_.push_back(&n);
      else if (StartsWith(n.name, "part."))
        parts_.push_back(&n);
      else
        details_.push_back(&n);
    }
    if (!body_) {
      why = "has no node named \"body\" (the car's body mesh)";
      return false;
    }
    if (body_->mesh->VertexCount() > kMaxBodyVertices) {
      why = "the body has " + std::to_string(body_->mesh->VertexCount()) + " vertices (at most " +
            std::to_string(kMaxBodyVertices) + ")";
      return false;
    }
    // Further axles are allowed, but F and R must each have a left and a right wheel.
    for (const char* required : {"FL", "FR", "RL", "RR"}) {
      const bool found = std::any_of(wheels_.begin(), wheels_.end(),
                                     [&](const WheelNode& w) { return w.axle + w.side == required; });
      if (!found) {
        why = std::string("has no node named \"wheel.") + required + "\" (a car needs four wheels)";
        return false;
      }
    }
    return true;
  }

  /// Registers a node's mesh (moved so `pivot` is its origin) and its materials; returns the
  /// mesh's path and fills the renderer's material list.
  std::string AddMesh(const GltfNode& n, const Vec3& pivot, json& materials) {
    std::shared_ptr<GltfModel> mesh = n.mesh;
    // The vertices are moved in the shared mesh itself, not in a copy. Callers place the object at
    // the same pivot, so the shape stays where the model had it, and they read the bounds first,
    // because afterwards the bounds are centred on the origin.
    if (pivot.x != 0 || pivot.y != 0 || pivot.z != 0) {
      for (Vec3& v : mesh->EditVertices()) v -= pivot;
      mesh->RecalculateBounds();
    }
    const std::string path = prefix_ + "mesh/" + n.name;
    store_.Add(path, mesh);
    materials = json::array();
    for (const std::shared_ptr<Material>& m : mesh->Materials()) materials.push_back(MaterialPath(m));
    return path;
  }

  /// One shared material per glTF material name, so painting one paints every node using it.
  std::string MaterialPath(const std::shared_ptr<Material>& m) {
    const std::string path = prefix_ + "material/" + m->Name();
    // The first material seen under a name is the one stored; a later one of the same name gets
    // the same path. Slots reads the same map.
    if (!materials_.count(m->Name())) {
      materials_[m->Name()] = m;
      store_.Add(path, m);
    }
    return path;
  }

  // Returns a component array that callers go on to extend. AddMesh has to run before the array is
  // written, because it fills `materials`.
  json Renderer(const GltfNode& n, const Vec3& pivot) {
    json materials;
    const std::string mesh = AddMesh(n, pivot, materials);
    return json::array(
        {{{"type", "MeshFilter"}, {"Mesh", mesh}}, {{"type", "MeshRenderer"}, {"Materials", materials}}});
  }

  // The collider is the box of the body mesh alone and does not grow with the details. These keep
  // a zero pivot, so they remain in the body's coordinates. Tune refers to this object by the name
  // "Body".
  json Body() {
    json components = Renderer(*body_, Vec3::Zero());
    components.push_back(
        {{"type", "BoxCollider"}, {"center", Vec(bodyBounds_.center)}, {"size", Vec(bodyBounds_.Size())}});
    json details = json::array();
    for (const GltfNode* n : details_)
      details.push_back({{"name", ObjectName(n->name)}, {"components", Renderer(*n, Vec3::Zero())}});
    return {
        {"name", "Body"}, {"position", Vec(Vec3::Zero())}, {"components", components}, {"children", details}};
  }

  json Com() const {
    // Low in the body, over the middle of the wheelbase: the sedan's balance.
    float wheelY = 0;
    for (const WheelNode& w : wheels_) wheelY += w.node->mesh->GetBounds().center.y / float(wheels_.size());
    const Vec3 c = bodyBounds_.center;
    return {{"name", "COM"}, {"position", Vec({c.x, wheelY, c.z})}};
  }

  json Exhaust(const json& rig) const {
    // Turned by 180 degrees to face backwards. It sits right of the middle by 55% of the half
    // width, 0.495 m on a body 1.8 m wide, 5 cm above the lowest point and 2 cm behind the tail.
    // Tune points the engine at "Exhaust/Backfire", so both names have to stay.
    json exhaust = {{"name", "Exhaust"}, {"rotation", {0, 180, 0}}};
    const Vec3 mn = bodyBounds_.Min();
    exhaust["position"] =
        Vec({bodyBounds_.center.x + bodyBounds_.extents.x * 0.55f, mn.y + 0.05f, mn.z - 0.02f});
    json children = json::array();
    if (const json* e = FindInTree(rig, "Exhaust"))
      if (const json* backfire = ChildOf(*e, "Backfire")) children.push_back(*backfire);
    exhaust["children"] = children;
    return exhaust;
  }

  json Seat() const {
    // Without a seat node: left of centre, a third of the way back, at the body's shoulder.
    Vec3 p = bodyBounds_.center +
             Vec3(-bodyBounds_.extents.x * 0.4f, bodyBounds_.extents.y * 0.3f, -bodyBounds_.extents.z * 0.1f);
    // The origin of a seat node replaces the estimate. For a body 1.8 m wide, 1.4 m high and 4.4 m
    // long the estimate lies 0.36 m left of, 0.21 m above and 0.22 m behind the centre of its box.
    if (seat_) p = seat_->origin;
    return {{"name", kDriverSeatName}, {"position", Vec(p)}};
  }

  // Adds one object per wheel node and gives their names to the CarController, in the order of the
  // nodes in the model. Fails on an axle without wheels, a radius out of range or a rig without a
  // CarController.
  bool Wheels(json& root, std::string& why) {
    // Axles front to back by their wheels' places along the car.
    std::map<std::string, float> axleZ;
    for (const WheelNode& w : wheels_)
      axleZ[w.axle] = std::max(axleZ[w.axle], w.node->mesh->GetBounds().center.z);
    std::vector<std::string> axles;
    for (const auto& [a, z] : axleZ) axles.push_back(a);
    std::sort(axles.begin(), axles.end(),
              [&](const std::string& a, const std::string& b) { return axleZ[a] > axleZ[b]; });
    auto named = [&](const std::vector<std::string>& list, const std::string& axle) {
      return std::find(list.begin(), list.end(), axle) != list.end();
    };
    // Checked before a wheel is built, so that a misspelt axle is reported by name and does not
    // simply leave the car without drive or steering.
    for (const std::vector<std::string>* list : {&config_.driveAxles, &config_.steerAxles})
      for (const std::string& a : *list)
        if (!axleZ.count(a)) {
          why = "car.json names axle \"" + a + "\", which has no wheels";
          return false;
        }
    // With axles sorted as F, R and nothing named in car.json, the car drives on R and steers on
    // F. A list in car.json replaces the default and is not added to it.
    const std::vector<std::string> drive =
        config_.driveAxles.empty() ? std::vector<std::string>{axles.back()} : config_.driveAxles;
    const std::vector<std::string> steer =
        config_.steerAxles.empty() ? std::vector<std::string>{axles.front()} : config_.steerAxles;

    const json* rigWheel = FindInTree(root, "WheelFL");
    json names = json::array();
    for (const WheelNode& w : wheels_) {
      // The bounds are copied here, because Renderer later moves the mesh onto its own centre. The
      // axle runs along x, so the radius is the larger of the half sizes in y and z, and the width
      // is the full size in x.
      const Bounds b = w.node->mesh->GetBounds();
      const float radius = std::max(b.extents.y, b.extents.z), width = b.extents.x * 2.0f;
      if (radius < kMinWheelRadius || radius > kMaxWheelRadius) {
        why = fmt::format("node \"{}\" is a wheel of radius {:.2f} m (from {:g} to {:g} m)", w.node->name,
                          radius, kMinWheelRadius, kMaxWheelRadius);
        return false;
      }
      const std::string objectName = ObjectName("Wheel" + w.axle + w.side);
      json physics = {{"type", "PhysicsWheel"},
                      {"radius", 0.32},
                      {"mass", 18},
                      {"wheelDampingRate", 0.25},
                      {"suspensionDistance", 0.2},
                      {"forceAppPointDistance", 0.12},
                      {"suspensionSpring", {{"spring", 42000}, {"damper", 3600}, {"targetPosition", 0.5}}}};
      json wheel = {{"type", "Wheel"}, {"Health", 40}, {"MaxBrakeTorque", 1150}};
      if (rigWheel)
        for (const json& c : rigWheel->value("components", json::array())) {
          if (c.value("type", "") == "PhysicsWheel") physics = c;
          if (c.value("type", "") == "Wheel") wheel = c;
        }
      const float travel = physics.value("suspensionDistance", 0.2f);
      physics["radius"] = radius;
      // Weight grows with radius and width from 18 kg at 0.32 m by 0.215 m. A wheel of 0.5 m
      // radius and 0.3 m width comes to about 39 kg.
      physics["mass"] = std::clamp(18.0f * radius / 0.32f * width / 0.215f, 5.0f, 400.0f);
      json& spring = physics["suspensionSpring"];
      // Spring, damper and brake torque grow with the car's mass, so that a heavier car sinks,
      // settles and brakes like the 1400 kg one. At 2800 kg the ratio is 2, and a spring of 42000
      // becomes 84000.
      spring["spring"] = spring.value("spring", 42000.0f) * massRatio_;
      spring["damper"] = spring.value("damper", 3600.0f) * massRatio_;
      const float grip = config_.tyreGrip.value_or(1.0f);
      for (const char* friction : {"forwardFriction", "sidewaysFriction"})
        if (physics.contains(friction))
          physics[friction]["stiffness"] = physics[friction].value("stiffness", 1.0f) * grip;
      // A path from the car's root to the View child made below; the tyre hangs under that child
      // and moves with it.
      wheel["WheelView"] = objectName + "/View";
      wheel["SteerPercent"] = named(steer, w.axle) ? 1 : 0;
      wheel["DriveWheel"] = named(drive, w.axle);
      wheel["HandBrakeWheel"] = w.axle == axles.back();
      wheel["MaxBrakeTorque"] = wheel.value("MaxBrakeTorque", 1150.0f) * massRatio_;
      // The suspension's top: the wheel hangs half its travel below it at rest, on its node.
      const Vec3 top = b.center + Vec3(0, travel * 0.5f, 0);
      // The mesh is centred on the wheel's middle, so the tyre turns about its own axle and not
      // about the model's origin.
      json tyre = {{"name", "Tyre"}, {"components", Renderer(*w.node, b.center)}};
      root["children"].push_back(
          {{"name", objectName},
           {"position", Vec(top)},
           {"components", json::array({physics, wheel})},
           {"children", json::array({{{"name", "View"}, {"children", json::array({tyre})}}})}});
      names.push_back(objectName);
    }
    json* car = ComponentOf(root, "CarController");
    if (!car) {
      why = "the rig has no CarController";
      return false;
    }
    (*car)["Wheels"] = names;
    wheelNames_ = names;
    return true;
  }

  bool Tune(json& root, std::string& why) {
    if (json* rb = ComponentOf(root, "RigidBody")) (*rb)["mass"] = mass_;
    // Dereferenced without a test, because Wheels has already failed the build if the component is
    // missing.
    json& car = *ComponentOf(root, "CarController");
    car["COM"] = "COM";
    car["BaseViews"] = json::array({"Body"});
    car["DisplayName"] = name_;  // the folder name, wherever the game names the car
    // No object for a steering wheel is built here, so the reference copied from the rig is
    // removed.
    car.erase("SteerWheel");
    json& engine = car["Engine"];
    // A torque from car.json is used as given, while the rig's is scaled by mass: 290 at a ratio
    // of 2 gives 580.
    engine["MaxMotorTorque"] =
        config_.maxTorque ? *config_.maxTorque : engine.value("MaxMotorTorque", 290.0f) * massRatio_;
    if (config_.maxRpm) {
      // The rig's limiter and shift points, kept in proportion to its top revs.
      const float r = *config_.maxRpm / engine.value("MaxRPM", 7000.0f);
      // The ratio was taken before the loop, because the first pass overwrites MaxRPM. With 7000
      // in the rig and 8400 in car.json it is 1.2, so a shift point of 6000 moves to 7200.
      for (const char* key : {"MaxRPM", "CutOffRPM", "TargetCutOffRPM", "RPMToNextGear", "RPMToPrevGear"})
        engine[key] = engine.value(key, 7000.0f) * r;
    }
    if (!config_.torqueCurve.empty()) {
      json curve = json::array();
      // The curve counts revs in thousands: 4500 rpm is stored as 4.5, and the share is copied
      // unchanged.
      for (const auto& [rpm, share] : config_.torqueCurve) curve.push_back({rpm / 1000.0f, share});
      engine["MotorTorqueFromRpmCurve"] = curve;
    }
    engine["BackFireParticles"] = json::array({"Exhaust/Backfire"});
    json& gearbox = car["Gearbox"];
    // Each gearbox value is optional, and what car.json leaves out keeps the rig's setting.
    if (!config_.gearRatios.empty()) gearbox["GearsRatio"] = config_.gearRatios;
    if (config_.finalRatio) gearbox["MainRatio"] = *config_.finalRatio;
    if (config_.automatic) gearbox["AutomaticGearBox"] = *config_.automatic;
    // Both ignore lists are replaced, since the rig's entries may name objects that this car does
    // not have.
    if (json* damage = ComponentOf(root, "VehicleDamageController")) {
      (*damage)["IgnoreDeformMeshes"] = json::array();
      // A copy, so that adding the exhaust does not change the list of wheel names.
      json skip = wheelNames_;
      skip.push_back("Exhaust");
      (*damage)["IgnoreFindInChildsMeshesAndColliders"] = skip;
    } else {
      why = "the rig has no VehicleDamageController";
      return false;
    }
    return true;
  }

  bool Paint(UserCarBuild& out, std::string& why) {
    // Without paintSlots the body's first material becomes the paint. Rims have no such default:
    // out.rims stays empty unless car.json names some.
    std::vector<std::string> slots = config_.paintSlots;
    if (slots.empty() && !body_->mesh->Materials().empty())
      slots.push_back(body_->mesh->Materials().front()->Name());
    return Slots("paintSlots", slots, out.paint, why) &&
           Slots("rimPaintSlots", config_.rimPaintSlots, out.rims, why);
  }

  // Hands out the shared materials themselves, in the order of the names. The first unknown name
  // fails the build, and `key` tells the user which list it came from.
  bool Slots(const char* key, const std::vector<std::string>& slots,
             std::vector<std::shared_ptr<Material>>& out, std::string& why) {
    for (const std::string& slot : slots) {
      auto it = materials_.find(slot);
      if (it == materials_.end()) {
        why =
            fmt::format("car.json's \"{}\" names material \"{}\", which the model does not have", key, slot);
        return false;
      }
      out.push_back(it->second);
    }
    return true;
  }

  // A colour from car.json goes before the fallback. Brake lamps without one of their own try the
  // tail colour; the recursion ends there, because the kind is then "tail".
  std::array<float, 3> LampColour(const std::string& kind, std::array<float, 3> fallback) const {
    for (const auto& [k, rgb] : config_.lampColours)
      if (k == kind) return rgb;
    if (kind == "brake") return LampColour("tail", fallback);
    return fallback;
  }

  // Lamps of one kind share a material: the first creates it, and later ones find it in the store
  // and use it as it is. The glow multiplies the colour, so the default tail red (1, 0.08, 0.05)
  // at 3.2 emits (3.2, 0.256, 0.16).
  std::string LampOnMaterial(const std::string& kind, const std::array<float, 3>& rgb, float glow) {
    const std::string path = prefix_ + "lamp/" + kind;
    if (!store_.IsLoaded(path)) {
      auto m = std::make_shared<Material>();
      m->SetName(name_ + " " + kind + " lamp");
      m->color = Color(rgb[0], rgb[1], rgb[2], 1);
      m->emissionColor = Color(rgb[0] * glow, rgb[1] * glow, rgb[2] * glow, 1);
      m->unlit = true;
      m->castShadows = false;
      store_.Add(path, m);
    }
    return path;
  }

  json Lamp(const GltfNode& n, const json& rig) {
    const Bounds b = n.mesh->GetBounds();
    const std::string objectName = ObjectName(n.name);
    // The part of the name before the first dot is the kind. The values set next are those of a
    // head lamp, and the branches override what differs; a reverse lamp, for instance, keeps the
    // clear shards and the glow of 1.5.
    std::string kind = n.name.substr(0, n.name.find('.'));
    // Serves both as the CarLightType written out and as the index into kRigLamp, so the two
    // orders must agree: 0 head, 1 tail and brake, 2 left indicator, 3 right indicator, 4 reverse.
    int type = 0;
    std::string colourKind = "head", shards = "templates/effects/shards_lamp_clear.json";
    std::array<float, 3> fallback{1, 0.93f, 0.8f};
    float glow = 1.5f;
    if (kind == "taillamp" || kind == "brakelamp") {
      type = 1;
      colourKind = kind == "taillamp" ? "tail" : "brake";
      shards = "templates/effects/shards_lamp_red.json";
      fallback = {1, 0.08f, 0.05f};
      glow = 3.2f;
    } else if (kind == "indicator") {
      // "indicator.FR" gives the corner "FR" and so the right-hand type; a corner that does not
      // end in R counts as left.
      const std::string corner = n.name.substr(n.name.find('.') + 1);
      type = !corner.empty() && corner.back() == 'R' ? 3 : 2;
      colourKind = "indicator";
      shards = "templates/effects/shards_lamp_amber.json";
      fallback = {1, 0.55f, 0};
      glow = 3.0f;
    } else if (kind == "reverselamp") {
      type = 4;
      colourKind = "reverse";
      fallback = {1, 1, 1};
    }
    const std::array<float, 3> rgb = LampColour(colourKind, fallback);
    json components = Renderer(n, b.center);
    // The rig's lamp of the same kind gives the rest: its light (a head lamp's beam, a tail
    // lamp's glow) in this lamp's colour, its shards, its switching.
    static const char* const kRigLamp[] = {"HeadlampLeft", "TailLampLeft", "IndicatorFrontLeft",
                                           "IndicatorFrontRight", "ReverseLampLeft"};
    json light = {{"type", "LightObject"}, {"SoundEvent", "event:/Collisions/LampBreak"}, {"Health", 30}};
    json children = json::array({{{"name", "Shards"}, {"template", shards}}});
    // If the rig has no such lamp, the plain light and the single Shards child set above are used.
    if (const json* rigLamp = FindInTree(rig, kRigLamp[type])) {
      for (const json& c : rigLamp->value("components", json::array()))
        if (c.value("type", "") == "LightObject") light = c;
      children = rigLamp->value("children", children);
      // Recolours lights on the direct children; a light nested deeper keeps the rig's colour.
      for (json& child : children)
        if (child.contains("components"))
          for (json& c : child["components"])
            if (c.value("type", "") == "Light") c["Color"] = {rgb[0], rgb[1], rgb[2], 1};
    }
    const std::string prefix = std::string("Lamps/") + kRigLamp[type] + "/";
    // The copied children now hang under this lamp, so the path has to follow: for the node
    // "taillamp.L", "Lamps/TailLampLeft/Glow" becomes "Lamps/taillamp.L/Glow". A path that leads
    // anywhere else is dropped, as its target may not be part of this car.
    if (light.contains("LightGO") && light["LightGO"].is_string()) {
      std::string go = light["LightGO"].get<std::string>();
      if (go.rfind(prefix, 0) == 0)
        light["LightGO"] = "Lamps/" + objectName + "/" + go.substr(prefix.size());
      else
        light.erase("LightGO");
    }
    if (kind == "brakelamp") light["TailShare"] = 0;  // lit by the brake pedal alone
    light["CarLightType"] = type;
    light["OnLightMaterial"] = LampOnMaterial(colourKind, rgb, glow);
    light["ShardsParticles"] = "Lamps/" + objectName + "/Shards";
    components.push_back(light);
    return {{"name", objectName},
            {"position", Vec(b.center)},
            {"components", components},
            {"children", children}};
  }

  // The child must keep the name "Shards", because ShardsParticles reaches it by that path. The
  // bounds are read before Renderer recentres the mesh, and they place the object.
  json Glass(const GltfNode& n) {
    const Bounds b = n.mesh->GetBounds();
    const std::string objectName = ObjectName(n.name);
    json components = Renderer(n, b.center);
    components.push_back({{"type", "GlassDO"},
                          {"Health", 45},
                          {"BrokenGlassMaterial", "materials/lamps/broken.json"},
                          {"SoundEvent", "event:/Collisions/GlassBreak"},
                          {"ShardsParticles", "Glass/" + objectName + "/Shards"}});
    return {{"name", objectName},
            {"position", Vec(b.center)},
            {"components", components},
            {"children",
             json::array({{{"name", "Shards"}, {"template", "templates/effects/shards_glass.json"}}})}};
  }

  // The object sits at the part's centre, so the hinge anchor and the check points are offsets
  // from there. A part without a hinge gets an empty joint list; an unknown hinge name fails the
  // build.
  bool Part(const GltfNode& n, json& out, std::string& why) {
    const Bounds b = n.mesh->GetBounds();
    const Vec3 e = b.extents;
    const std::string hinge = n.Extra("hinge");
    json joints = json::array();
    if (!hinge.empty()) {
      // The edge the part swings on, and the axis along it: the longer of the two other sides.
      int edgeAxis;
      float sign;
      if (hinge == "front" || hinge == "rear")
        edgeAxis = 2, sign = hinge == "front" ? 1.0f : -1.0f;
      else if (hinge == "left" || hinge == "right")
        edgeAxis = 0, sign = hinge == "right" ? 1.0f : -1.0f;
      else if (hinge == "top" || hinge == "bottom")
        edgeAxis = 1, sign = hinge == "top" ? 1.0f : -1.0f;
      else {
        why = "node \"" + n.name + "\" has hinge \"" + hinge + "\" (front, rear, left, right, top or bottom)";
        return false;
      }
      const float ext[3] = {e.x, e.y, e.z};
      // Takes the two axes other than the hinge edge's. A door hinged at the front, with half
      // sizes 0.05, 0.6 and 0.5, has edge axis 2, so a1 is x and a2 is y; y is longer, and the
      // door turns about the vertical.
      const int a1 = (edgeAxis + 1) % 3, a2 = (edgeAxis + 2) % 3;
      const int axisIndex = ext[a1] >= ext[a2] ? a1 : a2;
      float anchor[3] = {0, 0, 0}, axis[3] = {0, 0, 0};
      anchor[edgeAxis] = sign * ext[edgeAxis];
      axis[axisIndex] = 1;
      // Which way is open: the free edge moves away from the body's middle. A positive angle
      // moves the free edge (the middle seen from the hinge, -anchor) along axis × (-anchor): a
      // left door hinged at its front opens to positive angles, a bonnet hinged at its rear to
      // negative ones.
      const Vec3 anchorV(anchor[0], anchor[1], anchor[2]), axisV(axis[0], axis[1], axis[2]);
      const Vec3 outward = b.center - bodyBounds_.center;
      // The thinnest side of a panel gives the direction it faces. For the door above that is x.
      const int thin = e.x <= e.y && e.x <= e.z ? 0 : (e.y <= e.z ? 1 : 2);
      Vec3 out3 = Vec3::Zero();
      (thin == 0 ? out3.x : thin == 1 ? out3.y : out3.z) = 1;
      // Flips the direction where it points into the car: a left door, at negative x, gets (-1, 0,
      // 0). A part level with the body's centre keeps the positive direction.
      if (Vec3::Dot(out3, outward) < 0) out3 = out3 * -1.0f;
      // For that left door the axis is (0, 1, 0) and the anchor (0, 0, 0.5), so the cross product
      // is (-0.5, 0, 0) and `opens` is 0.5: the limits become 0 to 75 degrees. A right door gives
      // -0.5 and so -75 to 0.
      const float opens = Vec3::Dot(Vec3::Cross(axisV, anchorV * -1.0f), out3);
      const float limit = 75.0f;
      joints.push_back({{"hingeAnchor", Vec(anchorV)},
                        {"hingeAxis", Vec(axisV)},
                        {"useLimits", true},
                        {"minLimit", opens >= 0 ? 0.0f : -limit},
                        {"maxLimit", opens >= 0 ? limit : 0.0f},
                        {"bounciness", 0.1}});
    }
    // Panels weigh by their area (a door about 22 kg, as the sedan's).
    const float sides[3] = {e.x * 2, e.y * 2, e.z * 2};
    // The product of the two largest sides, so the thickness does not count. A panel of 1.0 by 0.6
    // m has 0.6 m² and weighs 22.8 kg; the clamp below holds small and large ones between 2 and 80
    // kg.
    const float area = std::max({sides[0] * sides[1], sides[1] * sides[2], sides[0] * sides[2]});
    const float mass = std::clamp(area * 38.0f, 2.0f, 80.0f);
    // The two check points lie along the longest side, on either side of the centre, at 60% of the
    // half length: 0.36 m each way on a part 1.2 m long.
    const int longest = e.x >= e.y && e.x >= e.z ? 0 : (e.y >= e.z ? 1 : 2);
    Vec3 check = Vec3::Zero();
    (longest == 0 ? check.x : longest == 1 ? check.y : check.z) = 0.6f * sides[longest] / 2;
    json components = Renderer(n, b.center);
    components.push_back({{"type", "DetachableObject"},
                          {"Mass", mass},
                          {"Drag", 0.05},
                          {"AngularDrag", 0.5},
                          {"LooseForce", 320},
                          {"BreakForce", 2500},
                          {"Joints", joints},
                          {"DamageCheckPoints", json::array({Vec(check), Vec(check * -1.0f)})}});
    // Written as disabled, so the part starts without an active collider of its own.
    components.push_back({{"type", "MeshCollider"}, {"enabled", false}, {"convex", true}});
    out = {{"name", ObjectName(n.name)}, {"position", Vec(b.center)}, {"components", components}};
    return true;
  }

  AssetStore& store_;
  std::string name_;
  // Held by reference, so the configuration must outlive the builder, as it does in BuildUserCar.
  const UserCarConfig& config_;
  std::string prefix_;
  GltfNode* body_ = nullptr;
  const GltfNode* seat_ = nullptr;
  std::vector<WheelNode> wheels_;
  std::vector<const GltfNode*> lamps_, glass_, parts_;
  /// Other mesh nodes (mirrors, a grille): drawn on the body and dented with it.
  std::vector<const GltfNode*> details_;
  // Filled by Wheels and read by Tune for the damage controller's list.
  json wheelNames_ = json::array();
  // Keyed by glTF material name; MaterialPath fills it, and Slots resolves the names from car.json
  // with it.
  std::map<std::string, std::shared_ptr<Material>> materials_;
  Bounds bodyBounds_;
  float mass_ = kRigMass, massRatio_ = 1;
};

}  // namespace

// The nodes come by value, which gives the builder a vector of its own to point into for the whole
// call. Their meshes are shared pointers, however, so vertices moved here are moved for the
// caller's nodes as well.
bool BuildUserCar(AssetStore& store, const std::string& name, std::vector<GltfNode> nodes,
                  const UserCarConfig& config, const json& rig, UserCarBuild& out, std::string& why) {
  Builder builder(store, name, config);
  return builder.Build(nodes, rig, out, why);
}

}  // namespace wf
