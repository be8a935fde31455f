// The phone's on-screen controls, driven through the input system's touchscreen and
// accelerometer and the event system reading them, as on a phone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera/player_fixture.h"
#include "core/mobile_platform.h"
#include "input/mobile_ui.h"
#include "input/on_screen_button.h"
#include "input/steering_wheel_control.h"
#include "input/tilt_control.h"
#include "input/user_input.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"
#include "session/game_controller.h"

namespace wf::test {
namespace {

/// A car control whose hand brake the test holds.
class HeldHandBrake : public ICarControl {
 public:
  float Acceleration() const override { return 0; }
  float BrakeReverse() const override { return 0; }
  float Horizontal() const override { return 0; }
  bool HandBrake() const override { return true; }
};

// A phone: no mouse, a touchscreen and an accelerometer, an 800 x 600 canvas at one pixel
// per unit and an event system that reads the devices.
class TouchControlsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    InputContext& ctx = input->context();
    ctx.RemoveDevice(*input->mouse());
    screen = static_cast<Touchscreen*>(&ctx.AddDevice(DeviceKind::Touchscreen, "Test screen"));
    sensor = static_cast<Accelerometer*>(&ctx.AddDevice(DeviceKind::Accelerometer, "Test sensor"));
    UiContext::Of(*engine).SetScreenSize({800, 600});
    canvasObject = CreateObject("Canvas");
    Canvas* canvas = canvasObject->AddComponent<Canvas>();
    canvas->ScaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas->Relayout();
    CreateObject("EventSystem")->AddComponent<EventSystem>();
  }

  template <class T>
  T* Element(const char* name, Vec2 center, Vec2 size, Object* parent = nullptr) {
    Object* o = CreateObject(name, parent ? parent : canvasObject);
    o->AddComponent<Image>();
    RectTransform* rt = RectOf(*o);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchoredPosition(center);
    rt->SetSizeDelta(size);
    return o->AddComponent<T>();
  }

  void Touch(int finger, TouchPhase phase, Vec2 at) {
    InputContext& ctx = input->context();
    Touchscreen* s = screen;
    ctx.QueueEvent([&ctx, s, finger, phase, at] { ctx.TouchEvent(*s, finger, phase, at); });
  }
  void Tilt(float gx) {
    InputContext& ctx = input->context();
    Accelerometer* a = sensor;
    ctx.QueueEvent([&ctx, a, gx] {
      ctx.SetAcceleration(*a, {gx, -std::sqrt(std::max(0.0f, 1 - gx * gx)), 0});
    });
  }
  /// The value the bindings see on the virtual device.
  float Virtual(DeviceKind kind, const char* control) {
    return input->context().VirtualDevice(kind).TryGetControl(control)->ReadValue();
  }
  float Stick() { return Virtual(DeviceKind::Gamepad, "leftStick/x"); }

  Object* canvasObject = nullptr;
  Touchscreen* screen = nullptr;
  Accelerometer* sensor = nullptr;
};

// --- steering wheel ------------------------------------------------------------------------

class WheelTest : public TouchControlsTest {
 protected:
  void SetUp() override {
    TouchControlsTest::SetUp();
    wheel = Element<SteerWheelControlUI>("Wheel", kCenter, {200, 200});
    wheel->m_ControlPath = "<Gamepad>/leftStick/x";
  }
  /// Point on a circle of 80 px around the wheel's centre, at `deg` counter-clockwise from
  /// the right.
  Vec2 At(float deg) { return kCenter + Vec2{std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad)} * 80.0f; }
  /// Grabs the wheel at `fromDeg` and drags around its centre to `toDeg` in steps of 10°.
  void Drag(float fromDeg, float toDeg, int finger = 0) {
    Touch(finger, TouchPhase::Began, At(fromDeg));
    Frames(1);
    const float step = toDeg > fromDeg ? 10.0f : -10.0f;
    for (float d = fromDeg + step; step > 0 ? d <= toDeg : d >= toDeg; d += step) {
      Touch(finger, TouchPhase::Moved, At(d));
      Frames(1);
    }
  }
  const Vec2 kCenter{400, 300};
  SteerWheelControlUI* wheel = nullptr;
};

