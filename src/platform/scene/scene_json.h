// Reading and writing object trees as JSON (scenes, templates, copies of live objects).
// Platform-internal: game code uses SceneManager, Template and Instantiate.
//
// An object is { "name", "tag", "layer", "active", "position", "rotation" (Euler degrees or
// {"x","y","z","w"}), "scale", "components": [ { "type": "Wheel", "enabled": true, fields } ],
// "children": [ ... ] }, or an instance of a template file:
// { "template": "templates/sedan.json", "name", "position", ..., "components": [extra],
//   "children": [extra], "overrides": [ { "path": "Body/Door", "type": "Wheel", "fields": {} } ] }.
// References are paths of object names separated by '/' ("#2" picks a child by index): in a
// scene they start at a root object's name, in a template at the template's root ("" is the
// root itself). Assets are paths under the content folder.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/asset.h"

namespace wf {

class Engine;
class Object;
class Component;
class Scene;

struct TemplateData {
  nlohmann::json root;
  std::string file;
};

struct BuildContext {
  BuildContext(Engine& e, std::string f, bool templateMode_)
      : engine(e), file(std::move(f)), templateMode(templateMode_) {}
  Engine& engine;
  std::string file;   ///< file named in errors
  bool templateMode;  ///< references are relative to the single root
  std::vector<Object*> roots;
  struct PendingFields {
    Component* component;
    const nlohmann::json* fields;
  };
  std::vector<PendingFields> pending;
  // Targets outside a copied tree, named in the copy's JSON by index.
  std::vector<Object*> externalObjects;
  std::vector<Component*> externalComponents;
  std::vector<std::shared_ptr<Asset>> externalAssets;
  std::string error;  ///< first error; building stops at it
  int depth = 0;      ///< template nesting, to refuse a template that contains itself

  bool Fail(const std::string& where, const std::string& what);
};

/// Builds one object (and its subtree) under parent in scene; its hooks wait for
/// Engine::ActivateConstructed. nullptr when ctx.error was set.
Object* BuildObject(BuildContext& ctx, const nlohmann::json& j, Scene& scene, Object* parent);
/// Applies the fields recorded while building (references resolve against ctx.roots).
bool ApplyPendingFields(BuildContext& ctx);
/// Reads fields into a component or asset-like visitable from a JSON object.
bool ReadFields(BuildContext& ctx, const nlohmann::json& fields, Component& c, const std::string& where);
bool ReadAssetFields(BuildContext& ctx, const nlohmann::json& fields, Asset& a);
/// Writes a live object tree; references outside `root` go to ctx's external tables.
nlohmann::json WriteObject(BuildContext& ctx, Object& root);

}  // namespace wf
