// The game's action collection: its asset as the game ships it, the driving cases that the
// binding table must give, and attaching handler sets.
#include "input/input_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/input/input_context.h"
#include "platform/input/input_device.h"
#include "platform/log/log.h"

namespace wf {
namespace {

// Gives each test a keyboard, mouse and pad on one context, with the shipped actions loaded and
// enabled. A test writes control values, calls Frame to let the actions see them, then reads an
// action or the recorded calls.
class P1InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The downcasts rely on AddDevice returning a device of the kind asked for; the context keeps
    // the device, and the fixture holds only a plain pointer.
    keyboard = static_cast<Keyboard*>(&ctx.AddDevice(DeviceKind::Keyboard, "Keyboard"));
    mouse = static_cast<Mouse*>(&ctx.AddDevice(DeviceKind::Mouse, "Mouse"));
    gamepad = static_cast<Gamepad*>(&ctx.AddDevice(DeviceKind::Gamepad, "Pad"));
    // A definition that failed to load stops the test here, before any accessor is used on an
    // empty collection.
    ASSERT_TRUE(input.valid());
    input.Enable();
  }
  // Time advances by 0.02 a call, starting at 0.02, so no two updates made through Frame share a
  // timestamp.
  void Frame() { ctx.Update(++frame * 0.02); }
  // The lookup result is dereferenced unchecked, so `k` must name a real keyboard control. Actions
  // react at the next Frame, which lets several keys change within one update.
  void Key(const char* k, bool down) { ctx.Write(*keyboard->TryGetControl(k), down ? 1.0f : 0.0f); }

  // Declared ahead of `input`, so the context is constructed before the action collection and
  // destroyed after it.
  InputContext ctx;
  P1Input input{WF_CONTENT_DIR};
  Keyboard* keyboard = nullptr;
  Mouse* mouse = nullptr;
  Gamepad* gamepad = nullptr;
  int frame = 0;
};

