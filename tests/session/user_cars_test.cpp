// The player's own cars: the sample car the content tools write is loaded from a cars folder
// as the game does at start, and then drives, stops, dents into the test level's wall and
// sheds lamps, glass and a door like a built-in car; bad car folders are each reported in one
// line naming the file and left out, and nothing outside a car's folder is read.
#include "session/user_cars.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/settings.h"
#include "core/user_car_list.h"
#include "damage/detachable_object.h"
#include "damage/glass_do.h"
#include "damage/part_joint.h"
#include "lights/light_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "support/sample_user_car.h"
#include "vehicle/car_track_fixture.h"
#include "vehicle/wheel.h"

namespace wf::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return json::parse(ss.str());
}

void WriteJson(const std::string& path, const json& j) { std::ofstream(path) << j.dump(); }

class UserCarTest : public TrackTest {
 protected:
  void SetUp() override {
    TrackTest::SetUp();
    WriteSampleCar(cars.Path() + "/sample");
    ASSERT_EQ(LoadUserCars(*engine, cars.Path(), &errors), 1);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  template <class T>
  static std::vector<T*> Broken(CarController& car) {
    std::vector<T*> out;
    for (T* d : car.object().GetComponentsInChildren<T>(true))
      if (d->Health <= 0.0f) out.push_back(d);
    return out;
  }
  /// Drives the car along +z at `kmh` (reached at `runUp` m/s², at once by default) until it
  /// touches something, then lets it crash for 3 s, calling `each` after every step.
  void CrashAlongZ(
      CarController& car, float kmh, const std::function<void()>& each = [] {}, float runUp = 1e9f) {
    const float speed = kmh / 3.6f;
    RigidBody* rb = car.RB();
    bool hit = false;
    float target = std::fmin(speed, rb->Velocity().z);
    for (int i = 0; i < 1000 && !hit; ++i) {
      hit = i > 5 && target >= speed && rb->Velocity().z < speed * 0.9f;
      if (!hit) {
        target = std::fmin(speed, target + runUp * kDt);
        rb->SetVelocity({0, rb->Velocity().y, target});
        rb->SetAngularVelocity({0, 0, 0});
      }
      Steps(1);
      each();
    }
    ASSERT_TRUE(hit) << "reached the wall";
    for (int i = 0; i < 150; ++i) {
      Steps(1);
      each();
    }
  }

  TempDir cars;
  std::vector<std::string> errors;
};

TEST_F(UserCarTest, JoinsTheVehicleListAfterTheBuiltInCars) {
  const int index = UserCarIndex(*engine, "sample");
  ASSERT_GE(index, 1);
  const auto& list = B::GameSettings()->AvailableVehicles;
  EXPECT_EQ(index, static_cast<int>(list.size()) - 1) << "after every built-in vehicle";
  EXPECT_EQ(list[static_cast<size_t>(index)]->RootName(), "sample");
  ASSERT_EQ(UserCarList(*engine).size(), 1u);
  EXPECT_EQ(UserCarList(*engine)[0].paint.size(), 1u) << "car.json's one paint slot";
  EXPECT_EQ(UserCarList(*engine)[0].rims.size(), 1u) << "and its rim slot";
  EXPECT_EQ(UserCarIndex(*engine, "nosuch"), -1);
}

// seat.driver is where the seat camera rides: on the driver's side (the side of the left
// window), at the node's height and place along the car.
TEST_F(UserCarTest, TheDriversSeatIsTheModelsSeatNode) {
  CarController* car = SpawnCar("usercars/sample.json", {0, 0.1f, -175});
  ASSERT_NE(car, nullptr);
  const Transform* seat = car->transform().Find("DriverSeat");
  const Transform* leftWindow = car->transform().Find("Glass/glass.left");
  ASSERT_NE(seat, nullptr);
  ASSERT_NE(leftWindow, nullptr);
  const Vec3 p = seat->LocalPosition();
  EXPECT_NEAR(std::fabs(p.x), 0.38f, 1e-4f);
  EXPECT_GT(p.x * leftWindow->LocalPosition().x, 0.0f) << "on the left";
  EXPECT_NEAR(p.y, 1.05f, 1e-4f);
  EXPECT_NEAR(p.z, -0.2f, 1e-4f);
}

TEST_F(UserCarTest, PullsAwayToHundredAndStops) {
  CarController* car = SpawnCar("usercars/sample.json", {0, 0.1f, -175});
  ASSERT_NE(car, nullptr);
  Seconds(2.0f);
  ASSERT_EQ(car->Wheels.size(), 4u);
  for (const Ref<Wheel>& w : car->Wheels) {
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->IsGrounded()) << w->object().Name();
    EXPECT_NEAR(w->Radius(), 0.33f, 0.01f) << "from the wheel mesh";
  }
  EXPECT_GT(car->transform().Up().y, 0.99f);
  EXPECT_LT(car->CurrentSpeed(), 0.1f) << "stays put with no pedals";