TEST_F(WheelTest, FollowsTheFingerAroundItsCentreUpToFullLock) {
  // Grabbed at the top and dragged a quarter turn clockwise: half steering to the right.
  Drag(90, 0);
  EXPECT_TRUE(wheel->WheelIsPressed());
  EXPECT_NEAR(wheel->CurrentSteerAngle, -90.0f, 1e-3f);
  EXPECT_NEAR(wheel->HorizontalAxis, 0.5f, 1e-5f);
  Frames(1);
  EXPECT_NEAR(Stick(), 0.5f, 1e-5f);
  // The wheel image turns with it (about the screen's normal).
  EXPECT_NEAR(wheel->transform().EulerAngles().z, 270.0f, 1e-2f);
  // Circling on past full lock: the angle stops at -180 and the value at 1.
  Touch(0, TouchPhase::Moved, At(-10));
  Frames(1);
  for (float d = -20; d >= -400; d -= 10) {
    Touch(0, TouchPhase::Moved, At(d));
    Frames(1);
  }
  EXPECT_EQ(wheel->CurrentSteerAngle, -180.0f);
  EXPECT_EQ(wheel->HorizontalAxis, 1.0f);
  // Turning back counter-clockwise leaves full lock at once.
  Touch(0, TouchPhase::Moved, At(-390));
  Frames(1);
  EXPECT_NEAR(wheel->CurrentSteerAngle, -170.0f, 1e-3f);
}

TEST_F(WheelTest, GrabbingDoesNotJumpToTheFingersAngle) {
  Touch(0, TouchPhase::Began, At(200));
  Frames(3);
  EXPECT_TRUE(wheel->WheelIsPressed());
  EXPECT_EQ(wheel->CurrentSteerAngle, 0.0f);
  EXPECT_EQ(wheel->HorizontalAxis, 0.0f);
}

TEST_F(WheelTest, ReleasedWithTheCarStoppedReturnsToStraightAtItsSpeed) {
  RigTestCar* car = MakeCar("Car");
  car->SetMotion(0.0f, 0.0f);
  wheel->TargetCar = car;
  Drag(0, 90);  // counter-clockwise: left
  EXPECT_NEAR(wheel->HorizontalAxis, -0.5f, 1e-5f);
  Touch(0, TouchPhase::Ended, At(90));
  Frames(1, 0.05f);  // the lift: 18° back
  EXPECT_FALSE(wheel->WheelIsPressed());
  EXPECT_NEAR(wheel->CurrentSteerAngle, 72.0f, 1e-3f);
  Frames(3, 0.05f);
  EXPECT_NEAR(wheel->CurrentSteerAngle, 18.0f, 1e-3f);
  EXPECT_LT(wheel->HorizontalAxis, 0.0f);
  Frames(1, 0.05f);  // 0.25 s after the release
  EXPECT_EQ(wheel->CurrentSteerAngle, 0.0f);
  EXPECT_EQ(wheel->HorizontalAxis, 0.0f);
  Frames(1);
  EXPECT_EQ(Stick(), 0.0f);
}

TEST_F(WheelTest, WhileSlidingForwardsTheReleasedWheelSettlesAtTheDriftAngle) {
  // Also with the hand brake held: the wheel follows the drift regardless.
  for (bool handBrake : {false, true}) {
    SCOPED_TRACE(handBrake ? "hand brake held" : "hand brake free");
    RigTestCar* car = MakeCar("Car");
    HeldHandBrake held;
    if (handBrake) car->SetCarControl(&held);
    car->SetMotion(10.0f, 30.0f);
    wheel->TargetCar = car;
    Frames(30, 0.05f);
    EXPECT_NEAR(wheel->CurrentSteerAngle, 60.0f, 1e-3f);
    EXPECT_NEAR(wheel->HorizontalAxis, 0.0f, 1e-5f);
    car->SetCarControl(nullptr);
    Destroy(&car->object());
    Frames(1);
  }
}

TEST_F(WheelTest, HeldStraightWhileSlidingSteersIntoTheSlide) {
  RigTestCar* car = MakeCar("Car");
  car->SetMotion(10.0f, 30.0f);
  wheel->TargetCar = car;
  Touch(0, TouchPhase::Began, At(90));
  Frames(1);
  Frames(10);
  EXPECT_EQ(wheel->CurrentSteerAngle, 0.0f);
  EXPECT_NEAR(wheel->HorizontalAxis, 1.0f / 3.0f, 1e-5f);
  // Reversing (velocity behind the heading): no drift help.
  car->SetMotion(10.0f, 120.0f);
  Frames(1);
  EXPECT_EQ(wheel->HorizontalAxis, 0.0f);
}

