/*
 * Drives the event system with pointer input and checks which elements hear about it and in what
 * order. Most tests feed downs, moves and ups by hand, or through the fixture's Click, while the
 * last one queues mouse and touch events and runs engine frames. A pointer hits the topmost
 * raycast target, and the event then climbs from there to the nearest enabled handler. Recorder
 * components write what they receive into one log shared by the fixture, so a single comparison
 * covers both the receivers and their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input_system.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_fixture.h"

namespace wf::test {
namespace {

/// Records the pointer events it receives as "down:Name", "up:Name", "click:Name".
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler {
 public:
  // Has to be set before the first pointer event, because the handlers use it without a null
  // check. Record does this; the log itself belongs to the fixture.
  std::vector<std::string>* log = nullptr;
  void OnPointerDown(PointerEventData&) override { log->push_back("down:" + object().Name()); }
  void OnPointerUp(PointerEventData&) override { log->push_back("up:" + object().Name()); }
  void OnPointerClick(PointerEventData&) override { log->push_back("click:" + object().Name()); }
};

class EventSystemTest : public UiTest {
 protected:
  // Returns the component so that a test can switch off the handler while its element stays
  // active.
  Recorder* Record(Object& o) {
    auto* r = o.AddComponent<Recorder>();
    r->log = &log;
    return r;
  }
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(EventSystemTest, PressAndReleaseOnAnElementClicksIt) {
  Image* a = Add("A", {0.5f, 0.5f}, {-100, 0}, {100, 100});
  Image* b = Add("B", {0.5f, 0.5f}, {100, 0}, {100, 100});
  Record(a->object());
  Record(b->object());
  // A is 100 wide around x = 300, so it spans 250 to 350. B spans 450 to 550, which leaves x = 400
  // between them.
  Click({300, 300});
  EXPECT_EQ(log, (Log{"down:A", "up:A", "click:A"}));
  log.clear();
  Click({400, 300});  // the gap between them
  EXPECT_TRUE(log.empty());
}

TEST_F(EventSystemTest, ReleasingElsewhereSendsUpToThePressedElementButNoClick) {
  Image* a = Add("A", {0.5f, 0.5f}, {-100, 0}, {100, 100});
  Image* b = Add("B", {0.5f, 0.5f}, {100, 0}, {100, 100});
  Record(a->object());
  Record(b->object());
  events->Feed({kMousePointerId, PointerInput::Kind::Down, {300, 300}});
  events->Feed({kMousePointerId, PointerInput::Kind::Move, {500, 300}});
  // The pointer is over B by now, yet the up goes to A, which took the press. B logs nothing,
  // since it was never pressed, and there is no click because press and release hit different
  // elements.
  events->Feed({kMousePointerId, PointerInput::Kind::Up, {500, 300}});
  EXPECT_EQ(log, (Log{"down:A", "up:A"}));
}

TEST_F(EventSystemTest, TopMostTargetWinsAndEventsBubbleToTheNearestHandler) {
  // A button with a label child on top of it, both above a background.
  Image* background = Add("Background", {0.5f, 0.5f}, {0, 0}, {800, 600});
  Image* button = Add("Button", {0.5f, 0.5f}, {0, 0}, {200, 80});
  // The label covers the button exactly and has no recorder of its own, so a hit on it must climb
  // to its parent. The background lies under the same point but is no ancestor of the label, so it
  // stays silent.
  Text* label = Add<Text>("Label", {0.5f, 0.5f}, {0, 0}, {200, 80}, &button->object());
  label->SetRaycastTarget(true);
  Record(background->object());
  Record(button->object());
  Click({400, 300});
  EXPECT_EQ(log, (Log{"down:Button", "up:Button", "click:Button"}));

  // Turning raycasts off on the button and the label lets the click through to the background.
  log.clear();
  // Both must be off: a label that still took hits would pass them up to the button.
  button->SetRaycastTarget(false);
  label->SetRaycastTarget(false);
  Click({400, 300});
  EXPECT_EQ(log, (Log{"down:Background", "up:Background", "click:Background"}));
}

TEST_F(EventSystemTest, HigherSortOrderCanvasReceivesPointersFirst) {
  Image* low = Add("Low", {0.5f, 0.5f}, {0, 0}, {100, 100});
  Object* topCanvasObject = CreateObject("Top");
  Canvas* top = topCanvasObject->AddComponent<Canvas>();
  top->ScaleMode = CanvasScaleMode::ConstantPixelSize;
  // Places this canvas above the fixture's own, whatever the order within each canvas.
  top->SortOrder = 5;
  Image* high = Add("High", {0.5f, 0.5f}, {0, 0}, {100, 100}, topCanvasObject);
  Record(low->object());
  Record(high->object());
  Click({400, 300});
  EXPECT_EQ(log, (Log{"down:High", "up:High", "click:High"}));
  // The raycast lists every target under the point, also the covered one; only delivery is limited
  // to the topmost.
  EXPECT_EQ(events->RaycastAll({400, 300}).size(), 2u);
}

TEST_F(EventSystemTest, InactiveOrDisabledElementsNeitherBlockNorReceive) {
  Image* under = Add("Under", {0.5f, 0.5f}, {0, 0}, {100, 100});
  // Added after Under with the same parent and rectangle, so it lies on top.
  Image* over = Add("Over", {0.5f, 0.5f}, {0, 0}, {100, 100});
  Record(under->object());
  Recorder* overRecorder = Record(over->object());

  over->object().SetActive(false);
  Click({400, 300});
  EXPECT_EQ(log, (Log{"down:Under", "up:Under", "click:Under"}));

  // An element whose handler is disabled still blocks, and the event bubbles past it.
  log.clear();
  over->object().SetActive(true);
  // Under is a sibling of Over and not its ancestor, so bubbling never reaches it even though it
  // lies beneath the same point.
  overRecorder->SetEnabled(false);
  Click({400, 300});
  EXPECT_TRUE(log.empty()) << "the hit is Over; its parent (the canvas) has no handler";
}

TEST_F(EventSystemTest, TouchesAreIndependentPointers) {
  // Anchored to the left edge, its middle is at (100, 300). The other element hangs from the right
  // edge at 800 - 100 = 700, so each finger lands on the middle of its own element.
  Image* left = Add("Left", {0, 0.5f}, {100, 0}, {150, 150});
  Image* right = Add("Right", {1, 0.5f}, {-100, 0}, {150, 150});
  Record(left->object());
  Record(right->object());
  events->Feed({1, PointerInput::Kind::Down, {100, 300}});
  events->Feed({2, PointerInput::Kind::Down, {700, 300}});
  EXPECT_EQ(events->PressedCount(), 2);
  EXPECT_TRUE(events->IsPointerOverGameObject(1));
  events->Feed({1, PointerInput::Kind::Up, {100, 300}});
  EXPECT_FALSE(events->IsPointerOverGameObject(1)) << "a lifted finger is over nothing";
  EXPECT_TRUE(events->IsPointerOverGameObject(2));
  events->Feed({2, PointerInput::Kind::Up, {700, 300}});
  // Each finger keeps its own pressed element: lifting the first one completes a click on Left
  // while Right stays pressed.
  EXPECT_EQ(log, (Log{"down:Left", "down:Right", "up:Left", "click:Left", "up:Right", "click:Right"}));
}

TEST_F(EventSystemTest, PointerOverQueryFollowsTheMouse) {
  // Covers 0 to 100 on both axes, so (50, 50) is over it and (150, 50) is not. It has no handler,
  // as the query asks only what is hit.
  Add("Panel", {0, 0}, {50, 50}, {100, 100});
  EXPECT_FALSE(events->IsPointerOverGameObject()) << "the mouse has not been seen yet";
  events->Feed({kMousePointerId, PointerInput::Kind::Move, {50, 50}});
  EXPECT_TRUE(events->IsPointerOverGameObject());
  events->Feed({kMousePointerId, PointerInput::Kind::Move, {150, 50}});
  EXPECT_FALSE(events->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, ButtonRaisesClicksAndTintsWhilePressed) {
  Image* img = Add("Button", {0.5f, 0.5f}, {0, 0}, {200, 80});
  Button* button = img->object().AddComponent<Button>();
  button->PressedColor = {0.5f, 0.5f, 0.5f, 1};
  int clicks = 0;
  std::vector<int> order;
  button->OnClick().AddListener([&] {
    ++clicks;
    order.push_back(1);
  });
  // The returned id is what RemoveListener needs later to take out this listener alone.
  const int second = button->OnClick().AddListener([&] { order.push_back(2); });

  events->Feed({kMousePointerId, PointerInput::Kind::Down, {400, 300}});
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(img->DrawColor(), Color(0.5f, 0.5f, 0.5f, 1));
  // The tint is multiplied into the image's own colour at draw time and does not replace it. Red
  // under a tint of 0.5 draws as (0.5, 0, 0), and the release brings back full red instead of the
  // colour from before the press.
  img->SetColor({1, 0, 0, 1});  // game code recolouring a pressed button
  EXPECT_EQ(img->DrawColor(), Color(0.5f, 0, 0, 1));
  events->Feed({kMousePointerId, PointerInput::Kind::Up, {400, 300}});
  EXPECT_EQ(img->DrawColor(), Color(1, 0, 0, 1));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));

  button->OnClick().RemoveListener(second);
  button->SetInteractable(false);
  Click({400, 300});
  EXPECT_EQ(clicks, 1) << "a disabled button does not click";
  EXPECT_EQ(img->Tint(), button->DisabledColor);
  button->SetInteractable(true);
  Click({400, 300});
  EXPECT_EQ(clicks, 2);
  // The last click adds only a 1, because the second listener was removed; the click on the
  // disabled button added nothing.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
}

TEST_F(EventSystemTest, ClickHandlerMayDestroyOrDeactivateItsElement) {
  Image* img = Add("Once", {0.5f, 0.5f}, {0, 0}, {200, 80});
  Button* button = img->object().AddComponent<Button>();
  int clicks = 0;
  button->OnClick().AddListener([&] {
    ++clicks;
    // Runs while the click is still being delivered, so the event system must cope with its target
    // going inactive in the middle of a dispatch.
    img->object().SetActive(false);
  });
  Click({400, 300});
  // Lands where the button used to be and must find nothing, or the counter would reach 2.
  Click({400, 300});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(events->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, ReadsMouseAndTouchscreenDevicesEachFrame) {
  Image* img = Add("Pad", {0.5f, 0.5f}, {0, 0}, {200, 200});
  Record(img->object());
  events->ReadDevices = true;
  // Adds an input system only if none is current, and without SDL, so that input comes solely from
  // the events queued below.
  if (!InputSystem::Current()) {
    InputSystemOptions options;
    options.useSdl = false;
    engine->AddSubsystem<InputSystem>(*engine, options);
  }
  InputContext* input = &InputSystem::Current()->context();
  // The downcast is unchecked and relies on PrimaryDevice returning a device of the kind asked
  // for.
  auto& mouse = static_cast<Mouse&>(input->PrimaryDevice(DeviceKind::Mouse));
  auto& screen = static_cast<Touchscreen&>(input->PrimaryDevice(DeviceKind::Touchscreen));

  // Mouse: press in one frame, release in the next.
  input->QueueEvent([&] {
    input->MoveMouse(mouse, {400, 300}, {0, 0});
    input->Write(*mouse.TryGetControl("leftButton"), 1);
  });
  // The log is checked after each frame, which shows that the press arrives in its own frame and
  // does not wait for the release.
  engine->RunFrame(0.02f);
  EXPECT_EQ(log, (Log{"down:Pad"}));
  input->QueueEvent([&] { input->Write(*mouse.TryGetControl("leftButton"), 0); });
  engine->RunFrame(0.02f);
  EXPECT_EQ(log, (Log{"down:Pad", "up:Pad", "click:Pad"}));

  // A finger that taps the pad. A second event system (a scene loaded beside this one) must
  // not deliver the tap twice.
  log.clear();
  CreateObject("EventSystem (2)")->AddComponent<EventSystem>();
  // The point (420, 310) lies inside the pad, which spans 300 to 500 by 200 to 400. Began and
  // Ended carry the same touch id, 7, which ties them into one tap.
  input->QueueEvent([&] { input->TouchEvent(screen, 7, TouchPhase::Began, {420, 310}); });
  engine->RunFrame(0.02f);
  input->QueueEvent([&] { input->TouchEvent(screen, 7, TouchPhase::Ended, {420, 310}); });
  engine->RunFrame(0.02f);
  EXPECT_EQ(log, (Log{"down:Pad", "up:Pad", "click:Pad"}));
}

}  // namespace
}  // namespace wf::test
