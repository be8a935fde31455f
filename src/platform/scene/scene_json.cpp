/*
 * Builds scene objects from JSON and writes live objects back into JSON that can be built again as
 * a copy. Building takes two passes: BuildObject creates the object tree with its components and
 * queues each component's JSON in ctx.pending, then ApplyPendingFields reads the queued fields,
 * when the objects that reference paths name exist. JsonReader and JsonWriter are both visitors
 * handed to VisitFields, so one field list serves both directions. The BuildContext carries the
 * shared state: roots for resolving paths, tables of external pointers, and the first error, which
 * stops the work that follows. Outside a template, roots must be filled before the second pass.
 */
#include "platform/scene/scene_json.h"

#include <fmt/format.h>

#include <climits>
#include <cmath>
#include <set>

#include "platform/scene/asset_store.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/fields.h"
#include "platform/scene/object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/template.h"
#include "platform/store/json_value.h"

namespace wf {

using nlohmann::json;

// Keeps only the first error, since later ones are often consequences of it. The result is false
// on every call, so a bool function can fail with "return ctx.Fail(...)".
bool BuildContext::Fail(const std::string& where, const std::string& what) {
  if (error.empty()) error = fmt::format("{0}: {1}: {2}", file, where, what);
  return false;
}

namespace {

// "#12" -> 12; -1 for anything that is not a plain index (no sign, no overflow).
int SegmentIndex(std::string_view seg) {
  // Needs '#' and one to nine digits. The length limit keeps v at 999999999 or less, so the sum
  // below cannot overflow; a lone "#" is refused.
  if (seg.size() < 2 || seg.size() > 10) return -1;
  long long v = 0;
  for (char ch : seg.substr(1)) {
    if (ch < '0' || ch > '9') return -1;
    v = v * 10 + (ch - '0');
  }
  return v > INT_MAX ? -1 : static_cast<int>(v);
}

// A segment starting with '#' is taken as an index and never compared with names. A plain name
// picks the first child that has it, so later siblings of the same name can only be reached by
// index.
Object* ChildBySegment(Object& parent, std::string_view seg) {
  const Transform& t = parent.transform();
  if (!seg.empty() && seg[0] == '#') {
    const int i = SegmentIndex(seg);
    return i >= 0 && i < t.ChildCount() ? &t.GetChild(i)->object() : nullptr;
  }
  for (Transform* c : t.Children())
    if (c->object().Name() == seg) return &c->object();
  return nullptr;
}

// Walks a path one segment at a time and returns nullptr as soon as a step finds nothing. In
// template mode the walk starts at the single root, so "#0/#2" is the third child of its first
// child and an empty path is the root itself. Otherwise the first segment chooses among the roots,
// so the same path means the third child of the first root and an empty path finds nothing.
Object* ResolvePath(const BuildContext& ctx, std::string_view path) {
  std::vector<std::string_view> segs;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    std::string_view s = path.substr(0, slash);
    // Empty segments and "." are dropped, so "a//b/./c" walks a, b, c.
    if (!s.empty() && s != ".") segs.push_back(s);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  Object* cur = nullptr;
  size_t i = 0;
  if (ctx.templateMode) {
    if (ctx.roots.empty()) return nullptr;
    cur = ctx.roots[0];
  } else {
    if (segs.empty()) return nullptr;
    const std::string_view first = segs[0];
    if (!first.empty() && first[0] == '#') {
      const int idx = SegmentIndex(first);
      if (idx >= 0 && idx < static_cast<int>(ctx.roots.size())) cur = ctx.roots[static_cast<size_t>(idx)];
    } else {
      for (Object* r : ctx.roots)
        if (r->Name() == first) {
          cur = r;
          break;
        }
    }
    // The first segment has been used up by choosing the root; template mode leaves i at 0 because
    // its root takes no segment.
    i = 1;
  }
  for (; cur && i < segs.size(); ++i) cur = ChildBySegment(*cur, segs[i]);
  return cur;
}

// A rotation as Euler degrees [x, y, z] or a quaternion {"x", "y", "z", "w"} (missing parts 0,
// w 1). A quaternion of zero length has no direction and is refused.
bool ReadRotation(const json& j, Quat& q, std::string& why) {
  // Both forms write q only after the whole value has been read and checked, so a refused rotation
  // leaves the caller's value as it was.
  if (j.is_object()) {
    float v[4] = {0, 0, 0, 1};
    const char* names[4] = {"x", "y", "z", "w"};
    for (auto it = j.begin(); it != j.end(); ++it) {
      int slot = -1;
      for (int i = 0; i < 4; ++i)
        if (it.key() == names[i]) slot = i;
      // A misspelt part is an error; otherwise it would silently count as its default.
      if (slot < 0) {
        why = fmt::format("unknown quaternion part '{0}'", it.key());
        return false;
      }
      if (!jsonv::ReadFloat(*it, v[slot], why)) {
        why = fmt::format("{0}: {1}", it.key(), why);
        return false;
      }
    }
    const Quat r{v[0], v[1], v[2], v[3]};
    // Summed in double, because the square of a large float would overflow to infinity in float.
    const double len2 = double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z + double(r.w) * r.w;
    // This is the squared length, so 1e-12 means a length of 1e-6. The negated comparison also
    // refuses NaN, which compares false with everything.
    if (!(len2 > 1e-12) || !std::isfinite(len2)) {
      why = "a quaternion needs a length that is not zero";
      return false;
    }
    // Any usable length is accepted and scaled to one, so {"w": 2} is the same rotation as {"w":
    // 1}.
    q = r.Normalized();
    return true;
  }
  float e[3];
  if (!jsonv::ReadFloats(j, e, 3, why)) {
    why = "Euler degrees [x, y, z] or {\"x\", \"y\", \"z\", \"w\"}: " + why;
    return false;
  }
  q = Quat::Euler(e[0], e[1], e[2]);
  return true;
}

// Reads authored fields from JSON, reporting the first problem with the field's path.
class JsonReader final : public FieldVisitor {
 public:
  // The first frame is the whole field object with an empty path, for which Where falls back to
  // where_. The frame keeps a pointer, so fields must outlive the reader.
  JsonReader(BuildContext& ctx, const json& fields, std::string where) : ctx_(ctx), where_(std::move(where)) {
    frames_.push_back({&fields, false, {}, ""});
  }

