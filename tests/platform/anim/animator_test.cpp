/*
 * Checks how an Animator picks a state from its bool parameters and blends transforms and a colour
 * towards it. The fixture authors three ordered states on an inactive object and then activates
 * it; the tests set parameters, run frames of fixed length and read back the cover's angle and the
 * glass's property block. Since step and blend times are both known, the expected values follow
 * from counting frames.
 */
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/log/log.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"
#include "support/test_engine.h"

namespace wf::test {
namespace {

// With this step the 0.4 s blend takes 20 frames and the 0.1 s blend takes 5.
constexpr float kFrame = 0.02f;

// A lamp cover that swings open while "LightIsOn" holds, and drops further once "IsBroken"
// is set (which wins: it comes first), with a glow colour on the lamp's renderer.
class AnimatorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = CreateObject("Lamp");
    // Kept inactive while it is built, so that the animator wakes with its parameters and states
    // already filled in.
    root->SetActive(false);
    cover = CreateObject("Cover", root);
    cover->transform().SetLocalPosition({0, 1, 0});
    glass = CreateObject("Glass", root)->AddComponent<MeshRenderer>();
    auto mat = std::make_shared<Material>();
    mat->emissionColor = {0.1f, 0.1f, 0.1f, 1};
    glass->SetSharedMaterial(mat);

    anim = root->AddComponent<Animator>();
    anim->Parameters = {{"LightIsOn", false}, {"IsBroken", false}};
    AnimState broken;
    broken.Name = "Broken";
    broken.When = {{"IsBroken", true}};
    broken.BlendTime = 0.1f;
    // The position is an offset from the cover's rest at y 1, not a replacement, and the angles
    // are in degrees. No colour is given, so in this state the glow returns to the material's own.
    broken.Transforms.push_back({Ref<Object>(cover), {0, -0.5f, 0}, {90, 0, 0}, {1, 1, 1}});
    AnimState up;
    up.Name = "Up";
    up.When = {{"LightIsOn", true}};
    up.BlendTime = 0.4f;
    up.Transforms.push_back({Ref<Object>(cover), {0, 0, 0}, {-40, 0, 0}, {1, 1, 1}});
    up.Colors.push_back({Ref<Renderer>(glass), "_EmissionColor", {2, 2, 2, 1}});
    // Without conditions this state matches whatever the parameters are, so it must stay last or
    // it would hide those after it. It names no targets, which brings everything back to rest.
    AnimState down;
    down.Name = "Down";
    anim->States = {broken, up, down};
    root->SetActive(true);
  }
  float CoverAngleX() const {
    // Euler angles may read back as 0 to 360; this maps them to a signed swing, so 320 becomes
    // -40.
    const Vec3 e = cover->transform().LocalEulerAngles();
    return e.x > 180 ? e.x - 360 : e.x;
  }
  Object* root = nullptr;
  Object* cover = nullptr;
  MeshRenderer* glass = nullptr;
  Animator* anim = nullptr;
};