  control.accel = 1;
  const float toHundred = RunUntil([&] { return Kmh(*car) >= 100.0f; }, 20.0f);
  std::printf("sample user car: 0-100 km/h in %.1f s\n", toHundred);
  ASSERT_GT(toHundred, 0.0f) << "reaches 100 km/h (at " << Kmh(*car) << " km/h after 20 s)";
  EXPECT_LT(std::fabs(car->transform().Position().x), 2.0f) << "runs straight";

  control.accel = 0;
  control.brake = 1;
  const float toStop = RunUntil([&] { return car->CurrentSpeed() < 0.5f; }, 10.0f);
  std::printf("sample user car: 100-0 km/h in %.1f s\n", toStop);
  ASSERT_GT(toStop, 0.0f) << "stops (at " << Kmh(*car) << " km/h after 10 s)";
  EXPECT_LT(toStop, 6.0f);
  EXPECT_GT(car->transform().Up().y, 0.95f);
}

TEST_F(UserCarTest, WallAtSixtyFourDentsTheBodyAndBreaksTheFrontLamps) {
  CarController* car = SpawnCar("usercars/sample.json", {0, 0.1f, 165});
  ASSERT_NE(car, nullptr);
  Seconds(1.0f);
  MeshFilter* body = nullptr;
  for (MeshFilter* m : car->object().GetComponentsInChildren<MeshFilter>())
    if (m->object().Name() == "Body") body = m;
  ASSERT_NE(body, nullptr);
  const std::vector<Vec3> before = body->SharedMesh()->Vertices();
  float frontBefore = -1e9f;
  for (const Vec3& v : before) frontBefore = std::fmax(frontBefore, v.z);

  CrashAlongZ(*car, 64);
  const std::vector<Vec3>& after = body->SharedMesh()->Vertices();
  ASSERT_EQ(after.size(), before.size());
  float frontAfter = -1e9f;
  for (const Vec3& v : after) frontAfter = std::fmax(frontAfter, v.z);
  std::printf("sample user car: wall at 64 km/h: nose pushed in %.2f m\n", frontBefore - frontAfter);
  EXPECT_GE(frontBefore - frontAfter, 0.10f) << "the nose is crushed at least 10 cm";
  EXPECT_LT(frontBefore - frontAfter, 1.5f);

  // The lamps at the nose break; those at the tail are out of the hit's reach.
  std::vector<std::string> lamps;
  for (LightObject* l : Broken<LightObject>(*car)) {
    lamps.push_back(l->object().Name());
    EXPECT_GT(l->transform().LocalPosition().z, 1.5f) << l->object().Name() << " broke far from the hit";
  }
  EXPECT_GE(lamps.size(), 2u);
  EXPECT_GT(car->transform().Up().y, 0.8f);
}

