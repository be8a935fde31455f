// The input subsystem inside an engine: SDL events pushed into the real event queue, virtual
// controls written by on-screen controls, and input scripts played by game time.
#include "platform/input/input_system.h"

#include <SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/input_actions.h"
#include "platform/input/on_screen_control.h"
#include "platform/log/log.h"
#include "platform/os/sdl_event_hook.h"
#include "platform/scene/object.h"
#include "support/test_engine.h"

namespace wf {
namespace {

class InputSystemTest : public test::EngineTest {
 protected:
  test::EngineSetup Setup() const override {
    test::EngineSetup s;
    s.fixedDelta = 0.02f;
    return s;
  }
  void SetUp() override {
    EngineTest::SetUp();
    // The engine may already have an input system; only when it has none does the fixture add one.
    input = engine->Get<InputSystem>();
    if (!input) input = &engine->AddSubsystem<InputSystem>(*engine);
    ASSERT_TRUE(input->sdlAvailable());
    // SDL's event queue belongs to the whole process, so events left there by earlier work would
    // otherwise show up in the first frame.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    actions.Enable();
  }
  void Frame() { engine->RunFrame(0.02f); }
  // SDL copies the event into its queue, so the local may go out of scope. Only the scancode is
  // filled in: keys are recognised by position, not by the character they produce.
  static void PushKey(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
  }
  // SDL gives finger positions as fractions of the window, from 0 to 1 with y downwards. dx and dy
  // stay 0 in these tests, so the deltas they expect must come from the positions.
  static void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y, float dx = 0, float dy = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 77;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    e.tfinger.dy = dy;
    SDL_PushEvent(&e);
  }

