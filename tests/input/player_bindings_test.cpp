// The player's own bindings: bindings.json in the preferences folder replaces an action's
// bindings on the device its paths name, and anything wrong in it leaves the defaults.
#include "input/player_bindings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "camera/player_fixture.h"
#include "input/input_actions.h"
#include "input/user_input.h"
#include "platform/log/log.h"
#include "platform/store/prefs_store.h"

namespace wf::test {
namespace {

// Checks how a player's JSON file overrides the default bindings, both through a running car
// control and directly on PlayerBindings. The fixture adds a car, a UserInput and the gamepad to
// the player scene but leaves Initialize to each test, so a test can put its file in place first.
// Input then follows one path: a key or pad value is set, a frame runs, and the control's value is
// read. The tests without the fixture load a file straight into a PlayerBindings, or only turn
// control paths into display names.
class PlayerBindingsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    car = MakeCar("Car");
    control = CreateObject("Input")->AddComponent<UserInput>();
    pad = &input->context().PrimaryDevice(DeviceKind::Gamepad);
  }
  std::string FilePath() const { return engine->Prefs().Folder() + "/" + PlayerBindings::kFileName; }
  void WriteFile(const std::string& text) const {
    // An ofstream doesn't create missing folders, so the folder has to come first. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before the caller
    // goes on.
    std::filesystem::create_directories(engine->Prefs().Folder());
    std::ofstream(FilePath()) << text;
  }
  /// Acceleration after holding `key` (released again after).
  float AccelerationWith(const char* key) {
    Key(key, true);
    Frames(1);
    const float a = control->Acceleration();
    // The release gets a frame of its own, so the next key tried starts from rest and a reading of
    // 0 or 1 belongs to that key alone.
    Key(key, false);
    Frames(1);
    return a;
  }
  RigTestCar* car = nullptr;
  UserInput* control = nullptr;
  InputDevice* pad = nullptr;
};

TEST_F(PlayerBindingsTest, AFileThatMapsAccelerationToIMovesItOffWAndKeepsTheGamepad) {
  WriteFile(R"({"Acceleration": ["<Keyboard>/i"]})");
  control->Initialize(car);
  EXPECT_EQ(AccelerationWith("w"), 0.0f) << "W no longer accelerates";
  EXPECT_EQ(AccelerationWith("upArrow"), 0.0f) << "the whole keyboard list is replaced";
  EXPECT_EQ(AccelerationWith("i"), 1.0f);
  // 0.75 is a value no key in this test gives, so reading it back shows that the trigger is the
  // source.
  Set(*pad, "rightTrigger", 0.75f);
  Frames(1);
  EXPECT_FLOAT_EQ(control->Acceleration(), 0.75f) << "the gamepad's trigger is not on the keyboard";
  Set(*pad, "rightTrigger", 0.0f);
  Key("s", true);
  Frames(1);
  EXPECT_EQ(control->BrakeReverse(), 1.0f) << "actions not listed keep their defaults";
}

TEST_F(PlayerBindingsTest, SteeringKeysComeInPairsAndTheStickStays) {
  // Order matters in a steering pair: the first key steers to -1 and the second to +1. HandBrake
  // lists only a gamepad path, so its keyboard list must survive.
  WriteFile(R"({"Steer": ["<Keyboard>/j", "<Keyboard>/l"], "HandBrake": ["<Gamepad>/buttonSouth"]})");
  control->Initialize(car);
  Key("j", true);
  Frames(1);
  EXPECT_EQ(control->TargetHorizontal, -1.0f);
  Key("j", false);
  Key("l", true);
  Frames(1);
  EXPECT_EQ(control->TargetHorizontal, 1.0f);
  Key("l", false);
  Key("a", true);
  Frames(1);
  EXPECT_EQ(control->TargetHorizontal, 0.0f) << "A no longer steers";
  Key("a", false);
  Set(*pad, "leftStick/x", -0.5f);
  Frames(1);
  EXPECT_FLOAT_EQ(control->TargetHorizontal, -0.5f);
  Set(*pad, "leftStick/x", 0.0f);
  Set(*pad, "buttonSouth", 1.0f);
  Frames(1);
  EXPECT_TRUE(control->HandBrake());
  Set(*pad, "buttonSouth", 0.0f);
  Key("space", true);
  Frames(2);
  EXPECT_TRUE(control->HandBrake()) << "the keyboard's hand brake stays";
}