TEST_F(WheelTest, WithoutATargetCarItFollowsTheGameControllersPlayerCar) {
  RigTestCar* car = MakeCar("Car");
  car->SetMotion(10.0f, -45.0f);
  GameController* game = CreateObject("Game")->AddComponent<GameController>();
  game->isGame = false;
  game->PlayerCar = car;
  Frames(40, 0.05f);
  EXPECT_NEAR(wheel->CurrentSteerAngle, -90.0f, 1e-3f);
}

// --- tilt ----------------------------------------------------------------------------------

TEST_F(TouchControlsTest, TiltBeyondTheDeadZoneSteersProportionally) {
  AccelerometerControl* tilt = CreateObject("Tilt")->AddComponent<AccelerometerControl>();
  tilt->m_ControlPath = "<Gamepad>/leftStick/x";
  EXPECT_TRUE(sensor->enabled());
  struct Case {
    float g, value;
  };
  const std::vector<Case> cases = {{0.05f, 0.0f},         {0.5f, 8.0f / 9.0f},     {0.6f, 1.0f}, {1.0f, 1.0f},
                                   {-0.5f, -8.0f / 9.0f}, {-0.2f, -13.0f / 45.0f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g);
    Tilt(c.g);
    Frames(1, 1.0f / 60.0f);  // the default rate reaches the target within a frame
    EXPECT_NEAR(tilt->HorizontalAxis, c.value, 1e-5f);
    Frames(1, 1.0f / 60.0f);
    EXPECT_NEAR(Stick(), c.value, 1e-5f);
  }
  // A slow rate smooths: a quarter of the way per frame.
  tilt->AccelerometerLerpSpeed = 15.0f;
  Tilt(1.0f);
  Frames(1, 1.0f / 60.0f);
  EXPECT_NEAR(tilt->HorizontalAxis, 0.25f, 1e-5f);
  Destroy(&tilt->object());
  Frames(1);
  EXPECT_FALSE(sensor->enabled());
}

TEST_F(TouchControlsTest, TiltAddsTheDriftUnlessTheHandBrakeIsHeld) {
  RigTestCar* car = MakeCar("Car");
  car->SetMotion(10.0f, 30.0f);
  AccelerometerControl* tilt = CreateObject("Tilt")->AddComponent<AccelerometerControl>();
  tilt->m_ControlPath = "<Gamepad>/leftStick/x";
  tilt->TargetCar = car;
  Tilt(0.0f);
  Frames(1);
  EXPECT_NEAR(tilt->HorizontalAxis, 1.0f / 3.0f, 1e-5f);
  HeldHandBrake held;
  car->SetCarControl(&held);
  Frames(1);
  EXPECT_EQ(tilt->HorizontalAxis, 0.0f);
  car->SetCarControl(nullptr);
}

TEST_F(TouchControlsTest, ARestingSteeringControlWritesAgainAfterItComesBack) {
  AccelerometerControl* tilt = CreateObject("Tilt")->AddComponent<AccelerometerControl>();
  tilt->m_ControlPath = "<Gamepad>/leftStick/x";
  Tilt(0.5f);
  Frames(2);
  EXPECT_NEAR(Stick(), 8.0f / 9.0f, 1e-5f);
  // Switched away, the control returns to rest; switched back with the phone still
  // tilted, it steers again.
  tilt->object().SetActive(false);
  Frames(2);
  EXPECT_EQ(Stick(), 0.0f);
  tilt->object().SetActive(true);
  Frames(2);
  EXPECT_NEAR(Stick(), 8.0f / 9.0f, 1e-5f);
}

TEST_F(TouchControlsTest, WithoutAnAccelerometerTiltDoesNothing) {
  input->context().RemoveDevice(*sensor);
  AccelerometerControl* tilt = CreateObject("Tilt")->AddComponent<AccelerometerControl>();
  tilt->m_ControlPath = "<Gamepad>/leftStick/x";
  Frames(3);
  EXPECT_EQ(tilt->HorizontalAxis, 0.0f);
}

// --- buttons -------------------------------------------------------------------------------