  InputSystem* input = nullptr;
  P1Input actions{WF_CONTENT_DIR};
};

TEST_F(InputSystemTest, KeysFromSdlByNameWithThisFrameFlags) {
  struct Case {
    SDL_Scancode code;
    const char* name;
  };
  // SDL's back key shares the name escape with the Escape key, so two scancodes lead to one
  // control.
  const Case cases[] = {{SDL_SCANCODE_W, "w"},
                        {SDL_SCANCODE_UP, "upArrow"},
                        {SDL_SCANCODE_LSHIFT, "leftShift"},
                        {SDL_SCANCODE_SPACE, "space"},
                        {SDL_SCANCODE_F1, "f1"},
                        {SDL_SCANCODE_ESCAPE, "escape"},
                        {SDL_SCANCODE_KP_PLUS, "numpadPlus"},
                        {SDL_SCANCODE_KP_MINUS, "numpadMinus"},
                        {SDL_SCANCODE_N, "n"},
                        {SDL_SCANCODE_AC_BACK, "escape"}};
  Keyboard* kb = input->keyboard();
  ASSERT_NE(kb, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PushKey(c.code, true);
    Frame();
    EXPECT_TRUE(kb->WasPressedThisFrame(c.name));
    EXPECT_TRUE(kb->IsPressed(c.name));
    EXPECT_TRUE(kb->IsPressed("anyKey"));
    // A held key makes SDL send repeated key-down events. They must not count as a new press, but
    // the key stays pressed.
    PushKey(c.code, true, /*repeat=*/true);
    Frame();
    EXPECT_FALSE(kb->WasPressedThisFrame(c.name));
    EXPECT_TRUE(kb->IsPressed(c.name));
    PushKey(c.code, false);
    Frame();
    EXPECT_TRUE(kb->WasReleasedThisFrame(c.name));
    EXPECT_FALSE(kb->IsPressed(c.name));
    Frame();
    EXPECT_FALSE(kb->WasReleasedThisFrame(c.name));
  }
}

TEST_F(InputSystemTest, ButtonActionFromSdlKeysAndQuitAndHooks) {
  std::vector<std::string> phases;
  for (ActionNotification* n :
       {&actions.Input().HandBrake()->started, &actions.Input().HandBrake()->canceled}) {
    n->Add([&](const CallbackContext& c) { phases.push_back(PhaseName(c.phase)); });
  }
  std::vector<Uint32> seen;
  // The hook writes to a local vector, so it is removed below before that vector goes out of
  // scope.
  const int hook = AddSdlEventHook([&](const SDL_Event& e) { seen.push_back(e.type); });
  PushKey(SDL_SCANCODE_SPACE, true);
  Frame();
  PushKey(SDL_SCANCODE_SPACE, false);
  Frame();
  EXPECT_EQ(phases, (std::vector<std::string>{"Started", "Canceled"}));
  EXPECT_FALSE(engine->QuitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  Frame();
  RemoveSdlEventHook(hook);
  EXPECT_TRUE(engine->QuitRequested());
  EXPECT_EQ(seen, (std::vector<Uint32>{SDL_KEYDOWN, SDL_KEYUP, SDL_QUIT}));
}

TEST_F(InputSystemTest, MouseMotionFromSdlDrivesViewDeltaWithYUp) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 110;
  e.motion.y = 104;
  e.motion.xrel = 10;
  e.motion.yrel = 4;  // SDL's y grows downwards
  SDL_PushEvent(&e);
  Frame();
  // The motion (10, 4) becomes (10, -4) with y up, and the action's scaling by 0.5 makes it (5,
  // -2).
  EXPECT_EQ(actions.Input().ViewDelta()->ReadVec2(), (Vec2{5, -2}));
  EXPECT_EQ(input->mouse()->delta(), (Vec2{10, -4}));
  // Position counts from the bottom edge: in a window 720 high, 104 from the top is 616.
  EXPECT_EQ(input->mouse()->position(), (Vec2{110, 720 - 104}));
  // Synthetic mouse events made from touches are not the mouse's.
  e.motion.which = SDL_TOUCH_MOUSEID;
  SDL_PushEvent(&e);
  Frame();
  // The event still carries xrel 10, so a delta of 0 shows that it was ignored; the action, left
  // without movement, has fallen back to Waiting.
  EXPECT_EQ(input->mouse()->delta(), (Vec2{0, 0}));
  EXPECT_EQ(actions.Input().ViewDelta()->phase(), InputActionPhase::Waiting);
}

TEST_F(InputSystemTest, TouchesBeginMoveAndEndWithAPrimaryTouch) {
  // The device appears only with the first finger event.
  EXPECT_EQ(input->touchscreen(), nullptr);
  PushFinger(SDL_FINGERDOWN, 1, 0.25f, 0.5f);
  Frame();
  Touchscreen* screen = input->touchscreen();
  ASSERT_NE(screen, nullptr);
  auto touches = screen->touches();
  ASSERT_EQ(touches.size(), 1u);
  const int first = touches[0]->touchId;
  EXPECT_TRUE(touches[0]->beganThisFrame);
  EXPECT_EQ(touches[0]->phase, TouchPhase::Began);
  // 0.25 of 1280 is 320; 0.5 of 720 is 360 from either edge, so the y flip shows only in the
  // deltas later on.
  EXPECT_EQ(touches[0]->position, (Vec2{320, 360}));
  EXPECT_EQ(screen->primaryTouch(), touches[0]);

  // The finger moves 20 pixels right and 10 up: SDL's y shrinks by 10/720, which must come out as
  // +10.
  PushFinger(SDL_FINGERMOTION, 1, 0.25f + 20.0f / 1280.0f, 0.5f - 10.0f / 720.0f);
  PushFinger(SDL_FINGERDOWN, 2, 0.75f, 0.5f);
  Frame();
  touches = screen->touches();
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_FALSE(touches[0]->beganThisFrame);
  EXPECT_EQ(touches[0]->phase, TouchPhase::Moved);
  EXPECT_NEAR(touches[0]->delta.x, 20.0f, 1e-3f);
  EXPECT_NEAR(touches[0]->delta.y, 10.0f, 1e-3f);
  EXPECT_TRUE(touches[1]->beganThisFrame);
  EXPECT_EQ(screen->primaryTouch()->touchId, first);                     // the first finger stays primary
  EXPECT_NEAR(actions.Input().ViewDelta()->ReadVec2().x, 10.0f, 1e-3f);  // primary delta × 0.5
  EXPECT_EQ(actions.Input().ViewDelta()->activeControl()->device().kind(), DeviceKind::Touchscreen);

  // No event arrives for either finger, so the first touch turns from Moved to Stationary, but
  // both still count as in progress.
  Frame();
  EXPECT_EQ(screen->touches()[0]->phase, TouchPhase::Stationary);
  EXPECT_EQ(screen->touchCountInProgress(), 2);
  PushFinger(SDL_FINGERUP, 1, 0.25f, 0.5f);
  Frame();
  // For one frame an ended touch can still be found, so its end can be noticed, yet it no longer
  // counts as in progress.
  ASSERT_NE(screen->FindTouch(first), nullptr);
  EXPECT_EQ(screen->FindTouch(first)->phase, TouchPhase::Ended);
  EXPECT_EQ(screen->touchCountInProgress(), 1);
  Frame();
  EXPECT_EQ(screen->FindTouch(first), nullptr);  // gone the frame after it ended
  EXPECT_EQ(screen->touches().size(), 1u);
}

TEST_F(InputSystemTest, HotPluggedControllerDrivesActionsAndCancelsWhenUnplugged) {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0) GTEST_SKIP() << "no virtual joysticks in this SDL: " << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  Frame();
  ASSERT_EQ(input->gamepads().size(), 1u);
  Gamepad* pad = input->gamepads()[0];
  EXPECT_EQ(input->lastUsedGamepad(), pad);

