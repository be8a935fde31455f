// Actions driven through the device layer: phases, values, conflict resolution, composites,
// processors, masks and device lists, and what happens when devices come and go.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input_action.h"
#include "platform/input/input_context.h"
#include "platform/input/input_device.h"

namespace wf {
namespace {

// The asset shared by the ActionTest cases. rightArrow is bound to both Steer and Move, so one key
// event can drive two actions. The tests check the order of the actions, Steer's binding count and
// the scheme indices, so an edit here changes their expected values.
constexpr const char* kAsset = R"j({
  "name": "Test",
  "maps": [ { "name": "Drive", "id": "m1",
    "actions": [
      { "name": "Throttle", "type": "Value", "expectedControlType": "Axis" },
      { "name": "Steer", "type": "Value", "expectedControlType": "Axis" },
      { "name": "Horn", "type": "Button", "expectedControlType": "Button" },
      { "name": "Look", "type": "Value", "expectedControlType": "Vector2" },
      { "name": "Raw", "type": "PassThrough", "expectedControlType": "Axis" },
      { "name": "Move", "type": "Value", "expectedControlType": "Vector2" }
    ],
    "bindings": [
      { "path": "<Keyboard>/w", "action": "Throttle", "groups": "Keyboard" },
      { "path": "<Gamepad>/rightTrigger", "action": "Throttle", "groups": "Gamepad" },
      { "path": "<Gamepad>/leftStick/x", "action": "Steer", "groups": "Gamepad;Keyboard" },
      { "name": "1D Axis", "path": "1DAxis", "action": "Steer", "isComposite": true },
      { "name": "negative", "path": "<Keyboard>/a", "action": "Steer", "groups": "Keyboard", "isPartOfComposite": true },
      { "name": "positive", "path": "<Keyboard>/d", "action": "Steer", "groups": "Keyboard", "isPartOfComposite": true },
      { "name": "1D Axis", "path": "1DAxis", "action": "Steer", "isComposite": true },
      { "name": "negative", "path": "<Keyboard>/leftArrow", "action": "Steer", "groups": "Keyboard", "isPartOfComposite": true },
      { "name": "positive", "path": "<Keyboard>/rightArrow", "action": "Steer", "groups": "Keyboard", "isPartOfComposite": true },
      { "path": "", "action": "Steer", "groups": "Keyboard" },
      { "path": "<Keyboard>/space", "action": "Horn", "groups": "Keyboard" },
      { "path": "<Gamepad>/buttonEast", "action": "Horn", "groups": "Gamepad" },
      { "path": "<Mouse>/delta", "action": "Look", "groups": "Keyboard", "processors": "ScaleVector2(x=0.5,y=0.5)" },
      { "path": "<Gamepad>/rightStick", "action": "Look", "groups": "Gamepad", "processors": "scaleVector2(x=5,y=5)" },
      { "path": "<Touchscreen>/delta", "action": "Look", "groups": "Keyboard", "processors": "ScaleVector2(x=0.5,y=0.5)" },
      { "path": "<Keyboard>/r", "action": "Raw", "processors": "scale(factor=2);invert" },
      { "name": "2D", "path": "2DVector", "action": "Move", "isComposite": true },
      { "name": "up", "path": "<Keyboard>/upArrow", "action": "Move", "isPartOfComposite": true },
      { "name": "right", "path": "<Keyboard>/rightArrow", "action": "Move", "isPartOfComposite": true }
    ] } ],
  "controlSchemes": [
    { "name": "Gamepad", "bindingGroup": "Gamepad", "devices": [ { "devicePath": "<Gamepad>", "isOptional": false, "isOR": false } ] },
    { "name": "Keyboard", "bindingGroup": "Keyboard", "devices": [
        { "devicePath": "<Keyboard>", "isOptional": false, "isOR": false },
        { "devicePath": "<Mouse>", "isOptional": false, "isOR": false } ] }
  ] })j";