  // Call after VisitFields: by then each key that was asked for is marked as used, and a remaining
  // key that is not in ignored is an error. Returns false for an earlier error too.
  bool Finish(std::initializer_list<const char*> ignored) {
    CheckUnknown(frames_.back(), ignored);
    return ctx_.error.empty();
  }

  void Bool(const char* name, bool& v) override {
    if (const json* j = Lookup(name)) {
      // 0 and 1 stand for false and true in older files.
      int n = 0;
      std::string why;
      // A number other than 0 or 1 fails ReadInt and falls through to ReadBool, whose message
      // replaces why.
      if (j->is_number() && jsonv::ReadInt(*j, n, why, 0, 1))
        v = n != 0;
      else if (!jsonv::ReadBool(*j, v, why))
        Bad(name, why);
    }
  }
  void Int(const char* name, int& v) override { IntIn(name, v, INT_MIN, INT_MAX); }
  void Enum(const char* name, int& v, int last) override { IntIn(name, v, 0, last); }
  void Float(const char* name, float& v) override {
    if (const json* j = Lookup(name)) {
      // Infinity is written out as a word (an unbreakable joint); numbers must be finite.
      if (j->is_string() && (j->get<std::string>() == "inf" || j->get<std::string>() == "Infinity"))
        v = INFINITY;
      else if (j->is_string() && (j->get<std::string>() == "-inf" || j->get<std::string>() == "-Infinity"))
        v = -INFINITY;
      else if (std::string why; !jsonv::ReadFloat(*j, v, why))
        Bad(name, why);
    }
  }
  // null stands for the empty string here, while a missing field leaves v alone.
  void String(const char* name, std::string& v) override {
    if (const json* j = Lookup(name)) {
      if (j->is_null())
        v.clear();
      else if (std::string why; !jsonv::ReadString(*j, v, why))
        Bad(name, why);
    }
  }
  void Floats(const char* name, float* v, int count) override {
    if (const json* j = Lookup(name))
      if (std::string why; !jsonv::ReadFloats(*j, v, count, why)) Bad(name, why);
  }
  void ColorField(const char* name, Color& c) override {
    const json* j = Lookup(name);
    if (!j) return;
    if (j->is_string()) {
      const std::string s = j->get<std::string>();
      unsigned r = 0, g = 0, b = 0, a = 255;
      // Seven characters mean no alpha, so a keeps 255: "#ff8000" gives r 1, g 128/255 (about
      // 0.5), b 0 and a 1.
      const int n = s.size() == 7 ? std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b)
                                  : std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a);
      if ((s.size() != 7 && s.size() != 9) || n < 3) return Wrong(name, "#rrggbb or #rrggbbaa", *j);
      c = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
      return;
    }
    if (!j->is_array() || (j->size() != 3 && j->size() != 4))
      return Wrong(name, "[r, g, b] or [r, g, b, a]", *j);
    // With three numbers the fourth slot keeps 1, an opaque colour.
    float v[4] = {0, 0, 0, 1};
    if (std::string why; !jsonv::ReadFloats(*j, v, static_cast<int>(j->size()), why)) return Bad(name, why);
    c = {v[0], v[1], v[2], v[3]};
  }
  void Rotation(const char* name, Quat& q) override {
    const json* j = Lookup(name);
    if (!j) return;
    std::string why;
    if (!ReadRotation(*j, q, why)) Bad(name, why);
  }
  // Takes either a bare list of keys or an object holding it under "keys". The keys are collected
  // in out and handed over at the end, so a bad key leaves the old curve in place.
  void CurveField(const char* name, Curve& curve) override {
    const json* j = Lookup(name);
    if (!j) return;
    const json* keys = j->is_object() ? (j->contains("keys") ? &(*j)["keys"] : nullptr) : j;
    if (!keys || !keys->is_array()) return Wrong(name, "a list of keys", *j);
    std::vector<CurveKey> out;
    for (const json& k : *keys) {
      CurveKey key;
      // out.size() is the index of the key being read, since each good key is appended before the
      // next one starts.
      const std::string where = fmt::format("{0}[{1}]", Where(name), out.size());
      std::string why;
      if (k.is_array() && (k.size() == 2 || k.size() == 4)) {
        // A key of two numbers leaves both tangents at 0: [1, 5] is time 1, value 5, flat on both
        // sides.
        float v[4] = {0, 0, 0, 0};
        if (!jsonv::ReadFloats(k, v, static_cast<int>(k.size()), why)) return (void)ctx_.Fail(where, why);
        key = {v[0], v[1], v[2], v[3]};
      } else if (k.is_object()) {
        const std::pair<const char*, float*> parts[] = {{"time", &key.time},
                                                        {"value", &key.value},
                                                        {"inTangent", &key.inTangent},
                                                        {"outTangent", &key.outTangent}};
        // Goes over the keys that are present rather than the four known names, so an unknown key
        // is noticed and a missing one keeps the default of CurveKey.
        for (auto it = k.begin(); it != k.end(); ++it) {
          float* target = nullptr;
          for (const auto& [partName, slot] : parts)
            if (it.key() == partName) target = slot;
          if (!target) return (void)ctx_.Fail(where, fmt::format("unknown field '{0}'", it.key()));
          if (!jsonv::ReadFloat(*it, *target, why)) return (void)ctx_.Fail(where + "." + it.key(), why);
        }
      } else {
        return Wrong(name, "keys [time, value] or [time, value, in, out]", *j);
      }
      out.push_back(key);
    }
    curve.SetKeys(std::move(out));
  }
  // Accepts the mask as a number or as a list of layer indices: [0, 3] gives 1 | 8 = 9. An empty
  // list gives 0.
  void Mask(const char* name, uint32_t& bits) override {
    const json* j = Lookup(name);
    if (!j) return;
    std::string why;
    if (j->is_number()) {
      int64_t v = 0;
      // A signed 32-bit number stands for its bits (-1: every layer).
      if (!jsonv::ReadInt64(*j, v, why, INT32_MIN, UINT32_MAX)) return Bad(name, why);
      bits = static_cast<uint32_t>(v);
    } else if (j->is_array()) {
      uint32_t out = 0;
      for (const json& l : *j) {
        int layer = 0;
        // The limit of 31 also keeps the shift below inside the 32 bits of the mask.
        if (!jsonv::ReadInt(l, layer, why, 0, 31)) return Bad(name, "layers: " + why);
        out |= 1u << layer;
      }
      bits = out;
    } else {
      Wrong(name, "a layer mask or a list of layers", *j);
    }
  }
  // resolve is null for a field that holds an Object; otherwise it looks up the wanted component
  // on the object the path leads to. Needs ctx_.roots filled and the tree built, which is why
  // fields are read in the second pass.
  void Reference(const char* name, Object*& object, Component*& component,
                 Component* (*resolve)(Object&)) override {
    const json* j = Lookup(name);
    if (!j) return;
    if (j->is_null()) {
      object = nullptr;
      component = nullptr;
      return;
    }
    if (const json* ext = jsonv::Member(*j, "$ext")) {
      // Only copies of live objects write these; an authored file has no table to index.
      size_t i = 0;
      std::string why;
      // The index must lie inside the table that matches the kind of field, because objects and
      // components are numbered separately.
      if (!jsonv::ReadIndex(*ext, i, resolve ? ctx_.externalComponents.size() : ctx_.externalObjects.size(),
                            why))
        return Bad(name, "$ext: " + why);
      if (resolve)
        component = ctx_.externalComponents[i];
      else
        object = ctx_.externalObjects[i];
      return;
    }
    if (!j->is_string()) return Wrong(name, "a path", *j);
    const std::string path = j->get<std::string>();
    Object* target = ResolvePath(ctx_, path);
    if (!target) {
      ctx_.Fail(Where(name), fmt::format("dangling reference '{0}'", path));
      return;
    }
    object = target;
    if (resolve) {
      component = resolve(*target);
      if (!component) ctx_.Fail(Where(name), fmt::format("'{0}' has no component of the field's type", path));
    }
  }
  void AssetPath(const char* name, std::shared_ptr<Asset>& asset, bool (*accepts)(const Asset&)) override {
    const json* j = Lookup(name);
    if (!j) return;
    if (j->is_null()) {
      asset.reset();
      return;
    }
    if (const json* ext = jsonv::Member(*j, "$asset")) {
      size_t i = 0;
      std::string why;
      if (!jsonv::ReadIndex(*ext, i, ctx_.externalAssets.size(), why)) return Bad(name, "$asset: " + why);
      asset = ctx_.externalAssets[i];
      return;
    }
    if (!j->is_string()) return Wrong(name, "an asset path", *j);
    std::string err;
    std::shared_ptr<Asset> a = ctx_.engine.Assets().TryLoad(j->get<std::string>(), err);
    if (!a) {
      ctx_.Fail(Where(name), err);
      return;
    }
    // Checked before the assignment, so an asset of the wrong type never reaches the field.
    if (!accepts(*a)) {
      ctx_.Fail(Where(name), fmt::format("asset '{0}' has the wrong type", j->get<std::string>()));
      return;
    }
    asset = std::move(a);
  }
  // Pushes a frame only when it returns true, so EndStruct must be called only then. A missing
  // struct leaves its fields as they are.
  bool BeginStruct(const char* name) override {
    const json* j = Lookup(name);
    if (!j) return false;
    if (!j->is_object()) {
      Wrong(name, "an object", *j);
      return false;
    }
    frames_.push_back({j, false, {}, Where(name)});
    return true;
  }
  // Each struct checks its own keys before its frame goes; Finish only covers the outermost
  // object.
  void EndStruct() override {
    CheckUnknown(frames_.back(), {});
    frames_.pop_back();
  }
  // Always pushes a list frame, even for a missing or wrong value, so EndList must always follow.
  // Without a JSON list the given size is returned, which keeps the current length.
  size_t BeginList(const char* name, size_t size) override {
    const json* j = Lookup(name);
    if (j && !j->is_array()) {
      Wrong(name, "a list", *j);
      j = nullptr;
    }
    lists_.push_back({j, Where(name)});
    return j ? j->size() : size;
  }
  void BeginElement(size_t index) override {
    const ListFrame& l = lists_.back();
    // A null node makes Lookup find nothing, so the elements of a list that is not in the JSON
    // keep their values.
    const json* e = l.node ? &(*l.node)[index] : nullptr;
    frames_.push_back({e, true, {}, fmt::format("{0}[{1}]", l.where, index)});
  }
  // No check for unknown keys is needed here: an element that is a struct is entered through
  // BeginStruct, whose own frame does it.
  void EndElement() override { frames_.pop_back(); }
  void EndList() override { lists_.pop_back(); }

