/*
 * Drives a UserInput with simulated keys, a gamepad and fingers, and checks what reaches the car,
 * its lighting and the view values. The base fixture makes a car and a controller but leaves them
 * unbound; a test binds them with Initialize before it sends input, and the touch fixture does so
 * at the end of its own set-up. That fixture swaps the mouse for a touch screen and puts one
 * raycast target in a corner, so that a finger can land on the interface or beside it.
 */
#include "input/user_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/player_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_context.h"

namespace wf::test {
namespace {

/// A light switchboard that records the commands it gets.
class RecordingLighting : public Component, public ICarLighting {
 public:
  std::vector<std::string> calls;
  void SwitchMainLights() override { calls.push_back("main"); }
  void TurnsEnable(TurnsStates state) override {
    calls.push_back("turns " + std::to_string(static_cast<int>(state)));
  }
};

class UserInputTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    car = MakeCar("Car");
    // Not bound here: a test may first put lighting on the car or bind another car, and then calls
    // Initialize itself.
    control = CreateObject("Input")->AddComponent<UserInput>();
  }
  RigTestCar* car = nullptr;
  UserInput* control = nullptr;
};

TEST_F(UserInputTest, BindingMakesItTheCarsControlSource) {
  EXPECT_TRUE(control->Initialize(car));
  EXPECT_EQ(car->CarControl(), control);
  EXPECT_TRUE(control->IsInitialized);
  EXPECT_EQ(control->Car.Get(), car);
}

TEST_F(UserInputTest, SteeringMovesTowardTheKeyAtTheChangeRate) {
  control->Initialize(car);
  const float dt = 0.02f;
  Key("d", true);
  Frames(1, dt);
  // The five frames below reach full lock, 1.0, so the rate is 10 per second and this single frame
  // gives 0.02 × 10 = 0.2.
  EXPECT_NEAR(control->Horizontal(), dt * control->HorizontalChangeSpeed, 1e-6f);
  Key("d", false);
  Frames(1, dt);
  EXPECT_NEAR(control->Horizontal(), 0.0f, 1e-6f);
  // Held, it reaches full lock after 1 / rate seconds (one more frame for the float error of
  // dt × rate), lands exactly on it and stays there.
  Key("d", true);
  Frames(5, dt);
  EXPECT_NEAR(control->Horizontal(), 1.0f, 1e-6f);
  Frames(1, dt);
  // Exact equality: a step longer than what is left must end on the target and not swing past it.
  EXPECT_EQ(control->Horizontal(), control->TargetHorizontal);
  EXPECT_NEAR(control->TargetHorizontal, 1.0f, 1e-6f);
  Frames(3, dt);
  EXPECT_EQ(control->Horizontal(), control->TargetHorizontal);
  // Full right to full left takes twice as long.
  Key("d", false);
  // Both key changes come before the next frame, so the target flips from 1 straight to -1. Five
  // frames take the value to about 0, and five more plus one for rounding take it to -1.
  Key("a", true);
  Frames(5, dt);
  EXPECT_NEAR(control->Horizontal(), 0.0f, 1e-5f);
  Frames(6, dt);
  EXPECT_EQ(control->Horizontal(), control->TargetHorizontal);
  EXPECT_NEAR(control->Horizontal(), -1.0f, 1e-6f);
}

TEST_F(UserInputTest, PedalsAndHandBrakeFollowTheirKeys) {
  control->Initialize(car);
  Key("w", true);
  Key("space", true);
  Frames(1);
  EXPECT_EQ(control->Acceleration(), 1.0f);
  EXPECT_TRUE(control->HandBrake());
  Key("w", false);
  Key("space", false);
  Frames(1);
  EXPECT_EQ(control->Acceleration(), 0.0f);
  EXPECT_FALSE(control->HandBrake());
}

TEST_F(UserInputTest, LightCommandsReachTheCarsLightingOnce) {
  auto* lighting = car->object().AddComponent<RecordingLighting>();
  control->Initialize(car);
  // Bound a second time (the extra car of the game controller binds first): the earlier
  // action collection is released, so each command arrives once.
  control->Initialize(car);
  Tap("l");
  Tap("q");
  Tap("e");
  Tap("x");
  EXPECT_EQ(lighting->calls, (std::vector<std::string>{"main", "turns 1", "turns 2", "turns 3"}));
}

TEST_F(UserInputTest, LightCommandsWithoutLightingDoNothing) {
  control->Initialize(car);
  EXPECT_EQ(control->CarLighting(), nullptr);
  Tap("l");
  Tap("x");
  EXPECT_EQ(car->resets, 0);
}

TEST_F(UserInputTest, ExtraCarTakesTheSameControlsWhileCommandsGoToTheLastCar) {
  RigTestCar* extra = MakeCar("Extra");
  control->Initialize(extra);
  control->Initialize(car);
  EXPECT_EQ(extra->CarControl(), control);
  EXPECT_EQ(car->CarControl(), control);
  Tap("r");
  EXPECT_EQ(car->resets, 1);
  EXPECT_EQ(extra->resets, 0);
}

TEST_F(UserInputTest, PauseStopsCommandsUntilResumed) {
  control->Initialize(car);
  control->OnSetPause(true);
  // A key tapped during the pause is dropped and not saved up, since the count after resuming is 1
  // and not 2.
  Tap("r");
  EXPECT_EQ(car->resets, 0);
  control->OnSetPause(false);
  Tap("r");
  EXPECT_EQ(car->resets, 1);
}