// Side on into a pole at the left door, at 64 km/h: the window above it breaks, and the door,
// crushed through its lock, hangs on its front hinge once the car backs off (swinging outwards,
// not into the cabin), while the far door stays shut; rammed again it comes off. The built-in
// sedan's door does the same.
TEST_F(UserCarTest, SidePoleHitTearsTheDoorOntoItsHingeAndMoreTearItOff) {
  struct Case {
    const char* car;
    const char* door;
    const char* farDoor;
    const char* window;  ///< "" when the window is not a part of its own
    float doorMiddle;    ///< along the car, m
  };
  const Case cases[] = {
      {"usercars/sample.json", "part.door_left", "part.door_right", "glass.left", 0.0f},
      {"templates/vehicles/sedan.json", "DoorFrontLeft", "DoorFrontRight", "", 0.42f},
  };
  float x = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.car);
    const Vec3 start{x += 40, 0.1f, 100};
    CarController* car = SpawnCar(c.car, start, 90);  // facing +x: its left faces +z
    ASSERT_NE(car, nullptr);
    Object* pole = CreateObject("Pole");
    pole->transform().SetPosition({start.x + c.doorMiddle, 2.0f, start.z + 3.0f});
    auto* collider = pole->AddComponent<CapsuleCollider>();
    collider->SetRadius(0.15f);
    collider->SetHeight(4.0f);
    Seconds(1.0f);
    DetachableObject *door = nullptr, *farDoor = nullptr;
    for (DetachableObject* d : car->object().GetComponentsInChildren<DetachableObject>()) {
      if (d->object().Name() == c.door) door = d;
      if (d->object().Name() == c.farDoor) farDoor = d;
    }
    ASSERT_NE(door, nullptr);
    ASSERT_NE(farDoor, nullptr);
    RigidBody* rb = car->RB();
    auto backOff = [&](float metres) {
      rb->SetPosition(start - Vec3(0, 0, metres));
      rb->SetRotation(Quat::Euler(0, 90, 0));
      rb->SetVelocity(Vec3::Zero());
      rb->SetAngularVelocity(Vec3::Zero());
      Seconds(1.0f);
    };

    CrashAlongZ(*car, 64);
    EXPECT_FALSE(door->IsLoose()) << "pinned by the pole while the car presses on it";
    backOff(0);
    ASSERT_TRUE(door->IsLoose()) << "one hit tears the door loose";
    EXPECT_FALSE(door->IsDetached()) << "and it hangs on";
    EXPECT_NE(door->Hinge(), nullptr) << "its hinge";
    EXPECT_LT((door->transform().Position() - car->transform().Position()).Magnitude(), 2.0f);
    EXPECT_FALSE(farDoor->IsLoose()) << "the far door stays shut";
    // It swings outwards on its front hinge, never into the cabin: kicked either way, its rear
    // edge stays out of the side's line and goes well out of it.
    {
      const Transform& body = car->transform();
      const float hingeZ = door->Hinge()->Anchor().z;
      // The hinge stays on the side's line; the rear edge's distance out of it, car-local.
      const float closedLine =
          std::fabs(body.InverseTransformPoint(door->transform().TransformPoint(door->Hinge()->Anchor())).x);
      float least = 1e9f, most = -1e9f;
      for (float kick : {3.0f, -3.0f}) {
        door->RB()->SetAngularVelocity(body.TransformDirection(door->Hinge()->Axis()) * kick);
        for (int i = 0; i < 30; ++i) {
          Steps(1);
          const Vec3 p = body.InverseTransformPoint(door->transform().TransformPoint({0, 0, -hingeZ}));
          least = std::fmin(least, std::fabs(p.x) - closedLine);
          most = std::fmax(most, std::fabs(p.x) - closedLine);
        }
      }
      EXPECT_GT(least, -0.05f) << "the door swung into the car";
      EXPECT_GT(most, 0.3f) << "the door swings out";
      EXPECT_FALSE(door->IsDetached());
    }
    if (*c.window) {
      bool broken = false;
      for (GlassDO* g : Broken<GlassDO>(*car)) broken |= g->object().Name() == c.window;
      EXPECT_TRUE(broken) << "the window above the door breaks";
    }

    // A run-up a driver could make, so only the pole's hits take the hanging door off.
    int rams = 0;
    for (; rams < 3 && !door->IsDetached(); ++rams) {
      backOff(30);
      CrashAlongZ(
          *car, 64, [] {}, 7.0f);
    }
    std::printf("%s: door hanging after 1 pole hit at 64 km/h, off after %d more\n", c.car, rams);
    EXPECT_TRUE(door->IsDetached()) << "torn off by more hits";
    EXPECT_FALSE(farDoor->IsLoose());
  }
}

