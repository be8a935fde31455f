// The math semantics the game's behaviour depends on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/math/color.h"
#include "platform/math/curve.h"
#include "platform/math/mathf.h"
#include "platform/math/noise.h"
#include "platform/math/quat.h"
#include "platform/math/random.h"
#include "platform/math/vec.h"

namespace wf {
namespace {

// Factors outside 0 to 1 give an endpoint, with no extrapolation: 1.5 between 0 and 10 yields 10,
// not 15.
TEST(MathfTest, InterpolationClampsItsFactor) {
  EXPECT_EQ(mathf::Lerp(0, 10, 1.5f), 10.0f);
  EXPECT_EQ(mathf::Lerp(0, 10, -1.0f), 0.0f);
  EXPECT_EQ(Vec3::Lerp({0, 0, 0}, {2, 4, 6}, 2.0f), (Vec3{2, 4, 6}));
  EXPECT_EQ(Color::Lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), -3.0f), Color(0, 0, 0, 0));
  const Quat a = Quat::Identity(), b = Quat::Euler(0, 90, 0);
  EXPECT_NEAR(Quat::Angle(Quat::Lerp(a, b, 5.0f), b), 0.0f, 1e-3f);
  EXPECT_NEAR(Quat::Angle(Quat::Lerp(a, b, 0.5f), Quat::Euler(0, 45, 0)), 0.0f, 0.05f);
}

TEST(MathfTest, MoveTowardsLandsOnTheTarget) {
  EXPECT_EQ(mathf::MoveTowards(0.0f, 0.3f, 0.5f), 0.3f);
  EXPECT_EQ(mathf::MoveTowards(0.0f, 3.0f, 0.5f), 0.5f);
  EXPECT_EQ(mathf::MoveTowards(0.0f, -3.0f, 0.5f), -0.5f);
  EXPECT_EQ(Vec3::MoveTowards({0, 0, 0}, {0, 0.2f, 0}, 1.0f), (Vec3{0, 0.2f, 0}));
}

TEST(MathfTest, ClampSignAndApproximately) {
  EXPECT_EQ(mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f) << "the lower bound is tested first";
  EXPECT_EQ(mathf::Sign(0.0f), 1.0f);
  // Negative zero compares equal to zero, so a sign taken from the sign bit would fail here.
  EXPECT_EQ(mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(mathf::Sign(-2.0f), -1.0f);
  // The tolerance near 1 lies between about 5e-7 and 1e-5. Near zero a purely relative tolerance
  // would vanish, so the pair below pins an absolute floor between 7 and 9 of the smallest
  // denormals.
  EXPECT_TRUE(mathf::Approximately(1.0f, 1.0000005f));
  EXPECT_FALSE(mathf::Approximately(1.0f, 1.00001f));
  EXPECT_TRUE(mathf::Approximately(0.0f, std::numeric_limits<float>::denorm_min() * 7));
  EXPECT_FALSE(mathf::Approximately(0.0f, std::numeric_limits<float>::denorm_min() * 9));
}

TEST(QuatTest, RotationConventions) {
  // Positive rotation about up turns forward to the right.
  const Vec3 f = Quat::Euler(0, 90, 0) * Vec3::Forward();
  EXPECT_NEAR(f.x, 1.0f, 1e-6f);
  EXPECT_NEAR(f.z, 0.0f, 1e-6f);
  const Vec3 e{30, 40, 50};
  const Vec3 back = Quat::Euler(e).EulerAngles();
  EXPECT_NEAR(back.x, 30, 1e-3f);
  EXPECT_NEAR(back.y, 40, 1e-3f);
  EXPECT_NEAR(back.z, 50, 1e-3f);
  // The direction is not unit length; equal x and z parts put it halfway between forward and
  // right, hence a yaw of 45 degrees.
  const Quat look = Quat::LookRotation({1, 0, 1});
  EXPECT_NEAR(look.EulerAngles().y, 45.0f, 1e-3f);
  EXPECT_NEAR(Quat::Angle(Quat::FromToRotation(Vec3::Up(), Vec3::Right()), Quat::Euler(0, 0, -90)), 0.0f,
              1e-3f);
}

TEST(CurveTest, HermiteBetweenKeysClampedOutside) {
  const Curve c({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}});
  EXPECT_EQ(c.Evaluate(-5), 0.0f);
  EXPECT_EQ(c.Evaluate(5), 0.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(1), 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f) << "smooth step with flat tangents is symmetric";
  // The slope is 2 over a segment 2 long, so tangents must be scaled by the segment's length:
  // without that, the value at 0.5 would be 0.8125 instead of 1.
  const Curve line = Curve::Linear(0, 0, 2, 4);
  EXPECT_FLOAT_EQ(line.Evaluate(0.5f), 1.0f);
  EXPECT_EQ(Curve().Evaluate(1), 0.0f);
  // With slope 4 leaving the first key and entering the second, the Hermite value at 0.25 is
  // 0.5625 + 0.15625 - 0.1875 = 0.53125. Flat tangents would give 0.15625 and fail.
  const Curve steep({{0, 0, 0, 4}, {1, 1, 4, 0}});
  EXPECT_GT(steep.Evaluate(0.25f), 0.25f) << "out tangent shapes the segment";
}

TEST(RandomTest, RangesAndDeterminism) {
  Random a(42), b(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.NextU32(), b.NextU32());
  Random r(7);
  bool sawLow = false;
  for (int i = 0; i < 20000; ++i) {
    const int v = r.Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3) << "the upper bound is excluded";
    sawLow = sawLow || v == 0;
    const float f = r.Value();
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow);
  // An empty range returns its bound; a plain remainder by the width would divide by zero.
  EXPECT_EQ(r.Range(5, 5), 5);
}

TEST(NoiseTest, PerlinIsSmoothAndInRange) {
  float prev = PerlinNoise(0.0f, 0.3f);
  EXPECT_NEAR(PerlinNoise(3.0f, 4.0f), 0.5f, 1e-6f) << "lattice points sit at the middle";
  // Steps of 0.01 carry x from 0 to 9.99 across several lattice lines, where a badly joined cell
  // would show as a jump.
  for (int i = 1; i < 1000; ++i) {
    const float v = PerlinNoise(i * 0.01f, 0.3f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    EXPECT_LT(std::fabs(v - prev), 0.05f);
    prev = v;
  }
}

}  // namespace
}  // namespace wf