TEST_F(PlayerBindingsTest, AMalformedFileLeavesWWorkingWithOneErrorNamingTheFile) {
  LogCapture logs;
  // The list and the object are both left unclosed. The path itself is well formed, so "i" staying
  // dead below shows that nothing is salvaged from a file that fails to parse.
  WriteFile(R"({"Acceleration": ["<Keyboard>/i")");
  control->Initialize(car);
  EXPECT_EQ(AccelerationWith("w"), 1.0f);
  EXPECT_EQ(AccelerationWith("i"), 0.0f);
  EXPECT_EQ(logs.Count(LogLevel::Error, FilePath()), 1);
  EXPECT_EQ(logs.Count(LogLevel::Error, ""), 1) << "one line, not one per binding";
}

TEST(PlayerBindingsFile, EachWrongEntryIsReportedOnceAndIgnoredWhileTheRestApplies) {
  TempDir dir;
  struct Case {
    const char* text;
    const char* problem;  // in the one error line
  };
  // Each text holds a single mistake, from the whole file down to one path, so the one expected
  // error can only come from that mistake.
  const Case cases[] = {
      {"not json", "not a JSON object"},
      {R"(["<Keyboard>/i"])", "not a JSON object"},
      {R"({"Nitro": ["<Keyboard>/n"]})", "\"Nitro\" is no action"},
      {R"({"Acceleration": "<Keyboard>/i"})", "needs a list"},
      {R"({"Acceleration": []})", "needs a list"},
      {R"({"Acceleration": [7]})", "not a string"},
      {R"({"Acceleration": ["<Keyboard>/noSuchKey"]})", "names no control of the Keyboard"},
      {R"({"Acceleration": ["<Joystick>/x"]})", "is not a control path"},
      {R"({"Acceleration": ["Keyboard/i"]})", "is not a control path"},
      {R"({"Steer": ["<Keyboard>/j"]})", "in pairs"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write("bindings.json", c.text);
    // The capture and the bindings are new for each case, and the capture starts before Load, so
    // the counts cover this file alone.
    LogCapture logs;
    PlayerBindings b(WF_CONTENT_DIR);
    b.Load(path);
    EXPECT_TRUE(b.Overrides().empty()) << c.text;
    ASSERT_EQ(logs.Count(LogLevel::Error, ""), 1) << c.text;
    EXPECT_EQ(logs.Count(LogLevel::Error, path), 1) << "the line names the file";
    EXPECT_EQ(logs.Count(LogLevel::Error, c.problem), 1) << c.text << " should say " << c.problem;
    // Several cases try to rebind this very action. A rejected entry must leave the full default
    // list, not an empty or partial one.
    const std::vector<std::string> keys = b.PathsOf("Acceleration", DeviceKind::Keyboard);
    EXPECT_EQ(keys, (std::vector<std::string>{"<Keyboard>/w", "<Keyboard>/upArrow"})) << c.text;
  }
  // A good entry beside a bad one still applies.
  const std::string path = dir.Write("bindings.json", R"({"Lights": ["<Keyboard>/k"], "Nitro": ["x"]})");
  LogCapture logs;
  PlayerBindings b(WF_CONTENT_DIR);
  b.Load(path);
  EXPECT_EQ(logs.Count(LogLevel::Error, ""), 1);
  EXPECT_EQ(b.PathsOf("Lights", DeviceKind::Keyboard), (std::vector<std::string>{"<Keyboard>/k"}));
  EXPECT_EQ(b.PathsOf("Lights", DeviceKind::Gamepad), (std::vector<std::string>{"<Gamepad>/leftStickPress"}));
}

TEST_F(PlayerBindingsTest, ChangesAreSavedReachTheCarBeingDrivenAndShowConflicts) {
  control->Initialize(car);
  PlayerBindings& b = PlayerBindings::Of(*engine);
  std::string error;
  // Set comes after Initialize here, so the new key has to reach a control that is already
  // running.
  ASSERT_TRUE(b.Set(*engine, {"HandBrake", DeviceKind::Keyboard, {"<Keyboard>/b"}}, &error)) << error;
  Key("b", true);
  Frames(1);
  EXPECT_TRUE(control->HandBrake()) << "the change reaches the collection already bound";
  Key("b", false);
  Frames(1);
  Key("space", true);
  Frames(1);
  EXPECT_FALSE(control->HandBrake());
  Key("space", false);

  std::ifstream in(FilePath());
  std::stringstream saved;
  saved << in.rdbuf();
  // Comparing parsed JSON ignores spacing. The file holds only the changed action, not a copy of
  // the defaults.
  EXPECT_EQ(nlohmann::json::parse(saved.str()), nlohmann::json::parse(R"({"HandBrake": ["<Keyboard>/b"]})"));
  // A second instance knows nothing of the Set above, so what it reports must come from the file.
  PlayerBindings reread(WF_CONTENT_DIR);
  reread.Load(FilePath());
  EXPECT_EQ(reread.PathsOf("HandBrake", DeviceKind::Keyboard), (std::vector<std::string>{"<Keyboard>/b"}));

  EXPECT_FALSE(b.Set(*engine, {"Steer", DeviceKind::Keyboard, {"<Keyboard>/j"}}, &error))
      << "steering keys go in pairs";
  EXPECT_FALSE(b.Set(*engine, {"Lights", DeviceKind::Keyboard, {"<Gamepad>/buttonSouth"}}, &error));
  // W already accelerates by default, yet Set accepts it: a shared key is reported as a conflict,
  // not refused. Each action's conflicts name the other action and leave out itself.
  ASSERT_TRUE(b.Set(*engine, {"Lights", DeviceKind::Keyboard, {"<Keyboard>/w"}}, &error));
  EXPECT_EQ(b.ConflictsOf("Lights", "<Keyboard>/w"), (std::vector<std::string>{"Acceleration"}));
  EXPECT_EQ(b.ConflictsOf("Acceleration", "<Keyboard>/w"), (std::vector<std::string>{"Lights"}));
  EXPECT_TRUE(b.ConflictsOf("Acceleration", "<Keyboard>/upArrow").empty());

  // Resetting removes the file as well as the overrides, and the running control gets its defaults
  // back without another Initialize.
  b.ResetAll(*engine);
  EXPECT_FALSE(std::filesystem::exists(FilePath()));
  Key("space", true);
  Frames(1);
  EXPECT_TRUE(control->HandBrake()) << "the defaults are back";
}

TEST(ControlDisplayName, PathsReadAsPlayersNameTheirKeysAndButtons) {
  // The stick's axis is dropped from the name, while the D-pad keeps its direction.
  const std::pair<const char*, const char*> cases[] = {{"<Keyboard>/w", "W"},
                                                       {"<Keyboard>/upArrow", "Up"},
                                                       {"<Keyboard>/leftShift", "L Shift"},
                                                       {"<Keyboard>/digit7", "7"},
                                                       {"<Keyboard>/f5", "F5"},
                                                       {"<Gamepad>/rightTrigger", "RT"},
                                                       {"<Gamepad>/dpad/left", "D-pad left"},
                                                       {"<Gamepad>/leftStick/x", "Left stick"},
                                                       {"<Mouse>/delta", "Mouse"},
                                                       {"<Touchscreen>/delta", "Swipe"}};
  for (const auto& [path, shown] : cases) EXPECT_EQ(ControlDisplayName(path), shown) << path;
}

}  // namespace
}  // namespace wf::test