 private:
  // One nesting level of the JSON being read. node is null when there is nothing to read at this
  // level, and used collects the names asked for, which CheckUnknown compares with the keys
  // present.
  struct Frame {
    const json* node;
    bool element;  ///< a list element: leaves read the node itself
    std::set<std::string> used;
    std::string where;
  };
  // A list being read. Its path is kept because BeginElement builds each element's path from it.
  struct ListFrame {
    const json* node;
    std::string where;
  };

  // The one way to a field's JSON. nullptr means "leave the value alone" and covers a missing
  // field, a missing parent and any earlier error, so the field methods need no checks of their
  // own for these.
  const json* Lookup(const char* name) {
    if (!ctx_.error.empty()) return nullptr;
    Frame& f = frames_.back();
    if (!f.node) return nullptr;
    // An empty name asks for the list element itself. Clearing the flag lets this succeed once per
    // element.
    if (f.element && name[0] == '\0') {
      // The element itself; a struct element is entered as an object.
      f.element = false;
      return f.node;
    }
    if (!f.node->is_object()) return nullptr;
    auto it = f.node->find(name);
    if (it == f.node->end()) return nullptr;
    // Marked as soon as it is found, whether or not its value turns out valid; a bad value is
    // reported by the caller.
    f.used.insert(name);
    return &*it;
  }
  // Builds the path shown in errors from the innermost frame. For a field x in the third element
  // of a list "points" it gives where_ followed by ".points[2].x"; the empty name of the element
  // adds nothing.
  std::string Where(const char* name) const {
    const std::string& base = frames_.back().where.empty() ? where_ : frames_.back().where;
    if (name[0] == '\0') return base;
    return fmt::format("{0}.{1}", base, name);
  }
  void Wrong(const char* name, const std::string& expected, const json& got) {
    ctx_.Fail(Where(name), fmt::format("expected {0}, found {1}", expected, jsonv::KindOf(got)));
  }
  void Bad(const char* name, const std::string& why) { ctx_.Fail(Where(name), why); }
  void IntIn(const char* name, int& v, int lo, int hi) {
    if (const json* j = Lookup(name)) {
      std::string why;
      if (j->is_boolean())
        v = j->get<bool>() ? 1 : 0;  // true and false stand for 1 and 0 in older files
      else if (!jsonv::ReadInt(*j, v, why, lo, hi))
        Bad(name, why);
    }
  }
  void CheckUnknown(const Frame& f, std::initializer_list<const char*> ignored) {
    // After an error Lookup stops marking names as used, so unread keys would look unknown; the
    // check is skipped then.
    if (!f.node || !f.node->is_object() || !ctx_.error.empty()) return;
    for (auto it = f.node->begin(); it != f.node->end(); ++it) {
      if (f.used.count(it.key())) continue;
      bool skip = false;
      for (const char* k : ignored) skip = skip || it.key() == k;
      if (!skip) {
        ctx_.Fail(f.where.empty() ? where_ : f.where, fmt::format("unknown field '{0}'", it.key()));
        return;
      }
    }
  }

