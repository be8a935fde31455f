// Scene and template files: building, references, copies, loading modes and bad data.
#include <gtest/gtest.h>

#include <filesystem>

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

// Writes small scene and template files into a temporary content folder, loads them, and checks
// either the objects that come out or the error logged instead. Part has fields of many kinds, so
// numbers, colours, curves, layer masks, lists, nested structs and references all pass through the
// loader, and its Awake notes what was already set by then. SetUp writes the shared files, makes
// the engine and registers Part, in that order; tests add or overwrite files before loading them.
// Where an error is expected, a LogCapture must be open before the load.
enum class Shade { Light = 0, Dark = 1 };
// The upper end of the range accepted for a Shade in a file: with Dark = 1, both 5 and -1 are
// refused as outside 0 to 1. The parameter only selects the overload. A value added after Dark has
// to be returned here, or files could not use it.
constexpr int AuthoredEnumLast(Shade) { return static_cast<int>(Shade::Dark); }

// A plain struct nested in a component's list. It describes its fields the same way a component
// does, so an error inside it can name the full path, such as axles[0].width.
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
  Shade shade = Shade::Light;
  // Starts at -1 so that an Awake that never ran can be told from one that saw a count of 0.
  int awakeSawCount = -1;
  bool otherWasSetAtAwake = false;
  // The strings are the keys used in the files. A key that is not listed here is an error, so
  // awakeSawCount and otherWasSetAtAwake cannot be set from a file and show only what Awake saw.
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
    f("shade", shade);
  }
  void Awake() override {
    awakeSawCount = count;
    // Tests the reference at this moment, not later: it is true only if the target was already
    // linked when Awake ran.
    otherWasSetAtAwake = static_cast<bool>(other);
  }
};

class SceneFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The position in this list is the build index: menu 0, loader 1, level 2. Tests load by index
    // as well as by name, so reordering the list changes what they load.
    content.Write("build.json",
                  R"({"scenes": ["scenes/menu.json", "scenes/loader.json", "scenes/level.json"]})");
    content.Write("scenes/menu.json", R"({"objects": [{"name": "Menu", "components": [{"type": "Part"}]}]})");
    content.Write("scenes/loader.json", R"({"objects": [{"name": "Loader"}]})");
    // Inside a template, reference paths start below its root: "Body/Wheel", not "Car/Body/Wheel".
    // The second axle names no hub and keeps the default.
    content.Write("templates/car.json", R"({"type": "Template", "root": {
      "name": "Car", "components": [{"type": "Part", "count": 4, "target": "Body/Wheel", "other": "Body",
         "axles": [{"width": 1.5, "hub": "Body/Wheel"}, {"width": 1.6}]}],
      "children": [{"name": "Body", "position": [0, 1, 0], "components": [{"type": "Part", "label": "body"}],
                    "children": [{"name": "Wheel"}]}]}})");
    // Scene references start at a root object's name. Ground points at Player, which comes later
    // in the list, so references can be resolved only once all the objects exist. The instance's
    // own name replaces "Car", while the override path is still counted from the template's root.
    content.Write("scenes/level.json", R"({"objects": [
      {"name": "Ground", "tag": "Respawn", "layer": 8, "components": [{"type": "Part", "mass": 2.5, "flag": true,
         "label": "g", "offset": [1, 2, 3], "tint": "#ff000080", "turn": [0, 90, 0], "curve": [[0, 0], [1, 10]],
         "mask": [0, 31], "values": [1, 2, 3], "target": "Player/Body", "other": "Player"}]},
      {"template": "templates/car.json", "name": "Player", "position": [5, 0, 0],
       "overrides": [{"path": "Body", "type": "Part", "fields": {"label": "overridden"}}]}]})");
    engine = test::MakeTestEngine(prefs, {false, false, content.Path(), 0.0f});
    // Must come before any scene is loaded: a type name the registry does not know makes the whole
    // load fail.
    engine->Types().Component<Part>("Part");
  }

  test::TempDir content, prefs;
  // Declared after the folders so that it is destroyed before them, since members go in reverse
  // order.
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
  // The last two hex digits are the alpha: 0x80 is 128 out of 255.
  EXPECT_NEAR(g->tint.a, 128 / 255.0f, 1e-6f);
  // The file gives the turn as angles in degrees; 90 about y swings forward from +z to +x.
  EXPECT_NEAR((g->turn * Vec3::Forward()).x, 1.0f, 1e-5f);
  // Halfway between the points (0, 0) and (1, 10) the curve gives 5.
  EXPECT_FLOAT_EQ(g->curve.Evaluate(0.5f), 5.0f);
  // The list names layers, not bits: layers 0 and 31 set the lowest and the highest bit,
  // 0x00000001 | 0x80000000.
  EXPECT_EQ(g->mask.bits, 0x80000001u);
  EXPECT_EQ(g->values, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(g->target.Get(), &player->transform().Find("Body")->object());
  // The file names an object, but the field holds a component, so the reference lands on the Part
  // of that object.
  EXPECT_EQ(g->other.Get(), player->GetComponent<Part>());
  EXPECT_TRUE(g->otherWasSetAtAwake) << "fields and references are in place before Awake";
  EXPECT_EQ(player->transform().Position(), (Vec3{5, 0, 0}));
  auto* car = player->GetComponent<Part>();
  EXPECT_EQ(car->awakeSawCount, 4);
  ASSERT_EQ(car->axles.size(), 2u);
  EXPECT_FLOAT_EQ(car->axles[1].width, 1.6f);
  EXPECT_EQ(car->axles[0].hub.Get(), &player->transform().Find("Body/Wheel")->object());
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
  // Each instance points at its own wheel; a shared target would mean the references had not been
  // remapped.
  EXPECT_NE(pa->target.Get(), b->GetComponent<Part>()->target.Get());
  EXPECT_EQ(pa->awakeSawCount, 4) << "creation steps run at once, with the fields set";

  // A copy of a live object: inside references follow the copy, outside ones stay.
  Object* ground = engine->Scenes().ActiveScene().Roots()[0];
  pa->other = ground->GetComponent<Part>();
  // Differs from the template's 4, so the copy can only have got it from the live object.
  pa->count = 9;
  Object* copy = Instantiate(*a);
  ASSERT_NE(copy, nullptr);
  auto* pc = copy->GetComponent<Part>();
  EXPECT_EQ(pc->count, 9);
  EXPECT_EQ(pc->target.Get(), &copy->transform().Find("Body/Wheel")->object());
  EXPECT_EQ(pc->other.Get(), ground->GetComponent<Part>());
  // No pose was passed, so the copy stands where its source does.
  EXPECT_EQ(copy->transform().Position(), (Vec3{0, 0, 10}));
}