class ButtonTest : public TouchControlsTest {
 protected:
  void SetUp() override {
    TouchControlsTest::SetUp();
    gas = Element<OnScreenButtonCustom>("Gas", kGas, {100, 100});
    gas->m_ControlPath = "<Gamepad>/rightTrigger";
    brake = Element<OnScreenButtonCustom>("Brake", kBrake, {100, 100});
    brake->m_ControlPath = "<Gamepad>/leftTrigger";
  }
  float Gas() { return Virtual(DeviceKind::Gamepad, "rightTrigger"); }
  float Brake() { return Virtual(DeviceKind::Gamepad, "leftTrigger"); }
  const Vec2 kGas{700, 100};
  const Vec2 kBrake{550, 100};
  OnScreenButtonCustom* gas = nullptr;
  OnScreenButtonCustom* brake = nullptr;
};

TEST_F(ButtonTest, HeldWhileTheFingerIsDownEvenAfterItSlidesOff) {
  Touch(0, TouchPhase::Began, kGas);
  Frames(2);
  EXPECT_TRUE(gas->Pressed);
  EXPECT_EQ(Gas(), 1.0f);
  Touch(0, TouchPhase::Moved, {300, 400});
  Frames(2);
  EXPECT_TRUE(gas->Pressed);
  Touch(0, TouchPhase::Ended, {300, 400});
  Frames(1);
  EXPECT_FALSE(gas->Pressed);
  EXPECT_FALSE(gas->Touch.has_value());
  Frames(1);
  EXPECT_EQ(Gas(), 0.0f);
}

TEST_F(ButtonTest, TwoFingersLandingTogetherEachHoldTheirOwnButton) {
  SteerWheelControlUI* wheel = Element<SteerWheelControlUI>("Wheel", {150, 300}, {200, 200});
  wheel->m_ControlPath = "<Gamepad>/leftStick/x";
  // Three fingers in one frame: the wheel's is not the first in the touch list and the
  // buttons' are not the last.
  Touch(0, TouchPhase::Began, kBrake);
  Touch(1, TouchPhase::Began, {150, 380});
  Touch(2, TouchPhase::Began, kGas);
  Frames(2);
  ASSERT_TRUE(gas->Touch && brake->Touch && wheel->SteerTouch);
  EXPECT_NE(*gas->Touch, *brake->Touch);
  EXPECT_EQ(Gas(), 1.0f);
  EXPECT_EQ(Brake(), 1.0f);
  // The wheel follows its own finger.
  Touch(1, TouchPhase::Moved, {230, 300});
  Frames(1);
  EXPECT_NEAR(wheel->CurrentSteerAngle, -90.0f, 1e-3f);
  // Lifting the brake finger releases only the brake.
  Touch(0, TouchPhase::Ended, kBrake);
  Frames(2);
  EXPECT_FALSE(brake->Pressed);
  EXPECT_TRUE(gas->Pressed);
  EXPECT_EQ(Gas(), 1.0f);
  EXPECT_EQ(Brake(), 0.0f);
  EXPECT_TRUE(wheel->WheelIsPressed());
}

TEST_F(ButtonTest, APressWithoutAFingerToFollowLastsOneFrame) {
  // A pointer that is neither a finger nor a mouse with its button down (a click fed to the
  // event system alone).
  EventSystem::Current()->Feed({kMousePointerId, PointerInput::Kind::Down, kGas});
  EXPECT_TRUE(gas->Pressed);
  Frames(1);
  EXPECT_FALSE(gas->Pressed);
  // No touchscreen at all: the same.
  input->context().RemoveDevice(*screen);
  EventSystem::Current()->Feed({kMousePointerId, PointerInput::Kind::Down, kBrake});
  EXPECT_TRUE(brake->Pressed);
  Frames(1);
  EXPECT_FALSE(brake->Pressed);
  Frames(1);
  EXPECT_EQ(Brake(), 0.0f);
}