/// Records every notification of every action as "Action phase value [device]".
struct Recorder {
  std::vector<std::string> log;
  // The handlers capture this, so the recorder must stay at the same address and outlive every
  // notification the asset can send.
  void Attach(InputActionAsset& asset) {
    for (InputAction* a : asset.actions()) {
      for (ActionNotification* n : {&a->started, &a->performed, &a->canceled}) {
        n->Add([this](const CallbackContext& c) {
          // The g format drops trailing zeros, so 1.0f is logged as 1 and 0.25f as 0.25; the
          // expected strings depend on that.
          std::string s = c.action->name() + " " + PhaseName(c.phase) + " " + fmt::format("{0:g}", c.value.x);
          if (c.action->expectedControlType() == "Vector2") s += fmt::format(",{0:g}", c.value.y);
          log.push_back(s);
        });
      }
    }
  }
  // Hands over the log and leaves it empty, so each call returns only what was sent since the one
  // before.
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

class ActionTest : public ::testing::Test {
 protected:
  // Order matters: the devices exist before the asset is enabled, the recorder listens before the
  // first notification can come, and one frame runs so that a test starts from controls at rest.
  void SetUp() override {
    std::string error;
    asset = InputActionAsset::FromJson(kAsset, &error);
    ASSERT_TRUE(asset) << error;
    keyboard = static_cast<Keyboard*>(&ctx.AddDevice(DeviceKind::Keyboard, "Keyboard"));
    mouse = static_cast<Mouse*>(&ctx.AddDevice(DeviceKind::Mouse, "Mouse"));
    gamepad = static_cast<Gamepad*>(&ctx.AddDevice(DeviceKind::Gamepad, "Pad"));
    rec.Attach(*asset);
    asset->Enable();
    Frame();
  }
  void Frame() { ctx.Update(++t * 0.02); }
  // The control lookup is not checked, so the name must be one the keyboard has. Down is written
  // as full actuation, 1, and up as 0.
  void Key(const char* name, bool down) { ctx.Write(*keyboard->TryGetControl(name), down ? 1.0f : 0.0f); }
  void Pad(const char* name, float v) { ctx.Write(*gamepad->TryGetControl(name), v); }
  float Steer() { return asset->FindAction("Steer")->ReadFloat(); }

  // Members are destroyed in reverse order: the asset goes first, while the recorder its handlers
  // write to and the context with the devices still exist.
  InputContext ctx;
  Recorder rec;
  std::unique_ptr<InputActionAsset> asset;
  Keyboard* keyboard = nullptr;
  Mouse* mouse = nullptr;
  Gamepad* gamepad = nullptr;
  int t = 0;
};

TEST_F(ActionTest, SteerCompositesResolveToTheControlActuatedMost) {
  struct Case {
    std::vector<const char*> held;
    float pad;
    float expected;
  };
  // Steer takes the value with the largest magnitude. With d held and the stick at -0.4, 1 beats
  // 0.4; with a and d held their composite gives 0, so the stick's 0.3 wins. For d with leftArrow
  // both composites have magnitude 1, and the earlier one, +1, is kept.
  const Case cases[] = {
      {{"a", "d"}, 0.0f, 0.0f},
      {{"a"}, 0.0f, -1.0f},
      {{"a", "leftArrow"}, 0.0f, -1.0f},
      {{"d", "leftArrow"}, 0.0f, 1.0f},  // the first composite wins a tie
      {{"rightArrow"}, 0.0f, 1.0f},
      {{}, -0.4f, -0.4f},
      {{"d"}, -0.4f, 1.0f},      // the key is actuated more than the stick
      {{"a", "d"}, 0.3f, 0.3f},  // cancelled keys leave the stick in charge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << c.held.size() << " keys, pad " << c.pad);
    for (const char* k : c.held) Key(k, true);
    Pad("leftStick/x", c.pad);
    Frame();
    EXPECT_FLOAT_EQ(Steer(), c.expected);
    for (const char* k : c.held) Key(k, false);
    Pad("leftStick/x", 0.0f);
    Frame();
    EXPECT_EQ(Steer(), 0.0f);
  }
}

TEST_F(ActionTest, ValueActionStartsPerformsOnChangesAndCancelsWithZero) {
  rec.Take();
  // Both writes fall before the same frame, yet each is evaluated: 0.25 starts and performs, 0.75
  // only performs because the action is already in progress.
  Pad("rightTrigger", 0.25f);
  Pad("rightTrigger", 0.75f);
  Frame();
  Frame();  // nothing changes: nothing is sent
  // Reaching 0 sends Canceled alone, with no Performed 0 before it.
  Pad("rightTrigger", 0.0f);
  Frame();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"Throttle Started 0.25", "Throttle Performed 0.25",
                                                  "Throttle Performed 0.75", "Throttle Canceled 0"}));
}