  std::vector<std::string> steer;
  for (ActionNotification* n : {&actions.Input().Steer()->started, &actions.Input().Steer()->performed,
                                &actions.Input().Steer()->canceled}) {
    n->Add([&](const CallbackContext& c) {
      steer.push_back(fmt::format("{0} {1:.2f}", PhaseName(c.phase), c.value.x));
    });
  }
  // Axes are 16-bit: 16384 of 32767 is about 0.50002, hence the tolerance below and the log's two
  // decimals.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 16384);
  // 1000 of 32767 is about 0.03, and the stick must read exactly 0.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_RIGHTX, 1000);  // inside the dead zone
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_B, 1);
  Frame();
  EXPECT_NEAR(actions.Input().Steer()->ReadFloat(), 0.5f, 1e-3f);
  EXPECT_EQ(pad->rightStick(), (Vec2{0, 0}));
  EXPECT_TRUE(pad->Button("buttonEast").IsPressed());
  EXPECT_EQ(actions.Input().HandBrake()->phase(), InputActionPhase::Performed);

  // Neither the stick nor the button is released before the pad is unplugged, so the cancels
  // checked below come from the removal itself.
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  Frame();
  EXPECT_TRUE(input->gamepads().empty());
  EXPECT_EQ(input->lastUsedGamepad(), nullptr);
  EXPECT_FALSE(pad->connected());
  EXPECT_EQ(actions.Input().Steer()->ReadFloat(), 0.0f);
  EXPECT_EQ(actions.Input().HandBrake()->phase(), InputActionPhase::Waiting);
  EXPECT_EQ(steer, (std::vector<std::string>{"Started 0.50", "Performed 0.50", "Canceled 0.00"}));
}

class TestButton : public OnScreenControl {};

TEST_F(InputSystemTest, VirtualControlsFeedBindingsFromTheNextUpdate) {
  // The write needs no real pad: it brings a virtual one into being, which then is the last used
  // gamepad.
  EXPECT_TRUE(input->WriteVirtualControl("<Gamepad>/leftStick/x", -0.5f));
  EXPECT_EQ(actions.Input().Steer()->ReadFloat(), 0.0f);  // queued until the next update
  Frame();
  EXPECT_EQ(actions.Input().Steer()->ReadFloat(), -0.5f);
  ASSERT_NE(input->lastUsedGamepad(), nullptr);
  EXPECT_TRUE(input->lastUsedGamepad()->isVirtual());

  LogCapture logs;
  EXPECT_FALSE(input->WriteVirtualControl("<Gamepad>/leftStick", 1.0f));  // a vector, not an axis
  // The same bad path is refused twice but logged once, so a control that writes each frame does
  // not flood the log.
  EXPECT_FALSE(input->WriteVirtualControl("<Gamepad>/wheel", 1.0f));
  EXPECT_FALSE(input->WriteVirtualControl("<Gamepad>/wheel", 1.0f));
  EXPECT_EQ(logs.Count(LogLevel::Warning, "wheel"), 1);

  Object* obj = CreateObject("button");
  auto* button = obj->AddComponent<TestButton>();
  button->m_ControlPath = "<Keyboard>/space";
  EXPECT_TRUE(button->SendValueToControl(1.0f));
  Frame();
  EXPECT_EQ(actions.Input().HandBrake()->phase(), InputActionPhase::Performed);
  // The write went to a virtual keyboard, a device apart from input->keyboard(), though the same
  // binding listens to both.
  EXPECT_TRUE(input->keyboard()->IsPressed("space") == false);  // the real keyboard is untouched
  obj->SetActive(false);                                        // a control that goes away lets go
  Frame();
  EXPECT_EQ(actions.Input().HandBrake()->phase(), InputActionPhase::Waiting);
}

