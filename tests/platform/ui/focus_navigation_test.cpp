// Playing the interface without a pointer: the focus moves between buttons with the arrow
// keys, a gamepad's d-pad and stick, confirm clicks, back bubbles up to a page.
#include "platform/ui/focus_navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input_system.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_fixture.h"

namespace wf::test {
namespace {

TEST(PickInDirection, MovesToTheNearestElementThatWayAndPrefersItsRowOrColumn) {
  // A 3 x 3 grid of 100-unit cells 150 apart; index = row * 3 + column, row 0 at the top.
  std::vector<Rect> grid;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) grid.push_back({col * 150.0f, (2 - row) * 150.0f, 100, 100});
  struct Case {
    int from;
    MoveDirection dir;
    int expected;
  };
  const Case cases[] = {
      {4, MoveDirection::Up, 1},     {4, MoveDirection::Down, 7}, {4, MoveDirection::Left, 3},
      {4, MoveDirection::Right, 5},  {0, MoveDirection::Up, -1},  {0, MoveDirection::Left, -1},
      {8, MoveDirection::Right, -1}, {6, MoveDirection::Up, 3},   {2, MoveDirection::Down, 5}};
  for (const Case& c : cases) {
    std::vector<Rect> others;
    std::vector<int> index;
    for (int i = 0; i < 9; ++i)
      if (i != c.from) {
        others.push_back(grid[i]);
        index.push_back(i);
      }
    const int got = PickInDirection(grid[c.from], others, c.dir);
    EXPECT_EQ(got < 0 ? -1 : index[got], c.expected) << "from " << c.from << " direction " << int(c.dir);
  }

  // The showroom's arrows: from the right arrow, left goes to the left arrow on the same row,
  // not to a nearer button well below it.
  const Rect rightArrow{1180, 330, 96, 96};
  const std::vector<Rect> candidates = {{1020, 30, 340, 96}, {40, 330, 96, 96}};
  EXPECT_EQ(PickInDirection(rightArrow, candidates, MoveDirection::Left), 1);
  // With nothing in the cone, the nearest element that way still takes the focus.
  EXPECT_EQ(PickInDirection(rightArrow, {{1020, 30, 340, 96}}, MoveDirection::Left), 0);
}

TEST(NavigationRepeat, ATapMovesOnceAndAHeldDirectionRepeatsAfterADelay) {
  NavigationRepeat r;
  std::vector<double> moves;
  for (int i = 0; i <= 100; ++i) {  // held for one second in 10 ms frames
    const double now = i * 0.01;
    if (r.Update(true, MoveDirection::Down, now)) moves.push_back(now);
  }
  ASSERT_GE(moves.size(), 4u);
  EXPECT_DOUBLE_EQ(moves[0], 0.0);
  EXPECT_NEAR(moves[1], NavigationRepeat::kDelay, 0.011);
  EXPECT_NEAR(moves[2] - moves[1], NavigationRepeat::kRate, 0.011);
  // Another direction, a release, or a fresh tap while the last one still shows: at once.
  EXPECT_TRUE(r.Update(true, MoveDirection::Left, 1.005));
  EXPECT_FALSE(r.Update(true, MoveDirection::Left, 1.01));
  EXPECT_TRUE(r.Update(true, MoveDirection::Left, 1.02, true));
  EXPECT_FALSE(r.Update(false, MoveDirection::Left, 1.03));
  EXPECT_TRUE(r.Update(true, MoveDirection::Left, 1.04));
}

/// Answers back and counts it.
class BackCounter : public Component, public ICancelHandler {
 public:
  int count = 0;
  bool OnCancel() override {
    ++count;
    return true;
  }
};

class FocusTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A page with two rows: [A] [B] above [C] (C not interactable) and [D].
    page = Add("Page", {0.5f, 0.5f}, {0, 0}, {700, 500})->object().AddComponent<BackCounter>();
    a = MakeButton("A", {-150, 100});
    b = MakeButton("B", {150, 100});
    c = MakeButton("C", {-150, -100});
    d = MakeButton("D", {150, -100});
    c->SetInteractable(false);
    outside = MakeButton("Outside", {0, 0}, canvasObject, {0.1f, 0.1f});
    canvas->Relayout();
  }
  Button* MakeButton(const char* name, Vec2 pos, Object* parent = nullptr, Vec2 anchor = {0.5f, 0.5f}) {
    Image* img = Add(name, anchor, pos, {200, 80}, parent ? parent : &page->object());
    Button* button = img->object().AddComponent<Button>();
    button->OnClick().AddListener([this, name] { clicks.push_back(name); });
    return button;
  }
  std::string SelectedName() const { return events->Selected() ? events->Selected()->Name() : "none"; }

  BackCounter* page = nullptr;
  Button *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *outside = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(FocusTest, MovesAmongInteractableButtonsOfTheFocusRootAndConfirmClicks) {
  events->SetFocusRoot(&page->object());
  EXPECT_EQ(SelectedName(), "A") << "the top-left element takes the focus first";
  EXPECT_TRUE(events->HighlightShown());
  events->Navigate(MoveDirection::Right);
  EXPECT_EQ(SelectedName(), "B");
  events->Navigate(MoveDirection::Right);
  EXPECT_EQ(SelectedName(), "B") << "nothing further right: the focus stays";
  events->Navigate(MoveDirection::Down);
  EXPECT_EQ(SelectedName(), "D");
  events->Submit();
  EXPECT_EQ(clicks, (std::vector<std::string>{"D"}));
  events->Navigate(MoveDirection::Left);
  EXPECT_EQ(SelectedName(), "A")
      << "C is not interactable, and the button outside the page (straight that way) is out of reach";
  a->object().SetActive(false);
  EXPECT_EQ(SelectedName(), "none") << "a hidden element loses the focus";
  events->Navigate(MoveDirection::Up);
  EXPECT_EQ(SelectedName(), "B") << "the next move starts over from the top-left element";
}

