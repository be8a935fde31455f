// Scene and template files: building, references, copies, loading modes and bad data.
#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/scene/asset_store.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/template.h"
#include "support/test_engine.h"

namespace wf {
namespace {

// Scene and template files are written to a temporary content folder, loaded through the engine
// and checked by way of a component that has fields of many kinds, including a list of these
// nested structs. VisitFields ties the JSON keys to the members, and Awake takes a snapshot that
// shows what was already filled in by then. The fixture writes a small valid set of files and
// registers the component type before a test loads anything. Individual tests then add broken
// files or overwrite a good one.
struct Axle {
  float width = 1.0f;
  Ref<Object> hub;
  void VisitFields(FieldVisitor& f) {
    f("width", width);
    f("hub", hub);
  }
};

class Part : public Component {
 public:
  float mass = 1.0f;
  int count = 0;
  bool flag = false;
  std::string label;
  Vec3 offset;
  Color tint = Color::White();
  Quat turn;
  Curve curve;
  LayerSet mask;
  Ref<Object> target;
  Ref<Part> other;
  std::vector<Axle> axles;
  std::vector<float> values;
  // Neither this nor the next member is visited, so files cannot set them. The value -1 means
  // Awake has not run, which a count left at its default of 0 would not show.
  int awakeSawCount = -1;
  bool otherWasSetAtAwake = false;
  // The strings are the keys a file may use for this component. A key not listed here, such as
  // "masss" in the bad data test, makes the load fail.
  void VisitFields(FieldVisitor& f) override {
    f("mass", mass);
    f("count", count);
    f("flag", flag);
    f("label", label);
    f("offset", offset);
    f("tint", tint);
    f("turn", turn);
    f("curve", curve);
    f("mask", mask);
    f("target", target);
    f("other", other);
    f("axles", axles);
    f("values", values);
  }
  void Awake() override {
    awakeSawCount = count;
    otherWasSetAtAwake = static_cast<bool>(other);
  }
};

class SceneFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The position in this list is the build index: 0 loads the menu, and level reports index 2.
    content.Write("build.json", R"({"scenes": ["scenes/menu.json", "scenes/loader.json", "scenes/level.json"]})");
    content.Write("scenes/menu.json", R"({"objects": [{"name": "Menu", "components": [{"type": "Part"}]}]})");
    content.Write("scenes/loader.json", R"({"objects": [{"name": "Loader"}]})");
    // Reference paths inside the template start below its root and leave out the name "Car". They
    // therefore still hold when level.json names its instance "Player".
    content.Write("templates/car.json", R"({"type": "Template", "root": {
      "name": "Car", "components": [{"type": "Part", "count": 4, "target": "Body/Wheel", "other": "Body",
         "axles": [{"width": 1.5, "hub": "Body/Wheel"}, {"width": 1.6}]}],
      "children": [{"name": "Body", "position": [0, 1, 0], "components": [{"type": "Part", "label": "body"}],
                    "children": [{"name": "Wheel"}]}]}})");
    // Ground refers to Player, which comes after it in the file, so references can only be
    // resolved once all the objects have been built. Paths here begin with the name of a root
    // object.
    content.Write("scenes/level.json", R"({"objects": [
      {"name": "Ground", "tag": "Respawn", "layer": 8, "components": [{"type": "Part", "mass": 2.5, "flag": true,
         "label": "g", "offset": [1, 2, 3], "tint": "#ff000080", "turn": [0, 90, 0], "curve": [[0, 0], [1, 10]],
         "mask": [0, 31], "values": [1, 2, 3], "target": "Player/Body", "other": "Player"}]},
      {"template": "templates/car.json", "name": "Player", "position": [5, 0, 0],
       "overrides": [{"path": "Body", "type": "Part", "fields": {"label": "overridden"}}]}]})");
    engine = test::MakeTestEngine(prefs, {false, false, content.Path(), 0.0f});
    // Files name component types by string, so the type has to be registered before the first
    // load.
    engine->Types().Component<Part>("Part");
  }

  // Members are destroyed in reverse order, so the engine goes before the two directories it was
  // given.
  test::TempDir content, prefs;
  std::unique_ptr<Engine> engine;
};