TEST_F(ActionTest, ButtonStartsOnPressCancelsOnReleaseAndCatchesATapWithinOneFrame) {
  rec.Take();
  Key("space", true);
  Frame();
  Key("space", false);
  Frame();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"Horn Started 1", "Horn Performed 1", "Horn Canceled 0"}));
  // Pressed and released between two frames: still one press.
  Key("space", true);
  Key("space", false);
  Frame();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"Horn Started 1", "Horn Performed 1", "Horn Canceled 0"}));
  // A half-pressed trigger-like value below the press point does nothing.
  Pad("buttonEast", 0.4f);
  Frame();
  EXPECT_TRUE(rec.Take().empty());
}

TEST_F(ActionTest, ButtonHeldWhenEnabledMustBeReleasedFirst) {
  asset->Disable();
  Key("space", true);
  Frame();
  // Space is already down at this point. Enabling must not take the held key for a press, so the
  // next frame stays silent.
  asset->Enable();
  rec.Take();
  Frame();
  EXPECT_TRUE(rec.Take().empty());
  // The release clears the held state and the press after it counts, even within one frame. No
  // Canceled appears, since Horn had not started.
  Key("space", false);
  Key("space", true);
  Frame();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"Horn Started 1", "Horn Performed 1"}));
}

TEST_F(ActionTest, PointerAndStickDeltasAreScaledAndTheirDeviceIsReported) {
  InputDevice* lastDevice = nullptr;
  asset->FindAction("Look")->performed.Add([&](const CallbackContext& c) { lastDevice = c.device(); });
  rec.Take();
  ctx.BeginUpdate(1.0);
  ctx.MoveMouse(*mouse, {100, 100}, {4, -1});
  // Deltas within one update add up to (10, -4), and the binding's factor 0.5 makes that (5, -2).
  // The first move alone gave (4, -1), hence the logged 2,-0.5.
  ctx.MoveMouse(*mouse, {106, 97}, {6, -3});
  ctx.EndUpdate();
  EXPECT_EQ(asset->FindAction("Look")->ReadVec2(), (Vec2{5, -2}));
  EXPECT_EQ(lastDevice, mouse);
  Frame();  // the mouse rests: the delta returns to 0 and the action cancels
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"Look Started 2,-0.5", "Look Performed 2,-0.5",
                                                  "Look Performed 5,-2", "Look Canceled 0,0"}));
  // Writing one axis drives the binding on the whole stick: 0.5 times the gamepad binding's factor
  // 5 gives 2.5, and y stays 0.
  Pad("rightStick/x", 0.5f);
  Frame();
  EXPECT_EQ(asset->FindAction("Look")->ReadVec2(), (Vec2{2.5f, 0}));
  EXPECT_EQ(lastDevice, gamepad);
  EXPECT_EQ(ctx.lastUsedGamepad(), gamepad);
}

TEST_F(ActionTest, MovingEveryFrameDoesNotCancelBetweenFrames) {
  rec.Take();
  // Each update brings the same delta, (2, 0), scaled to (1, 0). The value at the end of an update
  // does not change, so after the first one neither Performed nor Canceled may follow.
  for (int i = 0; i < 3; ++i) {
    ctx.BeginUpdate(1.0 + i);
    ctx.MoveMouse(*mouse, {float(i), 0}, {2, 0});
    ctx.EndUpdate();
  }
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"Look Started 1,0", "Look Performed 1,0"}));
}

