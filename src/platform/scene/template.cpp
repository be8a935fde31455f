/*
 * Creates live objects from template data or by copying an existing object. Both routes produce
 * JSON, build a tree from it with BuildObject and end in Finish, which applies the fields, sets
 * the pose and only then wakes the objects. One BuildContext carries roots, pending fields and the
 * first error through all these steps.
 */
#include "platform/scene/template.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_json.h"
#include "platform/scene/scene_manager.h"

namespace wf {

Template::Template() : data_(std::make_unique<TemplateData>()) {}
Template::~Template() = default;

const std::string& Template::RootName() const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string kNone;
  auto it = data_->root.find("name");
  return it != data_->root.end() && it->is_string() ? it->get_ref<const std::string&>() : kNone;
}

namespace {

// position and rotation must be both set or both null, as only position is tested. On an error the
// tree is destroyed before any of its hooks ran.
Object* Finish(BuildContext& ctx, Object* root, const Vec3* position, const Quat* rotation) {
  if (root) {
    ctx.roots = {root};
    ApplyPendingFields(ctx);
  }
  if (!ctx.error.empty()) {
    if (root) ctx.engine.DestroyImmediate(*root);
    log::Error("{0}", ctx.error);
    return nullptr;
  }
  if (position) root->transform().SetPositionAndRotation(*position, *rotation);
  ctx.engine.ActivateConstructed({root});
  return root;
}

Scene& TargetScene(Engine& e, Object* parent) {
  return parent ? parent->GetScene() : e.Scenes().ActiveScene();
}

Object* FromTemplate(const Template& t, const Vec3* position, const Quat* rotation, Object* parent) {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  // An instance line in a scene would be { "template": path }; building the root object of
  // the template directly gives the same tree.
  BuildContext ctx(*e, t.Data().file, true);
  Object* root = BuildObject(ctx, t.Data().root, TargetScene(*e, parent), parent);
  return Finish(ctx, root, position, rotation);
}

Object* FromObject(Object& original, const Vec3* position, const Quat* rotation, Object* parent) {
  Engine& e = original.engine();
  BuildContext ctx(e, "copy of '" + original.transform().Path() + "'", true);
  // The same ctx writes and builds: references that leave the tree are stored in its tables and
  // named in j by index. j must live until Finish has applied the fields pointing into it.
  const nlohmann::json j = WriteObject(ctx, original);
  Object* root = BuildObject(ctx, j, TargetScene(e, parent), parent);
  if (root && !position && !parent) {
    // Without a pose the copy takes the original's world pose.
    const Vec3 p = original.transform().Position();
    const Quat r = original.transform().Rotation();
    return Finish(ctx, root, &p, &r);
  }
  // Under a parent without a given pose, both pointers are null and the pose stays as built.
  return Finish(ctx, root, position, rotation);
}

}  // namespace

Object* Instantiate(const Template& t, Object* parent) { return FromTemplate(t, nullptr, nullptr, parent); }
Object* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Object* parent) {
  return FromTemplate(t, &position, &rotation, parent);
}
Object* Instantiate(Object& original, Object* parent) {
  return FromObject(original, nullptr, nullptr, parent);
}
Object* Instantiate(Object& original, const Vec3& position, const Quat& rotation, Object* parent) {
  return FromObject(original, &position, &rotation, parent);
}

}  // namespace wf