TEST_F(FocusTest, BackBubblesToThePageAndAPointerPressHidesTheFrame) {
  events->SetFocusRoot(&page->object(), &b->object());
  EXPECT_EQ(SelectedName(), "B");
  events->Cancel();
  EXPECT_EQ(page->count, 1);

  Frames(1);
  Transform* frame = b->object().transform().Find("FocusHighlight");
  ASSERT_NE(frame, nullptr) << "the focus frame is drawn over the selected button";
  EXPECT_TRUE(frame->object().ActiveSelf());
  EXPECT_EQ(b->object().transform().GetChild(b->object().transform().ChildCount() - 1), frame)
      << "drawn last";
  Click(RectOf(outside->object())->ScreenRect().Center());
  Frames(1);
  EXPECT_FALSE(events->HighlightShown());
  EXPECT_FALSE(frame->object().ActiveSelf());
}

TEST_F(FocusTest, KeysAndGamepadsMoveTheFocusOnlyWhereNavigationIsOn) {
  InputSystemOptions options;
  options.useSdl = false;
  InputSystem* input = InputSystem::Current();
  if (!input) input = &engine->AddSubsystem<InputSystem>(*engine, options);
  events->ReadDevices = true;
  events->SendNavigationEvents = false;  // a level: the arrows steer the car
  ASSERT_EQ(input->LoadScriptText(R"([
      {"t": 0.01, "press": "<Keyboard>/downArrow"}, {"t": 0.03, "release": "<Keyboard>/downArrow"},
      {"t": 0.10, "press": "<Gamepad>/dpad/right"}, {"t": 0.12, "release": "<Gamepad>/dpad/right"},
      {"t": 0.20, "set": "<Gamepad>/leftStick/y", "value": -0.9}, {"t": 0.22, "set": "<Gamepad>/leftStick/y", "value": 0},
      {"t": 0.30, "press": "<Gamepad>/buttonSouth"}, {"t": 0.32, "release": "<Gamepad>/buttonSouth"},
      {"t": 0.40, "press": "<Gamepad>/buttonEast"}, {"t": 0.42, "release": "<Gamepad>/buttonEast"}])"),
            "");
  Frames(3);
  EXPECT_EQ(SelectedName(), "none") << "no focus root, navigation off";
  events->SetFocusRoot(&page->object());  // a pause menu opens
  ASSERT_EQ(SelectedName(), "A");
  Frames(3);  // 0.06..0.10: the d-pad
  EXPECT_EQ(SelectedName(), "B");
  Frames(5);  // the stick, down
  EXPECT_EQ(SelectedName(), "D");
  Frames(5);  // the south button confirms
  EXPECT_EQ(clicks, (std::vector<std::string>{"D"}));
  Frames(6);  // the east button goes back
  EXPECT_EQ(page->count, 1);
}

}  // namespace
}  // namespace wf::test
