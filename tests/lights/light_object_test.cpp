/*
 * Builds lamps with LampFixture, switches them and checks what shows in three places: the glass
 * material slot, the emission colour in the renderer's property block and whether the light child
 * is active. Hard lamps swap the glass at once, while soft ones fade under a task whose id sits in
 * SoftSwitchTask and goes back to zero at the end. The usual order is to build the lamp, prepare a
 * soft one with TryInitSoftSwitch, run a frame and then switch. A broken lamp still records the
 * commands it gets but shows none of them.
 */
#include "lights/light_object.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "light_test_fixture.h"
#include "lights/light_shards.h"
#include "platform/scene/template.h"

namespace wf::test {
namespace {

class LightObjectTest : public LampFixture {};

TEST_F(LightObjectTest, HardSwitchSwapsTheGlassSlotAndFollowsWithTheLight) {
  LightObject* lamp = MakeLamp("Head", {});
  Frames(1);
  EXPECT_FALSE(lamp->LightIsOn());
  EXPECT_EQ(GlassSlot(lamp)->Name(), "glass (Instance)") << "the renderer's own copy of its glass";
  EXPECT_FALSE(LightShines(lamp));

  lamp->Switch(true, false);
  EXPECT_TRUE(lamp->LightIsOn());
  // The slot holds the very lit material, so pointers are compared; the unlit glass is a run-time
  // copy and can be told just by its name.
  EXPECT_EQ(GlassSlot(lamp), litMat.get());
  EXPECT_TRUE(LightShines(lamp));

  lamp->Switch(false, false);
  EXPECT_EQ(GlassSlot(lamp)->Name(), "glass (Instance)");
  EXPECT_FALSE(LightShines(lamp));

  lamp->Switch();  // forced toggle
  EXPECT_TRUE(lamp->LightIsOn());
  EXPECT_EQ(GlassSlot(lamp), litMat.get());
}

TEST_F(LightObjectTest, EnableOnStartLightsTheLampBeforeTheFirstFrameShows) {
  LightObject* hard = MakeLamp("Hard", {.enableOnStart = true});
  LightObject* soft = MakeLamp("Soft", {.soft = true, .enableOnStart = true});
  // Prepared before the first frame, because a soft lamp without preparation gets no emission
  // colour at all.
  soft->TryInitSoftSwitch();
  Frames(1);
  EXPECT_TRUE(hard->LightIsOn());
  EXPECT_EQ(GlassSlot(hard), litMat.get());
  EXPECT_TRUE(LightShines(hard));
  // Alpha is scaled too, hence four 2s. The lit material's own emission is 3, so a 2 proves the
  // colour comes from the lamp.
  EXPECT_EQ(Emission(soft), Color(2, 2, 2, 2)) << "full colour at once, white x Intensity";
  EXPECT_EQ(GlassSlot(soft), litMat.get());
  EXPECT_EQ(soft->SoftSwitchTask, 0u);
}

// Frames until the fade writes its end colour, at several frame rates.
TEST_F(LightObjectTest, SoftFadesLastAboutOneOverTheirSpeedWhateverTheFrameRate) {
  struct Case {
    bool on;
    float dt;
    float seconds;
  };
  // A fade lasts one over its speed: 0.1 s on, 0.5 s off at speed 2. At 1/144 s a frame the off
  // fade takes about 72 frames.
  const Case cases[] = {{true, 1 / 30.0f, 0.1f},  {true, 1 / 60.0f, 0.1f},  {true, 1 / 144.0f, 0.1f},
                        {false, 1 / 30.0f, 0.5f}, {false, 1 / 60.0f, 0.5f}, {false, 1 / 144.0f, 0.5f}};
  int n = 0;
  for (const Case& c : cases) {
    // The lamp starts in the opposite state, since switching to the state it already has starts no
    // fade.
    LightObject* lamp = MakeLamp("Soft" + std::to_string(n++), {.soft = true, .enableOnStart = !c.on});
    lamp->TryInitSoftSwitch();
    Frames(1, c.dt);
    const Color target = c.on ? Color(2, 2, 2, 2) : Color(0, 0, 0, 1);
    lamp->Switch(c.on, false);
    // No frame has run since Switch, so the start colour must be written inside the call itself.
    EXPECT_EQ(Emission(lamp), c.on ? Color(0, 0, 0, 1) : Color(2, 2, 2, 2))
        << "the first step shows the start colour";
    int frames = 0;
    // The cap stops a fade that never ends from hanging the test.
    while (lamp->SoftSwitchTask != 0 && frames < 1000) {
      engine->RunFrame(c.dt);
      ++frames;
      if (lamp->SoftSwitchTask != 0) {
        const Color e = Emission(lamp);
        EXPECT_GT(e.r, 0.0f);
        EXPECT_LT(e.r, 2.0f) << "in between while fading";
      }
    }
    EXPECT_EQ(Emission(lamp), target);
    // Frames are whole, so one frame of slack is allowed: at 1/30 s the on fade may take 2, 3 or 4
    // frames.
    EXPECT_NEAR(frames * c.dt, c.seconds, c.dt + 1e-4f) << "on " << c.on << " at dt " << c.dt;
  }
}

TEST_F(LightObjectTest, SwitchingToTheSameStateDoesNotRestartTheFade) {
  LightObject* lamp = MakeLamp("Soft", {.soft = true});
  lamp->TryInitSoftSwitch();
  Frames(1, 1 / 60.0f);
  lamp->Switch(true, false);
  Frames(3, 1 / 60.0f);
  const Color mid = Emission(lamp);
  const TaskId task = lamp->SoftSwitchTask;
  // A restarted fade would write its start colour at once, so the colour check below would catch
  // it without running a frame.
  lamp->Switch(true, false);
  EXPECT_EQ(lamp->SoftSwitchTask, task);
  EXPECT_EQ(Emission(lamp), mid);
  Frames(1, 1 / 60.0f);
  EXPECT_GT(Emission(lamp).r, mid.r) << "the same fade goes on";
}

TEST_F(LightObjectTest, SwitchingOffMidFadeStartsFromTheFullLitColour) {
  LightObject* lamp = MakeLamp("Soft", {.soft = true});
  lamp->TryInitSoftSwitch();
  Frames(1, 1 / 60.0f);
  lamp->Switch(true, false);
  Frames(2, 1 / 60.0f);
  // Two of about six frames have run, so red is under half of its full 2 and the jump to full
  // colour below can be seen.
  ASSERT_LT(Emission(lamp).r, 1.0f);
  lamp->Switch(false, false);
  EXPECT_EQ(Emission(lamp), Color(2, 2, 2, 2));
  Frames(1, 1 / 60.0f);
  EXPECT_NEAR(Emission(lamp).r, 2.0f - 2.0f * (2.0f / 60.0f), 1e-4f) << "off speed 2 per second";
}

TEST_F(LightObjectTest, SoftLampWithoutPreparationOrRendererKeepsItsColourButTheLightFollows) {
  LightObject* unprepared = MakeLamp("Soft", {.soft = true});
  Frames(1);
  unprepared->Switch(true, false);
  Frames(3);
  EXPECT_FALSE(RendererOf(unprepared)->PropertyBlock().HasColor(prop::kEmissionColor));
  EXPECT_EQ(unprepared->SoftSwitchTask, 0u);
  EXPECT_TRUE(LightShines(unprepared));

  // This object has neither a renderer nor a light, so preparing and switching must cope with both
  // missing.
  Object* bare = CreateObject("Bare");
  auto* lamp = bare->AddComponent<LightObject>();
  lamp->IsSoftSwitch = true;
  lamp->TryInitSoftSwitch();
  Frames(1);
  lamp->Switch(true, false);
  EXPECT_TRUE(lamp->LightIsOn());
  EXPECT_EQ(lamp->SoftSwitchTask, 0u);
}

TEST_F(LightObjectTest, AnimatorHearsLightIsOnAndIsBroken) {
  LightObject* lamp = MakeLamp("Popup", {.withAnimator = true});
  Animator* anim = lamp->object().GetComponent<Animator>();
  Frames(1);
  EXPECT_FALSE(anim->GetBool("LightIsOn"));
  lamp->Switch(true, false);
  EXPECT_TRUE(anim->GetBool("LightIsOn"));
  EXPECT_FALSE(anim->GetBool("IsBroken"));
  lamp->Kill();
  EXPECT_TRUE(anim->GetBool("IsBroken"));
  lamp->Switch(false, false);
  EXPECT_TRUE(anim->GetBool("LightIsOn")) << "a broken lamp no longer drives LightIsOn";
}

// A broken lamp shows its broken glass and stays dark, whatever it is told afterwards; its
// switched state still follows the commands.
TEST_F(LightObjectTest, BrokenLampStaysDarkWhateverIsCommanded) {
  for (bool soft : {false, true}) {
    SCOPED_TRACE(soft ? "soft" : "hard");
    LightObject* lamp = MakeLamp(soft ? "Soft" : "Hard", {.soft = soft, .enableOnStart = true});
    lamp->TryInitSoftSwitch();
    Frames(1);
    ASSERT_TRUE(LightShines(lamp));
    if (soft) {
      // The lamp is already lit, so it has to go off first; a plain switch on would leave no fade
      // running.
      lamp->Switch(false, false);
      lamp->Switch(true, false);  // a fade is running when the lamp breaks
      ASSERT_NE(lamp->SoftSwitchTask, 0u);
    }
    lamp->SetDamage(500);
    EXPECT_TRUE(lamp->IsDead());
    EXPECT_FALSE(LightShines(lamp));
    EXPECT_EQ(GlassSlot(lamp), brokenMat.get());
    EXPECT_FALSE(RendererOf(lamp)->PropertyBlock().HasColor(prop::kEmissionColor))
        << "no glow left on the glass";

    for (bool value : {false, true, false, true}) {
      lamp->Switch(value, false);
      Frames(30);
      EXPECT_EQ(lamp->LightIsOn(), value);
      EXPECT_FALSE(LightShines(lamp));
      EXPECT_EQ(GlassSlot(lamp), brokenMat.get());
      EXPECT_FALSE(RendererOf(lamp)->PropertyBlock().HasColor(prop::kEmissionColor));
    }
  }
}

TEST_F(LightObjectTest, ShardsLookupPairsEachLampKindWithItsEffect) {
  EditorHelperSettings s;
  // Each call makes a separate template, so comparing pointers tells which field the lookup
  // returned.
  auto make = [] { return std::make_shared<Template>(); };
  s.MainFrontLightShards = make();
  s.TurnSignalShards = make();
  s.BrakeShards = make();
  s.ReverseShards = make();
  s.GlassShards = make();
  struct Case {
    CarLightType type;
    AssetRef<Template> expected;
  };
  // Both turn signals share one effect, and the value 7, which is none of the kinds listed here,
  // falls back to the main front shards.
  const Case cases[] = {
      {CarLightType::Main, s.MainFrontLightShards}, {CarLightType::Brake, s.BrakeShards},
      {CarLightType::TurnLeft, s.TurnSignalShards}, {CarLightType::TurnRight, s.TurnSignalShards},
      {CarLightType::Reverse, s.ReverseShards},     {static_cast<CarLightType>(7), s.MainFrontLightShards}};
  for (const Case& c : cases) EXPECT_EQ(GetShardsForLight(s, c.type), c.expected) << static_cast<int>(c.type);
}

}  // namespace
}  // namespace wf::test
