// Loads assets by path under the content folder and shares them: the same path gives the
// same asset until it is dropped.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/scene/asset.h"

namespace wf {

class Engine;

class AssetStore {
 public:
  AssetStore(Engine& engine, std::string contentDir);

  /// The asset at a path under the content folder ("materials/asphalt.json"), loaded on
  /// first use; nullptr (with one logged error naming the file) when missing, malformed or
  /// of another type.
  std::shared_ptr<Asset> Load(const std::string& path);
  template <class T>
  std::shared_ptr<T> Load(const std::string& path) {
    std::shared_ptr<Asset> a = Load(path);
    auto t = std::dynamic_pointer_cast<T>(a);
    if (a && !t) ReportWrongType(path);
    return t;
  }
  /// Like Load, but gives the error text instead of logging it.
  std::shared_ptr<Asset> TryLoad(const std::string& path, std::string& error);

  /// Registers an asset made in code under a path, so files can name it.
  void Add(const std::string& path, std::shared_ptr<Asset> asset);
  bool IsLoaded(const std::string& path) const { return cache_.count(path) != 0; }
  void Drop(const std::string& path) { cache_.erase(path); }
  void Clear() { cache_.clear(); }

  const std::string& ContentDir() const { return contentDir_; }
  /// Absolute or working-directory path of a content-relative path.
  std::string FullPath(std::string_view path) const;
  /// Reads a content file as text; false when it cannot be read (missing, not a regular
  /// file, too large, a NUL byte), with the reason in `why` when given.
  bool ReadText(const std::string& path, std::string& out, std::string* why = nullptr) const;
  /// Whether a path named by content stays inside the content folder (relative, no "..",
  /// no link out of it); false with the reason.
  bool CheckContentPath(const std::string& path, std::string& why) const;
  Engine& engine() const { return *engine_; }

 private:
  void ReportWrongType(const std::string& path) const;

  Engine* engine_;
  std::string contentDir_;
  std::unordered_map<std::string, std::shared_ptr<Asset>> cache_;
};

/// The application's resources: assets loaded by name from content/resources/.
namespace resources {
/// Loads "resources/<name>.json" of type T; nullptr when absent.
template <class T>
std::shared_ptr<T> Load(AssetStore& store, const std::string& name) {
  return store.Load<T>("resources/" + name + ".json");
}
}  // namespace resources

}  // namespace wf
