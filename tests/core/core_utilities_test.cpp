// Singletons, the settings accessor and the small helpers every part of the game leans on.
#include <gtest/gtest.h>

#include <cmath>

#include "core/action_extentions.h"
#include "core/math_extentions.h"
#include "core/settings.h"
#include "core/singleton.h"
#include "core/transform_extensions.h"
#include "platform/log/log.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"
#include "support/test_engine.h"

namespace wf {
namespace {

// Checks how singletons register, that the settings are read once and refused when wrong, and the
// arithmetic, layer, hierarchy and callback helpers. The engine tests share one fixture, and some
// swap its engine for one that runs on a temporary content folder; the plain tests need no engine.
// Registry counts its creation callback and marks whether its own code ran in Awake, which is how
// a test tells the registered instance from a turned-away newcomer.
class Registry : public Singleton<Registry> {
 public:
  int created = 0;
  bool ownCodeRan = false;
  void OnSingletonCreated() override { ++created; }
  void Awake() override {
    Singleton<Registry>::Awake();
    // Asked after the base Awake, which settles whether this instance is the registered one. A
    // newcomer about to be removed must leave here, before code of its own has any effect.
    if (!IsRegisteredInstance()) return;
    ownCodeRan = true;
  }
};

class Marker : public Component {};

class CoreTest : public test::EngineTest {};

TEST_F(CoreTest, FirstSingletonRegistersSecondRemovesItsOwnComponent) {
  Object* a = CreateObject("A");
  auto* first = a->AddComponent<Registry>();
  Object* b = CreateObject("B");
  b->AddComponent<Marker>();
  auto* second = b->AddComponent<Registry>();
  EXPECT_EQ(Registry::Instance(), first);
  EXPECT_EQ(first->created, 1);
  EXPECT_FALSE(second->ownCodeRan);
  // Taken while the component still exists: the Ref turns false once it is destroyed, where the
  // raw pointer would dangle.
  Ref<Registry> r2(second);
  // The removal is not relied on until a frame has run.
  Frames(1);
  EXPECT_FALSE(r2) << "the newcomer's component is removed";
  EXPECT_NE(b->GetComponent<Marker>(), nullptr) << "its object and other components stay";
  EXPECT_EQ(Registry::Instance(), first);
}

TEST_F(CoreTest, DestroyedSingletonCountsAsAbsentAndTheNextRegisters) {
  Object* a = CreateObject("A");
  a->AddComponent<Registry>();
  Destroy(a);
  Frames(1);
  EXPECT_EQ(Registry::Instance(), nullptr);
  auto* next = CreateObject("B")->AddComponent<Registry>();
  EXPECT_EQ(Registry::Instance(), next);
}

TEST_F(CoreTest, PersistentSingletonSurvivesSceneLoadAndNewcomerRemovesItself) {
  test::TempDir content;
  content.Write("build.json", R"({"scenes": ["a.json", "b.json"]})");
  const char* scene =
      R"({"objects": [{"name": "Reg", "components": [{"type": "Registry", "dontDestroyOnLoad": true}]}]})";
  content.Write("a.json", scene);
  content.Write("b.json", scene);
  // The old engine goes first. Assigning alone would build the new engine while the old one was
  // still alive.
  engine.reset();
  engine = test::MakeTestEngine(prefsDir, {false, false, content.Path(), 0.0f});
  // The type was unknown to the new engine, and the scene files name the component by this string.
  engine->Types().Component<Registry>("Registry");
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  Registry* first = Registry::Instance();
  ASSERT_NE(first, nullptr);
  // Both scenes hold the same persistent Registry, so this load brings a second one in while the
  // first is still alive.
  ASSERT_NE(engine->Scenes().LoadSceneNow(1), nullptr);
  engine->RunFrame(0.02f);
  EXPECT_EQ(Registry::Instance(), first);
  EXPECT_EQ(FindObjectsOfType<Registry>().size(), 1u);
}

TEST_F(CoreTest, SettingsLoadOnceAndNameTheOtherAssets) {
  Settings* s = B::Settings();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(B::Settings(), s);
  // The count proves that the asset was read once; equal pointers alone would not.
  EXPECT_EQ(B::LoadCount(), 1);
  EXPECT_NE(B::GameSettings(), nullptr);
  EXPECT_NE(B::ResourcesSettings(), nullptr);
  EXPECT_NE(B::EditorHelperSettings(), nullptr);
}

TEST_F(CoreTest, MissingSettingsIsReportedNotACrash) {
  test::TempDir empty;
  engine.reset();
  engine = test::MakeTestEngine(prefsDir, {true, true, empty.Path(), 0.0f});
  // Has to exist before the settings are asked for, or the error would pass unrecorded.
  LogCapture logs;
  EXPECT_EQ(B::Settings(), nullptr);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "resources/Settings.json"));
}

