/*
 * Checks how a player rig gets bound to a vehicle, by a direct call and through a loaded scene.
 * The fixture builds a rig whose listed parts write to a journal held by the test, so the order
 * and target of the bindings can be compared as plain strings. The cases are a live car, a
 * destroyed car, and a rig in a scene file that names its target.
 */
#include "session/player_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/player_fixture.h"
#include "platform/log/log.h"
#include "platform/scene/scene_manager.h"

namespace wf::test {
namespace {

/// A per-player part that records which vehicle it was bound to, in a shared journal.
class RecordingPart : public InitializePlayer {
 public:
  // Not owned: it points at a test's local vector, which must outlive the binding calls. Null
  // turns recording off.
  std::vector<std::string>* journal = nullptr;
  bool Initialize(VehicleController* vehicle) override {
    const bool ok = InitializePlayer::Initialize(vehicle);
    // Vehicle is read only after the base call succeeds; a refused binding would be journalled as
    // "Camera:none".
    if (journal) journal->push_back(object().Name() + ":" + (ok ? Vehicle->object().Name() : "none"));
    return ok;
  }
};

class PlayerControllerTest : public PlayerTest {
 protected:
  PlayerController* MakeRig(std::vector<std::string>& journal, std::vector<std::string> parts) {
    Object* root = CreateObject("Rig");
    auto* rig = root->AddComponent<PlayerController>();
    for (const std::string& name : parts) {
      auto* part = CreateObject(name, root)->AddComponent<RecordingPart>();
      part->journal = &journal;
      // List order follows `parts`, and the journal is expected to come out in that same order.
      rig->InitializeObjects.emplace_back(part);
    }
    return rig;
  }
};

TEST_F(PlayerControllerTest, BindingTheRootBindsTheListedPartsInOrder) {
  std::vector<std::string> journal;
  PlayerController* rig = MakeRig(journal, {"Camera", "Input", "Dashboard"});
  RigTestCar* car = MakeCar("Sedan");
  EXPECT_TRUE(rig->Initialize(car));
  EXPECT_EQ(rig->Vehicle.Get(), car);
  EXPECT_EQ(rig->Car.Get(), car);
  EXPECT_EQ(journal, (std::vector<std::string>{"Camera:Sedan", "Input:Sedan", "Dashboard:Sedan"}));
}

TEST_F(PlayerControllerTest, AbsentVehicleLogsAndRemovesTheRig) {
  std::vector<std::string> journal;
  PlayerController* rig = MakeRig(journal, {"Camera"});
  // Taken while the rig is alive, so its removal can be checked later without touching the raw
  // pointer.
  Ref<Object> rigObject = &rig->object();
  // A car destroyed in an earlier frame: its reference no longer yields it.
  Ref<VehicleController> gone = MakeCar("Gone");
  Destroy(&gone->object());
  Frames(1);
  LogCapture logs;
  EXPECT_FALSE(rig->Initialize(gone.Get()));
  EXPECT_FALSE(rig->IsInitialized);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "Error initialize player: Car is null"));
  EXPECT_TRUE(journal.empty());  // the parts are not bound
  // The removal shows after this frame, so `rig` must not be dereferenced from here on.
  Frames(1);
  EXPECT_FALSE(rigObject);
}

TEST_F(PlayerControllerTest, RigPlacedByHandBindsToItsTargetVehicle) {
  // Must precede the scene load, which refers to this template by its path.
  auto carTemplate = AddCarTemplate("Sedan");
  using nlohmann::json;
  const json scene = {
      {"name", "hand_placed"},
      {"objects",
       json::array(
           {{{"template", "templates/test/Sedan.json"}, {"name", "Sedan"}},
            {{"name", "Rig"},
             {"components", json::array({{{"type", "PlayerController"}, {"TargetVehicle", "Sedan"}}})}}})}};
  ASSERT_NE(engine->Scenes().LoadSceneFile(prefsDir.Write("hand_placed.json", scene.dump())), nullptr);
  auto* rig = FindObjectOfType<PlayerController>();
  ASSERT_NE(rig, nullptr);
  // The test neither calls Initialize nor runs a frame itself: loading the scene has to bind the
  // rig through the name in TargetVehicle.
  EXPECT_TRUE(rig->IsInitialized);
  ASSERT_TRUE(rig->Vehicle);
  EXPECT_EQ(rig->Vehicle->object().Name(), "Sedan");
}

}  // namespace
}  // namespace wf::test