  BuildContext& ctx_;
  std::string where_;
  std::vector<Frame> frames_;
  std::vector<ListFrame> lists_;
};

// Writes authored fields of a live component (for copies).
class JsonWriter final : public FieldVisitor {
 public:
  // Writes into out through pointers, so out must stay in place while the writer is in use. The
  // top of stack_ is the value that the next field goes into.
  JsonWriter(BuildContext& ctx, Object& root, json& out) : ctx_(ctx), root_(root) { stack_.push_back(&out); }

  void Bool(const char* n, bool& v) override { Put(n, v); }
  void Int(const char* n, int& v) override { Put(n, v); }
  void Float(const char* n, float& v) override {
    // JSON has no number for infinity; these words are ones JsonReader::Float turns back into it.
    if (std::isinf(v))
      Put(n, v > 0 ? "inf" : "-inf");
    else
      Put(n, v);
  }
  void String(const char* n, std::string& v) override { Put(n, v); }
  void Floats(const char* n, float* v, int count) override {
    json a = json::array();
    for (int i = 0; i < count; ++i) a.push_back(v[i]);
    Put(n, a);
  }
  void ColorField(const char* n, Color& c) override { Put(n, json::array({c.r, c.g, c.b, c.a})); }
  void Rotation(const char* n, Quat& q) override {
    // Written as a quaternion, so a copy does not pass through Euler angles.
    Put(n, json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}});
  }
  void CurveField(const char* n, Curve& c) override {
    json a = json::array();
    for (const CurveKey& k : c.Keys()) a.push_back(json::array({k.time, k.value, k.inTangent, k.outTangent}));
    Put(n, a);
  }
  // Widened to 64 bits so that a set top bit stays a positive number: 0x80000000 is written as
  // 2147483648, which the reader's upper limit admits.
  void Mask(const char* n, uint32_t& bits) override { Put(n, static_cast<int64_t>(bits)); }
  // A target inside the copied tree is written as a path, so the copy refers to its own
  // counterpart. Anything outside goes into a table of ctx_ and the copy refers to the same live
  // target.
  void Reference(const char* n, Object*& object, Component*& component,
                 Component* (*resolve)(Object&)) override {
    Object* target = resolve ? (component ? &component->object() : nullptr) : object;
    if (!target) return Put(n, nullptr);
    // A path names an object, not a component. It is used for a component only when resolve finds
    // that very one again; with two of a kind on one object, the other is written through the
    // table.
    if (target->transform().IsChildOf(root_.transform()) && (!resolve || resolve(*target) == component)) {
      return Put(n, RelativePath(*target));
    }
    if (resolve) {
      ctx_.externalComponents.push_back(component);
      // The entry was just appended, so its index is the new size minus one; the first gets 0.
      Put(n, json{{"$ext", ctx_.externalComponents.size() - 1}});
    } else {
      ctx_.externalObjects.push_back(object);
      Put(n, json{{"$ext", ctx_.externalObjects.size() - 1}});
    }
  }
  // Assets go through the table, not by path, so the copy shares the same instance and nothing is
  // loaded again.
  void AssetPath(const char* n, std::shared_ptr<Asset>& a, bool (*)(const Asset&)) override {
    if (!a) return Put(n, nullptr);
    ctx_.externalAssets.push_back(a);
    Put(n, json{{"$asset", ctx_.externalAssets.size() - 1}});
  }
  // Returns true every time, as a live struct always has fields to write, so EndStruct must always
  // follow.
  bool BeginStruct(const char* n) override {
    json* parent = stack_.back();
    json* obj = Slot(*parent, n);
    *obj = json::object();
    stack_.push_back(obj);
    return true;
  }
  void EndStruct() override { stack_.pop_back(); }
  size_t BeginList(const char* n, size_t size) override {
    json* arr = Slot(*stack_.back(), n);
    *arr = json::array();
    // The array gets its full length up front. Growing it later could move its elements and leave
    // the pointers taken in BeginElement dangling.
    for (size_t i = 0; i < size; ++i) arr->push_back(nullptr);
    stack_.push_back(arr);
    return size;
  }
  void BeginElement(size_t i) override {
    elements_.push_back(&(*stack_.back())[i]);
    stack_.push_back(elements_.back());
  }
  void EndElement() override {
    stack_.pop_back();
    elements_.pop_back();
  }
  void EndList() override { stack_.pop_back(); }

 private:
  // Finds where a value goes. An empty name means the current list element itself, as in
  // JsonReader::Lookup; any other name is created in parent when it is missing.
  json* Slot(json& parent, const char* n) {
    if (n[0] == '\0') return &parent;  // the element slot itself
    return &parent[n];
  }
  template <class V>
  void Put(const char* n, V&& v) {
    *Slot(*stack_.back(), n) = json(std::forward<V>(v));
  }
  // Climbs from target to the root, putting each index in front: the third child of the root's
  // first child gives "#2", then "#0/#2". Indices keep siblings with equal names apart. The target
  // must be the root or below it, which Reference tests first; the root itself gives an empty
  // path.
  std::string RelativePath(Object& target) {
    std::string path;
    for (Transform* t = &target.transform(); t != &root_.transform(); t = t->Parent()) {
      const std::string seg = fmt::format("#{0}", t->SiblingIndex());
      path = path.empty() ? seg : seg + "/" + path;
    }
    return path;
  }

  BuildContext& ctx_;
  Object& root_;
  std::vector<json*> stack_;
  std::vector<json*> elements_;
};