TEST_F(SceneFilesTest, SingleLoadReplacesAdditiveKeepsAndEventFires) {
  std::vector<std::string> loaded;
  engine->Scenes().AddSceneLoadedHandler([&](Scene& s, LoadSceneMode) { loaded.push_back(s.Name()); });
  ASSERT_NE(engine->Scenes().LoadSceneNow(0), nullptr);
  // A Ref, because the single load further down destroys this object and the test then asks
  // whether it is still alive.
  Ref<Object> menu(engine->Scenes().ActiveScene().Roots()[0]);
  ASSERT_NE(engine->Scenes().LoadSceneNow("loader", LoadSceneMode::Additive), nullptr);
  EXPECT_EQ(engine->Scenes().LoadedSceneCount(), 2);
  EXPECT_TRUE(menu);
  // An additive load adds its scene without making it the active one.
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "menu");
  ASSERT_NE(engine->Scenes().LoadSceneNow("level"), nullptr);
  // The single load removes both scenes that were open, the additive one included.
  EXPECT_EQ(engine->Scenes().LoadedSceneCount(), 1);
  EXPECT_FALSE(menu);
  EXPECT_EQ(loaded, (std::vector<std::string>{"menu", "loader", "level"}));
  EXPECT_EQ(engine->Scenes().ActiveScene().BuildIndex(), 2);
}

TEST_F(SceneFilesTest, QueuedLoadHappensAtEndOfFrame) {
  engine->Scenes().LoadSceneNow(0);
  // True only means that the load was queued; the active scene stays the same until the frame has
  // run.
  EXPECT_TRUE(engine->Scenes().LoadScene("loader"));
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "menu");
  engine->RunFrame(0.02f);
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "loader");
  LogCapture logs;
  // A name that is not in the build list is refused at the call itself, with no frame needed.
  EXPECT_FALSE(engine->Scenes().LoadScene("nowhere"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "nowhere"));
}

