// Small authored value types: one physics layer, and a scene named by a menu button.
#pragma once

#include <string>

#include "platform/scene/fields.h"

namespace wf {

/// One physics layer number, 0..31, chosen by the author.
struct Layer {
  int value = 0;
  constexpr Layer() = default;
  constexpr Layer(int v) : value(v) {}
  constexpr operator int() const { return value; }
  void VisitFields(FieldVisitor& f) { f("value", value); }
};

/// A scene as a menu button names it: SceneAsset is the author's reference to the scene
/// file (no meaning at run time); SceneName is the name the scene loader knows.
struct SceneField {
  std::string SceneAsset;
  std::string SceneName;
  operator const std::string&() const { return SceneName; }
  void VisitFields(FieldVisitor& f) {
    f("SceneAsset", SceneAsset);
    f("SceneName", SceneName);
  }
};

}  // namespace wf