// A desktop playing in the phone rig (or a desktop browser): the mouse presses, holds and
// drags the on-screen controls as a finger does.
TEST_F(ButtonTest, TheMouseHoldsButtonsAndTurnsTheWheelUntilItsButtonIsReleased) {
  InputContext& ctx = input->context();
  Mouse* mouse = static_cast<Mouse*>(&ctx.AddDevice(DeviceKind::Mouse, "Test mouse"));
  auto mouseAt = [&](Vec2 at, float left) {
    ctx.QueueEvent([&ctx, mouse, at, left] {
      ctx.MoveMouse(*mouse, at, {});
      ctx.Write(*mouse->TryGetControl("leftButton"), left);
    });
  };
  mouseAt(kGas, 1);
  Frames(3);
  EXPECT_TRUE(gas->Pressed);
  EXPECT_EQ(Gas(), 1.0f);
  // Dragged off the pedal with the button held: still pressed, as a sliding finger.
  mouseAt({300, 400}, 1);
  Frames(2);
  EXPECT_EQ(Gas(), 1.0f);
  mouseAt({300, 400}, 0);
  Frames(2);
  EXPECT_FALSE(gas->Pressed);
  EXPECT_EQ(Gas(), 0.0f);

  SteerWheelControlUI* wheel = Element<SteerWheelControlUI>("Wheel", {150, 300}, {200, 200});
  wheel->m_ControlPath = "<Gamepad>/leftStick/x";
  mouseAt({150, 380}, 1);  // the top of the wheel
  Frames(1);
  mouseAt({230, 300}, 1);  // a quarter turn clockwise
  Frames(1);
  EXPECT_TRUE(wheel->WheelIsPressed());
  EXPECT_NEAR(wheel->CurrentSteerAngle, -90.0f, 1e-3f);
  mouseAt({230, 300}, 0);
  Frames(1);
  EXPECT_FALSE(wheel->WheelIsPressed());
}

TEST_F(ButtonTest, AHeldButtonThatIsHiddenLetsGo) {
  Touch(0, TouchPhase::Began, kGas);
  Frames(2);
  EXPECT_EQ(Gas(), 1.0f);
  gas->object().SetActive(false);
  Frames(1);
  EXPECT_EQ(Gas(), 0.0f);
  EXPECT_FALSE(gas->Pressed);
}

// --- layouts and panel ---------------------------------------------------------------------

class LayoutTest : public TouchControlsTest {
 protected:
  void SetUp() override {
    TouchControlsTest::SetUp();
    MobileOptions(*engine).forceMobile = true;
    root = CreateObject("Mobile", canvasObject);
    ui = root->AddComponent<MobileUI>();
    next = Element<Button>("Next", {400, 560}, {120, 60}, root);
    label = CreateObject("Label", root)->AddComponent<Text>();
    for (const char* name : {"Wheel", "Tilt", "Buttons"})
      ui->AllControls.push_back(Ref<Object>(CreateObject(name, root)));
    ui->SelectNextControl = next;
    ui->CurrentControlText = label;
  }
  std::vector<bool> Active() {
    std::vector<bool> out;
    for (auto& l : ui->AllControls) out.push_back(l->ActiveSelf());
    return out;
  }
  void Tap(Vec2 at) {
    Touch(5, TouchPhase::Began, at);
    Frames(1);
    Touch(5, TouchPhase::Ended, at);
    Frames(1);
  }
  Object* root = nullptr;
  MobileUI* ui = nullptr;
  Button* next = nullptr;
  Text* label = nullptr;
};

