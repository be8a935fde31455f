// Ground surfaces: the registry's entity cache and default record, object and terrain
// entities, the dominant-layer reduction and the terrain lookup guards.
#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/render/terrain.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "support/test_engine.h"
#include "vehicle/ground_detection.h"
#include "vehicle/object_ground_entity.h"
#include "vehicle/terrain_ground_entity.h"

namespace wf {
namespace {

using GroundTest = test::EngineTest;

// Looks up an object with an entity and one without, and counts the cache entries to show that
// both answers are remembered.
TEST_F(GroundTest, EntityLookupIsCachedAlsoForObjectsWithoutOne) {
  auto* registry = CreateObject("Grounds")->AddComponent<GroundDetection>();
  Object* road = CreateObject("Road");
  auto* entity = road->AddComponent<ObjectGroundEntity>();
  Object* rock = CreateObject("Rock");

  EXPECT_EQ(GroundDetection::GetGroundEntity(road), entity);
  // An object's entity hands out its own record whatever the position, so the point far from the
  // road makes no difference. The addresses are compared, which also proves that no copy is
  // returned.
  EXPECT_EQ(entity->GetGroundConfig({100, 0, -3}), &entity->GroundConfig);
  EXPECT_EQ(GroundDetection::GetGroundEntity(rock), nullptr);
  // One entry for the road and one for the rock: the null answer takes a place in the cache too.
  EXPECT_EQ(registry->CachedCount(), 2u);
  // Cached as having none: an entity added later is not searched for.
  rock->AddComponent<ObjectGroundEntity>();
  EXPECT_EQ(GroundDetection::GetGroundEntity(rock), nullptr);
  EXPECT_EQ(registry->CachedCount(), 2u);
  EXPECT_EQ(GroundDetection::GetDefaultGroundConfig(), &registry->DefaultGroundConfig);
}

// Asks for an entity and then for the default record in a scene that has no registry. Only after
// the second call is an instance expected; the calls are then repeated to show that nothing more
// is created or logged.
TEST_F(GroundTest, SceneWithoutRegistryLogsInOrderAndCreatesOneOnce) {
  LogCapture logs;
  Object* road = CreateObject("Road");
  EXPECT_EQ(GroundDetection::GetGroundEntity(road), nullptr);
  const GroundConfig* first = GroundDetection::GetDefaultGroundConfig();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(GroundDetection::Instance(), nullptr);
  std::vector<std::string> seen;
  for (const LogLine& l : logs.Lines())
    if (l.text.find("GroundDetection") != std::string::npos &&
        l.text.find("ResourcesSettings") == std::string::npos)
      seen.push_back(l.text);
  // Must hold before the entries are indexed below.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "Scene without GroundDetection");
  // The first two messages have the same text, so the order check cannot tell them apart; counting
  // by level shows that one is an error and the other a warning.
  EXPECT_EQ(logs.Count(LogLevel::Error, "Scene without GroundDetection"), 1);
  EXPECT_EQ(seen[1], "Scene without GroundDetection");
  EXPECT_EQ(logs.Count(LogLevel::Warning, "Scene without GroundDetection"), 1);
  EXPECT_EQ(seen[2], "GroundDetection has been created");

  logs.Clear();
  // The same address as before means the registry made by the first call is still the one in use.
  EXPECT_EQ(GroundDetection::GetDefaultGroundConfig(), first);
  EXPECT_EQ(GroundDetection::GetGroundEntity(road), nullptr);
  EXPECT_TRUE(logs.Lines().empty());
}

TEST(DominantLayer, LargestWeightLowestIndexOnTiesZeroWhenEmpty) {
  struct Case {
    std::vector<float> w;
    int expected;
  } cases[] = {
      {{0.2f, 0.7f, 0.1f}, 1}, {{0.4f, 0.1f, 0.4f}, 0}, {{0.1f, 0.45f, 0.45f}, 1}, {{0, 0, 0}, 0}, {{}, 0},
      {{0, 0, 0.01f}, 2},
  };
  // Ties go to the lower index: {0.1, 0.45, 0.45} gives 1, not 2. The empty case passes a count of
  // 0, for which the data pointer must not be read.
  for (const Case& c : cases)
    EXPECT_EQ(TerrainGroundEntity::DominantLayer(c.w.data(), static_cast<int>(c.w.size())), c.expected);
}

// Builds a small terrain with known layer weights, so that each test can work out by hand which
// layer dominates at a world position.
class TerrainGroundTest : public test::EngineTest {
 protected:
  /// A 4 × 4-cell terrain of 40 × 40 m at (100, 0, 50); layer 1 dominates where cell x ≥ 2,
  /// layer 2 in cell (0, 3), layer 0 elsewhere.
  Object* MakeTerrain(bool cache, std::vector<TerrainGroundConfig> configs) {
    Object* o = CreateObject("Field");
    // Kept inactive until the terrain data and the ground records are filled in, so that
    // activation at the end finds them complete.
    o->SetActive(false);
    o->transform().SetPosition({100, 0, 50});
    auto* t = o->AddComponent<Terrain>();
    t->size = {40, 5, 40};
    t->alphamapResolution = 4;
    t->layers.resize(3);
    t->alphamaps.assign(4 * 4 * 3, 0.0f);
    for (int z = 0; z < 4; ++z)
      for (int x = 0; x < 4; ++x) {
        std::vector<float> w = x >= 2 ? std::vector<float>{0.2f, 0.8f, 0} : std::vector<float>{0.9f, 0.1f, 0};
        if (x == 0 && z == 3) w = {0.1f, 0.1f, 0.8f};
        // Weights lie row by row in z, then x, then layer: layer 2 of cell (0, 3) is at (3 * 4 +
        // 0) * 3 + 2 = 38 of 48.
        for (int l = 0; l < 3; ++l) t->alphamaps[(z * 4 + x) * 3 + l] = w[l];
      }
    auto* e = o->AddComponent<TerrainGroundEntity>();
    e->GroundConfigs = std::move(configs);
    // Caching reads the weights, so it has to come after they are written. Leaving it out gives
    // the never-cached terrain that one test needs.
    if (cache) {
      EXPECT_TRUE(e->CacheDominantTextures());
    }
    o->SetActive(true);
    return o;
  }
  static TerrainGroundConfig Entry(int index, const char* caption) {
    TerrainGroundConfig c;
    // The index is stored in one byte, so only 0 to 255 survive the cast.
    c.TextureIndex = static_cast<uint8_t>(index);
    c.GroundConfig.Caption = caption;
    return c;
  }
};

TEST_F(TerrainGroundTest, LooksUpTheDominantLayersRecordOrTheDefault) {
  // Capturing starts before the terrain is built, because the caching message is logged during
  // MakeTerrain.
  LogCapture logs;
  Object* o = MakeTerrain(true, {Entry(0, "grass"), Entry(1, "dirt")});
  auto* e = o->GetComponent<TerrainGroundEntity>();
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "Dominant textures cached"));
  // 40 m across 4 cells gives 10 m per cell.
  EXPECT_FLOAT_EQ(e->StepX, 10.0f);
  EXPECT_FLOAT_EQ(e->StepZ, 10.0f);
  struct Case {
    Vec3 p;
    const char* caption;
  } cases[] = {
      {{105, 1, 55}, "grass"},                           // cell (0, 0)
      {{125, 0, 55}, "dirt"},                            // cell (2, 0)
      {{139.9f, 0, 89.9f}, "dirt"},                      // last cell
      {{105, 0, 85}, ""},                                // layer 2 has no entry
      {{99.5f, 0, 55}, ""},                              // before the corner (would truncate to cell 0)
      {{105, 0, 49.5f}, ""},        {{140, 0, 55}, ""},  // beyond the far edges
      {{105, 0, 90.5f}, ""},
  };
  // Positions are in world space, so the terrain's corner (100, 50) comes off first: (125, 55)
  // becomes (25, 5), which is cell (2, 0). At x = 140 the offset is 40, which would be cell 4, one
  // past the last.
  for (const Case& c : cases) {
    const GroundConfig* g = e->GetGroundConfig(c.p);
    if (*c.caption) {
      EXPECT_EQ(g->Caption, c.caption) << c.p.x << "," << c.p.z;
    } else {
      // Checked by address, so a different record that merely has the same contents would not
      // pass.
      EXPECT_EQ(g, &e->DefaultConfig) << c.p.x << "," << c.p.z;
    }
  }
}