TEST_F(ActionTest, ProcessorsPassThroughAndTwoDimensionalComposite) {
  rec.Take();
  // Scaling by 2 and inverting turn 1 into -2. Raw is PassThrough, so it sends Performed for each
  // change, with no Started and no Canceled. The release must log a plain 0, as fmt prints a
  // negative zero as -0.
  Key("r", true);
  Key("r", false);
  Key("upArrow", true);
  Key("rightArrow", true);
  Frame();
  // Up and right together make (1, 1), and dividing by its length, the square root of 2, gives
  // this for both components.
  const float h = 0.70710677f;
  // Each key event is evaluated on its own, in order: "up" moves first, "right" then drives
  // both the steer composite and the diagonal (normalised).
  EXPECT_EQ(rec.Take(),
            (std::vector<std::string>{"Raw Performed -2", "Raw Performed 0", "Move Started 0,1",
                                      "Move Performed 0,1", "Steer Started 1", "Steer Performed 1",
                                      fmt::format("Move Performed {0:g},{0:g}", h)}));
}

TEST_F(ActionTest, GamepadUnpluggedWhileStickHeldCancelsAndForgetsThePad) {
  Pad("leftStick/x", 0.6f);
  Frame();
  ASSERT_FLOAT_EQ(Steer(), 0.6f);
  const InputControl* source = nullptr;
  asset->FindAction("Steer")->canceled.Add([&](const CallbackContext& c) { source = c.control; });
  // Removal works at once: the value, phase and cancel are checked with no Frame() in between.
  ctx.RemoveDevice(*gamepad);
  EXPECT_EQ(Steer(), 0.0f);
  EXPECT_EQ(asset->FindAction("Steer")->phase(), InputActionPhase::Waiting);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(&source->device(), gamepad);  // still a valid object, now disconnected
  EXPECT_FALSE(gamepad->connected());
  EXPECT_EQ(ctx.lastUsedGamepad(), nullptr);
  EXPECT_TRUE(ctx.gamepads().empty());
  // A pad plugged in later is a new device and drives the action again.
  auto* other = static_cast<Gamepad*>(&ctx.AddDevice(DeviceKind::Gamepad, "Pad 2"));
  EXPECT_NE(other, gamepad);
  EXPECT_EQ(ctx.lastUsedGamepad(), other);
  ctx.Write(*other->TryGetControl("leftStick/x"), -1.0f);
  Frame();
  EXPECT_EQ(Steer(), -1.0f);
}

TEST_F(ActionTest, BindingMaskAndDeviceListFilterLiveBindings) {
  asset->SetBindingMask(InputBinding::MaskByGroup("Gamepad"));
  // The held key would give 1 and outweigh the trigger's 0.5, so reading 0.5 shows that the mask
  // keeps it out.
  Key("w", true);
  Pad("rightTrigger", 0.5f);
  Frame();
  EXPECT_FLOAT_EQ(asset->FindAction("Throttle")->ReadFloat(), 0.5f);
  Pad("rightTrigger", 0.0f);
  Frame();
  EXPECT_EQ(asset->FindAction("Throttle")->ReadFloat(), 0.0f);  // the held key is masked out
  // No new key event is needed: w is still held, and the next frame picks up its value.
  asset->SetBindingMask(std::nullopt);
  Frame();
  EXPECT_EQ(asset->FindAction("Throttle")->ReadFloat(), 1.0f);

  // Limiting the asset to the pad cuts off the held key, and the trigger rests at 0, so Throttle
  // drops to 0.
  asset->SetDevices(std::vector<InputDevice*>{gamepad});
  Frame();
  EXPECT_EQ(asset->FindAction("Throttle")->ReadFloat(), 0.0f);
  asset->SetDevices(std::nullopt);
  Frame();
  EXPECT_EQ(asset->FindAction("Throttle")->ReadFloat(), 1.0f);
}