TEST_F(P1InputTest, BindingsAreTheShippedTableInOrder) {
  struct Row {
    const char* action;
    const char* path;
    const char* groups;
    const char* processors;
  };
  // Rows are compared by index, so order matters as much as content. An empty path is a binding
  // with no control assigned, and it still takes up a row. Each "1DAxis" row is followed by its
  // negative and positive keys.
  const Row rows[46] = {
      {"HandBrake", "<Keyboard>/space", "Keyboard", ""},
      {"HandBrake", "", "Keyboard", ""},
      {"HandBrake", "<Gamepad>/buttonEast", "Gamepad", ""},
      {"Lights", "<Keyboard>/l", "Keyboard", ""},
      {"Lights", "", "Keyboard", ""},
      {"Lights", "<Gamepad>/leftStickPress", "Gamepad", ""},
      {"LeftTurnSignal", "<Keyboard>/q", "Keyboard", ""},
      {"LeftTurnSignal", "", "Keyboard", ""},
      {"LeftTurnSignal", "<Gamepad>/dpad/left", "Gamepad", ""},
      {"RightTurnSignal", "<Keyboard>/e", "Keyboard", ""},
      {"RightTurnSignal", "", "Keyboard", ""},
      {"RightTurnSignal", "<Gamepad>/dpad/right", "Gamepad", ""},
      {"Alarm", "<Keyboard>/x", "Keyboard", ""},
      {"Alarm", "", "Keyboard", ""},
      {"Alarm", "<Gamepad>/dpad/up", "Gamepad", ""},
      {"ResetCar", "<Keyboard>/r", "Keyboard", ""},
      {"ResetCar", "", "Keyboard", ""},
      {"ResetCar", "<Gamepad>/buttonWest", "Gamepad", ""},
      {"ChangeView", "<Keyboard>/c", "Keyboard", ""},
      {"ChangeView", "", "Keyboard", ""},
      {"ChangeView", "<Gamepad>/buttonNorth", "Gamepad", ""},
      {"ViewDelta", "<Mouse>/delta", "Keyboard", "ScaleVector2(x=0.5,y=0.5)"},
      {"ViewDelta", "<Gamepad>/rightStick", "Gamepad", "ScaleVector2(x=5,y=5)"},
      {"ViewDelta", "<Touchscreen>/delta", "Keyboard", "ScaleVector2(x=0.5,y=0.5)"},
      {"Acceleration", "<Keyboard>/w", "Keyboard", ""},
      {"Acceleration", "<Keyboard>/upArrow", "Keyboard", ""},
      {"Acceleration", "<Gamepad>/rightTrigger", "Gamepad", ""},
      {"BrakeReverse", "<Keyboard>/s", "Keyboard", ""},
      {"BrakeReverse", "<Keyboard>/downArrow", "Keyboard", ""},
      {"BrakeReverse", "<Gamepad>/leftTrigger", "Gamepad", ""},
      {"NextGear", "<Keyboard>/leftShift", "Keyboard", ""},
      {"NextGear", "<Keyboard>/rightShift", "Keyboard", ""},
      {"NextGear", "<Gamepad>/rightShoulder", "Gamepad", ""},
      {"PrevGear", "<Keyboard>/leftCtrl", "Keyboard", ""},
      {"PrevGear", "<Keyboard>/rightCtrl", "Keyboard", ""},
      {"PrevGear", "<Gamepad>/leftShoulder", "Gamepad", ""},
      {"ConnectTrailer", "<Keyboard>/t", "Keyboard", ""},
      {"ConnectTrailer", "<Gamepad>/dpad/down", "Gamepad", ""},
      {"Steer", "<Gamepad>/leftStick/x", "Gamepad;Keyboard", ""},
      {"Steer", "1DAxis", "", ""},
      {"Steer", "<Keyboard>/a", "Keyboard", ""},
      {"Steer", "<Keyboard>/d", "Keyboard", ""},
      {"Steer", "1DAxis", "", ""},
      {"Steer", "<Keyboard>/leftArrow", "Keyboard", ""},
      {"Steer", "<Keyboard>/rightArrow", "Keyboard", ""},
      {"Steer", "", "Keyboard", ""},
  };
  const auto& bindings = input.Input().Get()->bindings();
  // Fatal on purpose: with fewer bindings the loop below would read past the end of the list.
  ASSERT_EQ(bindings.size(), 46u);
  std::vector<std::string> ids;
  for (size_t i = 0; i < 46; ++i) {
    // The trace counts from 1 while the array counts from 0, so "binding 40" is rows[39], the
    // first steering axis.
    SCOPED_TRACE(testing::Message() << "binding " << i + 1);
    EXPECT_EQ(bindings[i].action, rows[i].action);
    EXPECT_EQ(bindings[i].path, rows[i].path);
    EXPECT_EQ(bindings[i].groups, rows[i].groups);
    EXPECT_EQ(bindings[i].processors, rows[i].processors);
    EXPECT_TRUE(bindings[i].interactions.empty());
    ids.push_back(bindings[i].id);
  }
  const char* partNames[] = {"negative", "positive"};
  // These are the indexes of the two axis rows. For 39 the parts are 40 (a, negative) and 41 (d,
  // positive); for 42 they are 43 and 44, the arrow keys. Adding a row above them means changing
  // these numbers.
  for (size_t c : {39u, 42u}) {
    EXPECT_TRUE(bindings[c].isComposite);
    EXPECT_EQ(bindings[c].name, "1D Axis");
    for (size_t p = 0; p < 2; ++p) {
      EXPECT_TRUE(bindings[c + 1 + p].isPartOfComposite);
      EXPECT_EQ(bindings[c + 1 + p].name, partNames[p]);
    }
  }
  // std::unique only finds neighbouring duplicates, so the ids must be sorted first.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "binding ids must be unique";

  ASSERT_EQ(input.controlSchemes().size(), 2u);
  EXPECT_EQ(input.GamepadScheme().bindingGroup, "Gamepad");
  ASSERT_EQ(input.GamepadScheme().deviceRequirements.size(), 1u);
  EXPECT_EQ(input.GamepadScheme().deviceRequirements[0].controlPath, "<Gamepad>");
  const auto& kb = input.KeyboardScheme().deviceRequirements;
  ASSERT_EQ(kb.size(), 2u);
  EXPECT_EQ(kb[0].controlPath, "<Keyboard>");
  EXPECT_EQ(kb[1].controlPath, "<Mouse>");
  // Neither device may be optional, so the keyboard scheme needs both a keyboard and a mouse.
  EXPECT_FALSE(kb[0].isOptional || kb[1].isOptional);
}