std::string ObjectWhere(const BuildContext& ctx, Object* o) {
  return fmt::format("object '{0}'", o ? o->transform().Path() : std::string("?"));
}

// A missing key is a success and leaves out unchanged. The read fills three floats starting at
// out.x, so it relies on x, y and z lying next to each other in Vec3.
bool ReadVec3(BuildContext& ctx, const json& j, const char* key, Vec3& out, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  std::string why;
  if (!jsonv::ReadFloats(*it, &out.x, 3, why))
    return ctx.Fail(where, fmt::format("'{0}' expects [x, y, z]: {1}", key, why));
  return true;
}

// Applies only the keys that are present, so a template instance keeps the template's values for
// the rest. "name" is accepted here but set by the callers.
bool ApplyObjectHeader(BuildContext& ctx, const json& j, Object& o, bool templateInstance) {
  const std::string where = ObjectWhere(ctx, &o);
  static const std::set<std::string> kKnown = {"name",     "tag",      "layer",    "active",
                                               "position", "rotation", "scale",    "components",
                                               "children", "template", "overrides"};
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!kKnown.count(it.key())) return ctx.Fail(where, fmt::format("unknown key '{0}'", it.key()));
  if (!templateInstance && j.contains("overrides")) return ctx.Fail(where, "'overrides' needs a 'template'");
  std::string why;
  if (const json* tag = jsonv::Member(j, "tag")) {
    std::string v;
    if (!jsonv::ReadString(*tag, v, why)) return ctx.Fail(where, "'tag' " + why);
    o.SetTag(v);
  }
  if (const json* layer = jsonv::Member(j, "layer")) {
    int v = 0;
    if (!jsonv::ReadInt(*layer, v, why, 0, 31)) return ctx.Fail(where, "'layer' " + why);
    o.SetLayer(v);
  }
  if (const json* active = jsonv::Member(j, "active")) {
    bool v = true;
    if (!jsonv::ReadBool(*active, v, why)) return ctx.Fail(where, "'active' " + why);
    o.SetActive(v);
  }
  Transform& t = o.transform();
  // Starts from the current values, so a missing position, rotation or scale is written back
  // unchanged.
  Vec3 p = t.LocalPosition(), s = t.LocalScale();
  if (!ReadVec3(ctx, j, "position", p, where) || !ReadVec3(ctx, j, "scale", s, where)) return false;
  Quat r = t.LocalRotation();
  if (const json* rot = jsonv::Member(j, "rotation"))
    if (!ReadRotation(*rot, r, why)) return ctx.Fail(where, "'rotation' expects " + why);
  t.SetLocalPositionAndRotation(p, r);
  t.SetLocalScale(s);
  return true;
}

