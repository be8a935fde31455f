#include "platform/geometry/hull_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/math/random.h"

namespace wf::test {
namespace {

// The reduced set is the extremes of the scaled points, found without scaling them: a wrong
// scale handling, a lost tie rule or an unsorted or repeated index changes the hull physics
// builds.
TEST(HullPoints, ReducedSetIsTheSortedExtremesOfTheScaledPoints) {
  Random rnd(3);
  std::vector<Vec3> points;
  for (int i = 0; i < 2000; ++i) points.push_back(Vec3::Scale(rnd.OnUnitSphere(), {1.0f, 0.4f, 2.0f}));
  points.push_back(points[5]);  // a duplicate: the lower index is the one kept
  for (const Vec3 scale : {Vec3{1, 1, 1}, Vec3{3.0f, 0.5f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale.x << " " << scale.y << " " << scale.z);
    std::vector<uint32_t> expected;
    for (const Vec3& d : HullDirections()) {
      uint32_t best = 0;
      for (uint32_t i = 1; i < points.size(); ++i)
        if (Vec3::Dot(Vec3::Scale(points[i], scale), d) > Vec3::Dot(Vec3::Scale(points[best], scale), d))
          best = i;
      expected.push_back(best);
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(ReducedHullPoints(points, scale), expected);
  }
}

TEST(HullPoints, DirectionsAreUnitAndSpreadOverTheWholeSphere) {
  const std::vector<Vec3>& dirs = HullDirections();
  ASSERT_EQ(dirs.size(), static_cast<size_t>(kMaxHullPoints));
  Vec3 sum;
  for (const Vec3& d : dirs) {
    EXPECT_NEAR(d.Magnitude(), 1.0f, 1e-5f);
    sum = sum + d;
  }
  // Evenly spread: no side of the sphere is favoured.
  EXPECT_LT(sum.Magnitude() / kMaxHullPoints, 0.02f);
}

}  // namespace
}  // namespace wf::test