TEST_F(P1InputTest, EnumerationGivesTheFourteenActionsInOrder) {
  std::vector<std::string> names;
  for (InputAction* a : input) names.push_back(a->name());
  // This is the order of the actions themselves, which differs from the binding table: that one
  // begins with HandBrake, this one with Acceleration.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Acceleration", "BrakeReverse", "Steer", "HandBrake", "NextGear",
                                      "PrevGear", "Lights", "LeftTurnSignal", "RightTurnSignal", "Alarm",
                                      "ResetCar", "ChangeView", "ViewDelta", "ConnectTrailer"}));
  EXPECT_EQ(input.Input().ViewDelta()->expectedControlType(), "Vector2");
  EXPECT_EQ(input.Input().HandBrake()->type(), InputActionType::Button);
  EXPECT_TRUE(input.Contains(input.Input().Steer()));
  // A second collection from the same file has a Steer of its own with the same name, so Contains
  // must go by the action object and not by its name.
  P1Input other{WF_CONTENT_DIR};
  EXPECT_FALSE(input.Contains(other.Input().Steer()));
}

TEST_F(P1InputTest, SteerFromKeysAndStick) {
  struct Case {
    std::vector<const char*> keys;
    float expected;
  };
  // Opposite keys cancel to 0, and two keys for the same side still give -1, not -2. In the last
  // row the arrows cancel each other while d gives 1, and the action reads 1.
  const Case cases[] = {{{"a", "d"}, 0.0f},
                        {{"a"}, -1.0f},
                        {{"a", "leftArrow"}, -1.0f},
                        {{"rightArrow"}, 1.0f},
                        {{"leftArrow", "rightArrow", "d"}, 1.0f}};
  for (const Case& c : cases) {
    for (const char* k : c.keys) Key(k, true);
    Frame();
    EXPECT_EQ(input.Input().Steer()->ReadFloat(), c.expected) << c.keys.size() << " keys";
    // Releasing the keys and running a frame brings the axis back to rest, so no case inherits
    // keys from the one before.
    for (const char* k : c.keys) Key(k, false);
    Frame();
  }
  // The stick binding has no processors, so 0.25 has to arrive unchanged.
  ctx.Write(*gamepad->TryGetControl("leftStick/x"), 0.25f);
  Frame();
  EXPECT_EQ(input.Input().Steer()->ReadFloat(), 0.25f);
}

TEST_F(P1InputTest, ViewDeltaScalesPointerAndStick) {
  ctx.BeginUpdate(1.0);
  // The move is written between BeginUpdate and EndUpdate so that it counts as this update's
  // delta. The 0.5 scale turns (10, -4) into (5, -2).
  ctx.MoveMouse(*mouse, {10, -4}, {10, -4});
  ctx.EndUpdate();
  EXPECT_EQ(input.Input().ViewDelta()->ReadVec2(), (Vec2{5, -2}));
  // A delta lasts for one update only; with no new movement the next one reads zero.
  Frame();
  EXPECT_EQ(input.Input().ViewDelta()->ReadVec2(), (Vec2{0, 0}));
  ctx.Write(*gamepad->TryGetControl("rightStick/x"), 0.5f);
  Frame();
  // The stick has a scale of 5, so 0.5 becomes 2.5, and the pad takes over from the mouse as the
  // active device.
  EXPECT_EQ(input.Input().ViewDelta()->ReadVec2(), (Vec2{2.5f, 0}));
  EXPECT_EQ(input.Input().ViewDelta()->activeControl()->device().kind(), DeviceKind::Gamepad);
}

/// Records "Handler phase" for every call.
struct Handlers : IInputActions {
  // All handlers share one list in order of arrival, so a test also checks the order of calls
  // between different actions.
  std::vector<std::string> calls;
  void Note(const char* h, const CallbackContext& c) {
    calls.push_back(std::string(h) + " " + PhaseName(c.phase));
  }
  // Each override passes its own name rather than the action's, so an action wired to the wrong
  // handler shows up in the list.
  void OnAcceleration(const CallbackContext& c) override { Note("Acceleration", c); }
  void OnBrakeReverse(const CallbackContext& c) override { Note("BrakeReverse", c); }
  void OnSteer(const CallbackContext& c) override { Note("Steer", c); }
  void OnHandBrake(const CallbackContext& c) override { Note("HandBrake", c); }
  void OnNextGear(const CallbackContext& c) override { Note("NextGear", c); }
  void OnPrevGear(const CallbackContext& c) override { Note("PrevGear", c); }
  void OnLights(const CallbackContext& c) override { Note("Lights", c); }
  void OnLeftTurnSignal(const CallbackContext& c) override { Note("LeftTurnSignal", c); }
  void OnRightTurnSignal(const CallbackContext& c) override { Note("RightTurnSignal", c); }
  void OnAlarm(const CallbackContext& c) override { Note("Alarm", c); }
  void OnResetCar(const CallbackContext& c) override { Note("ResetCar", c); }
  void OnChangeView(const CallbackContext& c) override { Note("ChangeView", c); }
  void OnViewDelta(const CallbackContext& c) override { Note("ViewDelta", c); }
  void OnConnectTrailer(const CallbackContext& c) override { Note("ConnectTrailer", c); }
};