// Creates the components but only queues their fields, since a reference may name an object that
// comes later in the document. On a template instance these are added to the ones the template
// brought.
bool BuildComponents(BuildContext& ctx, const json& j, Object& o) {
  auto it = j.find("components");
  if (it == j.end()) return true;
  const std::string where = ObjectWhere(ctx, &o);
  if (!it->is_array()) return ctx.Fail(where, "'components' expects a list");
  for (const json& cj : *it) {
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
      return ctx.Fail(where, "a component needs a \"type\"");
    const std::string type = cj["type"].get<std::string>();
    Component* c = o.AddComponent(type);
    if (!c) return ctx.Fail(where, fmt::format("unknown component type '{0}'", type));
    // The queue points into the JSON document, which must stay alive and unchanged until
    // ApplyPendingFields has run.
    ctx.pending.push_back({c, &cj});
  }
  return true;
}

bool BuildChildren(BuildContext& ctx, const json& j, Scene& scene, Object& o) {
  auto it = j.find("children");
  if (it == j.end()) return true;
  if (!it->is_array()) return ctx.Fail(ObjectWhere(ctx, &o), "'children' expects a list");
  for (const json& cj : *it) {
    BuildObject(ctx, cj, scene, &o);
    // The error is tested rather than the result, because BuildObject can return a child even
    // though it failed.
    if (!ctx.error.empty()) return false;
  }
  return true;
}

