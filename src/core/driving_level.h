// Whether the running level is a driving level (the showroom is not). The level's controller
// marks it when it registers; the mark lasts exactly as long as that component lives, so game
// components (wheels, balance, body deformation) ask this flag instead of knowing the session.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/ref.h"

namespace wf {

struct DrivingLevel {
  /// The component whose life marks the level as a driving one; empty outside a level.
  Ref<Component> marker;
};

inline bool IsDrivingLevel(Engine& engine) { return engine.Statics<DrivingLevel>().marker.Get() != nullptr; }

/// Marks the engine's running level as a driving level for as long as `marker` lives.
inline void MarkDrivingLevel(Component& marker) { marker.engine().Statics<DrivingLevel>().marker = &marker; }

}  // namespace wf