TEST_F(InputSystemTest, AccelerometerDeliversOnlyWhileEnabled) {
  InputContext& ctx = input->context();
  auto& sensor = static_cast<Accelerometer&>(ctx.AddDevice(DeviceKind::Accelerometer, "Test sensor"));
  EXPECT_EQ(input->accelerometer(), &sensor);
  // The sensor starts disabled, so this sample is dropped. SetAcceleration takes effect at once,
  // without a frame in between.
  ctx.SetAcceleration(sensor, {0.5f, 0, -1});
  EXPECT_EQ(sensor.acceleration(), (Vec3{0, 0, 0}));
  input->EnableDevice(sensor);
  ctx.SetAcceleration(sensor, {0.5f, 0, -1});
  EXPECT_EQ(sensor.acceleration(), (Vec3{0.5f, 0, -1}));
  input->DisableDevice(sensor);
  EXPECT_EQ(sensor.acceleration(), (Vec3{0, 0, 0}));
}

/// Runs a script in a fresh engine and returns every notification as "frame action phase value".
std::vector<std::string> RunScripted(const std::string& script, int frames) {
  // Declared first so that the directory outlives the engine that uses it.
  test::TempDir prefs;
  test::EngineSetup setup;
  setup.fixedDelta = 0.02f;
  auto engine = test::MakeTestEngine(prefs, setup);
  InputSystem* input = engine->Get<InputSystem>();
  if (!input)
    input = &engine->AddSubsystem<InputSystem>(*engine, InputSystemOptions{true, true, false, {1280, 720}});
  EXPECT_EQ(input->LoadScriptText(script), "");
  P1Input actions{WF_CONTENT_DIR};
  actions.Enable();
  std::vector<std::string> log;
  for (InputAction* a : actions) {
    for (ActionNotification* n : {&a->started, &a->performed, &a->canceled}) {
      n->Add([&log, &engine](const CallbackContext& c) {
        // The frame number makes the timing part of the log. Both components are printed for every
        // action, so an axis shows as 1,0.
        log.push_back(fmt::format("{0} {1} {2} {3:g},{4:g}", engine->GetTime().FrameCount(), c.action->name(),
                                  PhaseName(c.phase), c.value.x, c.value.y));
      });
    }
  }
  for (int i = 0; i < frames; ++i) engine->RunFrame();
  // The script must have played to its end within the given frames. The one below ends at 0.60 s,
  // frame 30 of 40.
  EXPECT_TRUE(input->scriptFinished());
  return log;
}

TEST(InputScriptRun, AScriptedRunGivesTheSameActionsEveryTime) {
  const std::string script = R"([
    {"t": 0.10, "press": "<Keyboard>/w"},
    {"t": 0.10, "press": "<Keyboard>/a"},
    {"t": 0.16, "set": "<Gamepad>/leftStick/x", "value": 0.25},
    {"t": 0.20, "release": "<Keyboard>/a"},
    {"t": 0.20, "mouseMove": [10, -4]},
    {"t": 0.30, "touch": 0, "phase": "began", "position": [100, 100]},
    {"t": 0.32, "touch": 0, "phase": "moved", "position": [110, 96]},
    {"t": 0.40, "touch": 0, "phase": "ended", "position": [110, 96]},
    {"t": 0.50, "release": "<Keyboard>/w"},
    {"t": 0.60, "disconnect": "<Gamepad>"}
  ])";
  const auto first = RunScripted(script, 40);
  const auto second = RunScripted(script, 40);
  EXPECT_EQ(first, second);
  // Frame n runs at game time n × 0.02 s: events at t = 0.10 play in frame 5.
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 4),
            (std::vector<std::string>{"5 Acceleration Started 1,0", "5 Acceleration Performed 1,0",
                                      "5 Steer Started -1,0", "5 Steer Performed -1,0"}));
  auto has = [&](const std::string& s) { return std::find(first.begin(), first.end(), s) != first.end(); };
  // At 0.16 s, frame 8, the a key holds Steer at -1, which is more than 0.25.
  EXPECT_FALSE(has("8 Steer Performed 0.25,0"));  // the held key outweighs the stick
  // 0.20 s is frame 10: with the key up, the stick's 0.25, set two frames earlier, takes effect
  // without a new stick event.
  EXPECT_TRUE(has("10 Steer Performed 0.25,0"));  // until it lifts
  EXPECT_TRUE(has("10 ViewDelta Started 5,-2"));
  EXPECT_TRUE(has("11 ViewDelta Canceled 0,0"));
  // The finger goes from (100, 100) to (110, 96), a delta of (10, -4). Script positions have y up,
  // so nothing is flipped.
  EXPECT_TRUE(has("16 ViewDelta Performed 5,-2"));  // the touch's movement, halved
  EXPECT_TRUE(has("25 Acceleration Canceled 0,0"));
  // The stick still stands at 0.25 when the pad is disconnected at 0.60 s, so the removal has to
  // send the cancel.
  EXPECT_TRUE(has("30 Steer Canceled 0,0"));  // the scripted pad went away
}