TEST_F(AnimatorTest, ParametersPickTheFirstMatchingStateAndBlendOverItsTime) {
  // The first frame has to pass before a parameter changes, because values set ahead of it show
  // without a blend.
  Frames(1, kFrame);
  EXPECT_EQ(anim->CurrentStateName(), "Down");
  EXPECT_NEAR(CoverAngleX(), 0.0f, 1e-3f);

  anim->SetBool("LightIsOn", true);
  Frames(1, kFrame);  // enters the state and takes its first step
  EXPECT_EQ(anim->CurrentStateName(), "Up");
  // One step of 0.02 s out of 0.4 s is 0.05.
  EXPECT_NEAR(anim->BlendProgress(), 0.05f, 1e-4f);
  Frames(9, kFrame);  // half of 0.4 s after the change
  EXPECT_NEAR(anim->BlendProgress(), 0.5f, 1e-4f);
  EXPECT_NEAR(CoverAngleX(), -20.0f, 0.5f) << "half way through the swing";
  // Half way between the material's 0.1 and the state's 2 is 1.05.
  EXPECT_NEAR(glass->PropertyBlock().GetColor(prop::kEmissionColor).r, 1.05f, 1e-3f)
      << "the glow is blended from the material's own colour";
  Frames(10, kFrame);
  EXPECT_NEAR(CoverAngleX(), -40.0f, 1e-2f);
  EXPECT_EQ(glass->PropertyBlock().GetColor(prop::kEmissionColor), Color(2, 2, 2, 1));

  // Broken wins over lit, whatever LightIsOn says; the glow goes back to the material's.
  anim->SetBool("IsBroken", true);
  // Five frames are exactly the 0.1 s blend of the broken state; LightIsOn is still true here.
  Frames(5, kFrame);
  EXPECT_EQ(anim->CurrentStateName(), "Broken");
  EXPECT_NEAR(CoverAngleX(), 90.0f, 1e-2f);
  EXPECT_NEAR(cover->transform().LocalPosition().y, 0.5f, 1e-4f) << "rest 1, offset -0.5";
  EXPECT_NEAR(glass->PropertyBlock().GetColor(prop::kEmissionColor).r, 0.1f, 1e-4f);
}

TEST_F(AnimatorTest, InterruptedBlendTurnsBackFromWhereItIs) {
  Frames(1, kFrame);
  anim->SetBool("LightIsOn", true);
  Frames(10, kFrame);  // half way up: -20 degrees
  ASSERT_NEAR(CoverAngleX(), -20.0f, 0.5f);
  anim->SetBool("LightIsOn", false);
  Frames(1, kFrame);
  EXPECT_EQ(anim->CurrentStateName(), "Down");
  // One step is 0.02 / 0.25 = 0.08 of the way back, leaving 0.92 of -20, about -18.4 degrees.
  EXPECT_NEAR(CoverAngleX(), -20.0f * 0.92f, 0.5f) << "one step back from where it was, no jump";
  // Together with the step above this makes 13 frames or 0.26 s, just past the 0.25 s blend.
  Frames(12, kFrame);
  EXPECT_NEAR(CoverAngleX(), 0.0f, 1e-2f) << "back at rest after the state's 0.25 s";
}

TEST_F(AnimatorTest, ParametersSetBeforeTheFirstFrameShowWithoutBlending) {
  anim->SetBool(Animator::StringToHash("LightIsOn"), true);
  Frames(1, kFrame);
  // A blend would have covered only a twentieth of the swing by now, about -2 degrees.
  EXPECT_NEAR(CoverAngleX(), -40.0f, 1e-2f);
  EXPECT_TRUE(anim->GetBool("LightIsOn"));
}

TEST_F(AnimatorTest, AMissingParameterIsOneWarningAndChangesNothing) {
  LogCapture logs;
  Frames(1, kFrame);
  anim->SetBool("LightIsOnn", true);
  anim->SetBool("LightIsOnn", true);
  EXPECT_FALSE(anim->GetBool("LightIsOnn"));
  Frames(3, kFrame);
  // Two writes and one read used the unknown name, yet only one warning is logged.
  EXPECT_EQ(logs.Count(LogLevel::Warning, "no parameter \"LightIsOnn\""), 1);
  EXPECT_EQ(logs.Count(LogLevel::Error, ""), 0);
  EXPECT_EQ(anim->CurrentStateName(), "Down");
  EXPECT_FALSE(anim->HasParameter("LightIsOnn"));
  EXPECT_TRUE(anim->HasParameter("IsBroken"));
}

// No animator is created: an id depends on the name alone, so one computed once serves any
// controller.
TEST(AnimatorIds, SameNameSameIdAcrossControllers) {
  EXPECT_EQ(Animator::StringToHash("LightIsOn"), Animator::StringToHash("LightIsOn"));
  EXPECT_NE(Animator::StringToHash("LightIsOn"), Animator::StringToHash("IsBroken"));
}

}  // namespace
}  // namespace wf::test
