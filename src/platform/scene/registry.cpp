/*
 * Stores registered types by name, and indexes components by C++ type as well, so that a live
 * component can be given its name and execution order.
 */
#include "platform/scene/registry.h"

namespace wf {

void TypeRegistry::AddComponent(ComponentType t) {
  const std::string name = t.name;
  auto [it, inserted] = components_.insert_or_assign(name, std::move(t));
  // The pointer stays valid as more types are added, because std::map does not move its nodes.
  byType_[it->second.type] = &it->second;
}

void TypeRegistry::AddAsset(AssetType t) {
  const std::string name = t.name;
  assets_.insert_or_assign(name, std::move(t));
}

const ComponentType* TypeRegistry::FindComponent(std::string_view name) const {
  auto it = components_.find(name);
  return it == components_.end() ? nullptr : &it->second;
}

const AssetType* TypeRegistry::FindAsset(std::string_view name) const {
  auto it = assets_.find(name);
  return it == assets_.end() ? nullptr : &it->second;
}

const AssetFileLoader* TypeRegistry::FindFileLoader(const std::string& extension) const {
  auto it = fileLoaders_.find(extension);
  return it == fileLoaders_.end() ? nullptr : &it->second;
}

const std::string& TypeRegistry::NameOf(std::type_index type) const {
  auto it = byType_.find(type);
  if (it != byType_.end()) return it->second->name;
  // The name is stored rather than returned as a temporary, because callers such as
  // Object::AttachTyped keep its address.
  auto [o, inserted] = otherNames_.emplace(type, type.name());
  return o->second;
}

int TypeRegistry::ExecutionOrderOf(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? 0 : it->second->executionOrder;
}

}  // namespace wf