// The shipped settings file with a value outside its members: refused with the file, not a
// speed shown in a unit that does not exist.
TEST_F(CoreTest, SettingsWithAnUnknownMeasurementSystemAreRefused) {
  test::TempDir content;
  std::string text;
  ASSERT_TRUE(engine->Assets().ReadText("resources/settings/GameSettings.json", text));
  const std::string key = "\"EnumMeasurementSystem\": 0";
  // Also guards the replace below, which throws when handed npos.
  ASSERT_NE(text.find(key), std::string::npos);
  text.replace(text.find(key), key.size(), "\"EnumMeasurementSystem\": 5");
  content.Write("resources/settings/GameSettings.json", text);
  // The file's text was read through the old engine, so that one may go only now.
  engine.reset();
  engine = test::MakeTestEngine(prefsDir, {true, true, content.Path(), 0.0f});
  LogCapture logs;
  std::string error;
  EXPECT_EQ(engine->Assets().TryLoad("resources/settings/GameSettings.json", error), nullptr);
  EXPECT_NE(
      error.find("resources/settings/GameSettings.json: asset.EnumMeasurementSystem: expected a whole number "
                 "from 0 to 1, found 5"),
      std::string::npos)
      << error;
}

TEST(MathExtentionsTest, RepeatWrapsIntoTheClosedRange) {
  struct Case {
    int value, lo, hi, expected;
  };
  // Both ends belong to the range, so 0..4 has a period of 5: 5 gives 0, -1 gives 4 and 9 gives 4.
  // In 2..3 the period is 2, and -7 + 10 = 3. The large value, 1000003 = 5 * 200000 + 3, gives 3.
  for (const Case& c : {Case{5, 0, 4, 0}, Case{-1, 0, 4, 4}, Case{4, 0, 4, 4}, Case{9, 0, 4, 4},
                        Case{0, 0, 0, 0}, Case{-7, 2, 3, 3}, Case{1000003, 0, 4, 3}})
    EXPECT_EQ(MathExtentions::Repeat(c.value, c.lo, c.hi), c.expected)
        << c.value << " in " << c.lo << ".." << c.hi;
  EXPECT_EQ(MathExtentions::Repeat(3, 0, -1), 0) << "an empty range ends instead of looping forever";
}

TEST(MathExtentionsTest, ClampTestsTheLowerBoundFirst) {
  EXPECT_EQ(MathExtentions::Clamp(-1.0f), 0.0f);
  EXPECT_EQ(MathExtentions::Clamp(2.0f), 1.0f);
  // 5 lies below the minimum of 10, so 10 is returned without being cut to the maximum of 0.
  EXPECT_EQ(MathExtentions::Clamp(5.0f, 10.0f, 0.0f), 10.0f) << "below min wins when min > max";
  EXPECT_EQ(MathExtentions::Abs(-2.5f), 2.5f);
}