TEST(InputScriptParse, ReportsWhatIsWrongAndWhere) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The messages give the index of the event, starting from 0, and what was expected there. In the
  // touch case with phase "down" the first event is valid and the second wrong, so the index must
  // be 1. 4294967297 is 2^32 + 1, which would turn into 1 if it were cut to 32 bits.
  const Case cases[] = {
      {"{}", "a list of events"},
      {"[{\"press\": \"<Keyboard>/w\"}]", "event 0: missing the time"},
      {"[{\"t\": -1, \"press\": \"<Keyboard>/w\"}]", "0 or more"},
      {"[{\"t\": 1, \"press\": \"<Keyboard>/ww\"}]", "the Keyboard has no control \"ww\""},
      {"[{\"t\": 1, \"press\": \"Keyboard/w\"}]", "expected \"<Layout>/control\""},
      {"[{\"t\": 1, \"set\": \"<Gamepad>/leftStick\", \"value\": 1}]", "has parts"},
      {"[{\"t\": 1, \"set\": \"<Gamepad>/leftTrigger\"}]", "needs a number"},
      {"[{\"t\": 0, \"press\": \"<Keyboard>/w\"}, {\"t\": 1, \"touch\": 0, \"phase\": \"down\", "
       "\"position\": [1, 2]}]",
       "event 1: \"phase\" must be"},
      {"[{\"t\": 1, \"mouseMove\": [1]}]", "[dx, dy]"},
      {"[{\"t\": 1, \"disconnect\": \"<Gamepad>/buttonSouth\"}]", "device path"},
      {"[{\"t\": 1, \"jump\": true}]", "expected one of"},
      // Values of the wrong type or beyond what their field holds.
      {"[{\"t\": \"1\", \"press\": \"<Keyboard>/w\"}]", "\"t\" (seconds) expected a number, found a string"},
      {"[{\"t\": 1e400, \"press\": \"<Keyboard>/w\"}]", "not valid JSON"},
      {"[{\"t\": 1, \"set\": \"<Gamepad>/leftTrigger\", \"value\": 1e39}]",
       "\"value\" expected a finite number"},
      {"[{\"t\": 1, \"touch\": 4294967297, \"phase\": \"began\", \"position\": [1, 2]}]",
       "\"touch\" (finger number) expected a whole number from 0 to 1000000, found 4294967297"},
      {"[{\"t\": 1, \"mousePosition\": [1, 1e300]}]", "[x, y]"},
  };
  // Events after a NUL byte would be dropped without a word.
  const std::string withNul = std::string("[{\"t\": 0, \"press\": \"<Keyboard>/w\"}]") + '\0' + "junk";
  {
    // This input needs its own block: the table holds C strings, which end at the first NUL. The
    // valid JSON before it is 35 characters long, so the NUL sits at offset 35.
    InputScript s;
    std::string error;
    EXPECT_FALSE(s.Parse(withNul, &error));
    EXPECT_NE(error.find("a NUL byte at offset 35"), std::string::npos) << error;
  }
  for (const Case& c : cases) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(s.Parse(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    // A failed parse leaves no events, not even those read before the faulty one.
    EXPECT_TRUE(s.events().empty());
  }
  test::TempDir prefs;
  auto engine = test::MakeTestEngine(prefs);
  InputSystem* input = engine->Get<InputSystem>();
  if (!input)
    input = &engine->AddSubsystem<InputSystem>(*engine, InputSystemOptions{true, true, false, {1280, 720}});
  const std::string missing = prefs.Path() + "/none.json";
  EXPECT_EQ(input->LoadScript(missing), "input script " + missing + ": file not found");
  EXPECT_EQ(input->LoadScript(prefs.Path()), "input script " + prefs.Path() + ": not a regular file");
  // The device file never ends, so it has to be refused by its type and not read to its end.
  EXPECT_EQ(input->LoadScript("/dev/zero"), "input script /dev/zero: not a regular file");
  const std::string bad = prefs.Write("bad.json", "[{\"t\": 1}]");
  EXPECT_NE(input->LoadScript(bad).find("bad.json: event 0: expected one of"), std::string::npos);
  const std::string good = prefs.Write("good.json", "[{\"t\": 0.5, \"press\": \"<Keyboard>/f2\"}]");
  EXPECT_EQ(input->LoadScript(good), "");
  EXPECT_FALSE(input->scriptFinished());
}