TEST_F(SceneFilesTest, AsyncLoadHoldsActivationAtNinetyPercent) {
  engine->Scenes().LoadSceneNow(0);
  auto op = engine->Scenes().LoadSceneAsync("level");
  ASSERT_TRUE(op);
  op->SetAllowSceneActivation(false);
  EXPECT_FLOAT_EQ(op->Progress(), 0.0f);
  engine->RunFrame(0.02f);
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(op->IsDone());
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "menu");
  // A second frame shows that the load is really held back, not merely one frame late.
  engine->RunFrame(0.02f);
  EXPECT_FALSE(op->IsDone());
  // Releasing the hold does not switch scenes on the spot; the next frame does it.
  op->SetAllowSceneActivation(true);
  engine->RunFrame(0.02f);
  EXPECT_TRUE(op->IsDone());
  EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "level");
}

TEST_F(SceneFilesTest, BadDataGivesOneErrorNamingFileAndObject) {
  struct Case {
    const char* file;
    const char* text;
    const char* expected;
  };
  // Each text breaks a different stage: parsing, the component type, a field's name, a field's
  // type, a reference, a template file and a value inside a nested list. The expected text is only
  // part of the message, but it includes the object path or index that leads to the mistake.
  const Case cases[] = {
      {"bad1.json", R"({"objects": [ {"name": "A",)", "malformed JSON"},
      {"bad2.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "unknown component type 'Nope'"},
      {"bad3.json",
       R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Part", "masss": 1}]}]}]})",
       "object 'A/B' component 'Part': unknown field 'masss'"},
      {"bad4.json", R"({"objects": [{"name": "A", "components": [{"type": "Part", "mass": "heavy"}]}]})",
       "Part'.mass: expected a number, found a string"},
      {"bad5.json",
       R"({"objects": [{"name": "A", "components": [{"type": "Part", "target": "A/Missing"}]}]})",
       "dangling reference 'A/Missing'"},
      {"bad6.json", R"({"objects": [{"template": "templates/none.json"}]})",
       "templates/none.json: file not found"},
      {"bad7.json",
       R"({"objects": [{"name": "A", "components": [{"type": "Part", "axles": [{"width": true}]}]}]})",
       "axles[0].width: expected a number"},
  };
  for (const Case& c : cases) {
    content.Write(c.file, c.text);
    // Opened anew for each case, so errors from earlier cases do not add to the count.
    LogCapture logs;
    EXPECT_EQ(engine->Scenes().LoadSceneFile(c.file), nullptr) << c.file;
    // Exactly one error, so a mistake must not set off follow-up messages. It is an ASSERT because
    // the next lines read the first entry.
    ASSERT_EQ(logs.Count(LogLevel::Error, ""), 1) << c.file;
    EXPECT_NE(logs.Lines()[0].text.find(c.expected), std::string::npos) << logs.Lines()[0].text;
    EXPECT_NE(logs.Lines()[0].text.find(c.file), std::string::npos) << logs.Lines()[0].text;
  }
  LogCapture logs;
  EXPECT_EQ(engine->Scenes().LoadSceneFile("missing.json"), nullptr);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "missing.json: file not found"));
}