TEST_F(SceneFilesTest, LoadsFieldsReferencesAndTemplateInstances) {
  Scene* s = engine->Scenes().LoadSceneNow("level");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Roots().size(), 2u);
  Object* ground = s->Roots()[0];
  Object* player = s->Roots()[1];
  EXPECT_EQ(ground->Layer(), 8);
  EXPECT_EQ(ground->Tag(), "Respawn");
  auto* g = ground->GetComponent<Part>();
  EXPECT_FLOAT_EQ(g->mass, 2.5f);
  EXPECT_TRUE(g->flag);
  EXPECT_EQ(g->offset, (Vec3{1, 2, 3}));
  // The last two hex digits of "#ff000080" are the alpha: 0x80 is 128 out of 255.
  EXPECT_NEAR(g->tint.a, 128 / 255.0f, 1e-6f);
  // A turn of 90 degrees about y carries forward, +z, over to +x.
  EXPECT_NEAR((g->turn * Vec3::Forward()).x, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(g->curve.Evaluate(0.5f), 5.0f);
  // The file lists layers 0 and 31, which set the lowest and the highest bit: 0x1 | 0x80000000.
  EXPECT_EQ(g->mask.bits, 0x80000001u);
  EXPECT_EQ(g->values, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(g->target.Get(), &player->transform().Find("Body")->object());
  EXPECT_EQ(g->other.Get(), player->GetComponent<Part>());
  EXPECT_TRUE(g->otherWasSetAtAwake) << "fields and references are in place before Awake";
  EXPECT_EQ(player->transform().Position(), (Vec3{5, 0, 0}));
  auto* car = player->GetComponent<Part>();
  EXPECT_EQ(car->awakeSawCount, 4);
  ASSERT_EQ(car->axles.size(), 2u);
  EXPECT_FLOAT_EQ(car->axles[1].width, 1.6f);
  EXPECT_EQ(car->axles[0].hub.Get(), &player->transform().Find("Body/Wheel")->object());
  // The template gives Body the label "body". The override finds it by its path below the
  // instance's root and replaces that one field.
  EXPECT_EQ(player->transform().Find("Body")->object().GetComponent<Part>()->label, "overridden");
}

TEST_F(SceneFilesTest, InstantiateTemplateAndCopyRemapReferencesInsideTheTree) {
  engine->Scenes().LoadSceneNow("level");
  auto t = engine->Assets().Load<Template>("templates/car.json");
  ASSERT_TRUE(t);
  Object* a = Instantiate(*t, Vec3{0, 0, 10}, Quat::Identity());
  Object* b = Instantiate(*t);
  ASSERT_TRUE(a && b);
  auto* pa = a->GetComponent<Part>();
  EXPECT_EQ(pa->target.Get(), &a->transform().Find("Body/Wheel")->object());
  // Each instance points to its own wheel, not to one shared through the template.
  EXPECT_NE(pa->target.Get(), b->GetComponent<Part>()->target.Get());
  EXPECT_EQ(pa->awakeSawCount, 4) << "creation steps run at once, with the fields set";

  // A copy of a live object: inside references follow the copy, outside ones stay.
  Object* ground = engine->Scenes().ActiveScene().Roots()[0];
  // In the template this reference stays inside the tree, at Body. Pointing it at Ground gives the
  // copy one outside reference to keep, next to the inside one in target.
  pa->other = ground->GetComponent<Part>();
  // Differs from the template's 4, so the copy can be seen to take its values from the live
  // object.
  pa->count = 9;
  Object* copy = Instantiate(*a);
  ASSERT_NE(copy, nullptr);
  auto* pc = copy->GetComponent<Part>();
  EXPECT_EQ(pc->count, 9);
  EXPECT_EQ(pc->target.Get(), &copy->transform().Find("Body/Wheel")->object());
  EXPECT_EQ(pc->other.Get(), ground->GetComponent<Part>());
  EXPECT_EQ(copy->transform().Position(), (Vec3{0, 0, 10}));
}

TEST_F(SceneFilesTest, SingleLoadReplacesAdditiveKeepsAndEventFires) {
  std::vector<std::string> loaded;
  engine->Scenes().AddSceneLoadedHandler([&](Scene& s, LoadSceneMode) { loaded.push_back(s.Name()); });
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  Ref<Object> menu(engine->Scenes().ActiveScene().Roots()[0]);
  ASSERT_NE(engine->Scenes().LoadSceneNow("loader", LoadSceneMode::Additive), nullptr);
  EXPECT_EQ(engine->Scenes().LoadedSceneCount(), 2);
  EXPECT_TRUE(menu);
  // An additive load does not change which scene is active.
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "menu");
  ASSERT_NE(engine->Scenes().LoadSceneNow("level"), nullptr);
  EXPECT_EQ(engine->Scenes().LoadedSceneCount(), 1);
  // No frame has run since the load, so a single load through LoadSceneNow removes the old scene's
  // objects before it returns.
  EXPECT_FALSE(menu);
  EXPECT_EQ(loaded, (std::vector<std::string>{"menu", "loader", "level"}));
  EXPECT_EQ(engine->Scenes().ActiveScene().BuildIndex(), 2);
}