TEST_F(TerrainGroundTest, DuplicateIndexLogsOnceAndFirstWins) {
  LogCapture logs;
  Object* o = MakeTerrain(true, {Entry(1, "first"), Entry(0, "grass"), Entry(1, "second")});
  auto* e = o->GetComponent<TerrainGroundEntity>();
  EXPECT_EQ(logs.Count(LogLevel::Error,
                       "[TerrainGroundDetection.GroundConfigs] The value [1] is already in the dictionary"),
            1);
  // The point lies in cell (2, 0), where layer 1 dominates, so the caption shows which of the two
  // entries for index 1 was kept.
  EXPECT_EQ(e->GetGroundConfig({125, 0, 55})->Caption, "first");
  // Three entries with two distinct indices: the duplicate is dropped and the entry for layer 0
  // between them is still registered.
  EXPECT_EQ(e->GroundConfigsDictionary().size(), 2u);
}

TEST_F(TerrainGroundTest, NeverCachedTerrainGivesTheDefault) {
  Object* o = MakeTerrain(false, {Entry(0, "grass")});
  auto* e = o->GetComponent<TerrainGroundEntity>();
  // Cell (0, 0) is dominated by layer 0, which does have a record here, so the default can only
  // come from the missing cache.
  EXPECT_EQ(e->GetGroundConfig({105, 0, 55}), &e->DefaultConfig);
}

TEST_F(GroundTest, CachingWithoutTerrainFails) {
  LogCapture logs;
  auto* e = CreateObject("Flat")->AddComponent<TerrainGroundEntity>();
  EXPECT_FALSE(e->CacheDominantTextures());
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "Without Terrain"));
  // After failed caching a lookup still returns a usable record rather than null.
  EXPECT_EQ(e->GetGroundConfig({0, 0, 0}), &e->DefaultConfig);
}

}  // namespace
}  // namespace wf
