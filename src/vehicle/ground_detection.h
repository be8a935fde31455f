// The scene-wide surface registry: finds the ground entity of the object a wheel touches,
// caches the answer per object (objects without an entity too), and supplies the default
// record for surfaces that declare nothing.
#pragma once

#include <unordered_map>

#include "core/singleton.h"
#include "vehicle/ground_config.h"

namespace wf {

class IGroundEntity;

class GroundDetection : public Singleton<GroundDetection> {
 public:
  /// Record for surfaces without a ground entity.
  GroundConfig DefaultGroundConfig;

  /// The default record of the scene's registry. In a scene without one, logs the warning
  /// "Scene without GroundDetection", creates the registry from the resources' template (or
  /// a bare registry when the template is missing or unusable) and logs "GroundDetection has
  /// been created". nullptr only when no engine runs.
  static const GroundConfig* GetDefaultGroundConfig();
  /// The ground entity of a scene object, or nullptr. Logs the error "Scene without
  /// GroundDetection" and returns nullptr in a scene without a registry (none is created).
  static IGroundEntity* GetGroundEntity(Object* sceneObject);

  /// Objects looked up so far (with or without an entity).
  size_t CachedCount() const { return groundsDictionary_.size(); }

  void VisitFields(FieldVisitor& f) override;

 private:
  struct Entry {
    Ref<Object> object;         ///< tells a reused address from the object cached
    Ref<IGroundEntity> entity;  ///< empty when the object had none
  };
  std::unordered_map<const Object*, Entry> groundsDictionary_;
};

}  // namespace wf