TEST_F(UserInputTest, ViewChangeCommandRaisesTheList) {
  control->Initialize(car);
  int raised = 0;
  control->OnChangeViewAction.Add([&] { ++raised; });
  Tap("c");
  EXPECT_EQ(raised, 1);
}

TEST_F(UserInputTest, RightStickGivesViewDeltaFromTheGamepad) {
  control->Initialize(car);
  auto& pad = static_cast<Gamepad&>(input->context().AddDevice(DeviceKind::Gamepad, "Test pad"));
  Set(pad, "rightStick/x", 0.4f);
  Frames(1);
  EXPECT_EQ(control->ViewDeltaDevice, &pad);
  // A deflection of 0.4 comes out as 2.0, five times the stick's value.
  EXPECT_NEAR(control->ViewDelta.x, 2.0f, 1e-5f);
}

TEST_F(UserInputTest, DestroyedControllerLeavesNoHandlers) {
  control->Initialize(car);
  Destroy(&control->object());
  Frames(1);
  Tap("r");
  EXPECT_EQ(car->resets, 0);
  // The car outlives its controller, so it must report no control source rather than a dead one.
  EXPECT_EQ(car->CarControl(), nullptr);
}

// Phone: no mouse, a touch screen, an on-screen button in the bottom left corner.
class TouchInputTest : public UserInputTest {
 protected:
  void SetUp() override {
    UserInputTest::SetUp();
    // Touches rotate the view only while there is no mouse, as the last test of the file shows.
    input->context().RemoveDevice(*input->mouse());
    screen = static_cast<Touchscreen*>(&input->context().AddDevice(DeviceKind::Touchscreen, "Test screen"));
    UiContext::Of(*engine).SetScreenSize({800, 600});
    Object* canvasObject = CreateObject("Canvas");
    Canvas* canvas = canvasObject->AddComponent<Canvas>();
    canvas->ScaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas->Relayout();
    CreateObject("EventSystem")->AddComponent<EventSystem>()->ReadDevices = false;
    Object* button = CreateObject("Accelerator", canvasObject);
    Image* image = button->AddComponent<Image>();
    image->SetRaycastTarget(true);
    RectTransform* rt = RectOf(*button);
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetAnchoredPosition({100, 100});
    rt->SetSizeDelta({120, 120});
    control->Initialize(car);
  }
  void Touch(int finger, TouchPhase phase, Vec2 at) {
    InputContext& ctx = input->context();
    Touchscreen* s = screen;
    // The event is only queued, so a test must run a frame to see its effect. The lambda runs
    // after this call has returned: it copies the finger, phase, position and screen pointer, and
    // its reference is to the long-lived context, not to a local.
    ctx.QueueEvent([&ctx, s, finger, phase, at] { ctx.TouchEvent(*s, finger, phase, at); });
  }
  const Vec2 kOnButton{100, 100};
  const Vec2 kFree{600, 400};
  Touchscreen* screen = nullptr;
};

TEST_F(TouchInputTest, FingerOnFreeScreenRotatesWhileTheOtherPressesAButton) {
  Touch(0, TouchPhase::Began, kOnButton);
  Frames(1);
  EXPECT_FALSE(control->ManualCameraRotation);
  Touch(1, TouchPhase::Began, kFree);
  Frames(1);
  ASSERT_TRUE(control->ManualCameraRotation);
  const int rotating = *control->RotateTouch;
  Touch(1, TouchPhase::Moved, kFree + Vec2{12, -4});
  Frames(1);
  // The delta is the finger's move in pixels, unscaled: from (600, 400) to (612, 396).
  EXPECT_NEAR(control->ViewDelta.x, 12.0f, 1e-4f);
  EXPECT_NEAR(control->ViewDelta.y, -4.0f, 1e-4f);
  // Lifting the button finger re-selects the rotating finger, which is still not over it.
  Touch(0, TouchPhase::Ended, kOnButton);
  Frames(1);
  EXPECT_TRUE(control->ManualCameraRotation);
  ASSERT_TRUE(control->RotateTouch.has_value());
  EXPECT_EQ(*control->RotateTouch, rotating);
}

TEST_F(TouchInputTest, LiftingTheOnlyRotatingFingerStopsTheRotation) {
  Touch(0, TouchPhase::Began, kOnButton);
  Frames(1);
  Touch(1, TouchPhase::Began, kFree);
  Frames(1);
  ASSERT_TRUE(control->ManualCameraRotation);
  Touch(1, TouchPhase::Ended, kFree);
  Frames(1);
  EXPECT_FALSE(control->ManualCameraRotation);
  // The finger on the button is still down, but it does not take over the rotation.
  EXPECT_FALSE(control->RotateTouch.has_value());
}

TEST_F(TouchInputTest, WithAMouseTouchesNeverRotate) {
  // The controller was bound before this mouse arrived, so the presence of a mouse has to count at
  // the time of the touch, not at binding.
  input->context().AddDevice(DeviceKind::Mouse, "Test mouse");
  Touch(0, TouchPhase::Began, kFree);
  Frames(1);
  EXPECT_FALSE(control->ManualCameraRotation);
  EXPECT_FALSE(control->RotateTouch.has_value());
}

}  // namespace
}  // namespace wf::test