// Builds the template with its own fields first, then applies what the instance adds: name,
// header, components, children and overrides. Returns nullptr when the template could not be
// built. A later failure still returns the root, so callers must look at ctx.error.
Object* BuildTemplateInstance(BuildContext& ctx, const json& j, Scene& scene, Object* parent) {
  std::string path, why;
  if (!jsonv::ReadString(j["template"], path, why)) {
    ctx.Fail(parent ? ObjectWhere(ctx, parent) : std::string("objects"), "'template' " + why);
    return nullptr;
  }
  const std::string where = fmt::format("template instance '{0}'", path);
  // Each nested template raises depth by one, so a template that contains itself ends in an error
  // instead of endless recursion.
  if (ctx.depth > 16) {
    ctx.Fail(where, "templates nested too deeply (a template that contains itself?)");
    return nullptr;
  }
  std::string err;
  std::shared_ptr<Asset> a = ctx.engine.Assets().TryLoad(path, err);
  auto* tmpl = dynamic_cast<Template*>(a.get());
  if (!tmpl) {
    ctx.Fail(where, a ? "not a template" : err);
    return nullptr;
  }
  // The template's own references resolve inside the template.
  BuildContext inner(ctx.engine, tmpl->Data().file, true);
  inner.depth = ctx.depth + 1;
  Object* root = BuildObject(inner, tmpl->Data().root, scene, parent);
  if (root) {
    // Must be set before the fields are applied, as template paths start at this root. The
    // template's fields are read now, while those of the instance wait in ctx.pending and
    // therefore win.
    inner.roots = {root};
    ApplyPendingFields(inner);
  }
  if (!inner.error.empty()) {
    // Removes the partly built instance. The inner error already names the template's file and
    // place, and is passed on behind the place of the instance.
    if (root) ctx.engine.DestroyImmediate(*root);
    ctx.Fail(where, inner.error);
    return nullptr;
  }
  if (const json* name = jsonv::Member(j, "name")) {
    std::string v;
    if (!jsonv::ReadString(*name, v, why)) {
      ctx.Fail(ObjectWhere(ctx, root), "'name' " + why);
      return root;
    }
    root->SetName(v);
  }
  // Components and children come before the overrides, so an override can also target what the
  // instance itself added.
  if (!ApplyObjectHeader(ctx, j, *root, true) || !BuildComponents(ctx, j, *root) ||
      !BuildChildren(ctx, j, scene, *root))
    return root;
  if (auto it = j.find("overrides"); it != j.end()) {
    if (!it->is_array()) {
      ctx.Fail(ObjectWhere(ctx, root), "'overrides' expects a list");
      return root;
    }
    for (size_t oi = 0; oi < it->size(); ++oi) {
      const json& ov = (*it)[oi];
      const std::string ow = fmt::format("{0} overrides[{1}]", ObjectWhere(ctx, root), oi);
      if (!ov.is_object()) {
        ctx.Fail(ow, fmt::format("expected an object, found {0}", jsonv::KindOf(ov)));
        return root;
      }
      std::string opath, type;
      int index = 0;
      for (auto f = ov.begin(); f != ov.end(); ++f) {
        const std::string& k = f.key();
        // Each branch leaves its reason in why when it fails; the last two set it with a comma
        // expression that yields false.
        const bool ok = k == "path"    ? jsonv::ReadString(*f, opath, why)
                        : k == "type"  ? jsonv::ReadString(*f, type, why)
                        : k == "index" ? jsonv::ReadInt(*f, index, why, 0, INT_MAX)
                        : k == "fields"
                            ? (f->is_object() ||
                               (why = fmt::format("expected an object, found {0}", jsonv::KindOf(*f)), false))
                            : (why = "unknown key", false);
        if (!ok) {
          ctx.Fail(ow, fmt::format("'{0}' {1}", k, why));
          return root;
        }
      }
      // A separate context makes the override path start at the instance's root, whatever roots
      // ctx has. An empty or missing path is the root itself.
      BuildContext local(ctx.engine, ctx.file, true);
      local.roots = {root};
      Object* target = ResolvePath(local, opath);
      if (!target) {
        ctx.Fail(ObjectWhere(ctx, root), fmt::format("override path '{0}' not found", opath));
        return root;
      }
      Component* found = nullptr;
      // Counts only components whose type name matches, because seen++ runs after the name test.
      // With index 1 the first match is passed over and the second taken; index defaults to 0.
      int seen = 0;
      for (const auto& c : target->Components())
        if (c->TypeName() == type && seen++ == index) found = c.get();
      if (!found) {
        ctx.Fail(ObjectWhere(ctx, target), fmt::format("override: no component '{0}'", type));
        return root;
      }
      // Queued behind the instance's earlier entries, so when two overrides set the same field the
      // later one wins. Its references are resolved in ctx, not in the template.
      if (auto f = ov.find("fields"); f != ov.end()) ctx.pending.push_back({found, &*f});
    }
  }
  return root;
}

}  // namespace