TEST_F(LayoutTest, NextCyclesThroughTheLayoutsAndShowsTheActiveName) {
  Frames(1);
  EXPECT_EQ(Active(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(label->GetText(), "Wheel");
  Tap({400, 560});
  EXPECT_EQ(Active(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(label->GetText(), "Tilt");
  Tap({400, 560});
  EXPECT_EQ(ui->SelectedIndex, 2);
  EXPECT_EQ(label->GetText(), "Buttons");
  Tap({400, 560});
  EXPECT_EQ(ui->SelectedIndex, 0);
  EXPECT_EQ(Active(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(label->GetText(), "Wheel");
}

TEST_F(LayoutTest, HiddenOffThePhone) {
  MobileOptions(*engine).forceMobile = false;
  Frames(1);
  EXPECT_FALSE(root->ActiveSelf());
}

TEST_F(LayoutTest, NextWithNoLayoutsIsHarmless) {
  ui->AllControls.clear();
  Frames(1);
  ui->OnSelectNextControl();
  EXPECT_EQ(ui->SelectedIndex, 0);
}

TEST_F(TouchControlsTest, PanelSlidesBetweenItsHeights) {
  Object* panelObject = CreateObject("Panel", canvasObject);
  panelObject->AddComponent<Image>();
  RectOf(*panelObject)->SetAnchoredPosition({0, 55});
  MobileButtonsPanel* panel = panelObject->AddComponent<MobileButtonsPanel>();
  Button* open = Element<Button>("Open", {100, 500}, {80, 80});
  Button* close = Element<Button>("Close", {100, 500}, {80, 80});
  panel->CloseY = -200;
  panel->OpenY = 100;
  panel->OpenButton = open;
  panel->CloseButton = close;
  Frames(1);
  // Starts closed, and stays closed until a click.
  EXPECT_TRUE(open->object().ActiveSelf());
  EXPECT_FALSE(close->object().ActiveSelf());
  Frames(5, 0.1f);
  EXPECT_EQ(RectOf(*panelObject)->AnchoredPosition().y, -200.0f);
  // Opening: 1000 units a second.
  open->OnClick().Invoke();
  EXPECT_FALSE(open->object().ActiveSelf());
  EXPECT_TRUE(close->object().ActiveSelf());
  Frames(1, 0.1f);
  EXPECT_NEAR(RectOf(*panelObject)->AnchoredPosition().y, -100.0f, 1e-3f);
  Frames(3, 0.1f);
  EXPECT_EQ(RectOf(*panelObject)->AnchoredPosition().y, 100.0f);
  close->OnClick().Invoke();
  EXPECT_TRUE(open->object().ActiveSelf());
  Frames(3, 0.1f);
  EXPECT_EQ(RectOf(*panelObject)->AnchoredPosition().y, -200.0f);
}

// --- the phone rig -------------------------------------------------------------------------

// The shipped phone rig, portrait and landscape, on the drawing surface's own size (as in the
// game, where nothing overrides the interface's screen size): its pedals and wheel drive the
// player input controller through the same actions as a gamepad.
TEST_F(TouchControlsTest, PhoneRigControlsDriveTheCar) {
  MobileOptions(*engine).forceMobile = true;
  const ScreenInfo saved = Screen();
  struct Restore {
    ScreenInfo s;
    ~Restore() { Screen() = s; }
  } restore{saved};
  UiContext::Of(*engine).SetScreenSize({0, 0});
  int finger = 0;
  // Phones in both orientations, in CSS pixels and the drawing buffer's pixels per CSS pixel:
  // the smallest phone the layout is made for, the ones it was drawn on, a dense one.
  struct Phone {
    Vec2 css;
    float ratio;
  };
  for (const Phone& phone : {Phone{{412, 915}, 1.0f}, Phone{{915, 412}, 1.0f}, Phone{{360, 640}, 2.0f},
                             Phone{{640, 360}, 2.0f}, Phone{{393, 852}, 2.0f}, Phone{{852, 393}, 1.5f}}) {
    const Vec2 size = phone.css * phone.ratio;
    SCOPED_TRACE(testing::Message() << phone.css.x << "x" << phone.css.y << " CSS px at " << phone.ratio);
    Screen().width = static_cast<int>(size.x);
    Screen().height = static_cast<int>(size.y);
    Screen().pixelsPerPoint = phone.ratio;
    input->SetScreenSize(size);
    RigTestCar* car = MakeCar("Car");
    auto rig = engine->Assets().Load<Template>("templates/rigs/player_mobile.json");
    ASSERT_TRUE(rig);
    Object* root = Instantiate(*rig);
    ASSERT_TRUE(root);
    UserInput* control = root->GetComponentInChildren<UserInput>();
    ASSERT_TRUE(control);
    control->Initialize(car);
    Frames(2);
    LogCapture logs;
    // Each control sits on the screen, large enough for a thumb (about 9 mm: 52 CSS px).
    std::vector<Rect> placed;
    auto centre = [&](const char* name) {
      for (auto* c : root->GetComponentsInChildren<OnScreenControl>(true))
        if (c->object().Name() == name) {
          const Rect r = RectOf(c->object())->ScreenRect();
          EXPECT_GE(std::min(r.width, r.height), 52.0f * phone.ratio) << name;
          EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.xMax() <= size.x && r.yMax() <= size.y) << name;
          for (const Rect& o : placed)
            EXPECT_FALSE(r.x < o.xMax() && o.x < r.xMax() && r.y < o.yMax() && o.y < r.yMax())
                << name << " overlaps";
          placed.push_back(r);
          return r.Center();
        }
      ADD_FAILURE() << "no on-screen control " << name;
      return Vec2{};
    };
    const Vec2 gas = centre("Throttle");
    const Vec2 brake = centre("Brake");
    const Vec2 wheel = centre("SteeringWheel");
    centre("HandBrake");
    const int gasFinger = finger++, brakeFinger = finger++, wheelFinger = finger++;
    Touch(gasFinger, TouchPhase::Began, gas);
    Frames(3);
    EXPECT_EQ(control->Acceleration(), 1.0f);
    Touch(brakeFinger, TouchPhase::Began, brake);
    Frames(3);
    EXPECT_EQ(control->BrakeReverse(), 1.0f);
    Touch(gasFinger, TouchPhase::Ended, gas);
    Touch(brakeFinger, TouchPhase::Ended, brake);
    Frames(3);
    EXPECT_EQ(control->Acceleration(), 0.0f);
    EXPECT_EQ(control->BrakeReverse(), 0.0f);
    // A quarter turn clockwise from the top of the wheel steers right.
    const float r = 40.0f * phone.ratio;
    Touch(wheelFinger, TouchPhase::Began, wheel + Vec2{0, r});
    Frames(1);
    for (int d = 80; d >= 0; d -= 10) {
      Touch(wheelFinger, TouchPhase::Moved, wheel + Vec2{std::cos(d * kDeg2Rad), std::sin(d * kDeg2Rad)} * r);
      Frames(1);
    }
    Frames(20);
    EXPECT_GT(control->Horizontal(), 0.3f);
    Touch(wheelFinger, TouchPhase::Ended, wheel + Vec2{r, 0});
    EXPECT_FALSE(logs.Contains(LogLevel::Warning, "names no button or axis"));
    Destroy(root);
    Destroy(&car->object());
    Frames(2);
  }
}

// The rig's other layouts and its panel: the layout button switches to left and right
// buttons that steer through the keyboard bindings; the panel opens to show the reset
// button, which resets the car.
TEST_F(TouchControlsTest, PhoneRigButtonLayoutAndPanel) {
  MobileOptions(*engine).forceMobile = true;
  UiContext::Of(*engine).SetScreenSize({412, 915});
  input->SetScreenSize({412, 915});
  RigTestCar* car = MakeCar("Car");
  Object* root = Instantiate(*engine->Assets().Load<Template>("templates/rigs/player_mobile.json"));
  UserInput* control = root->GetComponentInChildren<UserInput>();
  control->Initialize(car);
  Frames(2);
  auto find = [&](const char* name) -> Object* {
    for (auto* t : root->GetComponentsInChildren<RectTransform>(true))
      if (t->object().Name() == name) return &t->object();
    ADD_FAILURE() << "no element " << name;
    return root;
  };
  auto centre = [&](const char* name) { return RectOf(*find(name))->ScreenRect().Center(); };
  int finger = 0;
  auto tap = [&](Vec2 at) {
    Touch(finger, TouchPhase::Began, at);
    Frames(1);
    Touch(finger++, TouchPhase::Ended, at);
    Frames(1);
  };
  EXPECT_TRUE(find("Wheel")->ActiveSelf());
  tap(centre("NextLayout"));
  EXPECT_TRUE(find("Tilt")->ActiveSelf());
  tap(centre("NextLayout"));
  ASSERT_TRUE(find("Buttons")->ActiveSelf());
  EXPECT_EQ(find("NextLayout")->GetComponentInChildren<Text>()->GetText(), "Buttons");
  const Vec2 right = centre("SteerRight");
  Touch(finger, TouchPhase::Began, right);
  Frames(30);
  EXPECT_NEAR(control->Horizontal(), 1.0f, 1e-5f);
  Touch(finger++, TouchPhase::Ended, right);
  Frames(30);
  EXPECT_NEAR(control->Horizontal(), 0.0f, 1e-5f);

  // The panel starts out of sight; "More" slides it in.
  const Rect closed = RectOf(*find("Panel"))->ScreenRect();
  EXPECT_GE(closed.y, 915.0f);
  tap(centre("OpenPanel"));
  Frames(30);
  const Rect open = RectOf(*find("Panel"))->ScreenRect();
  EXPECT_TRUE(open.y >= 0 && open.yMax() <= 915 && open.x >= 0 && open.xMax() <= 412);
  EXPECT_TRUE(find("ClosePanel")->ActiveSelf());
  tap(centre("ResetCar"));
  Frames(2);
  EXPECT_EQ(car->resets, 1);
}

}  // namespace
}  // namespace wf::test