// A modder's mutated copy of a file must get the same one-line error as any other bad data
// (never an abort inside the JSON library, never a value that silently wraps or turns into
// infinity): one row per kind of value the loader reads.
TEST_F(SceneFilesTest, WrongTypesAndOutOfRangeValuesGiveTheSameOneLineError) {
  // Each row: one scene object, and part of the error it must give.
  const auto part = [](const char* fields) {
    return std::string(R"({"name": "A", "components": [{"type": "Part", )") + fields + "}]}";
  };
  // Several numbers are chosen for what a careless conversion would make of them. 4294967297 is
  // 2^32 + 1 and would wrap to 1 in 32 bits, 8589934592 is 2^33 and would wrap to 0, and 1e39 is
  // above the largest float, about 3.4e38, and would become infinity.
  const std::string rows[][2] = {
      // Overrides of a template instance.
      {R"({"template": "templates/car.json", "overrides": [{"path": "Body", "type": 5}]})",
       "object 'Car' overrides[0]: 'type' expected a string, found a number"},
      {R"({"template": "templates/car.json", "overrides": [{"path": 5, "type": "Part"}]})",
       "overrides[0]: 'path' expected a string, found a number"},
      {R"({"template": "templates/car.json", "overrides": [{"path": "Body", "type": "Part", "index": "0"}]})",
       "overrides[0]: 'index' expected a whole number, found a string"},
      {R"({"template": "templates/car.json", "overrides": [{"path": "Body", "type": "Part", "index": -1}]})",
       "'index' expected a whole number from 0 to 2147483647, found -1"},
      {R"({"template": "templates/car.json", "overrides": [3]})",
       "overrides[0]: expected an object, found a number"},
      {R"({"template": "templates/car.json", "overrides": [{"path": "Body", "type": "Part", "fields": []}]})",
       "'fields' expected an object, found a list"},
      {R"({"template": "templates/car.json", "name": 7})",
       "object 'Car': 'name' expected a string, found a number"},
      {R"({"template": 7})", "'template' expected a string, found a number"},
      // The object header.
      {R"({"name": "A", "rotation": {"w": "1"}})",
       "object 'A': 'rotation' expects w: expected a number, found a string"},
      {R"({"name": "A", "rotation": {"x": 0, "w": 0}})", "quaternion needs a length"},
      {R"({"name": "A", "rotation": {"w": 1, "q": 0}})", "unknown quaternion part 'q'"},
      {R"({"name": "A", "rotation": [0, 1e300, 0]})", "[1]: expected a finite number, found 1e+300"},
      {R"({"name": "A", "position": [1e300, 0, 0]})",
       "'position' expects [x, y, z]: [0]: expected a finite number, found 1e+300"},
      {R"({"name": "A", "scale": [1, 1, 3.5e38]})",
       "'scale' expects [x, y, z]: [2]: expected a finite number"},
      {R"({"name": "A", "layer": 40})", "'layer' expected a whole number from 0 to 31, found 40"},
      {R"({"name": "A", "layer": 1e300})", "'layer' expected a whole number from 0 to 31, found 1e+300"},
      {R"({"name": "A", "active": 1})", "'active' expected true or false, found a number"},
      {R"({"name": "A", "tag": 3})", "'tag' expected a string, found a number"},
      // Component fields.
      {part(R"("mass": 1e39)"), "Part'.mass: expected a finite number, found 1e+39"},
      {part(R"("count": 4294967297)"),
       "Part'.count: expected a whole number from -2147483648 to 2147483647, found 4294967297"},
      {part(R"("count": 1e300)"), "Part'.count: expected a whole number"},
      {part(R"("count": 1.5)"), "Part'.count: expected a whole number"},
      {part(R"("shade": 5)"), "Part'.shade: expected a whole number from 0 to 1, found 5"},
      {part(R"("shade": -1)"), "Part'.shade: expected a whole number from 0 to 1, found -1"},
      {part(R"("mask": 8589934592)"), "Part'.mask: expected a whole number from -2147483648 to 4294967295"},
      {part(R"("mask": [32])"), "Part'.mask: layers: expected a whole number from 0 to 31, found 32"},
      {part(R"("curve": [{"time": "0", "value": 1}])"),
       "Part'.curve[0].time: expected a number, found a string"},
      {part(R"("curve": [{"time": 0, "velue": 1}])"), "Part'.curve[0]: unknown field 'velue'"},
      {part(R"("curve": [[0, 1e300]])"), "Part'.curve[0]: [1]: expected a finite number"},
      {part(R"("turn": {"w": "1"})"), "Part'.turn: w: expected a number, found a string"},
      {part(R"("tint": [1, 0, "0"])"), "Part'.tint: [2]: expected a number, found a string"},
      {part(R"("offset": [0, 0, 1e39])"), "Part'.offset: [2]: expected a finite number"},
      {part(R"("values": [1, "2"])"), "Part'.values[1]: expected a number, found a string"},
      {part(R"("flag": 2)"), "Part'.flag: expected true or false, found a number"},
      {part(R"("target": {"$ext": 0})"), "Part'.target: $ext: expected no index"},
      {part(R"("enabled": "yes")"), "'enabled' expected true or false, found a string"},
  };
  int n = 0;
  for (const auto& row : rows) {
    const std::string file = "wrong" + std::to_string(n++) + ".json";
    content.Write(file, R"({"objects": [)" + row[0] + "]}");
    LogCapture logs;
    EXPECT_EQ(engine->Scenes().LoadSceneFile(file), nullptr) << row[0];
    ASSERT_EQ(logs.Count(LogLevel::Error, ""), 1) << row[0];
    const std::string& line = logs.Lines()[0].text;
    EXPECT_NE(line.find(row[1]), std::string::npos) << row[0] << "\n -> " << line;
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(line.rfind(file, 0), 0u) << "the error starts with the file: " << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
  // Values at the edges of their ranges are still taken.
  content.Write(
      "edges.json",
      "{\"objects\": [" + part(R"("count": -2147483648, "shade": 1, "mask": -1, "mass": 3.4e38)") + "]}");
  Scene* s = engine->Scenes().LoadSceneFile("edges.json");
  ASSERT_NE(s, nullptr);
  const Part* p = s->Roots()[0]->GetComponent<Part>();
  EXPECT_EQ(p->count, INT32_MIN);
  EXPECT_EQ(p->shade, Shade::Dark);
  // A mask may be written as a signed number: -1 has all 32 bits set, which means every layer.
  EXPECT_EQ(p->mask.bits, 0xffffffffu);
  EXPECT_FLOAT_EQ(p->mass, 3.4e38f);
}

// Every path a file names is under the content folder: no absolute path, no climbing out with
// "..", no link that leads out; and what is read must be text.
TEST_F(SceneFilesTest, PathsNamedByContentStayInsideTheContentFolder) {
  // Holds a template that would load without trouble, so where a path really leads to it, the
  // refusal must come from the path check and not from a missing or broken file.
  test::TempDir outside;
  const std::string secret =
      outside.Write("secret.json", R"({"type": "Template", "root": {"name": "Secret"}})");
  std::error_code ec;
  // SetUp already made the templates folder by writing car.json. The path through the link looks
  // harmless as text, with no ".." and no leading slash, so only following the link shows where it
  // ends.
  std::filesystem::create_symlink(outside.Path(), content.Path() + "/templates/linked", ec);
  ASSERT_FALSE(ec) << ec.message();
  struct Case {
    std::string templatePath;
    const char* expected;
  };
  // The first row is the absolute path that Write returned. "templates/../../secret.json" begins
  // inside, but the second ".." climbs above the content folder. The four backslashes become two
  // in the string and one once the JSON is read. The drive letter is refused on every platform.
  const Case cases[] = {
      {secret, "asset paths are relative to the content folder and stay inside it"},
      {"../" + std::filesystem::path(outside.Path()).filename().string() + "/secret.json", "stay inside it"},
      {"templates/../../secret.json", "stay inside it"},
      {"templates\\\\car.json", "stay inside it"},
      {"C:/templates/car.json", "stay inside it"},
      {"templates/linked/secret.json", "leads out of the content folder through a link"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = "paths" + std::to_string(n++) + ".json";
    content.Write(file, R"({"objects": [{"template": ")" + c.templatePath + R"("}]})");
    LogCapture logs;
    EXPECT_EQ(engine->Scenes().LoadSceneFile(file), nullptr) << c.templatePath;
    EXPECT_TRUE(logs.Contains(LogLevel::Error, c.expected)) << c.templatePath;
  }
  // A NUL byte would end the text early for the JSON reader: what follows it must not vanish.
  content.Write("nul.json", std::string(R"({"objects": []})") + '\0' + R"(, "more": 1})");
  LogCapture logs;
  EXPECT_EQ(engine->Scenes().LoadSceneFile("nul.json"), nullptr);
  // The text before the NUL, {"objects": []}, is 15 bytes long and a complete scene by itself.
  // Without this check the load would succeed and the rest would be lost unnoticed.
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "nul.json: a NUL byte at offset 15"));
  EXPECT_EQ(engine->Scenes().LoadSceneFile(content.Path()), nullptr);  // a folder is not a scene
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "not a regular file"));
}

TEST_F(SceneFilesTest, FailedLoadLeavesTheLoadedSceneAlone) {
  engine->Scenes().LoadSceneNow(0);
  Ref<Object> menu(engine->Scenes().ActiveScene().Roots()[0]);
  // Overwrites a file that is in the build list, so the name "level" is still found and the
  // failure comes only while its objects are being built.
  content.Write("scenes/level.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
  LogCapture logs;
  EXPECT_EQ(engine->Scenes().LoadSceneNow("level"), nullptr);
  // A single load normally destroys the open scene. The menu must survive here, so the old scene
  // may be dropped only after the new one has been built without error.
  EXPECT_TRUE(menu);
  EXPECT_EQ(engine->Scenes().ActiveScene().Name(), "menu");
}

}  // namespace
}  // namespace wf
