// The showroom's level list: each button names the level it loads for the vehicle on display
// and shows the level's picture from the folder of pictures; a level without a picture shows
// none. And the picture itself is drawn from the level's meshes, lit as the level is played.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "frontend/frontend_fixture.h"
#include "frontend/level_picture.h"
#include "frontend/viewer.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/math/quat.h"
#include "platform/render/environment.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/render/texture_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/graphic.h"

namespace wf::test {
namespace {

class LevelListTest : public FrontendTest {};

TEST_F(LevelListTest, ButtonsNameTheirLevelsAndShowTheirPictures) {
  TempDir pictures;
  // A picture for the city only.
  ASSERT_TRUE(SavePng(LevelPictureFile(pictures.Path(), "city"), 4, 2, std::vector<uint8_t>(4 * 2 * 4, 200)));
  Viewer::SetLevelPictureFolder(*engine, pictures.Path());
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  Frames(2);
  Viewer* showroom = Find("Showroom")->GetComponent<Viewer>();
  ASSERT_NE(showroom, nullptr);
  struct Row {
    int vehicle;
    const char* captions[5];
    int cityButton;  // 1..5
  } const rows[] = {
      {0, {"Test Track", "Night Track", "City", "Arena", "Farm"}, 3},
      {1, {"City", "Arena", "City", "Arena", "Farm"}, 1},  // the truck's own table row
  };
  for (const Row& r : rows) {
    while (showroom->activeObjectIdx != r.vehicle) Click("Canvas/Next");
    if (Find("Canvas/Levels")->ActiveSelf()) Click("Canvas/Start");  // closed, then opened afresh
    Click("Canvas/Start");
    Frames(1);
    ASSERT_TRUE(Find("Canvas/Levels")->ActiveSelf());
    for (int b = 1; b <= 5; ++b) {
      const std::string button = "Canvas/Levels/Level" + std::to_string(b);
      EXPECT_EQ(Find(button + "/Caption")->GetComponent<Text>()->GetText(), r.captions[b - 1])
          << "vehicle " << r.vehicle << ", button " << b;
      Object* picture = Find(button + "/Picture");
      ASSERT_NE(picture, nullptr);
      const bool city = std::string(r.captions[b - 1]) == "City";
      EXPECT_EQ(picture->ActiveSelf(), city) << "vehicle " << r.vehicle << ", button " << b;
      if (city) {
        const auto& sprite = picture->GetComponent<Image>()->Sprite();
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->Width(), 4);
        EXPECT_EQ(sprite->Height(), 2);
      }
    }
  }
}

// A red box on a wide green ground under the sun, drawn from above at a slant: the picture
// frames the box, red in its middle and green ground round it.
TEST_F(LevelListTest, PictureIsDrawnFromTheLevelsMeshesInTheirColours) {
  auto add = [&](std::shared_ptr<Mesh> mesh, const Vec3& at, const Color& c) {
    Object* o = CreateObject("Mesh");
    o->transform().SetPosition(at);
    o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    auto m = std::make_shared<Material>();
    m->color = c;
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
  };
  add(meshgen::Plane({200, 200}), {}, Color(0.1f, 0.8f, 0.1f));
  add(meshgen::Box({8, 2, 8}), {0, 1, 0}, Color(0.9f, 0.1f, 0.1f));
  Object* sun = CreateObject("Sun");
  sun->transform().SetRotation(Quat::Euler(50, -30, 0));
  sun->AddComponent<Light>()->type = LightType::Directional;
  Frames(1);
  constexpr int kW = 64, kH = 36;
  const std::vector<uint8_t> px = RenderLevelPicture(*engine, kW, kH);
  ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH * 4));
  auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * kW + x) * 4]; };
  const uint8_t* centre = at(kW / 2, kH / 2);
  EXPECT_GT(centre[0], centre[1] + 80) << "the box is red";
  const uint8_t* edge = at(1, 1);
  EXPECT_GT(edge[1], edge[0] + 60) << "the ground around is green";
}

// The same ground with a lamp on it, by day and by night (each with its own sun and sky, as
// the day and night levels have): the night picture is dark, with the lamp glowing in it;
// the day picture is bright.
TEST_F(LevelListTest, NightLevelIsDrawnAtNightWithItsLampsGlowing) {
  struct Mean {
    float ground = 0, lamp = 0;
  };
  auto draw = [&](const char* preset, float sunIntensity, bool glowing = true) {
    Object* ground = CreateObject("Ground");
    ground->AddComponent<MeshFilter>()->SetSharedMesh(meshgen::Plane({200, 200}));
    auto grey = std::make_shared<Material>();
    grey->color = Color(0.6f, 0.6f, 0.6f);
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(grey);
    Object* lamp = CreateObject("Lamp");
    lamp->transform().SetPosition({0, 1, 0});
    lamp->AddComponent<MeshFilter>()->SetSharedMesh(meshgen::Box({8, 2, 8}));
    auto glow = std::make_shared<Material>();
    glow->color = Color(1, 0.9f, 0.7f);
    if (glowing) {
      glow->emissionColor = Color(3.0f, 2.5f, 1.6f);
      glow->unlit = true;
    }
    lamp->AddComponent<MeshRenderer>()->SetSharedMaterial(glow);
    Object* sky = CreateObject("Environment");
    auto* env = sky->AddComponent<Environment>();
    env->preset = preset;
    env->settings = EnvironmentPreset(preset);
    Object* sun = CreateObject("Sun");
    sun->transform().SetRotation(Quat::Euler(48, -35, 0));
    auto* light = sun->AddComponent<Light>();
    light->type = LightType::Directional;
    light->intensity = sunIntensity;
    Frames(1);
    constexpr int kW = 64, kH = 36;
    const std::vector<uint8_t> px = RenderLevelPicture(*engine, kW, kH);
    auto grey8 = [&](int x, int y) {
      const uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
      return (p[0] + p[1] + p[2]) / 3.0f;
    };
    Mean m{grey8(2, kH - 2), grey8(kW / 2, kH / 2)};
    for (Object* o : {ground, lamp, sky, sun}) Destroy(o);
    Frames(1);
    return m;
  };
  const Mean day = draw("day", 1.25f);
  const Mean night = draw("night", 0.12f);
  std::printf("day: ground %.0f, lamp %.0f; night: ground %.0f, lamp %.0f\n", day.ground, day.lamp,
              night.ground, night.lamp);
  EXPECT_GT(day.ground, 120.0f) << "daylight";
  EXPECT_LT(night.ground, day.ground / 3) << "the night ground is dark";
  EXPECT_GT(night.lamp, 200.0f) << "the lamp glows at night";

  // A night level without a lamp of its own (lit by the cars' lamps when played) would be
  // near black: its picture is lifted until its layout shows, still darker than by day.
  const Mean unlit = draw("night", 0.05f, false);
  const Mean sunlit = draw("day", 1.25f, false);
  std::printf("without a lamp: night %.0f / %.0f, day %.0f / %.0f\n", unlit.ground, unlit.lamp, sunlit.ground,
              sunlit.lamp);
  EXPECT_GT(unlit.lamp, 56.0f) << "the building shows";
  EXPECT_LT(unlit.lamp, sunlit.lamp * 0.8f) << "and it is still night";
}

}  // namespace
}  // namespace wf::test
