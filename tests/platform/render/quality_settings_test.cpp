// Quality levels and the target frame rate: clamping, switching, replacing the list, and
// per-engine state (one test's choice never leaks into the next engine).
#include "platform/render/quality_settings.h"

#include "support/test_engine.h"

namespace wf::test {
namespace {

// Drives the static quality and frame rate setters against a live engine and reads the results
// back through their getters. The level tests run tables of requests and check that index, count,
// names and current level keep agreeing. That state belongs to the engine, so the last test
// destroys the fixture's engine and builds another to see the defaults return.
class Quality : public EngineTest {};

TEST_F(Quality, LevelsSwitchAndClampIntoTheList) {
  ASSERT_EQ(QualitySettings::LevelCount(), 4);
  EXPECT_EQ(QualitySettings::Names(), (std::vector<std::string>{"Low", "Medium", "High", "Ultra"}));
  EXPECT_EQ(QualitySettings::Current().name, QualitySettings::Names()[QualitySettings::GetQualityLevel()]);
  struct Case {
    int asked, got;
  };
  // Requests below 0 land on 0 and those past the end on the last index: with four levels, 4 and
  // 1000 both give 3.
  const Case cases[] = {{0, 0}, {3, 3}, {1, 1}, {-1, 0}, {4, 3}, {1000, 3}, {-1000, 0}};
  for (const Case& c : cases) {
    QualitySettings::SetQualityLevel(c.asked);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.got) << c.asked;
    EXPECT_EQ(QualitySettings::Current().name, QualitySettings::Names()[c.got]) << c.asked;
  }
  // Higher levels never shade worse than lower ones.
  QualitySettings::SetQualityLevel(0);
  const QualityLevel low = QualitySettings::Current();
  QualitySettings::SetQualityLevel(3);
  const QualityLevel ultra = QualitySettings::Current();
  EXPECT_LT(low.shadowResolution, ultra.shadowResolution);
  EXPECT_LE(low.maxLightsPerObject, ultra.maxLightsPerObject);
  EXPECT_LE(ultra.maxLightsPerObject, 32);
}

TEST_F(Quality, ReplacingTheListKeepsAValidIndex) {
  struct Case {
    int levels, current, expected;
  };
  // Two levels with 5 asked gives index 1, so the current name must be "L1".
  const Case cases[] = {{2, 1, 1}, {2, 5, 1}, {3, -2, 0}, {1, 0, 0}};
  for (const Case& c : cases) {
    std::vector<QualityLevel> list;
    for (int i = 0; i < c.levels; ++i) list.push_back({"L" + std::to_string(i)});
    QualitySettings::SetLevels(list, c.current);
    EXPECT_EQ(QualitySettings::LevelCount(), c.levels);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.expected) << c.levels << " levels, asked " << c.current;
    EXPECT_EQ(QualitySettings::Current().name, "L" + std::to_string(c.expected));
    EXPECT_EQ(QualitySettings::Names().size(), static_cast<size_t>(c.levels));
  }
  // An empty list: switching does nothing and the current level is a usable default.
  QualitySettings::SetLevels({}, 3);
  // With no entries the index still reads 0 but matches nothing in Names(), so Current() has to
  // supply a level of its own.
  QualitySettings::SetQualityLevel(2);
  EXPECT_EQ(QualitySettings::LevelCount(), 0);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_TRUE(QualitySettings::Names().empty());
  EXPECT_EQ(QualitySettings::Current().name, "Default");
}

TEST_F(Quality, TargetFrameRateTreatsZeroAndBelowAsUnlimited) {
  struct Case {
    int asked, got;
  };
  const Case cases[] = {{60, 60}, {30, 30}, {0, -1}, {-5, -1}, {144, 144}};
  for (const Case& c : cases) {
    Application::SetTargetFrameRate(c.asked);
    EXPECT_EQ(Application::TargetFrameRate(), c.got) << c.asked;
  }
}

TEST_F(Quality, EachEngineStartsFromTheDefaults) {
  // Read before anything changes, so the checks below hold whatever the default values are.
  const int defaultLevel = QualitySettings::GetQualityLevel();
  const int defaultRate = Application::TargetFrameRate();
  QualitySettings::SetLevels({{"Only"}}, 0);
  Application::SetTargetFrameRate(25);
  engine.reset();
  // A local, destroyed when the test body ends, while the engine is a fixture member that would
  // outlive it; hence the reset on the last line.
  TempDir prefs;
  engine = MakeTestEngine(prefs);
  EXPECT_EQ(QualitySettings::LevelCount(), 4);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), defaultLevel);
  EXPECT_EQ(Application::TargetFrameRate(), defaultRate);
  engine.reset();  // before its preferences folder goes
}

}  // namespace
}  // namespace wf::test
