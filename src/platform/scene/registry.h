// Component and asset types known by name, so authored files can create them.
// Each module registers its types in one function (RegisterPhysicsTypes, ...).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace wf {

class Component;
class Asset;
class AssetStore;

struct ComponentType {
  std::string name;
  std::type_index type;
  std::function<std::unique_ptr<Component>()> create;
  int executionOrder = 0;
};

struct AssetType {
  std::string name;
  std::type_index type;
  std::function<std::shared_ptr<Asset>()> create;
};

/// Loads an asset from a file whose extension it handles (".wav", ".gltf").
/// Returns nullptr and fills `error` on failure.
using AssetFileLoader =
    std::function<std::shared_ptr<Asset>(AssetStore& store, const std::string& fullPath, std::string& error)>;

class TypeRegistry {
 public:
  /// Registers a component type. Lower executionOrder runs its hooks earlier among the
  /// components created together and in every frame phase (default 0).
  template <class T>
  void Component(const std::string& name, int executionOrder = 0) {
    AddComponent(ComponentType{name, std::type_index(typeid(T)),
                               [] { return std::unique_ptr<wf::Component>(new T()); }, executionOrder});
  }
  /// Registers an asset type created from JSON files with "type": name.
  template <class T>
  void Asset(const std::string& name) {
    AddAsset(AssetType{name, std::type_index(typeid(T)), [] { return std::shared_ptr<wf::Asset>(new T()); }});
  }
  void FileLoader(const std::string& extension, AssetFileLoader loader) {
    fileLoaders_[extension] = std::move(loader);
  }

  const ComponentType* FindComponent(std::string_view name) const;
  const AssetType* FindAsset(std::string_view name) const;
  const AssetFileLoader* FindFileLoader(const std::string& extension) const;
  /// Registered name of a type, or its C++ name when unregistered.
  const std::string& NameOf(std::type_index type) const;
  int ExecutionOrderOf(std::type_index type) const;

 private:
  void AddComponent(ComponentType t);
  void AddAsset(AssetType t);

  std::map<std::string, ComponentType, std::less<>> components_;
  std::map<std::string, AssetType, std::less<>> assets_;
  std::unordered_map<std::type_index, const ComponentType*> byType_;
  std::unordered_map<std::string, AssetFileLoader> fileLoaders_;
  mutable std::unordered_map<std::type_index, std::string> otherNames_;
};

}  // namespace wf