TEST_F(ActionTest, DisablingInProgressCancelsAndHandlersMayRemoveThemselves) {
  InputAction& horn = *asset->FindAction("Horn");
  int calls = 0;
  // Declared before the lambda that captures it by reference: the handler reads the id when it
  // runs, after Add has returned and stored it.
  ActionNotification::HandlerId id = 0;
  id = horn.started.Add([&](const CallbackContext&) {
    ++calls;
    // The handler removes itself while its own notification is being sent, so the handler list
    // must stand a change in mid-call.
    horn.started.Remove(id);
  });
  Key("space", true);
  Frame();
  rec.Take();
  // Disable() sends Canceled itself, before any frame runs, so whoever saw Started also learns of
  // the end.
  horn.Disable();
  EXPECT_EQ(rec.Take(), (std::vector<std::string>{"Horn Canceled 0"}));
  EXPECT_EQ(horn.phase(), InputActionPhase::Disabled);
  horn.Enable();
  // Space was held through the disable, so it has to go up before a press counts again. That press
  // finds the handler gone, and calls stays 1.
  Key("space", false);
  Key("space", true);
  Frame();
  EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, ControlSchemesAndEnumeration) {
  ASSERT_EQ(asset->controlSchemes().size(), 2u);
  EXPECT_EQ(asset->FindControlSchemeIndex("keyboard"), 1);
  const InputControlScheme& kb = asset->controlSchemes()[1];
  // Neither device of the scheme is optional, so the keyboard without the mouse is not enough.
  EXPECT_TRUE(kb.SupportsDevices({keyboard, mouse}));
  EXPECT_FALSE(kb.SupportsDevices({keyboard}));
  EXPECT_TRUE(asset->controlSchemes()[0].SupportsDevices({gamepad}));
  std::vector<std::string> names;
  for (InputAction* a : asset->actions()) names.push_back(a->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Throttle", "Steer", "Horn", "Look", "Raw", "Move"}));
  EXPECT_EQ(asset->FindAction("Drive/Horn"), asset->FindAction("Horn"));
  // One stick, two composites counted with their two parts each, and the empty path: 1 + 3 + 3 + 1
  // = 8.
  EXPECT_EQ(asset->FindAction("Steer")->bindings().size(), 8u);
}

TEST(ActionAssetJson, RejectsBrokenAssetsWithWhereAndWhat) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The messages name the place by map name and binding index, or by index alone where the map's
  // name is missing. A and a in one map clash, so action names are compared without case.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"j({"maps": [{"name": "M", "actions": [{"name": "A", "type": "Hold"}]}]})j", "unknown action type"},
      {R"j({"maps": [{"name": "M", "actions": [{"name": "A"}], "bindings": [{"path": "<Keyboard>/ww", "action": "A"}]}]})j",
       "map \"M\", binding 0: control path \"<Keyboard>/ww\": the Keyboard has no control"},
      {R"j({"maps": [{"name": "M", "actions": [{"name": "A"}], "bindings": [{"path": "<Joystick>/x", "action": "A"}]}]})j",
       "unknown device layout"},
      {R"j({"maps": [{"name": "M", "actions": [{"name": "A"}], "bindings": [{"path": "<Mouse>/delta", "action": "B"}]}]})j",
       "unknown action \"B\""},
      {R"j({"maps": [{"name": "M", "actions": [{"name": "A"}], "bindings": [{"name": "negative", "path": "<Keyboard>/a", "action": "A", "isPartOfComposite": true}]}]})j",
       "without a composite"},
      {R"j({"maps": [{"name": "M", "actions": [{"name": "A"}], "bindings": [{"path": "1DAxis", "action": "A", "isComposite": true}, {"name": "up", "path": "<Keyboard>/a", "isPartOfComposite": true}]}]})j",
       "\"up\" is not a part"},
      {R"j({"maps": [{"name": "M", "actions": [{"name": "A"}], "bindings": [{"path": "<Mouse>/delta", "action": "A", "processors": "wobble"}]}]})j",
       "unknown processor"},
      {R"j({"maps": [{"name": "M", "actions": [{"name": "A"}], "bindings": [{"path": "<Mouse>/delta", "action": "A", "processors": "scale(factor=x)"}]}]})j",
       "not a number"},
      {R"j({"maps": [{"name": "M", "actions": [{"name": "A"}, {"name": "a"}]}]})j", "a second action"},
      {R"j({"controlSchemes": [{"name": "S", "devices": [{"devicePath": "Gamepad"}]}]})j",
       "control scheme 0"},
      {R"j({"maps": [{"actions": []}]})j", "map 0: missing \"name\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(InputActionAsset::FromJson(c.json, &error), nullptr) << c.json;
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  }
}

}  // namespace
}  // namespace wf