TEST_F(P1InputTest, SetCallbacksReplacesTheHandlerSetOnAllThreePhases) {
  Handlers first, second;
  input.Input().SetCallbacks(&first);
  Key("space", true);
  Frame();
  // Swapped while space is held: the second set gets the Canceled of a press whose Started and
  // Performed went to the first.
  input.Input().SetCallbacks(&second);
  Key("space", false);
  Key("l", true);
  Frame();
  // Null detaches the current set and attaches none, so the release of l below reaches nobody and
  // adds no "Lights Canceled".
  input.Input().SetCallbacks(nullptr);
  Key("l", false);
  Frame();
  EXPECT_EQ(first.calls, (std::vector<std::string>{"HandBrake Started", "HandBrake Performed"}));
  EXPECT_EQ(second.calls,
            (std::vector<std::string>{"HandBrake Canceled", "Lights Started", "Lights Performed"}));
  // Goes through every action, not just the two that were pressed, to show that neither handler
  // set left a callback behind on any phase.
  for (InputAction* a : input) {
    EXPECT_TRUE(a->started.empty() && a->performed.empty() && a->canceled.empty()) << a->name();
  }
}

TEST_F(P1InputTest, DisabledUntilEnabledAndEmptyAfterDispose) {
  P1Input fresh{WF_CONTENT_DIR};
  Handlers h;
  fresh.Input().SetCallbacks(&h);
  EXPECT_FALSE(fresh.Input().enabled());
  // The fixture's own collection is already enabled on this context, but `fresh` has its own
  // enabled state and must stay silent.
  Key("w", true);
  Frame();
  EXPECT_TRUE(h.calls.empty());
  fresh.Input().Enable();
  Frame();  // a value action already held when enabled starts at the next update
  EXPECT_EQ(h.calls, (std::vector<std::string>{"Acceleration Started", "Acceleration Performed"}));
  fresh.Dispose();
  EXPECT_EQ(fresh.asset(), nullptr);
  EXPECT_EQ(fresh.Input().Steer(), nullptr);
  EXPECT_TRUE(fresh.controlSchemes().empty());
  // After Dispose, Enable and SetCallbacks must be harmless although there are no actions left to
  // work on.
  fresh.Enable();
  fresh.Input().SetCallbacks(&h);
  Key("w", false);
  Frame();
  // Still the two calls from before Dispose: neither disposing with w held nor releasing it
  // afterwards may reach the handler.
  EXPECT_EQ(h.calls.size(), 2u);
}

// The definition is content: a folder without it (or with a broken one) gives an empty
// collection and one error naming the file, never a crash or a half-built asset.
TEST(P1InputDefinition, MissingOrBrokenFileLeavesNoActionsAndNamesTheFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "wf_p1input_test";
  // Clears what an earlier run that stopped halfway may have left, so the missing case really
  // starts without a file.
  std::filesystem::remove_all(dir);
  // An output stream does not create folders, so this one must exist before the broken definition
  // is written.
  std::filesystem::create_directories(dir / "input");
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    const char* error;
  };
  for (const Case& c :
       {Case{"missing", nullptr, "cannot be read"}, Case{"broken", "{ \"maps\": [", "does not load"}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / P1Input::kDefinitionPath);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // P1Input reads it.
    if (c.text) std::ofstream(dir / P1Input::kDefinitionPath) << c.text;
    // Capturing has to start before the constructor runs, because loading and its error message
    // happen there.
    LogCapture logs;
    P1Input input(dir.string());
    EXPECT_FALSE(input.valid());
    EXPECT_TRUE(input.actions().empty());
    // Exactly one error may name the file; the next check tells an unreadable file from one that
    // was read but did not load.
    EXPECT_EQ(logs.Count(LogLevel::Error, "P1Input.json"), 1);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, c.error));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace wf