// Creates one object and everything below it, leaving component fields in ctx.pending and hooks
// waiting for the engine's activation. Success must be judged by ctx.error: a failed child, or a
// template instance that fails late, is still returned.
Object* BuildObject(BuildContext& ctx, const json& j, Scene& scene, Object* parent) {
  if (!ctx.error.empty()) return nullptr;
  if (!j.is_object()) {
    ctx.Fail(parent ? ObjectWhere(ctx, parent) : std::string("objects"), "an object must be a JSON object");
    return nullptr;
  }
  if (j.contains("template")) return BuildTemplateInstance(ctx, j, scene, parent);
  std::string name = "Object";
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) {
      ctx.Fail(parent ? ObjectWhere(ctx, parent) : std::string("objects"), "'name' expects a string");
      return nullptr;
    }
    name = it->get<std::string>();
  }
  Object* o = scene.CreateConstructing(std::move(name));
  // Parented first; the position, rotation and scale applied next are local to this parent.
  if (parent) o->transform().SetParent(&parent->transform(), false);
  if (!ApplyObjectHeader(ctx, j, *o, false) || !BuildComponents(ctx, j, *o) ||
      !BuildChildren(ctx, j, scene, *o)) {
    // Only a root is destroyed here. A failed child stays attached to its parent, and the error
    // makes each caller up the tree stop as well.
    if (!parent) ctx.engine.DestroyImmediate(*o);
    return parent ? o : nullptr;
  }
  return o;
}

// Reads straight into the component, so fields read before a failure keep their new values.
bool ReadFields(BuildContext& ctx, const json& fields, Component& c, const std::string& where) {
  JsonReader reader(ctx, fields, where);
  c.VisitFields(reader);
  // These two keys belong to the component entry itself and are not visited as fields, so they
  // must not be reported as unknown.
  if (!reader.Finish({"type", "enabled"})) return false;
  if (const json* enabled = jsonv::Member(fields, "enabled")) {
    bool v = true;
    std::string why;
    if (!jsonv::ReadBool(*enabled, v, why)) return ctx.Fail(where, "'enabled' " + why);
    // Comes last, so that the component already holds its authored values when its enabled state
    // changes.
    c.SetEnabled(v);
  }
  return true;
}

// Unlike for a component, "enabled" is not exempt here: it is an unknown field unless the asset
// visits it.
bool ReadAssetFields(BuildContext& ctx, const json& fields, Asset& a) {
  JsonReader reader(ctx, fields, "asset");
  a.VisitFields(reader);
  return reader.Finish({"type"});
}

// The second pass: call it once the tree is complete and ctx.roots is set. Entries run in the
// order they were queued.
bool ApplyPendingFields(BuildContext& ctx) {
  // With an error already set no entry is touched, which matters because a failed build may have
  // destroyed the components they point to. The queue is emptied in either case.
  for (size_t i = 0; i < ctx.pending.size() && ctx.error.empty(); ++i) {
    auto& p = ctx.pending[i];
    const std::string where =
        fmt::format("{0} component '{1}'", ObjectWhere(ctx, &p.component->object()), p.component->TypeName());
    ReadFields(ctx, *p.fields, *p.component, where);
  }
  ctx.pending.clear();
  return ctx.error.empty();
}

// Writes the tree in the form BuildObject reads. "$ext" and "$asset" entries are indices into the
// tables of this ctx, so the context that reads the result needs the same tables in the same
// order.
json WriteObject(BuildContext& ctx, Object& root) {
  // A std::function, so that the lambda can call itself for the children.
  std::function<json(Object&)> write = [&](Object& o) {
    json j;
    j["name"] = o.Name();
    j["tag"] = o.Tag();
    j["layer"] = o.Layer();
    j["active"] = o.ActiveSelf();
    const Transform& t = o.transform();
    j["position"] = json::array({t.LocalPosition().x, t.LocalPosition().y, t.LocalPosition().z});
    const Quat q = t.LocalRotation();
    j["rotation"] = json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
    j["scale"] = json::array({t.LocalScale().x, t.LocalScale().y, t.LocalScale().z});
    json comps = json::array();
    for (const auto& c : o.Components()) {
      // Components and children on their way to destruction are left out, so the copy does not
      // bring them back.
      if (c->IsDestroying()) continue;
      json cj = json::object();
      // Gets the root of the whole copy rather than o, because reference paths start there at
      // every depth.
      JsonWriter w(ctx, root, cj);
      c->VisitFields(w);
      // Set after the fields, so a visited field with one of these names cannot replace them.
      cj["type"] = c->TypeName();
      cj["enabled"] = c->Enabled();
      comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    json children = json::array();
    for (Transform* ch : t.Children())
      if (!ch->object().IsDestroying()) children.push_back(write(ch->object()));
    j["children"] = std::move(children);
    return j;
  };
  return write(root);
}

}  // namespace wf