// Each hinged part opens the way the built-in sedan's part on the same edge does: the doors
// outwards, the bonnet up off its rear hinge.
TEST_F(UserCarTest, HingedPartsOpenAsTheSedansDo) {
  CarController* user = SpawnCar("usercars/sample.json", {0, 0.1f, -175});
  CarController* sedan = SpawnCar("templates/vehicles/sedan.json", {10, 0.1f, -175});
  ASSERT_NE(user, nullptr);
  ASSERT_NE(sedan, nullptr);
  auto joint = [](CarController& car, const std::string& name, float anchorZSign) -> const PartJoint* {
    for (DetachableObject* d : car.object().GetComponentsInChildren<DetachableObject>())
      if (d->object().Name() == name)
        for (const PartJoint& j : d->Joints)
          if (j.hingeAnchor.z * anchorZSign > 0) return &j;
    return nullptr;
  };
  struct Case {
    const char *part, *sedanPart;
    float anchorZSign;  ///< the hinge's end: +1 front, -1 rear
  };
  for (const Case& c : {Case{"part.door_left", "DoorFrontLeft", 1},
                        Case{"part.door_right", "DoorFrontRight", 1}, Case{"part.bonnet", "Bonnet", -1}}) {
    SCOPED_TRACE(c.part);
    const PartJoint* mine = joint(*user, c.part, c.anchorZSign);
    const PartJoint* theirs = joint(*sedan, c.sedanPart, c.anchorZSign);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(mine->hingeAxis, theirs->hingeAxis);
    EXPECT_EQ(mine->maxLimit > 0, theirs->maxLimit > 0) << "opens the same way";
    EXPECT_EQ(mine->minLimit < 0, theirs->minLimit < 0) << "opens the same way";
  }
}

// A car folder with one thing wrong: the line names the file and the fault, the car stays out
// of the list, and a good car beside it still loads.
struct BadFolder {
  const char* name;
  std::function<void(const std::string& folder, json& gltf, json& config)> spoil;
  const char* file;  ///< the file the line must name
  const char* why;   ///< and a part of what it says
};

json& Node(json& gltf, const std::string& name) {
  for (json& n : gltf["nodes"])
    if (n.value("name", "") == name) return n;
  throw std::runtime_error("no node " + name);
}