TEST(VectorExtentionsTest, ZeroHeightAndSuperSmoothLerp) {
  EXPECT_EQ(VectorExtentions::ZeroHeight({1, 2, 3}), (Vec3{1, 0, 3}));
  const Vec3 p{3, 4, 5};
  const Vec3 same = VectorExtentions::SuperSmoothLerp(p, p, p, 0.1f, 5.0f);
  EXPECT_NEAR((same - p).Magnitude(), 0.0f, 1e-6f);
  // A target at rest: the remaining distance shrinks by e^(-time * speed).
  const float r = VectorExtentions::SuperSmoothLerp(10.0f, 0.0f, 0.0f, 0.2f, 3.0f);
  // 0.2 s at speed 3 gives e^(-0.6), about 0.549, so about 5.49 of the 10 is left.
  EXPECT_NEAR(r, 10.0f * std::exp(-0.6f), 1e-5f);
  // The same total time in more steps lands in the same place (frame-rate independence).
  float a = 0.0f, b = 0.0f;
  // The second and third arguments are the target's old and new place. One step takes it from 0 to
  // 1; the two half steps pass through 0.5, which the second must be given as its old place.
  a = VectorExtentions::SuperSmoothLerp(a, 0.0f, 1.0f, 0.1f, 4.0f);
  b = VectorExtentions::SuperSmoothLerp(b, 0.0f, 0.5f, 0.05f, 4.0f);
  b = VectorExtentions::SuperSmoothLerp(b, 0.5f, 1.0f, 0.05f, 4.0f);
  EXPECT_NEAR(a, b, 1e-5f);
}

TEST(MaskExtentionsTest, LayerBits) {
  // Bit 31 is the top bit of the 32-bit mask; the first mask holds nothing else and the second
  // holds everything but it.
  EXPECT_TRUE(MaskExtentions::LayerInMask(LayerSet(0x80000000u), 31));
  EXPECT_FALSE(MaskExtentions::LayerInMask(LayerSet(0x7fffffffu), 31));
  EXPECT_TRUE(MaskExtentions::LayerInMask(LayerSet::Of(0), 0));
}

TEST_F(CoreTest, HierarchyHelpers) {
  Object* root = CreateObject("Root");
  Object* mid = CreateObject("Mid", root);
  Object* leaf = CreateObject("Leaf", mid);
  // An object does not count as its own parent, while an ancestor two levels up does. The order is
  // child first, then the supposed parent.
  EXPECT_FALSE(TransformExtensions::CheckParent(leaf->transform(), leaf->transform()));
  EXPECT_TRUE(TransformExtensions::CheckParent(leaf->transform(), root->transform()));
  EXPECT_FALSE(TransformExtensions::CheckParent(root->transform(), leaf->transform()));
  EXPECT_EQ(TransformExtensions::GetTopmostParentComponent<Marker>(root->transform()), nullptr);
  auto* top = root->AddComponent<Marker>();
  mid->AddComponent<Marker>();
  leaf->AddComponent<Marker>();
  // With a Marker on all three objects the outermost wins, not the nearest.
  EXPECT_EQ(TransformExtensions::GetTopmostParentComponent<Marker>(leaf->transform()), top);
  // Takes a component but switches the object that owns it.
  OtherExtentions::SetActive(*top, false);
  EXPECT_FALSE(root->ActiveSelf());
}

TEST(ActionExtentionsTest, RaisesInOrderAndEmptyIsANoOp) {
  CallbackList<int> list;
  ActionExtentions::SafeInvoke(list, 1);
  std::vector<int> seen;
  list.Add([&](int v) { seen.push_back(v); });
  // The id is kept so that this callback alone can be removed: raising 2 gives 2 and 20, raising 3
  // afterwards gives just 3.
  const auto id = list.Add([&](int v) { seen.push_back(v * 10); });
  ActionExtentions::SafeInvoke(list, 2);
  list.Remove(id);
  ActionExtentions::SafeInvoke(list, 3);
  EXPECT_EQ(seen, (std::vector<int>{2, 20, 3}));
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

TEST(ActionExtentionsTest, CallbacksAddedOrRemovedWhileRaising) {
  CallbackList<> list;
  std::vector<std::string> seen;
  // Declared ahead of the first callback, which captures it by reference; the real id is filled in
  // before the list is raised.
  CallbackList<>::Id second = 0;
  list.Add([&] {
    seen.push_back("first");
    list.Remove(second);
    list.Add([&] { seen.push_back("late"); });
  });
  second = list.Add([&] { seen.push_back("second"); });
  list.Invoke();
  EXPECT_EQ(seen, (std::vector<std::string>{"first"})) << "removed is skipped, added waits";
  seen.clear();
  // Without this the first callback and the late one would still be listed and would run again.
  list.Clear();
  list.Add([&] { seen.push_back("only"); });
  list.Invoke();
  EXPECT_EQ(seen, (std::vector<std::string>{"only"}));
}

}  // namespace
}  // namespace wf
