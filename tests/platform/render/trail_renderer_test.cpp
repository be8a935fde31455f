// Trails record where their object went (skid marks, light streaks): spacing of the points,
// their expiry, emitting on and off, and the ribbon laid flat on the ground or turned to the
// viewer.
#include "platform/render/trail_renderer.h"

#include <cmath>

#include "platform/render/effects_draw.h"
#include "platform/render/render_backend.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "support/test_engine.h"

namespace wf::test {
namespace {

class Trails : public EngineTest {
 protected:
  TrailRenderer* MakeTrail(const Vec3& pos = {}) {
    Object* o = CreateObject("Trail");
    o->transform().SetPosition(pos);
    TrailRenderer* t = o->AddComponent<TrailRenderer>();
    t->time = 100;
    return t;
  }
  /// Moves the trail's object by `step` and runs a frame of dt, `n` times.
  void Drive(TrailRenderer& t, const Vec3& step, int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) {
      t.transform().SetPosition(t.transform().Position() + step);
      Frames(1, dt);
    }
  }
  float Now() const { return engine->GetTime().Now(); }

  /// The ribbon's triangles as the renderer would draw them for a viewer at `eye`.
  ViewData Ribbons(const Vec3& eye, uint32_t cullingMask = 0xffffffffu) {
    FrameData frame;
    ViewData view;
    view.position = eye;
    view.cullingMask = cullingMask;
    BuildEffectSprites(*engine, frame, view);
    return view;
  }
};

TEST_F(Trails, PointsAreAddedOnceTheObjectMovedTheMinimumDistance) {
  struct Case {
    float minDistance;
    Vec3 step;
    int frames;
    int expected;
  };
  const Case cases[] = {
      {0.5f, {0.2f, 0, 0}, 6, 3},     // 0, 0.6, 1.2
      {0.1f, {0.2f, 0, 0}, 5, 6},     // every frame
      {0.5f, {0, 0, 0}, 20, 1},       // standing still: only the first point
      {1.0f, {0.3f, 0, 0.4f}, 8, 5},  // 0.5 m a frame diagonally: every second frame
  };
  for (const Case& c : cases) {
    TrailRenderer* t = MakeTrail({0, 0, 0});
    t->minVertexDistance = c.minDistance;
    Frames(1);  // the first point, where it starts
    Drive(*t, c.step, c.frames);
    EXPECT_EQ(t->PositionCount(), c.expected) << "min " << c.minDistance << ", " << c.frames << " frames";
    for (int i = 1; i < t->PositionCount(); ++i)
      EXPECT_GE(Vec3::Distance(t->GetPosition(i), t->GetPosition(i - 1)), c.minDistance - 1e-5f);
    t->object().SetActive(false);
  }
}

TEST_F(Trails, PointsExpireAfterTheirTime) {
  TrailRenderer* t = MakeTrail();
  t->time = 0.5f;
  t->minVertexDistance = 0.1f;
  Frames(1, 0.1f);
  Drive(*t, {1, 0, 0}, 20, 0.1f);
  // Half a second of points at ten frames a second.
  EXPECT_GE(t->PositionCount(), 4);
  EXPECT_LE(t->PositionCount(), 6);
  for (const auto& p : t->Points()) EXPECT_LT(Now() - p.born, 0.5f);
  // The newest point is where the object is, the oldest is about half a second back.
  EXPECT_NEAR(t->GetPosition(t->PositionCount() - 1).x, 20, 1e-4f);
  EXPECT_GE(t->GetPosition(0).x, 15);
  // Standing still, the old points go; the trail keeps only where it stands.
  Frames(10, 0.1f);
  ASSERT_LE(t->PositionCount(), 1);
  if (t->PositionCount() == 1) {
    EXPECT_NEAR(t->GetPosition(0).x, 20, 1e-4f);
  }
}

TEST_F(Trails, NotEmittingAddsNothingWhileOldPointsFade) {
  TrailRenderer* t = MakeTrail();
  t->time = 1.0f;
  Frames(1);
  Drive(*t, {0.5f, 0, 0}, 10);
  const int n = t->PositionCount();
  ASSERT_EQ(n, 11);
  t->emitting = false;
  Drive(*t, {0.5f, 0, 0}, 10);
  EXPECT_EQ(t->PositionCount(), n);
  EXPECT_NEAR(t->GetPosition(n - 1).x, 5, 1e-4f);  // still ends where emitting stopped
  Drive(*t, {0.5f, 0, 0}, 50);
  EXPECT_EQ(t->PositionCount(), 0);
  // Emitting again starts from where the object is now.
  t->emitting = true;
  Frames(1);
  ASSERT_EQ(t->PositionCount(), 1);
  EXPECT_NEAR(t->GetPosition(0).x, t->transform().Position().x, 1e-5f);
}

TEST_F(Trails, ClearDropsEveryPointAndTheNextFrameStartsAfresh) {
  TrailRenderer* t = MakeTrail();
  Frames(1);
  Drive(*t, {1, 0, 0}, 5);
  ASSERT_EQ(t->PositionCount(), 6);
  t->Clear();
  EXPECT_EQ(t->PositionCount(), 0);
  t->transform().SetPosition({-30, 0, 4});
  Frames(1);
  ASSERT_EQ(t->PositionCount(), 1);
  EXPECT_NEAR(Vec3::Distance(t->GetPosition(0), {-30, 0, 4}), 0, 1e-5f);
}

TEST_F(Trails, GroundTrailsLieFlatAndViewTrailsFaceTheViewer) {
  // A trail along +x on the ground; the viewer stands level with it, off to the side (-z).
  TrailRenderer* t = MakeTrail({0, 0, 0});
  t->startWidth = t->endWidth = 0.4f;
  t->minVertexDistance = 0.1f;
  Frames(1);
  Drive(*t, {1, 0, 0}, 4);
  ASSERT_EQ(t->PositionCount(), 5);
  const Vec3 eye{2, 0, -10};
  struct Case {
    TrailAlignment alignment;
    Vec3 across;
    float liftY;
  };
  const Case cases[] = {
      {TrailAlignment::Ground, {0, 0, 1}, 0.01f},  // sideways along the ground, a hair above it
      {TrailAlignment::View, {0, 1, 0}, 0.0f},     // turned up to face the viewer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    t->alignment = c.alignment;
    const ViewData v = Ribbons(eye);
    ASSERT_EQ(v.batches.size(), 1u);
    EXPECT_EQ(v.batches[0].shape, SpriteShape::Ribbon);
    ASSERT_EQ(v.sprites.size(), 4u * 6u);  // one quad between each pair of points
    for (int k = 0; k < 4; ++k) {
      const Vec3 a0 = v.sprites[k * 6 + 0].position, a1 = v.sprites[k * 6 + 5].position;
      const Vec3 mid = (a0 + a1) * 0.5f, half = (a1 - a0) * 0.5f;
      EXPECT_NEAR(mid.x, t->GetPosition(k).x, 1e-4f);
      EXPECT_NEAR(mid.y, c.liftY, 1e-4f);
      EXPECT_NEAR(mid.z, 0, 1e-4f);
      EXPECT_NEAR(half.Magnitude(), 0.2f, 1e-4f);
      // Across the direction of travel, along the expected axis.
      EXPECT_GT(std::fabs(Vec3::Dot(half.Normalized(), c.across)), 0.95f) << "segment " << k;
    }
  }
  // A viewer that does not see the trail's layer gets no ribbon.
  t->object().SetLayer(6);
  EXPECT_TRUE(Ribbons(eye, ~(1u << 6)).sprites.empty());
}

TEST_F(Trails, WidthAndColourGoFromStartToEndWithAge) {
  TrailRenderer* t = MakeTrail();
  t->time = 2.0f;
  t->startWidth = 1.0f;
  t->endWidth = 0.2f;
  t->startColor = {1, 1, 1, 1};
  t->endColor = {1, 1, 1, 0};
  Frames(1, 0.5f);
  Drive(*t, {1, 0, 0}, 3, 0.5f);
  ASSERT_EQ(t->PositionCount(), 4);
  const ViewData v = Ribbons({0, 10, 0});
  ASSERT_EQ(v.sprites.size(), 3u * 6u);
  for (int k = 0; k < 3; ++k) {
    const float age = std::min(1.0f, (Now() - t->Points()[k].born) / t->time);
    const SpriteVertex& a0 = v.sprites[k * 6 + 0];
    const SpriteVertex& a1 = v.sprites[k * 6 + 5];
    EXPECT_NEAR(Vec3::Distance(a0.position, a1.position), 1.0f + (0.2f - 1.0f) * age, 1e-4f) << k;
    EXPECT_NEAR(a0.color.a, 1.0f - age, 1e-4f) << k;
  }
  // The newest point is full width and colour.
  const SpriteVertex& b0 = v.sprites[2 * 6 + 1];
  const SpriteVertex& b1 = v.sprites[2 * 6 + 2];
  EXPECT_NEAR(Vec3::Distance(b0.position, b1.position), 1.0f, 1e-4f);
  EXPECT_NEAR(b0.color.a, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace wf::test