TEST_F(SceneFilesTest, QueuedLoadHappensAtEndOfFrame) {
  engine->Scenes().LoadSceneNow(0);
  // True means only that the request was accepted. The menu stays active until the frame has run.
  EXPECT_TRUE(engine->Scenes().LoadScene("loader"));
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "menu");
  engine->RunFrame(0.02f);
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "loader");
  LogCapture logs;
  // An unknown name is turned down by the call itself, with an error in the log, and no frame is
  // needed to find out.
  EXPECT_FALSE(engine->Scenes().LoadScene("nowhere"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "nowhere"));
}

TEST_F(SceneFilesTest, AsyncLoadHoldsActivationAtNinetyPercent) {
  engine->Scenes().LoadSceneNow(0);
  auto op = engine->Scenes().LoadSceneAsync("level");
  ASSERT_TRUE(op);
  // Set before the first frame runs, so that the load cannot go on to activate the scene.
  op->SetAllowSceneActivation(false);
  EXPECT_FLOAT_EQ(op->Progress(), 0.0f);
  engine->RunFrame(0.02f);
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "menu");
  // A second frame shows that the load keeps waiting for permission and does not finish by itself.
  engine->RunFrame(0.02f);
  EXPECT_FALSE(op->IsDone());
  op->SetAllowSceneActivation(true);
  engine->RunFrame(0.02f);
  EXPECT_TRUE(op->IsDone());
  EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "level");
}

TEST_F(SceneFilesTest, BadDataGivesOneErrorNamingFileAndObject) {
  // The expected text is only part of the message. The file name is looked for separately, so both
  // have to appear in the one error.
  struct Case {
    const char* file;
    const char* text;
    const char* expected;
  };
  // Nested places are spelled out in full: 'A/B' is the child B under A, and axles[0].width is a
  // field of the first list element.
  const Case cases[] = {
      {"bad1.json", R"({"objects": [ {"name": "A",)", "malformed JSON"},
      {"bad2.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "unknown component type 'Nope'"},
      {"bad3.json", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Part", "masss": 1}]}]}]})",
       "object 'A/B' component 'Part': unknown field 'masss'"},
      {"bad4.json", R"({"objects": [{"name": "A", "components": [{"type": "Part", "mass": "heavy"}]}]})",
       "Part'.mass: expected a number, found a string"},
      {"bad5.json", R"({"objects": [{"name": "A", "components": [{"type": "Part", "target": "A/Missing"}]}]})",
       "dangling reference 'A/Missing'"},
      {"bad6.json", R"({"objects": [{"template": "templates/none.json"}]})", "templates/none.json: file not found"},
      {"bad7.json", R"({"objects": [{"name": "A", "components": [{"type": "Part", "axles": [{"width": true}]}]}]})",
       "axles[0].width: expected a number"},
  };
  for (const Case& c : cases) {
    content.Write(c.file, c.text);
    // A new capture for each case, so the count of one error covers this load alone.
    LogCapture logs;
    EXPECT_EQ(engine->Scenes().LoadSceneFile(c.file), nullptr) << c.file;
    ASSERT_EQ(logs.Count(LogLevel::Error, ""), 1) << c.file;
    EXPECT_NE(logs.Lines()[0].text.find(c.expected), std::string::npos) << logs.Lines()[0].text;
    EXPECT_NE(logs.Lines()[0].text.find(c.file), std::string::npos) << logs.Lines()[0].text;
  }
  LogCapture logs;
  EXPECT_EQ(engine->Scenes().LoadSceneFile("missing.json"), nullptr);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "missing.json: file not found"));
}

TEST_F(SceneFilesTest, FailedLoadLeavesTheLoadedSceneAlone) {
  engine->Scenes().LoadSceneNow(0);
  Ref<Object> menu(engine->Scenes().ActiveScene().Roots()[0]);
  // Replaces the good level file before this test has loaded it. The load is a single one, which
  // would have removed the menu had it succeeded.
  content.Write("scenes/level.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
  LogCapture logs;
  EXPECT_EQ(engine->Scenes().LoadSceneNow("level"), nullptr);
  EXPECT_TRUE(menu);
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "menu");
}

}  // namespace
}  // namespace wf
