// The player's own cars found at start (see session/user_cars.h), for the parts of the game
// that show them: the showroom lists them after the built-in line-up and paints their body and rim slots.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render/material.h"
#include "platform/scene/engine.h"
#include "platform/scene/template.h"

namespace wf {

struct UserCarEntry {
  /// The car's folder name, which is also its display name and its `--car` name.
  std::string name;
  std::shared_ptr<Template> car;
  /// The materials its paint slots name.
  std::vector<std::shared_ptr<Material>> paint;
  /// The materials its rim paint slots name.
  std::vector<std::shared_ptr<Material>> rims;
};

inline std::vector<UserCarEntry>& UserCarList(Engine& engine) {
  return engine.Statics<std::vector<UserCarEntry>>();
}

}  // namespace wf
