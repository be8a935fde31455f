// Authored data assets (materials, meshes, templates, settings), loaded by path under the
// content folder and shared by everyone who names the same path.
#pragma once

#include <memory>
#include <string>

namespace wf {

class FieldVisitor;

class Asset {
 public:
  virtual ~Asset() = default;
  /// Path under the content folder ("materials/asphalt.json"); empty for assets made in code.
  const std::string& Path() const { return path_; }
  void SetPath(std::string p) { path_ = std::move(p); }
  /// Authored fields (read from the asset's JSON file).
  virtual void VisitFields(FieldVisitor& f) {}
  /// Called once all fields are read; false (with error set) refuses the asset.
  virtual bool OnLoaded(std::string& error) { return true; }

 private:
  std::string path_;
};

template <class T>
using AssetRef = std::shared_ptr<T>;

}  // namespace wf