TEST_F(InputSystemTest, AnUnmappedSteeringWheelDrivesTheGamepadBindings) {
  // Three axes, four buttons and no hats. Below, axis 0 steers and axis 1 is the accelerator.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_WHEEL, 3, 4, 0);
  if (index < 0) GTEST_SKIP() << "no virtual joysticks in this SDL: " << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  // If SDL treats the virtual wheel as a controller, it takes another route than the one tested
  // here, so the device is closed and detached before skipping.
  if (SDL_IsGameController(index)) {
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    GTEST_SKIP() << "this SDL maps virtual wheels as controllers";
  }
  // The pedals rest at one end of their axes.
  SDL_JoystickSetVirtualAxis(joy, 1, 32767);
  SDL_JoystickSetVirtualAxis(joy, 2, 32767);
  Frame();
  ASSERT_EQ(input->gamepads().size(), 1u);
  Gamepad* wheel = input->gamepads()[0];
  // The wheel is presented as a Gamepad, so the gamepad bindings work for it unchanged; the flag
  // tells it apart.
  EXPECT_TRUE(wheel->isWheel);
  SDL_JoystickSetVirtualAxis(joy, 0, -16384);  // a quarter turn left
  SDL_JoystickSetVirtualAxis(joy, 1, 32767);
  Frame();
  // A pedal rests at 32767 and is fully down at the other end, so 0 is the middle: 32767 of 65535
  // steps, about 0.5.
  SDL_JoystickSetVirtualAxis(joy, 1, 0);  // the accelerator half down
  SDL_JoystickSetVirtualButton(joy, 1, 1);
  Frame();
  EXPECT_NEAR(actions.Input().Steer()->ReadFloat(), -0.5f, 1e-3f);
  EXPECT_NEAR(actions.Input().Acceleration()->ReadFloat(), 0.5f, 1e-3f);
  // The brake pedal has not left its rest position, so it must read exactly 0, although its raw
  // axis stands at 32767.
  EXPECT_EQ(actions.Input().BrakeReverse()->ReadFloat(), 0.0f);
  EXPECT_EQ(actions.Input().HandBrake()->phase(), InputActionPhase::Performed)
      << "its second button is the east one";
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  Frame();
  EXPECT_FALSE(wheel->connected());
}

TEST_F(InputSystemTest, ThePlayersControllerMappingsAreAddedFromTheirFile) {
  test::TempDir dir;
  const std::string file =
      dir.Write("gamecontrollerdb.txt",
                "# a player's own pad\n"
                "03000000aa0b00000110000000000000,Player Pad,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,"
                "platform:Linux,\n");
  // The result counts the mappings added; the line starting with # is not one of them.
  EXPECT_EQ(input->LoadControllerMappings(file), 1);
  EXPECT_EQ(input->LoadControllerMappings(dir.Path() + "/none.txt"), 0)
      << "no file, nothing to add and no warning";
}

}  // namespace
}  // namespace wf