// Values are parsed rather than brace-built: braced JSON lists assigned inside these lambdas
// are reported as leaks by the sanitizer build's leak checker.
const BadFolder kBadFolders[] = {
    {"no_body", [](auto&, json& g, json&) { Node(g, "body")["name"] = "hull"; }, "car.gltf",
     "no node named \"body\""},
    {"three_wheels", [](auto&, json& g, json&) { Node(g, "wheel.RR")["name"] = "spare"; }, "car.gltf",
     "\"wheel.RR\""},
    {"lorry_sized",
     [](auto&, json& g, json&) {
       Node(g, "body")["scale"] = {1, 1, 30};
     },
     "car.gltf", "larger than"},
    {"giant_wheel",
     [](auto&, json& g, json&) {
       Node(g, "wheel.FL")["scale"] = {1, 12, 12};
     },
     "car.gltf", "radius"},
    {"mass_as_text", [](auto&, json&, json& s) { s["mass"] = "heavy"; }, "car.json",
     "\"mass\" must be a number"},
    {"negative_mass", [](auto&, json&, json& s) { s["mass"] = -5; }, "car.json", "\"mass\" must be from"},
    {"curve_backwards",
     [](auto&, json&, json& s) { s["engine"]["torqueCurve"] = json::parse("[[3000, 1], [2000, 1]]"); },
     "car.json", "\"engine.torqueCurve\""},
    {"gearbox_as_list", [](auto&, json&, json& s) { s["gearbox"] = json::parse("[3, 2, 1]"); }, "car.json",
     "\"gearbox\" must be an object"},
    {"automatic_as_text", [](auto&, json&, json& s) { s["gearbox"]["automatic"] = "yes"; }, "car.json",
     "\"gearbox.automatic\""},
    {"lamp_colour_short", [](auto&, json&, json& s) { s["lampColours"]["head"] = json::parse("[1, 1]"); },
     "car.json", "\"lampColours.head\""},
    {"axles_as_text", [](auto&, json&, json& s) { s["driveAxles"] = "R"; }, "car.json", "\"driveAxles\""},
    {"axle_without_wheels", [](auto&, json&, json& s) { s["driveAxles"] = json::parse(R"(["M"])"); },
     "car.gltf", "axle \"M\""},
    {"paint_not_in_model", [](auto&, json&, json& s) { s["paintSlots"] = json::parse(R"(["Chrome"])"); },
     "car.gltf", "\"Chrome\""},
    {"rim_not_in_model", [](auto&, json&, json& s) { s["rimPaintSlots"] = json::parse(R"(["Alloy"])"); },
     "car.gltf", "\"rimPaintSlots\" names material \"Alloy\""},
    {"rims_as_text", [](auto&, json&, json& s) { s["rimPaintSlots"] = "Rim"; }, "car.json",
     "\"rimPaintSlots\""},
    {"hinge_unknown",
     [](auto&, json& g, json&) { Node(g, "part.door_left")["extras"]["hinge"] = "sideways"; }, "car.gltf",
     "hinge \"sideways\""},
    {"malformed_json", [](const std::string& f, json&, json&) { std::ofstream(f + "/car.json.bad") << "{"; },
     "car.json", "malformed JSON"},
    {"no_model", [](const std::string& f, json&, json&) { fs::remove(f + "/car.gltf"); }, "car.gltf",
     "file not found"},
    // Nothing outside the folder: not through the model's buffer, not through a link.
    {"buffer_outside", [](auto&, json& g, json&) { g["buffers"][0]["uri"] = "../sample/car.bin"; },
     "car.gltf", "not a file in the model's folder"},
    {"model_links_outside",
     [](const std::string& f, json&, json&) {
       fs::rename(f + "/car.gltf", f + "/../outside.gltf");
       fs::create_symlink(fs::absolute(f + "/../outside.gltf"), f + "/car.gltf");
     },
     "car.gltf", "not a file inside the car's folder"},
};

TEST(UserCarFolders, EachBadFolderIsReportedInOneLineAndLeftOut) {
  TempDir sample;
  WriteSampleCar(sample.Path());
  for (const BadFolder& c : kBadFolders) {
    SCOPED_TRACE(c.name);
    TempDir prefs, cars;
    auto engine = MakeTestEngine(prefs);
    const std::string folder = cars.Path() + "/" + c.name;
    fs::copy(sample.Path(), cars.Path() + "/good");
    fs::copy(sample.Path(), folder);
    json gltf = ReadJson(folder + "/car.gltf"), config = ReadJson(folder + "/car.json");
    c.spoil(folder, gltf, config);
    if (fs::exists(folder + "/car.gltf") && !fs::is_symlink(folder + "/car.gltf"))
      WriteJson(folder + "/car.gltf", gltf);
    if (fs::exists(folder + "/car.json.bad"))
      fs::rename(folder + "/car.json.bad", folder + "/car.json");
    else
      WriteJson(folder + "/car.json", config);
    // The buffer the model must not reach exists, so only the folder rule keeps it out.
    if (std::string(c.name) == "buffer_outside")
      std::ofstream(cars.Path() + "/sample/car.bin") << std::string(200000, 'x');

    std::vector<std::string> errors;
    EXPECT_EQ(LoadUserCars(*engine, cars.Path(), &errors), 1) << "the good car still loads";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(folder + "/" + c.file), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.why), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];
    EXPECT_EQ(UserCarIndex(*engine, c.name), -1);
    EXPECT_GE(UserCarIndex(*engine, "good"), 0);
  }
}

TEST(UserCarFolders, NoFolderMeansNoCarsAndHiddenFoldersAreSkipped) {
  TempDir prefs, cars;
  auto engine = MakeTestEngine(prefs);
  std::vector<std::string> errors;
  EXPECT_EQ(LoadUserCars(*engine, cars.Path() + "/missing", &errors), 0);
  WriteSampleCar(cars.Path() + "/.backup");
  EXPECT_EQ(LoadUserCars(*engine, cars.Path(), &errors), 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(UserCarList(*engine).empty());
}

}  // namespace
}  // namespace wf::test
